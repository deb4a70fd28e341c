#pragma once

#include "foundation/DelegatePointer.h"
#include "foundation/ProxyController.h"
#include "storage/OVCommandDelegate.h"
#include "storage/ZarnDeleteControllerDelegateProtocol.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

class OVCommandExcecuter;

// Deletes files and folders of the account with the transfer utility:
// server deletes, trash deletes and the archive cleanup of the online backup
// view, whose long list is cut into numbered batch files run one after the
// other. Each start works in a folder of its own inside the private
// temporary folder, removed when the delete ends. A watchdog ends a run that
// gives no answer within the time limit.
class ZarnDeleteController : public QObject, public OVCommandDelegate {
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

    // Archive cleanup: batches are written by a worker thread; the runs
    // are started on the main thread from the counters it publishes.
    int currentFileIndexForDelete = 0;
    std::atomic<int> mBatchesWritten{0};
    std::atomic<bool> isFileListCreationComplete{false};
    std::atomic<bool> mStopBatchWriter{false};
    std::atomic<bool> mBatchWriteFailed{false};
    QThread *mBatchWriter = nullptr;
};
