#pragma once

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

} // namespace MonitorLogsRequest
