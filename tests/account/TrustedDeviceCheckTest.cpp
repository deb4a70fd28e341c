#include "EventLoopWait.h"
#include "FakeSession.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"

#include "account/CredentialFieldEncoder.h"
#include "account/TrustedDeviceCheck.h"
#include "account/TrustedDeviceWindow.h"
#include "foundation/config/User.h"
#include "restore/RemoteViewController.h"
#include "ui/OVVerificationCodeAnimatedTextfield.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// The trusted-device check before an online restore, against the
// web-service stand-in, with the restore view recording what it is asked.

namespace {

using Reply = WebServiceStandIn::Reply;
const QString kCheck = QStringLiteral("/orvane/login/trusted/check/ip");
const QString kSend = QStringLiteral("/orvane/login/trusted/send/otp");
const QString kVerify = QStringLiteral("/orvane/login/trusted/verify/otp");

// The restore types the real restore view went on to send and its resets
// of the restore controls, from its steps.
struct RestoreSteps {
    // Kept in order of arrival and with repeats, so a restore that is started twice shows up as a
    // second entry.
    QList<int> started;
    int resets = 0;
    // Receiver of the connection below. When the recorder is destroyed the connection goes with
    // it, so the lambda cannot run on a dead object while the view still exists.
    QObject context;
    explicit RestoreSteps(RemoteViewController *view)
    {
        // The type is the number behind this prefix: "remote.sendDaemonOperationDataFortype:7" is
        // recorded as 7.
        const QString sent = QStringLiteral("remote.sendDaemonOperationDataFortype:");
        QObject::connect(view, &RemoteViewController::stepTaken, &context, [this, sent](const QString &step) {
            if (step.startsWith(sent))
                started << step.mid(sent.size()).toInt();
            else if (step == QLatin1String("remote.resetRestoreControls"))
                ++resets;
        });
    }
};

// Takes desc as a JSON value rather than an object, so that a case can also pass a plain string.
// answer("ERROR", QJsonObject{{"is_trusted", false}}) gives
// {"desc":{"is_trusted":false},"message":"ERROR"}.
QByteArray answer(const char *message, const QJsonValue &desc)
{
    return QJsonDocument(QJsonObject{{"message", message}, {"desc", desc}}).toJson(QJsonDocument::Compact);
}

class TrustedDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its server.
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        ServiceTestFiles::prepareTraceFolder();
        // The first test decodes the request body and expects these two values in it.
        User::sharedUser()->setUserName(QStringLiteral("ann"));
        User::sharedUser()->setPassword(QStringLiteral("pw"));
        restore.setSession(&session);
        restore.trustedDeviceCheck()->setBeep([] {});
    }

    // Runs the step once the modal window shows, inside its session.
    void whenWindowShows(std::function<void(TrustedDeviceWindow *)> step)
    {
        // The step is copied into the connection, but locals it captured by reference must live
        // until the start call has returned.
        TrustedDeviceWindow *window = restore.trustedDeviceCheck()->twoStepVerificationWindow();
        // Queued, so the step runs from the event loop after the signal and not in the middle of
        // showing the window. Single shot, so bringing the window forward or opening it again does
        // not run the step a second time.
        QObject::connect(window, &TrustedDeviceWindow::shown, window, [window, step] { step(window); },
                         Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }

    // Members are destroyed in reverse order: the recorder goes before the view it listens to, and
    // the view before the session whose address it was given.
    TestEnvironment env;
    WebServiceStandIn server;
    FakeSession session;
    RemoteViewController restore;
    RestoreSteps steps{&restore};
};

} // namespace

// Message and is_trusted must agree. SUCCESS with true means trusted and ERROR with false means
// not trusted; the other rows, among them the two contradictory pairs and the bodies of the wrong
// shape, end as Failure.
TEST_F(TrustedDevice, AnswerFollowsMessageAndIsTrusted)
{
    struct Case {
        const char *name;
        Reply reply;
        int answer;
    } cases[] = {
        {"success, trusted", Reply::ok(answer("SUCCESS", QJsonObject{{"is_trusted", true}})), TrustedDeviceCheck::Trusted},
        {"success, not trusted", Reply::ok(answer("SUCCESS", QJsonObject{{"is_trusted", false}})), TrustedDeviceCheck::Failure},
        {"error, not trusted", Reply::ok(answer("ERROR", QJsonObject{{"is_trusted", false}})), TrustedDeviceCheck::NotTrusted},
        {"error, trusted", Reply::ok(answer("ERROR", QJsonObject{{"is_trusted", true}})), TrustedDeviceCheck::Failure},
        {"no is_trusted", Reply::ok(answer("ERROR", QJsonObject{})), TrustedDeviceCheck::Failure},
        {"desc not a dictionary", Reply::ok(answer("SUCCESS", "yes")), TrustedDeviceCheck::Failure},
        {"other message", Reply::ok(answer("MAYBE", QJsonObject{{"is_trusted", true}})), TrustedDeviceCheck::Failure},
        {"not JSON", Reply::ok("<html>"), TrustedDeviceCheck::Failure},
        {"server error", Reply::withStatus(500), TrustedDeviceCheck::Failure},
    };
    for (const Case &c : cases) {
        // Without this the count of one below would include the requests of earlier rows. The
        // count holds for the status 500 row too, so a repeated try would show there.
        server.clearRequests();
        server.setReply(kCheck, c.reply);
        // The call returns the final answer, so the recorded request can be read straight away
        // without waiting.
        EXPECT_EQ(restore.trustedDeviceCheck()->checkForTrustedIP(), c.answer) << c.name;
        // One try, credentials encrypted.
        ASSERT_EQ(server.requestsFor(kCheck).size(), 1) << c.name;
        const QJsonObject body = QJsonDocument::fromJson(server.requestsFor(kCheck).first().body).object();
        // Decoding with this sixteen-character key must give back the plain name that SetUp
        // stored.
        EXPECT_EQ(CredentialFieldEncoder::decode(body.value("username").toString(), QString(16, QLatin1Char('x'))), "ann");
        EXPECT_EQ(CredentialFieldEncoder::decode(body.value("password").toString(), QString(16, QLatin1Char('x'))), "pw");
    }
}

