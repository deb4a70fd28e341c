#pragma once

#include "engines/ThumbnailHandOver.h"
#include "logs/ImageUploadTiming.h"
#include "logs/ThumbnailBackupManager.h"
#include "logs/ThumbnailGenerator.h"

#include <QMutex>
#include <QObject>
#include <QVariantMap>

#include <memory>

class ExclusionFilePanel;
class QThread;
class QWidget;
class ThumbnailController;

class ThumbnailControllerHandler {
public:
    virtual ~ThumbnailControllerHandler() = default;
    // On the upload thread, once per upload.
    virtual void didThumbnailOperationFinished(ThumbnailController *controller) = 0;
};

// One thumbnail job: collects the images a backup finds, makes their
// thumbnails in the destination folder D and uploads them. Its creator gives
// D (directly inside the thumbnails folder), the account dictionary and the
// feeding. Generation and upload runs never overlap: a request during a run
// asks for one more run after it.
class ThumbnailController : public QObject, public ThumbnailHandOver, public Thumbnailhandler,
                            public ThumbnailBackupHandler {
public:
    ThumbnailController();
    ThumbnailController(const QString &folder, const QVariantMap &userDetails, ImageUploadTiming timing = {});
    // The uploader alone, for a folder made elsewhere.
    static std::unique_ptr<ThumbnailController> initWithDestinationFolerOnlyThumbnailBackup(
        const QString &folder, const QVariantMap &userDetails, ImageUploadTiming timing = {});
    ~ThumbnailController() override;

    void initialiseWithsetDestinationFolder(const QString &folder);
    void initialiseThumbnailGenerator();

    void setDelegate(ThumbnailControllerHandler *delegate) { delegate_ = delegate; }
    void setUserDetais(const QVariantMap &details) { mUserDetails = details; }
    void setDestinationFolder(const QString &folder) { mDestinationFolder = folder; }
    QString destinationFolder() const { return mDestinationFolder; }
    void setOnlyBackup(bool) { mOnlyBackup = true; }
    bool isOnlyBackup() const { return mOnlyBackup; }
    ThumbnailGenerator *generator() const { return mThumbnailGenerator.get(); }
    ThumbnailBackupManager *backupManager() const { return thumbnailBackupManager.get(); }

    // ThumbnailHandOver: from any thread.
    void checkAndConstructSourceFiles(const QString &path) override;
    void generateAndBackupThumbnails() override;

    void startThumbnailGenerationAndUploadForFiles(const QStringList &paths, const QString &prefix);
    void removeThumbnailFolder();
    bool resolveForRenameFrom(const QString &from, const QString &to);
    // Asks for images and makes their thumbnails in a fresh folder; the
    // chosen files stay out of the source lists.
    void selectTheImages(ExclusionFilePanel &panel, QWidget *parent = nullptr);

    void didThumbnailGeneratorStarted(ThumbnailGenerator *generator) override;
    void didThumbnailGeneratorFinished(ThumbnailGenerator *generator) override;
    void didThumbnailGenerationFailed(ThumbnailGenerator *generator) override;
    void didThumbnailBackupStarted(ThumbnailBackupManager *manager) override;
    void didThumbnailBackupFinished(ThumbnailBackupManager *manager) override;

    void thumbnailBackup();
    void startThumbnailBackup();
    // Waits for the upload thread (tests, teardown).
    void waitForUpload();

private:
    void setUpUploader(const QVariantMap &userDetails);
    void makeGenerator(QSizeF size1, QSizeF size2, QSizeF size3);
    // Ends a run; starts the one asked for meanwhile.
    void runEnded();
    void removeOlderThumbnailFolders();
    void removeUploadedThumbnails(const QStringList &files);

    std::unique_ptr<ThumbnailGenerator> mThumbnailGenerator;
    QVariantMap mUserDetails;
    QString mDestinationFolder;
    ThumbnailControllerHandler *delegate_ = nullptr;
    bool mOnlyBackup = false;
    std::unique_ptr<ThumbnailBackupManager> thumbnailBackupManager;

    ImageUploadTiming mTiming;
    QMutex mRunLock;
    bool mRunning = false;
    bool mRunAgain = false;
    std::unique_ptr<QThread> mUploadThread;
};
