#pragma once

#include <QStringList>

#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

// The panel in which the user picks files and folders to exclude; tests
// answer it instead of a person.
class ExclusionFilePanel {
public:
    virtual ~ExclusionFilePanel() = default;
    // The chosen paths in the panel's order; nothing when cancelled.
    virtual std::optional<QStringList> choosePaths(QWidget *parent) = 0;

    // One folder, in a panel that may create folders (the restore
    // destination); nothing when cancelled.
    struct FolderChoice {
        QString title;
        QString nameLabel;
        QString prompt;
        QString directory;
    };
    virtual std::optional<QString> chooseFolder(QWidget *parent, const FolderChoice &choice);
};

// Several files at once in a window-modal file dialog, or a folder once its
// "Choose folders" box is ticked.
class QtExclusionFilePanel : public ExclusionFilePanel {
public:
    std::optional<QStringList> choosePaths(QWidget *parent) override;
    std::optional<QString> chooseFolder(QWidget *parent, const FolderChoice &choice) override;
    static std::unique_ptr<QFileDialog> makeDialog(QWidget *parent);
};
