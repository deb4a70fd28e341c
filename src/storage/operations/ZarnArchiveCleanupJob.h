#pragma once

#include "storage/operations/ZarnServerDeleteJob.h"

#include <QThread>

#include <atomic>

// The archive cleanup of the online backup view: a server delete whose long
// list (the one the view showed, thumbnails included) is checked and cut
// into numbered batch files on a worker thread, and run one batch after the
// other while the worker writes the rest. The
// daemon reads each batch file after the view tells it the batch is done, so
// the files live in the user's operation folder and stay when the cleanup
// ends; the next cleanup removes them.
class ZarnArchiveCleanupJob : public ZarnServerDeleteJob {
    Q_OBJECT
public:
    static constexpr int kBatchSize = 4999;
    static constexpr int kSingleBatchLimit = 5000;

    explicit ZarnArchiveCleanupJob(const Setup &setup);
    ~ZarnArchiveCleanupJob() override;

    void start(const QStringList &items) override;
    // Paths of the batch files written so far.
    QStringList batchFilePaths() const;

protected:
    void runSucceeded() override;
    void stopWork() override;
    bool usesDeviceFile() const override { return true; }
    void renamedFolderItemPushed(const QString &item) override;

private:
    QStringList checkedItems(const QStringList &items);
    bool prepareBatchFolder();
    void publishBatches(int written);
    QString batchFilePath(int number) const;
    void writeBatches(QStringList list);
    void onBatchWritten();
    void stopBatchWriter();

    // Set before the writer starts, read-only after.
    QString mOperationFolder;
    QString mBatchFolder;
    int currentFileIndexForDelete = 0;
    // Published by the writer thread: each file is whole before the count
    // that names it rises.
    std::atomic<int> mBatchesWritten{0};
    std::atomic<bool> isFileListCreationComplete{false};
    std::atomic<bool> mStopBatchWriter{false};
    std::atomic<bool> mBatchWriteFailed{false};
    QThread *mBatchWriter = nullptr;
};
