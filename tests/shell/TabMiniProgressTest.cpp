/*
 * Covers the small backup and restore progress boxes: when their percentage shows, and where
 * opening one leads. No job really runs; flags on the backup, local backup and tab controllers
 * stand for it. A box is made visible first, then showBackupProgress() or showRestoreProgress() is
 * called, which must select the right row and page, show the details and hide the box. The last
 * test takes the other direction, where picking a row during a backup decides between the box and
 * the full panel.
 */
#include "TabListFixture.h"

TEST_F(TabListTest, MiniPercentageTextsShowFromOnePercent)
{
    install(Account::Storage);
    struct Case {
        const char *text;
        bool shows;
    };
    // The text is stored in each case, but the label appears only from a value of 1: "0 %" stays
    // hidden, and so does "abc", which holds no number.
    for (const Case c : {Case{"0 %", false}, Case{"1 %", true}, Case{"100 %", true}, Case{"abc", false}}) {
        tabs()->setBackupMiniPercentage(QString::fromLatin1(c.text));
        tabs()->setRestoreMiniPercentage(QString::fromLatin1(c.text));
        EXPECT_EQ(tabs()->mBackupMiniPercentage()->text(), c.text);
        EXPECT_EQ(!tabs()->mBackupMiniPercentage()->isHidden(), c.shows) << c.text;
        EXPECT_EQ(!tabs()->mRestoreMiniPercentage()->isHidden(), c.shows) << c.text;
    }
}

TEST_F(TabListTest, BackupBoxBringsTheRunningBackupForward)
{
    // Nothing runs: only the timer text goes.
    install(Account::Storage);
    // Row 2 is neither the backup nor the restore row, so an unwanted jump would be noticed.
    pick(2);
    tabs()->mBackupTimerDisplay()->show();
    gCalls.clear();
    tabs()->showBackupProgress();
    EXPECT_EQ(tabs()->selectedRow(), 2);
    EXPECT_TRUE(tabs()->mBackupTimerDisplay()->isHidden());
    EXPECT_TRUE(gCalls.filter(QStringLiteral("progress")).isEmpty());

    // The online backup, of network drives.
    backup->setMBackupRunning(true);
    backup->setIsNetworkDriveBackup(true);
    // Begin on the local column, so that opening the box has to switch back to column 0, the
    // online backup.
    backup->selectBackupStateCell(1);
    tabs()->setBackupMiniProgressHidden(false);
    gCalls.clear();
    tabs()->showBackupProgress();
    EXPECT_TRUE(backup->isCustomBtnTap());
    EXPECT_EQ(tabs()->selectedRow(), 0);
    EXPECT_EQ(backup->backupStateColumn(), 0);
    EXPECT_EQ(shownPage(), container()->view());
    EXPECT_TRUE(container()->onlineTabShown());
    EXPECT_TRUE(tabs()->mBackupMiniProgressBox()->isHidden());
    EXPECT_TRUE(gCalls.contains(QStringLiteral("backup progress shown")));
    EXPECT_TRUE(gCalls.contains(QStringLiteral("network drive set shown")));
    // Ended before the next part, so that the local backup is the only one marked as running.
    backup->setMBackupRunning(false);

    // The local backup, four-row layout: its own page.
    install(Account::Legacy);
    local->setMBackupRunning(true);
    tabs()->setBackupMiniProgressHidden(false);
    gCalls.clear();
    tabs()->showBackupProgress();
    EXPECT_TRUE(local->isCustomBtnTap());
    EXPECT_EQ(shownPage(), local->view());
    EXPECT_FALSE(container()->onlineTabShown());
    EXPECT_EQ(tabs()->mLocalizablePlaceHolder(), QStringLiteral("Search your local disk"));
    EXPECT_TRUE(tabs()->mBackupMiniProgressBox()->isHidden());
    EXPECT_TRUE(gCalls.contains(QStringLiteral("local progress shown")));
}

TEST_F(TabListTest, RestoreBoxOpensTheViewThatRunsTheRestore)
{
    struct Case {
        const char *name;
        bool search, trashSearch, trashTree;
        int item;
        const char *shown;
    };
    // The Cloud Drive layout: search is item 5, the trash item 6.
    const Case cases[] = {
        {"search", true, false, false, 5, "search progress shown"},
        {"trash", false, true, false, 6, "trash progress shown"},
        {"trash tree", false, false, true, 6, "dedup trash progress shown"},
        {"restore view", false, false, false, 1, "restore progress shown"},
    };
    install(Account::Storage);
    for (const Case &c : cases) {
        // Every round starts on the backup row, otherwise row 1 would still be selected from the
        // round before.
        pick(0);
        tabs()->setSearchInProgress(c.search);
        tabs()->setTrashSearchInProgress(c.trashSearch);
        tabs()->setMIsTrashTreeViewRestoreProgress(c.trashTree);
        tabs()->setRestoreMiniProgressHidden(false);
        gCalls.clear();
        tabs()->showRestoreProgress();
        EXPECT_EQ(tabs()->selectedRow(), 1) << c.name;
        EXPECT_EQ(tabs()->selectedTabItem(), c.item) << c.name;
        EXPECT_TRUE(gCalls.contains(QString::fromLatin1(c.shown))) << c.name;
        EXPECT_TRUE(tabs()->mRestoreMiniProgressBox()->isHidden()) << c.name;
    }
}

TEST_F(TabListTest, TabChangeShowsTheBackupBoxOrItsPanel)
{
    install(Account::Storage);
    backup->setMBackupRunning(true);
    container()->isOnlineTab(true);
    pick(2);
    gCalls.clear();
    // Hidden beforehand, so that the pick itself has to bring the box out.
    tabs()->setBackupMiniProgressHidden(true);
    pick(0);
    EXPECT_FALSE(tabs()->mBackupMiniProgressBox()->isHidden()) << "no panel asked for: the box";
    EXPECT_TRUE(gCalls.contains(QStringLiteral("backup panel hidden")));
    // The same flag that opening the backup box sets. It turns the choice on row 0 from the box to
    // the panel, and it outlasts the visit to row 2, since the panel is back on return.
    backup->setIsCustomBtnTap(true);
    pick(2);
    EXPECT_TRUE(gCalls.endsWith(QStringLiteral("backup panel hidden"))) << "other rows hide the panel";
    pick(0);
    EXPECT_TRUE(gCalls.endsWith(QStringLiteral("backup panel shown")));
}
