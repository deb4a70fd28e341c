/*
 * Runs the tab list through its account kinds: which rows and pages an account gets, what picking
 * a row brings up, and what is asked on leaving the settings or the scheduler. A test installs an
 * account, picks rows, then reads the outcome from the tab controller, from the recorded questions
 * and from gCalls, a log of named calls that is cleared where older entries would mislead. An
 * answer has to be put in clicks.script before the step that raises its question. Expected pages
 * come from handedOver(), whose list index is the item number pageView() takes. The restore
 * placeholder rule is also checked alone, as a table of inputs without the fixture.
 */
#include "TabListFixture.h"

#include <QComboBox>
#include <QPushButton>

#include "shell/TabLayout.h"

TEST_F(TabListTest, RowsAndPagesFollowTheAccountKind)
{
    struct Case {
        const char *name;
        Account account;
        bool deduplicated;
        QStringList rows;
    };
    const QStringList cloud{"Backup", "Restore", "Scheduler", "Cloud Drive", "Settings"};
    const QStringList four{"Backup", "Restore", "Scheduler", "Settings"};
    // Deduplication must not alter the rows, so each of the two newer kinds appears with and
    // without it. The rounds share one tab controller, so going from the second case to the third
    // also checks that the list shrinks from five rows to four.
    const Case cases[] = {
        {"storage", Account::Storage, false, cloud},
        {"storage, deduplicated", Account::Storage, true, cloud},
        {"private cloud", Account::PrivateCloud, false, four},
        {"private cloud, deduplicated", Account::PrivateCloud, true, four},
        {"legacy", Account::Legacy, false, four},
    };
    for (const Case &c : cases) {
        install(c.account, c.deduplicated);
        EXPECT_EQ(tabs()->rowTitles(), c.rows) << c.name;
        // There is one page per row, while the handed-over list may be longer: the Cloud Drive
        // layout, for example, also has search as item 5 and the trash as item 6, which no row
        // stands for.
        EXPECT_EQ(tabs()->mTableView()->count(), c.rows.size()) << c.name;
        const QList<OVViewController *> list = handedOver(c.account, c.deduplicated);
        for (int item = 0; item < list.size(); ++item) {
            // The Cloud Drive layout's item 7 is no page: the backup
            // container shows the local backup view there.
            const bool installed = !(c.account == Account::Storage && item == 7);
            // Comparing with a bool checks both directions: an ordinary item must show its own
            // controller's view, and the exception must show something else.
            EXPECT_EQ(tabs()->pageView(item) == list.at(item)->view(), installed) << c.name << " item "
                                                                                           << item;
        }
        EXPECT_EQ(tabs()->selectedRow(), 0) << c.name;
        EXPECT_EQ(tabs()->previousSelection(), 0) << c.name;
        EXPECT_TRUE(tabs()->titleIsSelectedFont(0)) << c.name << ": signed in, row 0 in the selected font";
    }
}

TEST_F(TabListTest, AccountKindsOfOneRunEachGetTheirOwnPages)
{
    struct Case {
        const char *name;
        Account account;
        bool databaseRebuild; // the rebuild after the server's database type, else the one after sign-in
    };
    // The order matters. The account changes in place, without a new install, so "legacy after
    // storage" only tests the loss of the Cloud Drive row because the round before it was a
    // storage account.
    const Case cases[] = {
        {"storage", Account::Storage, false},
        {"storage, database type", Account::Storage, true},
        {"legacy after storage, database type", Account::Legacy, true},
        {"storage again", Account::Storage, false},
        {"legacy after storage", Account::Legacy, false},
        {"storage once more", Account::Storage, false},
        {"private cloud after storage", Account::PrivateCloud, false},
    };
    for (const Case &c : cases) {
        becomes(c.account);
        if (c.databaseRebuild)
            controller.resetTrashviewBasedOnAccountType();
        else
            controller.refreshViewForPrivateCloud();
        const bool cloud = c.account == Account::Storage;
        EXPECT_EQ(tabs()->rowTitles().size(), cloud ? 5 : 4) << c.name;
        // The sync controller has to go away again when a storage account is followed by another
        // kind, not just appear when one arrives.
        EXPECT_EQ(controller.syncController() != nullptr, cloud) << c.name;
        const QList<OVViewController *> list = handedOver(c.account, false);
        EXPECT_EQ(tabs()->controllers(), list) << c.name;
        for (int item = 0; item < list.size(); ++item) {
            const bool installed = !(cloud && item == 7);
            EXPECT_EQ(tabs()->pageView(item) == list.at(item)->view(), installed) << c.name << " item "
                                                                                           << item;
        }
        // Looked up by title because the row moves: it is 4 in the five-row layout and 3 in the
        // four-row one. A page list left over from the other layout would show here as a wrong
        // page.
        pick(tabs()->rowTitles().indexOf(QStringLiteral("Settings")));
        EXPECT_EQ(shownPage(), settings->view()) << c.name << ": the Settings row shows the settings";
    }
}

