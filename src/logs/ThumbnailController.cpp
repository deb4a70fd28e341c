/*
 * Runs a thumbnail job as a chain of callbacks: a request starts the generator, its end starts an
 * upload thread, and the end of the upload cleans up and closes the run. mRunning and mRunAgain,
 * both under mRunLock, keep runs apart and remember a request made meanwhile. Each way a run can
 * end must reach runEnded, or later requests would only set mRunAgain and never start. The account
 * dictionary has to be in place before the uploader and the generator are built, since both copy
 * values from it.
 */
#include "logs/ThumbnailController.h"

#include "logs/ThumbnailFolders.h"

#include "backupset/ExclusionFilePanel.h"
#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QThread>

namespace {

// Four hours, held against the modification time of the folder itself.
constexpr qint64 kOldFolderAgeSeconds = 14400;

} // namespace

// Builds a generator but no uploader. The empty third size is an invalid QSizeF of -1 x -1, not 0
// x 0.
ThumbnailController::ThumbnailController()
{
    makeGenerator({400, 400}, {100, 100}, {});
}

// The details and the timing are set in the initialiser list because setUpUploader and
// makeGenerator read them. Whatever the folder held before is deleted by the reset at the end.
ThumbnailController::ThumbnailController(const QString &folder, const QVariantMap &userDetails, ImageUploadTiming timing)
    : mUserDetails(userDetails), mTiming(timing)
{
    setUpUploader(userDetails);
    makeGenerator({1280, 960}, {135, 135}, {40, 40});
    mThumbnailGenerator->setDestinationFolder(folder);
    mDestinationFolder = folder;
    ThumbnailFolders::resetThumbnailFolder(folder);
}

// Drops the generator that the default constructor made, so requests to list or generate do
// nothing. The folder is not reset, as that would delete the thumbnails to be sent.
std::unique_ptr<ThumbnailController> ThumbnailController::initWithDestinationFolerOnlyThumbnailBackup(
    const QString &folder, const QVariantMap &userDetails, ImageUploadTiming timing)
{
    auto controller = std::make_unique<ThumbnailController>();
    controller->mThumbnailGenerator.reset();
    controller->mUserDetails = userDetails;
    // Must come before setUpUploader, which copies the timing into the uploader.
    controller->mTiming = timing;
    controller->setUpUploader(userDetails);
    controller->mDestinationFolder = folder;
    controller->mOnlyBackup = true;
    return controller;
}

ThumbnailController::~ThumbnailController()
{
    // The generator is waited for first, because its end starts an upload; in the other order an
    // upload could begin after the wait for it.
    if (mThumbnailGenerator)
        mThumbnailGenerator->waitForRun();
    waitForUpload();
}

// A key missing from the dictionary gives an empty string or false. The two account flags
// therefore become false, although the uploader's own defaults are true.
void ThumbnailController::setUpUploader(const QVariantMap &details)
{
    thumbnailBackupManager = std::make_unique<ThumbnailBackupManager>();
    ThumbnailBackupManager &m = *thumbnailBackupManager;
    m.setBackupSuccessStatus(false);
    m.setBackupDelegate(this);
    m.setTiming(mTiming);
    m.SetUserName(details.value(QStringLiteral("username")).toString());
    m.SetPassword(details.value(QStringLiteral("password")).toString());
    m.SetServerIP(details.value(QStringLiteral("server")).toString());
    m.SetPortStr(details.value(QStringLiteral("port")).toString());
    m.SetZarnUser(details.value(QStringLiteral("isZarnUser")).toBool());
    m.SetDefaultKeyFlag(details.value(QStringLiteral("isDefaultKey")).toBool());
    m.SetPrivateKeyPath(details.value(QStringLiteral("privateKeyPath")).toString());
    m.SetExecutorPath(details.value(QStringLiteral("ExePath")).toString());
    m.setSyncFolderPath(details.value(QStringLiteral("SyncFolderPath")).toString());
}

