/*
 * Walks the pane through one backup, from idle to running, paused and finished, and saves a
 * picture of each stage. The fixture's deliver() supplies the progress and completion messages,
 * and each picture depends on the state the steps before it left.
 */
#include "../foundation_widgets/ScreenshotFolder.h"
#include "LocalBackupTestSupport.h"

#include "ui/BackupSummaryPanel.h"

#include <QApplication>
#include <QImage>

// Renders the local backup pane offscreen idle, running with a percentage,
// paused, and its summary panel, as PNGs a person can look at (kept in
// ORVANE_SCREENSHOT_DIR when it is set).
TEST_F(LocalBackupTest, ScreenshotsOfThePane)
{
    const ScreenshotFolder folder;
    QWidget *pane = view->view();
    pane->resize(720, 560);
    pane->show();
    view->setLocalBackupSetArray({"/Users/tester/Documents", "/Users/tester/Pictures"});
    view->mBackupPathBtn()->setText(drive);
    // A failed ASSERT in here leaves only the lambda, so the remaining pictures are still tried.
    const auto save = [&](QWidget *widget, const char *name) {
        // Lets pending layout and paint events run, so the picture shows the state just set.
        QApplication::processEvents();
        const QString path = folder.filePath(QLatin1String(name));
        ASSERT_TRUE(widget->grab().save(path, "PNG")) << path.toStdString();
        // Reading the file back shows that it decodes and has the widget's full size.
        EXPECT_EQ(QImage(path).size(), widget->size());
    };
    save(pane, "local-backup-idle.png");

    firstMessage();
    deliver(progress(0));
    // Reports the count as finished along with a percentage, so the running picture has figures in
    // it.
    deliver(progress(1, {{"enumCompleted", true},
                         {"progressData", QVariantMap{{"percentage", 45}, {"estimatedTime", "00:10:00"},
                                                      {"elapsedtime", "00:01:05"}, {"transferSpeed", "3 MB/s"},
                                                      {"filename", "/Users/tester/Documents/report.pdf"},
                                                      {"filesize", "2 MB"}, {"tansferMode", "Copying"},
                                                      {"totalFileCount", 120}}}}));
    EXPECT_FALSE(view->LocalbackupViewPath()->isHidden());
    save(pane, "local-backup-running.png");

    view->pauseLocalBackup();
    EXPECT_EQ(view->mPauseButton()->text(), "Resume");
    save(pane, "local-backup-paused.png");

    // The 100 synced and 20 successful files make up the 120 considered, with none failed.
    deliver(completion(0, {{"startTime", "07-04-2025 10:15:00 am"}, {"endTime", "07-04-2025 10:42:10"},
                           {"fileCountConsideredForEngine", 120}, {"fileCountSyncForEngine", 100},
                           {"fileCountSuccessForEngine", 20}, {"fileCountFailureForEngine", 0},
                           {"totalBackedUpFileSizeForEngine", 73400320}}));
    ASSERT_TRUE(summaryShown());
    save(view->mBackupCancelPanel(), "local-backup-summary.png");
    save(pane, "local-backup-after.png");
}
