#pragma once

#include <QString>
#include <QVariantMap>

namespace platform {

// Notifications for other programs of the same user (the monitor, the log
// viewer, the sync daemon): one signal of one fixed interface on the
// session bus, carrying the notification's name, its object and its
// user-info dictionary. Never over a network socket.
class DistributedNotificationCenter {
public:
    static constexpr const char *kPath = "/com/orvane/DistributedNotification";
    static constexpr const char *kInterface = "com.orvane.DistributedNotification";
    static constexpr const char *kSignal = "notification";

    // False when there is no session bus or the signal could not be sent.
    static bool post(const QString &name, const QString &object = QString(),
                     const QVariantMap &userInfo = QVariantMap());
};

} // namespace platform
