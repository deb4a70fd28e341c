/*
 * Gathers image paths and sends their capture metadata in batches, one batch per run on a worker
 * thread. Paths pile up in mImageFiles; takePending empties that list into a batch, queueRun hands
 * the batch to the worker, and updateImageMDInfo writes it to ImageList.txt in a folder of its
 * own, derives source.txt from it and gives that to Backup. generateSouceFile and
 * reconstructImageList find their files through the working folder, which has to be set before
 * they are called. mIPLock guards the pending paths, mRunStateLock the folder and the renames, and
 * the two are not held together.
 */
#include "logs/ImageMDUploadController.h"

#include "logs/Backup.h"
#include "logs/ImageProperties.h"
#include "logs/ThumbnailFolders.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/ListLine.h"
#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

// A path that would split into several lines of a list is left out.
bool listable(const QString &path)
{
    return !path.isEmpty() && ListLine::fits(path);
}

QStringList readList(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(in.readAll());
    // Splitting an empty text gives a list with one empty entry, so an empty file is turned into
    // an empty list here.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

bool writeText(const QString &file, const QString &text)
{
    QString error;
    if (platform::AtomicFile::write(file, text.toUtf8(), platform::FileAccess::Shared, &error))
        return true;
    ThumbnailFolders::trace(QStringLiteral("Image metadata: cannot write %1: %2").arg(file, error));
    return false;
}

} // namespace

ImageMDUploadController::ImageMDUploadController(const QVariantMap &userDetails, ImageUploadTiming timing)
    : mUserDetails(userDetails), mTiming(timing)
{
    // The working folder and the rename map are single members that a run sets and clears; a
    // second thread would let two runs mix them up.
    mWorker.setMaxThreadCount(1);
}

ImageMDUploadController::~ImageMDUploadController()
{
    // Queued runs capture this, so they have to end before the members go. With the default timing
    // a failing upload alone can hold this up for its four pauses of 60 seconds.
    waitForRuns();
}

void ImageMDUploadController::waitForRuns()
{
    mWorker.waitForDone();
}

QStringList ImageMDUploadController::pendingPaths() const
{
    QMutexLocker locker(&mIPLock);
    return mImageFiles;
}

QString ImageMDUploadController::workingFolder() const
{
    QMutexLocker locker(&mRunStateLock);
    return destString;
}

void ImageMDUploadController::setWorkingFolder(const QString &folder)
{
    QMutexLocker locker(&mRunStateLock);
    destString = folder;
}

QStringList ImageMDUploadController::takePending()
{
    QMutexLocker locker(&mIPLock);
    QStringList taken;
    taken.swap(mImageFiles);
    return taken;
}

void ImageMDUploadController::queueRun(const QStringList &paths)
{
    // Counted before the start, so a run that still waits for the worker already shows as in
    // progress. The count drops after a failed batch is back in the pending paths, which lets
    // flush pick it up.
    ++mQueuedRuns;
    mWorker.start([this, paths] {
        updateImageMDInfo(paths);
        --mQueuedRuns;
    });
}

void ImageMDUploadController::addImages(const QStringList &paths)
{
    QMutexLocker locker(&mIPLock);
    mImageFiles += paths;
}

void ImageMDUploadController::addImage(const QString &path)
{
    if (path.isEmpty()) {
        flush(false);
        return;
    }
    // The size is copied out so that the lock is released before takePending, which takes the same
    // non-recursive mutex.
    qsizetype pending = 0;
    {
        QMutexLocker locker(&mIPLock);
        mImageFiles.append(path);
        pending = mImageFiles.size();
    }
    // The batch is the whole pending list, not 25 paths: if 40 gathered while a run was busy, the
    // next path after it sends 41.
    if (pending >= kBatchSize && !isIMDUpdationInProgress()) {
        const QStringList batch = takePending();
        if (!batch.isEmpty())
            queueRun(batch);
    }
}

void ImageMDUploadController::updateImageInformation()
{
    flush(true);
}

