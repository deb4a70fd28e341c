/*
 * Compares successive readings of the mount points and emits a signal for each difference. The
 * constructor takes the first reading as the baseline, so volumes already mounted raise no signal.
 * A table under /proc/ is followed through a socket notifier, another file through the file system
 * watcher; both lead to rescan().
 */
#include "platform/MountWatcher.h"

#include "platform/VolumeSource.h"

#include <QFileInfo>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

MountWatcher::MountWatcher(QObject *parent)
    : QObject(parent)
    , mTablePath(VolumeSource::current().mountInfoPath())
{
    mMounted = readMountPoints();
    if (mTablePath.startsWith(QLatin1String("/proc/"))) {
        // The kernel's table signals a change as an exceptional condition.
        mTableFd = ::open(QFile::encodeName(mTablePath).constData(), O_RDONLY | O_CLOEXEC);
        if (mTableFd >= 0) {
            drainKernelTable();
            mNotifier = new QSocketNotifier(mTableFd, QSocketNotifier::Exception, this);
            connect(mNotifier, &QSocketNotifier::activated, this, [this] {
                drainKernelTable();
                rescan();
            });
        }
    } else {
        // A table file is replaced whole: watch its folder as well.
        connect(&mWatcher, &QFileSystemWatcher::fileChanged, this, [this] { rescan(); });
        connect(&mWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { rescan(); });
        mWatcher.addPath(QFileInfo(mTablePath).absolutePath());
        watchTableFile();
    }
}

MountWatcher::~MountWatcher()
{
    // The notifier goes before its descriptor is closed; left to the QObject parent, it would
    // outlive the close.
    delete mNotifier;
    if (mTableFd >= 0)
        ::close(mTableFd);
}

void MountWatcher::drainKernelTable()
{
    char buffer[4096];
    ::lseek(mTableFd, 0, SEEK_SET);
    // The bytes are thrown away: the mount points come from VolumeSource, not from this
    // descriptor.
    while (::read(mTableFd, buffer, sizeof buffer) > 0) {
    }
}

void MountWatcher::watchTableFile()
{
    // The watcher drops a file that was removed or replaced by renaming, so rescan() puts it back
    // when needed.
    if (QFileInfo::exists(mTablePath) && !mWatcher.files().contains(mTablePath))
        mWatcher.addPath(mTablePath);
}

QSet<QString> MountWatcher::readMountPoints() const
{
    QSet<QString> points;
    for (const MountedVolume &volume : VolumeSource::current().mountedVolumes()) {
        if (!volume.isPseudo)
            points.insert(volume.mountPoint);
    }
    return points;
}

void MountWatcher::rescan()
{
    if (mTableFd < 0)
        watchTableFile();
    const QSet<QString> now = readMountPoints();
    const QSet<QString> before = mMounted;
    // Stored before the signals go out, so a slot that calls rescan() again does not report the
    // same change twice.
    mMounted = now;
    for (const QString &point : now) {
        if (!before.contains(point))
            emit volumeDidMount({{QStringLiteral("NSDevicePath"), point}});
    }
    for (const QString &point : before) {
        if (!now.contains(point))
            emit volumeDidUnmount({{QStringLiteral("NSDevicePath"), point}});
    }
}

} // namespace platform
