// Events of the user's session: notifications between programs over the
// session bus, and volumes mounted and unmounted.

#include "EventLoopWait.h"
#include "LogindStandIn.h"
#include "MountTableFixture.h"
#include "NotificationListener.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/MountWatcher.h"
#include "platform/SessionWatcher.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The parent of a process, from its stat line ("pid (name) state ppid ...").
pid_t parentOf(pid_t pid)
{
    // A process that has gone, or whose file cannot be read, gives -1, which matches no real
    // process id.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The name may itself hold blanks and parentheses, so the split starts after the last ")" and
    // the blank behind it. From "12 (a) b) S 7 ..." this leaves "S 7 ...", where field 0 is the
    // state and field 1 the parent.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? pid_t(fields.at(1).toInt()) : -1;
}

} // namespace

// Names registered and notifications posted by one test must not reach
// another running at the same time: each test program starts a bus of its own.
TEST(SessionBus, EachTestProgramHasABusOfItsOwn)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "no session bus of the test's own";
    // This name belongs to the bus itself, so the answer is the process id of the bus daemon.
    const QDBusReply<uint> daemon = bus.interface()->servicePid(QStringLiteral("org.freedesktop.DBus"));
    ASSERT_TRUE(daemon.isValid()) << daemon.error().message().toStdString();
    // A bus that belongs to the desktop or to another test program would have a different parent,
    // so this catches a test that joined a shared bus by mistake.
    EXPECT_EQ(parentOf(pid_t(daemon.value())), ::getpid());
}

namespace {

using platform::DistributedNotificationCenter;

TEST(DistributedNotificationCenter, PostedNotificationReachesObserversWithItsUserInfo)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus of the test's own";
    DistributedNotificationCenter *center = DistributedNotificationCenter::defaultCenter();
    // Names of this process only, and only those are counted.
    const QString prefix = QStringLiteral("SessionEventsTest%1.").arg(QCoreApplication::applicationPid());
    const QString first = prefix + QStringLiteral("LoginSuccessForThinClient");
    const QString second = prefix + QStringLiteral("setRemoteManage");
    QList<QPair<QString, QVariantMap>> seen;
    // The center outlives this test, while the lambda refers to local variables. Tying the
    // connection to this object ends it when the test returns; being declared after the list, the
    // object also goes first.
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
    // Delivery needs the event loop, so the posts above have not been heard until this wait lets
    // it run.
    ASSERT_TRUE(waitForCondition([&seen] { return seen.size() >= 2; }));
    // Each arrives once with its own user info; the bus gives no order
    // between two signals that a test could rely on here.
    QMap<QString, QVariantMap> byName;
    for (const auto &notification : seen)
        byName.insert(notification.first, notification.second);
    // The map keeps one entry per name and would hide a notification that came twice; the size of
    // the list shows it.
    ASSERT_EQ(seen.size(), 2);
    // QMap sorts its keys, and "L" comes before "s", so the expected order does not depend on
    // which signal arrived first.
    ASSERT_EQ(byName.keys(), QStringList({first, second}));
    const QVariantMap firstInfo = byName.value(first);
    EXPECT_EQ(firstInfo.value(QStringLiteral("message")).toString(), QStringLiteral("signed in"));
    EXPECT_EQ(firstInfo.value(QStringLiteral("count")).toInt(), 3);
    // The nested map has to survive the bus as a map, not only the plain values beside it.
    EXPECT_TRUE(firstInfo.value(QStringLiteral("nested")).toMap().value(QStringLiteral("on")).toBool());
    EXPECT_TRUE(byName.value(second).isEmpty());
}

TEST(DistributedNotificationCenter, AnotherProgramsNotificationIsObserved)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus of the test's own";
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
    // The order of the arguments is part of the message: name, object, user info. Observers on
    // this side match signals from other programs by it, so a change here has to be made together
    // with the sending code.
    signal << name << QString() << QVariantMap();
    ASSERT_TRUE(other.send(signal));
    // Looks for this name only, since other notifications may be heard on the same center.
    EXPECT_TRUE(waitForCondition([&names, &name] { return names.contains(name); }));
    // The connection is kept under its name by Qt, so it has to be removed by that name.
    QDBusConnection::disconnectFromBus(QStringLiteral("other-program"));
}