TEST_F(TabListTest, AMissingControllerIsTracedAndItsPageKept)
{
    ServiceTestFiles::prepareTraceFolder();
    install(Account::Legacy);
    // Remembered before the faulty list is handed over, since the page at the gap must stay the
    // very same widget.
    QWidget *kept = tabs()->mTabView()->widget(2);
    QList<OVViewController *> list = handedOver(Account::Legacy, false);
    list[2] = nullptr;
    tabs()->setControllersForWindow(list, nullptr);
    EXPECT_EQ(tabs()->mTabView()->widget(2), kept);
    // Item 3 comes after the gap, so this proves that a null entry is skipped and does not end the
    // installation of the rest.
    EXPECT_EQ(tabs()->pageView(3), settings->view());
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains(
        QStringLiteral("viewController:(null) doesn't exist at index: 2")));
}

TEST_F(TabListTest, PickingARowShowsItsPagePlaceholderAndTimer)
{
    struct Case {
        const char *name;
        Account account;
        int row;
        bool localBackup;
        // An index into handedOver(), not a row. They part in one case: a local backup in the
        // four-row layout is row 0 but item 6, while the Cloud Drive layout stays on item 0 and
        // switches inside its container.
        int page; // the handed-over controller whose view shows
        const char *placeholder;
        bool timer;
    };
    const Case cases[] = {
        {"backup online", Account::Storage, 0, false, 0, "Search your account", true},
        {"backup local, Cloud Drive layout", Account::Storage, 0, true, 0, "Search your local disk", false},
        {"backup local, four rows", Account::Legacy, 0, true, 6, "Search your local disk", false},
        {"restore", Account::Storage, 1, false, 1, "Search your account", false},
        {"scheduler", Account::Legacy, 2, false, 2, "Search your account", false},
        {"cloud drive", Account::Storage, 3, false, 3, "Search your account", false},
        {"settings, Cloud Drive layout", Account::Storage, 4, false, 4, "Search your account", false},
        {"settings, four rows", Account::Legacy, 3, false, 3, "Search your account", false},
    };
    for (const Case &c : cases) {
        install(c.account);
        // The backup view's column and the container's tab are set to the same side, so the two
        // cannot contradict each other whichever of them the layout goes by.
        controller.mBackupViewController()->selectBackupStateCell(c.localBackup ? 1 : 0);
        controller.mDedupBackupContainerViewController()->isOnlineTab(!c.localBackup);
        // Start from a different row, so that the pick under test is a real change of selection:
        // row 1 is reached from row 2, all others from row 1.
        pick(c.row == 1 ? 2 : 1);
        gCalls.clear();
        // Comes after the preparatory pick, as does clearing gCalls, so that the checks below
        // speak of the second pick alone.
        storeSettingsNotShown();
        pick(c.row);
        const QList<OVViewController *> list = handedOver(c.account, false);
        EXPECT_EQ(shownPage(), list.at(c.page)->view()) << c.name;
        EXPECT_EQ(placeholder(), c.placeholder) << c.name;
        EXPECT_EQ(!tabs()->mBackupTimerDisplay()->isHidden(), c.timer) << c.name;
        // Despite its name this is compared as a flag, not a row number: true for row 0 and false
        // for every other row.
        EXPECT_EQ(tabs()->mSelectedRowIndex(), c.row == 0) << c.name;
        EXPECT_TRUE(tabs()->titleIsSelectedFont(c.row)) << c.name;
        const bool settingsRow = c.row == (c.account == Account::Storage ? 4 : 3);
        EXPECT_EQ(tabs()->isSettingsFrameChanged(), settingsRow) << c.name;
        EXPECT_EQ(settingsLoaded(), settingsRow) << c.name;
        // Asked only of storage accounts, as the other kinds have no sync controller to receive
        // the call.
        if (c.account == Account::Storage) {
            EXPECT_TRUE(gCalls.contains(QStringLiteral("sync hideDisablebutton"))) << c.name;
        }
    }
    // The Cloud Drive layout shows the local backup through the container.
    install(Account::Storage);
    // Start on the online tab, so that the check for the local one below cannot pass on a state
    // left by the loop.
    controller.mDedupBackupContainerViewController()->isOnlineTab(true);
    tabs()->displayLocalBackupView();
    EXPECT_EQ(shownPage(), controller.mDedupBackupContainerViewController()->view());
    EXPECT_FALSE(controller.mDedupBackupContainerViewController()->onlineTabShown());
    install(Account::Legacy);
    tabs()->displayLocalBackupView();
    EXPECT_EQ(shownPage(), controller.mLocalBackupViewController()->view());
}