// While a run is busy this looks again after 5 seconds of the timing. With onlyWhenPending it
// gives up once nothing is pending; without it, it keeps looking, so a batch that the busy run
// hands back is queued again.
void ImageMDUploadController::flush(bool onlyWhenPending)
{
    if (isIMDUpdationInProgress()) {
        if (onlyWhenPending && pendingPaths().isEmpty())
            return;
        QTimer::singleShot(mTiming.milliseconds(5), this, [this, onlyWhenPending] { flush(onlyWhenPending); });
        return;
    }
    const QStringList batch = takePending();
    if (!batch.isEmpty())
        queueRun(batch);
}

void ImageMDUploadController::startToUpdateImageInfo()
{
    queueRun(takePending());
}

void ImageMDUploadController::resolveForRenameFrom(const QString &from, const QString &to)
{
    QMutexLocker locker(&mRunStateLock);
    renameDict.insert(from, to);
}

// One run from start to end. Without a user folder or a writable list the paths return to the
// pending ones; images that stay missing after the repairs end the run with its folder kept. These
// early ends leave the last upload result as it was.
void ImageMDUploadController::updateImageMDInfo(const QStringList &paths)
{
    const QString root = OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::RootUserFolder);
    if (root.isEmpty()) {
        ThumbnailFolders::trace(QStringLiteral("Image metadata: no user folder; %1 paths kept").arg(paths.size()));
        addImages(paths);
        return;
    }
    // The date format starts with a blank, which gives "ImageMD_ 05-03-2021-14-22-10" and, if that
    // exists, the same name with "_2".
    const QString base = QStringLiteral("%1/ImageMD_%2").arg(
        root, QDateTime::currentDateTime().toString(QStringLiteral(" MM-dd-yyyy-HH-mm-ss")));
    // A run in the same second as a kept folder gets a folder of its own.
    QString folder = base;
    for (int n = 2; QFileInfo::exists(folder); ++n)
        folder = base + QStringLiteral("_%1").arg(n);
    QDir().mkpath(folder);
    setWorkingFolder(folder);
    QStringList listed;
    for (const QString &path : paths) {
        if (listable(path))
            listed << path;
        else
            ThumbnailFolders::trace(QStringLiteral("Image metadata: a path with a line break, NUL or ESC left out"));
    }
    const QString listFile = folder + QStringLiteral("/ImageList.txt");
    if (!writeText(listFile, listed.join(QLatin1Char('\n')))) {
        addImages(listed);
        return;
    }

    if (!generateSouceFile()) {
        // Five failed repairs take 25 seconds by default, time in which a rename can still be
        // reported. The list is then tried once more in any case, as an image may be back in its
        // place.
        for (int repair = 0; repair < kRepairs; ++repair) {
            if (reconstructImageList())
                break;
            mTiming.pause(5);
        }
        if (!generateSouceFile()) {
            ThumbnailFolders::trace(QStringLiteral("Image metadata: images of %1 are gone; nothing sent").arg(folder));
            return;
        }
    }
    writeText(folder + QStringLiteral("/MDUpdateInProgress.txt"), QString());

    const auto text = [this](const char *key) { return mUserDetails.value(QLatin1String(key)).toString(); };
    const QString errorFile = QStringLiteral("%1/error.rtf").arg(folder);
    const QString sourceFile = QStringLiteral("%1/source.txt").arg(folder);
    int result = -1;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        platform::AtomicFile::write(errorFile, QByteArray());
        Backup upload(text("ExePath"), text("username"), text("password"), text("port"), text("server"), errorFile,
                      QStringLiteral("%1/").arg(text("SyncFolderPath")), QStringLiteral("%1/").arg(text("destination")),
                      false, mUserDetails.value(QStringLiteral("isZarnUser")).toBool(),
                      mUserDetails.value(QStringLiteral("isDefaultKey")).toBool(), text("privateKeyPath"), false);
        upload.setUploadLogFlag(false);
        upload.setThumbnailUploadFlag(false);
        upload.setshouldUpdateIMD(true);
        result = upload.BackupData(sourceFile, QStringLiteral("/"));
        if (result == 0)
            break;
        ThumbnailFolders::trace(
            QStringLiteral("Image metadata: upload attempt %1 of %2 failed").arg(attempt).arg(kAttempts));
        if (attempt < kAttempts)
            mTiming.pause(60);
    }
    mLastUploadSucceeded = result == 0;
    // The batch is read back from the list file and not taken from paths, because a repair may
    // have put new names there; this has to come before the folder is removed. It goes in front of
    // newer paths.
    if (result != 0) {
        // The batch waits for the next run instead of being dropped.
        const QStringList batch = readList(listFile);
        QMutexLocker locker(&mIPLock);
        mImageFiles = batch + mImageFiles;
    }
    {
        QMutexLocker locker(&mRunStateLock);
        renameDict.clear();
    }
    QDir(folder).removeRecursively();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (mDelegate)
                mDelegate->didMetaDataUpdateFinished(this);
        },
        Qt::QueuedConnection);
}

