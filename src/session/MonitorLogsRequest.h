#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Asks the monitor application to show its logs. A running monitor (one of
// the console user's processes) hears the "ViewLogs" notification; a monitor
// that does not run finds the "viewLogs" file when it starts, and the caller
// starts it.
namespace MonitorLogsRequest {

bool isMonitorRunning();
// "ViewLogs", whole and readable by the monitor; a failure is traced.
bool writeViewLogsFile();
// The notification, or the file and then startMonitor.
void ask(const std::function<void()> &startMonitor);

// A request of the monitor: the notification (a localized key) a running
// monitor hears, or the marker file (in the application's root folder,
// whole and readable by the monitor) it finds when it starts.
struct Request {
    QString notificationKey;
    QString fileName;
    QByteArray fileText;
    // What the trace of a failed write calls it.
    QString what;
};
bool writeMarkerFile(const Request &request);
void askMonitor(const Request &request, const std::function<void()> &startMonitor);

// The marker the monitor leaves ("ViewLogsInOrvane" in the application's
// root folder) to have the application show its logs. Every user's
// application meets it there, but it is meant for the user whose monitor
// wrote it: only a regular file of this user's own is acted on and
// removed; another user's is left for that user.
QString viewLogsMarkerPath();
bool hasViewLogsMarker();
void removeViewLogsMarker();

} // namespace MonitorLogsRequest
