#include "CommandStandIn.h"
#include "EventLoopWait.h"
#include "PlainHttpStandIn.h"
#include "ServiceTestFiles.h"
#include "SignInDelegateRecorder.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"
#include "WifiDeviceTestSupport.h"

#include "account/LoginValidator.h"
#include "account/LoginViewController.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextExtensions.h"
#include "session/OVWifi.h"
#include "platform/MainBundle.h"
#include "platform/PropertyList.h"
#include "ui/OVNamedColors.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

// The sign-in window's set-up, its thin-client copy, the form state of the
// single sign-on branches, the Wi-Fi device take-over of a failure and the
// return from the device step.

namespace {

// A web site that answers every request with the given status and counts them.
struct WebSite {
    QTcpServer server;
    int requests = 0;
    // Read when a reply is written, so a test can change the status between requests without
    // restarting the server.
    QByteArray status = "200 OK";
    WebSite()
    {
        // With no port given the system picks a free one, which url() then reports.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket *socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // The request is dropped unread because the answer does not depend on its path or
                // content.
                socket->readAll();
                ++requests;
                // The zero length and the closing header make the reply complete at once, so the
                // client does not wait for a body.
                socket->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
            });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }
};

class SignInWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServiceTestFiles::prepareTraceFolder();
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("ann"));
        // Both the sign-up and video pages and the check for internet access start from this
        // address.
        env.setKey(QStringLiteral("WebApplicationHostURL"), site.url());
        // Nothing answers there; the take-over test uses the same kind of address for a site that
        // is down.
        env.setKey(QStringLiteral("AccountScriptHostURL"), closedUrl());
        // The Wi-Fi backup device answers on the loopback address; its
        // factory sign-in is refused unless a test says otherwise.
        ASSERT_TRUE(device.start());
        env.setKey(QStringLiteral("WifiBackupDeviceAddress"), device.hostAndPort());
        env.setKey(QStringLiteral("WifiBackupDeviceAdminName"), QStringLiteral("admin"));
        env.setKey(QStringLiteral("NmcliPath"), CommandStandIn::program());
        device.setResponder([this](const PlainHttpStandIn::Request &request) {
            const QByteArray option = PlainHttpStandIn::queryFields(request).value("opt").toUtf8();
            // Only the password check can be refused. For opt=pwdchk the reply is "1" while
            // deviceAccepts is false and "0" once it is true; other options get "0". The flag is
            // read for each request, so a test may change it at any time.
            return PlainHttpStandIn::Reply::ok(deviceErrnoReply(option, option == "pwdchk" && !deviceAccepts ? "1" : "0"));
        });
        // view() is left to the tests, since one of them compares the widgets before and after it.
        controller = std::make_unique<LoginViewController>();
        controller->setDelegate(&main);
        controller->setWifi(&wifi);
        // Pages are collected in opened instead of going to a browser.
        controller->setPageOpener([this](const QUrl &page) { opened << page; });
    }

    void writeFile(int number, const QVariantMap &contents)
    {
        // A failed ASSERT returns from this helper only, not from the test that called it.
        ASSERT_TRUE(platform::PropertyList::write(OVSupportFileManager::ovFileManager()->pathForApplicationFile(number),
                                                  contents));
    }

    // A controller of the thin-client mode, its view set up.
    std::unique_ptr<LoginViewController> thinClient()
    {
        // The setting stays on disk for the rest of the test, so a controller meant for the main
        // window must have its view set up before this is called.
        writeFile(37, {{"IsThinClient", true}});
        auto thin = std::make_unique<LoginViewController>();
        thin->setDelegate(&main);
        thin->setWifi(&wifi);
        thin->view();
        return thin;
    }

    // The order matters: wifiInterface and nmcli take their folders from env.root(), so env comes
    // first. Members are destroyed in reverse, so the controller goes before the wifi and main
    // objects it points to.
    TestEnvironment env;
    WebSite site;
    RecordingSignInDelegate main;
    WifiInterfaceFixture wifiInterface{env.root()};
    CommandStandIn nmcli{env.root() + "/nmcli"};
    PlainHttpStandIn device;
    // False means the device refuses its factory sign-in, which leads to the device's own sign-in
    // view.
    bool deviceAccepts = false;
    OVWifi wifi;
    std::unique_ptr<LoginViewController> controller;
    QList<QUrl> opened;
};

} // namespace

