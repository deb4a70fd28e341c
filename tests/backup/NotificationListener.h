/*
 * Subscribes to one signal on the session bus and keeps what arrives, so that a test can look
 * through it afterwards.
 */
#pragma once

#include "platform/DistributedNotificationCenter.h"

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <utility>

// Distributed notifications seen on the session bus.
class NotificationListener : public QObject {
    Q_OBJECT
public:
    NotificationListener()
    {
        // The empty service name accepts any sender. The slot is found by its text signature, so
        // the parameter types there must match its declaration.
        QDBusConnection::sessionBus().connect(QString(), QString::fromLatin1(platform::DistributedNotificationCenter::kPath),
                                              QString::fromLatin1(platform::DistributedNotificationCenter::kInterface),
                                              QString::fromLatin1(platform::DistributedNotificationCenter::kSignal), this,
                                              SLOT(notified(QString, QString, QVariantMap)));
    }
    // In order of arrival.
    QList<std::pair<QString, QVariantMap>> seen;

public slots:
    // Called from the event loop; the second string is not kept.
    void notified(const QString &name, const QString &, const QVariantMap &info) { seen.append({name, info}); }
};


