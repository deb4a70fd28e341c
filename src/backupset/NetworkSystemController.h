#pragma once

#include "backupset/BackupSetFileController.h"

// The tree controller of the network and external-drive set: its set file
// is always the network-drive list, and it keeps no dedup or merged lists.
class NetworkSystemController : public BackupSetFileController {
public:
    bool saveDataToDisk() override;
    void saveEmptyDataToDisk() override;
    virtual void saveBackupSetForSizeCalculation(const QStringList &paths);
    void loadDataFromDisk() { load(false); }
    void remoteLoadDataFromDisk() { load(true); }

private:
    void load(bool remote);
};
