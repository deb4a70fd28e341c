/*
 * Drives a progress panel through its setters and button clicks, then reads back the label texts,
 * the hidden states and the calls that reach the panel's owner. The fixture gives the panel a
 * recording owner; two tests swap in a real backup tab, because the panel treats that kind of
 * owner differently. The account's dedup state is shared by the whole process, so it has to be put
 * back after a test. The drawing tests at the end need no panel: they render the ring and the
 * level cell into images and compare single pixels within a tolerance.
 */
#include "TestEnvironment.h"

#include "backup/BackupViewController.h"
#include "ui/ProgressBarView.h"
#include "ui/ProgressIndicatorCell.h"
#include "ui/ProgressViewController.h"
#include "ui/ProgressViewDelegateProtocol.h"
#include "backup/SwatchButton.h"
#include "foundation/config/HCUtilityAccount.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QSlider>
#include <QtMath>

#include <gtest/gtest.h>

namespace {

// An owner that records what the panel tells it.
struct RecordingOwner : ProgressViewDelegateProtocol {
    // Entries stay in the order received, and the tests compare the whole list, so an extra,
    // missing or misplaced call fails as well as a wrong one.
    QStringList calls;
    void toggleProgressView(ProgressViewController *, bool hidden) override
    {
        calls.append(hidden ? "toggle:hidden" : "toggle:shown");
    }
    void pauseProcess(ProgressViewController *) override { calls.append("pause"); }
    void resumeProcess(ProgressViewController *) override { calls.append("resume"); }
    void stopProcess(ProgressViewController *) override { calls.append("stop"); }
    void sendBandwidthchaged(int value) override { calls.append(QStringLiteral("bandwidth:%1").arg(value)); }
    void setIsCustomBtnTap(bool value) override { calls.append(value ? "customTap:yes" : "customTap:no"); }
};

// The backup tab as the panel's owner: only it is told about the Hide press.
// Hiding the panel shows the tab list's mini progress; its custom-button
// flag is recorded as it stands then.
struct RecordingBackupOwner {
    BackupViewController tab;
    QStringList calls;
    RecordingBackupOwner()
    {
        // Starts from true so that a later "customTap:no" can only come from the panel clearing
        // the flag.
        tab.setIsCustomBtnTap(true);
        QObject::connect(&tab, &BackupViewController::setBackupMiniProgressHiddenRequested, &tab, [this](bool hidden) {
            // The signal carries the mini progress's hidden state, which is the opposite of the
            // panel's: false means the mini progress appears because the panel goes away. Only
            // that case is logged, as "toggle:hidden".
            if (hidden)
                return;
            // The flag is read while the signal is being delivered, so the entry shows whether it
            // was cleared before the toggle; clearing it afterwards would log "customTap:yes".
            calls.append(tab.isCustomBtnTap() ? "customTap:yes" : "customTap:no");
            calls.append("toggle:hidden");
        });
    }
};

class ProgressPanelTest : public ::testing::Test {
protected:
    void SetUp() override { panel.setDelegate(&owner); }
    // The dedup state is static and would otherwise carry over into whichever test runs next in
    // the same process.
    void TearDown() override { HCUtility::setUserTypeWithDedupState(false); }

    // Members are built top to bottom and destroyed in reverse: the environment is there before
    // the panel is constructed, and the owner outlives the panel that holds its address.
    TestEnvironment env;
    RecordingOwner owner;
    ProgressViewController panel;
};

} // namespace

