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

// Views that record what the main controller asks of them.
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

using RecordingBackupView = RecordingView<BackupViewController>;
using RecordingLocalBackupView = RecordingView<LocalBackupViewController>;

struct RecordingRemoteView : RecordingView<RemoteViewController> {
    QList<QVariantMap> versionProgress;
    void didReceiveOperationProgressForVersion(const QVariantMap &message) override { versionProgress.append(message); }
};

// The recording views put into a real main controller without start-up, and
// what else of its surroundings a test looks at: the typed daemon messages as
// the daemon client reads them, the monitor's starts, and the questions
// (those of the views declined, notices acknowledged).
struct RecordingSurroundings {
    RecordingBackupView *backup = new RecordingBackupView;
    RecordingRemoteView *remote = new RecordingRemoteView;
    RecordingLocalBackupView *local = new RecordingLocalBackupView;
    RestoresetViewController *restoreSet = new RestoresetViewController;
    QList<DaemonMessage> typed;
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
        QObject::connect(&controller.daemon(), &DaemonClient::message, &context,
                         [this](const DaemonMessage &message) { typed.append(message); });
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
