/*
 * Answers questions about users, processes, the system version and the reach of the web site, and
 * runs shell commands. Nothing is cached: the process functions read the process table afresh on
 * each call, and the version functions read the configured "SystemVersion" each time. Comparisons
 * go through versionAtLeast, which works on the parsed number, while getOSVersion works on the raw
 * text. Two functions block their caller: executCommandCommand until its command ends, and
 * isActiveInternetAvailable until the request finishes.
 */
#include "foundation/system/HCUtilityProcesses.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/ShellTask.h"
#include "platform/ConsoleUser.h"
#include "platform/ProcessTable.h"
#include "platform/ProcessUser.h"
#include "platform/SystemInfo.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <csignal>

namespace {

// A version that cannot be parsed is null and counts as older than everything, so both OS checks
// then answer false.
bool versionAtLeast(const QVersionNumber &wanted)
{
    const QVersionNumber version = HCUtility::systemVersion();
    // 10.14 and 10.14.0 are the same version.
    return !version.isNull() && version.normalized() >= wanted.normalized();
}

} // namespace

QString HCUtility::currentConsoleUserName()
{
    // The profile this program acts for is its own user's, whoever holds
    // the screen: its messages, jobs and monitor are that user's.
    return platform::ProcessUser::name();
}

QString HCUtility::lastConsoleUserName()
{
    // The session manager knows who holds the console now; that is the
    // last console log-in that still counts.
    const QString name = platform::ConsoleUser::name();
    // Callers get an empty text rather than a null one when nobody holds the console.
    return name.isNull() ? QStringLiteral("") : name;
}

QString HCUtility::getConsoleUserPathForUser(const QString &userName)
{
    const QString home = platform::ConsoleUser::homeFolder(userName);
    return home.isEmpty() ? QString() : home;
}

QStringList HCUtility::getBSDProcessList()
{
    QStringList names;
    const auto table = platform::ProcessTable::read();
    // A table that cannot be read gives the same empty list as one without usable records.
    if (!table)
        return names;
    for (const platform::ProcessTable::Record &record : *table) {
        // Each record is looked up again by pid, so a process that ended since the table was read
        // is left out, as are those without an executable path.
        if (const std::optional<QVariantMap> info = infoForPID(record.pid))
            names.append(info->value(QStringLiteral("CFBundleName")).toString());
    }
    return names;
}

std::optional<QVariantMap> HCUtility::infoForPID(qint64 pid)
{
    const auto record = platform::ProcessTable::record(pid_t(pid));
    // Kernel threads and processes we may not inspect have no executable.
    if (!record || record->executablePath.isEmpty())
        return std::nullopt;
    return QVariantMap{{QStringLiteral("CFBundleName"), record->shortName},
                       {QStringLiteral("CFBundleExecutable"), record->executablePath},
                       {QStringLiteral("pid"), pid}};
}

int HCUtility::killProcess(int pid)
{
    // To kill(), 0 means the caller's own process group and a negative number a whole group or,
    // for -1, every process it may signal. Only a real pid may get past here.
    if (pid < 1)
        return 0;
    return ::kill(pid_t(pid), SIGKILL);
}

bool HCUtility::isApplicationRunningForUserUser(const QString &applicationName, const QString &userName)
{
    const std::optional<uid_t> uid = platform::ConsoleUser::uidForName(userName);
    const auto table = platform::ProcessTable::read();
    // An empty name has to stop here: it would equal the empty file name of a record without an
    // executable path and report a match.
    if (!uid || !table || applicationName.isEmpty())
        return false;
    // The name is cut to the length of the table's short names before comparing, so longer names
    // with the same beginning match one another. The second test below compares the uncut name
    // with the executable's file name.
    const QString shortName = applicationName.left(platform::ProcessTable::kShortNameLength);
    for (const platform::ProcessTable::Record &record : *table) {
        if (record.effectiveUid != *uid)
            continue;
        if (record.shortName == shortName || QFileInfo(record.executablePath).fileName() == applicationName)
            return true;
    }
    return false;
}

