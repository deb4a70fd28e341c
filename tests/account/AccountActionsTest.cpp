/*
 * Drives the sign-in controller through clicks and direct calls, and checks what comes out: the
 * launch file, posted notices, opened pages, requests at a local web server and the state of
 * widgets. The fixture starts that server and collects the notices; the base fixture adds the
 * controller, its main object and the environment. Results that arrive through the event loop are
 * awaited with waitForCondition before they are checked. Table-driven tests reuse one controller
 * for all their cases, so each case first sets up the state it depends on.
 */
#include "SignInSurfaceSupport.h"
#include "TestAccount.h"
#include "TinyProxy.h"
#include "WebServiceStandIn.h"
#include "ZarnStandIn.h"

#include "account/AccountPanelView.h"
#include "account/ConfigurationKeyView.h"
#include "account/KeyEntryView.h"
#include "account/SSOSignInFormView.h"
#include "account/SignInFormView.h"
#include "foundation/config/HCLocalizedString.h"
#include "storage/operations/DataTransferRateController.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "platform/DistributedNotificationCenter.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

// The account panel's actions and the panels themselves: the monitor's
// preferences and error report, the account page's token, the panels below
// the account button and the remembered credentials.

namespace {

using Reply = WebServiceStandIn::Reply;
// The path of the token request, used both to script the server's reply and to find what was sent.
const QString kToken = QStringLiteral("/orvane/desktop/getToken");

// Main: the recording delegate, or the main controller where the test holds
// the main controller's own part (the monitor start, the remember-me file,
// the thin-client windows at the end of a sign-in).
template <class Main>
class AccountActionsFixture : public SignInSurfaceFixture<Main> {
protected:
    // The server runs before its keys are set, and both come before the base class's SetUp, so
    // whatever that builds finds the keys in place. A failed start is fatal, and the test body is
    // then skipped.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(this->env);
        server.setReply(QStringLiteral("/"), Reply::ok("pong"));
        SignInSurfaceFixture<Main>::SetUp();
        // The connection ends with receiver, a member, so a notice posted after the test does not
        // reach a fixture that is gone.
        QObject::connect(platform::DistributedNotificationCenter::defaultCenter(),
                         &platform::DistributedNotificationCenter::notificationPostedWithObject, &receiver,
                         [this](const QString &name, const QString &object, const QVariantMap &) {
                             // Kept as name, bar, object. A notice without an object therefore
                             // ends in the bar, as in "OpenPreferencesNotification|".
                             notices << name + QLatin1Char('|') + object;
                         });
    }

    QString launchFile() const
    {
        return TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("LaunchPath")));
    }

    QByteArray launchFileText() const
    {
        QFile file(launchFile());
        // A file that cannot be opened gives "<missing>", so a test can tell an empty launch file
        // from none at all.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // The remembered sign-in is application file 52; tests that delete or read it ask
    // OVSupportFileManager for the path of the same number.
    void writeRemembered(const QVariantMap &remembered) { this->writeFile(52, remembered); }

    // Also matches a notice that came earlier. A test that expects the same notice twice has to
    // clear the list in between.
    bool waitForNotice(const QString &notice)
    {
        return waitForCondition([&] { return notices.contains(notice); });
    }

    WebServiceStandIn server;
    QObject receiver;
    QStringList notices;
};

using AccountActions = AccountActionsFixture<RecordingSignInDelegate>;
using AccountActionsWithMain = AccountActionsFixture<SurfaceMain>;

} // namespace

