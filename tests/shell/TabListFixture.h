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
#include "foundation/config/User.h"
#include "platform/PropertyList.h"
#include "settings/NetworkViewController.h"
#include "settings/SchedulerController.h"
#include "shell/TabLayout.h"
#include "sync/SyncViewController.h"

#include <QApplication>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <utility>

// The tab list against a main controller whose feature views record what
// they are asked.

// What the views were asked, in order, across all of them.
inline QStringList gCalls;

struct TabSettings : SettingsViewController {
    bool dirty = false;
    bool cleanupDone = true;
    bool cdpPanel = false;
    int nameUpdates = 0;
    bool nameUpdatedOffMainThread = false;
    bool isDirtyWindow() const override { return dirty; }
    void setIsDirtyWindow(bool value) override { dirty = value; }
    bool isArchiveCleanupNowDone() const override { return cleanupDone; }
    void setIsArchiveCleanupNowDone(bool value) override { cleanupDone = value; }
    void savePreferences() override { gCalls << QStringLiteral("settings save"); }
    void dismissSaveChanges() override { gCalls << QStringLiteral("settings dismiss"); }
    bool isCdpPanelVisible() const override { return cdpPanel; }
    void removeCdpHelpPanel() override
    {
        cdpPanel = false;
        gCalls << QStringLiteral("cdp removed");
    }
    void loadPrefrences(bool) override { gCalls << QStringLiteral("settings load"); }
    void updateMPCName() override
    {
        ++nameUpdates;
        nameUpdatedOffMainThread = nameUpdatedOffMainThread || QThread::currentThread() != qApp->thread();
    }
    void onlineHelp() override { gCalls << QStringLiteral("settings help"); }
};

struct TabScheduler : SchedulerController {
    bool dirty = false;
    int typeTag = 0;
    bool isDirtyWindow() const override { return dirty; }
    void setIsDirtyWindow(bool value) override { dirty = value; }
    void saveChanges() override { gCalls << QStringLiteral("scheduler save"); }
    void setStartImmediateJobButtonchanged(bool) override { gCalls << QStringLiteral("scheduler discard"); }
    int backupTypeTag() const override { return typeTag; }
    void displaySchedulerGuide(bool) override { gCalls << QStringLiteral("scheduler guide"); }
    void onlineHelp() override { gCalls << QStringLiteral("scheduler help"); }
};

struct TabExclude : ExcludeViewController {
    void loadExcludeSet() override { gCalls << QStringLiteral("exclusions reloaded"); }
};

struct TabNetwork : NetworkViewController {
    void loadPrefrences() override { gCalls << QStringLiteral("bandwidth reloaded"); }
};

struct TabSync : SyncViewController {
    void updateSyncViewWithState(const QString &state) override { gCalls << QStringLiteral("sync ") + state; }
    void onlineHelp() override { gCalls << QStringLiteral("sync help"); }
};

struct TabBackup : BackupViewController {
    void showBackupProgress() override { gCalls << QStringLiteral("backup progress shown"); }
    void displayGuide(bool show) override { gCalls << (show ? QStringLiteral("backup guide on") : QStringLiteral("backup guide off")); }
    void toggleProgressView(ProgressViewController *, bool hidden) override
    {
        gCalls << (hidden ? QStringLiteral("backup panel hidden") : QStringLiteral("backup panel shown"));
    }
    void onlineHelp() override { gCalls << QStringLiteral("backup help"); }
};

struct TabLocal : LocalBackupViewController {
    void showBackupProgress() override { gCalls << QStringLiteral("local progress shown"); }
    // The guide images' hidden state, in the order asked.
    QList<bool> visualHelpHidden;
    void hideAndShowVisualHelp(bool hidden) override { visualHelpHidden << hidden; }
};

struct TabContainer : DedupBackupContainerViewController {
    QString onlineBackupRadioButtonImageName() const override
    {
        return onlineTabShown() ? QStringLiteral("radio_btn_slctd") : QString();
    }
    void showNetworkDriveBackupSet() override { gCalls << QStringLiteral("network drive set shown"); }
};

template <typename View> struct ProgressRecorder : View {
    QString name;
    explicit ProgressRecorder(const char *shown) : name(QString::fromLatin1(shown)) {}
    void showProgressView() override { gCalls << name; }
};

struct TabRemote : RecordingRemoteView {
    int radioTag = 0;
    void showProgressView() override { gCalls << QStringLiteral("restore progress shown"); }
    int radioBtnTag() const override { return radioTag; }
    void refresh(const QVariant &) override { gCalls << QStringLiteral("restore refresh"); }
    void displayRefreshGuide(bool) override { gCalls << QStringLiteral("restore refresh guide"); }
    void displayGuide(bool show) override { gCalls << (show ? QStringLiteral("restore guide on") : QStringLiteral("restore guide off")); }
    void onlineHelp() override { gCalls << QStringLiteral("restore help"); }
};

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
        controller.setSearchViewController(new ProgressRecorder<SearchViewController>("search progress shown"));
        controller.setTrashViewController(new ProgressRecorder<TrashViewController>("trash progress shown"));
        controller.setDedupTrashViewController(
            new ProgressRecorder<TrashDeduplicationViewController>("dedup trash progress shown"));
        controller.setMDedupBackupContainerViewController(new TabContainer);
        controller.setMBackupViewController(backup);
        controller.setMLocalBackupViewController(local);
        controller.setSchedulerController(scheduler);
        controller.setSettingsViewController(settings);
        controller.setMExcludeViewController(new TabExclude);
        controller.setMNetworkViewController(new TabNetwork);
        controller.setMRemoteViewController(remote);
        controller.setIsLoginCompleted(true);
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
            controller.setSyncController(new TabSync);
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
    TabBackup *backup = new TabBackup;
    TabLocal *local = new TabLocal;
};

