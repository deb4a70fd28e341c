#include "../foundation_widgets/ScreenshotFolder.h"
#include "TestEnvironment.h"
#include "WindowFit.h"

#include "backup/ArchiveCleanupWindow.h"
#include "backup/CleanupListText.h"
#include "backup/CleanupListWindow.h"
#include "backup/SelectiveCleanupWindow.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

// Renders the three archive-cleanup windows offscreen to PNGs that a person
// can look at (kept in ORVANE_SCREENSHOT_DIR when it is set), each as a
// person sees it whole.
TEST(ArchiveCleanupScreenshot, RendersTheCleanupSelectiveAndListWindows)
{
    TestEnvironment env;
    const ScreenshotFolder folder;
    ArchiveCleanupWindow cleanup;
    cleanup.automaticSyncButtonForZarn->setChecked(true);
    cleanup.numberOfDayStepper->setValue(30);
    cleanup.percentageOfFilesStepper->setValue(5);
    cleanup.knowMoreLink->setText("<a href=\"#\">Know more</a>");
    SelectiveCleanupWindow selective;
    selective.selectiveArchiveCleanupTextField->setText("100%");
    CleanupListWindow list;
    list.otlSyncListforDelete->setHtml(
        CleanupListText::htmlForPlainText("/Users/tester/Documents/old report.pdf\n/Users/tester/Pictures/<draft>.png"));

    const QList<std::pair<QWidget *, QString>> windows = {{&cleanup, "archive-cleanup.png"},
                                                          {&selective, "archive-cleanup-selective.png"},
                                                          {&list, "archive-cleanup-list.png"}};
    for (const auto &[window, name] : windows) {
        window->adjustSize();
        window->show();
        QApplication::processEvents();
        WindowFit::settleLayouts(window);
        // Each control whole, apart from the others, and a value once.
        const QStringList unfit = WindowFit::problems(window);
        EXPECT_TRUE(unfit.isEmpty()) << name.toStdString() << ":\n" << unfit.join(QLatin1Char('\n')).toStdString();
        const QString path = folder.filePath(name);
        ASSERT_TRUE(window->grab().save(path, "PNG")) << path.toStdString();
        EXPECT_EQ(QImage(path).size(), window->size());
        EXPECT_TRUE(window->windowFlags() & Qt::Tool);
    }
    // Names that look like markup are shown as they are.
    EXPECT_TRUE(list.otlSyncListforDelete->toPlainText().contains("<draft>.png"));
}
