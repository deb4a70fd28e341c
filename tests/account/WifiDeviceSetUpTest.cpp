/*
 * Takes the set-up of the backup device through its stages: signing in to the device, scanning for
 * networks, moving device and computer to the chosen one, and signing in again there. A test
 * changes what the device or the network client will answer, clicks a button and waits on the
 * event loop until a view changes or a button comes back. It then compares the order of the
 * device's steps, the client's calls and the status line. The last test leaves the device aside
 * and covers the web-site check that follows a failed sign-in.
 */
#include "../foundation_widgets/ScreenshotFolder.h"
#include "CommandStandIn.h"
#include "EventLoopWait.h"
#include "PlainHttpStandIn.h"
#include "ServiceTestFiles.h"
#include "SignInDelegateRecorder.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"
#include "WifiDeviceTestSupport.h"
#include "WindowSystemClose.h"

#include "account/LoginViewController.h"
#include "account/WifiDeviceViews.h"
#include "foundation/net/RequestAttempt.h"
#include "session/OVWifi.h"

#include <QEvent>
#include <QFileInfo>
#include <QImage>
#include <QTableView>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

// The set-up of the Wi-Fi backup device from the sign-in view, against the
// device played by a plain HTTP server (answers per "fname"/"opt", queries
// recorded), the network client played by the command stand-in, and a Wi-Fi
// interface whose default route goes to the device.

namespace {

// The name is pasted in as given, so callers write it percent-encoded: "my%20net%261" for "my
// net&1". An empty address plays a device that did not get onto the network.
QByteArray clientState(const QByteArray &ssid, const QByteArray &ip)
{
    return "<root><net><ap><SSID>" + ssid + "</SSID><ip>" + ip + "</ip></ap></net></root>";
}

// One network per line, with a colon between name and address. The colons inside the address carry
// a backslash, so the first line reads as "my net&1" and "AA:bb:01:23:45:67".
const QByteArray kTwoNetworks = "my net&1:AA\\:bb\\:01\\:23\\:45\\:67\nOther:11\\:22\\:33\\:44\\:55\\:66\n";

class WifiDeviceSetUp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServiceTestFiles::prepareTraceFolder();
        // Started before the keys are set, because they take the device's host and port.
        ASSERT_TRUE(device.start());
        // The Wi-Fi interface's default route goes to 127.0.0.1, the device's
        // host; its requests go to the stand-in's port.
        wifiInterface.routeTo("127.0.0.1");
        // The two service addresses start out as closedUrl(); a test that needs a service or a web
        // site sets its own afterwards.
        env.setKeys({{"NmcliPath", CommandStandIn::program()},
                     {"WifiBackupDeviceAddress", device.hostAndPort()},
                     {"WifiBackupDeviceAdminName", "admin"},
                     {"WebApplicationHostURL", closedUrl()},
                     {"AccountScriptHostURL", closedUrl()}});
        nmcli.script("-t", kTwoNetworks);
        // By default the device accepts the credentials. Tests replace single entries, and the
        // responder looks them up at each request, so a change counts from the next request on.
        answers = {{"security/pwdchk", deviceErrnoReply("pwdchk", "0")}, {"security/userlock", deviceErrnoReply("userlock", "0")}};
        device.setResponder([this](const PlainHttpStandIn::Request &request) {
            const QMap<QString, QString> fields = PlainHttpStandIn::queryFields(request);
            // A request with fname=net, opt=wifi_client and function=set is noted as
            // "net/wifi_client:set". The answer is looked up without the ":set", so setting and
            // asking get the same body; a step without an entry, such as net/wifi_active, gets an
            // empty one.
            const QString step = fields.value("fname") + "/" + fields.value("opt");
            steps << step + (fields.value("function") == "set" ? ":set" : "");
            return PlainHttpStandIn::Reply::ok(answers.value(step));
        });
        controller.setDelegate(&main);
        controller.setWifi(&wifi);
        // Runs the next step at once in place of the pause, so the set-up takes no real waiting
        // time.
        controller.setWifiDevicePause([](int, std::function<void()> next) { next(); });
        controller.view();
        main.tabs.setLoginContainerContent(controller.mNewLoginView());
    }
    QWidget *shown() { return main.tabs.loginContainerContent(); }
    WifiDeviceSignInView *deviceView() { return controller.wifiSignInView(); }
    AvailableNetworksView *networksView() { return controller.availableNetworksView(); }
    bool waitUntilShown(QWidget *view) { return waitForCondition([&] { return shown() == view; }); }
    // The networks view after a scan has answered.
    bool waitForScan()
    {
        // Refresh is disabled while a scan runs, so its return marks the end. Call this after a
        // scan has begun, or it is true at once.
        return waitForCondition([&] { return networksView()->refreshButton->isEnabled(); });
    }
    // Puts the networks view up through the device's sign-in.
    void openNetworksView()
    {
        // The networks view is up as soon as this call returns, and nothing is sent to the device:
        // the connect test takes the device's first request to be the join. The scan is still
        // running then, hence the second wait.
        controller.wifiDeviceAuthentication();
        ASSERT_EQ(shown(), networksView());
        ASSERT_TRUE(waitForScan());
    }
    // Scans are the calls that begin with "-t"; what remains are the calls that move this computer
    // to another network.
    QList<CommandStandIn::Call> joinCalls() const
    {
        QList<CommandStandIn::Call> out;
        for (const CommandStandIn::Call &call : nmcli.calls())
            if (call.args.value(0) != "-t")
                out << call;
        return out;
    }

    TestEnvironment env;
    WifiInterfaceFixture wifiInterface{env.root()};
    PlainHttpStandIn device;
    CommandStandIn nmcli{env.root() + "/nmcli"};
    QMap<QString, QByteArray> answers;
    QStringList steps;
    RecordingSignInDelegate main;
    OVWifi wifi;
    // Comes last, so it is destroyed before the delegate and the Wi-Fi object whose addresses it
    // was given.
    LoginViewController controller;
};

} // namespace

