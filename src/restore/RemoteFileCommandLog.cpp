/*
 * Records one run of a file command in several places: a session text file, the shared online
 * record, the session's upload and day record, and a report to the daemon. The factories fill a
 * Command with the texts that differ, and the methods below work from that data. openSessionLog()
 * has to come before the write calls, which need its path, and startRecord() sets the start time
 * from which the duration is later measured. mStatus runs through it all: it decides whether
 * success lines are written and what the report says. A run closes through end(), fail() or
 * endCancelled().
 */
#include "restore/RemoteFileCommandLog.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/system/HCUtilityParsers.h"
#include "platform/MainBundle.h"
#include "session/DaemonClient.h"
#include "session/OnlineLogController.h"
#include "session/Session.h"

#include <QDir>
#include <QVariantMap>

namespace {

QString applicationFile(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

// Each log object talks to this same record, which is why message() and startTime() can be static.
// A startRecord() of a second run replaces the start time that the first would measure its
// duration from.
OnlineLogController *record()
{
    return OnlineLogController::SharedOnlineLogController();
}

const QString kDashes(50, QLatin1Char('-'));
const QString kDeleteFailure = QStringLiteral("Unable to perform delete operation.\nReason: %1");

// Fills the fields that each factory gives; failureReason, uploadOnFailure and uploadType keep
// their defaults unless the factory sets them afterwards.
RemoteFileCommandLog::Command commandOf(const QString &folder, const QString &reportType, const QString &endTimeLine,
                                        const QStringList &successLines, const QString &successMessage)
{
    RemoteFileCommandLog::Command command;
    command.folder = folder;
    command.reportType = reportType;
    command.endTimeLine = endTimeLine;
    command.successLines = successLines;
    command.successMessage = successMessage;
    return command;
}

} // namespace

RemoteFileCommandLog::Command RemoteFileCommandLog::deletion()
{
    return commandOf(QStringLiteral("Delete"), QStringLiteral("Delete"), QStringLiteral("\nEnd Time: %1"),
                     {QStringLiteral("\nDeleted successfully"), kDashes + QLatin1Char('\n')},
                     QStringLiteral("Deleted successfully"));
}

RemoteFileCommandLog::Command RemoteFileCommandLog::rename()
{
    // With no success lines the session file closes on the end time alone; the success text goes
    // just to the online record.
    return commandOf(QStringLiteral("Rename"), QStringLiteral("Rename"), QStringLiteral("End time: %1"), {},
                     QStringLiteral("Renamed successfully"));
}

RemoteFileCommandLog::Command RemoteFileCommandLog::putBack()
{
    // The empty success message makes end() add no closing line to the online record.
    Command command = commandOf(QStringLiteral("PutBack"), QStringLiteral("PutBack"), QStringLiteral("End time: %1"),
                                {QStringLiteral("Moved successfully"), kDashes + QLatin1Char('\n')}, QString());
    command.failureReason = QStringLiteral("Unable to perform putback operation.\nReason: %1");
    // A failed put back is recorded, not uploaded.
    command.uploadOnFailure = false;
    // Replaces the ending's opType for the upload alone; the day's record still carries the opType
    // that the caller gave.
    command.uploadType = QStringLiteral("Move to Original");
    return command;
}

RemoteFileCommandLog::Command RemoteFileCommandLog::trashDeletion()
{
    Command command = commandOf(QStringLiteral("Delete"), QStringLiteral("Delete"), QStringLiteral("\nEnd Time: %1"),
                                {QStringLiteral("Deleted successfully"), kDashes}, QString());
    command.failureReason = kDeleteFailure;
    return command;
}

RemoteFileCommandLog::Command RemoteFileCommandLog::emptyTrash()
{
    Command command = commandOf(QStringLiteral("Delete"), QStringLiteral("Delete"), QStringLiteral("\nEnd Time: %1"),
                                {QStringLiteral("Emptied Trash successfully"), kDashes}, QStringLiteral("Emptied Trash"));
    command.failureReason = kDeleteFailure;
    return command;
}

RemoteFileCommandLog::RemoteFileCommandLog(Command command)
    : mCommand(std::move(command))
{
}

QString RemoteFileCommandLog::openSessionLog()
{
    const QString folder = applicationFile(ApplicationFile::SessionLogsNewFolderPath) + QLatin1Char('/') + mCommand.folder;
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    // Only the path is set here. A second call gives a new name by the time then, and later lines
    // go to that path.
    mSessionFile = folder + QLatin1Char('/') + HCUtility::getLogTime();
    return mSessionFile;
}

void RemoteFileCommandLog::writeHeader(const QString &text, bool flush)
{
    // Without openSessionLog() first there is no path, and the line is dropped silently; write()
    // does the same.
    if (!mSessionFile.isEmpty())
        mHeaderLogger.writeSessionLogToFileFlush(text, mSessionFile, flush);
}

void RemoteFileCommandLog::writeStandardHeader(const QString &operationLine, const QString &content)
{
    // Flushing is asked for on this line and on the content at the end; the lines between may wait
    // in the header's buffer.
    writeHeader(QStringLiteral("%1 Version: %2")
                    .arg(HCLocalizedString(QStringLiteral("ApplicationName")), platform::MainBundle::bundleVersion()),
                true);
    // The operation line is looked up as a localisation key, while the content below is written
    // just as it is given.
    writeHeader(HCLocalizedString(operationLine), false);
    writeHeader(TextFormat::fill(HCLocalizedString(QStringLiteral("Username: %@")), {User::sharedUser()->UserName()}),
                false);
    writeHeader(TextFormat::fill(HCLocalizedString(QStringLiteral("Start Time: %@")), {HCUtility::getSessionLogTime()}),
                false);
    writeHeader(content, true);
}

void RemoteFileCommandLog::write(const QString &text, bool flush)
{
    if (!mSessionFile.isEmpty())
        mLogger.writeSessionLogToFileFlush(text, mSessionFile, flush);
}

void RemoteFileCommandLog::flush()
{
    // Both buffers go to the same file, so the header's must be emptied first to keep its lines
    // above the body's.
    mHeaderLogger.flushAll();
    mLogger.flushAll();
}

void RemoteFileCommandLog::startRecord()
{
    // An item refused before the run started has failed the run already.
    if (mStatus != Status::Failure)
        mStatus = Status::Success;
    OnlineLogController *log = record();
    // durationSinceStart() reads this value back, so the day's record depends on this call.
    log->setOperationStartTime(HCUtility::getSessionLogTime());
    log->setOperationStatus(statusText(mStatus));
    log->SetOperationSessionFile(QString());
    log->SetSessionPath(applicationFile(ApplicationFile::RootUserFolder) + QStringLiteral("/SessionUpload/Int"));
}

void RemoteFileCommandLog::message(const QString &text)
{
    record()->AppendOperationMessage(text);
}

QString RemoteFileCommandLog::startTime()
{
    return record()->operationStartTime();
}

void RemoteFileCommandLog::markFailure()
{
    setStatus(Status::Failure);
}

void RemoteFileCommandLog::markSuccess()
{
    setStatus(Status::Success);
}

void RemoteFileCommandLog::setStatus(Status status)
{
    // The member and the online record change together; setting mStatus alone would leave the
    // record showing the old state.
    mStatus = status;
    record()->setOperationStatus(statusText(status));
}

QString RemoteFileCommandLog::statusText(Status status)
{
    switch (status) {
    case Status::Success:
        return QStringLiteral("Success");
    case Status::Failure:
        // Leaves the switch for the last return, so a value outside the enum also reads as
        // "Failure".
        break;
    case Status::Cancelled:
        return QStringLiteral("Cancelled");
    }
    return QStringLiteral("Failure");
}

void RemoteFileCommandLog::writeEnd()
{
    // A deletion that succeeded writes three entries: the end time, "Deleted successfully" and the
    // dashes. After markFailure() the end time is the only one.
    write(mCommand.endTimeLine.arg(HCUtility::getSessionLogTime()), true);
    if (status() == Status::Success) {
        for (const QString &line : mCommand.successLines)
            write(line, true);
    }
}

void RemoteFileCommandLog::upload(Session *session, const QString &opType)
{
    if (session)
        session->sessionLogsUploadWithOperationsDetails({{QStringLiteral("opType"), opType}});
}

QString RemoteFileCommandLog::durationSinceStart()
{
    // Both times are session-time texts, the start as startRecord() stored it, so the two have the
    // same format.
    return HCUtility::getSessionDurationWithStartDateAndEndDate(record()->operationStartTime(),
                                                               HCUtility::getSessionLogTime());
}

void RemoteFileCommandLog::recordDay(Session *session, const QString &opType, qint64 fileCount, RecordForm form) const
{
    if (!session)
        return;
    // Dashes and Counts make the same call and differ in its last argument; Request sends a map
    // instead, with the count turned into text.
    if (form == RecordForm::Dashes)
        session->sendSessionLogInformationWithOperation(opType, fileCount, 0, mSessionFile, durationSinceStart(), true);
    else if (form == RecordForm::Request)
        session->sessionLogInformation({{QStringLiteral("opType"), opType},
                                        {QStringLiteral("FileCount"), QString::number(fileCount)},
                                        {QStringLiteral("logFilePath"), mSessionFile},
                                        {QStringLiteral("duration"), durationSinceStart()}});
    else
        session->sendSessionLogInformationWithOperation(opType, fileCount, 0, mSessionFile, durationSinceStart(), false);
}

void RemoteFileCommandLog::report(Session *session) const
{
    if (!session)
        return;
    session->daemon().sendLogReportDetailsToDaemonWithDetails(
        {{QStringLiteral("operationType"), mCommand.reportType}, {QStringLiteral("operationStatus"), statusText(status())}});
}

void RemoteFileCommandLog::end(Session *session, const QString &opType, qint64 fileCount, RecordForm form)
{
    // This short form always asks for the upload; a caller that must leave it out passes an Ending
    // itself.
    end(session, Ending{opType, fileCount, form, true});
}

void RemoteFileCommandLog::end(Session *session, const Ending &ending)
{
    // The closing lines are written with flush before the session file's path is handed over in
    // recordDay().
    writeEnd();
    if (status() == Status::Success) {
        if (!mCommand.successMessage.isEmpty())
            message(mCommand.successMessage);
        // Nothing is said here for a failed run, as markFailure() has already told the record.
        record()->setOperationStatus(statusText(Status::Success));
    }
    // For a put back the upload says "Move to Original", while the day's record two steps on keeps
    // the ending's own opType.
    if (ending.upload)
        upload(session, mCommand.uploadType.isEmpty() ? ending.opType : mCommand.uploadType);
    recordDay(session, ending.opType, ending.fileCount, ending.form);
    report(session);
}

QString RemoteFileCommandLog::failureText(const QString &error) const
{
    const QString time = HCUtility::getSessionLogTime();
    // A failure without an error text leaves the end-time line alone, with no reason.
    if (error.isEmpty())
        return mCommand.endTimeLine.arg(time);
    // The phrase is compared in its localised form. With trashDeletion() an error "Disk full"
    // becomes "Unable to perform delete operation.", then "Reason: Disk full", then the end time.
    const QString reason = error.contains(HCLocalizedString(QStringLiteral("unauthorized user")))
                               ? mCommand.failureReason.arg(QStringLiteral("Unexpected error"))
                               : mCommand.failureReason.arg(error);
    // Both values go in with one arg() call, so a "%2" inside the error text isn't taken for the
    // place of the time.
    return QStringLiteral("%1\nEnd Time:%2\n").arg(reason, time);
}

void RemoteFileCommandLog::fail(Session *session, const Ending &ending, const QString &error)
{
    if (!error.isEmpty())
        message(error);
    // Set before the rest because report() at the end sends whatever mStatus holds.
    setStatus(Status::Failure);
    // Both must agree: the ending can drop the upload for one run, and the command, as putBack()
    // does, for every failed run.
    if (ending.upload && mCommand.uploadOnFailure)
        upload(session, mCommand.uploadType.isEmpty() ? ending.opType : mCommand.uploadType);
    write(failureText(error), true);
    recordDay(session, ending.opType, ending.fileCount, ending.form);
    report(session);
}

void RemoteFileCommandLog::endCancelled(Session *session, const Ending &ending)
{
    // Must come before writeEnd(), which would otherwise find the initial Success and add the
    // success lines.
    setStatus(Status::Cancelled);
    writeEnd();
    recordDay(session, ending.opType, ending.fileCount, ending.form);
}