// What the bus cannot carry unchanged is refused with its reason before it
// is marshalled: bytes over what a message holds (the bus library would
// abort the process), a text holding a NUL (cut) or half a surrogate pair
// (sent with "?" in its place), lists nested deeper than the bus allows (it
// would drop this process's connection). Nothing of it arrives, and the
// notifications after it do.
TEST(DistributedNotificationCenter, WhatTheBusCannotCarryUnchangedIsRefusedAndNothingOfItArrives)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus of the test's own";
    NotificationListener listener;
    // The listener's match rule travels ahead of this round trip.
    QDBusConnection::sessionBus().interface()->isServiceRegistered(QDBusConnection::sessionBus().baseService());
    const QString prefix = QStringLiteral("SessionEventsTest%1.").arg(QCoreApplication::applicationPid());
    const QString nul = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
    const QString highAlone = QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y");
    const QString lowAlone = QStringLiteral("x") + QChar(0xDC00);
    QVariant deep = QStringLiteral("leaf");
    // Wraps the text in 40 lists, one inside the other, so the innermost value is reached only
    // after 40 steps.
    for (int level = 0; level < 40; ++level)
        deep = QVariantList{deep};
    // Puts each kind of fault in the places where a text can travel: the name, the object, a key
    // and a value. The byte array is 140 << 20, or 146800640 bytes, while a D-Bus message may hold
    // 134217728. Entries that share the name "object" or "value" are told apart by the case name
    // in the trace.
    const struct {
        const char *name;
        QString notification;
        QString object;
        QVariantMap userInfo;
    } cases[] = {
        {"a name holding a NUL", prefix + nul, {}, {}},
        {"a name with a high surrogate alone", prefix + highAlone, {}, {}},
        {"an object holding a NUL", prefix + "object", nul, {}},
        {"an object with a low surrogate alone", prefix + "object", lowAlone, {}},
        {"a value holding a NUL", prefix + "value", {}, {{"message", nul}}},
        {"a value with a high surrogate alone", prefix + "value", {}, {{"message", highAlone}}},
        {"a key with a low surrogate alone", prefix + "key", {}, {{lowAlone, 1}}},
        {"140 MiB of bytes", prefix + "bytes", {}, {{"data", QByteArray(140 << 20, 'b')}}},
        {"lists nested too deep", prefix + "deep", {}, {{"deep", deep}}},
    };
    DistributedNotificationCenter *center = DistributedNotificationCenter::defaultCenter();
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // The static post takes an object and reports through its last argument, so it can run
        // each of the cases.
        EXPECT_FALSE(DistributedNotificationCenter::post(c.notification, c.object, c.userInfo, &error));
        EXPECT_FALSE(error.isEmpty());
        // postNotificationName has no parameter for an object, so a case whose fault lies there
        // would be posted as a good notification and arrive.
        if (c.object.isEmpty()) {
            EXPECT_FALSE(center->postNotificationName(c.notification, c.userInfo));
            // Both ways of posting must give the same reason for the same fault.
            EXPECT_EQ(center->lastError(), error);
        }
        // A good notification follows each refused one, numbered "after 1", "after 2" and so on.
        // Waiting for it shows that the connection survived the refusal, and at which case it
        // broke if it did not.
        const QString after = prefix + QStringLiteral("after %1").arg(++index);
        ASSERT_TRUE(DistributedNotificationCenter::post(after, QStringLiteral("object"), {{"message", "fine"}}, &error))
            << error.toStdString();
        ASSERT_TRUE(waitForCondition([&] { return !listener.seenNamed(after, QStringLiteral("object")).isEmpty(); }));
    }
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    // Goes through what was heard during the whole test. Names with this prefix may only be the
    // "after" ones with their own user info, so a refused notification that came through, even cut
    // or altered, fails here.
    for (const NotificationListener::Seen &seen : std::as_const(listener.seen)) {
        if (seen.name.startsWith(prefix)) {
            EXPECT_TRUE(seen.name.startsWith(prefix + QStringLiteral("after "))) << seen.name.toStdString();
            EXPECT_EQ(seen.info, (QVariantMap{{"message", "fine"}}));
        }
    }
}

