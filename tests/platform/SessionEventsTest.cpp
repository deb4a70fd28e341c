// Events of the user's session: notifications between programs over the
// session bus, and volumes mounted and unmounted.

#include "EventLoopWait.h"
#include "MountTableFixture.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/MountWatcher.h"
#include "platform/SessionWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QTemporaryDir>

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using platform::DistributedNotificationCenter;

TEST(DistributedNotificationCenter, PostedNotificationReachesObserversWithItsUserInfo)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    DistributedNotificationCenter *center = DistributedNotificationCenter::defaultCenter();
    // Other test programs post on the same session bus: names of this
    // process only, and only those are counted.
    const QString prefix = QStringLiteral("SessionEventsTest%1.").arg(QCoreApplication::applicationPid());
    const QString first = prefix + QStringLiteral("LoginSuccessForThinClient");
    const QString second = prefix + QStringLiteral("setRemoteManage");
    QList<QPair<QString, QVariantMap>> seen;
    QObject receiver;
    QObject::connect(center, &DistributedNotificationCenter::notificationPosted, &receiver,
                     [&seen, &prefix](const QString &name, const QVariantMap &info) {
                         if (name.startsWith(prefix))
                             seen.append({name, info});
                     });

    const QVariantMap info{{QStringLiteral("message"), QStringLiteral("signed in")},
                           {QStringLiteral("count"), 3},
                           {QStringLiteral("nested"), QVariantMap{{QStringLiteral("on"), true}}}};
    ASSERT_TRUE(center->postNotificationName(first, info)) << center->lastError().toStdString();
    ASSERT_TRUE(center->postNotificationName(second));
    ASSERT_TRUE(waitForCondition([&seen] { return seen.size() >= 2; }));
    QStringList names;
    for (const auto &notification : seen)
        names << notification.first;
    ASSERT_EQ(names.size(), 2) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(seen.at(0).first, first);
    EXPECT_EQ(seen.at(0).second.value(QStringLiteral("message")).toString(), QStringLiteral("signed in"));
    EXPECT_EQ(seen.at(0).second.value(QStringLiteral("count")).toInt(), 3);
    EXPECT_TRUE(seen.at(0).second.value(QStringLiteral("nested")).toMap().value(QStringLiteral("on")).toBool());
    EXPECT_EQ(seen.at(1).first, second);
    EXPECT_TRUE(seen.at(1).second.isEmpty());
}

TEST(DistributedNotificationCenter, AnotherProgramsNotificationIsObserved)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    // A second connection plays the other program.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other-program"));
    ASSERT_TRUE(other.isConnected());
    QStringList names;
    QObject receiver;
    QObject::connect(DistributedNotificationCenter::defaultCenter(), &DistributedNotificationCenter::notificationPosted,
                     &receiver, [&names](const QString &name, const QVariantMap &) { names << name; });
    QDBusMessage signal =
        QDBusMessage::createSignal(QLatin1String(DistributedNotificationCenter::kPath),
                                   QLatin1String(DistributedNotificationCenter::kInterface),
                                   QLatin1String(DistributedNotificationCenter::kSignal));
    const QString name = QStringLiteral("SessionEventsTest%1.FDAOpenFromOrvane").arg(QCoreApplication::applicationPid());
    signal << name << QString() << QVariantMap();
    ASSERT_TRUE(other.send(signal));
    EXPECT_TRUE(waitForCondition([&names, &name] { return names.contains(name); }));
    QDBusConnection::disconnectFromBus(QStringLiteral("other-program"));
}

