#pragma once

#include "backupset/BackupSetOwner.h"
#include "backupset/ExclusionLists.h"
#include "backupset/TreeViewController.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// What the online, local and network-drive tree controllers share: the tree
// model they own, the files their owner picks, the history archive, the
// conversion of saved real paths into tree paths, and whole atomic writes
// with the retries the daemon's readers expect.
class OVMainController;

class BackupSetFileController : public TreeViewControllerProtocol, public LocalTreeDelegate {
public:
    BackupSetFileController();
    ~BackupSetFileController() override;

    TreeViewController &mController() { return mTree; }
    void setOwner(BackupSetOwner *owner) { mOwner = owner; }
    BackupSetOwner *owner() const { return mOwner; }
    // Asks the user about failures; set by the main controller.
    void setMainController(OVMainController *mainController);
    OVMainController *mainController() const;
    void setMUserName(const QString &userName) { mUserNameText = userName; }
    QString mUserName() const { return mUserNameText; }
    // Pause between attempts at a size or dedup list.
    void setRetryDelayMs(int milliseconds) { mRetryDelayMs = milliseconds; }

    // 20 or 22 by owner; empty for any other owner.
    QString pathForDataFile() const;
    QString pathForHistoryFile() const;
    void saveHistoryDataToDisk() override;
    void clearBackupSet();
    void addPathForBackup(const QString &path, bool shouldSave);
    void isDummyNodePresent() override {}

    // Rebuilt from the exclusion store at each load of the set.
    virtual void initializePartialExlusion() { mExclusions.initializePartialExlusion(mUserNameText); }
    virtual void initializeUserExlusion() { mExclusions.initializeUserExlusion(mUserNameText); }
    virtual void populateProfileSpecificDefaultExcludeArrary()
    {
        mExclusions.populateProfileSpecificDefaultExcludeArrary(mUserNameText);
    }
    ExclusionLists &exclusions() { return mExclusions; }

    // "%llu" of total minus free bytes; "0" without a total size.
    static QString usedBytesText(const QString &volumePath);
    static bool isVolumePath(const QString &path, const QStringList &mountedVolumes);

protected:
    BackupSetOwnerKind ownerKind() const;
    static QString applicationFile(int number);
    static QStringList readPathArray(const QString &path, bool *ok = nullptr);
    static QSet<QString> readPathSet(const QString &path);
    static bool writePathArray(const QString &path, const QStringList &paths);
    static bool writeDictionary(const QString &path, const QVariantMap &dictionary);
    // Up to three attempts, pausing after each failure.
    bool writeDictionaryWithRetries(const QString &path, const QVariantMap &dictionary) const;
    void pauseAfterFailure() const;
    void writeFlagFile(const QString &path) const;
    // Sets the flags of file 121 and writes it.
    static void writeExpandFlags(bool networkListEmpty, bool setExpanded);
    // The set-file write failed: trace it and show it once through the main
    // controller's question.
    void reportFailedSetWrite(const QStringList &list, const QString &path);
    QSet<QString> readHistoryArchive() const;
    // Saved real path -> tree path.
    static QString toTreePath(const QString &savedPath, bool remote);
    void handOverSavedSet(const QSet<QString> &treePaths);

    TreeViewController mTree;
    ExclusionLists mExclusions;
    BackupSetOwner *mOwner = nullptr;
    QPointer<OVMainController> mMainController;
    QString mUserNameText;
    int mRetryDelayMs = 1000;
};
