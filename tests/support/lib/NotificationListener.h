/*
 * Subscribes to the notification signal on the session bus and appends each one to a list in the
 * order of arrival. Signals are delivered through the event loop, so a test has to run it before
 * it looks at the list.
 */
#pragma once

#include "platform/DistributedNotificationCenter.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <utility>

// Distributed notifications seen on the session bus. Other test programs
// share the bus: look for your own by name and object.
class NotificationListener : public QObject {
    Q_OBJECT
public:
    NotificationListener()
    {
        // The empty service name accepts the signal from any sender. The slot is found by its
        // text, so a change to the parameters of notified has to be made here too.
        QDBusConnection::sessionBus().connect(QString(), QString::fromLatin1(platform::DistributedNotificationCenter::kPath),
                                              QString::fromLatin1(platform::DistributedNotificationCenter::kInterface),
                                              QString::fromLatin1(platform::DistributedNotificationCenter::kSignal), this,
                                              SLOT(notified(QString, QString, QVariantMap)));
    }
    struct Seen {
        QString name;
        QString object;
        QVariantMap info;
    };
    QList<Seen> seen;
    // Both name and object must be equal. An object left out matches only notifications without
    // one; it does not mean any object.
    QList<Seen> seenNamed(const QString &name, const QString &object = QString()) const
    {
        QList<Seen> found;
        for (const Seen &one : seen) {
            if (one.name == name && one.object == object)
                found.append(one);
        }
        return found;
    }

public slots:
    void notified(const QString &name, const QString &object, const QVariantMap &info)
    {
        seen.append({name, object, info});
    }
};


