#include "SetEditingTestSupport.h"

namespace {

struct HideRingCase {
    const char *name;
    bool enumerating = true;
    bool backupRuns = false;
    bool networkDriveBackup = false;
    bool onlinePaneInView = true;
    bool statusLineBack = false;
};

} // namespace

// Hiding either ring: the ring and its "in progress" button go and the ring
// starts again from 0; the status line comes back only while the daemon
// enumerates the set, no online backup owns the line and the online pane is
// in view.
TEST_F(SetEditingTest, HidingARingBringsTheStatusLineBackOnlyWhileEnumeratingWithoutAnOnlineBackup)
{
    const HideRingCase cases[] = {
        {.name = "enumerating, no backup", .statusLineBack = true},
        {.name = "enumerating during an online backup", .backupRuns = true},
        {.name = "enumerating during a network-drive backup", .backupRuns = true, .networkDriveBackup = true,
         .statusLineBack = true},
        {.name = "enumerating, local pane in view", .onlinePaneInView = false},
        {.name = "not enumerating", .enumerating = false},
    };
    for (const HideRingCase &c : cases) {
        for (const bool driveRing : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (driveRing ? ", network-drive ring" : ", online ring"));
            editing->showPaneProgress(driveRing, 45);
            ProgressBarView *ring = driveRing ? editing->circularProgressMappedDrive() : editing->customProgressBtn();
            QPushButton *inProgress =
                driveRing ? editing->backupIsinProgressMappedDriveBtn() : editing->backupIsinProgressBtn();
            ASSERT_FALSE(ring->isHidden());
            ASSERT_EQ(ring->progress(), 45);
            tabLabel()->hide();
            editing->timerInfoButton()->show();
            editing->timerInfoButton()->setToolTip("Next backup");
            editing->setIsBackupsetEnumerationInProgress(c.enumerating);
            editing->setMBackupRunning(c.backupRuns);
            editing->setIsNetworkDriveBackup(c.networkDriveBackup);
            showOnlinePane(c.onlinePaneInView);

            if (driveRing)
                editing->hideCircularProgressForMappedDrive();
            else
                editing->hideCircularProgress();

            EXPECT_TRUE(ring->isHidden());
            EXPECT_TRUE(inProgress->isHidden());
            EXPECT_EQ(ring->progress(), 0);
            EXPECT_EQ(!tabLabel()->isHidden(), c.statusLineBack);
            // The network-drive ring always takes the timer button with it.
            const bool timerButtonGone = c.statusLineBack || driveRing;
            EXPECT_EQ(editing->timerInfoButton()->isHidden(), timerButtonGone);
            EXPECT_EQ(editing->timerInfoButton()->toolTip().isEmpty(), timerButtonGone);
        }
    }
}

// Showing the ring of an online backup clears the enumeration file name and
// the timer button; during a network-drive backup nothing changes.
TEST_F(SetEditingTest, ShowingTheRingClearsTheEnumerationLineOfAnOnlineBackupOnly)
{
    for (const bool networkDrive : {false, true}) {
        SCOPED_TRACE(networkDrive ? "network-drive backup" : "online backup");
        editing->fileNameDisplayForEnum()->show();
        editing->fileNameDisplayForEnum()->setToolTip("/Users/alice/report.pdf");
        editing->timerInfoButton()->show();
        editing->timerInfoButton()->setToolTip("Next backup");
        editing->setIsNetworkDriveBackup(networkDrive);

        editing->showCircularProgress();

        EXPECT_EQ(editing->fileNameDisplayForEnum()->isHidden(), !networkDrive);
        EXPECT_EQ(editing->fileNameDisplayForEnum()->toolTip().isEmpty(), !networkDrive);
        EXPECT_EQ(editing->timerInfoButton()->isHidden(), !networkDrive);
        EXPECT_EQ(editing->timerInfoButton()->toolTip().isEmpty(), !networkDrive);
        // The ring itself waits for the first percentage.
        EXPECT_TRUE(editing->customProgressBtn()->isHidden());
    }
}

// A click on either ring opens the running backup's progress in the path
// box of its pane, in place of the start bar; hiding the progress brings
// the start bar back.
TEST_F(SetEditingTest, ClickingARingOpensTheRunningBackupsProgressAndHidingItRestoresTheStartBar)
{
    for (const bool driveRing : {false, true}) {
        SCOPED_TRACE(driveRing ? "network-drive ring" : "online ring");
        editing->setIsCustomBtnTap(false);
        editing->setMBackupRunning(true);
        editing->setIsNetworkDriveBackupRunning(driveRing);
        editing->showPaneProgress(driveRing, 30);
        QWidget *box = driveRing ? editing->backupPathViewBoxMappedDrive() : editing->backupPathViewBox();
        QWidget *startBar = driveRing ? editing->startBackupViewMappedDrive() : editing->startBackUpView();
        ASSERT_TRUE(box->isHidden());

        (driveRing ? editing->circularProgressMappedDrive() : editing->customProgressBtn())->click();

        EXPECT_TRUE(editing->isCustomBtnTap());
        EXPECT_FALSE(box->isHidden());
        EXPECT_TRUE(startBar->isHidden());
        EXPECT_TRUE(box->isAncestorOf(editing->progressViewController()->view()));

        if (driveRing)
            editing->hideNetworkDriveBackupProgress();
        else
            editing->hideBackupProgress();
        EXPECT_TRUE(box->isHidden());
        EXPECT_FALSE(startBar->isHidden());
    }
}

// The daemon's percentages reach the online ring and the completion hides
// it again at 0.
TEST_F(SetEditingTest, TheOnlineRingFollowsTheDaemonsPercentageUntilTheBackupEnds)
{
    deliver(progress(0));
    deliver(progress(2));
    deliver(progress(1, {{"progressData", QVariantMap{{"percentage", "45"}}}}));
    EXPECT_FALSE(editing->customProgressBtn()->isHidden());
    EXPECT_FALSE(editing->backupIsinProgressBtn()->isHidden());
    EXPECT_EQ(editing->customProgressBtn()->progress(), 45);
    EXPECT_TRUE(editing->circularProgressMappedDrive()->isHidden());

    deliver(progress(6, {{"completionStatus", 1}}));
    EXPECT_TRUE(editing->customProgressBtn()->isHidden());
    EXPECT_EQ(editing->customProgressBtn()->progress(), 0);
    EXPECT_FALSE(editing->startBackUpView()->isHidden());
    EXPECT_TRUE(editing->backupPathViewBox()->isHidden());
}

// The guide and the enabling of the controls reach the set table too.
TEST_F(SetEditingTest, TheGuideAndTheControlsStatusReachTheSetTable)
{
    QStringList steps;
    QWidget *guide = nullptr;
    QObject::connect(table, &BackupsetViewController::displayGuideRequested, table, [&](QWidget *shown) {
        guide = shown;
        steps.append("displayGuide:yes");
    });
    const auto controls = [&] { steps.append(table->controlsStatus() ? "controls:on" : "controls:off"); };
    editing->displayGuide(true);
    editing->setControlsStatus(false);
    controls();
    ASSERT_NE(guide, nullptr);
    // Shown, so that its hiding is seen.
    guide->show();
    editing->displayGuide(false);
    if (guide->isHidden())
        steps.append("displayGuide:no");
    editing->setControlsStatus(true);
    controls();
    EXPECT_EQ(steps, QStringList({"displayGuide:yes", "controls:off", "displayGuide:no", "controls:on"}));
}
