// Every wait of the sign-in, of the trusted-device check before a restore,
// and of the proxy check before a request the signed-in window asks for
// (the upgrade page, the quota's recalculation, the snapshot switch, the
// error report), against a web service that drips its reply a byte at a
// time: the window takes input while it waits, the limit on a try's whole
// time ends the wait (with a word to the user where the window asked for
// something), and the window's close ends it at once, with nothing of it
// shown, counted or written afterwards.

#include "ClosingFixture.h"
#include "EventLoopWait.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "TinyProxy.h"
#include "WebServiceStandIn.h"
#include "WindowSystemClose.h"
#include "ZarnStandIn.h"
#include "account/TokenPoll.h"
#include "account/TrustedDeviceCheck.h"
#include "account/TrustedDeviceWindow.h"
#include "account/TwoStepVerificationWindow.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/net/ProxyGate.h"
#include "foundation/net/CGIQuotaController.h"
#include "foundation/net/ScriptController.h"
#include "logs/SendErrorReportController.h"
#include "storage/operations/ZarnQuotaCalculation.h"
#include "shell/OVMainWindow.h"
#include "storage/operations/ZarnStringEncodeJob.h"
#include "ui/OVVerificationCodeAnimatedTextfield.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <vector>

namespace {

using Reply = WebServiceStandIn::Reply;

// Runs each row of signInWaits() twice, once per Ending. SignInWaits::run() lets the row prepare
// the replies before the wait, makes the row's path drip, starts a polling timer and then performs
// the user's action. The timer has to run first, because the action may turn its own event loop
// and return only when the wait is over. On the first new request the timer records the requests,
// files and shown texts, and for a close it sends a key whose arrival triggers the close; run()
// then compares against that record. SignInEncodeWait reuses the fixture for a wait on the
// transfer utility.
const QString kUserList = QStringLiteral("/cgi-bin/v1/user-list.cgi");
const QString kUserDetails = QStringLiteral("/cgi-bin/v1/user-details.cgi");
const QString kPrivateCloud = QStringLiteral("/sc/cgi-bin/get_ovzarn_user_details_client.pl");
const QString kSSOToken = QStringLiteral("/sso/token");
const QString kSSOPoll = QStringLiteral("/sso/poll");
const QString kClientToken = QStringLiteral("/orvane/login/social/client_token");
const QString kSocialPoll = QStringLiteral("/social/poll");
const QString kSendCode = QStringLiteral("/orvane/twofa/v1/sendOTP");
const QString kVerifyCode = QStringLiteral("/orvane/twofa/v1/verifyOTP");
const QString kTrustCheck = QStringLiteral("/orvane/login/trusted/check/ip");
const QString kTrustSend = QStringLiteral("/orvane/login/trusted/send/otp");
const QString kTrustVerify = QStringLiteral("/orvane/login/trusted/verify/otp");
// The proxy check's request is counted under this path, so every row that waits for that check
// uses it.
const QString kProxyPing = QStringLiteral("/");

// A reply that would take eight seconds, a byte every 100 ms: no silence
// limit ever ends it.
const Reply kDrip = Reply::dripping(100, QByteArray(80, ' '));
// The whole-time limit the deployment sets here.
const QString kLimitSeconds = QStringLiteral("0.3");
// Belongs to the limit above, 0.3 seconds being 300 ms; the two have to change together, or the
// search in the trace finds nothing.
const QString kGivenUp = QStringLiteral("given up: no whole reply within 300 ms");

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The extra attributes go last in the element. XML allows an attribute once per element, so a
// caller that wants another value for one given here must also take the default out.
QByteArray detailsReply(const QByteArray &extra = {})
{
    return "<root><login acctype=\"RIDUZA\" accstat=\"A\" Username=\"ann\" Password=\"pw\" zarnsrvr=\"localhost\" "
           "zarnsrvrip=\"127.0.0.1\" cnfgstat=\"SET\" enctype=\"DEFAULT\" "
           + extra + "/></root>";
}

// The files under the folder with their size and change time.
QMap<QString, QString> filesUnder(const QString &folder)
{
    QMap<QString, QString> files;
    // Hidden and system files count too, so a write to a dot file is noticed as well.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // Size and change time together form the mark that is compared: a rewrite of the same
        // length still shows through its time.
        files.insert(info.filePath(),
                     QStringLiteral("%1 %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch()));
    }
    return files;
}

// What the application's close writes of its own, and the traces.
bool isTheClosesOwn(const QString &path)
{
    // Files matched here are left out of the comparison, so the tests say nothing about writes to
    // them.
    return path.endsWith(QLatin1String("/LastAccountName")) || path.contains(QLatin1String("NotificationDetails"))
           || path.contains(QLatin1String("/Logs/")) || path.endsWith(QLatin1String(".log"))
           || path.endsWith(QLatin1String(".txt"));
}

// Declared ahead because the functions in Wait take the fixture, while the fixture takes Wait as
// its parameter.
class SignInWaits;

// One wait: the replies that lead to it, the user's action that starts it
// (which may return before the wait, or after it), and the window whose
// close ends it.
struct Wait {
    // Becomes part of the test's name, so it must stay unique even after its punctuation and
    // blanks have turned into underscores.
    const char *name;
    // The first request for this path after the preparation marks the start of the wait.
    QString path;
    // May be empty when the sign-in reaches the wait with no reply set up first.
    std::function<void(SignInWaits &)> prepare;
    std::function<void(SignInWaits &)> start;
    // A function rather than a pointer, because the windows do not exist yet when the table is
    // built.
    std::function<QWidget *(SignInWaits &)> window;
    // After the start returned, what ends the road once the wait is over
    // (the window of a modal session); may be empty.
    std::function<void(SignInWaits &)> finish;
    // Whether the whole-time limit's end is told to the user.
    bool toldAtLimit = false;
};

enum class Ending { WholeTimeLimit, WindowClosed };

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Wait;
// a failure then prints the row's name instead of its bytes.
void PrintTo(const Wait &wait, std::ostream *out)
{
    *out << wait.name;
}

class SignInWaits : public ::testing::TestWithParam<std::tuple<Wait, Ending>> {
public:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        ServiceTestFiles::prepareTraceFolder();
        // Far above the eight seconds of a whole drip, so in the runs that close the window this
        // limit cannot be what ends the wait.
        env.setKey(QStringLiteral("ServiceRequestTimeLimit"), QStringLiteral("180"));
        User::sharedUser()->setUserName(QStringLiteral("ann"));
        User::sharedUser()->setPassword(QStringLiteral("pw"));
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("ann"));
        // Built after the service keys and the user are set, so that its controllers start out
        // with the test's values.
        closing = std::make_unique<Closing>();
        // Keeps the single and social sign-ins from opening a real browser page.
        signIn()->setPageOpener([](const QUrl &) {});
        closing->remote->trustedDeviceCheck()->setBeep([] {});
        window = std::make_unique<OVMainWindow>();
        window->setDelegate(&closing->main);
        window->show();
        // The key and the close are sent to the native window, so it must exist and be exposed
        // before a row starts.
        ASSERT_TRUE(waitForCondition([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    }
    void TearDown() override
    {
        // The report was given a pointer to closing's main controller, so it goes while that
        // controller still exists.
        report.reset();
        owned.clear();
        // A dialog that a failed row left open would otherwise stay on screen into the next test.
        for (QWidget *shown : QApplication::topLevelWidgets())
            shown->hide();
        User::sharedUser()->setUserName(QString());
    }

    LoginViewController *signIn() const { return closing->signIn; }
    QWidget *mainWindow() const { return window.get(); }

    // click() runs the connected slots before it returns, so a wait inside them keeps this call
    // from returning too.
    void typeAndSignIn(const QString &name)
    {
        signIn()->mUserNameTextField()->setText(name);
        signIn()->mSecureTextField()->setText(QStringLiteral("pw"));
        signIn()->mLoginButton()->click();
    }
    // The two-step window once the first code was sent, its code typed.
    TwoStepVerificationWindow *twoStepWindowWithCode()
    {
        // The accessor hands out a more general type; the cast relies on the window being a
        // TwoStepVerificationWindow.
        auto *dialog = static_cast<TwoStepVerificationWindow *>(signIn()->twoSetpVerificationWindow());
        // EXPECT and not ASSERT, because the function returns a value.
        EXPECT_TRUE(waitForCondition([&] { return dialog->isVisible(); }));
        dialog->twoFactorAuthTextfield->setText(QStringLiteral("123456"));
        return dialog;
    }
    TrustedDeviceWindow *trustedWindow() const
    {
        return closing->remote->trustedDeviceCheck()->twoStepVerificationWindow();
    }

    // Everything the sign-in and the restore could show of a failure, and
    // the questions asked.
    QStringList shown() const
    {
        // Empty labels are left out and the order is fixed, so two calls give equal lists exactly
        // when no text and no question has changed.
        QStringList texts;
        auto add = [&texts](const QString &text) {
            if (!text.isEmpty())
                texts << text;
        };
        add(signIn()->mErrorLabel()->text());
        add(signIn()->ssoErrorLabel()->text());
        const auto *twoStep = static_cast<TwoStepVerificationWindow *>(signIn()->twoSetpVerificationWindow());
        add(twoStep->twoFactorSuccessMessageLabel->text());
        add(trustedWindow()->twoStepVerificationErrorLabel->text());
        texts << closing->questions;
        return texts;
    }

    void run(const Wait &wait, Ending ending);

    // Members are destroyed in reverse order: the window goes before closing, whose main
    // controller is its delegate, and the environment goes last.
    TestEnvironment env;
    WebServiceStandIn server;
    std::unique_ptr<Closing> closing;
    std::unique_ptr<OVMainWindow> window;
    std::unique_ptr<TinyProxy> proxy;
    std::unique_ptr<SendErrorReportController> report;
    // What a row started, kept until the row ends.
    std::vector<std::unique_ptr<QObject>> owned;
};

// Records a key of the window system's reaching the window.
class KeyWatch : public QObject {
public:
    std::function<void()> arrived;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The filter sits on the application and can see one key press several times, on its way
        // from the native window to the widget. Emptying the callback before calling it makes it
        // run once.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_F13 && arrived)
            std::exchange(arrived, nullptr)();
        // The key is only observed and goes on to its receiver.
        return false;
    }
};

void SignInWaits::run(const Wait &wait, Ending ending)
{
    // Set before the preparation, so the quick replies that lead up to the wait have to arrive
    // within the 300 ms as well.
    if (ending == Ending::WholeTimeLimit)
        env.setKey(QStringLiteral("ServiceRequestTimeLimit"), kLimitSeconds);
    if (wait.prepare)
        wait.prepare(*this);
    // Set after the preparation, which may need a prompt reply from the same path: "two-step code
    // sent again" gets its first code from there.
    server.setReply(wait.path, kDrip);
    // Requests made by the preparation do not count. For the code sent again this is already 1,
    // and the wait begins with the second request.
    const qsizetype before = server.requestsFor(wait.path).size();

    bool reached = false;
    bool keyDuringWait = false;
    bool closePressed = false;
    int requestsAtWait = 0;
    QMap<QString, QString> filesAtWait;
    QStringList shownAtWait;
    KeyWatch keys;
    qApp->installEventFilter(&keys);
    QTimer watch;
    watch.callOnTimeout([&] {
        // Fires every 10 ms but acts once, at the first tick that finds a new request for the
        // row's path.
        if (reached || server.requestsFor(wait.path).size() == before)
            return;
        reached = true;
        // This is the state at the start of the wait; after a close, everything is measured
        // against it.
        requestsAtWait = int(server.requests().size());
        filesAtWait = filesUnder(env.root());
        shownAtWait = shown();
        if (ending != Ending::WindowClosed)
            return;
        QWidget *own = wait.window(*this);
        // The window is captured by value, because this callback has returned by the time the key
        // arrives; the other captured variables live as long as run().
        keys.arrived = [&, own] {
            // No drip cut and none complete means that the reply was still on its way, so the
            // window took the key during the wait and not after it.
            keyDuringWait = server.dripsCut() == 0 && server.dripsSentWhole() == 0;
            closePressed = true;
            requestCloseAsTheWindowManagerDoes(own->windowHandle());
        };
        // The close waits for the key's arrival, so a window that takes no input until the reply
        // ends fails the test instead of being closed unnoticed.
        pressKeyAsTheWindowSystemDoes(own->windowHandle(), Qt::Key_F13);
    });
    // Ten milliseconds leave many ticks within the 300 ms limit.
    watch.start(10);
    wait.start(*this);

    if (ending == Ending::WholeTimeLimit) {
        // Both sides must agree: the application traced that it gave up, and the server saw its
        // connection cut before the reply was complete.
        ASSERT_TRUE(waitForCondition([&] {
            return ServiceTestFiles::appInterfaceTrace().contains(kGivenUp) && server.dripsCut() > 0;
        })) << "the wait ran on; drips sent whole: " << server.dripsSentWhole();
        if (wait.finish)
            wait.finish(*this);
        EXPECT_EQ(server.dripsSentWhole(), 0);
        // The message may come after the trace, so it is waited for and not just looked up.
        if (wait.toldAtLimit)
            EXPECT_TRUE(waitForCondition([&] { return closing->questions.contains(ProxyGate::timeLimitText()); }))
                << closing->questions.join(QStringLiteral(" | ")).toStdString();
        return;
    }
    QWidget *own = wait.window(*this);
    // The action may have returned before the wait began. The timer is therefore still running
    // here, and the key and the close can happen inside this loop.
    ASSERT_TRUE(waitForCondition([&] { return closePressed && !own->isVisible() && server.dripsCut() > 0; }))
        << "reached: " << reached << ", close pressed: " << closePressed;
    if (wait.finish)
        wait.finish(*this);
    watch.stop();
    qApp->removeEventFilter(&keys);

    EXPECT_TRUE(keyDuringWait) << "the key reached the window only after the wait";
    EXPECT_EQ(server.dripsSentWhole(), 0);
    // Closing the main window ends the application once; closing a dialog ends the dialog's wait
    // and must leave the application running.
    EXPECT_EQ(closing->terminations, own == mainWindow() ? 1 : 0);
    // Nothing shown, counted, asked for or written of the wait's end.
    EXPECT_EQ(shown().join(QStringLiteral(" | ")).toStdString(), shownAtWait.join(QStringLiteral(" | ")).toStdString());
    // A wait cut short by the close must not count as a wrong password.
    EXPECT_EQ(signIn()->mPasswordMismatchCount(), 0u);
    // Compares the requests for all paths, so a next step of the sign-in or another try would show
    // up here.
    EXPECT_EQ(server.requests().size(), requestsAtWait);
    QStringList written;
    const QMap<QString, QString> now = filesUnder(env.root());
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // For a file that was not there at the start, value() gives an empty text, so new files
        // are reported along with changed ones.
        if (filesAtWait.value(it.key()) != it.value() && !isTheClosesOwn(it.key()))
            written << it.key();
    }
    EXPECT_TRUE(written.isEmpty()) << written.join(QStringLiteral(" | ")).toStdString();
    // The proxy check was cut off, so it may not leave a stored result behind.
    EXPECT_TRUE(QFileInfo::exists(SessionValues::keyPath(QStringLiteral("WhitelistedProxySetting"))) == false);
}

// The rows fill Wait by position: name, path, preparation, action, window, finish, and whether the
// user is told at the limit. Helpers are captured by value, because the stored functions outlive
// this call.
QList<Wait> signInWaits()
{
    auto main = [](SignInWaits &t) { return t.mainWindow(); };
    auto twoStepAccount = [](SignInWaits &t) {
        // Swaps the account state "A" for "Y": the new attribute is added, and the default one is
        // removed so that it does not appear twice.
        t.server.setReply(kUserDetails, Reply::ok(detailsReply("accstat=\"Y\"").replace("accstat=\"A\" ", "")));
    };
    // Goes one step further than the account alone: the first code is reported as sent at once, so
    // the two-step window opens.
    auto codeSent = [twoStepAccount](SignInWaits &t) {
        twoStepAccount(t);
        t.server.setReply(kSendCode, Reply::ok(R"({"enabled":true,"status":1,"email":"a***@example.com"})"));
    };
    auto ssoToken = [](SignInWaits &t) {
        // The reply names the server's own poll path as the address to ask, which brings the poll
        // back to this server.
        t.server.setReply(kSSOToken, Reply::ok(json({{"code", 200}, {"result", QJsonObject{{"token_url", t.server.url(kSSOPoll).toString()}}}})));
    };
    auto startSSO = [](SignInWaits &t) {
        t.signIn()->ssoUserNameTextField()->setText(QStringLiteral("ann"));
        t.signIn()->ssoLogin()->click();
    };
    // A proxy in the way: the check before a request goes through it.
    auto behindProxy = [](SignInWaits &t) {
        // Kept in the fixture, since the proxy has to go on running after this function has
        // returned.
        t.proxy = std::make_unique<TinyProxy>();
        ASSERT_TRUE(t.proxy->start()) << t.proxy->error().toStdString();
        ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(t.proxy->port())));
    };
    // Leads to the trusted-device window: the check says that the device is not trusted, and the
    // code is reported as sent.
    auto notTrusted = [](SignInWaits &t) {
        t.server.setReply(kTrustCheck, Reply::ok(R"({"message":"ERROR","desc":{"is_trusted":false}})"));
        t.server.setReply(kTrustSend, Reply::ok(R"({"message":"SUCCESS","email":"ann@example.com"})"));
    };
    return {
        {"address lookup", kUserList, nullptr,
         [](SignInWaits &t) { t.typeAndSignIn(QStringLiteral("ann@example.com")); }, main, nullptr},
        {"private-cloud lookup", kPrivateCloud,
         [](SignInWaits &t) {
             // The lookup goes to the host and port named in the account's details, so the reply
             // names this server's own port.
             t.server.setReply(kUserDetails,
                               Reply::ok(detailsReply("datacenter=\"PRIVATECLOUD\" zarnwebsrvrip=\"localhost\" zarnwebsrvrport=\""
                                                      + QByteArray::number(t.server.serverPort()) + "\" ")));
         },
         [](SignInWaits &t) { t.typeAndSignIn(QStringLiteral("ann")); }, main, nullptr},
        {"proxy check before the account's details", kProxyPing,
         [](SignInWaits &t) {
             t.proxy = std::make_unique<TinyProxy>();
             ASSERT_TRUE(t.proxy->start()) << t.proxy->error().toStdString();
             ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(t.proxy->port())));
         },
         [](SignInWaits &t) { t.typeAndSignIn(QStringLiteral("ann")); }, main, nullptr},
        {"single sign-on token", kSSOToken, nullptr, startSSO, main, nullptr},
        {"single sign-on poll", kSSOPoll, ssoToken,
         [startSSO](SignInWaits &t) {
             startSSO(t);
             // Calls the timer's tick directly, so the poll starts now and the row does not depend
             // on the interval.
             t.signIn()->ssoLoginTimer()->tick();
         },
         main, nullptr},
        {"social sign-in token", kClientToken, nullptr, [](SignInWaits &t) { t.signIn()->performGoogleLogin(); }, main,
         nullptr},
        {"social sign-in poll", kSocialPoll,
         [](SignInWaits &t) {
             // The token handed back is itself the address to poll, again on this server.
             t.server.setReply(kClientToken,
                               Reply::ok(json({{"error", false}, {"result", QJsonObject{{"token", t.server.url(kSocialPoll).toString()}}}})));
         },
         [](SignInWaits &t) {
             t.signIn()->performGoogleLogin();
             t.signIn()->gmailLoginTimer()->tick();
         },
         main, nullptr},
        {"two-step code sent", kSendCode, twoStepAccount,
         [](SignInWaits &t) { t.typeAndSignIn(QStringLiteral("ann")); }, main, nullptr},
        {"two-step code verified, the main window closed", kVerifyCode, codeSent,
         [](SignInWaits &t) {
             // The first wait is passed quickly here: the two-step window must be visible, with
             // its code typed, before the button starts the dripping request.
             t.typeAndSignIn(QStringLiteral("ann"));
             t.twoStepWindowWithCode()->twoFactorAuthVerifyBtn->click();
         },
         main, nullptr},
        {"two-step code verified, its own window closed", kVerifyCode, codeSent,
         [](SignInWaits &t) {
             t.typeAndSignIn(QStringLiteral("ann"));
             // The same action as in the row before, but the dialog is the window that closes, so
             // no termination is expected.
             t.twoStepWindowWithCode()->twoFactorAuthVerifyBtn->click();
         },
         [](SignInWaits &t) -> QWidget * { return t.signIn()->twoSetpVerificationWindow(); }, nullptr},
        {"two-step code sent again", kSendCode,
         [codeSent](SignInWaits &t) {
             // Sends the first code as part of the preparation, while the path still answers at
             // once; the action then asks for another.
             codeSent(t);
             t.typeAndSignIn(QStringLiteral("ann"));
             t.twoStepWindowWithCode();
         },
         [](SignInWaits &t) {
             static_cast<TwoStepVerificationWindow *>(t.signIn()->twoSetpVerificationWindow())->clickHereTopButton->click();
         },
         [](SignInWaits &t) -> QWidget * { return t.signIn()->twoSetpVerificationWindow(); }, nullptr},
        {"trusted-device check", kTrustCheck, nullptr,
         [](SignInWaits &t) { t.closing->remote->startRestoreOperationWithType(2); }, main, nullptr},
        {"trusted-device code verified, its window closed", kTrustVerify,
         [notTrusted](SignInWaits &t) {
             notTrusted(t);
             TrustedDeviceWindow *dialog = t.trustedWindow();
             // The restore opens the dialog in a modal session and does not return, so the code
             // has to be typed from inside it. The queued connection runs this from the event loop
             // after the signal, and the single shot keeps a second showing from repeating it.
             QObject::connect(
                 dialog, &TrustedDeviceWindow::shown, dialog,
                 [dialog] {
                     dialog->twoStepVerificationCodeTextField->setText(QStringLiteral("123456"));
                     // Returns when the wait is over. If the close ended it, the dialog is already
                     // hidden and Cancel is not pressed.
                     dialog->twoStepTrustButton->click();
                     // What ends the modal session when the limit ended the wait.
                     if (dialog->isVisible())
                         dialog->twoStepCancelButton->click();
                 },
                 Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
         },
         [](SignInWaits &t) { t.closing->remote->startRestoreOperationWithType(2); },
         [](SignInWaits &t) -> QWidget * { return t.trustedWindow(); }, nullptr},
        {"proxy check before the upgrade page", kProxyPing, behindProxy,
         [](SignInWaits &t) { t.closing->main.upgrade(); }, main, nullptr, true},
        {"proxy check before the quota's recalculation", kProxyPing, behindProxy,
         [](SignInWaits &t) { t.closing->main.recalculateQuota(); }, main, nullptr},
        {"proxy check before the snapshot switch", kProxyPing, behindProxy,
         [](SignInWaits &t) { t.closing->remote->enableSnapshots(); }, main, nullptr, true},
        {"proxy check before the error report, its window closed", kProxyPing,
         [behindProxy](SignInWaits &t) {
             behindProxy(t);
             t.report = std::make_unique<SendErrorReportController>(&t.closing->main);
             t.report->emailField()->setText(QStringLiteral("ann@example.com"));
             t.report->messageArea()->setPlainText(QStringLiteral("help"));
             // The window must be on screen, because the key and the close are sent to its native
             // window.
             t.report->show();
         },
         [](SignInWaits &t) { t.report->sendErrorReport(); },
         [](SignInWaits &t) -> QWidget * { return t.report.get(); }, nullptr, true},
        {"proxy check before the private cloud's quota", kProxyPing, behindProxy,
         [](SignInWaits &t) {
             auto *calculation = new ZarnQuotaCalculation;
             // The calculation has to outlive this function, as its wait may still be running when
             // the call returns; TearDown releases it.
             t.owned.emplace_back(calculation);
             calculation->calculateQuota();
         },
         main, nullptr},
        {"proxy check before the account's quota details", kProxyPing, behindProxy,
         [](SignInWaits &t) {
             auto *quota = new CGIQuotaController;
             t.owned.emplace_back(quota);
             quota->runCalQuota();
         },
         main, nullptr},
        {"proxy check before a sync account call", kProxyPing, behindProxy,
         [](SignInWaits &t) {
             auto *calls = new ScriptController;
             t.owned.emplace_back(calls);
             calls->CreateOrvaneSyncAccountPwdPrivateKey(QStringLiteral("ann"), QStringLiteral("pw"),
                                                         QStringLiteral("default"));
         },
         main, nullptr},
    };
}

} // namespace