// With the monitor stopped, a click writes the launch file, starts the monitor and posts the
// notice. With it running, the notice alone goes out.
TEST_F(AccountActionsWithMain, ProxySettingsStartsTheMonitorOnlyWhenItIsNotRunning)
{
    ZarnStandIn monitor(env);
    // The launched program is the ZarnStandIn executable, so a start can be counted in
    // monitor.received().
    env.setKey(QStringLiteral("MonitorExecPath"), ZarnStandIn::executablePath());
    main.startsMonitor = true;
    // A fixed answer keeps the test independent of what runs on the machine.
    controller->setMonitorRunningTest([] { return false; });

    controller->mPreferencesButton()->click();
    EXPECT_EQ(launchFileText(), "DisablePreferencesNotification");
    struct stat mode {};
    ASSERT_EQ(::stat(QFile::encodeName(launchFile()).constData(), &mode), 0);
    // The mask drops the file type that st_mode also holds and leaves the permissions: the owner
    // writes, everyone reads.
    EXPECT_EQ(mode.st_mode & 0777, 0644u);
    ASSERT_TRUE(waitForCondition([&] { return monitor.received().size() == 1; }));
    ASSERT_TRUE(waitForNotice(QStringLiteral("OpenPreferencesNotification|")));

    // From the account panel the launch file asks for the preferences alone.
    controller->mDiconnectView()->preferences->click();
    // Empty, not "<missing>": the file is written again and the text of the first click is gone.
    EXPECT_EQ(launchFileText(), "");
    // One launch for each of the two clicks; the same count at the end shows that a running
    // monitor is not started again.
    EXPECT_EQ(main.monitorLaunches, 2);

    // Traces of the first half are removed, as the old file would fail the check below and the old
    // notice would end the wait at once.
    QFile::remove(launchFile());
    notices.clear();
    controller->setMonitorRunningTest([] { return true; });
    controller->mPreferencesButton()->click();
    ASSERT_TRUE(waitForNotice(QStringLiteral("OpenPreferencesNotification|")));
    // Checked after the notice has arrived, when the click has done its work.
    EXPECT_FALSE(QFileInfo::exists(launchFile()));
    EXPECT_EQ(main.monitorLaunches, 2);
}

// The report's name goes out by two ways, as the launch file's text and as the notice's object,
// while the notice's name stays that of the preferences.
TEST_F(AccountActions, ErrorReportCarriesItsObject)
{
    controller->setMonitorRunningTest([] { return false; });
    controller->sendErrorReport();
    EXPECT_EQ(launchFileText(), "sendErrorReport");
    EXPECT_EQ(main.monitorLaunches, 1);
    ASSERT_TRUE(waitForNotice(QStringLiteral("OpenPreferencesNotification|sendErrorReport")));
}

// Two values need escaping on their way. In the request body "p&ss+1" becomes "p%26ss%2B1", since
// a bare & would end the field and a bare + would read as a space. In the page's address the token
// "to+k/en=" becomes "to%2Bk%2Fen%3D", without the line break that ended the reply.
TEST_F(AccountActions, AccountSettingsOpensThePageOfTheEscapedToken)
{
    // The two stored passwords differ, so the request body shows which one was taken: with isZarn
    // true it is "Password", decrypted.
    writeRemembered({{"OrvaneUsername", "ann"}, {"isZarn", true},
                     {"Password", TextExtensions::encryptedString("p&ss+1")},
                     {"OrvanePassword", TextExtensions::encryptedString("other")}});
    server.setReply(kToken, Reply::ok("SUCCESS:to+k/en=\n"));
    controller->showAccountSettings();
    ASSERT_TRUE(waitForCondition([&] { return !opened.isEmpty(); }));
    const WebServiceStandIn::Request request = server.requestsFor(kToken).first();
    EXPECT_EQ(request.body, QByteArray("uid=ann&pwd=p%26ss%2B1&op_type=account"));
    // Compared fully encoded, because QUrl's default text form may show some escapes decoded.
    EXPECT_EQ(opened.first().toString(QUrl::FullyEncoded),
              env.keys().value("WebApplicationHostURL").toString() + "/orvane/desktop/Auto?token=to%2Bk%2Fen%3D");
    EXPECT_EQ(controller->getAccessTokenConnection(), nullptr);
    const QString trace = ServiceTestFiles::appInterfaceTrace();
    // Neither the password nor the token may stand in the trace in clear.
    EXPECT_FALSE(trace.contains(QStringLiteral("p&ss+1")));
    EXPECT_FALSE(trace.contains(QStringLiteral("to+k/en")));
}

