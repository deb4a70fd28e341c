#pragma once

#include <QDBusUnixFileDescriptor>
#include <QObject>

class LogindStandIn;

// The manager object of LogindStandIn, served on a thread of its own so that
// a blocking call from the test's main thread is answered.
class LogindManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    explicit LogindManager(LogindStandIn *owner) : mOwner(owner) {}

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode);

private:
    LogindStandIn *mOwner;
};
