#include "../foundation_widgets/ScreenshotFolder.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"

#include "account/LoginViewController.h"
#include "foundation/config/OVSupportFileManager.h"
#include "platform/PropertyList.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Renders the widget at a window's size and saves it; the picture's sign-in
// button must carry the primary colour where it is drawn.
void renderAndCheck(QWidget *widget, const QSize &size, const QString &path, QWidget *button)
{
    widget->resize(size);
    widget->show();
    const QImage picture = widget->grab().toImage();
    ASSERT_TRUE(picture.save(path, "PNG")) << path.toStdString();
    EXPECT_EQ(QImage(path).size(), size);
    if (button) {
        const QPoint inside = button->mapTo(widget, QPoint(4, button->height() / 2));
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
    env.setKey(QStringLiteral("SystemVersion"), QStringLiteral("10.13.6"));
    ServiceTestFiles::prepareTraceFolder();
    const ScreenshotFolder folder;
    LoginViewController controller;
    controller.view();

    renderAndCheck(controller.mNewLoginView(), QSize(640, 520), folder.filePath("signin-form.png"),
                   controller.mLoginButton());
    renderAndCheck(controller.mNewSSOLoginView(), QSize(640, 520), folder.filePath("signin-sso.png"),
                   controller.ssoLogin());

    controller.mUserNameTextField()->setText(QStringLiteral("ann"));
    controller.loginValidationFailedWithError(QStringLiteral("Reason: Account has been cancelled"));
    EXPECT_EQ(controller.mErrorLabel()->textFormat(), Qt::RichText);
    renderAndCheck(controller.mNewLoginView(), QSize(640, 560), folder.filePath("signin-failure.png"),
                   controller.mLoginButton());

    ASSERT_TRUE(platform::PropertyList::write(
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(37), QVariantMap{{"IsThinClient", true}}));
    LoginViewController thin;
    thin.view();
    ASSERT_TRUE(thin.isThinClient());
    renderAndCheck(thin.mLoginWindowThinClient(), QSize(420, LoginViewController::kFloatingWindowHeight),
                   folder.filePath("signin-thin-client.png"), thin.thinClientLoginForm()->loginButton);
}
