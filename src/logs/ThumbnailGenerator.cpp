/*
 * Gathers image paths into numbered list files in the destination folder and, on a run, makes
 * three thumbnails per listed image through the converter. Collected paths wait in memory under
 * the lock until a list is full or a run begins. The run then reads back the lists found on disk,
 * earlier runs' lists included, and deletes a list once all its images were present and handled.
 * Image work happens on the worker thread, while the result is posted to the thread that owns the
 * object. Sizes, folders, converter and delegate have to be set before a run starts.
 */
#include "logs/ThumbnailGenerator.h"

#include "logs/ThumbnailFolders.h"
#include "logs/ThumbnailImageConverter.h"

#include "platform/PropertyList.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>

namespace {

// Six decimals, so 3000 becomes "3000.000000"; the converter parses the sides back as reals and
// rounds them.
QString sizeText(double value)
{
    return QString::asprintf("%lf", value);
}

} // namespace

ThumbnailGenerator::ThumbnailGenerator(const QStringList &, QObject *parent)
    : QObject(parent),
      mFileExtensions{"tif", "tiff", "bmp", "dib", "rle", "gif", "jpg", "jpeg", "jpe", "jfif", "png", "jp2", "psd", "tga"},
      mConverter(std::make_shared<ThumbnailImageConverter>())
{
}

ThumbnailGenerator::~ThumbnailGenerator()
{
    // The worker's lambda holds this, so the object must outlive the run.
    waitForRun();
}

void ThumbnailGenerator::setDestinationFolder(const QString &folder)
{
    QMutexLocker locker(&mLock);
    mDestinationFolder = folder;
}

QString ThumbnailGenerator::destinationFolder() const
{
    QMutexLocker locker(&mLock);
    return mDestinationFolder;
}

void ThumbnailGenerator::setSyncFolderPath(const QString &folder)
{
    QMutexLocker locker(&mLock);
    mSyncFolderPath = folder;
}

void ThumbnailGenerator::setConverter(std::shared_ptr<ThumbnailImageConverter> converter)
{
    mConverter = std::move(converter);
}

bool ThumbnailGenerator::isSupportedFileType(const QString &path) const
{
    // Only the last suffix counts, in any case: "a.b.JPG" gives "jpg". The file itself is not
    // opened.
    return mFileExtensions.contains(QFileInfo(path).suffix().toLower());
}

void ThumbnailGenerator::saveSourceFilesList(const QString &path)
{
    if (!isSupportedFileType(path))
        return;
    QMutexLocker locker(&mLock);
    if (!ThumbnailFolders::isUnder(path, mSyncFolderPath))
        return;
    filesListArray.append(path);
    if (filesListArray.size() == kPathsPerList)
        writePendingListLocked();
}

QStringList ThumbnailGenerator::pendingPaths() const
{
    QMutexLocker locker(&mLock);
    return filesListArray;
}

qint64 ThumbnailGenerator::fileCounter() const
{
    QMutexLocker locker(&mLock);
    return mFileCounter;
}

void ThumbnailGenerator::writePendingListLocked()
{
    // Reads mDestinationFolder directly: destinationFolder() would lock mLock a second time, and a
    // QMutex is not recursive.
    const QString listPath = QStringLiteral("%1/source_%2.hcthmtxt").arg(mDestinationFolder).arg(mFileCounter);
    QString error;
    if (!platform::PropertyList::write(listPath, QVariant(QVariantList(filesListArray.begin(), filesListArray.end())),
                                       platform::PlistFormat::Xml, platform::FileAccess::Shared, &error)) {
        // Kept pending: the next list or the next run takes them.
        ThumbnailFolders::trace(QStringLiteral("Thumbnail: cannot write %1: %2").arg(listPath, error));
        return;
    }
    // Advanced only after a successful write, so a list that failed as source_7 is tried again
    // under the same number.
    ++mFileCounter;
    filesListArray.clear();
}

void ThumbnailGenerator::generateThumbnails()
{
    waitForRun();
    // The old thread object is destroyed here, which is why waitForRun has to come first: a
    // QThread must not be deleted while it runs.
    mThread.reset(QThread::create([this] { start(); }));
    mThread->start();
}