TEST_F(ProgressPanelTest, PercentageShowsOnlyPositiveNumbersButAlwaysMovesTheBar)
{
    struct Case {
        const char *text;
        const char *shown;
        int bar;
    };
    const Case cases[] = {
        {"", "30 %", 0}, {"0", "30 %", 0}, {"45", "45 %", 45}, {"100", "100 %", 100},
        // Out of range, the bar stops at its end rather than staying behind.
        {"150", "150 %", 100}, {"-5", "30 %", 0}, {"99999999999", "99999999999 %", 100},
    };
    for (const Case &c : cases) {
        // Each case starts from 30, so a text that is refused shows up as "30 %" left standing.
        // For "-5" the label keeps "30 %" while the bar still drops from 30 to 0.
        panel.setPercentage("30");
        panel.setPercentage(c.text);
        EXPECT_EQ(panel.mPercentageText()->text(), c.shown) << c.text;
        EXPECT_EQ(panel.mHorizontalProgressIndicator()->value(), c.bar) << c.text;
    }
}

TEST_F(ProgressPanelTest, FilePathEndsTheSpinnerAndShowsTheBarOnlyForAName)
{
    for (const QString &path : {QString(), QStringLiteral("/Users/alice/<b>a</b>.txt")}) {
        // Restarting the spinner on each pass hides the bar again, so a bar seen after the named
        // path was shown by setFilePath and not left over.
        panel.startIndeterminateProgressIndicator();
        ASSERT_TRUE(panel.mHorizontalProgressIndicator()->isHidden());
        panel.setFilePath(path);
        // isHidden reads the widget's own hide state. isVisible would be false for every child as
        // long as the panel itself is not on screen.
        EXPECT_TRUE(panel.mProgressIndicator()->isHidden()) << path.toStdString();
        EXPECT_TRUE(panel.mFilesPreparingTextLabel()->isHidden()) << path.toStdString();
        EXPECT_EQ(panel.mHorizontalProgressIndicator()->isHidden(), path.isEmpty()) << path.toStdString();
        // A daemon's path is text, never markup.
        EXPECT_EQ(panel.mFilePath()->text(), path);
        EXPECT_EQ(panel.mFilePath()->textFormat(), Qt::PlainText);
    }
}

TEST_F(ProgressPanelTest, SpeedAndStatusWaitUntilTheFileListIsPrepared)
{
    // Both texts are filled before the spinner starts because it treats them differently: the
    // status is emptied, while the speed text keeps "1 out of 9".
    panel.setProgressStatus("Backup progress");
    panel.setSpeedtext("1 out of 9");
    panel.startIndeterminateProgressIndicator();
    EXPECT_EQ(panel.mProceesStatus()->text(), "");
    EXPECT_FALSE(panel.mFilesPreparingTextLabel()->isHidden());

    // While the spinner runs both setters are ignored, so the status stays empty and the speed
    // text keeps its earlier value.
    panel.setProgressStatus("Stopping backup operation...");
    panel.setSpeedtext("2 out of 9");
    EXPECT_EQ(panel.mProceesStatus()->text(), "");
    EXPECT_EQ(panel.mSpeedText()->text(), "1 out of 9");

    panel.stopIndeterminateProgressIndicator();
    // The texts are sent a second time after the spinner ends; the test does not settle whether
    // refused ones would come back by themselves.
    panel.setProgressStatus("Stopping backup operation...");
    panel.setSpeedtext("2 out of 9");
    EXPECT_EQ(panel.mProceesStatus()->text(), "Stopping backup operation...");
    EXPECT_EQ(panel.mSpeedText()->text(), "2 out of 9");
    EXPECT_FALSE(panel.mHorizontalProgressIndicator()->isHidden());
}

