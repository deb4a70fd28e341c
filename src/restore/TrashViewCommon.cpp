/*
 * Carries the logging and notification steps of the trash commands, so that a view has only to
 * call them in order. A command begins with startPutBack() or startDeleteLog(), which open the
 * session log and write its header; the per-item functions then add lines as results arrive, and
 * putBackEnding() describes the close. The functions keep no state of their own: the log belongs
 * to the caller, who must hold it until the command has ended.
 */
#include "restore/TrashViewCommon.h"

#include "restore/TrashRows.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/core/ListLine.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/log/HCLogger.h"
#include "foundation/system/HCUtilityParsers.h"
#include "platform/DistributedNotificationCenter.h"
#include "storage/operations/ZarnMoveToOriginalController.h"

#include <QFileInfo>

namespace TrashViewCommon {

void postLogNotification(const LogNotice &notice)
{
    const QString startTime = notice.startTime.isEmpty() ? HCUtility::getSessionLogTime() : notice.startTime;
    // "SyncFileCount" is sent as 0 for every command. The duration is counted from the session
    // record's start even when the notice brings a start time of its own.
    QVariantMap info{{QStringLiteral("opType"), notice.operation},
                     {QStringLiteral("Status"), notice.status},
                     {QStringLiteral("TotalFileCount"), QString::number(notice.totalFileCount)},
                     {QStringLiteral("SyncFileCount"), QStringLiteral("0")},
                     {QStringLiteral("logFilePath"), notice.sessionFile},
                     {QStringLiteral("logfile"), QString()},
                     {QStringLiteral("StartTime"), startTime},
                     {QStringLiteral("duration"), HCUtility::getSessionDurationWithStartDateAndEndDate(
                                                      RemoteFileCommandLog::startTime(), notice.endTime)}};
    if (!notice.sessionFile.isEmpty()) {
        // The log's name "MM-dd-yyyy-HH-mm-ss" gives the day "MM-dd-yyyy".
        QStringList parts = QFileInfo(notice.sessionFile).fileName().split(QLatin1Char('-'));
        // Padding keeps the three at() calls below in range when the name has fewer than two
        // dashes: "putback" gives "putback--".
        while (parts.size() < 3)
            parts.append(QString());
        info.insert(QStringLiteral("logfile"), QStringLiteral("%1-%2-%3")
                                                   .arg(parts.at(0).trimmed(), parts.at(1).trimmed(), parts.at(2).trimmed()));
    }
    const QString user = User::sharedUser()->UserName();
    if (!user.isEmpty())
        info.insert(QStringLiteral("username"), user);
    const QString name = HCLocalizedString(QStringLiteral("logNotification"));
    QString error;
    // A notification that cannot be posted is just traced; the command it reports on goes on
    // unaffected.
    if (!platform::DistributedNotificationCenter::post(name, notice.object, info, &error))
        HCLogger::logAppInterfaceTrace(QStringLiteral("Distributed notification %1 not posted: %2").arg(name, error));
}

ZarnMoveToOriginalController *startPutBack(QObject *owner, ZarnMoveToOriginalControllerDelegateProtocol *delegate,
                                           const QStringList &paths, std::unique_ptr<RemoteFileCommandLog> &log)
{
    // Storing the new log here destroys the one of an earlier put back that the caller may still
    // hold.
    log = std::make_unique<RemoteFileCommandLog>(RemoteFileCommandLog::putBack());
    log->startRecord();
    log->openSessionLog();
    log->writeStandardHeader(
        QStringLiteral("PutBack Operation"),
        TextFormat::fill(HCLocalizedString(QStringLiteral("\nMoved Content:\n%@\n")), {ListLine::arrayText(paths)}));
    // The request is returned unstarted. The caller has to store the pointer first and then start
    // it, because the delegate's callbacks are matched against that pointer.
    auto *request = new ZarnMoveToOriginalController(owner);
    request->setDelegate(delegate);
    request->setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    request->setFilesArray(paths);
    return request;
}

void recordMoved(const QStringList &reported)
{
    const qsizetype count = reported.size();
    // The three values go in through one arg() call, so a path that contains "%2" is not taken for
    // a place marker.
    RemoteFileCommandLog::message(QStringLiteral("%1 \n %2 %3 Moved to original location successfully")
                                      .arg(reported.join(QLatin1Char('\n')), QString::number(count),
                                           HCLocalizedString(TrashRows::itemWord(count))));
}

void logMoved(RemoteFileCommandLog &log, const QString &path)
{
    const QString line = QStringLiteral("Moved file %1").arg(path);
    log.write(line, false);
    HCBackupProgressLogger::progressLogger()->logSyncInteractiveSessionFlush(line, false);
}

RemoteFileCommandLog::Ending putBackEnding(qint64 moved)
{
    // Three moved items give the count 3 and true; a put back that failed or was cancelled passes
    // 0 and gets false.
    return {QStringLiteral("PutBack"), moved, RemoteFileCommandLog::RecordForm::Counts, moved > 0};
}

std::unique_ptr<RemoteFileCommandLog> startDeleteLog(const RemoteFileCommandLog::Command &command,
                                                     const QStringList &paths)
{
    auto log = std::make_unique<RemoteFileCommandLog>(command);
    log->openSessionLog();
    log->writeStandardHeader(
        QStringLiteral("Delete Operation"),
        TextFormat::fill(HCLocalizedString(QStringLiteral("\nDelete Content:\n%@\n")), {ListLine::arrayText(paths)}));
    return log;
}

void logDeleted(RemoteFileCommandLog *log, const QString &itemPath)
{
    // mid(1) drops the first character, the leading slash: "/docs/a.txt" is logged as
    // "docs/a.txt". The log may be null; the progress log and the session record still get the
    // line.
    const QString line =
        QStringLiteral("Deleted [%1] File: %2").arg(HCUtility::getSessionLogTime().toUpper(), itemPath.mid(1));
    if (log)
        log->write(line, false);
    HCBackupProgressLogger::progressLogger()->logSyncInteractiveSessionFlush(line, false);
    RemoteFileCommandLog::message(line);
}

void logDeleteError(RemoteFileCommandLog *log, const QString &itemPath)
{
    // An empty path is neither written nor counted as a failure. Otherwise the mark set below is
    // what lets the deletion's finish callback tell a partial failure from a full success.
    if (itemPath.isEmpty() || !log)
        return;
    log->write(itemPath, true);
    log->markFailure();
}

} // namespace TrashViewCommon
