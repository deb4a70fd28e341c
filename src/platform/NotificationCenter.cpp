/*
 * Passes notices through a single Qt signal: a post reaches every connected lambda, and each
 * lambda lets through only its own name.
 */
#include "platform/NotificationCenter.h"

namespace platform {

NotificationCenter *NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return &center;
}

void NotificationCenter::postNotificationName(const QString &name, const QVariant &object, const QVariantMap &userInfo)
{
    emit posted(Notification{name, object, userInfo});
}

NotificationCenter::Observation NotificationCenter::addObserver(const QString &name,
                                                                std::function<void(const Notification &)> observer)
{
    // The centre itself is the context object, so the connection lasts until the returned
    // Observation ends it; dropping the result at once stops observing.
    return Observation(connect(
        this, &NotificationCenter::posted, this,
        [name, observer = std::move(observer)](const Notification &notification) {
            if (notification.name == name)
                observer(notification);
        },
        Qt::DirectConnection));
}

} // namespace platform
