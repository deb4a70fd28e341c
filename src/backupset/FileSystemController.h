#pragma once

#include "backupset/BackupSetFileController.h"

// The tree controller of the online set (in the backup tab) and of the local
// set (in the local backup-set window).
class FileSystemController : public BackupSetFileController {
public:
    // Answers whether the set file was written.
    bool saveDataToDisk() override;
    void saveEmptyDataToDisk() override;
    virtual void saveBackupSetForSizeCalculation(const QStringList &paths, bool isNetworkDrive);
    virtual void saveBackupSetForSizeCalculationForDedup(const QStringList &paths);
    // Moves network-drive paths of the online set into their own file;
    // answers whether any moved.
    bool seprateNetworkDriveBackupSet();
    void loadDataFromDisk() { load(false); }
    void remoteLoadDataFromDisk() { load(true); }

private:
    void load(bool remote);
    // Moves the earlier dedup lists into place; answers whether it did.
    bool moveEarlierDedupLists();
};
