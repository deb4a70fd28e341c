#pragma once

#include "DaemonStandIn.h"
#include "EventLoopWait.h"
#include "FakeSession.h"
#include "NotificationListener.h"
#include "SchedulerTestSupport.h"
#include "TestEnvironment.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "platform/PropertyList.h"
#include "session/SessionValues.h"
#include "settings/SettingsViewController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

// The settings pane on the fake session, its daemon link connected to a
// DaemonStandIn, signed in as the storage account "alice" by this test
// program's user; the clock stands where a test puts it.
class SettingsPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        console = signInAsAlice();
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("alice"));
        HCUtility::setUserTypeWithDedupState(false);
        ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
        session.daemon().connectToDaemon();
        ASSERT_TRUE(daemon.waitForClient());
        ASSERT_TRUE(waitForCondition([this] { return session.daemon().connected(); }));
        // Waiting for the first ping before clearing keeps it out of the test's messages. The
        // result is not asserted, so a ping that stays away does not fail the set-up.
        waitForCondition([this] { return !daemon.receivedOfType(QStringLiteral("PingMessage")).isEmpty(); }, 2000);
        daemon.clearReceived();
        session.markChannelsOnDaemonLink();
        pane = new SettingsViewController;
        pane->setSession(&session);
        // The member is read at each call, so a test may move the clock after set-up.
        pane->setClock([this] { return clock; });
    }
    void TearDown() override
    {
        // This also runs when an assertion ended the set-up early; the pane is then still null,
        // which delete accepts.
        delete pane;
        // This state is static and outlives the fixture, so a test that turned it on must not pass
        // it to the next.
        HCUtility::setUserTypeWithDedupState(false);
        signOutAlice();
    }

    static QString applicationFile(int number) { return SessionValues::applicationFile(number); }
    static QString settingsPath() { return applicationFile(ApplicationFile::AppDefaultSettings); }
    static QString keyPath(const QString &key) { return SessionValues::keyPath(key, QStringLiteral("alice")); }
    static void write(const QString &path, const QVariantMap &content)
    {
        // A failed assertion leaves only this helper; the calling test goes on.
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(platform::PropertyList::write(path, content));
    }
    static QVariantMap read(const QString &path) { return platform::PropertyList::readDictionary(path); }
    static QVariantMap aliceSettings() { return read(settingsPath()).value(QStringLiteral("alice")).toMap(); }
    static QByteArray bytes(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened gives the same empty result as an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeBytes(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    static int mode(const QString &path)
    {
        struct stat info {};
        // The mask drops the file type: 0100660 becomes 0660. A failed stat gives -1, which no
        // mode equals.
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    }
    // A device record for this computer, as the sign-in leaves it.
    static void writeDevice(const QString &wrappedId = QStringLiteral("abcdDEVICE01wxyz"))
    {
        write(applicationFile(ApplicationFile::DeviceInfoPath),
              {{QStringLiteral("device_id"), wrappedId}, {QStringLiteral("server_root"), QStringLiteral("/root1")}});
    }
    // What the daemon received from the pane, in order: channels asked of
    // the session appear among them as "RemoteManage" markers.
    QList<QVariantMap> sentToDaemon()
    {
        // Messages are handed over once, so a call whose result is ignored discards earlier
        // traffic.
        return daemon.settledMessages(
            [this](const QVariantMap &marker) { session.daemon().sendDataTag(marker, 0); });
    }
    // The data of the messages of one type the daemon received.
    QList<QVariantMap> sentDataOfType(const QString &type)
    {
        QList<QVariantMap> found;
        // This uses up the messages of other types too; to check several types, call
        // sentToDaemon() once and filter its list.
        for (const QVariantMap &message : sentToDaemon()) {
            if (message.value(QStringLiteral("type")) == type)
                found << message.value(QStringLiteral("data")).toMap();
        }
        return found;
    }
    static QStringList typesOf(const QList<QVariantMap> &messages)
    {
        QStringList types;
        for (const QVariantMap &message : messages) {
            QString type = message.value(QStringLiteral("type")).toString();
            // The link's own health checks are not the pane's.
            if (type == QLatin1String("PingMessage"))
                continue;
            // A marker for the channel "Settings" becomes "RemoteManage:Settings", so the order of
            // channels can be compared as plain strings.
            if (type == QLatin1String("RemoteManage"))
                type += QLatin1Char(':')
                        + message.value(QStringLiteral("data")).toMap().value(QStringLiteral("ChannelType")).toString();
            types << type;
        }
        return types;
    }

    // Members are destroyed in reverse order, so the environment outlasts the daemon and the
    // session.
    TestEnvironment env;
    DaemonStandIn daemon;
    FakeSession session;
    SettingsViewController *pane = nullptr;
    QString console;
    QDateTime clock{QDate(2026, 6, 3), QTime(9, 30, 15)};
};
