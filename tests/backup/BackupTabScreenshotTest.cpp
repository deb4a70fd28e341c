#include "../foundation_widgets/ScreenshotFolder.h"
#include "BackupTestSupport.h"

#include "WindowFit.h"

#include "ui/BackupSummaryPanel.h"
#include "ui/SwatchButton.h"
#include "backup/DedupBackupContainerViewController.h"

#include <QFrame>
#include <QImage>
#include <QSettings>

namespace {

// The backup tab in its container, driven through the backup logic by the
// daemon stand-in, saved as pictures a person can look at.
class BackupTabScreenshot : public BackupTabTest {
protected:
    void SetUp() override
    {
        BackupTabTest::SetUp();
        HCUtility::setUserTypeWithDedupState(true);
        QSettings().setValue(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("en")});
        embedInContainer({900, 640});
        tab->backupInitialise();
        tab->totalBackupSize()->setText("Total backup size: 12.40 GB (18,204 files)");
    }
    void TearDown() override
    {
        QSettings().remove(QStringLiteral("AppleLanguages"));
        BackupTabTest::TearDown();
    }
    QImage shoot(const QString &name)
    {
        QWidget *view = container->view();
        view->show();
        container->viewWillAppear();
        // Panes shown by the last step lay out in the event after.
        settle();
        settle();
        const QString path = folder.filePath(name);
        const QImage image = view->grab().toImage();
        EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
        return image;
    }
    // What a person sees wrong in the tab at the window's size: overlaps,
    // cut texts, twin values, and each named control not wholly in view.
    std::string unfit(std::initializer_list<QWidget *> reachable = {})
    {
        QWidget *view = container->view();
        WindowFit::settleLayouts(view);
        QStringList found = WindowFit::problems(view);
        for (QWidget *control : reachable) {
            const QRect seen = control->visibleRegion().boundingRect();
            if (!control->isVisibleTo(view) || seen != control->rect())
                found << QStringLiteral("%1 is not wholly in the window").arg(control->objectName());
        }
        return found.join(QLatin1Char('\n')).toStdString();
    }
    // The progress panels the tab shows: one while a backup runs.
    int panelsShown()
    {
        int shown = 0;
        for (QFrame *box : container->view()->findChildren<QFrame *>(QStringLiteral("ProgressView")))
            shown += box->isVisibleTo(container->view()) ? 1 : 0;
        return shown;
    }

    ScreenshotFolder folder;
};

} // namespace

TEST_F(BackupTabScreenshot, IdleTab)
{
    container->setMainUI();
    settle();
    const QImage image = shoot("backup-tab-idle.png");
    EXPECT_EQ(image.size(), container->view()->size());
    EXPECT_FALSE(tab->startBackupImmdtly()->isHidden());
    EXPECT_TRUE(container->view()->isAncestorOf(tab->startBackupImmdtly()));
}

TEST_F(BackupTabScreenshot, NetworkDrivePartCollapsedAndExpanded)
{
    const QString flags = OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ExpendCollapse);
    QDir().mkpath(QFileInfo(flags).absolutePath());
    ASSERT_TRUE(platform::PropertyList::write(flags, QVariantMap{{"IsMappedDriveSelectedForBackup", "YES"}, {"IsExpanded", "YES"}}));
    // One shared drive in the pane's set, listed by the pane's table as the
    // main controller hands it and reloads it after the sign-in.
    const QString drive = env.mountRoot() + "/Share";
    ASSERT_TRUE(QDir().mkpath(drive));
    auto write = [](int file, const QVariant &value) {
        const QString path = OVSupportFileManager::ovFileManager()->pathForApplicationFile(file);
        QDir().mkpath(QFileInfo(path).absolutePath());
        return platform::PropertyList::write(path, value);
    };
    ASSERT_TRUE(write(ApplicationFile::networkDriveBackupSetPath, QVariantList{drive}));
    ASSERT_TRUE(write(ApplicationFile::networkDriveSizePath, QVariantMap{{drive, "2147483648"}}));
    auto *drives = new NetworkDriveBackupSetViewController(tab);
    tab->setNetworkDriveBackupSetViewController(drives);
    drives->reloadMappedDriveBackupsetView();
    container->setMainUI();
    settle();
    shoot("backup-tab-drives-collapsed.png");
    EXPECT_FALSE(container->mappedCollapseBackupContainerBox()->isHidden());
    container->expendCollapseBtn()->click();
    shoot("backup-tab-drives-expanded.png");
    EXPECT_FALSE(container->mappedBackupContainerBox()->isHidden());
    EXPECT_EQ(unfit({tab->startBackupImmdtly(), tab->schBtn(), tab->startMappedDriveBackupNow(),
                     tab->scheduleBackupMappedDriveBtn()}),
              "");
    // The pane lists its drives above its own Schedule and Backup Now, which
    // look as the online set's do.
    EXPECT_TRUE(drives->view()->isVisibleTo(container->view()));
    EXPECT_EQ(drives->networkModel().rowCount(), 1);
    EXPECT_EQ(tab->startMappedDriveBackupNow()->size(), tab->startBackupImmdtly()->size());
    EXPECT_EQ(tab->scheduleBackupMappedDriveBtn()->size(), tab->schBtn()->size());
}

