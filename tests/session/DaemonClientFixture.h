#pragma once

#include "DaemonStandIn.h"
#include "EventLoopWait.h"
#include "TestEnvironment.h"
#include "foundation/config/User.h"
#include "session/DaemonClient.h"
#include "session/SessionState.h"

#include <QList>
#include <QVariantMap>

#include <gtest/gtest.h>

// A DaemonClient of the signed-in "alice" (profile "tester") linked to the
// daemon stand-in; records what the client emits.
class DaemonClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        User::sharedUser()->setUserName(QStringLiteral("alice"));
        User::sharedUser()->setZarnUser(true);
        User::sharedUser()->setMIsSubAccount(false);
        User::sharedUser()->setIsNewDBZarnUser(false);
        session.loggedInProfileName = QStringLiteral("tester");
        ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
        // The pause between attempts starts at 20 ms and stops growing at 80, which keeps tests
        // that wait for several failures short.
        client.setReconnectBackoff(20, 80);
        QObject::connect(&client, &DaemonClient::progress, [this](const QVariantMap &m) { progress.append(m); });
        QObject::connect(&client, &DaemonClient::message, [this](const DaemonMessage &m) { typed.append(m); });
        QObject::connect(&client, &DaemonClient::coreOperationNotSent,
                         [this](const QVariantMap &operation, const QString &) { notSent.append(operation); });
        QObject::connect(&client, &DaemonClient::disconnected, [this] { ++disconnects; });
    }
    void TearDown() override { User::sharedUser()->setUserName(QString()); }

    // Connects and takes the first "PingMessage" off the record.
    void link()
    {
        client.connectToDaemon();
        ASSERT_TRUE(waitForPings(1));
        ASSERT_TRUE(waitForCondition([this] { return client.connected(); }));
        // With the first ping forgotten, a later waitForPings(1) can only be met by a new
        // connection's ping.
        daemon.clearReceived();
    }

    bool waitForPings(int count)
    {
        return waitForCondition(
            [this, count] { return daemon.receivedOfType(QStringLiteral("PingMessage")).size() >= count; });
    }

    static QVariantMap progressMessage(int type, int kind, int progressType = 0)
    {
        return {{QStringLiteral("type"), QStringLiteral("operationProgress")},
                {QStringLiteral("userName"), QStringLiteral("alice")},
                {QStringLiteral("operationType"), type},
                {QStringLiteral("operationDetailedType"), kind},
                {QStringLiteral("operationStartType"), 0},
                {QStringLiteral("progressType"), progressType}};
    }

    int totalRead() const { return int(progress.size() + typed.size()); }

    // Members are built in this order and destroyed in reverse, so the environment is there before
    // the client and outlives it.
    TestEnvironment env;
    DaemonStandIn daemon;
    SessionState session;
    DaemonClient client{session};
    QList<QVariantMap> progress;
    QList<DaemonMessage> typed;
    QList<QVariantMap> notSent;
    int disconnects = 0;
};