// A page opens only for a reply with "SUCCESS:" and a token. A failure, an empty reply and the
// bare word without its colon each end the request and open nothing.
TEST_F(AccountActions, OtherTokenRepliesOpenNothing)
{
    writeRemembered({{"OrvaneUsername", "ann"}, {"isZarn", true}, {"Password", TextExtensions::encryptedString("pw")}});
    for (const QByteArray &reply : {QByteArray("FAILURE:bad password"), QByteArray(""), QByteArray("SUCCESS")}) {
        server.setReply(kToken, Reply::ok(reply));
        controller->showAccountSettings();
        // Proves that a request has begun. Without this the wait for a null connection could pass
        // at once, before any reply was handled.
        ASSERT_NE(controller->getAccessTokenConnection(), nullptr);
        ASSERT_TRUE(waitForCondition([&] { return controller->getAccessTokenConnection() == nullptr; }));
        EXPECT_TRUE(opened.isEmpty()) << reply.toStdString();
    }
}

// The request reaches the server through the proxy's CONNECT tunnel. The proxy's user and password
// are for the proxy alone, so the server must not see their header.
TEST_F(AccountActions, TokenRequestGoesThroughAnAuthenticatedProxy)
{
    TinyProxy proxy;
    ASSERT_TRUE(proxy.start(QStringLiteral("pxuser"), QStringLiteral("pxpass"))) << proxy.error().toStdString();
    // Written after the proxy has started, as its port is part of the settings, and before the
    // call that needs them.
    ASSERT_TRUE(ServiceTestFiles::writeProxySettings(
        ServiceTestFiles::manualProxy(proxy.port(), QStringLiteral("pxuser"), QStringLiteral("pxpass"))));
    writeRemembered({{"OrvaneUsername", "ann"}, {"isZarn", true}, {"Password", TextExtensions::encryptedString("pw")}});
    server.setReply(kToken, Reply::ok("SUCCESS:abc"));
    controller->showAccountSettings();
    ASSERT_TRUE(waitForCondition([&] { return !opened.isEmpty(); })) << proxy.log().toStdString();
    EXPECT_TRUE(proxy.log().contains("CONNECT"));
    EXPECT_FALSE(server.requestsFor(kToken).first().hasHeader("Proxy-Authorization"));
}

// The settings hold a password the proxy does not accept, so the token request is never made.
TEST_F(AccountActions, ClosedTrustGateSendsNothing)
{
    TinyProxy proxy;
    ASSERT_TRUE(proxy.start(QStringLiteral("pxuser"), QStringLiteral("pxpass"))) << proxy.error().toStdString();
    ASSERT_TRUE(ServiceTestFiles::writeProxySettings(
        ServiceTestFiles::manualProxy(proxy.port(), QStringLiteral("pxuser"), QStringLiteral("wrong"))));
    writeRemembered({{"OrvaneUsername", "ann"}, {"isZarn", true}, {"Password", TextExtensions::encryptedString("pw")}});
    controller->showAccountSettings();
    // Checked without a wait: the refusal is complete when showAccountSettings returns, with no
    // connection left open, nothing at the server and the reason in the trace.
    EXPECT_EQ(controller->getAccessTokenConnection(), nullptr);
    EXPECT_TRUE(server.requestsFor(kToken).isEmpty());
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains("Proxy Failure:Failed to get token for acc settings"))
        << ServiceTestFiles::appInterfaceTrace().toStdString();
}

