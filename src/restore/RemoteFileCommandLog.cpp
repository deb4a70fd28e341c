#include "restore/RemoteFileCommandLog.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/system/HCUtilityParsers.h"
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

OnlineLogController *record()
{
    return OnlineLogController::SharedOnlineLogController();
}

} // namespace

RemoteFileCommandLog::Command RemoteFileCommandLog::deletion()
{
    return {QStringLiteral("Delete"), QStringLiteral("Delete"), QStringLiteral("\nEnd Time: %1"),
            {QStringLiteral("\nDeleted successfully"), QStringLiteral("--------------------------------------------------\n")},
            QStringLiteral("Deleted successfully")};
}

RemoteFileCommandLog::Command RemoteFileCommandLog::rename()
{
    return {QStringLiteral("Rename"), QStringLiteral("Rename"), QStringLiteral("End time: %1"), {},
            QStringLiteral("Renamed successfully")};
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
    mSessionFile = folder + QLatin1Char('/') + HCUtility::getLogTime();
    return mSessionFile;
}

void RemoteFileCommandLog::writeHeader(const QString &text, bool flush)
{
    if (!mSessionFile.isEmpty())
        mHeaderLogger.writeSessionLogToFileFlush(text, mSessionFile, flush);
}

void RemoteFileCommandLog::write(const QString &text, bool flush)
{
    if (!mSessionFile.isEmpty())
        mLogger.writeSessionLogToFileFlush(text, mSessionFile, flush);
}

void RemoteFileCommandLog::flush()
{
    mHeaderLogger.flushAll();
    mLogger.flushAll();
}

void RemoteFileCommandLog::startRecord()
{
    mFailed = false;
    OnlineLogController *log = record();
    log->setOperationStartTime(HCUtility::getSessionLogTime());
    log->setOperationStatus(statusText(Status::Success));
    log->SetOperationSessionFile(QString());
    log->SetSessionPath(applicationFile(ApplicationFile::RootUserFolder) + QStringLiteral("/SessionUpload/Int"));
}

void RemoteFileCommandLog::message(const QString &text)
{
    record()->AppendOperationMessage(text);
}

void RemoteFileCommandLog::markFailure()
{
    mFailed = true;
    record()->setOperationStatus(statusText(Status::Failure));
}

void RemoteFileCommandLog::markSuccess()
{
    mFailed = false;
    record()->setOperationStatus(statusText(Status::Success));
}

QString RemoteFileCommandLog::statusText(Status status)
{
    return status == Status::Success ? QStringLiteral("Success") : QStringLiteral("Failure");
}

void RemoteFileCommandLog::writeEnd()
{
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
    return HCUtility::getSessionDurationWithStartDateAndEndDate(record()->operationStartTime(),
                                                               HCUtility::getSessionLogTime());
}

void RemoteFileCommandLog::recordDay(Session *session, const QString &opType, qint64 fileCount, RecordForm form) const
{
    if (!session)
        return;
    if (form == RecordForm::Request)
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
    writeEnd();
    if (status() == Status::Success) {
        message(mCommand.successMessage);
        record()->setOperationStatus(statusText(Status::Success));
    }
    upload(session, opType);
    recordDay(session, opType, fileCount, form);
    report(session);
}