std::unique_ptr<QProcess> HCUtility::taskForShellCommand(const QString &command)
{
    return ShellTask::taskForShellCommand(command);
}

void HCUtility::executeShellCommandAsynchronously(const QString &command)
{
    ShellTask::executeShellCommandAsynchronously(command);
}

QString HCUtility::executCommandCommand(const QString &outputFile, const QString &command)
{
    if (command.isEmpty())
        return QStringLiteral("");
    const std::unique_ptr<QProcess> task = taskForShellCommand(command);
    task->start();
    if (!task->waitForStarted())
        return QStringLiteral("");
    // Waits without a time limit, since the output file is complete only once the command has
    // ended. The exit code plays no part in the result.
    task->waitForFinished(-1);
    return TextExtensions::loadStringFromFile(outputFile);
}

void HCUtility::runEmbeddedScriptSource(const QString &)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        QStringLiteral("Embedded AppleScript not run: there is nothing to run scripts on this system"), false);
}

QVersionNumber HCUtility::systemVersion()
{
    return QVersionNumber::fromString(HCLocalizedString(QStringLiteral("SystemVersion")));
}

QString HCUtility::MacOSVersion()
{
    const QVersionNumber version = systemVersion();
    // Missing parts count as 0: "10.15.7" gives "10.15", "13" gives "13.0", and an unreadable
    // version gives "0.0".
    return QStringLiteral("%1.%2").arg(version.majorVersion()).arg(version.minorVersion());
}

QString HCUtility::MacOSVersionWithAllDigits()
{
    const QVersionNumber version = systemVersion();
    return QStringLiteral("%1.%2.%3").arg(version.majorVersion()).arg(version.minorVersion()).arg(version.microVersion());
}

QString HCUtility::getOSVersion()
{
    const QString versionString = QStringLiteral("Version ") + HCLocalizedString(QStringLiteral("SystemVersion"));
    // Takes the second word, so "10.15.7 beta" gives "10.15.7" as written, without added zeros. An
    // empty setting leaves one word, and value(1) then returns a null text instead of failing.
    return versionString.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(1);
}

bool HCUtility::isMojaveOrLaterOS()
{
    return versionAtLeast(QVersionNumber(10, 14, 0));
}

bool HCUtility::isVenturaOrLaterOS()
{
    return versionAtLeast(QVersionNumber(13, 0, 0));
}

QString HCUtility::systemArchitecture()
{
    return platform::SystemInfo::machine();
}

bool HCUtility::optimizeCpuDefaultValue()
{
    return systemArchitecture() == QLatin1String("x86_64");
}

QString HCUtility::getHardwareType()
{
    return platform::SystemInfo::machine();
}

namespace {

// The defaults stand for a request that was never sent; status also stays 0 when no HTTP answer
// came.
struct WebSiteAnswer {
    bool fetched = false;
    int status = 0;
};

// One request to the service's web site, waited for in a local event loop.
WebSiteAnswer askWebSite(const QByteArray &verb, int timeoutMs)
{
    const QUrl home(HCLocalizedString(QStringLiteral("WebApplicationHostURL")));
    if (!home.isValid() || home.scheme().isEmpty())
        return {};
    QNetworkAccessManager manager;
    QNetworkRequest request(home);
    // The timeout aborts a stalled transfer, and an abort emits finished too, so the loop below
    // still ends when the server stays silent.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = manager.sendCustomRequest(request, verb);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Other events of this thread are handled while waiting, so the caller's objects may be called
    // again before this returns.
    loop.exec();
    WebSiteAnswer answer;
    // Qt reports HTTP errors here as well: a 404 gives fetched false with status 404.
    answer.fetched = reply->error() == QNetworkReply::NoError;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return answer;
}

} // namespace

bool HCUtility::isActiveInternetAvailable(int timeoutMs)
{
    return askWebSite("GET", timeoutMs).fetched;
}