TEST_F(SignInWindow, SetUpHidesTheTabAreaControlsAndTitlesTheButtons)
{
    SignInTabs *tabs = &main.tabs;
    // Shown first, so that finding them hidden afterwards proves that view() did it.
    for (QPushButton *button : {tabs->mUpgradeButton(), tabs->mViewLogsButton(), tabs->onlineHelp(), tabs->mLoginButton()})
        button->show();
    AccountPanelView *panel = controller->mDiconnectView();
    // Remembers the states before set-up, because the test expects view() to switch each of them
    // to its opposite rather than to a fixed value.
    const bool uploadHidden = panel->uploadSpeed->isHidden();
    const bool uploadEnabled = panel->uploadSpeed->isEnabled();

    controller->view();

    for (QPushButton *button : {tabs->mUpgradeButton(), tabs->mViewLogsButton(), tabs->onlineHelp(), tabs->mLoginButton()})
        EXPECT_TRUE(button->isHidden()) << button->objectName().toStdString();
    EXPECT_NE(panel->uploadSpeed->isHidden(), uploadHidden);
    EXPECT_NE(panel->uploadSpeed->isEnabled(), uploadEnabled);
    EXPECT_FALSE(controller->isThinClient());
    EXPECT_FALSE(controller->mLoginWindowThinClient()->isVisible());

    // An empty toolTip means the tool tip is not checked, while an empty text is compared and
    // requires a button without a title.
    struct Title {
        QAbstractButton *button;
        QString text;
        QString toolTip;
    } titles[] = {
        {controller->mLoginButton(), "Sign in", ""},
        {controller->ssoLogin(), "Sign in", ""},
        {controller->ssoLoginBtn(), "Single Sign-On (SSO)", "Single Sign-On (SSO)"},
        {controller->ssoForm()->nonSSOButton, "Sign in to non-SSO account", "Sign in to non-SSO account"},
        {controller->ssoForm()->preferences, "Proxy Settings", "Proxy Settings"},
        {controller->mNewOrvaneUserButton(), "New to Orvane? Create an account", ""},
        {controller->ForGotPassword(), "Forgot Password?", "Forgot Password?"},
        {controller->thinClientLoginForm()->forgotPassword, "Forgot password?", "Forgot password?"},
        {panel->videoTutorial, "Video Tutorial", "Video Tutorial"},
        {panel->downloadSpeed, "Download", "Download"},
        {controller->mLoginAsDiffUserButton(), "", "Sign in as a different user"},
        {controller->mSwitchUserBtn(), "", "Switch user"},
        {controller->thinClientLoginForm()->diffUserButton, "Sign in as a different user", "Sign in as a different user"},
        {controller->editButton(), "\u270E", "Sign in to a different SSO account"},
        {controller->mPreferencesButton(), "Proxy Settings", "Proxy Settings"},
    };
    for (const Title &title : titles) {
        EXPECT_EQ(title.button->text(), title.text) << title.text.toStdString();
        // Skips the rows without an expected tool tip, such as the two plain "Sign in" buttons.
        if (!title.toolTip.isEmpty()) {
            EXPECT_EQ(title.button->toolTip(), title.toolTip) << title.text.toStdString();
        }
    }
    EXPECT_TRUE(controller->mLoginAsDiffUserButton()->isHidden());
    EXPECT_TRUE(controller->editButton()->isHidden());
    EXPECT_TRUE(controller->thinClientLoginForm()->rememberMe->isHidden());
    EXPECT_TRUE(controller->thinClientSSOForm()->rememberMe->isHidden());
}

