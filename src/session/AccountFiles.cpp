/*
 * Reads and writes an account's files, either at once on the caller's thread or later on one
 * worker thread. saveLater() queues a set of writes under mLock, runSaves() carries them out, and
 * the outcome is posted to mAnswers, in whose thread the callback runs. readDictionary(),
 * readArray() and the readers built on them look at queued and running saves before the disk, so
 * callers see content that has not landed yet. writeNow() first drops queued writes of its path
 * and waits out a running one, so older content cannot land last. Text and schedule archive calls
 * work on the disk directly.
 */
#include "session/AccountFiles.h"

#include "foundation/config/AdminLocks.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextFormat.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "platform/SharedFiles.h"
#include "session/ReadForRewrite.h"
#include "session/ScheduleArchive.h"
#include "session/Session.h"
#include "session/SessionValues.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// A text file of the account: a path or a short list.
constexpr qint64 kMaxTextBytes = 16 * 1024 * 1024;

// Entries that are not strings are skipped, so the result can be shorter than the input: "a", 5,
// "b" gives "a", "b".
QStringList textsOf(const QVariantList &entries)
{
    QStringList texts;
    texts.reserve(entries.size());
    for (const QVariant &entry : entries) {
        if (entry.metaType().id() == QMetaType::QString)
            texts.append(entry.toString());
    }
    return texts;
}

} // namespace

AccountFiles::AccountFiles(std::function<QString(int number)> pathOf)
    : mPathOf(std::move(pathOf))
{
}

AccountFiles::~AccountFiles()
{
    {
        // The flag is set under the lock the worker holds while testing it, so the wake-up cannot
        // fall between its test and its wait. The scope then releases the lock, without which the
        // worker could not go on and wait() below would not return.
        QMutexLocker locker(&mLock);
        mStopping = true;
        mChanged.wakeAll();
    }
    // The worker writes what is queued before it ends.
    if (mWorker)
        mWorker->wait();
}

