/*
 * Takes pictures of the sign-in surfaces beyond the plain form: key set-up, key entry, account
 * chooser, account panels and floating window. One controller with a recording delegate is led
 * from state to state, and each state is drawn before the next call changes it. The floating
 * window needs a second controller, created after the thin-client setting is written. Each picture
 * is read back to compare its size, and the filled button's colour is checked where one is passed.
 */
#include "../foundation_widgets/ScreenshotFolder.h"
#include "ServiceTestFiles.h"
#include "SignInDelegateRecorder.h"
#include "TestEnvironment.h"
#include "WindowFit.h"

#include "account/LoginViewController.h"
#include "foundation/config/OVSupportFileManager.h"
#include "platform/PropertyList.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Renders the widget at the size and saves it; a filled button, when given,
// must carry the primary colour where it is drawn.
void render(QWidget *widget, const QSize &size, const QString &path, QWidget *filledButton = nullptr)
{
    // A default QSize() is -1 by -1 and so not valid: the widget then keeps the size its own code
    // gave it.
    if (size.isValid())
        widget->resize(size);
    widget->show();
    const QImage picture = widget->grab().toImage();
    ASSERT_TRUE(picture.save(path, "PNG")) << path.toStdString();
    EXPECT_EQ(QImage(path).size(), widget->size());
    if (filledButton) {
        // Maps the point from the button to the drawn widget, so the button may sit at any depth
        // inside it.
        const QPoint inside = filledButton->mapTo(widget, QPoint(4, filledButton->height() / 2));
        EXPECT_EQ(QColor(picture.pixel(inside)), QColor(0, 113, 188)) << path.toStdString();
    }
    widget->hide();
}

} // namespace

// The key views, the account chooser, both panels and the floating window,
// offscreen. Set ORVANE_SCREENSHOT_DIR to keep the pictures.
TEST(SignInSurfacesScreenshot, RendersTheKeyViewsChooserPanelsAndFloatingWindow)
{
    TestEnvironment env;
    // The expected fill is the fixed colour that applies before 10.14.
    env.setKey(QStringLiteral("SystemVersion"), QStringLiteral("10.13.6"));
    ServiceTestFiles::prepareTraceFolder();
    const ScreenshotFolder folder;
    RecordingSignInDelegate main;
    LoginViewController controller;
    controller.setDelegate(&main);
    controller.view();

    // The two keys differ in their last letter, so configureAccount() meets a mismatch and the
    // view is drawn in the state that leaves.
    controller.showConfigurationView(false);
    controller.setAccountType(ConfigurationKeyView::kPrivateKey);
    controller.mNewConfigurationView()->privateKey->setText(QStringLiteral("abc"));
    controller.mNewConfigurationView()->confirmationPrivateKey->setText(QStringLiteral("abd"));
    controller.configureAccount();
    render(controller.mNewConfigurationView(), QSize(640, 520), folder.filePath("signin-key-configuration.png"),
           controller.mNewConfigurationView()->continueButton);

    controller.setEncryptionAcceptanceView();
    controller.mNewEncryptionKeyView()->privateKeyAcceptanceText->setText(QStringLiteral("ab"));
    controller.privatekeyAcceptanceValidation();
    render(controller.mNewEncryptionKeyView(), QSize(640, 520), folder.filePath("signin-key-entry.png"),
           controller.mNewEncryptionKeyView()->continueButton);

    // Two accounts for one address, so there is a choice to offer; the list must be visible before
    // the form is drawn.
    controller.loginFoundAssociatedAccountsForEmail({QStringLiteral("ann"), QStringLiteral("ann-office")},
                                                    QStringLiteral("ann@example.com"));
    EXPECT_FALSE(controller.mEmailListBox()->isHidden());
    render(controller.mNewLoginView(), QSize(640, 560), folder.filePath("signin-account-chooser.png"),
           controller.mLoginButton());

    // The panel reads its account details from the delegate, so they are filled in before it is
    // opened.
    main.accountDetails = {{"IsZarn", true}};
    main.tabs.area()->resize(900, 600);
    main.tabs.area()->show();
    controller.showDisconnectWindow();
    // The picture helper uses its widget without a null check, so the test stops here if no panel
    // was made.
    ASSERT_NE(controller.disconnectWindow(), nullptr);
    render(controller.disconnectWindow(), QSize(), folder.filePath("signin-account-panel.png"));
    // Both panels are reached through disconnectWindow(), so the first is closed before the second
    // is opened.
    controller.closeDisconnectWindow();
    controller.showViewLogDisconnectWindow();
    render(controller.disconnectWindow(), QSize(), folder.filePath("signin-signed-out-panel.png"));
    controller.closeDisconnectWindow();

    // Written only now, so that the controller above was set up for the main window and the next
    // one starts as a thin client.
    ASSERT_TRUE(platform::PropertyList::write(
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(37), QVariantMap{{"IsThinClient", true}}));
    LoginViewController thin;
    thin.view();
    ASSERT_TRUE(thin.isThinClient());
    thin.showLoginWindowWithErrorMessage(
        QStringLiteral("Unable to connect to server. Check the Proxy Settings and try again."));
    // At least the standard height rather than exactly it, since a long message may make the
    // window grow.
    EXPECT_GE(thin.mLoginWindowThinClient()->height(), LoginViewController::kFloatingWindowHeight);
    // The message sends the user to the proxy settings, so the button that opens them has to be on
    // view.
    EXPECT_FALSE(thin.thinClientLoginForm()->preferences->isHidden());
    render(thin.mLoginWindowThinClient(), QSize(), folder.filePath("signin-floating-window.png"),
           thin.thinClientLoginForm()->loginButton);
    // Its links each whole, none over another.
    EXPECT_EQ(WindowFit::apartAndWhole(thin.mLoginWindowThinClient()).join(QLatin1Char('\n')).toStdString(), "");
}
