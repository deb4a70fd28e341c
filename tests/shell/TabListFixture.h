#pragma once

#include "AlertPanelClicker.h"
#include "QuestionClicks.h"
#include "ServiceTestFiles.h"
#include "ShellTestSupport.h"
#include "TestEnvironment.h"
#include "UpgradeRequests.h"

#include "backupset/ExcludeViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/SettingsFile.h"
#include "foundation/config/User.h"
#include "platform/PropertyList.h"
#include "session/SessionValues.h"
#include "settings/NetworkViewController.h"
#include "settings/SchedulerController.h"
#include "settings/SettingsViewController.h"
#include "shell/TabLayout.h"
#include "sync/SyncViewController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <utility>

// The tab list against the real main controller and views.

// What the views were asked, in order, across all of them.
inline QStringList gCalls;

// The steps the tab list takes toward the real views, by the names the
// tests know them by; other steps are left out.
inline const QMap<QString, QString> kStepNames{
    {QStringLiteral("backup.showBackupProgress"), QStringLiteral("backup progress shown")},
    {QStringLiteral("backup.displayGuide:0"), QStringLiteral("backup guide off")},
    {QStringLiteral("backup.displayGuide:1"), QStringLiteral("backup guide on")},
    {QStringLiteral("backup.toggleProgressView:0"), QStringLiteral("backup panel shown")},
    {QStringLiteral("backup.toggleProgressView:1"), QStringLiteral("backup panel hidden")},
    {QStringLiteral("backup.onlineHelp"), QStringLiteral("backup help")},
    {QStringLiteral("container.showNetworkDriveBackupSet"), QStringLiteral("network drive set shown")},
    {QStringLiteral("local.showBackupProgress"), QStringLiteral("local progress shown")},
    {QStringLiteral("remote.showProgressView"), QStringLiteral("restore progress shown")},
    {QStringLiteral("remote.refresh:"), QStringLiteral("restore refresh")},
    {QStringLiteral("search.showProgressView"), QStringLiteral("search progress shown")},
    {QStringLiteral("trash.showProgressView"), QStringLiteral("trash progress shown")},
    {QStringLiteral("dedupTrash.showProgressView"), QStringLiteral("dedup trash progress shown")},
    {QStringLiteral("exclude.loadExcludeSet"), QStringLiteral("exclusions reloaded")},
    {QStringLiteral("network.loadPrefrences"), QStringLiteral("bandwidth reloaded")},
    {QStringLiteral("sync.updateSyncViewWithState:hideDisablebutton"), QStringLiteral("sync hideDisablebutton")},
    {QStringLiteral("sync.onlineHelp"), QStringLiteral("sync help")},
    {QStringLiteral("settings.updateMPCName"), QStringLiteral("settings name pushed")},
};

// The real settings pane; what it loads and saves is read from its file.
using TabSettings = SettingsViewController;

// The real scheduler; its save is told by the saved-changes box it asks for.
using TabScheduler = SchedulerController;

// The real restore view; the tab list reports its progress panel and
// refresh as steps.
using TabRemote = RemoteViewController;

enum class Account { Storage, PrivateCloud, Legacy };

class TabListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gCalls.clear();
        // Questions are answered by the title clicked; unscripted ones take
        // the first button.
        controller.neighbours.question = [this](const QString &message, const QString &, const QStringList &buttons) {
            questions << message;
            return clicks.answer(message, buttons);
        };
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("alice"));
        User::sharedUser()->setUserName(QStringLiteral("alice"));
        controller.setDelayScale(0);
        // Directly, so that a step taken off the main thread is seen there.
        QObject::connect(
            tabs(), &OVTabViewController::stepTaken, &recorder,
            [this](const QString &step) {
                if (QThread::currentThread() != qApp->thread())
                    stepsOffMainThread << step;
                if (step.startsWith(QLatin1String("local.hideAndShowVisualHelp:")))
                    visualHelpHidden << step.endsWith(QLatin1Char('1'));
                else if (kStepNames.contains(step))
                    gCalls << kStepNames.value(step);
            },
            Qt::DirectConnection);
        controller.setSearchViewController(new SearchViewController);
        controller.setTrashViewController(new TrashViewController);
        controller.setDedupTrashViewController(new TrashDeduplicationViewController);
        controller.setMDedupBackupContainerViewController(new DedupBackupContainerViewController);
        controller.setMBackupViewController(backup);
        controller.setMLocalBackupViewController(local);
        controller.setSchedulerController(scheduler);
        controller.setSettingsViewController(settings);
        controller.setMExcludeViewController(new ExcludeViewController);
        controller.setMNetworkViewController(new NetworkViewController);
        controller.setMRemoteViewController(remote);
        controller.setIsLoginCompleted(true);
        // What the real scheduler, settings pane and restore view did, in the words of the tests.
        QObject::connect(scheduler, &SchedulerController::saveChangesBoxHiddenRequested, &recorder, [](bool hidden) {
            if (!hidden)
                gCalls << QStringLiteral("scheduler save");
        });
        controller.setPageOpener([](const QUrl &page) {
            if (page.path().endsWith(QLatin1String("/help/Mac/scheduler.htm")))
                gCalls << QStringLiteral("scheduler help");
            else if (page.path().endsWith(QLatin1String("/help/Mac/settings")))
                gCalls << QStringLiteral("settings help");
            else if (page.path().endsWith(QLatin1String("/help/Mac/restore.htm")))
                gCalls << QStringLiteral("restore help");
        });
        ASSERT_TRUE(upgradeRequests.start(env));
    }
    void TearDown() override
    {
        User::sharedUser()->setZarnUser(false);
        User::sharedUser()->setMAccountPlanType(QString());
        User::sharedUser()->setUserName(QString());
        HCUtility::setUserTypeWithDedupState(false);
    }

    // Lays the list out for the account kind, with the controllers the main
    // controller would hand over.
    void install(Account account, bool deduplicated = false)
    {
        becomes(account, deduplicated);
        if (account == Account::Storage && !controller.syncController())
            controller.setSyncController(new SyncViewController);
        tabs()->setControllersForWindow(handedOver(account, deduplicated), nullptr);
    }
    // The signed-in account turns into one of the kind.
    void becomes(Account account, bool deduplicated = false)
    {
        User::sharedUser()->setZarnUser(account != Account::Legacy);
        HCUtility::setUserTypeWithDedupState(deduplicated);
        QVariantMap details;
        if (account == Account::PrivateCloud)
            details.insert(QStringLiteral("zarnsrvrport"), QStringLiteral("8443"));
        ASSERT_TRUE(platform::PropertyList::write(
            OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LoginDetailsFilePath),
            details));
    }
    QList<OVViewController *> handedOver(Account account, bool deduplicated)
    {
        QList<OVViewController *> list{controller.mDedupBackupContainerViewController(), remote, scheduler};
        if (account == Account::Storage)
            list << controller.syncController();
        list << settings << controller.searchViewController();
        if (deduplicated)
            list << controller.DedupTrashViewController();
        else
            list << controller.trashViewController();
        list << controller.mLocalBackupViewController();
        return list;
    }
    // Questions go to the real alert panel and are clicked there.
    void answerOnThePanel()
    {
        clicks.panel = [this](const QString &message, const QStringList &buttons, const QString &title) {
            clickAlertButtonWhenShown(title);
            const auto recorder = std::exchange(controller.neighbours.question, {});
            const qint64 answer = controller.askUserWithTitle(message, QStringLiteral("Orvane"), buttons);
            controller.neighbours.question = recorder;
            return answer;
        };
    }
    // The settings pane's file, and an edit of the pane that only a save
    // takes there: the wake-up box cleared where the default is on.
    static QString settingsFile() { return SessionValues::applicationFile(ApplicationFile::AppDefaultSettings); }
    void editSettings()
    {
        QFile::remove(settingsFile());
        settings->controls().wakeupFromSleepCheckboxBtn->setChecked(false);
    }
    static bool settingsSaved()
    {
        const QVariantMap alice =
            platform::PropertyList::readDictionary(settingsFile()).value(QStringLiteral("alice")).toMap();
        return alice.contains(SettingsKeys::kSleepWakeupMode) && !alice.value(SettingsKeys::kSleepWakeupMode).toBool();
    }
    // Stored settings the pane does not show yet: only a load shows them.
    void storeSettingsNotShown()
    {
        ASSERT_TRUE(platform::PropertyList::write(
            settingsFile(), QVariantMap{{QStringLiteral("alice"), QVariantMap{{SettingsKeys::kSleepWakeupMode, false}}}}));
        settings->controls().wakeupFromSleepCheckboxBtn->setChecked(true);
    }
    bool settingsLoaded() const { return !settings->controls().wakeupFromSleepCheckboxBtn->isChecked(); }
    // Whether the scheduler showed its guide since the flag was cleared.
    bool schedulerGuideShown() const { return scheduler->mSchedulerGuideCalledOnce(); }
    // The upgrade's token request, started by the click that asks for it.
    bool upgradeStarted() const { return controller.getAccessTokenConnection() != nullptr; }
    int upgrades() const { return upgradeRequests.count(); }
    OVTabViewController *tabs() { return controller.tabViewController(); }
    DedupBackupContainerViewController *container() { return controller.mDedupBackupContainerViewController(); }
    QWidget *shownPage() { return tabs()->pageView(tabs()->mTabView()->currentIndex()); }
    QString placeholder() { return tabs()->mSearchField()->placeholderText(); }
    void pick(int row) { tabs()->mTableView()->setCurrentRow(row); }

    TestEnvironment env;
    UpgradeRequests upgradeRequests;
    OVMainController controller;
    RecordingSurroundings recorded{controller};
    QuestionClicks clicks;
    QStringList questions;
    TabSettings *settings = new TabSettings;
    TabScheduler *scheduler = new TabScheduler;
    TabRemote *remote = new TabRemote;
    BackupViewController *backup = new BackupViewController;
    LocalBackupViewController *local = new LocalBackupViewController;
    QObject recorder;
    // The local guide images' hidden state, in the order asked.
    QList<bool> visualHelpHidden;
    // The tab list's steps taken off the main thread.
    QStringList stepsOffMainThread;
};