// Makes three starts on one view. The list of started types keeps growing, so each expectation
// repeats the earlier types, and an unchanged list means that the start was given up.
TEST_F(TrustedDevice, RestoreStartsAtOnceOnATrustedComputerAndNeverForALocalDisk)
{
    server.setReply(kCheck, Reply::ok(answer("SUCCESS", QJsonObject{{"is_trusted", true}})));
    restore.startRestoreOperationWithType(2);
    EXPECT_EQ(steps.started, QList<int>{2});

    server.clearRequests();
    restore.setMIsLocalDiskRestore(true);
    restore.startRestoreOperationWithType(3);
    EXPECT_EQ(steps.started, (QList<int>{2, 3}));
    EXPECT_TRUE(server.requests().isEmpty());

    restore.setMIsLocalDiskRestore(false);
    // SUCCESS with false counts as Failure, not as NotTrusted. No window opens, and the call
    // returns after showing the message and resetting the controls.
    server.setReply(kCheck, Reply::ok(answer("SUCCESS", QJsonObject{{"is_trusted", false}})));
    restore.startRestoreOperationWithType(4);
    EXPECT_EQ(steps.started, (QList<int>{2, 3}));
    EXPECT_EQ(session.clicks.messages(), QStringList{"Failed to continue with restore. Try again."});
    // Counted since the view was created, so this also shows that the two starts that went through
    // reset nothing.
    EXPECT_EQ(steps.resets, 1);
}

// The restore of type 7 is kept while the window is open. The step first provokes a second restore
// and a wrong code, and the window must survive both before the good code lets type 7 go.
TEST_F(TrustedDevice, FailedFirstSendStillOpensTheWindowAndAGoodCodeStartsTheKeptRestoreOnce)
{
    server.setReply(kCheck, Reply::ok(answer("ERROR", QJsonObject{{"is_trusted", false}})));
    server.setReply(kSend, Reply::withStatus(500));
    whenWindowShows([&](TrustedDeviceWindow *window) {
        EXPECT_EQ(window->twoStepVerificationErrorLabel->text(), "Verification code could not be sent. Try again.");
        EXPECT_TRUE(restore.trustedDeviceCheck()->countdown()->isRunning());
        // A second restore only brings the window forward.
        restore.startRestoreOperationWithType(9);
        // Still the one check made for type 7. That type 9 did not replace the kept restore is
        // shown by the list of started types at the end.
        EXPECT_EQ(server.requestsFor(kCheck).size(), 1);

        // The HTTP status is fine here; the refusal is in the body, and INVALID_OTP gets a text of
        // its own while the window stays open for another try.
        server.setReply(kVerify, Reply::ok(R"({"message":"ERROR","desc":"INVALID_OTP"})"));
        window->twoStepVerificationCodeTextField->setText(QStringLiteral("111111"));
        window->twoStepTrustButton->click();
        EXPECT_EQ(window->twoStepVerificationErrorLabel->text(), "Entered verification code is invalid");
        EXPECT_TRUE(window->isVisible());

        server.setReply(kVerify, Reply::ok(R"({"message":"SUCCESS"})"));
        // The field is not filled again. The click sends the code left from the refused try, which
        // the last line of the test confirms.
        window->twoStepTrustButton->click();
    });
    // The step above runs inside this call, so the lines below see the state after the window has
    // closed.
    restore.startRestoreOperationWithType(7);

    EXPECT_EQ(steps.started, QList<int>{7});
    EXPECT_EQ(steps.resets, 0);
    EXPECT_FALSE(restore.trustedDeviceCheck()->twoStepVerificationWindow()->isVisible());
    const QJsonObject sent = QJsonDocument::fromJson(server.requestsFor(kSend).first().body).object();
    // The flag travels as a string. For a JSON boolean toString() would give an empty string and
    // this comparison would fail.
    EXPECT_EQ(sent.value("resend").toString(), "false");
    EXPECT_EQ(QJsonDocument::fromJson(server.requestsFor(kVerify).last().body).object().value("otp").toString(), "111111");
}

