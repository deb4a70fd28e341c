#include "EventLoopWait.h"
#include "QuestionClicks.h"
#include "SignInDelegateRecorder.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"

#include "account/LoginValidator.h"
#include "account/LoginViewController.h"
#include "account/VerificationCodeFilter.h"
#include "account/VerificationCountdown.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/system/HCUtilityCrypto.h"
#include "ui/OVVerificationCodeAnimatedTextfield.h"

#include <gtest/gtest.h>

// The two-step verification windows against the web-service stand-in: the
// countdown, the resends, the trust box and the way back to the form.

namespace {

using Reply = WebServiceStandIn::Reply;
const QString kDetails = QStringLiteral("/cgi-bin/v1/user-details.cgi");
const QString kSendCode = QStringLiteral("/orvane/twofa/v1/sendOTP");
const QString kVerify = QStringLiteral("/orvane/twofa/v1/verifyOTP");

// The attributes are pasted in as they are, so the caller has to quote them: acctype="X" becomes
// <root><login acctype="X"/></root>.
QByteArray details(const QByteArray &attributes)
{
    return "<root><login " + attributes + "/></root>";
}

class TwoStepWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        ServiceTestFiles::prepareTraceFolder();
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("ann"));
        controller.setDelegate(&main);
        // Counts the beeps instead of sounding them; the test of the code fields reads the number.
        controller.setBeep([this] { ++beeps; });
        controller.view();
        // Reads the fixture's member at each call, so a test moves the countdown by assigning to
        // clock.
        controller.twoStepCountdown()->setClock([this] { return clock; });
    }

    // Signs in until the service asks for a code delivered as the status says.
    void signInUntilTheWindowOpens(const QString &user, int status, QDialog *window)
    {
        // The status decides which window comes: 1 and 3 open the two-step window, 2 the one-time
        // code window. The caller must pass the matching window, or the wait at the end runs out.
        server.setReply(kDetails, Reply::ok(details("acctype=\"RIDUZA\" accstat=\"Y\" zarnsrvr=\"s.example\" cnfgstat=\"SET\"")));
        server.setReply(kSendCode, Reply::ok(QStringLiteral(R"({"enabled":true,"status":%1,"email":"%2@example.com","phono":"***12"})")
                                                 .arg(status)
                                                 .arg(user)
                                                 .toUtf8()));
        // Some tests sign in more than once on the same controller. Enabling the field first gives
        // each round the same start, whatever the last one left behind.
        controller.mUserNameTextField()->setEnabled(true);
        controller.mUserNameTextField()->setText(user);
        controller.mSecureTextField()->setText(QStringLiteral("pw"));
        controller.performLogin({}, true);
        // A fatal failure here ends this helper but not the test that called it, whose next lines
        // still run.
        ASSERT_TRUE(waitForCondition([window] { return window->isVisible(); }));
    }

    // The names handed over, in order.
    QStringList handOvers() const
    {
        // Repeats are kept, so a sign-in handed over twice would show as two equal names.
        QStringList names;
        for (const auto &handed : main.handedOver)
            names << handed.first.value("Username").toString();
        return names;
    }

    TwoStepVerificationWindow *window() { return controller.twoStepWindow(); }
    QString message() { return window()->twoFactorSuccessMessageLabel->text(); }

    TestEnvironment env;
    WebServiceStandIn server;
    RecordingSignInDelegate main;
    // Declared after the delegate it is given, so it is destroyed first and the delegate's address
    // stays valid for its whole life.
    LoginViewController controller;
    QDateTime clock = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    int beeps = 0;
};

} // namespace