TEST_F(TabListTest, NoRowOrAForeignChangeSwitchesNothing)
{
    install(Account::Storage);
    pick(2);
    QWidget *before = shownPage();
    // The argument stands for the sender of the notification. Here it is the main controller and
    // not the list's own table, so the change must be ignored.
    tabs()->tableViewSelectionChanged(&controller);
    EXPECT_EQ(shownPage(), before) << "a notification of another object";
    // Clearing the selection keeps the last page on screen but is still recorded: the previous
    // selection becomes -1 and no title keeps the selected font.
    pick(-1);
    EXPECT_EQ(shownPage(), before);
    EXPECT_EQ(tabs()->previousSelection(), -1);
    for (int row = 0; row < tabs()->numberOfRowsInTableView(); ++row)
        EXPECT_FALSE(tabs()->titleIsSelectedFont(row)) << row;
}

TEST(TabLayoutRules, RestorePlaceholderCases)
{
    using TabLayout::Placeholder;
    struct Case {
        const char *name;
        bool local;
        // The row that was selected before Restore: 0 is the backup row, 1 Restore itself.
        int last;
        bool searching;
        bool localColumn;
        Placeholder expected;
    };
    // For a search begun on the backup row, the backup column outweighs the local flag: (local, 0,
    // searching, online column) gives the account text, and (not local, 0, searching, local
    // column) the local disk text. Coming from Restore, or with no search running, a set local
    // flag gives the local disk text even when the column is online.
    const Case cases[] = {
        {"local, came from restore", true, 1, true, false, Placeholder::LocalDisk},
        {"search from another row", false, 2, true, true, Placeholder::Account},
        {"local, search from backup online", true, 0, true, false, Placeholder::Account},
        {"local, search from backup local", true, 0, true, true, Placeholder::LocalDisk},
        {"local, no search", true, 3, false, false, Placeholder::LocalDisk},
        {"search from backup local", false, 0, true, true, Placeholder::LocalDisk},
        {"search from backup online", false, 0, true, false, Placeholder::Account},
        {"nothing special", false, 2, false, true, Placeholder::Account},
    };
    for (const Case &c : cases) {
        // The last two arguments are the conditions for refreshing the tree. They stay true here
        // so that only the four table columns decide.
        const auto decision = TabLayout::restorePlaceholder(c.local, c.last, c.searching, c.localColumn, true, true);
        EXPECT_EQ(decision.placeholder, c.expected) << c.name;
        // Only the plain case refreshes a deduplicated account's first visit.
        EXPECT_EQ(decision.refreshesTree, std::string(c.name) == "nothing special") << c.name;
    }
    // The plain case again, with one of the two conditions taken away each time: neither is enough
    // alone.
    EXPECT_FALSE(TabLayout::restorePlaceholder(false, 2, false, false, true, false).refreshesTree);
    EXPECT_FALSE(TabLayout::restorePlaceholder(false, 2, false, false, false, true).refreshesTree);
}

TEST_F(TabListTest, FirstRestoreVisitOfADeduplicatedAccountRefreshesOnce)
{
    install(Account::Storage, true);
    // Arriving from row 2 with the guide flag set is the plain case of the placeholder rule, the
    // one that refreshes the tree.
    tabs()->setMLastSelectedIndex(2);
    tabs()->setMDisplayRefreshGuide(true);
    pick(1);
    EXPECT_EQ(gCalls.count(QStringLiteral("restore refresh")), 1);
    EXPECT_TRUE(remote->isRefreshGuideShown());
    EXPECT_EQ(tabs()->mLocalizablePlaceHolder(), QStringLiteral("Search your account"));
    // Closed by hand, so that the last check would notice if the second visit opened the guide
    // again. The call log is not cleared, so its count must remain 1 over both visits.
    remote->displayRefreshGuide(false);
    pick(0);
    pick(1);
    EXPECT_EQ(gCalls.count(QStringLiteral("restore refresh")), 1);
    EXPECT_FALSE(remote->isRefreshGuideShown());
}