// Follows the account panel through opening, opening again, replacement by the signed-out panel,
// an outside hide and the help page. At each step disconnectWindow() names the one window that is
// open, or null.
TEST_F(AccountActions, PanelIsReopenedInPlaceAndNeverTwice)
{
    main.accountDetails = {{"IsZarn", true}};
    controller->showDisconnectWindow();
    QWidget *first = controller->disconnectWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    // Copied now, because the first window is not to be used once the second call has replaced it.
    const QPoint place = first->pos();
    EXPECT_FALSE(controller->mDiconnectView()->bandwidthTest->isHidden());

    controller->showDisconnectWindow();
    QWidget *second = controller->disconnectWindow();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->pos(), place);
    // The panel's view sits in the new window, which is a different object at the old place.
    EXPECT_EQ(controller->mDiconnectView()->parentWidget(), second);

    // The signed-out panel replaces it; a legacy account has no bandwidth test.
    controller->showViewLogDisconnectWindow();
    EXPECT_EQ(controller->mViewLogDisconnectView()->window(), controller->disconnectWindow());
    // Taken out of its window and left without a parent, so the view can be shown again below.
    EXPECT_EQ(controller->mDiconnectView()->parentWidget(), nullptr);
    main.accountDetails = {{"IsZarn", false}};
    controller->showDisconnectWindow();
    EXPECT_TRUE(controller->mDiconnectView()->bandwidthTest->isHidden());

    // Hidden by an outside click: closed, and the next click opens it again.
    controller->disconnectWindow()->hide();
    // The window need not be gone when hide() returns, hence the wait for null.
    ASSERT_TRUE(waitForCondition([&] { return controller->disconnectWindow() == nullptr; }));
    controller->showDisconnectWindow();
    EXPECT_TRUE(controller->disconnectWindow() && controller->disconnectWindow()->isVisible());

    // Opening the help closes the panel too, and opens exactly one page.
    controller->DisplayHelp();
    EXPECT_EQ(controller->disconnectWindow(), nullptr);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().path(), "/help/Mac/default.htm");
}

// The stored file decides which form is filled and whether its box is ticked. Without a file the
// box is ticked, a stored RememberDetails of 0 unticks it, and LoginTypeSSO sends the name to the
// single sign-on form instead.
TEST_F(AccountActions, RememberedCredentialsFillTheFormClear)
{
    struct Case {
        const char *name;
        QVariantMap remembered; // empty: no file
        bool sso;
        bool switchShown;
        bool rememberTicked;
    } cases[] = {
        {"no file", {}, false, false, true},
        {"not remembered", {{"Username", "ann"}, {"RememberDetails", 0}}, false, true, false},
        {"single sign-on", {{"Username", "ann"}, {"LoginTypeSSO", 1}}, true, false, true},
    };
    for (const Case &c : cases) {
        // The file of the case before would otherwise still be there for a case that expects none.
        QFile::remove(OVSupportFileManager::ovFileManager()->pathForApplicationFile(52));
        if (!c.remembered.isEmpty())
            writeRemembered(c.remembered);
        // Shown beforehand, so that the case without a file proves that the call hides the button.
        controller->mSwitchUserBtn()->show();
        controller->setUserNameAndPass(QStringLiteral("ann"), QStringLiteral("pw"));
        if (c.sso) {
            EXPECT_EQ(controller->ssoUserNameTextField()->text(), "ann") << c.name;
            // The earlier cases left "ann" in this field, so finding it empty shows that the call
            // clears it.
            EXPECT_TRUE(controller->mUserNameTextField()->text().isEmpty()) << c.name;
            EXPECT_EQ(controller->ssoRememberMe()->isChecked(), c.rememberTicked) << c.name;
        } else {
            EXPECT_EQ(controller->mUserNameTextField()->text(), "ann") << c.name;
            EXPECT_EQ(controller->mSecureTextField()->text(), "pw") << c.name;
            // The password goes into the normal and the thin-client form alike.
            EXPECT_EQ(controller->mThinClientSecureTextField()->text(), "pw") << c.name;
            EXPECT_EQ(!controller->mSwitchUserBtn()->isHidden(), c.switchShown) << c.name;
            EXPECT_EQ(controller->mRememberMeCheckBox()->isChecked(), c.rememberTicked) << c.name;
        }
    }
}