void ThumbnailGenerator::generateThumbnailsSync()
{
    // Runs on the caller's thread; the final delegate call is still queued and arrives once the
    // object's event loop runs.
    start();
}

void ThumbnailGenerator::waitForRun()
{
    // A call from the worker itself returns at once, since a thread cannot wait for its own end.
    if (mThread && mThread->isRunning() && QThread::currentThread() != mThread.get())
        mThread->wait();
}

QStringList ThumbnailGenerator::sourceLists() const
{
    QStringList lists;
    QDirIterator it(destinationFolder(), QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".hcthmtxt")))
            lists << path;
    }
    // The iterator promises no order. This is text order, not number order: source_10 comes before
    // source_2.
    lists.sort();
    return lists;
}

void ThumbnailGenerator::start()
{
    if (thumbnailDelegate)
        thumbnailDelegate->didThumbnailGeneratorStarted(this);
    {
        // The lock covers just this block: sourceLists() below takes it again through
        // destinationFolder(), and so does makeThumbnails for each image.
        QMutexLocker locker(&mLock);
        if (!filesListArray.isEmpty())
            writePendingListLocked();
    }
    bool failed = false;
    for (const QString &list : sourceLists()) {
        bool ok = false;
        const QVariantList paths = platform::PropertyList::readArray(list, &ok);
        if (!ok) {
            ThumbnailFolders::trace(QStringLiteral("Thumbnail: unreadable source list %1 kept").arg(list));
            failed = true;
            continue;
        }
        bool complete = true;
        for (const QVariant &entry : paths) {
            const QString path = entry.toString();
            // One missing image ends this list but not the run. The list stays on disk, so a later
            // run starts it again from its first path and remakes the images done before the gap.
            if (!QFileInfo::exists(path)) {
                ThumbnailFolders::trace(QStringLiteral("Thumbnail: %1 is gone; %2 kept").arg(path, list));
                complete = false;
                failed = true;
                break;
            }
            makeThumbnails(path);
            mTiming.pause(5);
        }
        if (complete)
            QFile::remove(list);
    }
    // Queued to the object's own thread, where the delegate is read at delivery, so one cleared in
    // the meantime is not called. Qt drops the call if the object is gone by then.
    QMetaObject::invokeMethod(
        this,
        [this, failed] {
            if (!thumbnailDelegate)
                return;
            if (failed)
                thumbnailDelegate->didThumbnailGenerationFailed(this);
            else
                thumbnailDelegate->didThumbnailGeneratorFinished(this);
        },
        Qt::QueuedConnection);
}

void ThumbnailGenerator::makeThumbnails(const QString &path)
{
    double w = 0, h = 0;
    calImageSize(path, &w, &h);
    const QString folder = createDestinationHeirarchy(path);
    if (folder.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    const int type = imageType(path);
    scaleImage(path, w, h, mIntermediateSize1, QStringLiteral("62"), folder + name + QStringLiteral("_THINT"), type, 0);
    const struct {
        QSizeF size;
        const char *quality;
        const char *suffix;
        int thumbnailType;
    } smaller[] = {{mIntermediateSize2, "62", "_THSML", 1}, {mIntermediateSize3, "80", "_THTIN", 2}};
    for (const auto &step : smaller) {
        const QString target = folder + name + QLatin1String(step.suffix);
        const QString quality = QLatin1String(step.quality);
        // The crop is written to the target and then scaled in place. For a 4000 x 3000 image and
        // a 120 x 120 size, a 3000 x 3000 square is cut and then brought down to 120 x 120.
        if (cropImage(path, w, h, step.size, target)) {
            const double m = std::min(w, h);
            scaleImage(target, m, m, step.size, quality, target, type, step.thumbnailType);
        } else {
            scaleImage(path, w, h, step.size, quality, target, type, step.thumbnailType);
        }
    }
}

void ThumbnailGenerator::calImageSize(const QString &path, double *width, double *height) const
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid()) {
        ThumbnailFolders::trace(QStringLiteral("Thumbnail: cannot measure %1 (%2); no thumbnails")
                                    .arg(path, reader.errorString()));
        *width = 0;
        *height = 0;
        return;
    }
    *width = size.width();
    *height = size.height();
}

