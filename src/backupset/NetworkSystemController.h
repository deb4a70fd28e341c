#pragma once

#include "backupset/BackupSetFileController.h"

// The tree controller of the network and external-drive set: its set file
// is always the network-drive list, and it keeps no dedup or merged lists.
class NetworkSystemController : public BackupSetFileController {
public:
    ~NetworkSystemController() override { stopBackgroundWork(); }
    bool saveDataToDisk() override;
    void saveEmptyDataToDisk() override;
    virtual void saveBackupSetForSizeCalculation(const QStringList &paths);
    void loadDataFromDisk() override { load(false); }
    // Only an unmounted volume matters: its node leaves the tree.
    void volumesChanged(const QString &devicePath, bool mounted) override;
    void remoteLoadDataFromDisk() { load(true); }

protected:
    bool isNetworkTree() const override { return true; }
    // The root ends in "/", so the tree rules that need the mount root
    // itself do not act here.
    QString rootPath() const override;
    bool shouldListFolder(const QString &folderPath) override;
    bool listsEntry(const QString &childPath) const override;
    bool tracesListingFailure() const override { return false; }
    QVariantMap historyList() const override;
    QString historyTreePath(const QString &key) const override;
    bool historyNodeIsFile(const QString &key, const QVariant &entry) const override;
    bool tellsDaemonOfExclusionChanges() const override { return false; }
    void rerunSizeLists() override;

private:
    std::optional<QStringList> mUnansweredSizeList;
    void load(bool remote);
};