QString AccountFiles::pathOf(int number) const
{
    // A function given to the constructor decides the paths; without one, the number is looked up
    // in the application's file manager.
    if (mPathOf)
        return mPathOf(number);
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

AccountFiles &AccountFiles::unattached()
{
    // One instance shared by callers that have no session, made at the first call.
    static AccountFiles files;
    return files;
}

AccountFiles &AccountFiles::of(Session *session)
{
    return session ? session->files() : unattached();
}

// --- Reading: the newest content asked for wins over the disk.

std::optional<QVariant> AccountFiles::pendingContent(const QString &path) const
{
    QMutexLocker locker(&mLock);
    // The search runs from the newest save to the oldest, and backwards within each: if two saves
    // under different keys hold 1 and then 2 for the same path, the answer is 2.
    for (auto save = mQueued.crbegin(); save != mQueued.crend(); ++save) {
        for (auto write = save->writes.crbegin(); write != save->writes.crend(); ++write) {
            if (write->path == path)
                return write->content;
        }
    }
    // The running save was taken from the front of the queue before, so it is older than what is
    // queued and is asked last.
    if (mRunning) {
        for (auto write = mRunning->writes.crbegin(); write != mRunning->writes.crend(); ++write) {
            if (write->path == path)
                return write->content;
        }
    }
    return std::nullopt;
}

std::optional<QStringList> AccountFiles::readSet(const QString &path) const
{
    const std::optional<QVariantList> entries = readArray(path);
    if (!entries)
        return std::nullopt;
    return textsOf(*entries);
}

std::optional<QVariantMap> AccountFiles::readDictionary(const QString &path) const
{
    // An empty path counts as an empty dictionary, not as a failure. The difference matters to
    // updateExpandFlags(), which gives up on nullopt.
    if (path.isEmpty())
        return QVariantMap();
    if (const std::optional<QVariant> pending = pendingContent(path))
        return pending->toMap();
    return SessionValues::readForRewrite(path);
}

std::optional<QVariantMap> AccountFiles::readList(const QString &path) const
{
    return readDictionary(path);
}

QVariantMap AccountFiles::expandFlags() const
{
    return readDictionary(pathOf(ApplicationFile::ExpendCollapse)).value_or(QVariantMap());
}

QVariantMap AccountFiles::lockDetails() const
{
    const AdminLocks locks = AdminLocks::read(pathOf(ApplicationFile::lockDetailsPath));
    // An error is only traced; the keys are returned in either case.
    if (!locks.error().isEmpty())
        SessionValues::trace(locks.error());
    return locks.keys();
}

QString AccountFiles::settingsPath() const
{
    return pathOf(ApplicationFile::AppDefaultSettings);
}

std::optional<QVariantMap> AccountFiles::readSettings() const
{
    return readDictionary(settingsPath());
}

std::optional<QString> AccountFiles::localBackupVolumeName(const QString &userName) const
{
    // Each step falls back to an empty map, so an unreadable file, an unknown user and an entry
    // without the key all end as "nothing chosen".
    const QVariantMap entry = readDictionary(pathOf(ApplicationFile::MultiplePCStateFilePath))
                                  .value_or(QVariantMap())
                                  .value(userName)
                                  .toMap();
    const auto stored = entry.constFind(QStringLiteral("LocalBackupPath"));
    // An empty name is what a drive without a name leaves: nothing chosen.
    if (stored == entry.cend() || (stored->typeId() == QMetaType::QString && stored->toString().isEmpty()))
        return std::nullopt;
    // Another member of the group may have written it: "../x" or "a/b"
    // would take the backup to a folder outside the mount root.
    if (stored->typeId() == QMetaType::QString && TextFormat::isPlainPathComponent(stored->toString()))
        return stored->toString();
    // Reached by a value that is not text, for which the trace shows the type name, and by text
    // that is not a single path component.
    SessionValues::trace(
        QStringLiteral("The remembered local backup destination \"%1\" of the multi-computer state is not one volume "
                       "name; it is not used")
            .arg(stored->typeId() == QMetaType::QString ? TextFormat::printable(stored->toString())
                                                         : QString::fromLatin1(stored->typeName())));
    return std::nullopt;
}

std::optional<QVariantMap> AccountFiles::readDictionaryFile(const QString &path) const
{
    return readDictionary(path);
}

// --- Writing now.

QVariant AccountFiles::setContent(const QStringList &paths)
{
    // A set is stored as an array of strings in the given order, with duplicates kept.
    QVariantList entries;
    entries.reserve(paths.size());
    for (const QString &entry : paths)
        entries.append(entry);
    return entries;
}

void AccountFiles::dropQueuedWrites(const QString &path)
{
    QMutexLocker locker(&mLock);
    // Only the writes of this path are taken out. A save left with no writes stays queued, so its
    // callback still runs and reports success.
    for (Save &save : mQueued) {
        save.writes.removeIf([&](const FileWrite &write) { return write.path == path; });
    }
    auto running = [&] {
        return mRunning && std::any_of(mRunning->writes.cbegin(), mRunning->writes.cend(),
                                       [&](const FileWrite &write) { return write.path == path; });
    };
    // A running write cannot be called back, so the caller blocks until that save has ended,
    // retries included. The wait releases the lock for the worker. Calling this on the worker
    // itself, for instance from the save start hook, would wait for its own save.
    while (running())
        mChanged.wait(&mLock);
}

bool AccountFiles::writeNow(const QString &path, const QVariant &content, QString *error)
{
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("the file has no path");
        return false;
    }
    // Older content queued for the file must not land after this one.
    dropQueuedWrites(path);
    QString reason;
    // There is one attempt here, unlike the three in runSaves(); the caller learns of the failure
    // at once.
    if (platform::PropertyList::write(path, content, platform::PlistFormat::Xml, platform::FileAccess::Shared, &reason))
        return true;
    SessionValues::trace(QStringLiteral("Could not write %1: %2").arg(path, reason));
    if (error)
        *error = reason;
    return false;
}

bool AccountFiles::writeSet(const QString &path, const QStringList &paths)
{
    return writeNow(path, setContent(paths));
}

bool AccountFiles::writeList(const QString &path, const QVariantMap &list)
{
    return writeNow(path, list);
}

bool AccountFiles::writeSettings(const QVariantMap &settings, QString *error)
{
    return writeNow(settingsPath(), settings, error);
}

QString AccountFiles::timeMachineListPath(const QString &userName)
{
    if (userName.isEmpty())
        return QString();
    const QString format = HCLocalizedString(QStringLiteral("TimeMachineBakcupFilePath"));
    // Getting the key itself back means that no path is defined for it.
    if (format == QLatin1String("TimeMachineBakcupFilePath"))
        return QString();
    // The user name replaces each "%@": "/lists/%@.plist" with "u1" becomes "/lists/u1.plist".
    return TextFormat::standardizedPath(QString(format).replace(QStringLiteral("%@"), userName));
}