// A screen reader tells the controls of one form (and of one account panel)
// apart by their names: no two share one, shown or not.
TEST_F(SignInWindow, NoTwoControlsOfAFormShareAName)
{
    const QList<QWidget *> groups{controller->loginForm(), controller->thinClientLoginForm(), controller->ssoForm(),
                                  controller->thinClientSSOForm(), controller->mDiconnectView(),
                                  controller->mViewLogDisconnectView()};
    for (QWidget *group : groups) {
        // Starts afresh for each group, so the main form and its thin-client copy may use the same
        // names.
        QMap<QString, QString> named;
        // Searches the whole tree below the group and includes hidden buttons, since these may be
        // shown later beside the others.
        for (QAbstractButton *button : group->findChildren<QAbstractButton *>()) {
            const QString name = QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
            // A button without a name cannot be confused by name, so it takes no part in the
            // comparison.
            if (name.isEmpty())
                continue;
            EXPECT_FALSE(named.contains(name)) << group->objectName().toStdString() << ": \"" << name.toStdString()
                                               << "\" names " << named.value(name).toStdString() << " and "
                                               << button->objectName().toStdString();
            // Replaces the earlier entry after a clash, so a third button of the same name is
            // reported against the second.
            named.insert(name, button->objectName());
        }
    }
}

TEST_F(SignInWindow, ColoursAreFixedBefore1014AndNamedFromThenOn)
{
    platform::PropertyList::write(env.resourcesDir() + QStringLiteral("/NamedColors.plist"),
                                  QVariantMap{{"PrimaryButtonsColor", "#123456"}, {"ColoredFont", "#654321"}});
    // The colours are held in memory, so the file just written takes effect only after a reload.
    OVNamedColors::reload();
    // The colours in the file differ from the fixed #0071bc, so each row shows which source was
    // used: 10.13.6 must ignore the file, while 10.14 and 13.1 must follow it.
    struct Case {
        QString version;
        QString fill;
        QString link;
        bool iconsByCode;
    } cases[] = {
        {"10.13.6", "#0071bc", "#0071bc", true},
        {"10.14", "#123456", "#654321", false},
        {"13.1", "#123456", "#654321", false},
    };
    for (const Case &c : cases) {
        env.setKey(QStringLiteral("SystemVersion"), c.version);
        // A new controller for each version, because the styles are applied while the view is set
        // up.
        LoginViewController fresh;
        fresh.setDelegate(&main);
        fresh.view();
        EXPECT_TRUE(fresh.mLoginButton()->styleSheet().contains("background-color: " + c.fill)) << c.version.toStdString();
        EXPECT_TRUE(fresh.ForGotPassword()->styleSheet().contains("color: " + c.link)) << c.version.toStdString();
        // The imageName property is present only where the icons are set in code, which is the
        // case before 10.14.
        EXPECT_EQ(fresh.mLoginAsDiffUserButton()->property("imageName").isValid(), c.iconsByCode) << c.version.toStdString();
    }
    OVNamedColors::reload();
}

TEST_F(SignInWindow, UserTextfieldIsLeftAloneWhileAnotherUserSignsIn)
{
    controller->view();
    controller->updateUserTextfield(QStringLiteral("ann"));
    EXPECT_EQ(controller->mUserNameTextField()->text(), "ann");
    EXPECT_EQ(controller->mThinClientUserNameTextField()->text(), "ann");
    // From here on a name pushed in from outside must not overwrite what the other user is typing:
    // "bob" arrives and the field still reads "ann".
    controller->setMIsDiffUserLogin(true);
    controller->updateUserTextfield(QStringLiteral("bob"));
    EXPECT_EQ(controller->mUserNameTextField()->text(), "ann");
}

TEST_F(SignInWindow, BottomBoxAndVideoTutorialOpenTheirPages)
{
    controller->view();
    // Sends the form's signal directly, so the test does not depend on where the box is drawn.
    emit controller->loginForm()->bottomClicked();
    controller->mViewLogDisconnectView()->videoTutorial->click();
    // Must hold before the list is indexed below; the order of opened is the order of the two
    // clicks.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl(site.url() + "/orvane/signup"));
    EXPECT_EQ(opened[1], QUrl(site.url() + "/videos"));
}

