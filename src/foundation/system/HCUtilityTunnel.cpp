#include "foundation/system/HCUtilityTunnel.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/AtomicFile.h"
#include "platform/FileTrust.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QThread>

#include <csignal>
#include <mutex>
#include <utility>

namespace {

// The legacy engines reach the tunnel here, on the loopback interface only.
const QString kAcceptAddress = QStringLiteral("127.0.0.1:43720");
const QString kServerPort = QStringLiteral("10900");
constexpr int kStopPolls = 60;
constexpr int kStopPollMs = 50;

QString applicationFile(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

// A value must not be able to start a new configuration line.
bool isSingleLine(const QString &value)
{
    return !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r'))
           && !value.contains(QChar(u'\0'));
}

bool isValidHost(const QString &host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    if (QHostAddress(host).protocol() != QAbstractSocket::UnknownNetworkLayerProtocol)
        return true;
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_-]{0,62})(\\.[A-Za-z0-9_]([A-Za-z0-9_-]{0,62}))*\\.?$"));
    return name.match(host).hasMatch();
}

bool isValidPort(const QString &port)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    return digits.match(port).hasMatch() && port.toInt() >= 1 && port.toInt() <= 65535;
}

bool isIpAddress(const QString &host)
{
    return QHostAddress(host).protocol() != QAbstractSocket::UnknownNetworkLayerProtocol;
}

// The process's executable, or empty when it is gone or not ours to see.
QString executableOf(qint64 pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
}

bool processIsGone(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    // A zombie has no executable left.
    return executableOf(pid).isEmpty();
}

bool waitUntilGone(qint64 pid)
{
    for (int i = 0; i < kStopPolls; ++i) {
        if (processIsGone(pid))
            return true;
        QThread::msleep(kStopPollMs);
    }
    return processIsGone(pid);
}

// Launches and stops come from the sign-in's worker and from runs' own
// threads: one at a time, so a stop never falls between a start and the
// note of what it started.
std::mutex &tunnelMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The tunnel this process started last. stunnel writes its pid file only
// once its port is bound, so a stop that comes sooner finds it here.
qint64 &launchedPid()
{
    static qint64 pid = 0;
    return pid;
}

// SIGTERM, then SIGKILL, to pid while it runs the configured stunnel.
bool stopTunnelProcess(qint64 pid, const QString &stunnel)
{
    if (pid <= 1 || stunnel.isEmpty() || executableOf(pid) != stunnel)
        return false;
    ::kill(pid_t(pid), SIGTERM);
    if (!waitUntilGone(pid) && executableOf(pid) == stunnel) {
        ::kill(pid_t(pid), SIGKILL);
        waitUntilGone(pid);
    }
    return true;
}

qint64 pidFromFile()
{
    QFile pidFile(applicationFile(ApplicationFile::STunnelPIDName));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 pid = QString::fromLatin1(pidFile.read(64)).trimmed().toLongLong(&ok);
    return ok ? pid : 0;
}

// The tunnel's own copy of the pinned root, in the user's private folder;
// empty when the configuration names no absolute path.
QString rootCopyPath()
{
    const QString path = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("STunnelCAFileName")));
    return QDir::isAbsolutePath(path) ? path : QString();
}

bool terminateLocked()
{
    // A stale pid file may name an unrelated process by now.
    const QString stunnel = QFileInfo(applicationFile(ApplicationFile::STunnelPath)).canonicalFilePath();
    const qint64 launched = std::exchange(launchedPid(), 0);
    const qint64 written = pidFromFile();
    bool stopped = stopTunnelProcess(launched, stunnel);
    if (written != launched)
        stopped = stopTunnelProcess(written, stunnel) || stopped;
    // stunnel read its copy of the root when it started; the copy goes with it.
    const QString copy = rootCopyPath();
    if (!copy.isEmpty())
        QFile::remove(copy);
    return stopped;
}

// Hands the tunnel the root that was checked: written to the user's own
// copy, by rename, where nobody else can change it before stunnel reads it.
// The shared folder's "Certificates" can be renamed and replaced by any
// member between the check and the tunnel's own read of the path. False,
// with the reason, when the copy cannot be made private.
bool writeRootCopy(const QString &copy, const QByteArray &checkedRoot, QString *error)
{
    QString why;
    if (!platform::AtomicFile::write(copy, checkedRoot, platform::FileAccess::Secret, &why)) {
        *error = QStringLiteral("the certificate copy %1 could not be written: %2").arg(copy, why);
        return false;
    }
    if (!platform::FileTrust::isProtectedFromOthers(copy, &why)) {
        QFile::remove(copy);
        *error = QStringLiteral("%1 is not this user's alone (%2)").arg(QFileInfo(copy).path(), why);
        return false;
    }
    return true;
}

QString refuse(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return QString();
}

} // namespace

