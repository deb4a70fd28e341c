#pragma once

#include "logs/ImageUploadTiming.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QVariantMap>

#include <atomic>

class ImageMDUploadController;

class ImageMDUploadHandler {
public:
    virtual ~ImageMDUploadHandler() = default;
    // On this controller's thread, at the end of a run that reached the upload.
    virtual void didMetaDataUpdateFinished(ImageMDUploadController *controller) = 0;
    // On the run's thread while it repairs its list: report renames with
    // resolveForRenameFrom.
    virtual void checkforRenameInfo(ImageMDUploadController *) {}
};

// Queues image paths and sends the capture metadata of each batch (time,
// place, camera) as a metadata update. Runs are queued on one worker, so
// they never overlap; a batch whose upload fails five times goes back to
// the pending paths for the next run.
class ImageMDUploadController : public QObject {
public:
    static constexpr int kBatchSize = 25;
    static constexpr int kRepairs = 5;
    static constexpr int kAttempts = 5;

    explicit ImageMDUploadController(const QVariantMap &userDetails, ImageUploadTiming timing = {});
    ~ImageMDUploadController() override;

    void setDelegate(ImageMDUploadHandler *delegate) { mDelegate = delegate; }
    ImageMDUploadHandler *delegate() const { return mDelegate; }

    void addImages(const QStringList &paths);
    // A path, or a flush with an empty text.
    void addImage(const QString &path = QString());
    void updateImageInformation();
    void startToUpdateImageInfo();
    void updateImageMDInfo(const QStringList &paths);
    bool generateSouceFile();
    bool reconstructImageList();
    void resolveForRenameFrom(const QString &from, const QString &to);

    bool isIMDUpdationInProgress() const { return mQueuedRuns.load() > 0; }
    QStringList pendingPaths() const;
    // Whether the last run's upload succeeded.
    bool lastUploadSucceeded() const { return mLastUploadSucceeded.load(); }
    // Waits until every queued run has ended (tests, teardown).
    void waitForRuns();
    QString workingFolder() const;
    // The folder generateSouceFile and reconstructImageList work in; a run
    // sets its own.
    void setWorkingFolder(const QString &folder);

private:
    void queueRun(const QStringList &paths);
    QStringList takePending();
    void flush(bool onlyWhenPending);

    QVariantMap mUserDetails;
    QStringList mImageFiles;
    mutable QMutex mIPLock;
    mutable QMutex mRunStateLock;
    QString destString;
    QMap<QString, QString> renameDict;
    ImageMDUploadHandler *mDelegate = nullptr;

    ImageUploadTiming mTiming;
    std::atomic<int> mQueuedRuns{0};
    std::atomic<bool> mLastUploadSucceeded{false};
    QThreadPool mWorker;
};