// The new generator has no destination folder yet; the caller sets it afterwards.
void ThumbnailController::makeGenerator(QSizeF size1, QSizeF size2, QSizeF size3)
{
    auto generator = std::make_unique<ThumbnailGenerator>();
    generator->setDelegate(this);
    generator->setInternediateSize1(size1);
    generator->setIntermediateSize2(size2);
    generator->setIntermediateSize3(size3);
    generator->setTiming(mTiming);
    generator->setSyncFolderPath(mUserDetails.value(QStringLiteral("SyncFolderPath")).toString());
    // The old generator is destroyed by the move below, so its run has to end first.
    if (mThumbnailGenerator)
        mThumbnailGenerator->waitForRun();
    mThumbnailGenerator = std::move(generator);
}

void ThumbnailController::initialiseWithsetDestinationFolder(const QString &folder)
{
    if (mThumbnailGenerator)
        mThumbnailGenerator->setDestinationFolder(folder);
    mDestinationFolder = folder;
    ThumbnailFolders::resetThumbnailFolder(folder);
}

// Passes on a folder given through setDestinationFolder, which changes only the controller's own
// copy. Unlike initialiseWithsetDestinationFolder it deletes nothing.
void ThumbnailController::initialiseThumbnailGenerator()
{
    if (mThumbnailGenerator)
        mThumbnailGenerator->setDestinationFolder(mDestinationFolder);
}

void ThumbnailController::checkAndConstructSourceFiles(const QString &path)
{
    if (mThumbnailGenerator)
        mThumbnailGenerator->saveSourceFilesList(path);
}

void ThumbnailController::generateAndBackupThumbnails()
{
    if (!mThumbnailGenerator)
        return;
    {
        QMutexLocker locker(&mRunLock);
        if (mRunning) {
            // Requests during a run collapse into one: three of them still lead to a single
            // further run.
            mRunAgain = true;
            return;
        }
        mRunning = true;
    }
    // Called with the lock released, since runEnded takes the same non-recursive mutex and would
    // deadlock if the generator reported back from within this call.
    mThumbnailGenerator->generateThumbnails();
}

void ThumbnailController::runEnded()
{
    {
        QMutexLocker locker(&mRunLock);
        mRunning = false;
        if (!mRunAgain)
            return;
        mRunAgain = false;
    }
    // Another thread may start a run between the unlock and this call. The call then sets
    // mRunAgain again, so the request is not lost.
    generateAndBackupThumbnails();
}

// All paths are listed before the one run starts. The prefix is joined without a separator: /data
// and /a.jpg give /data/a.jpg.
void ThumbnailController::startThumbnailGenerationAndUploadForFiles(const QStringList &paths, const QString &prefix)
{
    for (const QString &path : paths)
        checkAndConstructSourceFiles(prefix + path);
    generateAndBackupThumbnails();
}

void ThumbnailController::removeThumbnailFolder()
{
    if (QFileInfo::exists(mDestinationFolder))
        ThumbnailFolders::removeThumbnailFolder(mDestinationFolder);
}

// Moves a thumbnail along with its renamed original. Both paths need a leading slash, as they are
// appended to the folder: with /t/D, /x/a.jpg becomes /t/D/x/a.jpg.
bool ThumbnailController::resolveForRenameFrom(const QString &from, const QString &to)
{
    const QString oldItem = mDestinationFolder + from;
    const QString newItem = mDestinationFolder + to;
    if (from.isEmpty() || to.isEmpty() || !QFileInfo::exists(oldItem))
        return false;
    // The rename does not create missing parent folders.
    QDir().mkpath(QFileInfo(newItem).absolutePath());
    return QDir().rename(oldItem, newItem);
}

void ThumbnailController::selectTheImages(ExclusionFilePanel &panel, QWidget *parent)
{
    if (!panel.choosePaths(parent))
        return;
    // The chosen files are not listed: the run works on the lists already in
    // the fresh folder, which is none.
    makeGenerator({1280, 960}, {150, 150}, {});
    mThumbnailGenerator->setDestinationFolder(mDestinationFolder);
    if (!ThumbnailFolders::resetThumbnailFolder(mDestinationFolder))
        return;
    generateAndBackupThumbnails();
}

void ThumbnailController::didThumbnailGeneratorStarted(ThumbnailGenerator *)
{
}

void ThumbnailController::didThumbnailGeneratorFinished(ThumbnailGenerator *)
{
    // The run stays marked as running until the upload ends.
    thumbnailBackup();
}

void ThumbnailController::didThumbnailGenerationFailed(ThumbnailGenerator *)
{
    // Nothing is uploaded for a cut run; its lists stay for the next one.
    runEnded();
}