QString HCUtility::stunnelConfigurationText(const QString &storageServer, const QVariantMap &proxySettings,
                                            QString *error, QByteArray *checkedRoot)
{
    if (!isValidHost(storageServer))
        return refuse(error, QStringLiteral("the storage server is not a valid host"));
    const QString pinnedRoot =
        TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("PinnedRootCertificatePath")));
    // Only a root no other user can have put there.
    QString why;
    const std::optional<QByteArray> anchor = platform::FileTrust::readAnchorFile(pinnedRoot, &why);
    if (!anchor || QSslCertificate::fromData(*anchor, QSsl::Pem).isEmpty())
        return refuse(error, QStringLiteral("no pinned root certificate to verify the server with: %1")
                                 .arg(anchor ? QStringLiteral("%1 holds no certificate").arg(pinnedRoot)
                                             : QStringLiteral("%1 is not used, as %2").arg(pinnedRoot, why)));
    const QString rootCopy = rootCopyPath();
    if (rootCopy.isEmpty() || !isSingleLine(rootCopy))
        return refuse(error, QStringLiteral("no usable path for the tunnel's copy of the pinned root certificate"));
    const QString pidFile = applicationFile(ApplicationFile::STunnelPIDName);
    if (pidFile.isEmpty() || !isSingleLine(pidFile))
        return refuse(error, QStringLiteral("no usable pid file path"));

    QString text = QStringLiteral("pid=") + pidFile
                   + QStringLiteral("\nforeground=yes\nclient=yes\nsocket = r:TCP_NODELAY=1\n[Orvane]\naccept  = ")
                   + kAcceptAddress + QLatin1Char('\n');
    // The server must present a chain ending in the pinned root, for its
    // name; the tunnel reads the root from the user's own copy.
    text += QStringLiteral("verifyChain = yes\nCAfile = ") + rootCopy + QLatin1Char('\n');
    text += (isIpAddress(storageServer) ? QStringLiteral("checkIP = ") : QStringLiteral("checkHost = "))
            + storageServer + QLatin1Char('\n');

    QString lastKey = QStringLiteral("connect");
    if (!proxySettings.isEmpty() && proxySettings.value(QStringLiteral("ProxyEnable")).toInt() == 1) {
        const QString address = proxySettings.value(QStringLiteral("ProxyAddress")).toString();
        const QString port = proxySettings.value(QStringLiteral("ProxyPort")).toString();
        if (!isValidHost(address) || !isValidPort(port))
            return refuse(error, QStringLiteral("the proxy address or port is not valid"));
        text += QStringLiteral("connect = %1:%2\n").arg(address, port);
        text += QStringLiteral("protocol=connect\n");
        if (proxySettings.contains(QStringLiteral("ProxyPassword"))
            && proxySettings.value(QStringLiteral("ProxyAuthEnable")).toInt() == 1) {
            const QString password =
                TextExtensions::decryptedString(proxySettings.value(QStringLiteral("ProxyPassword")).toString());
            const QString userName = proxySettings.value(QStringLiteral("ProxyUserName")).toString();
            if (!isSingleLine(password) || !isSingleLine(userName))
                return refuse(error, QStringLiteral("the proxy credentials hold a line break"));
            text += QStringLiteral("protocolPassword = ") + password + QLatin1Char('\n');
            text += QStringLiteral("protocolUsername = ") + userName + QLatin1Char('\n');
        }
        lastKey = QStringLiteral("protocolHost");
    }
    text += QStringLiteral("%1 = %2:%3\n").arg(lastKey, storageServer, kServerPort);
    if (checkedRoot)
        *checkedRoot = *anchor;
    return text;
}

bool HCUtility::terminateStunnel()
{
    const std::lock_guard lock(tunnelMutex());
    return terminateLocked();
}

void HCUtility::launchStunnel(User *user)
{
    const std::lock_guard lock(tunnelMutex());
    terminateLocked();
    const QString server = user ? user->ZarnServerIP() : QString();
    const QVariantMap proxy = platform::PropertyList::readDictionary(applicationFile(ApplicationFile::ProxySetting));
    QString error;
    QByteArray checkedRoot;
    const QString configuration = stunnelConfigurationText(server, proxy, &error, &checkedRoot);
    if (configuration.isNull() || !writeRootCopy(rootCopyPath(), checkedRoot, &error)) {
        trace(QStringLiteral("STunnel not started: ") + error);
        return;
    }
    const QString configurationFile = applicationFile(ApplicationFile::STunnelConfName);
    // The file may carry the proxy password in clear.
    if (!platform::AtomicFile::write(configurationFile, configuration.toUtf8(), platform::FileAccess::Secret)) {
        trace(QStringLiteral("STunnel not started: the configuration could not be written"));
        QFile::remove(rootCopyPath());
        return;
    }
    QProcess tunnel;
    tunnel.setProgram(applicationFile(ApplicationFile::STunnelPath));
    tunnel.setArguments({configurationFile});
    tunnel.setStandardOutputFile(QProcess::nullDevice());
    tunnel.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (tunnel.startDetached(&pid)) {
        launchedPid() = pid;
    } else {
        trace(QStringLiteral("STunnel could not be started"));
        QFile::remove(rootCopyPath());
    }
}