// The window keeps its base height for an error line up to 14 pixels high and grows by the whole
// line above that: a line of 28 adds 28, not 14. The proxy button depends on the wording, and the
// last case shows that a lower-case "proxy" in the text does not bring it up.
TEST_F(AccountActions, FloatingWindowGrowsOnlyForATallErrorLineAndShowsTheProxyButtonByText)
{
    // Written before the controller is made, so that it comes up as a thin client; the fixture's
    // own controller is not used here.
    writeFile(37, {{"IsThinClient", true}});
    LoginViewController thin;
    thin.view();
    ASSERT_TRUE(thin.isThinClient());
    QLabel *error = thin.mThinClientErrorLabel();
    struct Case {
        int pixelSize;
        QString text;
        bool proxyShown;
    } cases[] = {
        {9, "Unable to connect. Check the Proxy Settings.", true},
        {9, "Verbindung fehlgeschlagen, siehe Voreinstellungen.", true},
        {24, "Sign-in failed, click here for the proxy.", false},
    };
    for (const Case &c : cases) {
        QFont font = error->font();
        font.setPixelSize(c.pixelSize);
        error->setFont(font);
        // Measured at run time, as the same pixel size gives different line heights in different
        // fonts.
        const int line = QFontMetrics(font).height();
        thin.showLoginWindowWithErrorMessage(c.text);
        const int expected = LoginViewController::kFloatingWindowHeight + (line > 14 ? line : 0);
        EXPECT_EQ(thin.mLoginWindowThinClient()->height(), expected) << c.pixelSize;
        EXPECT_EQ(!thin.thinClientLoginForm()->preferences->isHidden(), c.proxyShown) << c.text.toStdString();
        EXPECT_TRUE(thin.mLoginWindowThinClient()->isVisible());
    }
}

