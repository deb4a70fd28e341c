#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVersionNumber>

#include <memory>
#include <optional>

// Processes and system information (HCUtilityProcesses.cpp).
namespace HCUtility {

// The short name of the user who runs this program (the profile of its
// daemon messages and jobs); null when the account has no entry.
QString currentConsoleUserName();
// The user at the screen (the active user of the seat).
QString lastConsoleUserName();
// Null for no name or an unknown user.
QString getConsoleUserPathForUser(const QString &userName);
// The application names of the running processes, in table order.
QStringList getBSDProcessList();
// "CFBundleName" (the short name), "CFBundleExecutable" (the executable
// path) and "pid"; nothing for an unknown process or a kernel thread.
std::optional<QVariantMap> infoForPID(qint64 pid);
// 0 without doing anything below 1, else the result of SIGKILL.
int killProcess(int pid);
bool isApplicationRunningForUserUser(const QString &applicationName, const QString &userName);
// Fixed command lines only (see ShellTask).
std::unique_ptr<QProcess> taskForShellCommand(const QString &command);
void executeShellCommandAsynchronously(const QString &command);
// Runs the command (which writes the output file itself) and returns the
// file's text; "" without a command, null when the file cannot be read.
QString executCommandCommand(const QString &outputFile, const QString &command);
// There is no AppleScript here: a trace line and nothing else.
void runEmbeddedScriptSource(const QString &source);

// The system version is the configured "SystemVersion"; compare it as a
// version, never as a number.
QVersionNumber systemVersion();
QString MacOSVersion();
QString MacOSVersionWithAllDigits();
QString getOSVersion();
bool isMojaveOrLaterOS();
bool isVenturaOrLaterOS();
QString systemArchitecture();
bool optimizeCpuDefaultValue();
QString getHardwareType();
// Whether the service's public home page ("WebApplicationHostURL") can
// be fetched; blocks its caller for at most timeoutMs.
bool isActiveInternetAvailable(int timeoutMs = 30000);

} // namespace HCUtility
