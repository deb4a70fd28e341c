/*
 * Passes a request to the monitor in one of two ways: a notification while it runs, or a marker
 * file followed by the caller's start function. ask and writeViewLogsFile apply the general
 * askMonitor and writeMarkerFile to one fixed request. The last three functions serve the opposite
 * direction, finding, checking and removing the marker that the monitor leaves for the
 * application.
 */
#include "session/MonitorLogsRequest.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "foundation/system/ProcessLookup.h"
#include "platform/AtomicFile.h"
#include "session/SessionValues.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

bool MonitorLogsRequest::isMonitorRunning()
{
    // The lookup is by the console user's name, so a monitor that runs for another user does not
    // count.
    return processIDsForUserName(HCLocalizedString(QStringLiteral("MonitorName")),
                                 HCUtility::currentConsoleUserName())
           != 0;
}

namespace {

// The file's name and its text differ in case: "viewLogs" holds "ViewLogs".
const MonitorLogsRequest::Request kViewLogs{QStringLiteral("ViewLogs"), QStringLiteral("viewLogs"),
                                            QByteArrayLiteral("ViewLogs"), QStringLiteral("View log")};

} // namespace

bool MonitorLogsRequest::writeViewLogsFile()
{
    return writeMarkerFile(kViewLogs);
}

bool MonitorLogsRequest::writeMarkerFile(const Request &request)
{
    const QString folder = SessionValues::keyPath(QStringLiteral("ApplicationRootFolderPath"));
    const QString path = folder + QLatin1Char('/') + request.fileName;
    // This text is traced when the folder is not absolute, since the write is then never tried;
    // otherwise the write has the chance to put its own reason here.
    QString error = QStringLiteral("no absolute folder configured");
    // A missing key gives the key back: never a file relative to wherever
    // the application was started.
    if (QDir::isAbsolutePath(folder)
        && platform::AtomicFile::write(path, request.fileText, platform::FileAccess::Shared, &error))
        return true;
    SessionValues::trace(QStringLiteral("%1 request not written to %2: %3").arg(request.what, path, error));
    return false;
}

void MonitorLogsRequest::ask(const std::function<void()> &startMonitor)
{
    askMonitor(kViewLogs, startMonitor);
}

void MonitorLogsRequest::askMonitor(const Request &request, const std::function<void()> &startMonitor)
{
    if (isMonitorRunning()) {
        SessionValues::postNotification(HCLocalizedString(request.notificationKey));
        return;
    }
    // The file comes before the start, so the new monitor can find it. The result is not used:
    // after a failed write, which is traced, the monitor is started all the same.
    writeMarkerFile(request);
    if (startMonitor)
        startMonitor();
}

QString MonitorLogsRequest::viewLogsMarkerPath()
{
    // The joined path is looked up once more, as the monitor names it.
    return HCLocalizedString(HCLocalizedString(QStringLiteral("ApplicationRootFolderPath"))
                             + QStringLiteral("/ViewLogsInOrvane"));
}

bool MonitorLogsRequest::hasViewLogsMarker()
{
    // lstat looks at the entry itself, so a symbolic link is not taken for a regular file even
    // when it points to one.
    struct stat info {};
    return ::lstat(QFile::encodeName(viewLogsMarkerPath()).constData(), &info) == 0 && S_ISREG(info.st_mode)
           && info.st_uid == ::geteuid();
}

void MonitorLogsRequest::removeViewLogsMarker()
{
    // The check is made again here, so a caller may ask for the removal without testing first.
    if (hasViewLogsMarker())
        QFile::remove(viewLogsMarkerPath());
}
