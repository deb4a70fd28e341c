/*
 * Runs a tinyproxy process whose life is bound to the object. start() chooses a port, writes the
 * configuration, launches the program and polls until the port accepts a connection; when a step
 * fails it leaves the reason in mError. stop() ends the process and serves the destructor as well
 * as a start that never came to listen.
 */
#include "TinyProxy.h"

#include "EventLoopWait.h"

#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

TinyProxy::~TinyProxy()
{
    stop();
}

bool TinyProxy::start(const QString &user, const QString &password)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"));
    if (program.isEmpty()) {
        mError = QStringLiteral("tinyproxy is not installed (scripts/install-deps)");
        return false;
    }
    if (!mDir.isValid()) {
        mError = QStringLiteral("no temporary folder");
        return false;
    }
    {
        // A free port: the kernel picks one, which is released for tinyproxy.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) {
            mError = QStringLiteral("no free port");
            return false;
        }
        mPort = probe.serverPort();
    }
    QByteArray conf = "Port " + QByteArray::number(mPort) + "\n"
                      "Listen 127.0.0.1\n"
                      "Timeout 30\n"
                      "MaxClients 50\n"
                      "Allow 127.0.0.1\n"
                      "LogLevel Info\n"
                      "LogFile \"" + QFile::encodeName(mDir.filePath(QStringLiteral("tinyproxy.log"))) + "\"\n"
                      "DisableViaHeader Yes\n";
    // Without a user name the line is left out, and the proxy asks for no credentials.
    if (!user.isEmpty())
        conf += "BasicAuth " + user.toUtf8() + ' ' + password.toUtf8() + "\n";
    const QString confPath = mDir.filePath(QStringLiteral("tinyproxy.conf"));
    QFile file(confPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(conf) != conf.size()) {
        mError = QStringLiteral("cannot write the configuration");
        return false;
    }
    // Closing flushes QFile's buffer; tinyproxy could otherwise read an incomplete configuration.
    file.close();

    // Standard error joins standard output in stdout.log, where log() picks up messages that never
    // reach tinyproxy.log.
    mProcess.setProcessChannelMode(QProcess::MergedChannels);
    mProcess.setStandardOutputFile(mDir.filePath(QStringLiteral("stdout.log")));
    // -d keeps tinyproxy in the foreground; as a daemon it would detach, and mProcess could no
    // longer watch or stop it.
    mProcess.start(program, {QStringLiteral("-d"), QStringLiteral("-c"), confPath});
    if (!mProcess.waitForStarted(3000)) {
        mError = QStringLiteral("tinyproxy did not start: ") + mProcess.errorString();
        return false;
    }
    bool listening = false;
    // A started process may not be listening yet, so connections are tried, each for up to 200 ms.
    // The wait ends early if the process exits, for example over a rejected configuration.
    waitForCondition([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, mPort);
        listening = socket.waitForConnected(200);
        return listening || mProcess.state() != QProcess::Running;
    });
    if (listening)
        return true;
    mError = QStringLiteral("tinyproxy did not listen: ") + QString::fromUtf8(log());
    stop();
    return false;
}

void TinyProxy::stop()
{
    // Makes repeated calls harmless, as when the destructor follows an explicit stop().
    if (mProcess.state() == QProcess::NotRunning)
        return;
    mProcess.terminate();
    // Termination gets three seconds; after that the process is killed and given one more second
    // to be collected.
    if (!mProcess.waitForFinished(3000)) {
        mProcess.kill();
        mProcess.waitForFinished(1000);
    }
}

// A file that cannot be opened is skipped, so the result may be partial or empty.
QByteArray TinyProxy::log() const
{
    QByteArray text;
    for (const char *name : {"tinyproxy.log", "stdout.log"}) {
        QFile file(mDir.filePath(QString::fromLatin1(name)));
        if (file.open(QIODevice::ReadOnly))
            text += file.readAll();
    }
    return text;
}
