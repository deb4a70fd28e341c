#pragma once

#include <QProcess>
#include <QString>

#include <functional>
#include <memory>

class FixedPortsLock;

class TestEnvironment;

// The real "rsync --daemon" for one test, in the foreground, with its own
// configuration in the given folder (the test's temporary folder): on
// 127.0.0.1 at the legacy accounts' direct port, one module "halcove" that
// one user may write with the password of a 0600 secrets file. start()
// returns once the port accepts; the destructor stops the daemon it started.
//
// The port is fixed: tests using this hold the fixed-ports lock of their
// test program, and the fixture holds the machine's (FixedPortsLock) from
// construction to destruction.
class RsyncDaemon {
public:
    static constexpr quint16 kPort = 65368;
    static constexpr const char *kModule = "halcove";

    RsyncDaemon(const QString &folder, const QString &userName, const QString &password);
    ~RsyncDaemon();

    RsyncDaemon(const RsyncDaemon &) = delete;
    RsyncDaemon &operator=(const RsyncDaemon &) = delete;

    // False, with the reason, when it could not start or never accepted.
    bool start(QString *error = nullptr);
    void stop();

    // The module's folder: what a backup writes, what a restore reads.
    QString modulePath() const { return mFolder + QStringLiteral("/module"); }
    QString logText() const;

private:
    QString mFolder;
    QString mUserName;
    QString mPassword;
    std::shared_ptr<FixedPortsLock> mPortsLock;
    QProcess mProcess;
};

// The service side of the TLS tunnel: a real stunnel server on 127.0.0.1 at
// the tunnel's server port, presenting the test server certificate (for
// "localhost" and 127.0.0.1, signed by the test root) and forwarding to the
// daemon's port. pinClientTunnel() points the program's own tunnel at the
// same root, so the client tunnel the program launches (on 127.0.0.1:43720)
// verifies chain and address against it.
class StunnelServer {
public:
    static constexpr quint16 kPort = 10900;
    static constexpr quint16 kClientTunnelPort = 43720;

    // Forged: a certificate for the same names under a root with the test
    // root's name but its own key, as an interceptor would present; the
    // program's tunnel must refuse it.
    enum class Certificate { Genuine, Forged };

    explicit StunnelServer(const QString &folder, quint16 forwardTo = RsyncDaemon::kPort,
                           Certificate certificate = Certificate::Genuine);
    ~StunnelServer();

    StunnelServer(const StunnelServer &) = delete;
    StunnelServer &operator=(const StunnelServer &) = delete;

    static QString stunnelPath();
    // Writes the test root where "PinnedRootCertificatePath" names it and
    // points "STunnelPath" at the real stunnel.
    static void pinClientTunnel(TestEnvironment &environment);
    // The pids of the stunnel processes still running whose command line
    // names configurationFile (the program's own tunnel names its file).
    static QList<qint64> tunnelsRunning(const QString &configurationFile);

    bool start(QString *error = nullptr);
    void stop();
    QString logText() const;

private:
    QString mFolder;
    quint16 mForwardTo;
    Certificate mCertificate;
    std::shared_ptr<FixedPortsLock> mPortsLock;
    QProcess mProcess;
};

// Waits, in the event loop and up to timeoutMs, until 127.0.0.1:port accepts
// a connection. keepWaiting answers false to give up early (a server that
// has died).
bool waitUntilLoopbackAccepts(quint16 port, int timeoutMs, const std::function<bool()> &keepWaiting = {});
// Waits until nothing accepts on 127.0.0.1:port any more (a server of an
// earlier test, or of a test run that does not take FixedPortsLock, still
// going); false when something still does after timeoutMs.
bool waitUntilLoopbackFree(quint16 port, int timeoutMs);
