/*
 * Takes the tab area through four states in list order, grabs the window after each and saves the
 * picture under the state's name. The states are closures over the fixture's one controller, so
 * each starts from what the one before left, and reordering them changes the pictures. The checks
 * cover only that an image was made and stored; how it looks is left to the viewer.
 */
#include "../foundation_widgets/ScreenshotFolder.h"
#include "TabListFixture.h"

#include <QFileInfo>
#include <QImage>

// Renders the tab list and its header in each state to PNG files so that a
// person can look at them (scripts/screenshot-tablist keeps them).
TEST_F(TabListTest, TabListStatesScreenshot)
{
    const ScreenshotFolder folder;
    QWidget *window = tabs()->view();
    window->resize(960, 640);
    // Sets up a signed-in header. The texts go in before setUpButtons(), which shortens long ones;
    // the 17 and 19 characters used here stay whole.
    const auto signedIn = [this](Account account, const QString &plan) {
        controller.setIsLoginCompleted(true);
        User::sharedUser()->setMAccountPlanType(plan);
        install(account);
        tabs()->mViewLogContainerView()->hide();
        tabs()->mainBGView()->show();
        tabs()->mLoginButton()->setText(QStringLiteral("alice@example.com"));
        tabs()->setQuotaText(QStringLiteral("1.2 GB of 5 GB used"), QString());
        // Matches the text above: 1.2 of 5 is 24 percent.
        tabs()->setQuotaPercentage(24);
        tabs()->showQuotaSpinner(false);
        tabs()->resetFramesBeforeUpdatingFrames();
        tabs()->updateUI();
        tabs()->setUpButtons();
        tabs()->setButtonFrameAccordingToUserTypeForAccoutType(plan, true);
        tabs()->showQuotaSpinner(false);
        tabs()->enableScheduleEventButtons();
        tabs()->setSchedulerMiniHeadingString(QStringLiteral("Next Scheduled Event"), false, QString());
        tabs()->setNextScheduleString(QStringLiteral("Today 10:00 PM"));
        pick(0);
    };
    const QList<std::pair<QString, std::function<void()>>> states = {
        {QStringLiteral("tablist-storage-account"), [&] { signedIn(Account::Storage, QString()); }},
        {QStringLiteral("tablist-legacy-account"), [&] { signedIn(Account::Legacy, QStringLiteral("Unlimited")); }},
        {QStringLiteral("tablist-signed-out"),
         [&] {
             // No install() here, so the list keeps the layout of the legacy account before it.
             controller.setIsLoginCompleted(false);
             tabs()->setButtonFrameAccordingToUserTypeForAccoutType(QString(), false);
             tabs()->onDisconnectDisableNextSch();
             tabs()->mLoginButton()->setText(QStringLiteral("Sign in to your account "));
             tabs()->setQuotaText(QString(), QString());
             tabs()->setControlsStatus(false);
         }},
        {QStringLiteral("tablist-view-logs-mode"),
         [&] {
             // Undoes the disabling of the state before. The login flag is still false, so the
             // logs open with the signed-out controls.
             tabs()->setControlsStatus(true);
             QDir().mkpath(QFileInfo(OVTabViewController::viewLogMarkerPath()).absolutePath());
             QFile marker(OVTabViewController::viewLogMarkerPath());
             // A failure leaves only this closure; the loop would still grab the window.
             ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
             marker.close();
             tabs()->loadViewLog(false);
         }},
    };
    for (const auto &[name, show] : states) {
        SCOPED_TRACE(name.toStdString());
        show();
        const QImage image = window->grab().toImage();
        ASSERT_FALSE(image.isNull());
        const QString path = folder.filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(image.save(path));
        EXPECT_GT(QFileInfo(path).size(), 0);
    }
}
