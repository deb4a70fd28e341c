#pragma once

#include "DaemonStandIn.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "EventLoopWait.h"
#include "QuestionClicks.h"
#include "TestAccount.h"
#include "TestEnvironment.h"

#include "account/LoginViewController.h"
#include "ui/BackupSummaryPanel.h"
#include "backup/BackupViewController.h"
#include "backup/DedupBackupContainerViewController.h"
#include "ui/ProgressViewController.h"
#include "backupset/ExcludeViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "localbackup/LocalBackupViewController.h"
#include "session/OnlineLogController.h"
#include "platform/ConsoleUser.h"
#include "platform/PropertyList.h"
#include "session/DaemonClient.h"
#include "session/Quota.h"
#include "settings/SchedulerController.h"
#include "settings/SettingsViewController.h"
#include "shell/OVMainController.h"
#include "shell/OVTabViewController.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

// The dictionary with the keys of more added or replaced.
inline QVariantMap merged(QVariantMap base, const QVariantMap &more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// One question of the main controller's question panel.
struct Question {
    QString message;
    QString title;
    QStringList buttons;
};

// What the backup view hands its panel, recorded from the panel's signals.
struct PanelRecord {
    QStringList calls;
    void listen(ProgressViewController *panel)
    {
        QObject::connect(panel, &ProgressViewController::fieldSet, panel,
                         [this](const QString &field, const QString &text) { calls.append(field + QLatin1Char(':') + text); });
        QObject::connect(panel, &ProgressViewController::operationStarted, panel,
                         [this] { calls.append(QStringLiteral("onOperationStart")); });
    }
    QStringList callsNamed(const QString &name) const
    {
        QStringList found;
        for (const QString &call : calls) {
            if (call == name || call.startsWith(name + QLatin1Char(':')))
                found.append(call);
        }
        return found;
    }
    QString last(const QString &name) const
    {
        const QStringList found = callsNamed(name);
        return found.isEmpty() ? QStringLiteral("<none>") : found.last();
    }
};

// What the backup view asks of the shell and the views beside it, recorded
// from its signals in place of the shell's own handling (the tab list, the
// sign-in and the device check are not part of these tests). The rest stays
// wired to the real main controller.
struct TabRequests {
    QStringList calls;
    // The main controller's full-disk-access check timer, as the tab asks for it.
    int timerStarts = 0;
    int timerStops = 0;
    // The tab area's Full Disk Access warning controls, shown or hidden.
    QList<bool> fdaControlsShown;

    void listen(BackupViewController *view, QObject *shell)
    {
        using View = BackupViewController;
        const auto take = [&](auto signal, auto record) {
            QObject::disconnect(view, signal, shell, nullptr);
            QObject::connect(view, signal, view, record);
        };
        const auto note = [this](const char *call) { return [this, call] { calls.append(QLatin1String(call)); }; };
        take(&View::displaySchedulerViewRequested, note("displaySchedulerView"));
        take(&View::upgradeRequested, note("upgrade"));
        take(&View::ShowAlertForEncryptionVerificationRequested, note("encryptionAlert"));
        take(&View::checkForDevicesAndSHowAdoptWindowIsLoginTimeRequested, note("deviceCheck"));
        take(&View::updateUserInfoWthAccountStatusRequested,
             [this](const QString &status) { calls.append("accountStatus:" + status); });
        take(&View::startFullDiskTimerRequested, [this] { ++timerStarts; });
        take(&View::stopFullDiskTimerRequested, [this] { ++timerStops; });
        take(&View::showFDAControlsOnTabViewRequested, [this](bool show) { fdaControlsShown.append(show); });
    }
    bool called(const QString &name) const { return calls.contains(name); }
};

// The backup view inside a main controller linked to the daemon stand-in,
// signed in as "Alice" on a storage-service account; another user, "tester",
// holds the screen, and the profile is this program's own user's.
class BackupTabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount();
        User::sharedUser()->setZarnUser(true);
        User::sharedUser()->setMAccountPlanType(QString());
        platform::ConsoleUser::setOverride(QStringLiteral("tester"));
        main.setLoggedInprofileName(HCUtility::currentConsoleUserName());
        main.setDelayScale(0);
        // The question panel answers by the titles of a script; once it runs
        // out, questions are declined and notices acknowledged. The monitor
        // is taken as started.
        main.neighbours.question = [this](const QString &message, const QString &title, const QStringList &buttons) {
            questions.append({message, title, buttons});
            return clicks.answer(message, buttons);
        };
        main.neighbours.startMonitor = [] { return true; };
        // The session record is the process's: no operation has started.
        OnlineLogController::SharedOnlineLogController()->setOperationStartTime(QString());
        tab = new BackupViewController;
        panel = new ProgressViewController;
        panelShown.listen(panel);
        local = new LocalBackupViewController;
        scheduler = new SchedulerController;
        settings = new SettingsViewController;
        adoptTab(tab);
        panel->setParent(tab);
        tab->setProgressViewController(panel);
        tab->setBackupsetViewController(new BackupsetViewController(tab));
        tab->setPageOpener([this](const QUrl &page) { pages.append(page); });
        main.setMLocalBackupViewController(local);
        main.setSchedulerController(scheduler);
        main.setSettingsViewController(settings);
        main.setMExcludeViewController(new ExcludeViewController);
        main.setMLoginViewController(new LoginViewController);
        main.setMTabViewController(new OVTabViewController);
        ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
        main.setReconnectBackoff(20, 80);
        main.connectToDaemon();
        ASSERT_TRUE(waitForCondition([this] { return main.connected(); }));
        ASSERT_TRUE(waitForCondition([this] { return !daemon.receivedOfType("PingMessage").isEmpty(); }));
        daemon.clearReceived();
        // The main controller hands each message on while it handles it;
        // these come after it.
        QObject::connect(&main.daemon(), &DaemonClient::progress, &main, [this] { ++handled; });
        QObject::connect(&main.daemon(), &DaemonClient::message, &main, [this] { ++handled; });
        panelShown.calls.clear();
    }
    void TearDown() override
    {
        platform::ConsoleUser::clearOverride();
        HCUtility::setUserTypeWithDedupState(false);
        User::sharedUser()->setMAccountPlanType(QString());
        User::sharedUser()->setUserName(QString());
    }

    // The main controller wires the tab; the requests recorded stay with the
    // test.
    void adoptTab(BackupViewController *view)
    {
        main.setMBackupViewController(view);
        requests.listen(view, &main);
        // Whether a scheduled backup of the user runs, as the test says.
        main.state().setScheduleBackupInProgressForUserQuery([this](const QString &) { return scheduledBackupRuns; });
    }
    // The account's quota file as the service leaves it; a total of 0
    // leaves no figures in it.
    void writeQuota(double used, double total)
    {
        const QString path =
            OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::UserDetailsPath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVariantMap details = platform::PropertyList::readDictionary(path);
        details.remove(QStringLiteral("USEDQUOTASIZE"));
        details.remove(QStringLiteral("TOTALQUOTASIZE"));
        ASSERT_TRUE(platform::PropertyList::write(path, details));
        main.quota().updateQuotaDetails({{"USEDQUOTASIZE", used}, {"TOTALQUOTASIZE", total}});
    }

    // The tab list's mini progress, as the backup view leaves it.
    OVTabViewController *tabs() { return main.tabViewController(); }
    QString miniPercentage() { return tabs()->mBackupMiniPercentage()->text(); }
    bool miniHidden() { return tabs()->mBackupMiniProgressBox()->isHidden(); }

    // The tab (or another backup view) inside a container of this size, in
    // this fixture's main controller.
    void embedInContainer(const QSize &size, BackupViewController *view = nullptr)
    {
        container = new DedupBackupContainerViewController;
        container->setDelegate(&main);
        container->setBackupViewController(view ? view : tab);
        OVMainController::handLocalBackupView(container, local);
        OVMainController::handScheduler(container, scheduler);
        main.setMDedupBackupContainerViewController(container);
        container->view()->resize(size);
    }
    // The container's deferred layout has run once a call queued after it
    // has.
    void settle()
    {
        bool done = false;
        QMetaObject::invokeMethod(container, [&done] { done = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(waitForCondition([&done] { return done; }));
    }

    // The sign-in details file: without it no core operation is sent.
    static void writeLoginDetails()
    {
        const QString path =
            OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LoginDetailsFilePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(platform::PropertyList::write(path, QVariantMap{{"Username", "Alice"}}));
    }
    // The saved online set.
    void writeOnlineSet(const QStringList &paths)
    {
        const QString path = env.root() + QStringLiteral("/home/OnlineSet.plist");
        QVariantList list;
        for (const QString &item : paths)
            list.append(item);
        ASSERT_TRUE(platform::PropertyList::write(path, list));
        tab->setMBackupSetFilePath(path);
    }

    // Every message the daemon has seen once a marker sent after them has
    // arrived: what is not there by then was never sent.
    QList<QVariantMap> settledMessages(const QString &type)
    {
        bool arrived = false;
        QList<QVariantMap> found;
        for (const QVariantMap &message :
             daemon.settledMessages([this](const QVariantMap &marker) { main.sendDataTag(marker, 0); }, &arrived)) {
            if (message.value("type") == type)
                found.append(message);
        }
        EXPECT_TRUE(arrived);
        return found;
    }
    QVariantMap nextCoreOperation()
    {
        EXPECT_TRUE(waitForCondition([this] { return !daemon.receivedOfType("clientCoreOperation").isEmpty(); }));
        const QList<QVariantMap> found = daemon.receivedOfType("clientCoreOperation");
        daemon.clearReceived();
        return found.isEmpty() ? QVariantMap() : found.first().value("data").toMap();
    }

    // An "operationProgress" of the online backup as the daemon sends it.
    static QVariantMap progress(int progressType, const QVariantMap &operationData = {}, int kind = 0)
    {
        return {{"type", "operationProgress"},
                {"userName", "Alice"},
                {"profileName", HCUtility::currentConsoleUserName()},
                {"operationType", 0},
                {"operationDetailedType", kind},
                {"operationStartType", 0},
                {"progressType", progressType},
                {"operationData", operationData}};
    }
    // Sends it through the link and waits until the main controller has
    // handled it.
    void deliver(const QVariantMap &message)
    {
        const int before = handled;
        daemon.send(message);
        ASSERT_TRUE(waitForCondition([&] { return handled > before; }));
    }

    QStringList questionTexts() const
    {
        QStringList texts;
        for (const Question &question : questions)
            texts.append(question.message);
        return texts;
    }

    TestEnvironment env;
    DaemonStandIn daemon;
    // The questions the main controller asked, in order.
    QList<Question> questions;
    QuestionClicks clicks{QuestionClicks::declining()};
    OVMainController main;
    BackupViewController *tab = nullptr;
    TabRequests requests;
    // Messages of the daemon the main controller has handled.
    int handled = 0;
    ProgressViewController *panel = nullptr;
    PanelRecord panelShown;
    LocalBackupViewController *local = nullptr;
    SchedulerController *scheduler = nullptr;
    bool scheduledBackupRuns = false;
    DedupBackupContainerViewController *container = nullptr; // embedInContainer
    SettingsViewController *settings = nullptr;
    QList<QUrl> pages;
};
