#include "../foundation_widgets/ScreenshotFolder.h"
#include "TestEnvironment.h"

#include "ui/BackupSummary.h"
#include "ui/BackupSummaryPanel.h"

#include <QApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

// Renders the backup summary panel offscreen to a PNG that a person can look
// at (kept in ORVANE_SCREENSHOT_DIR when it is set).
TEST(SummaryPanelScreenshot, RendersTheSummaryWithItsButtons)
{
    TestEnvironment env;
    const ScreenshotFolder folder;
    BackupSummaryPanel panel;
    const QVariantMap stats{{"startTime", "07-04-2025 10:15:00 am"}, {"endTime", "07-04-2025 10:42:10"},
                            {"fileCountConsideredForEngine", 1250}, {"fileCountSyncForEngine", 1100},
                            {"fileCountSuccessForEngine", 148}, {"fileCountFailureForEngine", 2},
                            {"totalBackedUpFileSizeForEngine", 73400320},
                            {"errorString", "2 files were locked by another program"}};
    // Text from the daemon is shown as it is, never as markup.
    QVariantMap marked = stats;
    marked.insert("errorString", "<b>2 files</b> were locked by another program");
    panel.setSummaryText(BackupSummary::engineSummary(marked, {false, false}));
    EXPECT_TRUE(panel.mBackupSummaryTextView()->toPlainText().contains("<b>2 files</b>"));
    // The picture shows what a person reads after a backup.
    panel.setSummaryText(BackupSummary::engineSummary(stats, {false, false}));
    panel.present();
    QApplication::processEvents();
    EXPECT_TRUE(panel.mBackupSummaryTextView()->toPlainText().contains("\n2 files were locked by another program\n"));
    EXPECT_TRUE(panel.mBackupSummaryTextView()->isReadOnly());
    EXPECT_EQ(panel.mBackupSummaryTextView()->textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_EQ(panel.ViewLogButton()->text(), "View Log");
    EXPECT_EQ(panel.CloseButton()->text(), "Close");

    const QString path = folder.filePath(QStringLiteral("backup-summary.png"));
    ASSERT_TRUE(panel.grab().save(path, "PNG")) << path.toStdString();
    const QImage saved(path);
    EXPECT_EQ(saved.size(), panel.size());
    EXPECT_GE(saved.width(), 420);
}