// Writes two lines per image to source.txt. One missing image makes the whole result false and
// nothing is written, while an image without metadata is just skipped.
bool ImageMDUploadController::generateSouceFile()
{
    const QString folder = workingFolder();
    const QString sync = QDir::cleanPath(mUserDetails.value(QStringLiteral("SyncFolderPath")).toString());
    const bool hasSync = !mUserDetails.value(QStringLiteral("SyncFolderPath")).toString().isEmpty();
    bool complete = true;
    QStringList lines;
    for (const QString &path : readList(folder + QStringLiteral("/ImageList.txt"))) {
        if (!listable(path))
            continue;
        if (!QFileInfo::exists(path)) {
            complete = false;
            continue;
        }
        QString latitude, longitude;
        ImageProperties::getGPSLocation(path, &latitude, &longitude);
        const QString digitized = ImageProperties::getImageDigitizedTime(path);
        const QString model = ImageProperties::getImageCapturedDeviceInfo(path);
        if (latitude.isEmpty() && longitude.isEmpty() && digitized.isEmpty() && model.isEmpty())
            continue;
        QString shown = path;
        // With the sync folder /data/sync, /data/sync/a/b.jpg is listed as /a/b.jpg; a path
        // outside it stays whole.
        if (hasSync && ThumbnailFolders::isUnder(path, sync))
            shown = QDir::cleanPath(QLatin1Char('/') + QDir::cleanPath(path).mid(sync.size()));
        lines << QStringLiteral("--f=%1").arg(shown);
        // One arg call fills all four places, so a "%2" inside a model name is not replaced in
        // turn. Missing values keep their separators, as in "|,|Model".
        lines << QStringLiteral("--a=%1|%2,%3|%4").arg(digitized, latitude, longitude, model);
    }
    if (!complete)
        return false;
    return writeText(QStringLiteral("%1/source.txt").arg(folder), lines.join(QLatin1Char('\n')));
}

// Replaces the list file only if each entry exists or resolves to a new name; otherwise the old
// list stays and the caller may try again.
bool ImageMDUploadController::reconstructImageList()
{
    const QString listFile = workingFolder() + QStringLiteral("/ImageList.txt");
    const QStringList paths = readList(listFile);
    // Called without mRunStateLock, since the delegate answers through resolveForRenameFrom, which
    // takes it.
    if (mDelegate)
        mDelegate->checkforRenameInfo(this);
    QMap<QString, QString> renames;
    {
        QMutexLocker locker(&mRunStateLock);
        renames = renameDict;
    }
    if (renames.isEmpty())
        return false;
    QStringList rebuilt;
    for (const QString &entry : paths) {
        const QString path = QDir::cleanPath(entry);
        if (QFileInfo::exists(path)) {
            rebuilt << path;
            continue;
        }
        const QString resolved = ThumbnailFolders::resolveRenamed(path, renames);
        if (resolved.isEmpty())
            return false;
        rebuilt << resolved;
    }
    if (rebuilt.isEmpty())
        return false;
    return writeText(listFile, rebuilt.join(QLatin1Char('\n')));
}