TEST_F(TrustedDevice, CancelDropsTheRestoreAndExpiryLeavesOnlyResendAndCancel)
{
    QDateTime now(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    // The clock reads the local variable each time it is asked, so assigning to it moves the
    // countdown without any waiting.
    restore.trustedDeviceCheck()->countdown()->setClock([&] { return now; });
    server.setReply(kCheck, Reply::ok(answer("ERROR", QJsonObject{{"is_trusted", false}})));
    server.setReply(kSend, Reply::ok(R"({"message":"SUCCESS","email":"ann@example.com"})"));
    whenWindowShows([&](TrustedDeviceWindow *window) {
        EXPECT_TRUE(window->twoFAMessage->text().contains("ann@example.com"));
        // Of 300000 ms this leaves 900, the point at which a tick ends the countdown. The tick is
        // made by hand because hardly any real time has passed.
        now = now.addMSecs(299100);
        restore.trustedDeviceCheck()->countdown()->tick();
        EXPECT_FALSE(window->isTimerBoxShown());
        EXPECT_FALSE(window->twoStepTrustButton->isEnabled());
        EXPECT_FALSE(window->twoStepVerificationCodeTextField->isEnabled());

        // A resend that fails must not bring the expired code back to life: Trust stays disabled
        // and Cancel stays usable.
        server.setReply(kSend, Reply::withStatus(500));
        window->resendNowButton->click();
        EXPECT_FALSE(window->twoStepTrustButton->isEnabled());
        EXPECT_TRUE(window->twoStepCancelButton->isEnabled());
        EXPECT_EQ(QJsonDocument::fromJson(server.requestsFor(kSend).last().body).object().value("resend").toString(), "true");

        server.setReply(kSend, Reply::ok(R"({"message":"SUCCESS"})"));
        window->resendNowButton->click();
        EXPECT_TRUE(window->isTimerBoxShown());
        EXPECT_TRUE(window->twoStepTrustButton->isEnabled());
        EXPECT_EQ(window->twoStepVerificationSuccessMessageLabel->text(), "Successfully sent verification code");

        window->twoStepVerificationCodeTextField->setText(QStringLiteral("12ab34567"));
        // setText() does not emit textEdited, so the signal is sent by hand as typing would do.
        // Dropping the letters leaves 1234567, and the cut to six digits gives 123456.
        emit window->twoStepVerificationCodeTextField->textEdited(window->twoStepVerificationCodeTextField->text());
        EXPECT_EQ(window->twoStepVerificationCodeTextField->text(), "123456");
        window->twoStepCancelButton->click();
    });
    restore.startRestoreOperationWithType(7);

    EXPECT_TRUE(steps.started.isEmpty());
    // Cancel gives the controls back exactly once, stops the countdown and sends no code to be
    // verified.
    EXPECT_EQ(steps.resets, 1);
    EXPECT_FALSE(restore.trustedDeviceCheck()->countdown()->isRunning());
    EXPECT_TRUE(server.requestsFor(kVerify).isEmpty());
}

// A code accepted earlier in the run does not count for a later restore: its
// failed check gives the restore up again.
TEST_F(TrustedDevice, ALaterRestoreWhoseCheckFailsIsGivenUpAfterAnEarlierGoodCode)
{
    // The first restore goes the whole way: computer not trusted, code sent, code accepted.
    server.setReply(kCheck, Reply::ok(answer("ERROR", QJsonObject{{"is_trusted", false}})));
    server.setReply(kSend, Reply::ok(R"({"message":"SUCCESS"})"));
    server.setReply(kVerify, Reply::ok(R"({"message":"SUCCESS"})"));
    whenWindowShows([](TrustedDeviceWindow *window) {
        window->twoStepVerificationCodeTextField->setText(QStringLiteral("111111"));
        window->twoStepTrustButton->click();
    });
    restore.startRestoreOperationWithType(7);
    ASSERT_EQ(steps.started, QList<int>{7});

    // A server error makes the check a Failure rather than NotTrusted, so no window opens for the
    // second restore.
    server.setReply(kCheck, Reply::withStatus(500));
    // Set by hand so that the expectation below can tell that giving up the restore clears it.
    restore.setIsRestoreRunning(true);
    restore.startRestoreOperationWithType(8);
    EXPECT_EQ(steps.started, QList<int>{7});
    EXPECT_EQ(session.clicks.messages(), QStringList{"Failed to continue with restore. Try again."});
    EXPECT_FALSE(restore.isRestoreRunning());
    // The code accepted for type 7 set no lasting approval: after the failed check the flag reads
    // false.
    EXPECT_FALSE(restore.trustedDeviceCheck()->isTrustDeviceValidated());
}
