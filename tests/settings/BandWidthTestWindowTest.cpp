/*
 * Walks one BandWidthTestWindow through a speed test: progress, an update without a speed that
 * changes nothing, the result, and closing, reading the window's own widgets after each step.
 */
#include "TestEnvironment.h"

#include "settings/BandWidthTestView.h"
#include "settings/BandWidthTestWindow.h"

#include "storage/operations/DataTransferRateController.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(BandWidthTestWindow, ShowsProgressThenResultAndRendersOffscreen)
{
    TestEnvironment env;
    BandWidthTestWindow window;
    // Nothing in the test hands the window to the shared controller, so constructing it must have
    // made it the controller's view.
    EXPECT_EQ(DataTransferRateController::sharedController()->view(), &window);

    // Between this call and the later one only the third flag differs, and with it otlUpTest goes
    // from disabled to enabled.
    window.setTestButtons(false, true, false);
    window.launchWindowWithNameMsg(QStringLiteral(" "), QStringLiteral("Download bandwidth test is in progress..."));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.processingView->isVisible());
    EXPECT_FALSE(window.resultView->isVisible());
    EXPECT_FALSE(window.otlUpTest->isEnabled());

    // Without a speed the window keeps its progress state.
    window.upDateResultWithTimeMsgTitle(QString(), QStringLiteral("t"), QStringLiteral("m"), QStringLiteral("x"));
    EXPECT_TRUE(window.processingView->isVisible());

    window.upDateResultWithTimeMsgTitle(QStringLiteral("16.00 Mb/sec"),
                                        QStringLiteral("It will take 8 mins 32 sec to download 1GB of data"),
                                        QStringLiteral("Your current download speed is:"),
                                        QStringLiteral("Download Speed"));
    window.setTestButtons(false, true, true);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Download Speed"));
    EXPECT_TRUE(window.resultView->isVisible());
    EXPECT_FALSE(window.processingView->isVisible());
    EXPECT_EQ(window.resultText->text(), QStringLiteral("16.00 Mb/sec"));
    EXPECT_TRUE(window.otlUpTest->isEnabled());

    const QImage shot = window.grab().toImage();
    // The grabbed image counts device pixels: at a ratio of 2 it is twice the window's size each
    // way.
    EXPECT_EQ(shot.size(), window.size() * window.devicePixelRatioF());
    shot.save(env.root() + QStringLiteral("/bandwidth-result.png"));
    EXPECT_TRUE(QFile::exists(env.root() + QStringLiteral("/bandwidth-result.png")));

    window.orderOut();
    EXPECT_FALSE(window.isVisible());
}

} // namespace