TEST_F(SignInWindow, ThinClientSignsInFromItsOwnWindow)
{
    std::unique_ptr<LoginViewController> thinController = thinClient();
    LoginViewController &thin = *thinController;
    ASSERT_TRUE(thin.isThinClient());
    EXPECT_TRUE(thin.mLoginWindowThinClient()->isVisible());
    EXPECT_EQ(thin.mLoginWindowThinClient()->height(), LoginViewController::kFloatingWindowHeight);

    // The thin-client copy is the one read; the length limit holds there too.
    thin.mThinClientUserNameTextField()->setText(QString(256, QLatin1Char('a')));
    // 256 letters are one more than the limit of 255, so the click ends in the message. The
    // service is not running yet and is not needed for this.
    thin.thinClientLoginForm()->loginButton->click();
    EXPECT_EQ(thin.mThinClientErrorLabel()->text(), "Username field can contain upto 255 characters");

    WebServiceStandIn service;
    ASSERT_TRUE(service.start());
    // The service's addresses must be redirected before the next click, which really sends a
    // request.
    service.pointServiceKeysAt(env);
    thin.mThinClientUserNameTextField()->setText(QStringLiteral("  ann "));
    thin.mThinClientSecureTextField()->setText(QStringLiteral("pw"));
    thin.thinClientLoginForm()->loginButton->click();
    // The blanks around "  ann " are removed and the result is put in both copies of the field, so
    // later code may read either one.
    EXPECT_EQ(thin.mUserNameTextField()->text(), "ann");
    EXPECT_EQ(thin.mThinClientUserNameTextField()->text(), "ann");
    // The click only starts the request; the event loop has to run before the service has received
    // it.
    ASSERT_TRUE(service.waitForRequests(1));
    EXPECT_TRUE(service.requests().first().body.contains("ann")) << service.requests().first().body.toStdString();

    // Behind the Wi-Fi device the thin client still shows the failure itself.
    wifiInterface.routeTo(QStringLiteral("127.0.0.1"));
    thin.loginValidationFailedWithError(QStringLiteral("Invalid username or password"));
    EXPECT_EQ(thin.mThinClientErrorLabel()->text(), "Invalid username or password");
    EXPECT_EQ(thin.mErrorLabel()->text(), "Invalid username or password");
    // The thin client skips the take-over altogether: it neither tests the web site nor calls the
    // device or nmcli, even though the gateway matches.
    EXPECT_EQ(site.requests, 0);
    EXPECT_TRUE(device.requests().isEmpty());
    EXPECT_TRUE(nmcli.calls().isEmpty());
    thin.mLoginWindowThinClient()->close();
}

