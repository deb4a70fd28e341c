#pragma once

#include "backupset/BackupSetFileController.h"

#include <QHash>
#include <QMutex>

#include <atomic>
#include <functional>
#include <optional>

// The tree controller of the online set (in the backup tab) and of the local
// set (in the local backup-set window).
class FileSystemController : public BackupSetFileController {
public:
    ~FileSystemController() override { stopBackgroundWork(); }
    // Answers whether the set file was written.
    bool saveDataToDisk() override;
    void saveEmptyDataToDisk() override;
    virtual void saveBackupSetForSizeCalculation(const QStringList &paths, bool isNetworkDrive);
    virtual void saveBackupSetForSizeCalculationForDedup(const QStringList &paths);
    // Moves network-drive paths of the online set into their own file;
    // answers whether any moved.
    bool seprateNetworkDriveBackupSet();
    void loadDataFromDisk() override { load(false); }
    void remoteLoadDataFromDisk() { load(true); }

    // --- The default set.
    // The home folder in tree form.
    static QString homeTreePath();
    QStringList homeDirectoryHierarchy() const;
    // Main thread: the home's standard folders first under the root.
    void addDefaultBackupsetToRoot();
    // Walks from the root to the default folders when no load has reached
    // them, waits (off the main thread) until no load runs, ticks them on
    // the main thread, saves and rebuilds; then done.
    void addDefaultBackupset(std::function<void()> done = {});
    // The desktop's user folders of the default selection that the home
    // does not have (full paths): they cannot be selected.
    QStringList missingDefaultFolders() const;
    // After a delay: the default set, then on a deduplicated online tree an
    // enumeration request ("FirstTimeLogin" for a first sign-in).
    virtual void setDefaultBackupSetCheckStateToOne(bool firstLogin);
    void setDefaultSetDelayMs(int milliseconds) { mDefaultSetDelayMs = milliseconds; }
    void changePermission() override;

    // Sign-in steps.
    virtual void setMPlanType(const QString &planType) { (void)planType; }

    // --- Time Machine folders in the set.
    void toggleCheckBoxState(const TreeViewNodePtr &node) override;
    void handleTimeMachineNode(const TreeViewNodePtr &node);
    void handleTimeMachinePath(const QString &path);
    void handleTimeMachine();
    QString timeMachineListPath() const;
    // The list; nothing when it is missing or cannot be read (traced, and
    // then never written over).
    std::optional<QStringList> readTimeMachineList() const;

protected:
    // Tells the settings pane, over the session bus, that the list changed.
    virtual void postTimeMachineChange();
    void rebuildHomeChain() override;
    void rerunSizeLists() override;
    void fetchDefaultBackupSet(const TreeViewNodePtr &folder) override;

private:
    QStringList defaultSelection() const;
    // A default folder on disk whose node no load has made yet.
    bool defaultFoldersNeedWalk();
    bool timeMachineListUnreadable(const std::optional<QStringList> &list) const;
    void writeTimeMachineList(const QStringList &list) const;

    // Lists last written before the probe answered for all their paths.
    QHash<bool, QStringList> mUnansweredSizeLists;
    std::optional<QStringList> mUnansweredDedupList;
    mutable QMutex mChainLock;
    QStringList mHomeChain;
    int mDefaultSetDelayMs = 5000;

    void load(bool remote);
    // Moves the earlier dedup lists into place; answers whether it did.
    bool moveEarlierDedupLists();
};
