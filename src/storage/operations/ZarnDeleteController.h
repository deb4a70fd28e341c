#pragma once

#include "foundation/core/DelegatePointer.h"
#include "foundation/net/ProxyController.h"
#include "storage/utility/OVCommandDelegate.h"
#include "storage/operations/RemoteOperationView.h"
#include "storage/operations/ZarnDeleteControllerDelegateProtocol.h"
#include "storage/operations/ZarnSearchControllerDelegateProtocol.h"
#include "storage/operations/folderEnumeratorDelegateProtocol.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

class FolderEnumerator;
class OVCommandExcecuter;
class ZarnSearchController;

// Deletes files and folders of the account with the transfer utility:
// server deletes, trash deletes and the archive cleanup of the online backup
// view, whose long list is cut into numbered batch files run one after the
// other. Each start works in a folder of its own inside the private
// temporary folder, removed when the delete ends; the cleanup's batch files,
// which the daemon reads later, live in the user's operation folder instead.
// A watchdog ends a run that gives no answer within the time limit.
//
// A drive delete first looks up the stored names of the chosen folders and
// file groups in the drive database, then deletes each looked-up group with
// one utility run in portable mode, one run at a time. The lookups see this
// controller as a plain view that tells the device being deleted from.
class ZarnDeleteController : public QObject,
                             public OVCommandDelegate,
                             public ZarnSearchControllerDelegateProtocol,
                             public folderEnumeratorDelegateProtocol,
                             public RemoteOperationView {
    Q_OBJECT
public:
    static constexpr int kBatchSize = 4999;
    static constexpr int kSingleBatchLimit = 5000;
    static constexpr int kWatchdogSeconds = 1500;

    explicit ZarnDeleteController(QObject *parent = nullptr);
    ~ZarnDeleteController() override;

    // Any delegate; a RemoteOperationView among them tells its role.
    void setDelegate(ZarnDeleteControllerDelegateProtocol *delegate) { mDelegateObj.set(delegate); }
    void setExecutorPath(const QString &path) { mHalcoveExecutorPath = path; }
    void setProxyObjectWithSettingsFile(const QString &path);
    void setDestinationPath(const QString &path) { mDestinationPath = path; }
    QString DestinationPath() const { return mDestinationPath; }
    bool isRunning() const { return _isRunning; }
    void setRunningState(bool running) { _isRunning = running; }
    // Any call marks deletes of this controller as trash deletes.
    void setmDeleteFromTrash(bool) { mDeleteFromTrash = true; }
    bool isArchiveCleanup() const { return mIsArchiveCleanup; }
    void setIsArchiveCleanup(bool value) { mIsArchiveCleanup = value; }
    bool mIsLocalDelete() const { return mLocalDelete; }
    void setMIsLocalDelete(bool value) { mLocalDelete = value; }
    bool isCanceled() const { return mDeletionCancel; }
    // For tests: the watchdog's period.
    void setWatchdogIntervalMs(int milliseconds) { mWatchdogIntervalMs = milliseconds; }

    // Server, trash or (for the backup view) archive-cleanup delete.
    void startDelete(const QStringList &items);
    void cancelDelete();
    void setCancel(bool);

    // Drive delete: folders ("/" for the whole drive) and file groups, each
    // group one {parent folder: list of names}, set before startLocalDelete.
    QStringList mFolderSetFordelete() const { return mFolders; }
    void setMFolderSetFordelete(const QStringList &folders) { mFolders = folders; }
    QVariantList mFileSetForDelete() const { return mFileGroups; }
    void setMFileSetForDelete(const QVariantList &groups) { mFileGroups = groups; }
    QString mFolderForRelativeDelete() const { return mRelativeFolder; }
    void startLocalDelete();
    // Wi-Fi drive delete of rows {"FileName", "FileType": "Folder" or "File"}.
    void startWifiLocalDelete(const QVariantList &rows);
    // Starts the next waiting drive-delete group when no run is under way.
    void callZarn();

    // As seen by the drive lookups.
    Role remoteOperationRole() const override { return Role::Other; }
    QString mRestoreDeviceId() const override { return mDeviceId; }

    void searchDidStart(ZarnSearchController *) override {}
    void searchDidReceiveDataWithObject(const QVariantList &rows, ZarnSearchController *lookup) override;
    void searchDidFinishSuccessfully(ZarnSearchController *lookup) override;
    void searchDidFailWithError(const QString &error, ZarnSearchController *lookup) override;
    void searchDidCancel(ZarnSearchController *lookup) override;
    void addFolderToDelete(const QString &folderPath) override;

    void didFoundFile(const QString &path) override;
    void didEndCalculation() override;

    // Paths of the batch files written so far (archive cleanup).
    QStringList batchFilePaths() const;

    void zarnTaskFinished(OVCommandExcecuter *runner) override;
    void readOutPut(OVCommandExcecuter *runner) override;
    void ParseDeleteOperation(const QStringList &lines);

private:
    QStringList acceptedItems(const QStringList &items);
    bool createRunFolder();
    void removeRunFolder();
    QString batchFilePath(int number) const;
    bool prepareBatchFolder();
    void deleteStartForArchiveCleanup(const QStringList &list);
    void writeBatches(QStringList list);
    void onBatchWritten();
    void fireDeleteProcessForEngine(const QString &listPath);
    void terminateDeleteOperationForPath();
    void invalidateDeleteTimer();
    QString failureTextForError(const QString &errorText, const QString &outputText, bool *countsAsDone);
    void runSucceeded();
    void endWithFailure(const QString &message);
    void endSuccessfully();
    void finishDelete();
    void stopBatchWriter();
    QString outputFolder() const;
    ZarnDeleteControllerDelegateProtocol *delegate() const { return mDelegateObj.get(); }
    bool beginDelete();
    bool refuseValue(const QString &value);
    ZarnSearchController *newLookup(int opType);
    void startFolderLookup();
    void startFileLookup();
    void lookupSeriesEnded(ZarnSearchController *lookup);
    void discardLookups();
    void stopWalker();
    void ZarnfireDeleteEngineForFiles(const QStringList &items);
    QStringList driveDeleteArguments(const QString &listPath, const QString &target, bool maskNames) const;
    void startDriveRun(const QStringList &arguments);
    void driveRunSucceeded();
    void endDriveDeleteIfDone();
    QString wifiPathForName(const QString &name, QString *structureBase) const;
    void onWalkEnded();

    enum class DriveMode { None, Drive, Wifi };
    struct DriveGroup {
        QString mpcName;
        QStringList items;
        QString folder;  // the folder the group was looked up for; null for a file group
    };

    QStringList mDeleteItems;
    ProxyController mProxyObject;
    QString mHalcoveExecutorPath;
    DelegatePointer<ZarnDeleteControllerDelegateProtocol> mDelegateObj;
    OVCommandExcecuter *mCommandExe = nullptr;
    bool isDeletionSuccesful = false;
    bool mDeletionCancel = false;
    bool _isRunning = false;
    bool mEnded = true;
    bool mDeleteFromTrash = false;
    QString mDestinationPath;
    bool mLocalDelete = false;
    bool mIsArchiveCleanup = false;
    bool isOperationTerminated = false;
    bool isCLURunning = false;
    QDateTime timeTaken;
    QTimer *deleteIntervalTimer = nullptr;
    int mWatchdogIntervalMs = kWatchdogSeconds * 1000;
    QString mCurrentListPath;
    std::unique_ptr<QTemporaryDir> mRunFolder;
    QString mBatchFolder;

    // Drive delete; all of it is touched on the main thread only, except
    // mWalkItems (walker thread, under mDeleteFileLock).
    DriveMode mDriveMode = DriveMode::None;
    QStringList mFolders;
    QVariantList mFileGroups;
    QString mDeviceId;
    QString mRelativeFolder;
    QList<DriveGroup> mDeleteSetWithMPC;
    DriveGroup mRunningGroup;
    int mDeleteEngineCount = 0;
    int mFolderCountForDelete = 0;
    int mFileCountForDelete = 0;
    int mDeleteMaxEngineCount = 0;
    QStringList mFolderLookupItems;
    QString mFolderLookupMpc;
    QStringList mFileLookupItems;
    QString mFileLookupMpc;
    QString mLookupError;
    QPointer<ZarnSearchController> fetchFilesForLocalFolder;
    QPointer<ZarnSearchController> fetchFilesForLocalFiles;
    std::unique_ptr<FolderEnumerator> mDeleteFileListFetcher;
    QThread *mWalkThread = nullptr;
    QString mWalkBase;
    QMutex mDeleteFileLock;
    QStringList mWalkItems;

    // Archive cleanup: batches are written by a worker thread; the runs
    // are started on the main thread from the counters it publishes.
    int currentFileIndexForDelete = 0;
    std::atomic<int> mBatchesWritten{0};
    std::atomic<bool> isFileListCreationComplete{false};
    std::atomic<bool> mStopBatchWriter{false};
    std::atomic<bool> mBatchWriteFailed{false};
    QThread *mBatchWriter = nullptr;
};
