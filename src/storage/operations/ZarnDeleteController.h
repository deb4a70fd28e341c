#pragma once

#include "foundation/core/DelegatePointer.h"
#include "storage/operations/ZarnDeleteControllerDelegateProtocol.h"
#include "storage/operations/ZarnDriveDeleteJob.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

class ZarnDeleteJob;

// Deletes files and folders of the account with the transfer utility:
// server deletes, trash deletes, the archive cleanup of the online backup
// view, drive deletes and Wi-Fi drive deletes. Each start runs a job of its
// own (see the Zarn...Job classes); a new start replaces a job still under
// way, which then ends without a word. The delegate hears of each job as of
// this controller.
class ZarnDeleteController : public QObject {
    Q_OBJECT
public:
    // What a server delete is: the view's chosen items, or the online backup
    // view's archive cleanup.
    enum class Kind { Items, ArchiveCleanup };
    using FoundFolders = ZarnDriveDeleteJob::FoundFolders;

    static constexpr int kWatchdogSeconds = 1500;

    explicit ZarnDeleteController(QObject *parent = nullptr);
    ~ZarnDeleteController() override;

    // Any delegate; a RemoteOperationView among them gets the optional calls.
    void setDelegate(ZarnDeleteControllerDelegateProtocol *delegate) { mDelegateObj.set(delegate); }
    ZarnDeleteControllerDelegateProtocol *delegate() const { return mDelegateObj.get(); }
    void setExecutorPath(const QString &path) { mHalcoveExecutorPath = path; }
    // Every job reads the proxy settings afresh when it starts.
    void setProxyObjectWithSettingsFile(const QString &) {}
    void setDestinationPath(const QString &path) { mDestinationPath = path; }
    QString DestinationPath() const { return mDestinationPath; }
    bool isRunning() const;
    void setRunningState(bool) {}
    // Any call marks deletes of this controller as trash deletes.
    void setmDeleteFromTrash(bool) { mDeleteFromTrash = true; }
    bool isArchiveCleanup() const { return mIsArchiveCleanup; }
    void setIsArchiveCleanup(bool value) { mIsArchiveCleanup = value; }
    bool mIsLocalDelete() const { return mLocalDelete; }
    void setMIsLocalDelete(bool value) { mLocalDelete = value; }
    bool isCanceled() const { return mDeletionCancel; }
    // For tests: the watchdog's period.
    void setWatchdogIntervalMs(int milliseconds) { mWatchdogIntervalMs = milliseconds; }

    // Server or trash delete of the items, or the archive cleanup.
    void startDelete(const QStringList &items, Kind kind = Kind::Items);
    void cancelDelete();
    // Stops the running utility run; the run ends as its output says.
    void setCancel(bool);

    // Drive delete: folders ("/" for the whole drive) and file groups, each
    // group one {parent folder: list of names}, set before startLocalDelete.
    QStringList mFolderSetFordelete() const { return mFolders; }
    void setMFolderSetFordelete(const QStringList &folders) { mFolders = folders; }
    QVariantList mFileSetForDelete() const { return mFileGroups; }
    void setMFileSetForDelete(const QVariantList &groups) { mFileGroups = groups; }
    QString mFolderForRelativeDelete() const;
    void startLocalDelete(FoundFolders foundFolders = FoundFolders::SearchResults);
    // Wi-Fi drive delete of rows {"FileName", "FileType": "Folder" or "File"}.
    void startWifiLocalDelete(const QVariantList &rows);
    // Starts the next waiting drive-delete group when no run is under way.
    void callZarn();

    // Paths of the batch files written so far (archive cleanup).
    QStringList batchFilePaths() const;

private:
    friend class ZarnDeleteJob;
    template <typename Job, typename... Args>
    Job *newJob(Args &&...args);
    void jobEnded(ZarnDeleteJob *job);

    DelegatePointer<ZarnDeleteControllerDelegateProtocol> mDelegateObj;
    QString mHalcoveExecutorPath;
    QString mDestinationPath;
    bool mDeleteFromTrash = false;
    bool mLocalDelete = false;
    bool mIsArchiveCleanup = false;
    bool mDeletionCancel = false;
    int mWatchdogIntervalMs = kWatchdogSeconds * 1000;
    QStringList mFolders;
    QVariantList mFileGroups;
    QPointer<ZarnDeleteJob> mJob;
};
