#pragma once

#include <QString>

class Session;
class TreeViewController;

// What the restore-set panel needs of the view that owns it: the restore view
// or the deduplicated trash view. The panel only shows the set file; every
// change goes through the owner's tree and its writer.
class RestoreSetOwner {
public:
    virtual ~RestoreSetOwner() = default;

    virtual TreeViewController *treeViewController() = 0;
    virtual bool saveDataToDisk() = 0;
    virtual void reloadOwnerTree() = 0;
    virtual void showRestoresetView() = 0;
    virtual void removeRestoresetView() = 0;
    virtual bool isSnapShotForDedupOwner() const = 0;
    // The owner is the deduplicated trash view.
    virtual bool isDedupTrashOwner() const = 0;
    virtual QString getLocalRestoreSourceVolume() const = 0;
    // The title of the restore source chosen ("Online Account" for the account).
    virtual QString restoreSourceTitle() const = 0;
    virtual QString restoreDeviceId() const = 0;
    virtual QString restoreNickName() const = 0;
    virtual Session *ownerSession() const = 0;
    // The owner's busy animation and message line.
    virtual void startAnimation() = 0;
    virtual void stopAnimation() = 0;
    virtual void DisplayMessage(const QString &text) = 0;
    virtual void setOperationName(const QString &text) = 0;
};