TEST_F(TabListTest, LeavingSettingsAsksToSaveWhatChanged)
{
    const QString question = QStringLiteral("Do you want to save the changes?");
    install(Account::Storage);

    // Dirty, "Yes": saved, the notice shown and dismissed, the name sent off
    // the main thread; then clean.
    pick(4);
    settings->setIsDirtyWindow(true);
    editSettings();
    // The pane's dismissal gives the Save button back.
    QPushButton *save = settings->controls().SaveSettingsButton;
    // Disabled on purpose: the wait below can then only succeed if dismissing the notice enables
    // it again.
    save->setEnabled(false);
    clicks.script = {"Yes"};
    pick(0);
    EXPECT_EQ(questions, QStringList{question});
    EXPECT_TRUE(settingsSaved());
    EXPECT_FALSE(tabs()->mSaveChangesNotifyBox()->isHidden());
    EXPECT_TRUE(waitForCondition([save] { return save->isEnabled(); }));
    // Once, on the main thread, before the change returns.
    EXPECT_EQ(gCalls.count(QStringLiteral("settings name pushed")), 1);
    EXPECT_TRUE(stepsOffMainThread.isEmpty());
    EXPECT_FALSE(settings->isDirtyWindow());

    // Archive cleanup not done, "No": nothing saved, reloaded, marked clean,
    // so leaving again asks nothing.
    struct Case {
        const char *name;
        bool dirty;
        bool cleanupDone;
        bool asks;
    };
    // Each case sets off just one of the two triggers, an unfinished archive cleanup in a clean
    // window or a dirty window with the cleanup done, so each is shown to raise the question by
    // itself.
    for (const Case c : {Case{"cleanup not done", false, false, true}, Case{"dirty", true, true, true}}) {
        pick(4);
        settings->setIsDirtyWindow(c.dirty);
        settings->setIsArchiveCleanupNowDone(c.cleanupDone);
        editSettings();
        questions.clear();
        gCalls.clear();
        clicks.script = {"No"};
        pick(1);
        EXPECT_EQ(questions.size(), 1) << c.name;
        EXPECT_FALSE(settingsSaved()) << c.name;
        EXPECT_TRUE(gCalls.contains(QStringLiteral("exclusions reloaded"))) << c.name;
        EXPECT_TRUE(gCalls.contains(QStringLiteral("bandwidth reloaded"))) << c.name;
        EXPECT_FALSE(settings->isDirtyWindow()) << c.name;
        // Answering "No" has to reset both triggers. If the cleanup flag stayed false, the next
        // departure would ask again and the count below would be 2.
        EXPECT_TRUE(settings->isArchiveCleanupNowDone()) << c.name;
        pick(4);
        pick(1);
        EXPECT_EQ(questions.size(), 1) << c.name << ": leaving again asks nothing";
    }

    // Clean with the help panel open: no question, the panel goes.
    pick(4);
    settings->cdpPanel()->show();
    // Without this precondition the closing check would pass even if the panel had never opened.
    ASSERT_TRUE(settings->isCdpPanelVisible());
    questions.clear();
    pick(2);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(settings->isCdpPanelVisible());
}

TEST_F(TabListTest, YesInTheFourRowLayoutSavesWithoutTheNotice)
{
    install(Account::Legacy);
    pick(3);
    settings->setIsDirtyWindow(true);
    editSettings();
    clicks.script = {"Yes"};
    pick(0);
    EXPECT_TRUE(settingsSaved());
    // The counterpart of the Cloud Drive case above, where the same answer does bring up the
    // notice.
    EXPECT_TRUE(tabs()->mSaveChangesNotifyBox()->isHidden());
}

TEST_F(TabListTest, LeavingTheSchedulerAsksToSaveItsChanges)
{
    install(Account::Legacy);
    struct Case {
        const char *clicked;
        const char *expected;
    };
    for (const Case c : {Case{"Yes", "scheduler save"}, Case{"No", "scheduler discard"}}) {
        pick(2);
        scheduler->setIsDirtyWindow(true);
        // Set so that a discard can be seen at all: it leaves no entry in gCalls and shows only by
        // this flag being cleared.
        scheduler->setStartImmediateJobButtonchanged(true);
        gCalls.clear();
        clicks.script = {c.clicked};
        pick(0);
        QStringList happened = gCalls.filter(QStringLiteral("scheduler"));
        // A save clears the flag too: only an unsaved form was discarded.
        if (happened.isEmpty() && !scheduler->startImmediateJobButtonchanged())
            happened << QStringLiteral("scheduler discard");
        // Compared as a whole list, so a save entry that comes twice, or any other scheduler entry
        // beside it, fails too.
        EXPECT_EQ(happened, QStringList{QString::fromLatin1(c.expected)});
        EXPECT_FALSE(scheduler->isDirtyWindow());
        // The saved-changes box goes again before the next round.
        EXPECT_TRUE(waitForCondition([this] { return tabs()->mSaveChangesNotifyBox()->isHidden(); }));
    }
}

