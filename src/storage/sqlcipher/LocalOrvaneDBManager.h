#pragma once

#include "storage/sqlcipher/DBManagerWorker.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <memory>

class DataBaseWrapper;
class LocalOVDatabaseWrapper;

// The drive database's writer queue: files backed up to a local drive (with
// their stored copies' details) and items deleted from it are queued and
// written on a timer, each batch on a thread of its own, as change rows of
// a new temporary in the drive's database folder. On deduplicated accounts
// deletions go to the background daemon instead.
class LocalOrvaneDBManager : public DBManagerWorker {
    Q_OBJECT
public:
    static LocalOrvaneDBManager *sharedDBManager();

    // Becomes the process-wide instance and starts the worker.
    explicit LocalOrvaneDBManager(QObject *parent = nullptr);
    ~LocalOrvaneDBManager() override;

    void setMainController(QObject *controller) override;
    void setPathToUpdate();
    void setPathToUpdateForLocalRestore();
    void setLDBDetailsPList();

    // A record with "filename", "VersionNumber", "folderID", "mpcName" and
    // "encFilename".
    void addBackedUpFile(const QVariantMap &record);
    void addFileToDelete(const QString &path);
    int queuedBackupCount() const;
    int queuedDeleteCount() const;

    void updaterTimer() override;
    bool threadToUpDateBackupFiles(const QVariantMap &batch);
    // Files of the backups so far that the drive database could not record
    // (a name in their folder differs from theirs only by case).
    int unrecordedFiles() const { return mUnrecordedFiles.load(); }
    bool threadToUpDateDeleteFiles(const QStringList &paths);
    std::unique_ptr<LocalOVDatabaseWrapper> openTempDB();
    std::unique_ptr<LocalOVDatabaseWrapper> openTempDBForLocalRestore();
    bool closeTempDB(LocalOVDatabaseWrapper *wrapper);
    // Waits for the batch threads started so far.
    void waitForBatches();

    QStringList getAllEntriesFromMainDB();
    QStringList getAllEntriesFromMainDBForMPC(const QString &ignored);
    QStringList getAllEntriesFromMainDBWithPathLike(const QString &path);

    QString ldbWindowsPathWithStringForBackup(const QString &path, bool forBackup) const;

    bool mIsLocalBackupRunning() const { return mLocalBackupRunning.load(); }
    void setMIsLocalBackupRunning(bool value) { mLocalBackupRunning.store(value); }
    bool mIsWifiDevice() const { return mWifiDevice.load(); }
    void setMIsWifiDevice(bool value) { mWifiDevice.store(value); }

protected:
    void afterLastTick() override;

private:
    void startBatch(std::function<void()> work);
    std::unique_ptr<LocalOVDatabaseWrapper> openTemporaryIn(int applicationFile);
    void requeueBackups(const QVariantMap &versions, const QVariantMap &records);
    void requeueDeletions(const QStringList &paths);

    QVariantMap mFilesToBackup;
    QVariantMap mZarnInfo;
    QSet<QString> mFilesToDelete;
    mutable QRecursiveMutex mBLock;
    mutable QRecursiveMutex mDLock;
    std::unique_ptr<DataBaseWrapper> commonDatabaseHandler;
    std::atomic<bool> mLocalBackupRunning{false};
    std::atomic<bool> mWifiDevice{false};
    std::atomic<int> mUnrecordedFiles{0};
    QMutex mBatchLock;
    QList<QThread *> mBatches;
};
