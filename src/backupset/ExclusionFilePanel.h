#pragma once

#include <QStringList>

#include <optional>

class QWidget;

// The panel in which the user picks files and folders to exclude; tests
// answer it instead of a person.
class ExclusionFilePanel {
public:
    virtual ~ExclusionFilePanel() = default;
    // The chosen paths in the panel's order; nothing when cancelled.
    virtual std::optional<QStringList> choosePaths(QWidget *parent) = 0;
};

// Several files at once in a window-modal file dialog.
class QtExclusionFilePanel : public ExclusionFilePanel {
public:
    std::optional<QStringList> choosePaths(QWidget *parent) override;
};