// An online backup the daemon runs, through the tab's own progress logic
// with a real panel: enumerating, with percentages, hidden behind the ring,
// paused and completed with its summary.
TEST_F(BackupTabScreenshot, RunningPausedAndCompletedBackup)
{
    auto *realPanel = new ProgressViewController(tab);
    tab->setProgressViewController(realPanel);
    container->setMainUI();
    settle();
    const QVariantMap file{{"elapsedtime", "00:02:14"},
                           {"filename", "/Users/tester/Documents/Quarterly report.pdf"},
                           {"tansferMode", "Upload"},
                           {"filesize", "2.40 MB"},
                           {"totalFileCount", 18204},
                           {"transferSpeed", "3.1 MB/s"},
                           {"dedupCompletedFiles", "8,120"},
                           {"dedupRemainingFiles", "10,084"},
                           {"estimatedTime", "00:14:30"}};

    deliver(progress(0));
    deliver(progress(1, {{"progressData", file}}));
    shoot("backup-tab-running-enumerating.png");
    EXPECT_EQ(panelsShown(), 1);
    EXPECT_EQ(realPanel->mProceesStatus()->text(), "Backup progress");
    EXPECT_EQ(unfit({realPanel->mPauseButton(), realPanel->mStopButton()}), "");
    EXPECT_TRUE(tab->mBackupRunning());
    EXPECT_FALSE(tab->backupPathViewBox()->isHidden());
    EXPECT_TRUE(tab->startBackUpView()->isHidden());

    deliver(progress(2));
    deliver(progress(1, {{"progressData", merged(file, {{"percentage", "45"}})}}));
    shoot("backup-tab-running.png");
    EXPECT_TRUE(realPanel->mPercentageText()->text().startsWith("45")) << realPanel->mPercentageText()->text().toStdString();
    EXPECT_EQ(panelsShown(), 1);
    EXPECT_EQ(unfit({realPanel->mPauseButton(), realPanel->mStopButton()}), "");

    // The panel's Hide: the set view with the ring at the same percentage.
    realPanel->toggle();
    shoot("backup-tab-running-ring.png");
    EXPECT_FALSE(tab->customProgressBtn()->isHidden());
    EXPECT_EQ(tab->customProgressBtn()->progress(), 45);
    tab->customProgressBtn()->click();
    EXPECT_FALSE(tab->backupPathViewBox()->isHidden());

    deliver(progress(4));
    shoot("backup-tab-paused.png");
    EXPECT_TRUE(tab->isPaused());
    EXPECT_EQ(realPanel->mPauseButton()->text(), "Resume");
    EXPECT_EQ(unfit({realPanel->mPauseButton(), realPanel->mStopButton()}), "");

    deliver(progress(5));
    const QVariantMap stats{{"startTime", "12-14-2026 18:02:10"},
                            {"endTime", "12-14-2026 18:19:52"},
                            {"fileCountConsideredForEngine", 18204},
                            {"fileCountSyncForEngine", 17950},
                            {"fileCountSuccessForEngine", 254},
                            {"fileCountFailureForEngine", 0},
                            {"totalBackedUpFileSizeForEngine", 734003200}};
    deliver(progress(6, {{"completionStatus", 1}, {"shouldShowDisplaySummary", true}, {"statsData", stats}}));
    shoot("backup-tab-completed.png");
    EXPECT_FALSE(tab->mBackupRunning());
    EXPECT_TRUE(tab->customProgressBtn()->isHidden());
    EXPECT_FALSE(tab->startBackUpView()->isHidden());
    BackupSummaryPanel *summary = tab->mBackupCancelPanel();
    ASSERT_TRUE(summary->isVisible());
    const QString path = folder.filePath("backup-tab-completed-summary.png");
    EXPECT_TRUE(summary->grab().save(path, "PNG")) << path.toStdString();
    summary->hide();
}
