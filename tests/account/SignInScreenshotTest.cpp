/*
 * Draws the sign-in widgets offscreen, saves each picture as a PNG and checks one pixel of the
 * main button where one is given. Both tests first set up an environment, a trace folder and a
 * screenshot folder, then bring a LoginViewController into a state by calling its methods directly
 * and hand the resulting view to renderAndCheck. Settings have to be in place before a
 * controller's view() is called, which is why the thin-client picture comes from a second
 * controller. The countdown runs on a clock held by the test, so the running and expired pictures
 * need no real waiting.
 */
#include "../foundation_widgets/ScreenshotFolder.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "WindowFit.h"

#include "account/LoginValidator.h"
#include "account/LoginViewController.h"
#include "account/TrustedDeviceCheck.h"
#include "account/TrustedDeviceWindow.h"
#include "account/VerificationCountdown.h"
#include "foundation/config/OVSupportFileManager.h"
#include "platform/PropertyList.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Renders the widget at a window's size (or its smallest) and saves it; the picture's sign-in
// button must carry the primary colour where it is drawn.
void renderAndCheck(QWidget *widget, const QSize &size, const QString &path, QWidget *button)
{
    // Qt raises the request to the widget's minimum size, so a form that needs more than 640 by
    // 520 comes out larger.
    widget->resize(size);
    widget->show();
    const QImage picture = widget->grab().toImage();
    // A failed ASSERT leaves this helper only; the calling test carries on with its next picture.
    ASSERT_TRUE(picture.save(path, "PNG")) << path.toStdString();
    // Reads the file back and compares it with the widget's real size rather than the requested
    // one, which the minimum size may have overruled.
    EXPECT_EQ(QImage(path).size(), widget->size());
    if (button) {
        // Takes a point 4 pixels in from the left edge at half height, where the fill should show
        // beside a centred title. mapTo needs the button to be a descendant of the widget being
        // drawn.
        const QPoint inside = button->mapTo(widget, QPoint(4, button->height() / 2));
        // The colour is #0071bc, the fixed fill used for system versions before 10.14.
        EXPECT_EQ(QColor(picture.pixel(inside)), QColor(0, 113, 188)) << path.toStdString();
    }
    widget->hide();
}

} // namespace

// Renders the sign-in views, a failure with its link and the thin-client
// window offscreen. Set ORVANE_SCREENSHOT_DIR to keep the pictures.
TEST(SignInScreenshot, RendersTheSignInViewsAndTheThinClientWindow)
{
    TestEnvironment env;
    // Keeps the buttons on the fixed primary colour; from 10.14 on, the colour comes from the
    // named colours and the pixel check would depend on that table.
    env.setKey(QStringLiteral("SystemVersion"), QStringLiteral("10.13.6"));
    ServiceTestFiles::prepareTraceFolder();
    const ScreenshotFolder folder;
    LoginViewController controller;
    controller.view();

    renderAndCheck(controller.mNewLoginView(), QSize(640, 520), folder.filePath("signin-form.png"),
                   controller.mLoginButton());
    renderAndCheck(controller.mNewSSOLoginView(), QSize(640, 520), folder.filePath("signin-sso.png"),
                   controller.ssoLogin());
    // Its links each whole, none over another.
    EXPECT_EQ(WindowFit::apartAndWhole(controller.mNewSSOLoginView()).join(QLatin1Char('\n')).toStdString(), "");

    controller.mUserNameTextField()->setText(QStringLiteral("ann"));
    controller.loginValidationFailedWithError(QStringLiteral("Reason: Account has been cancelled"));
    // The failure text carries a link, which the label can only show as such when it treats its
    // text as rich text.
    EXPECT_EQ(controller.mErrorLabel()->textFormat(), Qt::RichText);
    renderAndCheck(controller.mNewLoginView(), QSize(640, 560), folder.filePath("signin-failure.png"),
                   controller.mLoginButton());

    // Has to be on disk before the second controller sets up its view; the first one has already
    // been set up for the main window and keeps that mode.
    ASSERT_TRUE(platform::PropertyList::write(
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(37), QVariantMap{{"IsThinClient", true}}));
    LoginViewController thin;
    thin.view();
    // Stops here if the mode was not picked up, since the picture below would then be of a window
    // that is not in use.
    ASSERT_TRUE(thin.isThinClient());
    renderAndCheck(thin.mLoginWindowThinClient(), QSize(420, LoginViewController::kFloatingWindowHeight),
                   folder.filePath("signin-thin-client.png"), thin.thinClientLoginForm()->loginButton);
}

// The two-step windows (running and expired), the one-time code window, the
// trusted-device window and the single sign-on form with an error.
TEST(SignInScreenshot, RendersTheVerificationWindowsAndTheSingleSignOnError)
{
    TestEnvironment env;
    env.setKey(QStringLiteral("SystemVersion"), QStringLiteral("10.13.6"));
    ServiceTestFiles::prepareTraceFolder();
    const ScreenshotFolder folder;
    LoginViewController controller;
    controller.view();
    QDateTime now(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    // The clock captures now by reference, so adding seconds to the variable moves the countdown's
    // time.
    controller.twoStepCountdown()->setClock([&] { return now; });

    controller.mValidator()->setTwoStepVerificationType(1);
    controller.updateTitleAndSubTitle(QStringLiteral("Enter the verification code sent to your registered email address"),
                                      QStringLiteral("ann@example.com"));
    controller.setupTwoFactorComponents();
    now = now.addSecs(75);
    // Ticks by hand after moving the clock, so the window shows the 75 seconds gone without
    // waiting for a timer.
    controller.twoStepCountdown()->tick();
    TwoStepVerificationWindow *window = controller.twoStepWindow();
    renderAndCheck(window, QSize(460, 380), folder.filePath("two-step-running.png"), window->twoFactorAuthVerifyBtn);
    // Now 375 seconds past the start, beyond the end of the countdown, as the hidden timer box
    // below confirms.
    now = now.addSecs(300);
    controller.twoStepCountdown()->tick();
    renderAndCheck(window, QSize(460, 380), folder.filePath("two-step-expired.png"), nullptr);
    EXPECT_FALSE(window->isTimerBoxShown());

    OneTimeCodeWindow *oneTime = controller.oneTimeWindow();
    renderAndCheck(oneTime, QSize(420, 220), folder.filePath("one-time-code.png"), oneTime->oneTimeCodeAuthSubmitCodeBtn);

    TrustedDeviceCheck check;
    check.updateTitleWithEmail(QStringLiteral("ann@example.com"));
    check.setupTwoFactorComponents();
    renderAndCheck(check.twoStepVerificationWindow(), QSize(480, 300), folder.filePath("trusted-device.png"), nullptr);
    // Ends the countdown that the set-up started, now that the picture is taken.
    check.countdown()->stop();

    // Set before the failure is reported, because the controller chooses between the ordinary and
    // the single sign-on handling by this flag.
    controller.setIsSSOUser(true);
    controller.ssoUserNameTextField()->setText(QStringLiteral("ann@example.com"));
    controller.loginValidationFailedWithError(QStringLiteral("Unable to connect to server. Reason: Not an SSO account"));
    renderAndCheck(controller.mNewSSOLoginView(), QSize(640, 560), folder.filePath("signin-sso-error.png"),
                   controller.ssoLogin());
    // Its links each whole, none over another.
    EXPECT_EQ(WindowFit::apartAndWhole(controller.mNewSSOLoginView()).join(QLatin1Char('\n')).toStdString(), "");
}