// Unticking the box is written to the file only if the form on show is filled: name and password
// in the normal view, the name alone in the single sign-on view.
TEST_F(AccountActionsWithMain, RememberMeReachesTheMainControllerOnlyWithAFilledForm)
{
    const QString remembered = OVSupportFileManager::ovFileManager()->pathForApplicationFile(52);
    struct Case {
        const char *name;
        const char *user;
        const char *password;
        const char *ssoUser; // the single sign-on view shows, with this name; none: the normal view
        bool reaches;
    };
    // A null ssoUser selects the normal view, an empty one the single sign-on view with no name,
    // so the last row is not the same as having none.
    const Case cases[] = {
        {"name and password", "ann", "pw", nullptr, true},
        {"no password", "ann", "", nullptr, false},
        {"no name", "", "pw", nullptr, false},
        {"single sign-on view with its name", "", "", "ann", true},
        {"single sign-on view without a name", "", "", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a stored 1, so a 0 afterwards can only come from this case's
        // click.
        writeRemembered({{"OrvaneUsername", "ann"}, {"RememberDetails", 1}});
        controller->mUserNameTextField()->setText(QString::fromLatin1(c.user));
        controller->mSecureTextField()->setText(QString::fromLatin1(c.password));
        controller->ssoUserNameTextField()->setText(QString::fromLatin1(c.ssoUser ? c.ssoUser : ""));
        // The view placed in the container is the one whose fields count as filled or not.
        main.shell.tabViewController()->setLoginContainerContent(
            c.ssoUser ? static_cast<QWidget *>(controller->mNewSSOLoginView())
                      : static_cast<QWidget *>(controller->mNewLoginView()));
        QCheckBox *box = c.ssoUser ? controller->ssoRememberMe() : controller->mRememberMeCheckBox();
        // Ticked first, so that the click below turns it off.
        box->setChecked(true);
        box->click();
        // Turning it off is what the main controller writes down.
        EXPECT_EQ(platform::PropertyList::readDictionary(remembered).value("RememberDetails").toInt(), c.reaches ? 0 : 1);
    }
}

// Clicks through both rate tests and checks by the arguments received that each button starts its
// own direction.
TEST_F(AccountActions, BandwidthTestRunsTheUtilitysRateTests)
{
    ZarnStandIn zarn(env);
    setUpTestAccount(TestAccount::Standard);
    // The scripted runs are used up in order, upload first, so the buttons have to be clicked in
    // that order too.
    zarn.script({ZarnStandIn::Run::printing({"<trf trf_type=\"upload\" trf_rate=\"512.00 kb/s\"/>\n"}),
                 ZarnStandIn::Run::printing({"<trf trf_type=\"download\" trf_rate=\"2.00 mb/s\"/>\n"})});
    main.accountDetails = {{"IsZarn", true}};
    controller->showDisconnectWindow();
    AccountPanelView *panel = controller->mDiconnectView();
    ASSERT_FALSE(panel->bandwidthTest->isHidden());
    ASSERT_TRUE(panel->uploadSpeed->isHidden());

    // The panel's entry opens the two tests, and closes them again.
    panel->bandwidthTest->click();
    for (QPushButton *test : {panel->uploadSpeed, panel->downloadSpeed}) {
        EXPECT_FALSE(test->isHidden());
        EXPECT_TRUE(test->isEnabled());
    }
    DataTransferRateController *rates = DataTransferRateController::sharedController();
    // Waits for the run to be received and for the controller to be idle again, so the next click
    // does not meet a test still running. The count is of all runs so far: 1, then 2.
    const auto ranOnce = [&](int runs) {
        return waitForCondition([&] { return zarn.received().size() == runs && !rates->isTestRunning(); });
    };
    panel->uploadSpeed->click();
    ASSERT_TRUE(ranOnce(1));
    EXPECT_TRUE(zarn.received().at(0).effectiveArguments().contains(QStringLiteral("--trf-uprate")));
    panel->downloadSpeed->click();
    ASSERT_TRUE(ranOnce(2));
    EXPECT_TRUE(zarn.received().at(1).effectiveArguments().contains(QStringLiteral("--trf-downrate")));

    // The second click on the entry folds the two buttons away, and they are disabled as well as
    // hidden.
    panel->bandwidthTest->click();
    for (QPushButton *test : {panel->uploadSpeed, panel->downloadSpeed}) {
        EXPECT_TRUE(test->isHidden());
        EXPECT_FALSE(test->isEnabled());
    }
}

// One reset has to reach all four thin-client windows, with their buttons and progress spinners.
TEST_F(AccountActionsWithMain, EndOfAThinClientSignInClosesItsWindowsAndEnablesTheirButtons)
{
    // The shell is given a plain pointer; the fixture goes on owning the controller.
    main.shell.setMLoginViewController(controller.get());
    const QList<QWidget *> windows{controller->mLoginWindowThinClient(), controller->mThinClientSSOLoginWindow(),
                                   controller->mThinClientEncryptionKeyWindow(),
                                   controller->mThinClientConfigurationWindow()};
    const QList<QPushButton *> buttons{
        controller->thinClientLoginForm()->loginButton, controller->thinClientSSOForm()->loginButton,
        controller->thinClientEncryptionKeyView()->continueButton, controller->thinClientEncryptionKeyView()->cancelButton,
        controller->thinClientConfigurationView()->continueButton, controller->thinClientConfigurationView()->cancelButton};
    const QList<QWidget *> progress{controller->thinClientLoginForm()->progress, controller->thinClientSSOForm()->progress,
                                    controller->thinClientEncryptionKeyView()->progress,
                                    controller->thinClientConfigurationView()->progress};
    // Windows, buttons and spinners are all put into the opposite of the expected state, so each
    // check below shows a change the reset made.
    for (QWidget *window : windows)
        window->show();
    for (QPushButton *button : buttons)
        button->setEnabled(false);
    for (QWidget *spinner : progress)
        spinner->show();

    main.shell.resetThinClientWindow();
    for (QWidget *window : windows)
        EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
    for (QPushButton *button : buttons)
        EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
    // isHidden() asks for the spinner's own state; isVisible() would be false anyway once its
    // window has closed.
    for (QWidget *spinner : progress)
        EXPECT_TRUE(spinner->isHidden()) << spinner->objectName().toStdString();
}
