#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The panel in which the user picks the Cloud Drive folder's location; tests
// answer it instead of a person.
class SyncFolderPanel {
public:
    virtual ~SyncFolderPanel() = default;
    struct Choice {
        QString prompt;
        QString directory;
        // Which folders are offered.
        std::function<bool(const QString &path)> shouldEnable;
    };
    // One folder (new folders may be made); nothing when cancelled.
    virtual std::optional<QString> chooseFolder(QWidget *parent, const Choice &choice) = 0;
};

// A modal folder dialog that shows only the folders the choice offers.
class QtSyncFolderPanel : public SyncFolderPanel {
public:
    std::optional<QString> chooseFolder(QWidget *parent, const Choice &choice) override;
};
