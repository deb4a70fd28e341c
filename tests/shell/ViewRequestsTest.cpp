/*
 * Drives one pane of the tab window and checks the effect on another: the local backup pane folds,
 * moves or opens parts of the online one, and an online refresh reaches the restore tab. Tests
 * first install an account through the shared fixture, then make a single request and look at
 * widgets, recorded calls or saved flags.
 */
#include "TabListFixture.h"

#include "backup/BackupViewController.h"
#include "backup/DedupBackupContainerViewController.h"
#include "backup/ViewHostWindow.h"
#include "backupset/ExcludeViewController.h"
#include "localbackup/LocalBackupViewController.h"

// Requests one view makes that change what another shows.

TEST_F(TabListTest, ChoosingOnlineWhileAnOnlineBackupRunsFoldsItsProgressAway)
{
    install(Account::Storage, true);
    backup->setMBackupRunning(true);
    backup->showBackupProgress();
    ASSERT_FALSE(backup->backupPathViewBox()->isHidden());

    local->changeBackupType(0);

    EXPECT_TRUE(backup->backupPathViewBox()->isHidden());
    EXPECT_FALSE(backup->startBackUpView()->isHidden());
    EXPECT_EQ(tabs()->selectedRow(), 0);
}

TEST_F(TabListTest, ChoosingOnlineWithNoOnlineBackupLeavesItsViewAlone)
{
    install(Account::Storage, true);
    // The running flag is left unset here, the one difference in set-up from the test above, so
    // the progress box has to stay open.
    backup->showBackupProgress();

    local->changeBackupType(0);

    EXPECT_FALSE(backup->backupPathViewBox()->isHidden());
}

TEST_F(TabListTest, TheLocalExpandButtonPutsTheOnlineSetInItsExpandedPlace)
{
    install(Account::Storage, true);
    container()->setBackupViewController(backup);

    local->expendCollapseBtnAction();

    EXPECT_EQ(backup->view()->parentWidget(), container()->onlineExpendBackupContainerBox());
    EXPECT_FALSE(container()->onlineExpendBackupContainerBox()->isHidden());
    EXPECT_TRUE(container()->onlineBackupContainerBox()->isHidden());
    EXPECT_EQ(AccountFiles::of(&controller).expandFlags().value("IsExpanded"), "YES");
}

TEST_F(TabListTest, AnOnlineRefreshListsTheRestoreTabOnceWhenNextShown)
{
    install(Account::Storage, true);
    // Visiting tab 1 and leaving it before the count is taken keeps the refresh of an earlier
    // visit out of the result. The request is used up by the next visit: the count rises by one,
    // then stays.
    tabs()->setMLastSelectedIndex(2);
    pick(1);
    pick(0);
    const qsizetype before = gCalls.count(QStringLiteral("restore refresh"));

    backup->refreshRestoreOnlineView();
    pick(1);
    EXPECT_EQ(gCalls.count(QStringLiteral("restore refresh")), before + 1);

    pick(0);
    pick(1);
    EXPECT_EQ(gCalls.count(QStringLiteral("restore refresh")), before + 1);
}

TEST_F(TabListTest, TheLocalPaneShowsTheExclusionsInTheirOneWindow)
{
    install(Account::Storage, true);

    local->ViewExclude();

    // The window is fetched from the online pane although the local one opened it, which shows
    // that the two share it.
    ViewHostWindow *window = backup->excludeWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->contentView(), controller.mExcludeViewController()->view());
    window->close();
}