TEST_P(SignInWaits, TakesInputAndEnds)
{
    // Binds to the parts of the parameter by reference, which is valid for the whole test.
    const auto &[wait, ending] = GetParam();
    run(wait, ending);
}

// Combine pairs every row with both endings, so a new row in the table gives two tests without
// further work.
INSTANTIATE_TEST_SUITE_P(
    EveryWait, SignInWaits, ::testing::Combine(::testing::ValuesIn(signInWaits()),
                                               ::testing::Values(Ending::WholeTimeLimit, Ending::WindowClosed)),
    [](const ::testing::TestParamInfo<std::tuple<Wait, Ending>> &info) {
        QString name = QString::fromLatin1(std::get<0>(info.param).name);
        // GoogleTest accepts only letters, digits and underscores here. "two-step code sent"
        // becomes "two_step_code_sent", and the ending is added behind it.
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
        return (name + (std::get<1>(info.param) == Ending::WholeTimeLimit ? QStringLiteral("_whole_time_limit")
                                                                           : QStringLiteral("_window_closed")))
            .toStdString();
    });

namespace {

// The same sign-in, its wait being the transfer utility's encoding of the
// password rather than a reply of the service.
class SignInEncodeWait : public SignInWaits {
protected:
    void SetUp() override
    {
        SignInWaits::SetUp();
        // As the application wires it: the encodings are the main controller's.
        signIn()->setDelegate(&closing->main);
        // A plain account without the two-step state, answered at once, so the sign-in goes
        // straight on to encoding the password.
        server.setReply(kUserDetails, Reply::ok(detailsReply()));
    }
    // The stand-in has started the run: its argument file.
    QString encodingStarted(ZarnStandIn &zarn)
    {
        // Waits until the utility has received a run. On failure the message lists the paths asked
        // of the service and the texts shown, which tells how far the sign-in came.
        const bool started = waitForCondition([&] { return !zarn.received().isEmpty(); });
        QStringList asked;
        for (const WebServiceStandIn::Request &request : server.requests())
            asked << request.path;
        EXPECT_TRUE(started) << "asked of the service: " << asked.join(QStringLiteral(", ")).toStdString()
                             << "; shown: " << shown().join(QStringLiteral(" | ")).toStdString();
        // Empty when no run was started; a caller that needs the path has to check for that.
        return zarn.received().isEmpty() ? QString() : zarn.received().first().argumentFile;
    }
};

// The password is encoded with the escaping of the account being signed in
// (a storage account here), not of whatever account this run signed in
// before, or of none.
TEST_F(SignInEncodeWait, ThePasswordIsEncodedForTheAccountBeingSignedIn)
{
    ZarnStandIn zarn(env);
    ZarnStandIn::Run answer;
    answer.outFileChunks = {QByteArray("ENCODED")};
    zarn.script({answer});

    typeAndSignIn(QStringLiteral("ann"));

    encodingStarted(zarn);
    // value(0) gives a default entry when nothing was received, so a missing run fails the check
    // below instead of reading past the list.
    const QStringList lines = zarn.received().value(0).effectiveArguments();
    ASSERT_FALSE(lines.isEmpty());
    // The expected argument is built with the job's own encodeInput, where true selects the
    // escaping of a storage account.
    EXPECT_EQ(lines.first().toStdString(),
              (QStringLiteral("--string-encode=") + ZarnStringEncodeJob::encodeInput(QStringLiteral("pw"), true)).toStdString());
}

// The window's close while the sign-in waits for the utility's encoding ends
// the sign-in there: the encoding's late answer takes no step, shows nothing
// and writes nothing.
TEST_F(SignInEncodeWait, TheWindowsCloseEndsASignInWaitingForTheEncoding)
{
    ZarnStandIn zarn(env);
    ZarnStandIn::Run slow;
    slow.outFileChunks = {QByteArray("ENCODED")};
    // Five pieces of output with a pause of 100 ms keep the utility running for a while, so the
    // close can come before its answer.
    slow.stdoutChunks = {"1", "2", "3", "4", "5"};
    slow.pauseMs = 100;
    zarn.script({slow});

    typeAndSignIn(QStringLiteral("ann"));
    const QString argumentFile = encodingStarted(zarn);
    ASSERT_FALSE(argumentFile.isEmpty());
    requestCloseAsTheWindowManagerDoes(window->windowHandle());
    ASSERT_TRUE(waitForCondition([&] { return closing->terminations == 1; }));
    // Taken once the close has gone through, so what the close itself does is already part of the
    // record.
    const QMap<QString, QString> filesAtClose = filesUnder(env.root());
    const QStringList stepsAtClose = closing->steps;
    const QStringList shownAtClose = shown();
    // The argument file is there as long as the run lasts. If it is gone already, the close came
    // too late and the test would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(argumentFile)) << "the encoding ended before the close";

    // The utility ends, and its answer arrives.
    ASSERT_TRUE(waitForCondition([&] { return !QFileInfo::exists(argumentFile); }));

    // Only the steps added after the close are looked at, and there must be none.
    EXPECT_EQ(closing->steps.mid(stepsAtClose.size()).join(QStringLiteral(" | ")).toStdString(), "");
    EXPECT_EQ(shown().join(QStringLiteral(" | ")).toStdString(), shownAtClose.join(QStringLiteral(" | ")).toStdString());
    EXPECT_FALSE(closing->main.isLoginCompleted());
    QStringList written;
    const QMap<QString, QString> now = filesUnder(env.root());
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        // The same comparison as in run(): new and changed files count, apart from those that the
        // close writes itself.
        if (filesAtClose.value(it.key()) != it.value() && !isTheClosesOwn(it.key()))
            written << it.key();
    }
    EXPECT_TRUE(written.isEmpty()) << written.join(QStringLiteral(" | ")).toStdString();
}

} // namespace