TEST_F(TabListTest, MobileOnlyPlanOffersTheUpgradeAndGoesBack)
{
    install(Account::Storage);
    User::sharedUser()->setMAccountPlanType(QStringLiteral("MobileOnly"));
    // With the guide due, its absence after the refused pick shows that the change stopped before
    // the steps that normally follow.
    tabs()->setMFirstLoginSchedulerGuideDisplay(true);
    pick(1);
    // The row to return to once the offer has been made; the wait for selectedRow() below expects
    // exactly this one.
    tabs()->setMLastSelectedIndex(1);
    clicks.script = {"Upgrade"};
    gCalls.clear();
    const int upgradesBefore = upgrades();
    pick(2);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(waitForCondition([&] { return upgrades() > upgradesBefore; }));
    EXPECT_FALSE(schedulerGuideShown()) << "the change ends at the offer";
    EXPECT_TRUE(waitForCondition([this] { return tabs()->selectedRow() == 1; }));

    // A scheduler on another backup type is not refused.
    scheduler->mBackupTypePopUpButton()->setCurrentIndex(1);
    // The question count stays at 1 and the guide now appears, so the refusal depends on the
    // backup type as well as on the plan.
    pick(2);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(schedulerGuideShown());
}

TEST_F(TabListTest, SearchesGoToTheirViewWithPatternAndRoot)
{
    struct Case {
        const char *name;
        Account account;
        const char *placeholder;
        const char *path;
        const char *root;
    };
    // A legacy search wraps the text in asterisks, so "report" becomes "*report*", whereas storage
    // accounts pass it on as typed.
    const Case cases[] = {
        {"legacy", Account::Legacy, "Search your account", "*report*", "/"},
        {"storage, online", Account::Storage, "Search your account", "report", "/"},
        {"storage, local disk", Account::Storage, "Search your local disk", "report", ""},
    };
    // A local-disk search needs the drive restored from mounted.
    QDir().mkpath(env.mountRoot() + QStringLiteral("/Restore Drive"));
    // The entry has the same name as the folder made under the mount root, and being added last it
    // is selected by count() - 1.
    remote->selectLocalRestoreDevicePopup()->addItem(QStringLiteral("Restore Drive"));
    remote->selectLocalRestoreDevicePopup()->setCurrentIndex(remote->selectLocalRestoreDevicePopup()->count() - 1);
    for (const Case &c : cases) {
        install(c.account);
        pick(2);
        // The placeholder decides whether the account or the local disk is searched. It is set
        // after the pick, because picking a row writes its own placeholder.
        tabs()->setMLocalizablePlaceHolder(QString::fromLatin1(c.placeholder));
        tabs()->mSearchField()->setText(QStringLiteral("report"));
        tabs()->displaySearchView();
        SearchViewController *search = controller.searchViewController();
        EXPECT_EQ(search->searchedPath(), c.path) << c.name;
        EXPECT_EQ(search->searchedRoot(), c.root) << c.name;
        EXPECT_EQ(shownPage(), search->view()) << c.name;
        // The search page is on screen, yet the index still names the row the search began from.
        EXPECT_EQ(tabs()->mLastSelectedIndex(), 2) << c.name;
    }

    // A trash search selects Restore and shows the trash, "*" for no text.
    install(Account::Legacy);
    tabs()->mSearchField()->clear();
    // Start away from Restore, so that the trash search itself has to select row 1. The page is
    // then the trash, not the page a click on that row would show.
    pick(2);
    tabs()->displayTrashView();
    EXPECT_EQ(tabs()->selectedRow(), 1);
    EXPECT_EQ(shownPage(), controller.trashViewController()->view());
    EXPECT_EQ(controller.trashViewController()->searchedPath(), QStringLiteral("*"));
    EXPECT_EQ(controller.trashViewController()->searchedRoot(), QStringLiteral("/"));
}
