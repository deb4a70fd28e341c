#pragma once

#include "storage/sqlcipher/DBManagerWorker.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class OVDatabaseWrapper;

// The listing database's writer queue: paths of backed-up and deleted files
// are queued from any thread and written every few seconds, on a worker
// thread, as change rows of a new temporary of the listing database.
class OrvaneDBManager : public DBManagerWorker {
    Q_OBJECT
public:
    // The process-wide instance: the last one created, or a new one.
    static OrvaneDBManager *sharedDBManager();

    // Becomes the process-wide instance and starts the worker.
    explicit OrvaneDBManager(QObject *parent = nullptr);
    ~OrvaneDBManager() override;

    // Stores the controller and writes the details file.
    void setMainController(QObject *controller) override;
    void setPathToUpdate();
    void setLDBDetailsPList();

    void addBackedUpFile(const QString &path);
    void addFileToDelete(const QString &path);
    int queuedBackupCount() const;
    int queuedDeleteCount() const;
    // The paths waiting to leave the listing, in path order.
    QStringList queuedDeletes() const;

    void updaterTimer() override;
    // True when the batch reached the database; a batch that did not is put
    // back into its queue.
    bool threadToUpDateBackupFiles(const QStringList &paths);
    bool threadToUpDateDeleteFiles(const QStringList &paths);
    std::unique_ptr<OVDatabaseWrapper> openTempDB();
    bool closeTempDB(OVDatabaseWrapper *wrapper);

    QStringList getAllEntriesFromMainDB();
    QStringList getAllEntriesFromMainDBForRsyncWithPathLike(const QString &localPrefix);
    // The archive-cleanup scan; it stops between rows once *cancel is set.
    void getAllEntriesFromMainDBWithPathLike(const QString &localPrefix, const std::atomic<bool> *cancel = nullptr);
    // Rows per page of that scan and the pause between pages.
    void setScanPaging(int rowsPerPage, int pauseMilliseconds);
    QStringList getAllEntriesFromMainDBForMPC(const QString &ignored);

private:
    // The listing path form with the machine folder and account kind read
    // once, for a whole batch.
    struct ListingPathForm {
        QString machineFolder;
        bool isZarnAccount;
        QString of(const QString &path, bool forBackup) const;
    };

public:
    // The archive-cleanup scans with every value they need read when they
    // are made (on the main thread), so that they run on a worker without
    // touching this manager or the main controller.
    class ListingScan {
    public:
        QStringList entriesForRsyncWithPathLike(const QString &localPrefix) const;
        void entriesWithPathLike(const QString &localPrefix, const std::atomic<bool> *cancel) const;

    private:
        friend class OrvaneDBManager;
        QString mFolder;
        QString mUserName;
        ListingPathForm mForm;
        int mRowsPerPage = 0;
        int mPauseMilliseconds = 0;
    };
    ListingScan listingScan() const;

    // The listing path form of a local path (null: the machine folder).
    QString ldbWindowsPathWithStringForBackup(const QString &path, bool forBackup) const;

    // Where the batches of backed-up files spend their time, for
    // measurements; counted only while a clock is set (set it while no
    // batch runs; not owned).
    struct BatchClock {
        qint64 takeNs = 0;
        qint64 fileChecksNs = 0;
        // Making the temporaries and writing their rows.
        qint64 rowsNs = 0;
        qint64 commitsNs = 0;
    };
    void setBatchClock(BatchClock *clock) { mClock = clock; }

private:
    ListingPathForm listingPathForm() const;
    void requeue(QSet<QString> &queue, QMutex &lock, const QStringList &paths);
    void updateQuotaIfDue();

    BatchClock *mClock = nullptr;
    std::atomic<int> mScanRowsPerPage{15000};
    std::atomic<int> mScanPauseMilliseconds{1000};
    QSet<QString> mFilesToBackup;
    QSet<QString> mFilesToDelete;
    mutable QMutex mBLock;
    mutable QMutex mDLock;
};
