#include "foundation/log/SharedFileRefusals.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedFiles.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <cstdio>

namespace SharedFileRefusals {

namespace {

// Another writer's trace this user may not add to: said once a run, and
// nobody is asked to do anything about it. The trace writer that met it
// holds its locks, so the line is written from the event loop afterwards.
void traceNotAddedTo(const QString &path, const QString &reason)
{
    static QMutex lock;
    static QSet<QString> traced;
    {
        QMutexLocker locker(&lock);
        if (traced.contains(path))
            return;
        traced.insert(path);
    }
    const QString line =
        QStringLiteral("The trace %1 could not be added to and is left as it is: %2").arg(path, reason);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [line] { HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(line, true); },
            Qt::QueuedConnection);
}

} // namespace

void install()
{
    platform::SharedFiles::setRefusalHandler([](const QString &path, const QString &reason,
                                                platform::SharedFiles::Problem problem, bool toldByWriter) {
            if (problem == platform::SharedFiles::Problem::NotAddedTo) {
                traceNotAddedTo(path, reason);
                return;
            }
            const bool written = problem == platform::SharedFiles::Problem::NotWritten;
            // A file that cannot be written is traced once, whatever the
            // reason; the user hears of the first one only, as one save
            // writes several files and the remedy is the same for all. A
            // writer that tells its own failure has told the user already:
            // traced each time, as the writer's alert is, and nothing more.
            const QString seen = path + QLatin1Char('\n') + (written ? QStringLiteral("written") : reason);
            static QMutex lock;
            static QSet<QString> traced;
            static bool writeFailureTold = false;
            bool tell = !toldByWriter;
            if (tell) {
                QMutexLocker locker(&lock);
                if (traced.contains(seen))
                    return;
                traced.insert(seen);
                if (written) {
                    tell = !writeFailureTold;
                    writeFailureTold = true;
                }
            }
            const QString line = written
                ? QStringLiteral("The shared file %1 could not be written: %2").arg(path, reason)
                : QStringLiteral("The shared file %1 is not used and left as it is: %2").arg(path, reason);
            HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(line, true);
            // Also where the user who started the program from a terminal sees it.
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
            if (!tell)
                return;
            platform::MainThread::run([path, reason, written] {
                platform::NotificationCenter::defaultCenter()->postNotificationName(
                    kNotificationName, QVariant(),
                    {{QStringLiteral("Path"), path}, {QStringLiteral("Reason"), reason},
                     {QStringLiteral("NotWritten"), written}});
            });
        });
}

} // namespace SharedFileRefusals
