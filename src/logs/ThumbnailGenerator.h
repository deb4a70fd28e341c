#pragma once

#include "logs/ImageUploadTiming.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QStringList>

#include <memory>

class QThread;
class ThumbnailGenerator;
class ThumbnailImageConverter;

class Thumbnailhandler {
public:
    virtual ~Thumbnailhandler() = default;
    // On the generation thread.
    virtual void didThumbnailGeneratorStarted(ThumbnailGenerator *generator) = 0;
    // On the generator's own thread, after the run.
    virtual void didThumbnailGeneratorFinished(ThumbnailGenerator *generator) = 0;
    virtual void didThumbnailGenerationFailed(ThumbnailGenerator *generator) = 0;
};

// Collects candidate images into numbered source lists in the destination
// folder D and turns every listed image into three JPEG thumbnails under
// D/<the image's folders>/. Collecting may come from any thread; the pending
// list and the list counter share one lock with the generation thread.
class ThumbnailGenerator : public QObject {
public:
    static constexpr int kPathsPerList = 450;

    explicit ThumbnailGenerator(const QStringList &files = {}, QObject *parent = nullptr);
    ~ThumbnailGenerator() override;

    void setDelegate(Thumbnailhandler *delegate) { thumbnailDelegate = delegate; }
    void setInternediateSize1(QSizeF size) { mIntermediateSize1 = size; }
    void setIntermediateSize2(QSizeF size) { mIntermediateSize2 = size; }
    void setIntermediateSize3(QSizeF size) { mIntermediateSize3 = size; }
    QSizeF intermediateSize1() const { return mIntermediateSize1; }
    QSizeF intermediateSize2() const { return mIntermediateSize2; }
    QSizeF intermediateSize3() const { return mIntermediateSize3; }
    void setDestinationFolder(const QString &folder);
    QString destinationFolder() const;
    // Only images at or below this folder are collected.
    void setSyncFolderPath(const QString &folder);
    void setTiming(ImageUploadTiming timing) { mTiming = timing; }
    // Replaces the image tool (tests record the vectors with their own).
    void setConverter(std::shared_ptr<ThumbnailImageConverter> converter);

    bool isSupportedFileType(const QString &path) const;
    void saveSourceFilesList(const QString &path);
    // Paths collected but not yet written to a list.
    QStringList pendingPaths() const;
    qint64 fileCounter() const;

    // One run on a thread of its own; the delegate hears the end on this
    // object's thread. A run still under way is waited for first.
    void generateThumbnails();
    void generateThumbnailsSync();
    void waitForRun();
    void start();

    void calImageSize(const QString &path, double *width, double *height) const;
    static int imageType(const QString &path);
    QString createDestinationHeirarchy(const QString &path) const;
    bool cropImage(const QString &path, double width, double height, QSizeF size, const QString &target);
    bool scaleImage(const QString &path, double width, double height, QSizeF size, const QString &quality,
                    const QString &target, int type, int thumbnailType);
    bool executeThumbnailGenerator(const QStringList &arguments);
    bool regenarateThumbnailSetWith(const QMap<QString, QString> &renames);

private:
    // Writes the pending paths as the next list; the caller holds the lock.
    void writePendingListLocked();
    // Makes the three thumbnails of one existing image.
    void makeThumbnails(const QString &path);
    QStringList sourceLists() const;

    QSizeF mIntermediateSize1;
    QSizeF mIntermediateSize2;
    QSizeF mIntermediateSize3;
    QString mDestinationFolder;
    QStringList filesListArray;
    const QSet<QString> mFileExtensions;
    qint64 mFileCounter = 0;
    Thumbnailhandler *thumbnailDelegate = nullptr;

    QString mSyncFolderPath;
    ImageUploadTiming mTiming;
    std::shared_ptr<ThumbnailImageConverter> mConverter;
    mutable QMutex mLock;
    std::unique_ptr<QThread> mThread;
};
