#include "foundation/log/SharedFileRefusals.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedFiles.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

namespace SharedFileRefusals {

namespace {

using Problem = platform::SharedFiles::Problem;

struct Told {
    QMutex lock;
    QSet<QString> traced;
    bool writeFailureTold = false;
    // Paths whose notice of something other than a file is on its way to
    // the main thread, with what a write replaced meanwhile: the notice
    // then says it was replaced, and no second one follows.
    QHash<QString, QString> pendingReplaced;
    QSet<QString> replacedTold;
    // Other writers' traces this user may neither add to nor empty, each
    // said once a run.
    QSet<QString> leftAsTheyAre;
    // Files the user has heard cannot be read or saved, from a notice or
    // from the writer that met the failure.
    QSet<QString> toldUnusable;
};

Told &told()
{
    static Told instance;
    return instance;
}

// Another writer's trace this user may not add to, or may not empty past
// its size limit: said once a run, whichever comes first, and nobody is
// asked to do anything about it. The trace writer that met it holds its
// locks, so the line is written from the event loop afterwards.
void traceLeftAsItIs(const QString &path, const QString &reason, Problem problem)
{
    {
        QMutexLocker locker(&told().lock);
        if (told().leftAsTheyAre.contains(path))
            return;
        told().leftAsTheyAre.insert(path);
    }
    const QString line = (problem == Problem::NotEmptied
                              ? QStringLiteral("The trace %1 is not emptied and is left as it is: %2")
                              : QStringLiteral("The trace %1 could not be added to and is left as it is: %2"))
                             .arg(path, reason);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [line] { HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(line, true); },
            Qt::QueuedConnection);
}

// What stands at the path now, when it is not a regular file: "a link".
QString foundAt(const QString &path)
{
    struct stat info {};
    if (::fstatat(AT_FDCWD, QFile::encodeName(path).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
        || S_ISREG(info.st_mode))
        return QString();
    return platform::SharedFiles::entryKind(info.st_mode);
}

void trace(const QString &line)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(line, true);
    // Also where the user who started the program from a terminal sees it.
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

void post(QVariantMap userInfo)
{
    platform::MainThread::run([userInfo] {
        platform::NotificationCenter::defaultCenter()->postNotificationName(kNotificationName, QVariant(), userInfo);
    });
}

void tellReplaced(const QString &path, const QString &what)
{
    trace(QStringLiteral("The shared file %1 was %2 and is replaced by a regular file").arg(path, what));
    {
        QMutexLocker locker(&told().lock);
        if (told().pendingReplaced.contains(path)) {
            told().pendingReplaced.insert(path, what);
            return;
        }
        if (told().replacedTold.contains(path))
            return;
        told().replacedTold.insert(path);
    }
    post({{QStringLiteral("Path"), path}, {QStringLiteral("Found"), what}, {QStringLiteral("Replaced"), true}});
}

void tellRefused(const QString &path, const QString &reason, bool written, bool toldByWriter)
{
    // A file that cannot be written is traced once, whatever the reason;
    // the user hears of the first one only, as one save writes several
    // files and the remedy is the same for all. A writer that tells its own
    // failure has told the user already: traced each time, as the writer's
    // alert is, and nothing more.
    const QString seen = path + QLatin1Char('\n') + (written ? QStringLiteral("written") : reason);
    bool tell = !toldByWriter;
    if (tell) {
        QMutexLocker locker(&told().lock);
        if (told().traced.contains(seen))
            return;
        told().traced.insert(seen);
        if (written) {
            tell = !told().writeFailureTold;
            told().writeFailureTold = true;
        }
    }
    trace(written ? QStringLiteral("The shared file %1 could not be written: %2").arg(path, reason)
                  : QStringLiteral("The shared file %1 is not used and left as it is: %2").arg(path, reason));
    if (!tell)
        return;
    {
        QMutexLocker locker(&told().lock);
        told().toldUnusable.insert(path);
    }
    const QString found = written ? QString() : foundAt(path);
    if (found.isEmpty()) {
        post({{QStringLiteral("Path"), path}, {QStringLiteral("Reason"), reason},
              {QStringLiteral("NotWritten"), written}});
        return;
    }
    // A write that follows at once replaces it: the notice waits for it.
    {
        QMutexLocker locker(&told().lock);
        told().pendingReplaced.insert(path, QString());
    }
    platform::MainThread::run([path, reason, found] {
        QString replaced;
        {
            QMutexLocker locker(&told().lock);
            replaced = told().pendingReplaced.take(path);
            if (!replaced.isEmpty())
                told().replacedTold.insert(path);
        }
        platform::NotificationCenter::defaultCenter()->postNotificationName(
            kNotificationName, QVariant(),
            {{QStringLiteral("Path"), path}, {QStringLiteral("Reason"), reason},
             {QStringLiteral("Found"), found}, {QStringLiteral("Replaced"), !replaced.isEmpty()}});
    });
}

} // namespace

bool firstTelling(const QString &path)
{
    QMutexLocker locker(&told().lock);
    if (told().toldUnusable.contains(path))
        return false;
    told().toldUnusable.insert(path);
    return true;
}

void install()
{
    platform::SharedFiles::setRefusalHandler(
        [](const QString &path, const QString &reason, Problem problem, bool toldByWriter) {
            if (problem == Problem::NotAddedTo || problem == Problem::NotEmptied)
                traceLeftAsItIs(path, reason, problem);
            else if (problem == Problem::Replaced)
                tellReplaced(path, reason);
            else
                tellRefused(path, reason, problem == Problem::NotWritten, toldByWriter);
        });
}

} // namespace SharedFileRefusals
