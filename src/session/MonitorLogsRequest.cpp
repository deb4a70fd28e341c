#include "session/MonitorLogsRequest.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "foundation/system/ProcessLookup.h"
#include "platform/AtomicFile.h"
#include "session/SessionValues.h"

#include <QDir>

bool MonitorLogsRequest::isMonitorRunning()
{
    return processIDsForUserName(HCLocalizedString(QStringLiteral("MonitorName")),
                                 HCUtility::currentConsoleUserName())
           != 0;
}

bool MonitorLogsRequest::writeViewLogsFile()
{
    const QString folder = SessionValues::keyPath(QStringLiteral("ApplicationRootFolderPath"));
    const QString path = folder + QStringLiteral("/viewLogs");
    QString error = QStringLiteral("no absolute folder configured");
    // A missing key gives the key back: never a file relative to wherever
    // the application was started.
    if (QDir::isAbsolutePath(folder)
        && platform::AtomicFile::write(path, QByteArrayLiteral("ViewLogs"), platform::FileAccess::Shared, &error))
        return true;
    SessionValues::trace(QStringLiteral("View log request not written to %1: %2").arg(path, error));
    return false;
}

void MonitorLogsRequest::ask(const std::function<void()> &startMonitor)
{
    if (isMonitorRunning()) {
        SessionValues::postNotification(HCLocalizedString(QStringLiteral("ViewLogs")));
        return;
    }
    writeViewLogsFile();
    if (startMonitor)
        startMonitor();
}