TEST_F(ProgressPanelTest, PauseTogglesStopReturnsToPauseAndAStartResetsEverything)
{
    panel.mPauseButton()->click();
    EXPECT_EQ(panel.mPauseButton()->text(), "Resume");
    EXPECT_EQ(panel.mPauseButton()->toolTip(), "Resume");
    panel.mPauseButton()->click();
    EXPECT_EQ(panel.mPauseButton()->text(), "Pause");
    EXPECT_EQ(panel.mPauseButton()->toolTip(), "Pause");
    EXPECT_EQ(owner.calls, QStringList({"pause", "resume"}));

    owner.calls.clear();
    // The pause leaves the button at "Resume", so the later check that it no longer reads so is
    // down to the stop press.
    panel.mPauseButton()->click();
    panel.mStopButton()->click();
    EXPECT_EQ(owner.calls, QStringList({"pause", "stop"}));
    EXPECT_TRUE(panel.isStopped());
    EXPECT_FALSE(panel.pauseButtonReadsResume());

    // Moves the panel away from its starting values first, so the checks after onOperationStart
    // cannot pass by default: the bar has to fall from 45 to 0, and both buttons have to be hidden
    // again.
    panel.setElapsedTime("00:01:02");
    panel.setCompletedFiles("12");
    panel.setPercentage("45");
    panel.pauseToResume();
    panel.setHiddenStopButton(false);
    panel.setHiddenPauseButton(false);
    panel.onOperationStart();
    EXPECT_FALSE(panel.isStopped());
    EXPECT_TRUE(panel.mStopButton()->isHidden());
    EXPECT_TRUE(panel.mPauseButton()->isHidden());
    EXPECT_EQ(panel.mPauseButton()->text(), "Pause");
    EXPECT_EQ(panel.mHorizontalProgressIndicator()->value(), 0);
    for (QLabel *label : {panel.mElapsedTime(), panel.mElapsedTime_Dedup(), panel.mElapsedTime_NetworkDrive(),
                          panel.mCompletedFiles(), panel.mPercentageText()})
        EXPECT_EQ(label->text(), "") << label->objectName().toStdString();
    EXPECT_EQ(panel.mFilesPreparingTextLabel()->text(), "Preparing file list...");
}

TEST_F(ProgressPanelTest, TheDaemonsPauseReportTitlesTheButton)
{
    panel.ongoingpause(true);
    EXPECT_TRUE(panel.pauseButtonReadsResume());
    EXPECT_EQ(panel.mPauseButton()->toolTip(), "Resume");
    // The next press then asks to resume.
    panel.mPauseButton()->click();
    panel.ongoingpause(false);
    EXPECT_EQ(panel.mPauseButton()->text(), "Pause");
    // A single entry shows two things: the daemon's reports change the title without calling the
    // owner, and a press follows the current title, since the button had never been pressed
    // before.
    EXPECT_EQ(owner.calls, QStringList({"resume"}));
}

TEST_F(ProgressPanelTest, BandwidthKeysDecideTheAutoPauseInformation)
{
    panel.displayBandWidthThrottle(true);
    const struct {
        const char *key;
        bool information;
    } cases[] = {{"BandwidthThrottleKey", false}, {"BandwidthThrottleForIdleKey", true},
                 {"BandwidthThrottleAutoPauseKey", true}};
    for (const auto &c : cases) {
        panel.setBandwidthTrottleForKey(40, c.key);
        EXPECT_EQ(panel.mAlertToolTipForAutoPause()->isHidden(), !c.information) << c.key;
        EXPECT_EQ(panel.mAlertToolTipForAutoPause()->isEnabled(), c.information) << c.key;
        EXPECT_EQ(panel.mBandwidthThrottingValue()->text(), "40 %");
        EXPECT_EQ(panel.mCurrentBandWidthKey(), c.key);
    }
    // Setting the value is no move of the user's: the daemon is not told.
    EXPECT_TRUE(owner.calls.isEmpty());

    // A slider signals valueChanged only when the value differs, so 65 must not equal the 40 left
    // by the loop. Unlike setBandwidthTrottleForKey, this change does reach the owner.
    panel.mBandwidthThrottlingSlider()->setValue(65);
    EXPECT_EQ(owner.calls, QStringList({"bandwidth:65"}));
    EXPECT_EQ(panel.mBandwidthThrottingValue()->text(), "65 %");

    // The loop's last key was the auto-pause one, whose rule shows the information icon. The final
    // check depends on that, so reordering the cases could change its result.
    panel.displayBandWidthThrottle(false);
    EXPECT_TRUE(panel.mBandwidthThrottlingSlider()->isHidden());
    EXPECT_FALSE(panel.mBandwidthThrottlingSlider()->isEnabled());
    EXPECT_TRUE(panel.mBandwidthLabel()->isHidden());
    EXPECT_TRUE(panel.mBandwidthHelpButton()->isHidden());
    // Shown again by the rule of the current key.
    EXPECT_FALSE(panel.mAlertToolTipForAutoPause()->isHidden());
}

