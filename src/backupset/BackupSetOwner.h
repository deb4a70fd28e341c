#pragma once

#include <QString>
#include <QStringList>

// Which set a tree controller serves; it picks every file the controller
// writes.
enum class BackupSetOwnerKind { OnlineBackupView, LocalBackupSetWindow, Other };

// The view that owns a backup-set tree.
class BackupSetOwner {
public:
    virtual ~BackupSetOwner() = default;
    virtual BackupSetOwnerKind ownerKind() const = 0;
    // The set file at path was just written.
    virtual void BackupSetSavedAtPath(const QString &path) { (void)path; }
    // Asks the backup view to refresh its full-disk-access controls.
    virtual void resetFDAControls() {}
    // The backup view's state a drop consults.
    virtual void setEnumNow(bool enumerate) { (void)enumerate; }
    virtual bool isCDPOfDedup() const { return false; }
    virtual bool mBackupRunning() const { return false; }
    virtual bool isBackupsetEnumerationInProgress() const { return false; }
    virtual void startEnumerationForFiles(const QStringList &files) { (void)files; }
    // A volume holding a saved path came or went: the main controller moves
    // network-drive paths into their own set again.
    virtual void seprateNetworkDriveData() {}
};
