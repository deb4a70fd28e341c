/*
 * Passes session log and report calls on to mSessionLogs, so that callers need only the main
 * controller. Nothing is checked, changed or stored on the way: arguments go in as they came, and
 * results come back as given. Rules about the records therefore belong in the class behind
 * mSessionLogs and not here.
 */
#include "shell/OVMainController.h"

// The day's records and the session upload of finished remote operations;
// the views reach them through the session.

void OVMainController::sendSessionLogInformationWithOperation(const QString &operation, qint64 totalFileCount,
                                                              qint64 syncFileCount, const QString &sessionLogFilePath,
                                                              const QString &duration, bool isDisplayMinusInsteadOfZero)
{
    // Both counts have the same type, so swapping them would still compile; keep the total before
    // the synced count.
    mSessionLogs.sendSessionLogInformationWithOperation(operation, totalFileCount, syncFileCount, sessionLogFilePath,
                                                        duration, isDisplayMinusInsteadOfZero);
}

void OVMainController::sessionLogInformation(const QVariantMap &request)
{
    mSessionLogs.sessionLogInformation(request);
}

void OVMainController::sessionLogsUploadWithOperationsDetails(const QVariantMap &details)
{
    mSessionLogs.sessionLogsUploadWithOperationsDetails(details);
}

void OVMainController::updateDesktopBackupReport(const QString &operation)
{
    mSessionLogs.updateDesktopBackupReport(operation);
}

void OVMainController::updateFinalStatusSummaryInDesktopBackupReport(const QString &operation)
{
    mSessionLogs.updateFinalStatusSummaryInDesktopBackupReport(operation);
}

void OVMainController::appendSessionXmlLogMessage(const QString &record)
{
    mSessionLogs.appendSessionXmlLogMessage(record);
}

QString OVMainController::logXmlFilePath() const
{
    return mSessionLogs.logXmlFilePath();
}

QString OVMainController::operationType(const QString &name) const
{
    return mSessionLogs.operationType(name);
}

bool OVMainController::getTimeFormat() const
{
    // Asked of the class and not of mSessionLogs, so the answer does not depend on this
    // controller's own records.
    return SessionLogs::getTimeFormat();
}

QString OVMainController::onlineLogSessionFiles() const
{
    return mSessionLogs.onlineLogSessionFiles();
}