void ThumbnailController::thumbnailBackup()
{
    // Destroying a QThread that still runs is fatal, so the earlier one must have ended before
    // reset replaces it.
    waitForUpload();
    mUploadThread.reset(QThread::create([this] { startThumbnailBackup(); }));
    mUploadThread->start();
}

// Returns at once on the upload thread, which cannot wait for itself. A further run started at the
// end of that upload is not waited for.
void ThumbnailController::waitForUpload()
{
    if (mUploadThread && mUploadThread->isRunning() && QThread::currentThread() != mUploadThread.get())
        mUploadThread->wait();
}

void ThumbnailController::startThumbnailBackup()
{
    const QString destination = mUserDetails.value(QStringLiteral("destination")).toString();
    if (mDestinationFolder.isEmpty() || destination.isEmpty()) {
        // The uploader does nothing at all for these; the run still ends.
        runEnded();
        return;
    }
    thumbnailBackupManager->backupFolder(mDestinationFolder, QStringLiteral("/%1").arg(destination));
}

void ThumbnailController::didThumbnailBackupStarted(ThumbnailBackupManager *)
{
    // An empty marker at the top of the folder, removed after a successful upload that sent files
    // and left in place after a failed one.
    platform::AtomicFile::write(QStringLiteral("%1/thumbnail_progress").arg(mDestinationFolder), QByteArray());
}

void ThumbnailController::didThumbnailBackupFinished(ThumbnailBackupManager *manager)
{
    if (manager->isBackupSuccess())
        removeUploadedThumbnails(manager->uploadedFiles());
    removeOlderThumbnailFolders();
    if (delegate_)
        delegate_->didThumbnailOperationFinished(this);
    // Comes last because it may start the next run at once; the cleanup and the handler belong to
    // the run that ends here.
    runEnded();
}

void ThumbnailController::removeUploadedThumbnails(const QStringList &files)
{
    // Only what this upload sent: lists and thumbnails written meanwhile stay.
    if (files.isEmpty() || !ThumbnailFolders::isThumbnailFolder(mDestinationFolder))
        return;
    for (const QString &file : files)
        QFile::remove(file);
    for (const char *name : {"source.txt", "thumbnail_progress"})
        QFile::remove(mDestinationFolder + QLatin1Char('/') + QLatin1String(name));
    // Emptied folders, deepest first.
    QStringList folders;
    QDirIterator it(mDestinationFolder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString folder = it.next();
        if (!QFileInfo(folder).isSymLink())
            folders << folder;
    }
    // A path is longer than that of its parent, so sorting by length puts /t/D/a/b before /t/D/a
    // and lets the parent become empty in time.
    std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &folder : folders) {
        // The upload's error file would keep the folder from being empty. rmdir then removes only
        // empty folders, so those with newer thumbnails stay.
        QFile::remove(folder + QStringLiteral("/error.rtf"));
        QDir().rmdir(folder);
    }
}

void ThumbnailController::removeOlderThumbnailFolders()
{
    // Also ensures that the root below is not empty; QDir would take an empty path as the current
    // directory.
    if (!ThumbnailFolders::isThumbnailFolder(mDestinationFolder))
        return;
    const QString root = ThumbnailFolders::thumbnailsFolder();
    const QString own = QDir::cleanPath(mDestinationFolder);
    const QDateTime now = QDateTime::currentDateTime();
    const QFileInfoList items = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &item : items) {
        if (!item.fileName().startsWith(QLatin1String("Thumbs_")) || item.isSymLink() || !item.isDir() ||
            QDir::cleanPath(item.absoluteFilePath()) == own)
            continue;
        // An age of 14399 seconds is kept and 14400 goes on to the next check. A time in the
        // future gives a negative age and is kept.
        if (item.lastModified().secsTo(now) < kOldFolderAgeSeconds)
            continue;
        // Without this marker a folder stays, however old it is.
        if (!QFileInfo(item.absoluteFilePath() + QStringLiteral("/thumbnail_success")).isFile())
            continue;
        if (!QDir(item.absoluteFilePath()).removeRecursively())
            ThumbnailFolders::trace(QStringLiteral("Thumbnail: cannot remove %1").arg(item.absoluteFilePath()));
    }
}