// Checks the text and the end of the countdown at chosen moments. The text shows whole seconds
// left, rounded down: after 60500 ms, 239.5 s remain and it reads 03:59. At 299099 ms, 901 ms are
// left and it reads 00:00 but still runs; one millisecond later it expires.
TEST(VerificationCountdown, ExpiresAtTheFirstTickWithNineTenthsOfASecondLeft)
{
    QDateTime now(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    VerificationCountdown countdown;
    countdown.setClock([&] { return now; });
    QStringList shown;
    int expiries = 0;
    QObject::connect(&countdown, &VerificationCountdown::ticked, [&](const QString &text) { shown << text; });
    QObject::connect(&countdown, &VerificationCountdown::expired, [&] { ++expiries; });
    EXPECT_EQ(VerificationCountdown::fullTime(), "05:00");
    countdown.start();
    struct Step {
        int elapsedMs;
        const char *shown; // none: expired
    } steps[] = {{1000, "04:59"}, {60500, "03:59"}, {299000, "00:01"}, {299099, "00:00"}, {299100, nullptr}};
    for (const Step &step : steps) {
        // Each moment is counted from the start and not from the previous row, so rows can be
        // added or removed without shifting the others.
        now = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC).addMSecs(step.elapsedMs);
        shown.clear();
        countdown.tick();
        if (step.shown) {
            EXPECT_EQ(shown, QStringList{step.shown}) << step.elapsedMs;
            EXPECT_TRUE(countdown.isRunning());
        } else {
            EXPECT_TRUE(shown.isEmpty());
            // Also shows that no earlier row expired, since the count runs over the whole table.
            // The expiring tick sends no text.
            EXPECT_EQ(expiries, 1);
            EXPECT_FALSE(countdown.isRunning());
        }
    }
}

// Refused means that something was dropped, be it a letter or a seventh digit; exactly six digits
// pass without it. From "12a4567890" the letter goes first, leaving 124567890, and the cut to six
// gives 124567.
TEST(VerificationCodeFilter, KeepsAtMostSixDigitsOfTheWholeText)
{
    struct Case {
        QString typed;
        QString kept;
        bool refused;
    } cases[] = {
        {"12345", "12345", false},  {"123456", "123456", false}, {"1234567", "123456", true},
        {"12a", "12", true},        {"12a4567890", "124567", true}, {"", "", false},
        {"\u0661\u0662", "", true}, // digits of another script are not code digits
    };
    for (const Case &c : cases) {
        const VerificationCodeFilter::Result result = VerificationCodeFilter::filter(c.typed);
        EXPECT_EQ(result.kept, c.kept) << c.typed.toStdString();
        EXPECT_EQ(result.refused, c.refused) << c.typed.toStdString();
    }
}

// The row of stars has the same length for "name", "a" and "nobody", so it does not tell how long
// the hidden part is. An address without an @ shows nothing but stars.
TEST(VerificationTitle, EmailDestinationShowsOnlyWhatFollowsTheFirstAt)
{
    struct Case {
        QString email;
        QString shown;
    } cases[] = {{"name@example.com", "***********@example.com"}, {"a@b@c", "***********@b@c"}, {"nobody", "***********"}};
    for (const Case &c : cases)
        EXPECT_EQ(LoginViewController::maskedEmailDestination(c.email), c.shown) << c.email.toStdString();
}