std::optional<QStringList> AccountFiles::readTimeMachineList(const QString &userName) const
{
    const QString path = timeMachineListPath(userName);
    // A list that is queued but not yet on disk counts as existing. Without a file or a queued
    // list the answer is nullopt, which keeps "no list" apart from an empty one.
    if (path.isEmpty() || (!QFileInfo::exists(path) && !pendingContent(path)))
        return std::nullopt;
    return readSet(path);
}

bool AccountFiles::writeTimeMachineList(const QString &userName, const QStringList &list)
{
    const QString path = timeMachineListPath(userName);
    return !path.isEmpty() && writeSet(path, list);
}

std::optional<QVariantList> AccountFiles::readArray(const QString &path) const
{
    if (path.isEmpty())
        return QVariantList();
    if (const std::optional<QVariant> pending = pendingContent(path))
        return pending->toList();
    return SessionValues::readArrayForRewrite(path);
}

bool AccountFiles::writeArray(const QString &path, const QVariantList &entries)
{
    return writeNow(path, entries);
}

std::optional<QString> AccountFiles::readText(const QString &path) const
{
    if (path.isEmpty())
        return QString();
    const platform::SharedFiles::Contents file = platform::SharedFiles::read(path, kMaxTextBytes);
    // A missing file reads as empty text, while any other failure gives nullopt, so a caller about
    // to rewrite the file can tell the two apart.
    if (file.status == platform::SharedFiles::Contents::Missing)
        return QString();
    if (file.status != platform::SharedFiles::Contents::Read) {
        SessionValues::trace(QStringLiteral("Could not read %1 (%2); left as it is").arg(path, file.reason));
        return std::nullopt;
    }
    return QString::fromUtf8(file.bytes);
}

bool AccountFiles::writeText(const QString &path, const QString &text)
{
    if (path.isEmpty())
        return false;
    QString error;
    if (platform::AtomicFile::write(path, text.toUtf8(), platform::FileAccess::Shared, &error))
        return true;
    SessionValues::trace(QStringLiteral("Could not write %1: %2").arg(path, error));
    return false;
}

bool AccountFiles::removeFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    // A write still queued would create the file again after its removal.
    dropQueuedWrites(path);
    // A file that was not there to begin with counts as removed; false means it still exists.
    return QFile::remove(path) || !QFileInfo::exists(path);
}

bool AccountFiles::updateExpandFlags(const QVariantMap &changes)
{
    const QString path = pathOf(ApplicationFile::ExpendCollapse);
    if (path.isEmpty())
        return false;
    // An unreadable file ends the update, because writing the changes alone would lose the other
    // stored flags. Queued content is part of what is read, so nothing is lost when writeNow()
    // drops that queued write. Stored a=1, b=1 with the change b=0 becomes a=1, b=0.
    std::optional<QVariantMap> flags = readDictionary(path);
    if (!flags)
        return false;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        flags->insert(it.key(), it.value());
    return writeNow(path, *flags);
}

QString AccountFiles::scheduleArchivePath() const
{
    return pathOf(ApplicationFile::SchedulerSettingsFile);
}

std::optional<QVariantList> AccountFiles::readScheduleArchive(const QString &path) const
{
    // No archive yet means no schedules; nullopt is left for an archive that exists but cannot be
    // read.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QVariantList();
    const std::optional<QVariantList> items = ScheduleArchive::read(path);
    if (!items)
        SessionValues::trace(QStringLiteral("Could not read %1; left as it is").arg(path));
    return items;
}

bool AccountFiles::writeScheduleArchive(const QString &path, const QVariantList &elements)
{
    if (path.isEmpty())
        return false;
    if (ScheduleArchive::write(path, elements))
        return true;
    SessionValues::trace(QStringLiteral("Could not write %1").arg(path));
    return false;
}

int AccountFiles::removeScheduledJobsOfAccount(const QString &path, const QString &account, const QString &consoleUser)
{
    return ScheduleArchive::removeJobsOfAccount(path, account, consoleUser);
}

// --- Saving on the worker.

void AccountFiles::saveLater(const QString &key, const QList<FileWrite> &writes, QObject *context, SaveDone done,
                             int retryPauseMs)
{
    QMutexLocker locker(&mLock);
    // The last save asked for wins; it goes to the end so that it also
    // lands after the saves of other sets asked for before it.
    mQueued.removeIf([&](const Save &save) { return save.key == key; });
    // A queued save replaced under the same key is gone together with its callback, which is not
    // called. One that is already running is not affected and still reports.
    mQueued.append(Save{key, writes, context, std::move(done), context != nullptr, retryPauseMs});
    // The thread starts with the first save and then stays until the destructor ends it.
    if (!mWorker) {
        mWorker.reset(QThread::create([this] { runSaves(); }));
        mWorker->setObjectName(QStringLiteral("AccountFiles"));
        mWorker->start();
    }
    mChanged.wakeAll();
}