TEST(MountWatcher, ReportsMountsAndUnmountsOfUserVolumes)
{
    QTemporaryDir dir;
    MountTableFixture table(dir.path());
    table.addDisk(QStringLiteral("/"), QStringLiteral("ext4"), MountTableFixture::Bus::Nvme, false);
    // The table has to be in place before the watcher is made, because what is mounted at that
    // time is its starting point and is not reported.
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
    // The proc mount is added in the same change as the disk, so the watcher sees both at once and
    // has to leave this one out.
    table.addPseudo(dir.path() + QStringLiteral("/proc"), QStringLiteral("proc"));
    table.install();
    ASSERT_TRUE(waitForCondition([&events] { return !events.isEmpty(); }));
    // The whole list is compared, so a second report of the disk or one for the proc mount would
    // fail the test.
    EXPECT_EQ(events, QStringList{QStringLiteral("mount ") + disk});

    events.clear();
    // Taking the disk out of the table is not enough; the watcher can only notice the change after
    // the install that follows.
    table.remove(disk);
    table.install();
    ASSERT_TRUE(waitForCondition([&events] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList{QStringLiteral("unmount ") + disk});
}

TEST(SessionWatcher, SessionManagerSignalsBecomeSessionEvents)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus of the test's own";
    // A second connection plays the session manager on the session bus.
    QDBusConnection manager =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("session-manager"));
    ASSERT_TRUE(manager.isConnected());
    // The name must be taken before the watcher is built, since a watcher that finds no session
    // manager is not watching.
    ASSERT_TRUE(manager.registerService(QLatin1String(platform::SessionWatcher::kService)));

    // The bus is passed in, which lets the test use its own session bus where the real session
    // manager is on the system bus.
    platform::SessionWatcher watcher(QDBusConnection::sessionBus());
    ASSERT_TRUE(watcher.isWatching()) << watcher.problem().toStdString();
    QStringList events;
    QObject::connect(&watcher, &platform::SessionWatcher::willPowerOff, [&events] { events << "power-off"; });
    QObject::connect(&watcher, &platform::SessionWatcher::sessionDidResignActive, [&events] { events << "resign"; });
    QObject::connect(&watcher, &platform::SessionWatcher::sessionDidBecomeActive, [&events] { events << "active"; });

    // The argument is true when a shutdown begins and false when it has been called off; send only
    // says that the signal was handed to the connection.
    const auto shutdown = [&manager](bool start) {
        QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(platform::SessionWatcher::kManagerPath),
                                                         QLatin1String(platform::SessionWatcher::kManagerInterface),
                                                         QStringLiteral("PrepareForShutdown"));
        signal << start;
        return manager.send(signal);
    };
    // Follows the standard signal for changed properties: the interface, the properties with their
    // new values, and the names of those whose value is not sent, here none.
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
    // These signals are not waited for, because nothing should come of them. An event from one of
    // them would appear as an extra entry in the comparison at the end.
    ASSERT_TRUE(changed(session, {{"IdleHint", true}}));
    // Each event is awaited before the next signal: under load the signals
    // of this test have been seen handed on out of order.
    ASSERT_TRUE(changed(session, {{"Active", false}}));
    ASSERT_TRUE(waitForCondition([&events] { return events.size() >= 1; }));
    ASSERT_TRUE(changed(session, {{"Active", true}}));
    ASSERT_TRUE(waitForCondition([&events] { return events.size() >= 2; }));
    ASSERT_TRUE(shutdown(true));
    ASSERT_TRUE(waitForCondition([&events] { return events.size() >= 3; }));
    // Compares the complete list, which covers the order of the three events and the silence of
    // the signals sent before them.
    EXPECT_EQ(events, (QStringList{"resign", "active", "power-off"}));
    // Gives the name back, because later tests in this program need a bus without a session
    // manager.
    manager.unregisterService(QLatin1String(platform::SessionWatcher::kService));
    QDBusConnection::disconnectFromBus(QStringLiteral("session-manager"));
}

// Power-off waits while the program holds its delay lock; a power-off
// called off is told, so that the lock can be taken again.
TEST(SessionWatcher, ADelayLockHoldsPowerOffUntilReleased)
{
    LogindStandIn logind;
    ASSERT_TRUE(logind.isRegistered());
    platform::SessionWatcher watcher(QDBusConnection::sessionBus());
    // The lock is asked for through the same watcher that listens for signals, so it has to have
    // found the session manager first.
    ASSERT_TRUE(watcher.isWatching()) << watcher.problem().toStdString();
    int cancelled = 0;
    QObject::connect(&watcher, &platform::SessionWatcher::powerOffCancelled, [&cancelled] { ++cancelled; });

    EXPECT_TRUE(watcher.takeDelayLock(QStringLiteral("Stopping the backups")));
    // Asking again while a lock is held succeeds without taking another. The checks below show one
    // lock and one call, still with the first reason, so a single release is enough.
    EXPECT_TRUE(watcher.takeDelayLock(QStringLiteral("again")));
    EXPECT_TRUE(watcher.holdsDelayLock());
    EXPECT_EQ(logind.heldLocks(), 1);
    // The parts are what is held up, who holds it, why, and the kind of lock; "delay" puts the
    // shutdown off for a while where "block" would forbid it.
    EXPECT_EQ(logind.inhibitCalls(),
              QStringList{"shutdown|" + QCoreApplication::applicationName() + "|Stopping the backups|delay"});

    watcher.releaseDelayLock();
    EXPECT_FALSE(watcher.holdsDelayLock());
    // The watcher drops its lock at once, but the other side learns of it through the event loop,
    // so this has to be awaited.
    EXPECT_TRUE(waitForCondition([&logind] { return logind.heldLocks() == 0; }));

    // False means that the shutdown will not take place, which the watcher passes on as
    // powerOffCancelled.
    ASSERT_TRUE(logind.announcePowerOff(false));
    EXPECT_TRUE(waitForCondition([&cancelled] { return cancelled == 1; }));
}

TEST(SessionWatcher, WithoutASessionManagerTakesNoLock)
{
    platform::SessionWatcher watcher(QDBusConnection::sessionBus());
    // The failure has to show in the result and leave no lock behind, so that a caller does not
    // believe the shutdown will wait for it.
    EXPECT_FALSE(watcher.takeDelayLock(QStringLiteral("Stopping the backups")));
    EXPECT_FALSE(watcher.holdsDelayLock());
}

TEST(SessionWatcher, WithoutASessionManagerSaysWhy)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus of the test's own";
    // The test's own bus: nothing else registers the session manager on it.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(
        QLatin1String(platform::SessionWatcher::kService)));
    platform::SessionWatcher watcher(QDBusConnection::sessionBus());
    EXPECT_FALSE(watcher.isWatching());
    // The reason is kept in the watcher, because a constructor has no result through which to
    // report it.
    EXPECT_FALSE(watcher.problem().isEmpty());
}

} // namespace
