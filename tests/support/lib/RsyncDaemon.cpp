#include "RsyncDaemon.h"

#include "EventLoopWait.h"
#include "FixedPortsLock.h"
#include "TestCertificates.h"
#include "TestEnvironment.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpSocket>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Starting a daemon takes well under a second; this only bounds a failure.
constexpr int kStartMs = 30000;

// A file that cannot be opened reads as empty text, so a log that does not exist yet is no error.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// Asks with SIGTERM first, which lets the server clean up after itself, and kills it after 10
// seconds. A process that is not running is left alone, so stop() followed by the destructor does
// no harm.
void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

// Starts the server and waits for its port; on failure the reason names
// what it wrote.
bool startServer(QProcess &process, quint16 port, const QString &logPath, QString *error)
{
    // A foreign server still on the port would answer the probe further down in place of this one,
    // so the port has to be free before the launch.
    if (!waitUntilLoopbackFree(port, kStartMs))
        return fail(error, QStringLiteral("port %1 stays taken by another server").arg(port));
    // A test that dies leaves no server on the machine's fixed port.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // Linux ties the death signal to the thread that forks, not to the whole process, so the
    // thread calling this has to live as long as the server is needed.
    process.start();
    if (!process.waitForStarted())
        return fail(error, QStringLiteral("%1 did not start: %2").arg(process.program(), process.errorString()));
    // The callback ends the wait once the process is gone, for example over a bad configuration,
    // instead of using up all of kStartMs.
    const bool accepts =
        waitUntilLoopbackAccepts(port, kStartMs, [&process] { return process.state() != QProcess::NotRunning; });
    if (!accepts) {
        // Stopped before the log is read, so that the message holds its last output too.
        stopProcess(process);
        return fail(error, QStringLiteral("%1 never accepted on port %2: %3")
                               .arg(process.program())
                               .arg(port)
                               .arg(readText(logPath)));
    }
    return true;
}

} // namespace

// Probes with real connections until one succeeds. An empty keepWaiting means only the timeout
// ends the wait early.
bool waitUntilLoopbackAccepts(quint16 port, int timeoutMs, const std::function<bool()> &keepWaiting)
{
    bool gaveUp = false;
    const bool accepted = waitForCondition(
        [&] {
            // The wait ends early only when the condition is true, so giving up returns true as
            // well and gaveUp turns the result back into false.
            if (keepWaiting && !keepWaiting()) {
                gaveUp = true;
                return true;
            }
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            const bool connected = probe.waitForConnected(200);
            probe.abort();
            return connected;
        },
        timeoutMs);
    return accepted && !gaveUp;
}

// The reverse probe: a port counts as free once a connection to it fails or is not made within 200
// ms. It does not bind the port, so nothing is reserved for the caller.
bool waitUntilLoopbackFree(quint16 port, int timeoutMs)
{
    return waitForCondition(
        [port] {
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            const bool connected = probe.waitForConnected(200);
            probe.abort();
            return !connected;
        },
        timeoutMs);
}

// --- the daemon ---

RsyncDaemon::RsyncDaemon(const QString &folder, const QString &userName, const QString &password)
    : mFolder(folder)
    , mUserName(userName)
    , mPassword(password)
    , mPortsLock(FixedPortsLock::shared())
{
}

// A destructor's body runs before the members are destroyed, so the server is stopped while
// mPortsLock is still there.
RsyncDaemon::~RsyncDaemon()
{
    stop();
}