TEST(MountWatcher, ReportsMountsAndUnmountsOfUserVolumes)
{
    QTemporaryDir dir;
    MountTableFixture table(dir.path());
    table.addDisk(QStringLiteral("/"), QStringLiteral("ext4"), MountTableFixture::Bus::Nvme, false);
    table.install();
    platform::MountWatcher watcher;
    QStringList events;
    QObject::connect(&watcher, &platform::MountWatcher::volumeDidMount, [&events](const QVariantMap &info) {
        events << QStringLiteral("mount ") + info.value(QStringLiteral("NSDevicePath")).toString();
    });
    QObject::connect(&watcher, &platform::MountWatcher::volumeDidUnmount, [&events](const QVariantMap &info) {
        events << QStringLiteral("unmount ") + info.value(QStringLiteral("NSDevicePath")).toString();
    });

    const QString disk = dir.path() + QStringLiteral("/Volumes/Disk");
    table.addDisk(disk, QStringLiteral("exfat"), MountTableFixture::Bus::Usb, true);
    table.addPseudo(dir.path() + QStringLiteral("/proc"), QStringLiteral("proc"));
    table.install();
    ASSERT_TRUE(waitForCondition([&events] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList{QStringLiteral("mount ") + disk});

    events.clear();
    table.remove(disk);
    table.install();
    ASSERT_TRUE(waitForCondition([&events] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList{QStringLiteral("unmount ") + disk});
}

TEST(SessionWatcher, SessionManagerSignalsBecomeSessionEvents)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    // A second connection plays the session manager on the session bus.
    QDBusConnection manager =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("session-manager"));
    ASSERT_TRUE(manager.isConnected());
    ASSERT_TRUE(manager.registerService(QLatin1String(platform::SessionWatcher::kService)));

    platform::SessionWatcher watcher(QDBusConnection::sessionBus());
    ASSERT_TRUE(watcher.isWatching()) << watcher.problem().toStdString();
    QStringList events;
    QObject::connect(&watcher, &platform::SessionWatcher::willPowerOff, [&events] { events << "power-off"; });
    QObject::connect(&watcher, &platform::SessionWatcher::sessionDidResignActive, [&events] { events << "resign"; });
    QObject::connect(&watcher, &platform::SessionWatcher::sessionDidBecomeActive, [&events] { events << "active"; });

    const auto shutdown = [&manager](bool start) {
        QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(platform::SessionWatcher::kManagerPath),
                                                         QLatin1String(platform::SessionWatcher::kManagerInterface),
                                                         QStringLiteral("PrepareForShutdown"));
        signal << start;
        return manager.send(signal);
    };
    const auto changed = [&manager](const QString &interface, const QVariantMap &properties) {
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1/session/_31"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"),
                                       QStringLiteral("PropertiesChanged"));
        signal << interface << properties << QStringList();
        return manager.send(signal);
    };
    const QString session = QLatin1String(platform::SessionWatcher::kSessionInterface);
    // A cancelled shutdown, another interface and another property say nothing.
    ASSERT_TRUE(shutdown(false));
    ASSERT_TRUE(changed(QStringLiteral("org.freedesktop.login1.User"), {{"Active", false}}));
    ASSERT_TRUE(changed(session, {{"IdleHint", true}}));
    ASSERT_TRUE(changed(session, {{"Active", false}}));
    ASSERT_TRUE(changed(session, {{"Active", true}}));
    ASSERT_TRUE(shutdown(true));
    ASSERT_TRUE(waitForCondition([&events] { return events.size() >= 3; }));
    EXPECT_EQ(events, (QStringList{"resign", "active", "power-off"}));
    manager.unregisterService(QLatin1String(platform::SessionWatcher::kService));
    QDBusConnection::disconnectFromBus(QStringLiteral("session-manager"));
}

TEST(SessionWatcher, WithoutASessionManagerSaysWhy)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    if (QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QLatin1String(platform::SessionWatcher::kService)))
        GTEST_SKIP() << "a session manager runs on the session bus";
    platform::SessionWatcher watcher(QDBusConnection::sessionBus());
    EXPECT_FALSE(watcher.isWatching());
    EXPECT_FALSE(watcher.problem().isEmpty());
}

} // namespace