// Runs a whole sign-in per row on one controller. The trust record is read by user name, so each
// row has a user of its own, and the record made for mail1 is what the last part relies on.
TEST_F(TwoStepWindows, GoodCodeSignsInWithTheKeptDetailsAndStoresTheTrustChoice)
{
    struct Case {
        const char *user;
        int status;
        const char *twofatype;
        bool trust;
    } cases[] = {{"mail1", 1, "1", true}, {"mail0", 1, "1", false}, {"sms1", 3, "3", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        const QString user = QString::fromLatin1(c.user);
        server.clearRequests();
        main.handedOver.clear();
        signInUntilTheWindowOpens(user, c.status, window());
        // Switching to e-mail is offered when the code went out with status 3, not when it already
        // came by e-mail.
        EXPECT_EQ(window()->receiveCodeByEmail->isVisible(), c.status == 3);
        if (c.trust)
            window()->trustThisDeivceCheckbox->click();
        EXPECT_EQ(controller.isTrustThisDeivceEnabled(), c.trust);

        server.setReply(kVerify, Reply::ok(R"({"error":0})"));
        window()->twoFactorAuthTextfield->setText(QStringLiteral("123456"));
        // The click returns with the reply already handled, so the expectations below need no
        // waiting.
        window()->twoFactorAuthVerifyBtn->click();

        // The delivery status of the sign-in comes back as the type of the code: status 3 is sent
        // as "3".
        EXPECT_EQ(server.requestsFor(kVerify).first().formFields().value("twofatype"), c.twofatype);
        EXPECT_EQ(handOvers(), QStringList{user});
        EXPECT_FALSE(window()->isVisible());
        EXPECT_FALSE(controller.isTwoStepCountdownRunning());
        // Without the tick nothing is recorded as trusted, and reading gives 0.
        EXPECT_EQ(HCUtility::readTrustInfoForUser(user), c.trust ? 1 : 0);
    }
    // A trusted computer is not asked again.
    server.clearRequests();
    controller.mUserNameTextField()->setEnabled(true);
    controller.mUserNameTextField()->setText(QStringLiteral("mail1"));
    controller.performLogin({}, true);
    // The hand-over of the last row is still in the list, so the new one makes two.
    ASSERT_TRUE(waitForCondition([&] { return handOvers().size() == 2; }));
    EXPECT_TRUE(server.requestsFor(kSendCode).isEmpty());
}

// Submits three times in the same window: an empty field, a refused code and an accepted one.
TEST_F(TwoStepWindows, OneTimeCodeSignsInWithoutATrustRecord)
{
    signInUntilTheWindowOpens(QStringLiteral("otp"), 2, controller.oneTimeWindow());
    EXPECT_FALSE(window()->isVisible());
    OneTimeCodeWindow *oneTime = controller.oneTimeWindow();
    oneTime->oneTimeCodeAuthSubmitCodeBtn->click();
    EXPECT_EQ(oneTime->oneTimeCodeErrorLabel->text(), "Verification code cannot be empty");
    // The empty field is caught before anything is sent.
    EXPECT_TRUE(server.requestsFor(kVerify).isEmpty());

    // The service's own message is shown as it came, and the button is usable again. The next
    // click sends the text still in the field.
    server.setReply(kVerify, Reply::ok(R"({"error":1,"message":"Wrong code"})"));
    oneTime->oneTimeCodeVerificationTextfield->setText(QStringLiteral("111111"));
    oneTime->oneTimeCodeAuthSubmitCodeBtn->click();
    EXPECT_EQ(oneTime->oneTimeCodeErrorLabel->text(), "Wrong code");
    EXPECT_TRUE(oneTime->oneTimeCodeAuthSubmitCodeBtn->isEnabled());

    server.setReply(kVerify, Reply::ok(R"({"error":0})"));
    oneTime->oneTimeCodeAuthSubmitCodeBtn->click();
    // The refused try was recorded as well, so the accepted one is the last request.
    EXPECT_EQ(server.requestsFor(kVerify).last().formFields().value("twofatype"), "2");
    EXPECT_EQ(handOvers(), QStringList{"otp"});
    EXPECT_FALSE(oneTime->isVisible());
    EXPECT_EQ(HCUtility::readTrustInfoForUser(QStringLiteral("otp")), 0);
}

// Walks one window through its states: running, sent again, expired, failed resend, good resend.
// Each part starts from what the part before left, so their order matters.
TEST_F(TwoStepWindows, ExpiryLeavesOnlyResendAndCancelAndResendsKeepOrClearTheTrustBox)
{
    signInUntilTheWindowOpens(QStringLiteral("ann"), 1, window());
    EXPECT_EQ(window()->timerTextLabel->text(), "Your verification code will expire in 05:00 minutes");
    EXPECT_EQ(window()->twoFactorTitleLbael->text(), "***********@example.com");
    window()->trustThisDeivceCheckbox->click();
    ASSERT_EQ(main.questions.size(), 1);

    // "click here" resends and keeps the box as the user left it.
    window()->clickHereTopButton->click();
    // One request from the sign-in and one from this resend.
    EXPECT_EQ(server.requestsFor(kSendCode).size(), 2);
    EXPECT_EQ(message(), "Successfully sent verification code");
    EXPECT_TRUE(controller.isTrustThisDeivceEnabled());

    // The clock has not moved since the sign-in, so 900 ms are left whether or not the resend
    // started the countdown anew.
    clock = clock.addMSecs(299100);
    controller.twoStepCountdown()->tick();
    EXPECT_FALSE(window()->isTimerBoxShown());
    EXPECT_FALSE(window()->twoFactorAuthVerifyBtn->isEnabled());
    EXPECT_FALSE(window()->twoFactorAuthTextfield->isEnabled());
    EXPECT_TRUE(window()->trustThisDeivceCheckbox->isHidden());

    // A failed resend of an expired code leaves only Cancel.
    server.setReply(kSendCode, Reply::withStatus(500, "{}"));
    window()->resendCodeBtn->click();
    EXPECT_EQ(message(), "Verification code could not be sent. Try again.");
    EXPECT_TRUE(window()->twoFactorAuthCancelBtn->isEnabled());
    for (QWidget *control : std::initializer_list<QWidget *>{window()->twoFactorAuthVerifyBtn, window()->twoFactorAuthTextfield,
                                                              window()->clickHereTopButton})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();

    // A good resend starts a fresh five minutes with the box off.
    server.setReply(kSendCode, Reply::ok(R"({"enabled":true,"status":1,"email":"ann@example.com"})"));
    // The clock still stands at the moment of expiry, so a running countdown here means that it
    // was started again from now.
    window()->resendCodeBtn->click();
    EXPECT_TRUE(window()->isTimerBoxShown());
    EXPECT_TRUE(window()->twoFactorAuthVerifyBtn->isEnabled());
    EXPECT_FALSE(controller.isTrustThisDeivceEnabled());
    EXPECT_TRUE(controller.isTwoStepCountdownRunning());

    // A refused trust question leaves the box off.
    main.clicks.script = {"Cancel"};
    // The box is off after the resend, so this click tries to switch it on; the scripted "Cancel"
    // answers the question that follows.
    window()->trustThisDeivceCheckbox->click();
    EXPECT_FALSE(controller.isTrustThisDeivceEnabled());
}

// The flag is true while a code sent by e-mail instead is awaited. The test ends that wait in
// three ways and expects false after each.
TEST_F(TwoStepWindows, EmailAlternativeFlagIsClearedByCancelCloseAndAFailedAlternative)
{
    signInUntilTheWindowOpens(QStringLiteral("ann"), 3, window());
    LoginValidator *validator = controller.mValidator();

    server.setReply(kSendCode, Reply::withStatus(500, "{}"));
    window()->receiveCodeByEmail->click();
    // The request did ask for e-mail, so the flag below was taken back because of the failed
    // reply. The button stays available for another try.
    EXPECT_TRUE(server.requestsFor(kSendCode).last().body.endsWith("&twofatype=email"));
    EXPECT_FALSE(validator->readIsAlterEmail());
    EXPECT_TRUE(window()->receiveCodeByEmail->isVisible());
    EXPECT_TRUE(window()->receiveCodeByEmail->isEnabled());
    EXPECT_FALSE(controller.isTwoStepCountdownRunning());

    server.setReply(kSendCode, Reply::ok(R"({"enabled":true,"status":1,"email":"ann@example.com"})"));
    window()->receiveCodeByEmail->click();
    EXPECT_TRUE(validator->readIsAlterEmail());
    EXPECT_FALSE(window()->receiveCodeByEmail->isVisible());
    EXPECT_EQ(window()->twoFactorTitleLbael->text(), "***********@example.com");

    window()->twoFactorAuthCancelBtn->click();
    EXPECT_FALSE(validator->readIsAlterEmail());
    EXPECT_FALSE(window()->isVisible());
    // Back to an empty, usable form.
    EXPECT_TRUE(controller.mUserNameTextField()->isEnabled());
    EXPECT_TRUE(controller.mUserNameTextField()->text().isEmpty());
    EXPECT_TRUE(controller.mSecureTextField()->text().isEmpty());

    signInUntilTheWindowOpens(QStringLiteral("ann"), 1, window());
    // Set by hand because a sign-in with status 1 offers no button for the alternative. Closing
    // the window must then clear it as Cancel does.
    validator->updateIsAlterEmail(true);
    window()->close();
    EXPECT_FALSE(validator->readIsAlterEmail());
    EXPECT_FALSE(controller.isTwoStepCountdownRunning());
    // Covers both sign-ins of this test: neither Cancel nor closing hands a name over.
    EXPECT_TRUE(handOvers().isEmpty());
}

TEST_F(TwoStepWindows, CodeFieldsKeepOnlyDigitsAndBeep)
{
    for (QLineEdit *field : {window()->twoFactorAuthTextfield, controller.oneTimeWindow()->oneTimeCodeVerificationTextfield}) {
        beeps = 0;
        field->setText(QStringLiteral("12a4567890"));
        // setText() does not emit textEdited, so the signal is sent by hand to play the user's
        // typing.
        emit field->textEdited(field->text());
        EXPECT_EQ(field->text(), "124567");
        EXPECT_EQ(beeps, 1);
        // The text now holds six digits and nothing is dropped, so the second edit must not beep
        // again.
        emit field->textEdited(field->text());
        EXPECT_EQ(beeps, 1);
    }
}