TEST_F(ProgressPanelTest, HideTellsOnlyTheBackupTabAboutTheCustomButton)
{
    panel.hideProgressBtn()->click();
    // This owner would record a setIsCustomBtnTap call too, so the single entry proves that none
    // was made.
    EXPECT_EQ(owner.calls, QStringList({"toggle:hidden"}));

    RecordingBackupOwner backup;
    panel.setDelegate(&backup.tab);
    panel.hideProgressBtn()->click();
    EXPECT_EQ(backup.calls, QStringList({"customTap:no", "toggle:hidden"}));
}

TEST_F(ProgressPanelTest, TheDedupRowIsOnlyForTheBackupTabOfADedupAccount)
{
    RecordingBackupOwner backup;
    const struct {
        bool dedup;
        bool backupOwner;
        bool dedupRow;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    // The same panel runs through all cases, so the second one must also undo the dedup row that
    // the first one showed.
    for (const auto &c : cases) {
        HCUtility::setUserTypeWithDedupState(c.dedup);
        // The two branches are pointers to unrelated classes, so one has to be cast to the shared
        // base before the conditional expression has a type.
        panel.setDelegate(c.backupOwner ? static_cast<ProgressViewDelegateProtocol *>(&backup.tab) : &owner);
        panel.progressStatuViewHideShow();
        EXPECT_EQ(panel.mProgressStatusView_Dedup()->isHidden(), !c.dedupRow);
        EXPECT_EQ(panel.mProgressStatusView()->isHidden(), c.dedupRow);
    }
}

TEST_F(ProgressPanelTest, TimeAndCountTextsAreFilledIntoTheirFormats)
{
    panel.setElapsedTime("00:00:09");
    panel.setEstimatedTime("00:10:00");
    panel.setRemaingFiles("3");
    panel.setCompletedFiles("7");
    EXPECT_EQ(panel.mElapsedTime()->text(), "Elapsed Time: 00:00:09");
    // One setElapsedTime call fills all three elapsed-time labels, whichever row is on show.
    EXPECT_EQ(panel.mElapsedTime_Dedup()->text(), "Elapsed Time: 00:00:09");
    EXPECT_EQ(panel.mElapsedTime_NetworkDrive()->text(), "Elapsed Time: 00:00:09");
    EXPECT_EQ(panel.mEstimatedTime_Dedup()->text(), "Estimated Time: 00:10:00");
    EXPECT_EQ(panel.mRemaingFiles()->text(), "Remaining Files: 3");
    EXPECT_EQ(panel.mCompletedFiles()->text(), "Completed Files: 7");
}

// --- Drawing ---

namespace {

// Each channel is compared by itself, limit included, and alpha is ignored. Against white with a
// tolerance of 8, a channel passes from 247 up to 255.
bool near(QRgb pixel, const QColor &colour, int tolerance = 40)
{
    return qAbs(qRed(pixel) - colour.red()) <= tolerance && qAbs(qGreen(pixel) - colour.green()) <= tolerance
           && qAbs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// The pixel on the ring's band at an angle clockwise from 12 o'clock.
QRgb bandPixel(const QImage &image, double degrees)
{
    // Halfway between the disc's edge and the ring's outer edge, which keeps the sample clear of
    // the blended pixels at both borders.
    const double radius = (ProgressBarView::kDiscRadius + ProgressBarView::kRingRadius) / 2.0;
    const double angle = qDegreesToRadians(degrees);
    const QPointF centre(image.width() / 2.0, image.height() / 2.0);
    // Image y grows downwards, hence the minus before the cosine: 0 degrees lands above the centre
    // and 90 to its right. Pixel i covers i to i + 1 with its middle at i + 0.5, so half a pixel
    // is taken off before rounding to an index.
    return image.pixel(qRound(centre.x() + radius * qSin(angle) - 0.5),
                       qRound(centre.y() - radius * qCos(angle) - 0.5));
}

} // namespace

TEST(ProgressRing, TheBandGrowsClockwiseFromTheTopAroundAWhiteDisc)
{
    TestEnvironment env;
    const struct {
        int progress;
        // Angles that must lie on the filled part. At 45 percent the band ends at 0.45 * 360 = 162
        // degrees, so 150 is still blue and 175 is not.
        QList<double> blue;
        QList<double> notBlue;
    } cases[] = {
        {0, {}, {10, 90, 180, 270, 350}},
        {45, {10, 90, 150}, {175, 270, 350}},
        {100, {10, 90, 180, 270, 350}, {}},
    };
    for (const auto &c : cases) {
        ProgressBarView ring;
        ring.setProgress(c.progress);
        const QImage image = ring.grab().toImage();
        for (double degrees : c.blue)
            EXPECT_TRUE(near(bandPixel(image, degrees), ProgressBarView::ringColor()))
                << c.progress << "% at " << degrees;
        for (double degrees : c.notBlue)
            EXPECT_FALSE(near(bandPixel(image, degrees), ProgressBarView::ringColor()))
                << c.progress << "% at " << degrees;
        // Inside the band, above and below the text, the disc is white.
        const int cx = image.width() / 2;
        const int cy = image.height() / 2;
        // The tight tolerance of 8 rejects even a light tint, and 18 pixels from the centre keeps
        // the sample off the text.
        EXPECT_TRUE(near(image.pixel(cx, cy - 18), Qt::white, 8)) << c.progress;
        EXPECT_TRUE(near(image.pixel(cx, cy + 18), Qt::white, 8)) << c.progress;
        EXPECT_EQ(ring.progressText(), QStringLiteral("%1%").arg(c.progress));
        // The text is drawn in the middle.
        bool textInMiddle = false;
        // Glyphs have gaps, so one fixed pixel could miss them; 21 pixels across the centre are
        // tried until one matches. The wide tolerance of 90 accepts strokes softened by
        // antialiasing.
        for (int x = cx - 10; x <= cx + 10 && !textInMiddle; ++x)
            textInMiddle = near(image.pixel(x, cy), ProgressBarView::ringColor(), 90);
        EXPECT_TRUE(textInMiddle) << c.progress;
    }
}

TEST(ProgressLevelCell, HalfAValueFillsTheLeftHalfGreen)
{
    ProgressIndicatorCell cell;
    cell.setDoubleValue(50);
    QImage image(100, 10, QImage::Format_ARGB32);
    // Black is neither of the cell's two colours, so a white pixel on the right proves that the
    // cell painted its empty part too.
    image.fill(Qt::black);
    {
        // The inner scope destroys the painter, which ends painting on the image before its pixels
        // are read.
        QPainter painter(&image);
        cell.drawWithFrame(painter, QRectF(0, 0, 100, 10));
    }
    EXPECT_TRUE(near(image.pixel(10, 5), ProgressIndicatorCell::levelColor(), 2));
    // A value of 50 puts the border at x = 50 of 100. Sampling 48 and 52 pins it down closely
    // while leaving room for a blended edge pixel.
    EXPECT_TRUE(near(image.pixel(48, 5), ProgressIndicatorCell::levelColor(), 2));
    EXPECT_TRUE(near(image.pixel(52, 5), Qt::white, 2));
    EXPECT_TRUE(near(image.pixel(95, 5), Qt::white, 2));
}
