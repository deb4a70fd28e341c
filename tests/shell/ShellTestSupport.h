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

// The restore view and its set record what the main controller asks of them
// until their own developer replaces them by the real views.
template <typename View> struct RecordingView : View {
    QList<QVariantMap> progress;
    QList<QVariantMap> failures;
    int resets = 0;
    void didReceiveOperationProgress(const QVariantMap &message) override { progress.append(message); }
    void didFailToSendCoreOperation(const QVariantMap &operation, const QString &message) override
    {
        failures.append(operation);
        View::didFailToSendCoreOperation(operation, message);
    }
    void resetView() override
    {
        ++resets;
        View::resetView();
    }
};

struct RecordingRemoteView : RecordingView<RemoteViewController> {
    QList<QVariantMap> versionProgress;
    void didReceiveOperationProgressForVersion(const QVariantMap &message) override { versionProgress.append(message); }
};

struct RecordingRestoreSet : RestoresetViewController {
    int updates = 0;
    void updateRestoreSet() override { ++updates; }
};

// The real backup and local views and the recording restore view put into a
// real main controller without start-up, and what else of its surroundings a
// test looks at: the steps it takes toward the views, the typed daemon
// messages as the daemon client reads them, the core operations it reports
// as not sent, the monitor's starts, and the questions (those of the views
// declined, notices acknowledged).
struct RecordingSurroundings {
    BackupViewController *backup = new BackupViewController;
    RecordingRemoteView *remote = new RecordingRemoteView;
    LocalBackupViewController *local = new LocalBackupViewController;
    RecordingRestoreSet *restoreSet = new RecordingRestoreSet;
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

    // The progress types handed to the backup or the local view ("backup",
    // "local"), in order.
    QList<int> progressTo(const QString &view) const
    {
        QList<int> types;
        const QString prefix = view + QStringLiteral(".didReceiveOperationProgress:");
        for (const QString &step : steps) {
            if (step.startsWith(prefix))
                types.append(step.mid(prefix.size()).toInt());
        }
        return types;
    }
    int count(const QString &step) const { return int(steps.count(step)); }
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
