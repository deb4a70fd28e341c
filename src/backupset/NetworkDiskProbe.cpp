/*
 * Answers questions about paths that may hang, by reading them on separate threads and caching the
 * results. A call to facts returns a fresh cached answer or starts a read and returns nothing;
 * when the read ends, the answered callback tells the owner to ask again. The cache, the pending
 * set and the settings sit in a shared block that each reading thread also holds, so a slow read
 * can finish after the probe is destroyed.
 */
#include "backupset/NetworkDiskProbe.h"

#include "backupset/BackupSetFileController.h"
#include "foundation/system/HCUtilityVolumes.h"
#include "platform/WorkerThreads.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>

// The lock guards every field but answered, which is kept to the main thread instead.
struct NetworkDiskProbe::Shared {
    QMutex lock;
    QHash<QString, std::pair<Facts, qint64>> known;
    QSet<QString> pending;
    std::function<void(const QString &)> hook;
    qint64 maxAgeMs = 10000;
    // Main thread only: cleared when the probe goes, so late answers land
    // nowhere.
    std::function<void()> answered;
};

NetworkDiskProbe::NetworkDiskProbe(std::function<void()> answered)
    : mShared(std::make_shared<Shared>())
{
    mShared->answered = std::move(answered);
}

NetworkDiskProbe::~NetworkDiskProbe()
{
    // Done without the lock, so the probe must be destroyed on the main thread, where answered is
    // also called.
    mShared->answered = nullptr;
}

void NetworkDiskProbe::setReadHook(std::function<void(const QString &)> hook)
{
    QMutexLocker locker(&mShared->lock);
    mShared->hook = std::move(hook);
}

void NetworkDiskProbe::setMaxAgeMs(qint64 milliseconds)
{
    QMutexLocker locker(&mShared->lock);
    mShared->maxAgeMs = milliseconds;
}

NetworkDiskProbe::Facts NetworkDiskProbe::read(const QString &path, const QStringList &mountedVolumes)
{
    const QFileInfo info(path);
    Facts facts;
    facts.exists = info.exists();
    facts.isDir = info.isDir();
    // Folders and missing paths report size 0; callers tell them apart by exists and isDir.
    facts.size = facts.exists && !facts.isDir ? info.size() : 0;
    if (facts.isDir && BackupSetFileController::isVolumePath(path, mountedVolumes))
        facts.usedBytes = BackupSetFileController::usedBytesText(path);
    return facts;
}

std::optional<NetworkDiskProbe::Facts> NetworkDiskProbe::facts(const QString &path)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::function<void(const QString &)> hook;
    {
        QMutexLocker locker(&mShared->lock);
        const auto it = mShared->known.constFind(path);
        // Age counts from the end of the read. With the default of 10000 ms, an answer stored at
        // 5000 is used up to 15000; at 15001 it is not returned even as a stopgap, and a new read
        // starts.
        if (it != mShared->known.cend() && now - it->second <= mShared->maxAgeMs)
            return it->first;
        // A read that hangs leaves its path pending, so repeated calls do not pile up more threads
        // on the same mount.
        if (mShared->pending.contains(path))
            return std::nullopt;
        mShared->pending.insert(path);
        // Copied under the lock and called outside it, so a hook that blocks does not block facts
        // as well.
        hook = mShared->hook;
    }
    // A thread of its own: a read that never returns holds only itself.
    platform::WorkerThreads::start([shared = mShared, path, hook] {
        if (hook)
            hook(path);
        const Facts facts = read(path, HCUtility::listMountedVolumesPaths());
        {
            QMutexLocker locker(&shared->lock);
            shared->known.insert(path, {facts, QDateTime::currentMSecsSinceEpoch()});
            shared->pending.remove(path);
        }
        // Queued to the application's thread. Without an application object the answer is still
        // stored but not announced.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [shared] {
                    if (shared->answered)
                        shared->answered();
                },
                Qt::QueuedConnection);
        }
    });
    return std::nullopt;
}
