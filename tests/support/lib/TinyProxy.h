#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real HTTP proxy for tests: Debian's tinyproxy, started in the foreground
// on 127.0.0.1 with a random port and a configuration written into its own
// temporary folder (its system service is not used). With a user name it
// asks for Basic authentication. Stopped when the object goes.
class TinyProxy {
public:
    TinyProxy() = default;
    ~TinyProxy();
    TinyProxy(const TinyProxy &) = delete;
    TinyProxy &operator=(const TinyProxy &) = delete;

    // false (with the reason in error()) when tinyproxy is missing or does
    // not come up.
    bool start(const QString &user = QString(), const QString &password = QString());
    void stop();

    quint16 port() const { return mPort; }
    QString error() const { return mError; }
    // What tinyproxy wrote to its log, for failure messages.
    QByteArray log() const;

private:
    QTemporaryDir mDir;
    QProcess mProcess;
    quint16 mPort = 0;
    QString mError;
};
