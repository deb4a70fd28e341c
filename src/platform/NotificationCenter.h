#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <utility>

namespace platform {

struct Notification {
    QString name;
    QVariant object;
    QVariantMap userInfo;
};

// The in-process notification centre: a notice posted under a name reaches,
// at once and on the posting thread, every observer of that name in the
// order they registered. Post and observe on the main thread.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    // Ends one observation when it goes out of scope.
    class Observation {
    public:
        Observation() = default;
        explicit Observation(QMetaObject::Connection connection) : mConnection(connection) {}
        Observation(Observation &&other) noexcept : mConnection(std::exchange(other.mConnection, {})) {}
        Observation &operator=(Observation &&other) noexcept
        {
            if (this != &other) {
                QObject::disconnect(mConnection);
                mConnection = std::exchange(other.mConnection, {});
            }
            return *this;
        }
        ~Observation() { QObject::disconnect(mConnection); }
        Observation(const Observation &) = delete;
        Observation &operator=(const Observation &) = delete;

    private:
        QMetaObject::Connection mConnection;
    };

    static NotificationCenter *defaultCenter();

    void postNotificationName(const QString &name, const QVariant &object = QVariant(),
                              const QVariantMap &userInfo = QVariantMap());
    [[nodiscard]] Observation addObserver(const QString &name, std::function<void(const Notification &)> observer);

signals:
    void posted(const platform::Notification &notification);
};

} // namespace platform