// The device's address carries the stand-in's port; the router is compared
// by its host. The take-over is decided at once, its view placed when the
// device has answered.
TEST_F(SignInWindow, WifiDeviceTakesOverAFailureOnlyBehindItWithoutInternet)
{
    // Each row is one combination of gateway, web site and device. The take-over needs both the
    // device as gateway and a web site that does not answer with success: a 503 counts as no
    // internet just as a closed address does, while a 200 keeps the error text.
    struct Case {
        const char *name;
        QString gateway;
        QByteArray siteStatus;
        bool siteUp;
        bool deviceAccepts;
        const char *placed; // the sign-in box's content; none: the text is shown
        int siteRequests;
    } cases[] = {
        {"no Wi-Fi", "", "200 OK", true, false, nullptr, 0},
        {"another gateway", "192.168.1.1", "200 OK", true, false, nullptr, 0},
        {"behind the device, site answers", "127.0.0.1", "200 OK", true, false, nullptr, 1},
        {"behind the device, site fails", "127.0.0.1", "503 Service Unavailable", true, false, "mNewWifiLoginView", 1},
        {"behind the device, site down", "127.0.0.1", "200 OK", false, false, "mNewWifiLoginView", 0},
        {"device takes its factory sign-in", "127.0.0.1", "200 OK", false, true, "mNewAvailableNetworksView", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new controller for each row, so the count of failures starts from zero and must be
        // exactly 1 at the end.
        LoginViewController fresh;
        fresh.setDelegate(&main);
        fresh.setWifi(&wifi);
        fresh.view();
        // Puts the form in the box first, so that a later change of content can only come from the
        // take-over.
        main.signInTabs()->setLoginContainerContent(fresh.mNewLoginView());
        wifiInterface.routeTo(c.gateway);
        site.status = c.siteStatus;
        site.requests = 0;
        env.setKey(QStringLiteral("WebApplicationHostURL"), c.siteUp ? site.url() : closedUrl());
        deviceAccepts = c.deviceAccepts;
        // The recorders are shared by all rows, so they are emptied to keep one row's traffic out
        // of the next row's checks.
        device.clearRequests();
        nmcli.clearCalls();
        main.calls.clear();

        fresh.mUserNameTextField()->setText(QStringLiteral("ann"));
        fresh.loginValidationFailedWithError(QStringLiteral("Unable to connect to server"));

        // Read straight after the call: whichever way the row goes, the form is still in place,
        // because a device view is placed only after the device's answer.
        QWidget *shown = main.signInTabs()->loginContainerContent();
        EXPECT_EQ(shown, fresh.mNewLoginView());
        if (c.placed) {
            // Compares object names, since the views belong to the controller and the box reports
            // only a plain widget.
            ASSERT_TRUE(waitForCondition(
                [&] { return main.signInTabs()->loginContainerContent()->objectName() == QLatin1String(c.placed); }));
            ASSERT_FALSE(device.requests().isEmpty());
            // The first request is the factory sign-in, with the configured name "admin" and an
            // empty password.
            const QMap<QString, QString> check = PlainHttpStandIn::queryFields(device.requests().first());
            EXPECT_EQ(check.value("name"), "admin");
            EXPECT_EQ(check.value("pwd1"), "");
            if (c.deviceAccepts) {
                // Once the device has accepted, the available networks are asked for through
                // nmcli, and that call may come after the view is placed.
                EXPECT_TRUE(waitForCondition([&] { return !nmcli.calls().isEmpty(); }));
                EXPECT_EQ(nmcli.calls().first().args.value(0), "-t");
            } else {
                // After a refusal the user has to sign in to the device first, so no networks are
                // asked for.
                EXPECT_TRUE(nmcli.calls().isEmpty());
            }
        } else {
            EXPECT_EQ(fresh.mErrorLabel()->text(), "Unable to connect to server");
            EXPECT_TRUE(device.requests().isEmpty());
        }
        // Either way the failure counts and the main controller hears of it.
        EXPECT_EQ(fresh.mPasswordMismatchCount(), 1u);
        // The main controller is told of the failure even when the device view replaces the text.
        EXPECT_TRUE(main.calls.contains("loginFailed"));
        // With the site down the program was given another address, so the site's counter says
        // nothing about that row.
        if (c.siteUp) {
            EXPECT_EQ(site.requests, c.siteRequests);
        }
        // Takes the view out of the shared tab area before fresh is destroyed at the end of the
        // pass.
        main.signInTabs()->setLoginContainerContent(nullptr);
    }
}

TEST_F(SignInWindow, SingleSignOnFailureEndsWhereTheSingleSignOnFormIs)
{
    controller->view();
    controller->mUserNameTextField()->setText(QStringLiteral("ann"));
    controller->mSecureTextField()->setText(QStringLiteral("pw"));

    // The single sign-on form's own failure display is the only step that
    // makes its sign-up button usable again.
    QPushButton *ssoSignUp = controller->ssoForm()->signUp;
    // Disables the sign-up button, reports a failure and returns whether the button came back,
    // which tells whether the single sign-on form handled the failure itself.
    const auto failSingleSignOn = [&] {
        ssoSignUp->setEnabled(false);
        controller->setIsSSOUser(true);
        controller->loginValidationFailedWithError(QStringLiteral("Single sign-on failed"));
        return ssoSignUp->isEnabled();
    };

    // Shown in the single sign-on view: its own failure message, no hand-back.
    main.signInTabs()->setLoginContainerContent(controller->mNewSSOLoginView());
    // With the single sign-on view in the box the failure stays there: the password is kept and
    // the main controller is not told.
    EXPECT_TRUE(failSingleSignOn());
    EXPECT_EQ(controller->ssoErrorLabel()->text(), "Single sign-on failed");
    EXPECT_FALSE(main.calls.contains("loginFailed"));
    EXPECT_EQ(controller->mSecureTextField()->text(), "pw");

    // Elsewhere: the password goes and the main controller is told.
    main.signInTabs()->setLoginContainerContent(controller->mNewLoginView());
    EXPECT_FALSE(failSingleSignOn());
    // The calls were not cleared, but the check above found no loginFailed, so this one comes from
    // the second failure.
    EXPECT_TRUE(main.calls.contains("loginFailed"));
    EXPECT_TRUE(controller->mSecureTextField()->text().isEmpty());
}

TEST_F(SignInWindow, FormStateFollowsTheRememberedSingleSignOn)
{
    controller->view();
    controller->ssoUserNameTextField()->setText(QStringLiteral("ann"));

    // Nothing is remembered yet, so the name stays open for typing and there is no edit button.
    // The form state is worked out anew on each call, so the test calls this after every change.
    controller->enableUIForLogin();
    EXPECT_TRUE(controller->ssoUserNameTextField()->isEnabled());
    EXPECT_TRUE(controller->editButton()->isHidden());

    // The remembered name equals the typed one and was used for single sign-on, so the name is
    // locked and the edit button becomes the way to another account.
    writeFile(52, {{"Username", "ann"}, {"LoginTypeSSO", 1}});
    controller->enableUIForLogin();
    EXPECT_FALSE(controller->ssoUserNameTextField()->isEnabled());
    EXPECT_FALSE(controller->editButton()->isHidden());

    // A cancelled two-step check of a name not remembered starts empty.
    writeFile(52, {{"Username", "ann"}});
    // The file no longer marks ann as a single sign-on user, so after a cancelled check the name
    // left in the field is cleared.
    controller->setIsCancelTwoFactorAuth(true);
    controller->enableUIForLogin();
    EXPECT_TRUE(controller->ssoUserNameTextField()->text().isEmpty());

    // An empty name field offers single sign-on; a filled one offers another user.
    controller->mUserNameTextField()->clear();
    controller->enableUIForLogin();
    EXPECT_FALSE(controller->ssoLoginBtn()->isHidden());
    EXPECT_TRUE(controller->mLoginAsDiffUserButton()->isHidden());
    controller->mUserNameTextField()->setText(QStringLiteral("ann"));
    controller->enableUIForLogin();
    EXPECT_TRUE(controller->ssoLoginBtn()->isHidden());
    EXPECT_FALSE(controller->mLoginAsDiffUserButton()->isHidden());
    // The filled name is locked as well, so changing it goes through the button for another user.
    EXPECT_FALSE(controller->mUserNameTextField()->isEnabled());
}

TEST_F(SignInWindow, DeviceStepFinishesTheHeldSignInOnce)
{
    controller->view();
    // Puts the account in the mode where a successful sign-in waits for the device step before it
    // is handed over.
    HCUtility::setUserTypeWithDedupState(true);
    // Nothing to finish before a success.
    controller->performLoginOnAdoptSuccessful();
    EXPECT_TRUE(main.calls.isEmpty());

    controller->loginValidationSuccessful({{"acctype", "RIDUZA"}, {"accstat", "A"}, {"Username", "ann"},
                                           {"dedup", "on"}, {"cnfgstat", "SET"}, {"enctype", "DEFAULT"}});
    // Only the user's data has gone to the main controller; the hand-over is held back, and one
    // device check has been asked for.
    EXPECT_EQ(main.calls, QStringList{"userData"});
    EXPECT_EQ(main.deviceChecks.filter("devices").size(), 1);

    int enumerations = 0;
    QObject::connect(controller.get(), &LoginViewController::restartBackupEnumerationRequested, controller.get(),
                     [&] { ++enumerations; });
    // Asks for the backup enumeration to restart when the held sign-in is finished.
    controller->setRestartEnumeration(true);
    controller->performLoginOnAdoptSuccessful();
    // The second call finds nothing left to finish: still one hand-over and one enumeration.
    controller->performLoginOnAdoptSuccessful();
    EXPECT_EQ(main.calls, (QStringList{"userData", "handOver:ann"}));
    EXPECT_EQ(enumerations, 1);

    // Started from the key entry: back to the form. A first sign-in is handed
    // over; an account already signed in only renews its key list and settings.
    for (const bool signedIn : {false, true}) {
        SCOPED_TRACE(signedIn ? "signed in" : "first sign-in");
        main.calls.clear();
        main.setIsLoginCompleted(signedIn);
        // Each pass needs a new success, because the previous one was used up when it was
        // finished.
        controller->loginValidationSuccessful({{"acctype", "RIDUZA"}, {"accstat", "A"}, {"Username", "ann"},
                                               {"dedup", "on"}, {"cnfgstat", "SET"}, {"enctype", "DEFAULT"}});
        // Set again in each pass; it makes the finish put the sign-in form back in the box in
        // place of the key entry.
        controller->setIsAdoptInitiatedFromPrivateKeyWindow(true);
        controller->performLoginOnAdoptSuccessful();
        // The signed-in account gets no handOver, only the request for its key list and a reload
        // of its settings.
        const QStringList expected = signedIn ? QStringList{"userData", "authList:ann", "reload"}
                                              : QStringList{"userData", "handOver:ann"};
        EXPECT_EQ(main.calls, expected);
        EXPECT_EQ(main.signInTabs()->loginContainerContent(), controller->mNewLoginView());
    }
    // The user type is static state outside the fixture, which does not reset it, so it is put
    // back here for the tests that follow.
    HCUtility::setUserTypeWithDedupState(false);
}

TEST_F(SignInWindow, ConfigurationViewWarnsAboutThePrivateKeyAndExplainsTheDefaultOne)
{
    controller->view();
    const QString name = HCLocalizedString(QStringLiteral("ApplicationFullName"));
    const QString warning =
        name + " does not store your private encryption key on its servers. It is recommended that you archive it "
               "safely. Without your private encryption key, you will NOT be able to retrieve your data. We will not "
               "be able to provide the private encryption key information.";
    const QString info = name + " will set an encryption key to encrypt all your data";
    // The main window and the thin client have their own copies of the view, and both must carry
    // the same texts.
    for (ConfigurationKeyView *view : {controller->mNewConfigurationView(), controller->thinClientConfigurationView()}) {
        SCOPED_TRACE(view->objectName().toStdString());
        EXPECT_EQ(view->warningText->text(), warning);
        EXPECT_EQ(view->keyInfoText->text(), info);
        // The two texts take turns: the default key shows the explanation and hides the warning,
        // and the private key does the reverse.
        view->selectKeyTag(ConfigurationKeyView::kDefaultKey);
        EXPECT_FALSE(view->keyInfoText->isHidden());
        EXPECT_TRUE(view->warningText->isHidden());
        view->selectKeyTag(ConfigurationKeyView::kPrivateKey);
        EXPECT_TRUE(view->keyInfoText->isHidden());
        EXPECT_FALSE(view->warningText->isHidden());
    }
    // The label must also be found by its object name, exactly as spelled here, and be the same
    // object as the member.
    EXPECT_EQ(controller->mNewConfigurationView()->findChild<QLabel *>("mWarningTextField"),
              controller->mNewConfigurationView()->warningText);
    EXPECT_EQ(controller->thinClientConfigurationView()->findChild<QLabel *>("mThinClientPvtKeyEncyptionInfoTextField"),
              controller->thinClientConfigurationView()->keyInfoText);
}

TEST_F(SignInWindow, VersionTextAndBusyIndicatorsOfTheForm)
{
    EXPECT_EQ(LoginViewController::bundleVersionNumber(),
              QStringLiteral("Version ") + platform::MainBundle::bundleVersion());
    controller->view();
    // The indicators are shown first, so that finding them hidden below is the work of updateUI().
    for (ConfigurationKeyView *view : {controller->mNewConfigurationView(), controller->thinClientConfigurationView()})
        view->progress->show();
    controller->loginForm()->progress->show();
    controller->updateUI();
    EXPECT_TRUE(controller->loginForm()->progress->isHidden());
    EXPECT_TRUE(controller->mNewConfigurationView()->progress->isHidden());
    EXPECT_TRUE(controller->thinClientConfigurationView()->progress->isHidden());
}

// The tab area's sign-in button tells what the automatic sign-in does.
TEST_F(SignInWindow, AutomaticSignInTitlesTheTabAreaButton)
{
    QPushButton *button = main.signInTabs()->mLoginToYourAccountBtn();
    const QString remembered = OVSupportFileManager::ovFileManager()->pathForApplicationFile(52);
    // The remembered file holds the password in encrypted form, so the test writes it the way
    // autoLogin() expects to read it.
    const QString scrambled = TextExtensions::encryptedString(QStringLiteral("pw"));

    // Nothing remembered: the button is only said to be logging in, when it can be seen.
    controller->view();
    // A widget is visible only when all its parents are, so the loop shows each one from the
    // button up to the top window.
    for (QWidget *shown = button; shown; shown = shown->parentWidget())
        shown->show();
    ASSERT_TRUE(waitForCondition([&] { return button->isVisible(); }));
    button->setEnabled(true);
    // Makes sure no remembered sign-in is left, which is the case that gives "Logging....".
    QFile::remove(remembered);
    controller->autoLogin();
    EXPECT_EQ(button->text(), "Logging....");

    // Details are present but RememberDetails is 0, so the button invites the user to sign in; the
    // expected title ends in a blank.
    writeFile(52, {{"RememberDetails", 0}, {"Username", "bob"}, {"Password", scrambled}});
    controller->autoLogin();
    EXPECT_EQ(button->text(), "Sign in to your account ");

    // The same details with RememberDetails at 1 start the sign-in, and the title changes to
    // "Connecting....".
    writeFile(52, {{"RememberDetails", 1}, {"Username", "bob"}, {"Password", scrambled}});
    controller->autoLogin();
    EXPECT_EQ(button->text(), "Connecting....");
    button->window()->close();
}

TEST_F(SignInWindow, ThinClientNeverRemembersAndKeepsItsPasswordWhenSignedOut)
{
    controller->view(); // set up in the main-window mode
    std::unique_ptr<LoginViewController> thinController = thinClient();
    LoginViewController &thin = *thinController;
    ASSERT_TRUE(thin.isThinClient());

    // Not remembered: the name is filled in and, in the thin client only, the password.
    const QString scrambled = TextExtensions::encryptedString(QStringLiteral("pw"));
    writeFile(52, {{"RememberDetails", 0}, {"Username", "bob"}, {"Password", scrambled}});
    // The thin client fills its own copy with name and password, while the main form's password
    // field in the same controller stays empty.
    thin.autoLogin();
    EXPECT_EQ(thin.mThinClientUserNameTextField()->text(), "bob");
    EXPECT_EQ(thin.mThinClientSecureTextField()->text(), "pw");
    EXPECT_EQ(thin.mSecureTextField()->text(), "");
    // Reads the same file in the main-window mode: neither copy of the password field may be
    // filled.
    controller->autoLogin();
    EXPECT_EQ(controller->mSecureTextField()->text(), "");
    EXPECT_EQ(controller->mThinClientSecureTextField()->text(), "");

    // The main window's box starts checked; the thin client stores 0 all the same.
    thin.mRememberMeCheckBox()->setChecked(true);
    thin.ssoRememberMe()->setChecked(true);
    QVariantMap reply{{"acctype", "RIDUZA"}, {"accstat", "A"}, {"Username", "bob"}, {"Password", "pw"},
                      {"zarnsrvr", "s.example"}, {"cnfgstat", "SET"}, {"enctype", "DEFAULT"}};
    thin.loginValidationSuccessful(reply);
    // Both boxes were checked just before, so the 0 shows that the thin client's mode decides and
    // not the boxes.
    EXPECT_EQ(thin.loggedInUserDetails().value("RememberDetails"), 0);
    // A reply of the other account type carries different fields, and the rule must hold for it
    // too.
    thin.loginValidationSuccessful(QVariantMap{{"acctype", "ORVANE"}, {"accstat", "A"}, {"Username", "bob"},
                                               {"server2", "l.example"}, {"mappedusername", "bob"}});
    EXPECT_EQ(thin.loggedInUserDetails().value("RememberDetails"), 0);

    // The main window still remembers by its box.
    controller->mRememberMeCheckBox()->setChecked(true);
    // The very reply that gave 0 in the thin client gives 1 here, because the main window goes by
    // its box.
    controller->loginValidationSuccessful(reply);
    EXPECT_EQ(controller->loggedInUserDetails().value("RememberDetails"), 1);

    // A failure closes a key window left open.
    thin.mThinClientEncryptionKeyWindow()->show();
    thin.loginValidationFailedWithError(QStringLiteral("Invalid username or password"));
    // The failure is shown in the sign-in window, so a key window still open from the earlier
    // attempt has to go.
    EXPECT_FALSE(thin.mThinClientEncryptionKeyWindow()->isVisible());
    thin.mLoginWindowThinClient()->close();
}
