#include "storage/operations/ZarnWifiDeleteJob.h"

#include "storage/operations/FolderEnumerator.h"
#include "storage/operations/UtilityListItems.h"
#include "storage/operations/ZarnDeleteControllerDelegateProtocol.h"
#include "storage/sqlcipher/StorageTrace.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <sys/stat.h>

namespace {

bool isLink(const QString &path)
{
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

ZarnWifiDeleteJob::ZarnWifiDeleteJob(const Setup &setup) : ZarnDeleteJob(setup) {}

ZarnWifiDeleteJob::~ZarnWifiDeleteJob()
{
    stopWalker();
}

// The structure-tree path of a stored name: the device folder, upper-cased,
// then the rest. Null when the name could climb out of its device folder or
// passes through a link.
QString ZarnWifiDeleteJob::wifiPathForName(const QString &name, QString *structureBase) const
{
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || UtilityListItems::holdsLineBreak(name))
        return QString();
    for (const QString &part : parts)
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return QString();
    const QString drive = OVSupportFileManager::ovFileManager()->destinationDrive();
    const QString userName = User::sharedUser()->UserName();
    const QString root = TextFormat::fill(HCLocalizedString(QStringLiteral("TempStructureFolder")),
                                          {drive, userName, parts.first().toUpper()});
    const QString path = root.endsWith(QLatin1Char('/')) ? root.chopped(1) : root;
    // The user's tree: two levels above the structure mark of a device.
    *structureBase = QDir::cleanPath(path + QStringLiteral("/../.."));
    // Every step below the drive is checked, so that no link leads elsewhere.
    const QStringList rootSteps = path.mid(drive.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString walked = drive;
    for (const QString &step : rootSteps + parts.mid(1)) {
        walked += QLatin1Char('/') + step;
        if (isLink(walked))
            return QString();
    }
    return walked;
}

void ZarnWifiDeleteJob::start(const QVariantList &rows)
{
    if (!beginJob(true))
        return;
    QStringList folders;
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        const QString type = row.value(QStringLiteral("FileType")).toString();
        const QString name = row.value(QStringLiteral("FileName")).toString();
        if (type != QLatin1String("Folder") && type != QLatin1String("File"))
            continue;
        QString base;
        const QString path = wifiPathForName(name, &base);
        if (path.isNull()) {
            StorageTrace::appInterface(QStringLiteral("Wi-Fi delete refused for %1").arg(name), true);
            if (ZarnDeleteControllerDelegateProtocol *d = delegate())
                d->deleteDidReceiveErrors(name);
            continue;
        }
        QMutexLocker lock(&mDeleteFileLock);
        mWalkBase = base;
        if (type == QLatin1String("Folder")) {
            folders << path;
        } else {
            QFile::remove(path);
            mWalkItems << name;
        }
    }
    mDeleteFileListFetcher = std::make_unique<FolderEnumerator>();
    mDeleteFileListFetcher->setDelegate(this);
    mDeleteFileListFetcher->setMIsWifiDeviceDelete(true);
    mDeleteFileListFetcher->shouldEnumerateFolder(true);
    FolderEnumerator *walker = mDeleteFileListFetcher.get();
    mWalkThread = QThread::create([walker, folders] { walker->getFolderSize(folders); });
    mWalkThread->start();
}

// Walker thread: "<device>/<path below the structure mark>".
void ZarnWifiDeleteJob::didFoundFile(const QString &path)
{
    QMutexLocker lock(&mDeleteFileLock);
    const QString prefix = mWalkBase.endsWith(QLatin1Char('/')) ? mWalkBase : mWalkBase + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return;
    const QStringList parts = path.mid(prefix.size()).split(QLatin1Char('/'));
    if (parts.size() < 3)
        return;
    mWalkItems << parts.first() + QLatin1Char('/') + parts.mid(2).join(QLatin1Char('/'));
}

void ZarnWifiDeleteJob::didEndCalculation()
{
    QPointer<ZarnWifiDeleteJob> self(this);
    platform::MainThread::run([self] {
        if (self)
            self->onWalkEnded();
    });
}

void ZarnWifiDeleteJob::onWalkEnded()
{
    if (!isRunning())
        return;
    QStringList items;
    {
        QMutexLocker lock(&mDeleteFileLock);
        items = mWalkItems;
        mWalkItems.clear();
    }
    items = acceptedItems(items);
    if (items.isEmpty()) {
        // Nothing was found to delete: no run.
        endSuccessfully();
        return;
    }
    const QString listPath = workFile(QStringLiteral("DeleteFiles.txt"));
    if (!writeList(listPath, items)) {
        endWithFailure(genericFailure());
        return;
    }
    runDelete(driveDeleteArguments(listPath, remoteTarget(QString()), false), listPath, false);
}

void ZarnWifiDeleteJob::stopWork()
{
    stopWalker();
}

void ZarnWifiDeleteJob::stopWalker()
{
    if (mDeleteFileListFetcher)
        mDeleteFileListFetcher->shouldEnumerateFolder(false);
    if (mWalkThread) {
        mWalkThread->wait();
        delete mWalkThread;
        mWalkThread = nullptr;
    }
    mDeleteFileListFetcher.reset();
}