bool RsyncDaemon::start(QString *error)
{
    // The port is a constant, so two test runs on one machine would collide on it without the
    // lock.
    if (!mPortsLock->held())
        return fail(error, QString::fromStdString(mPortsLock->whyNotHeld()));
    const QString rsync = QStandardPaths::findExecutable(QStringLiteral("rsync"));
    if (rsync.isEmpty())
        return fail(error, QStringLiteral("rsync is not installed"));
    if (!QDir().mkpath(modulePath()))
        return fail(error, QStringLiteral("no module folder at ") + modulePath());
    const QString secrets = mFolder + QStringLiteral("/rsyncd.secrets");
    // With "strict modes" on, rsync refuses a secrets file that others can read, so the rights are
    // set to 0600 explicitly after the write.
    if (!platform::AtomicFile::write(secrets, QStringLiteral("%1:%2\n").arg(mUserName, mPassword).toUtf8(),
                                     platform::FileAccess::Secret)
        || !QFile::setPermissions(secrets, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fail(error, QStringLiteral("the secrets file could not be written"));

    // Run as whoever runs the test. Without a chroot this rsync reports the
    // files of a restore list below a folder of the module as vanished, so
    // the daemon confines itself when it may (as root).
    const QString configuration = QStringLiteral("use chroot = %1\n"
                                                 "numeric ids = yes\n"
                                                 "uid = %2\n"
                                                 "gid = %3\n"
                                                 "pid file = %4/rsyncd.pid\n"
                                                 "log file = %4/rsyncd.log\n"
                                                 "hosts allow = 127.0.0.1\n"
                                                 "[%5]\n"
                                                 "  path = %6\n"
                                                 "  read only = no\n"
                                                 "  auth users = %7\n"
                                                 "  secrets file = %8\n"
                                                 "  strict modes = yes\n")
                                      .arg(::geteuid() == 0 ? QStringLiteral("yes") : QStringLiteral("no"))
                                      .arg(::geteuid())
                                      .arg(::getegid())
                                      .arg(mFolder, QLatin1String(kModule), modulePath(), mUserName, secrets);
    // The last arg call above fills %4 to %8 in one pass, so a "%1" inside a folder's name is not
    // taken for a marker.
    const QString configurationFile = mFolder + QStringLiteral("/rsyncd.conf");
    if (!platform::AtomicFile::write(configurationFile, configuration.toUtf8()))
        return fail(error, QStringLiteral("the daemon configuration could not be written"));

    // With --no-detach the daemon stays mProcess's own child. Detached, it would leave that
    // process behind, and neither stop() nor the check for an early end would reach it.
    mProcess.setProgram(rsync);
    mProcess.setArguments({QStringLiteral("--daemon"), QStringLiteral("--no-detach"),
                           QStringLiteral("--config=") + configurationFile, QStringLiteral("--address=127.0.0.1"),
                           QStringLiteral("--port=%1").arg(kPort)});
    // Both streams share one file. The first opening empties it, so it holds the latest start
    // only, and the second appends in order not to wipe what the first wrote.
    mProcess.setStandardOutputFile(mFolder + QStringLiteral("/rsyncd.out"));
    mProcess.setStandardErrorFile(mFolder + QStringLiteral("/rsyncd.out"), QIODevice::Append);
    return startServer(mProcess, kPort, mFolder + QStringLiteral("/rsyncd.out"), error);
}

void RsyncDaemon::stop()
{
    stopProcess(mProcess);
}

// What the process printed comes first, then the log file named in the configuration; a missing
// file adds nothing.
QString RsyncDaemon::logText() const
{
    return readText(mFolder + QStringLiteral("/rsyncd.out")) + readText(mFolder + QStringLiteral("/rsyncd.log"));
}

// --- the tunnel's server side ---

StunnelServer::StunnelServer(const QString &folder, quint16 forwardTo, Certificate certificate)
    : mFolder(folder)
    , mForwardTo(forwardTo)
    , mCertificate(certificate)
    , mPortsLock(FixedPortsLock::shared())
{
}

StunnelServer::~StunnelServer()
{
    stop();
}

// Looks through all processes of the machine, not only this object's child, for those that run the
// stunnel binary and have the configuration file as an argument.
QList<qint64> StunnelServer::tunnelsRunning(const QString &configurationFile)
{
    QList<qint64> running;
    // The exe links in /proc lead to the real file, while stunnelPath() may be a symbolic link, so
    // both sides are resolved before they are compared.
    const QString stunnel = QFileInfo(stunnelPath()).canonicalFilePath();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        // A zombie has no executable left.
        if (!isPid || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != stunnel)
            continue;
        // Arguments are separated by NUL bytes there, so the comparison is with whole arguments:
        // "/t/a.conf.old" does not match "/t/a.conf". A process that has ended since the listing
        // cannot be opened and is left out.
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (commandLine.open(QIODevice::ReadOnly)
            && commandLine.readAll().split('\0').contains(QFile::encodeName(configurationFile)))
            running.append(pid);
    }
    return running;
}

QString StunnelServer::stunnelPath()
{
    return QStringLiteral("/usr/bin/stunnel4");
}

// Writes the test root certificate into the environment's own folder first, then sets the key that
// names it together with the path of the stunnel binary.
void StunnelServer::pinClientTunnel(TestEnvironment &environment)
{
    const QString pinnedRoot = environment.root() + QStringLiteral("/ServiceRoot.pem");
    TestCertificates::shared().writeRootPem(pinnedRoot);
    environment.setKeys({{QStringLiteral("PinnedRootCertificatePath"), pinnedRoot},
                         {QStringLiteral("STunnelPath"), stunnelPath()}});
}

// mForwardTo need not be listening yet: stunnel connects to it for each client, not at its own
// start.
bool StunnelServer::start(QString *error)
{
    if (!mPortsLock->held())
        return fail(error, QString::fromStdString(mPortsLock->whyNotHeld()));
    const TestCertificates &certificates = TestCertificates::shared();
    const QString certificate = mFolder + QStringLiteral("/tunnel-server.pem");
    const QString key = mFolder + QStringLiteral("/tunnel-server.key");
    QDir().mkpath(mFolder);
    // The forged choice sends its server certificate followed by the forged root, leaf first as a
    // PEM chain file needs; the other sends the server certificate alone. The same flag picks the
    // private key, since stunnel does not start with a key that does not belong to its
    // certificate.
    const bool forged = mCertificate == Certificate::Forged;
    const QByteArray chain = forged ? certificates.forgedServer.toPem() + certificates.forgedRoot.toPem()
                                    : certificates.server.toPem();
    const QByteArray privateKey = forged ? certificates.forgedServerKey.toPem() : certificates.serverKey.toPem();
    if (!platform::AtomicFile::write(certificate, chain)
        || !platform::AtomicFile::write(key, privateKey, platform::FileAccess::Secret))
        return fail(error, QStringLiteral("the tunnel server's certificate could not be written"));
    // The configuration below sends stunnel's log here, and its "foreground = yes" keeps stunnel a
    // child of mProcess, so that stop() reaches it.
    const QString log = mFolder + QStringLiteral("/tunnel-server.log");
    const QString configuration = QStringLiteral("foreground = yes\n"
                                                 "pid = %1/tunnel-server.pid\n"
                                                 "output = %2\n"
                                                 "[halcove-tls]\n"
                                                 "accept = 127.0.0.1:%3\n"
                                                 "connect = 127.0.0.1:%4\n"
                                                 "cert = %5\n"
                                                 "key = %6\n")
                                      .arg(mFolder, log)
                                      .arg(kPort)
                                      .arg(mForwardTo)
                                      .arg(certificate, key);
    const QString configurationFile = mFolder + QStringLiteral("/tunnel-server.conf");
    if (!platform::AtomicFile::write(configurationFile, configuration.toUtf8()))
        return fail(error, QStringLiteral("the tunnel server's configuration could not be written"));
    mProcess.setProgram(stunnelPath());
    mProcess.setArguments({configurationFile});
    // stunnel writes to this file through its own setting as well, so both streams append instead
    // of emptying it. The text of earlier starts in the same folder therefore stays in logText().
    mProcess.setStandardOutputFile(log, QIODevice::Append);
    mProcess.setStandardErrorFile(log, QIODevice::Append);
    return startServer(mProcess, kPort, log, error);
}

void StunnelServer::stop()
{
    stopProcess(mProcess);
}

QString StunnelServer::logText() const
{
    return readText(mFolder + QStringLiteral("/tunnel-server.log"));
}
