#pragma once

#include "EventLoopWait.h"
#include "QuestionClicks.h"
#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "backup/DedupBackupContainerViewController.h"
#include "backupset/NetworkDriveBackupSetViewController.h"
#include "daemonlink/DaemonMessage.h"
#include "session/DaemonClient.h"
#include "localbackup/LocalBackupViewController.h"
#include "restore/RemoteViewController.h"
#include "restore/RestoresetViewController.h"
#include "restore/SearchViewController.h"
#include "restore/TrashDeduplicationViewController.h"
#include "restore/TrashViewController.h"
#include "settings/SettingsViewController.h"
#include "shell/OVMainController.h"
#include "shell/OVTabViewController.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// The real backup, local, restore and restore-set views put into a real main
// controller without start-up, and what else of its surroundings a test looks
// at: the steps it takes toward the views, the typed
// daemon messages as the daemon client reads them, the core operations it
// reports as not sent, the monitor's starts, and the questions (those of the
// views declined, notices acknowledged).
struct RecordingSurroundings {
    BackupViewController *backup = new BackupViewController;
    RemoteViewController *remote = new RemoteViewController;
    LocalBackupViewController *local = new LocalBackupViewController;
    RestoresetViewController *restoreSet = new RestoresetViewController;
    QStringList steps;
    QList<DaemonMessage> typed;
    QList<QVariantMap> notSent;
    int monitorLaunches = 0;
    QStringList alerts;
    QuestionClicks viewClicks{QuestionClicks::declining()};
    QObject context;

    explicit RecordingSurroundings(OVMainController &controller)
    {
        controller.setMBackupViewController(backup);
        controller.setMRemoteViewController(remote);
        controller.setMLocalBackupViewController(local);
        restoreSet->setParent(remote);
        remote->setRestoresetViewController(restoreSet);
        controller.setMTabViewController(new OVTabViewController);
        controller.setSettingsViewController(new SettingsViewController);
        controller.setMLoginViewController(new LoginViewController);
        controller.setLoggedInprofileName(QStringLiteral("tester"));
        controller.neighbours.startMonitor = [this] {
            ++monitorLaunches;
            return true;
        };
        controller.neighbours.question = [this](const QString &message, const QString &, const QStringList &buttons) {
            alerts.append(message);
            return viewClicks.answer(message, buttons);
        };
        QObject::connect(&controller, &OVMainController::stepTaken, &context,
                         [this](const QString &step) { steps.append(step); });
        QObject::connect(&controller.daemon(), &DaemonClient::message, &context,
                         [this](const DaemonMessage &message) { typed.append(message); });
        QObject::connect(&controller.daemon(), &DaemonClient::coreOperationNotSent, &context,
                         [this](const QVariantMap &operation, const QString &) { notSent.append(operation); });
    }

    // The progress types handed to a view ("backup", "local", "remote"), in
    // order; the restore view's version progress comes through its own member.
    QList<int> progressTo(const QString &view,
                          const QString &member = QStringLiteral("didReceiveOperationProgress")) const
    {
        QList<int> types;
        const QString prefix = view + QLatin1Char('.') + member + QLatin1Char(':');
        for (const QString &step : steps) {
            if (step.startsWith(prefix))
                types.append(step.mid(prefix.size()).toInt());
        }
        return types;
    }
    int count(const QString &step) const { return int(steps.count(step)); }
    // The steps toward one view ("remote"), in order.
    QStringList stepsToward(const QString &view) const
    {
        QStringList toward;
        for (const QString &step : steps) {
            if (step.startsWith(view + QLatin1Char('.')))
                toward.append(step);
        }
        return toward;
    }
};

#include "DaemonStandIn.h"
#include "TestEnvironment.h"
#include "foundation/config/User.h"

#include <gtest/gtest.h>

// A main controller linked to the daemon stand-in, signed in as "alice".
class LinkedControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        User::sharedUser()->setUserName(QStringLiteral("alice"));
        User::sharedUser()->setZarnUser(true);
        User::sharedUser()->setMIsSubAccount(false);
        User::sharedUser()->setIsNewDBZarnUser(false);
        ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
        controller.setReconnectBackoff(20, 80);
    }
    void TearDown() override { User::sharedUser()->setUserName(QString()); }

    // Connects and takes the first "PingMessage" off the record.
    void link()
    {
        controller.connectToDaemon();
        ASSERT_TRUE(waitForPings(1));
        ASSERT_TRUE(waitForCondition([this] { return controller.connected(); }));
        daemon.clearReceived();
    }

    bool waitForPings(int count)
    {
        return waitForCondition(
            [this, count] { return daemon.receivedOfType(QStringLiteral("PingMessage")).size() >= count; });
    }

    static QVariantMap progress(int type, int kind, int progressType = 0, const QString &user = QStringLiteral("alice"))
    {
        return {{QStringLiteral("type"), QStringLiteral("operationProgress")},
                {QStringLiteral("userName"), user},
                {QStringLiteral("operationType"), type},
                {QStringLiteral("operationDetailedType"), kind},
                {QStringLiteral("operationStartType"), 0},
                {QStringLiteral("progressType"), progressType}};
    }

    TestEnvironment env;
    DaemonStandIn daemon;
    OVMainController controller;
    RecordingSurroundings recorded{controller};
};
