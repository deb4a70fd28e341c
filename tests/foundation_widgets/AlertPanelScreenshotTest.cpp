#include "ScreenshotFolder.h"
#include "TestEnvironment.h"

#include "foundation/widgets/AlertPaneWindowController.h"
#include "foundation/widgets/OVAlertCenterWindow.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QPushButton>

#include <gtest/gtest.h>

// Renders the alert panel to PNG files so that a person can look at it. Set
// ORVANE_SCREENSHOT_DIR to keep them; otherwise they go to a temporary folder.
TEST(AlertPanelScreenshot, RendersShortAndLongPanels)
{
    TestEnvironment env;
    const ScreenshotFolder folder;

    struct Shot {
        const char *file;
        QString message;
    };
    const Shot shots[] = {
        {"alert-panel-short.png", QStringLiteral("The backup set is empty.")},
        {"alert-panel-long.png",
         QStringLiteral("A backup is in progress. Would you like to close the application and continue the job "
                        "in background?\n\nThe job keeps running and its progress shows again when you come back.")},
        {"alert-panel-long-word.png",
         QStringLiteral("The file with this checksum could not be read: ")
             + QStringLiteral("0123456789abcdef").repeated(8)},
    };
    for (const Shot &shot : shots) {
        AlertPaneWindowController panel(QStringLiteral("Continue in background"), QStringLiteral("Cancel"),
                                        QStringLiteral("Stop"));
        EXPECT_EQ(panel.displayMessageWithTitleIsModal(shot.message, QStringLiteral("Orvane Backup"), false), -1);
        QCoreApplication::processEvents();
        const QPixmap image = panel.window()->grab();
        const QString path = folder.filePath(QString::fromLatin1(shot.file));
        ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
        const QImage saved(path);
        EXPECT_EQ(saved.size(), panel.window()->size());
        // Something was drawn: the light background is not the whole picture.
        EXPECT_NE(saved.pixel(panel.mOkButton->geometry().center()), saved.pixel(2, 2));
    }
}