void AccountFiles::setSaveStartHook(std::function<void()> hook)
{
    QMutexLocker locker(&mLock);
    mSaveStartHook = std::move(hook);
}

void AccountFiles::runSaves()
{
    QMutexLocker locker(&mLock);
    for (;;) {
        // The condition is tested again after each wake-up, since mChanged also signals the end of
        // a save to other waiters.
        while (mQueued.isEmpty() && !mStopping)
            mChanged.wait(&mLock);
        // An empty queue at this point means stopping was asked for. With saves still queued the
        // loop goes on, so they are written before the thread ends.
        if (mQueued.isEmpty())
            return;
        // The save moves from the queue to mRunning under one lock, so readers find its content in
        // one of the two, and flush() sees no gap between them.
        mRunning = mQueued.takeFirst();
        const QList<FileWrite> writes = mRunning->writes;
        const int pause = mRunning->retryPauseMs;
        // Copies are taken so that the disk work and the hook run without the lock; readers and
        // saveLater() need not wait for a slow file.
        const std::function<void()> hook = mSaveStartHook;
        locker.unlock();
        if (hook)
            hook();

        QString failedPath;
        QStringList errors;
        for (const FileWrite &write : writes) {
            QString error;
            bool written = false;
            // Up to three attempts, with the pause before the second and third: a pause of 200 ms
            // adds at most 400 ms per file.
            for (int attempt = 0; attempt < 3 && !written; ++attempt) {
                if (attempt > 0 && pause > 0)
                    QThread::msleep(static_cast<unsigned long>(pause));
                written = write.raw ? platform::AtomicFile::write(write.path, write.content.toByteArray())
                                    : platform::PropertyList::write(write.path, write.content,
                                                                    platform::PlistFormat::Xml,
                                                                    platform::FileAccess::Shared, &error);
            }
            if (written)
                continue;
            errors.append(QStringLiteral("Could not write %1: %2").arg(write.path, error));
            // A failed required write ends the save: with A, B and C where B is required and
            // fails, A stays on disk, C is not tried and the callback gets false with B's path. A
            // failed optional write is only traced, and the save still counts as successful.
            if (write.required) {
                failedPath = write.path;
                break;
            }
        }

        locker.relock();
        Save ended = std::move(*mRunning);
        mRunning.reset();
        mChanged.wakeAll();
        // The answer is posted while the lock is still held. A thread woken above needs that lock
        // to go on, so once flush() sees the save ended, its answer is already waiting for
        // delivery.
        QMetaObject::invokeMethod(
            &mAnswers,
            [failedPath, errors, ended = std::move(ended)] {
                for (const QString &error : errors)
                    SessionValues::trace(error);
                // The callback is skipped if a context was given and is null by now; a save
                // without a context reports regardless. The errors above are traced in both cases.
                if (ended.done && (!ended.hadContext || ended.context))
                    ended.done(failedPath.isEmpty(), failedPath);
            },
            Qt::QueuedConnection);
    }
}

bool AccountFiles::flush(int timeoutMs)
{
    // A negative timeout waits without limit.
    QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(timeoutMs));
    bool done = true;
    {
        // The scope gives up the lock before answers are delivered: a callback may call
        // saveLater(), which takes the same non-recursive lock.
        QMutexLocker locker(&mLock);
        while (done && (!mQueued.isEmpty() || mRunning))
            done = mChanged.wait(&mLock, deadline);
    }
    // In the thread of mAnswers the posted answers are delivered at once, even after a timeout,
    // for the saves that did end. In another thread they are left to that thread's event loop.
    // Saves queued by these callbacks are not waited for.
    if (QThread::currentThread() == mAnswers.thread())
        QCoreApplication::sendPostedEvents(&mAnswers, QEvent::MetaCall);
    return done;
}

bool AccountFiles::hasPendingSaves() const
{
    // Covers queued and running saves, not answers: false can be returned while a callback is
    // still waiting to be delivered.
    QMutexLocker locker(&mLock);
    return !mQueued.isEmpty() || mRunning.has_value();
}