// Each row signs in to the device with typed fields and lists the steps the device must see, in
// order. An empty list means that the fields were refused before anything was sent.
TEST_F(WifiDeviceSetUp, DeviceSignInChecksTheFieldsAndTheCredentials)
{
    const struct {
        const char *what;
        QString user;
        QString password;
        // The device's answer to the password check: "0" accepts, "1" refuses.
        QByteArray checkErrno;
        // The name set as WifiBackupDeviceAdminName goes through password check and user lock
        // twice, another name once. A refused password ends the list after the first step.
        QStringList steps;
        QString message; // empty: the networks view comes
    } cases[] = {
        {"nothing typed", "", "", "0", {}, "Username/password cannot be empty"},
        {"no password", "bob", "", "0", {}, "Password cannot be empty"},
        {"the factory administrator passes twice", "admin", "pw&1",
         "0", {"security/pwdchk", "security/userlock", "security/pwdchk", "security/userlock"}, ""},
        {"another user passes once", "bob", "pw&1", "0", {"security/pwdchk", "security/userlock"}, ""},
        {"a refused password sends no user lock", "bob", "pw&1", "1", {"security/pwdchk"}, "Invalid username/password"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // An accepted row leaves the networks view up, so the device's view is put back for the
        // next one.
        main.tabs.setLoginContainerContent(deviceView());
        steps.clear();
        device.clearRequests();
        answers.insert("security/pwdchk", deviceErrnoReply("pwdchk", c.checkErrno));
        deviceView()->wifiUserName->setText(c.user);
        deviceView()->wifiPassword->setText(c.password);
        deviceView()->signInButton->click();
        if (c.steps.isEmpty()) {
            // No waiting here: for missing input the message stands when the click returns.
            EXPECT_EQ(deviceView()->wifiErrorLabel->text(), c.message);
            EXPECT_TRUE(steps.isEmpty());
            continue;
        }
        // The view waits for the device with its indicator.
        EXPECT_FALSE(deviceView()->signInButton->isEnabled());
        EXPECT_FALSE(deviceView()->progress->isHidden());
        // The two endings need different waits: success changes the view, while refusal keeps it
        // and enables the button again.
        if (c.message.isEmpty()) {
            ASSERT_TRUE(waitUntilShown(networksView()));
            EXPECT_TRUE(waitForScan());
        } else {
            ASSERT_TRUE(waitForCondition([&] { return deviceView()->signInButton->isEnabled(); }));
            EXPECT_EQ(shown(), deviceView());
            EXPECT_EQ(deviceView()->wifiErrorLabel->text(), c.message);
            EXPECT_EQ(deviceView()->wifiErrorLabel->toolTip(), c.message);
            EXPECT_EQ(deviceView()->wifiErrorLabel->palette().color(QPalette::WindowText), QColor(Qt::red));
        }
        EXPECT_EQ(steps, c.steps);
        const QMap<QString, QString> check = PlainHttpStandIn::queryFields(device.requests().first());
        EXPECT_EQ(check.value("name"), c.user);
        // The & in "pw&1" must be encoded in the query; sent bare, it would end the value at "pw".
        EXPECT_EQ(check.value("pwd1"), c.password);
        EXPECT_TRUE(deviceView()->progress->isHidden());
    }
}

// The networks view lists the scan; none found disables Connect. Refresh
// empties the device password and the status line and scans again.
TEST_F(WifiDeviceSetUp, NetworksViewShowsTheScan)
{
    // Typed in before the view opens, so that the empty field below shows that opening clears it.
    networksView()->routerPwdButton->setText("typed before");
    openNetworksView();
    EXPECT_TRUE(networksView()->routerPwdButton->text().isEmpty());
    ASSERT_EQ(networksView()->networks->rowCount(), 2);
    EXPECT_EQ(networksView()->networks->index(0, 0).data().toString(), "my net&1");
    // The backslashes of the scan are gone, and the letters keep their case.
    EXPECT_EQ(networksView()->networks->index(0, 1).data().toString(), "AA:bb:01:23:45:67");
    EXPECT_EQ(controller.networksDetails().size(), 2);
    EXPECT_TRUE(networksView()->connectButton->isEnabled());
    EXPECT_TRUE(networksView()->indicatorTextfield->isHidden());

    nmcli.script("-t", "");
    // Gives Refresh something to clear in the other view, which is not shown at this moment.
    deviceView()->wifiPassword->setText("device pw");
    networksView()->refreshButton->click();
    // Read straight after the click, before the event loop can deliver the scan's answer, so the
    // three buttons are seen while held.
    EXPECT_FALSE(networksView()->refreshButton->isEnabled());
    EXPECT_FALSE(networksView()->connectButton->isEnabled());
    EXPECT_FALSE(networksView()->wifiCancelButton->isEnabled());
    EXPECT_TRUE(deviceView()->wifiPassword->text().isEmpty());
    ASSERT_TRUE(waitForScan());
    EXPECT_EQ(networksView()->networks->rowCount(), 0);
    EXPECT_EQ(networksView()->indicatorTextfield->text(), "No Available Wi-Fi networks");
    EXPECT_EQ(networksView()->indicatorTextfield->palette().color(QPalette::WindowText), QColor(Qt::red));
    // Refresh and Cancel come back after the scan, but Connect stays off because there is no
    // network to choose.
    EXPECT_FALSE(networksView()->connectButton->isEnabled());
    EXPECT_TRUE(networksView()->wifiCancelButton->isEnabled());

    // The way back to the device's sign-in.
    networksView()->wifiNewDriveUserButton->click();
    EXPECT_EQ(shown(), deviceView());
}

// Connect: the device joins the chosen network, reports its address there,
// this computer joins it through the network client (the key only in a
// private file) and the sign-in runs again on the home network.
TEST_F(WifiDeviceSetUp, ConnectMovesDeviceAndComputerAndSignsInAgain)
{
    WebServiceStandIn service;
    ASSERT_TRUE(service.start());
    controller.mUserNameTextField()->setText("ann");
    controller.mSecureTextField()->setText("pw");
    openNetworksView();
    service.pointServiceKeysAt(env);
    // Set again after the service keys, so the device's address is the right one whatever the call
    // above wrote.
    env.setKey("WifiBackupDeviceAddress", device.hostAndPort());
    // Both parts matter: the name must decode to the chosen network, and the address must not be
    // empty. The failure table below leaves out one or the other.
    answers.insert("net/wifi_client", clientState("my%20net%261", "192.168.1.40"));
    steps.clear();
    // Its space, &, = and + have a meaning of their own in a query, so the key arrives whole only
    // if it is encoded, as k3y%20%26%3D%2B.
    networksView()->routerPwdButton->setText("k3y &=+");
    networksView()->connectButton->click();
    EXPECT_EQ(networksView()->indicatorTextfield->text(), "Connecting...");
    EXPECT_FALSE(networksView()->connectButton->isEnabled());
    EXPECT_FALSE(networksView()->refreshIndicator->isHidden());

    // The sign-in is the last stage, so its first request shows that device and computer have
    // already moved.
    ASSERT_TRUE(service.waitForRequests(1));
    EXPECT_TRUE(service.requests().first().body.contains("ann"));
    EXPECT_EQ(shown(), controller.mNewLoginView());
    EXPECT_TRUE(controller.routerAuth());
    // The network is set, then made active, and only then is the device asked where it is.
    EXPECT_EQ(steps, (QStringList{"net/wifi_client:set", "net/wifi_active:set", "net/wifi_client"}));
    const QMap<QString, QString> join = PlainHttpStandIn::queryFields(device.requests().first());
    EXPECT_EQ(join.value("SSID"), "my net&1");
    EXPECT_EQ(join.value("passwd"), "k3y &=+");
    EXPECT_TRUE(device.requests().first().query.contains("SSID=my%20net%261&mac=AA:bb:01:23:45:67&passwd=k3y%20%26%3D%2B"));

    const QList<CommandStandIn::Call> calls = joinCalls();
    ASSERT_EQ(calls.size(), 4);
    // The computer leaves its present network before it joins the chosen one; wlan0 is the
    // interface given up.
    EXPECT_EQ(calls.at(0).args, (QStringList{"device", "disconnect", "wlan0"}));
    EXPECT_TRUE(calls.at(2).args.contains("my net&1"));
    EXPECT_TRUE(calls.at(2).args.contains("AA:bb:01:23:45:67"));
    EXPECT_EQ(calls.at(3).args.value(3), "passwd-file");
    // The argument behind "passwd-file" is the path of the key file, which must be gone once the
    // join is over.
    EXPECT_FALSE(QFileInfo::exists(calls.at(3).args.value(4)));
    // "k3y" is the start of the key. Command-line arguments can be read by other processes on the
    // machine, so it must not turn up in a call.
    for (const CommandStandIn::Call &call : calls)
        EXPECT_FALSE(call.args.join(' ').contains("k3y")) << call.args.join(' ').toStdString();
    EXPECT_TRUE(networksView()->indicatorTextfield->isHidden());
    EXPECT_TRUE(networksView()->refreshIndicator->isHidden());
}

TEST_F(WifiDeviceSetUp, SingleSignOnUsersSignInAgainThroughTheirView)
{
    openNetworksView();
    // The connect stage is the same for these users; the flag decides which sign-in view comes up
    // afterwards.
    controller.setIsSSOUser(true);
    answers.insert("net/wifi_client", clientState("my%20net%261", "192.168.1.40"));
    networksView()->connectButton->click();
    // No service is set up here whose request could mark the end, so the wait is for the flag.
    ASSERT_TRUE(waitForCondition([&] { return controller.routerAuth(); }));
    EXPECT_EQ(shown(), controller.mNewSSOLoginView());
}

// The endings that do not sign in: the controls come back and the status
// line tells why; nothing is joined after a refusal.
TEST_F(WifiDeviceSetUp, JoinFailures)
{
    const struct {
        const char *what;
        QByteArray scan;
        QByteArray state;
        // Zero leaves the client's script alone; another value makes its "connection" command fail
        // with that exit code.
        int clientExit; // of "connection"
        QString status;
        // The two counts tell how far a row got. Three device requests are set, activate and ask;
        // three join calls are one fewer than in a complete join. The malformed address, with five
        // pairs and "&x=1" behind them, is refused before either side is touched, so both are 0.
        int deviceRequests;
        int joinCalls;
    } cases[] = {
        {"the device reports no address", kTwoNetworks, clientState("my%20net%261", ""), 0, "Authentication failed", 3, 0},
        {"the device reports another network", kTwoNetworks, clientState("Other", "10.0.0.9"), 0,
         "Authentication failed", 3, 0},
        {"this computer cannot join", kTwoNetworks, clientState("my%20net%261", "192.168.1.40"), 4,
         "Could not join the selected Wi-Fi network.", 3, 3},
        {"a malformed access point is refused", "Home:AA\\:BB\\:CC\\:DD\\:EE&x=1\n", clientState("Home", "10.0.0.9"), 0,
         "Could not join the selected Wi-Fi network.", 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the view is opened, because opening it starts the scan that reads this
        // script.
        nmcli.script("-t", c.scan);
        // An exit code set by an earlier row would otherwise stay in force for this one.
        nmcli.clearScript("connection");
        if (c.clientExit)
            nmcli.scriptExit("connection", c.clientExit);
        // Opening the view anew also gives up the state after "Authentication failed". The second
        // row therefore sends three requests and not five with a new credentials check.
        openNetworksView();
        nmcli.clearCalls();
        device.clearRequests();
        answers.insert("net/wifi_client", c.state);
        networksView()->connectButton->click();
        // Connect is disabled by the click and comes back when the attempt has ended, however far
        // it went.
        ASSERT_TRUE(waitForCondition([&] { return networksView()->connectButton->isEnabled(); }));
        EXPECT_EQ(networksView()->indicatorTextfield->text(), c.status);
        EXPECT_EQ(networksView()->indicatorTextfield->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_FALSE(controller.routerAuth());
        for (QPushButton *button : {networksView()->refreshButton, networksView()->wifiCancelButton,
                                    networksView()->wifiNewDriveUserButton})
            EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(networksView()->refreshIndicator->isHidden());
        EXPECT_EQ(device.requests().size(), c.deviceRequests);
        EXPECT_EQ(joinCalls().size(), c.joinCalls);
        EXPECT_EQ(shown(), networksView());
    }
}

// After "Authentication failed" the next Connect checks the device's
// credentials first: refused, the device sign-in comes back.
TEST_F(WifiDeviceSetUp, ConnectAfterAFailedAuthenticationChecksTheDeviceAgain)
{
    openNetworksView();
    // The name is right but the address is empty, which ends in "Authentication failed".
    answers.insert("net/wifi_client", clientState("my%20net%261", ""));
    networksView()->connectButton->click();
    ASSERT_TRUE(waitForCondition([&] { return networksView()->connectButton->isEnabled(); }));
    ASSERT_EQ(networksView()->indicatorTextfield->text(), "Authentication failed");

    // Accepted: the join is sent again.
    steps.clear();
    networksView()->connectButton->click();
    // Five steps are two for the credentials and three for the join. The device's state has not
    // changed, so this attempt ends without joining as well and Connect comes back.
    ASSERT_TRUE(waitForCondition([&] { return steps.size() >= 5 && networksView()->connectButton->isEnabled(); }));
    EXPECT_EQ(steps, (QStringList{"security/pwdchk", "security/userlock", "net/wifi_client:set", "net/wifi_active:set",
                                  "net/wifi_client"}));
    // Counted from the end, because the requests of the first attempt are still recorded. Nothing
    // was typed in the device's view, and the name sent is the one set as administrator.
    EXPECT_EQ(PlainHttpStandIn::queryFields(device.requests().at(device.requests().size() - 5)).value("name"), "admin");

    // Refused: back to the device's sign-in, nothing joined.
    steps.clear();
    answers.insert("security/pwdchk", deviceErrnoReply("pwdchk", "1"));
    deviceView()->wifiUserName->setText("bob");
    deviceView()->wifiPassword->setText("wrong");
    networksView()->connectButton->click();
    ASSERT_TRUE(waitUntilShown(deviceView()));
    // The refusal stops after the password check: no user lock and no join follow.
    EXPECT_EQ(steps, QStringList{"security/pwdchk"});
}

// The device sign-in with its error and the networks view with the scan's
// rows, rendered offscreen. Set ORVANE_SCREENSHOT_DIR to keep the pictures.
TEST_F(WifiDeviceSetUp, RendersBothViewsForTheScreenshots)
{
    const ScreenshotFolder folder;
    const auto render = [&](QWidget *view, const QString &name, QWidget *button) {
        // Takes the view out of the container so that it can be resized and shown by itself.
        main.tabs.setLoginContainerContent(nullptr);
        view->resize(640, 520);
        view->show();
        const QImage picture = view->grab().toImage();
        // A fatal failure inside the lambda ends this one rendering; the test goes on behind the
        // call.
        ASSERT_TRUE(picture.save(folder.filePath(name), "PNG"));
        // Reads the file back, which shows that it was written as a whole picture. The sizes agree
        // at a device pixel ratio of 1.
        EXPECT_EQ(QImage(folder.filePath(name)).size(), view->size());
        // The filled button carries the primary colour.
        const QPoint inside = button->mapTo(view, QPoint(4, button->height() / 2));
        EXPECT_EQ(QColor(picture.pixel(inside)), QColor(0, 113, 188)) << name.toStdString();
        view->hide();
    };

    answers.insert("security/pwdchk", deviceErrnoReply("pwdchk", "1"));
    main.tabs.setLoginContainerContent(deviceView());
    deviceView()->wifiUserName->setText("admin");
    deviceView()->wifiPassword->setText("wrong");
    deviceView()->signInButton->click();
    // The picture must show the error and the enabled button, so it is taken after the device has
    // answered.
    ASSERT_TRUE(waitForCondition([&] { return deviceView()->signInButton->isEnabled(); }));
    ASSERT_EQ(deviceView()->wifiErrorLabel->text(), "Invalid username/password");
    render(deviceView(), "wifi-device-signin-error.png", deviceView()->signInButton);

    // The password check still answers "1" here; that does not matter, because opening the view
    // this way does not ask the device.
    openNetworksView();
    ASSERT_EQ(networksView()->networks->rowCount(), 2);
    render(networksView(), "wifi-device-networks.png", networksView()->connectButton);
}

// A failed sign-in behind the device asks the service's web site whether
// the internet is there. The form takes input while it waits (the sign-in
// buttons held meanwhile), the limit on the whole time ends a site that
// never answers (the device then takes over), and the application's close
// ends the wait with nothing more shown or counted.
TEST_F(WifiDeviceSetUp, TheWebSiteCheckTakesInputAndEndsByItsLimitOrTheClose)
{
    PlainHttpStandIn site;
    ASSERT_TRUE(site.start());
    // Eight seconds is far beyond the 0.3 s limit of the first round, so the answer cannot be what
    // ends that wait.
    site.setReply(QStringLiteral("/"), PlainHttpStandIn::Reply::delayed(8000, "<html>"));
    env.setKey(QStringLiteral("WebApplicationHostURL"), site.url(QStringLiteral("/")).toString());
    QWidget window;
    window.show();
    // The key press goes through the window's QWindow, which therefore has to exist and be exposed
    // first.
    ASSERT_TRUE(waitForCondition([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));

    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "the application closed" : "the whole-time limit");
        // With 180 s in the second round the limit is out of reach, so the wait there has to be
        // ended by endWaits().
        env.setKey(QStringLiteral("ServiceRequestTimeLimit"), closed ? QStringLiteral("180") : QStringLiteral("0.3"));
        site.clearRequests();
        main.tabs.setLoginContainerContent(controller.mNewLoginView());
        bool keyDuringWait = false;
        bool buttonHeld = false;
        quint64 countAtWait = 0;
        QString errorAtWait;
        struct Keys : QObject {
            std::function<void()> arrived;
            bool eventFilter(QObject *, QEvent *event) override
            {
                // The function is taken out before it is called, so a further key event finds
                // nothing to run. Returning false lets the key travel on to the window.
                if (event->type() == QEvent::KeyPress && arrived)
                    std::exchange(arrived, nullptr)();
                return false;
            }
        } keys;
        window.installEventFilter(&keys);
        QTimer watch;
        watch.callOnTimeout([&] {
            // Waits until the site has been asked and then acts once. The failed sign-in is
            // counted before that request, so the count is above zero and can serve as the mark
            // that the values were taken.
            if (site.requests().isEmpty() || countAtWait != 0)
                return;
            countAtWait = controller.mPasswordMismatchCount();
            errorAtWait = controller.mErrorLabel()->text();
            buttonHeld = !controller.mLoginButton()->isEnabled();
            // Prepared before the key is sent, so that it is in place whenever the event arrives.
            keys.arrived = [&] {
                keyDuringWait = site.requests().size() == 1;
                // What the main window's close does to every wait.
                if (closed)
                    RequestAttempt::endWaits();
            };
            // Goes the way of a real key press, so it arrives during the wait only if the wait
            // lets user input through.
            pressKeyAsTheWindowSystemDoes(window.windowHandle(), Qt::Key_F13);
        });
        watch.start(10);
        controller.mUserNameTextField()->setText(QStringLiteral("ann"));
        controller.mSecureTextField()->setText(QStringLiteral("pw"));
        controller.mLoginButton()->click();
        // The rounds end differently: with the limit another view comes up, while after the close
        // the view stays and the key's arrival is the sign.
        ASSERT_TRUE(waitForCondition([&] {
            return countAtWait != 0 && (closed ? keyDuringWait : shown() != controller.mNewLoginView());
        }));
        // After the close the button is not required to come back, so that round passes here at
        // once.
        ASSERT_TRUE(waitForCondition([&] { return controller.mLoginButton()->isEnabled() || closed; }));
        window.removeEventFilter(&keys);

        EXPECT_TRUE(keyDuringWait) << "the key reached the window only after the wait";
        EXPECT_TRUE(buttonHeld) << "another sign-in could start during the wait";
        EXPECT_EQ(site.requests().size(), 1);
        // The failure was counted before the wait began; the end of the wait must not add to it.
        EXPECT_EQ(controller.mPasswordMismatchCount(), countAtWait);
        if (closed) {
            EXPECT_EQ(shown(), controller.mNewLoginView());
            // The same text as during the wait, so the ended check left no message of its own.
            EXPECT_EQ(controller.mErrorLabel()->text(), errorAtWait);
        } else {
            // The trace gives the limit in milliseconds: 0.3 s is 300 ms.
            EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains(QStringLiteral("given up: no whole reply within 300 ms")));
            // The device takes over: its sign-in, or the networks once its
            // factory sign-in passed.
            EXPECT_TRUE(shown() == deviceView() || shown() == networksView());
        }
    }
}