int ThumbnailGenerator::imageType(const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    static const QMap<QString, int> codes = {{"tif", 0},  {"tiff", 0}, {"bmp", 1}, {"dib", 1}, {"rle", 1},
                                             {"gif", 2},  {"jpg", 3},  {"jpeg", 3}, {"jpe", 3}, {"jfif", 3},
                                             {"png", 4},  {"jp2", 5}};
    // Suffixes without a code of their own, such as psd and tga, share 3 with the JPEG ones.
    return codes.value(ext, 3);
}

QString ThumbnailGenerator::createDestinationHeirarchy(const QString &path) const
{
    // Cleaned first: ".." components must not climb out of D.
    const QString folderPath = QFileInfo(QDir::cleanPath(path)).path();
    QString current = destinationFolder();
    const QStringList parts = folderPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return QString();
        // Each round makes the folder reached so far and then steps down, so the last one is left
        // to the check after the loop. For /a/b/c.jpg that makes D, D/a and finally D/a/b.
        if (!QFileInfo(current).isDir())
            QDir().mkdir(current);
        current += QLatin1Char('/') + part;
    }
    if (!QFileInfo(current).isDir() && !QDir().mkdir(current)) {
        ThumbnailFolders::trace(QStringLiteral("Thumbnail: cannot create %1").arg(current));
        return QString();
    }
    return current + QLatin1Char('/');
}

bool ThumbnailGenerator::cropImage(const QString &path, double width, double height, QSizeF size,
                                   const QString &target)
{
    const double m = std::min(width, height);
    // A square image needs no crop, and one whose shorter side is below the wanted width is scaled
    // whole: 300 x 80 for a 120 x 120 size is not cut but fitted to 120 x 32.
    if (width == height || size.width() > m)
        return false;
    // A crop that failed leaves nothing to scale: the source is scaled instead.
    return executeThumbnailGenerator({QStringLiteral("-c"), sizeText(m), sizeText(m), path, QStringLiteral("--out"),
                                      target});
}

bool ThumbnailGenerator::scaleImage(const QString &path, double width, double height, QSizeF size,
                                    const QString &quality, const QString &target, int, int thumbnailType)
{
    if (thumbnailType < 0 || thumbnailType > 2)
        return true;
    QStringList arguments = {QStringLiteral("-s"), QStringLiteral("format"), QStringLiteral("jpeg"),
                             QStringLiteral("formatOptions"), quality};
    // The box is passed only when the image exceeds it on some side; a 100 x 80 image for a 120 x
    // 120 box is just encoded as JPEG at its own size.
    if (!(size.width() >= width && size.height() >= height))
        arguments << QStringLiteral("-Z") << sizeText(size.width()) + QLatin1Char('x') + sizeText(size.height());
    arguments << path << QStringLiteral("--out") << target;
    executeThumbnailGenerator(arguments);
    return true;
}

bool ThumbnailGenerator::executeThumbnailGenerator(const QStringList &arguments)
{
    if (!mConverter)
        return false;
    return mConverter->convert(arguments);
}

// Brings the paths in the lists up to date after renames, so that a later run finds its images.
// Lists are rewritten one by one, so a false answer can leave earlier lists already changed.
bool ThumbnailGenerator::regenarateThumbnailSetWith(const QMap<QString, QString> &renames)
{
    for (const QString &list : sourceLists()) {
        bool ok = false;
        const QVariantList paths = platform::PropertyList::readArray(list, &ok);
        if (!ok)
            continue;
        // With no renames to apply, a readable list that names anything answers false at once,
        // even if its images exist.
        if (renames.isEmpty() && !paths.isEmpty())
            return false;
        QVariantList rewritten;
        for (const QVariant &entry : paths) {
            const QString path = QDir::cleanPath(entry.toString());
            // A path that still exists is kept, ahead of any rename that would match it.
            if (QFileInfo::exists(path)) {
                rewritten << path;
                continue;
            }
            const QString resolved = ThumbnailFolders::resolveRenamed(path, renames);
            if (resolved.isEmpty())
                return false;
            rewritten << resolved;
        }
        if (!rewritten.isEmpty() && !platform::PropertyList::write(list, QVariant(rewritten)))
            return false;
    }
    return true;
}
