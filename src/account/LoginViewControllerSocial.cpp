/*
 * Runs a sign-in through the browser and passes the name and password it yields to performLogin.
 * performGoogleLogin settles whether the current account may be left, performingGoogleLogin
 * obtains the token address and starts mSocialPoll, and each tick calls
 * getUserPassWordOfGoogleLogin until the credentials come, an error ends it or the ticks run out.
 * mSocialAttempt carries the token address, the encoded identity and the ivText from one step to
 * the next. Requests take window input while they wait, so the state is checked again before a
 * reply is used.
 */
#include "account/LoginViewController.h"

#include "account/CredentialFieldEncoder.h"
#include "account/DirectRequest.h"
#include "account/LoginValidator.h"
#include "account/TokenPoll.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityMachine.h"
#include "foundation/system/HCUtilityProcesses.h"

#include <QJsonDocument>
#include <QJsonObject>

// Social sign-in: the service hands the browser a token page, this client
// polls it for the account's name and its password, encrypted for this
// attempt, and deletes the token when the poll ends.

namespace {

void trace(const QString &line)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(line, false);
}

QByteArray jsonBody(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The poll and delete requests: the JSON headers, one try.
URLRequest tokenRequest(const QUrl &url, const QJsonObject &body)
{
    URLRequest request = URLRequest::jsonRequest(url, jsonBody(body));
    request.setHeader("Accept", "application/json");
    return request;
}

const char *const kSocialFailure = "There was some problem.Try again later.";

} // namespace

// The token, poll and delete requests all send this same text as machineId, and auth is its
// encoded form. A change in how it is put together has to reach all of them at once.
QString LoginViewController::computerIdentityText()
{
    return HCUtility::machineID() + HCUtility::currentConsoleUserName();
}

void LoginViewController::performGoogleLogin()
{
    view();
    // A locked name field with text in it stands for an account already in use, so the user is
    // asked before it is replaced. An open or empty field goes straight on.
    if (!mForm->userName->isEnabled() && !mForm->userName->text().isEmpty()) {
        if (!confirmAccountSwitch()) {
            mIsDiffUserLoginFlag = false;
            return;
        }
        // Remember-me stays as the user set it.
        mIsDiffUserLoginFlag = true;
    }
    mForm->googleSignIn->setEnabled(false);
    mForm->ssoButton->setEnabled(false);
    performingGoogleLogin();
}

// Reopens both plain forms after a failed attempt. The flag is reset last, so
// loginValidationFailedWithError still runs while the attempt counts as a social one.
void LoginViewController::resetFormAfterSocialFailure(const QString &message)
{
    for (SignInFormView *form : forms()) {
        form->userName->setEnabled(true);
        form->password->setEnabled(true);
        form->diffUserButton->hide();
        form->ssoButton->show();
        form->ssoArrow->show();
    }
    loginValidationFailedWithError(message);
    mIsLoginThroughGoogle = false;
}

void LoginViewController::performingGoogleLogin()
{
    // The request below takes input while it waits, so a second click can arrive here before the
    // first one has finished; it is ignored.
    if (mSocialRequestRunning)
        return;
    SignInFormView *form = mForm;
    form->progress->show();
    form->loginButton->setEnabled(false);
    mIsLoginThroughGoogle = true;
    // Its failures show in the form that has the social button.
    setIsSSOUser(false);
    // Has to be taken before the loop below clears the field. stopEarlierUser and cleanEarlierUser
    // later use it to find the account that was left.
    mLastLoggedInUserName = form->userName->text();
    form->diffUserButton->hide();
    form->ssoButton->show();
    form->ssoArrow->show();
    form->emailListBox->hide();
    // The browser names the account: an account offered for a typed address
    // is no longer chosen.
    forgetAccountChooser();
    form->multipleAccountListButton->setEnabled(false);
    form->multipleAccountListButton->hide();
    for (QLineEdit *field : {form->userName, form->password}) {
        field->clear();
        field->show();
        field->setEnabled(false);
    }
    form->errorLabel->clear();
    for (QWidget *control : std::initializer_list<QWidget *>{form->rememberMe, form->forgotPassword, form->signUp})
        control->setEnabled(false);
    form->userName->setPlaceholderText(HCLocalizedString(QStringLiteral("Enter username / email")));

    // One encoder serves the whole attempt: its ivText is kept with the encoded identity, because
    // the password in the poll's reply is decoded with it.
    CredentialFieldEncoder encoder(mValidatorObj->randomSource());
    const QString identity = computerIdentityText();
    SocialAttempt attempt;
    attempt.auth = encoder.encode(identity);
    attempt.ivText = encoder.ivText();

    mSocialRequestRunning = true;
    const Gate gate = askTrustGate();
    // Gone means this object no longer exists, so even the running flag must not be touched.
    // Closed means it is still here and can show the refusal.
    if (gate == Gate::Gone)
        return;
    if (gate == Gate::Closed) {
        mSocialRequestRunning = false;
        trace(QStringLiteral("Proxy Failure: google login script failed"));
        resetFormAfterSocialFailure(gateRefusedText());
        return;
    }
    // The object may be destroyed during the wait; the guarded pointer then turns null and the
    // method leaves without using a member.
    const QPointer<LoginViewController> self(this);
    const DirectRequest::Result result = DirectRequest::send(
        DirectRequest::jsonRequest(QStringLiteral("/orvane/login/social/client_token"),
                                   jsonBody({{QStringLiteral("machineId"), identity}, {QStringLiteral("auth"), attempt.auth}})),
        true, RequestAttempt::Wait::TakesInput);
    if (!self)
        return;
    mSocialRequestRunning = false;
    // The application is closing: the attempt ends here, without a word.
    if (result.error && result.error->waitEnded)
        return;
    if (result.error) {
        trace(QStringLiteral("Error while getting social login credentials:%1").arg(result.error->localizedDescription));
        resetFormAfterSocialFailure(result.error->localizedDescription);
        return;
    }
    const std::optional<QJsonObject> json = result.json();
    if (!json) {
        trace(QStringLiteral("Error while getting social login credentials:%1").arg(QStringLiteral("not JSON")));
        resetFormAfterSocialFailure(HCLocalizedString(QString::fromUtf8(kSocialFailure)));
        return;
    }
    const QJsonObject reply = json->value(QStringLiteral("result")).toObject();
    // On an error the result object carries the message that is shown; otherwise it carries the
    // token.
    if (json->value(QStringLiteral("error")).toBool()) {
        resetFormAfterSocialFailure(reply.value(QStringLiteral("message")).toString());
        return;
    }
    const QString tokenText = reply.value(QStringLiteral("token")).toString();
    // The text from the service goes to the browser only after usableTokenURL has accepted it.
    // Otherwise the attempt ends with the general message and no poll is started.
    const std::optional<QUrl> token = usableTokenURL(tokenText);
    if (!token) {
        resetFormAfterSocialFailure(HCLocalizedString(QString::fromUtf8(kSocialFailure)));
        return;
    }
    attempt.tokenURL = *token;
    trace(QStringLiteral("Google login URL opened."));
    openURL(*token);
    // Stops an earlier poll without a delete request, which would mean another wait at this point.
    // The new attempt is stored before the start because every tick reads it.
    stopSocialPoll(false);
    mSocialAttempt = attempt;
    mSocialPoll->start([this](qint64 tick) { getUserPassWordOfGoogleLogin(tick); });
}

void LoginViewController::getUserPassWordOfGoogleLogin(qint64 tick)
{
    trace(QStringLiteral("Google login exceeded retry:%1").arg(tick));
    // A request is still made at tick kMaxPolls; at kMaxPolls + 1 the attempt is given up and its
    // token deleted.
    if (tick > kMaxPolls) {
        trace(QStringLiteral("Google login exceeded retry:%1").arg(tick));
        stopSocialPoll(true);
        loginValidationFailedWithError(HCLocalizedString(QString::fromUtf8(kSocialFailure)));
        mSSOForm->errorLabel->show();
        return;
    }
    const Gate gate = askTrustGate();
    if (gate == Gate::Gone)
        return;
    if (gate == Gate::Closed) {
        trace(QStringLiteral("Proxy Failure: google login script failed"));
        stopSocialPoll(true);
        resetFormAfterSocialFailure(gateRefusedText());
        return;
    }
    const QPointer<LoginViewController> self(this);
    // A copy, since mSocialAttempt can be replaced during the wait. Comparing the two afterwards
    // tells whether the reply still belongs to the current attempt.
    const QString auth = mSocialAttempt.auth;
    const DirectRequest::Result result = DirectRequest::send(
        tokenRequest(mSocialAttempt.tokenURL, {{QStringLiteral("machineId"), computerIdentityText()}, {QStringLiteral("auth"), auth}}),
        false, RequestAttempt::Wait::TakesInput);
    // The window took input meanwhile: an attempt stopped or replaced during
    // the wait takes nothing from its reply.
    if (!self || !mSocialPoll->isRunning() || mSocialAttempt.auth != auth)
        return;
    // No token is deleted here, because that would start one more request while the application is
    // closing.
    if (result.error && result.error->waitEnded) {
        stopSocialPoll(false);
        return;
    }
    if (result.error) {
        trace(QStringLiteral("Error while getting social login credentials:%1").arg(result.error->localizedDescription));
        stopSocialPoll(true);
        resetFormAfterSocialFailure(result.error->localizedDescription);
        return;
    }
    // Nothing has arrived yet. Returning without stopping the poll lets the next tick ask again;
    // the incomplete replies below are handled the same way.
    if (result.body.isEmpty())
        return;
    const std::optional<QJsonObject> json = result.json();
    if (!json) {
        trace(QStringLiteral("Error while getting social login credentials:%1").arg(QStringLiteral("not JSON")));
        stopSocialPoll(true);
        resetFormAfterSocialFailure(HCLocalizedString(QString::fromUtf8(kSocialFailure)));
        return;
    }
    const QJsonValue replyValue = json->value(QStringLiteral("result"));
    if (!json->value(QStringLiteral("error")).toBool()) {
        if (!replyValue.isObject())
            return;
        const QJsonObject reply = replyValue.toObject();
        if (!reply.contains(QStringLiteral("username")) || !reply.contains(QStringLiteral("password")))
            return;
        // Has to be decoded before stopSocialPoll(true), which empties mSocialAttempt and with it
        // the ivText.
        const std::optional<QString> password =
            CredentialFieldEncoder::decode(reply.value(QStringLiteral("password")).toString(), mSocialAttempt.ivText);
        stopSocialPoll(true);
        if (!password) {
            // Nothing usable came: the attempt ends here.
            resetFormAfterSocialFailure(HCLocalizedString(QString::fromUtf8(kSocialFailure)));
            return;
        }
        trace(QStringLiteral("******** Got Google sign in details ******"));
        performLogin({{QStringLiteral("username"), reply.value(QStringLiteral("username")).toString()},
                      {QStringLiteral("password"), *password},
                      {QStringLiteral("loginType"), QStringLiteral("gamilLogin")}});
        return;
    }
    // An error reply before the last tick counts as not ready yet. Only at tick kMaxPolls is its
    // message shown; a reply without a result object leaves the ending to the next tick.
    if (!replyValue.isObject() || tick != kMaxPolls)
        return;
    const QString message = replyValue.toObject().value(QStringLiteral("message")).toString();
    trace(QStringLiteral("Error while getting social login credentials:%1").arg(message));
    stopSocialPoll(true);
    resetFormAfterSocialFailure(message.isEmpty() ? HCLocalizedString(QString::fromUtf8(kSocialFailure)) : message);
}

// With false it only halts the ticks and leaves mSocialAttempt as it is. With true it also asks
// the service to delete the token, provided a valid address is stored.
void LoginViewController::stopSocialPoll(bool deleteToken)
{
    mSocialPoll->stop();
    if (!deleteToken || !mSocialAttempt.tokenURL.isValid())
        return;
    // The request needs the values after the member has been emptied. The emptied address is not
    // valid, so a second call made during the wait returns at the check above.
    const SocialAttempt attempt = mSocialAttempt;
    // Each token is deleted once.
    mSocialAttempt = {};
    const Gate gate = askTrustGate();
    if (gate == Gate::Gone)
        return;
    if (gate == Gate::Closed) {
        trace(QStringLiteral("Proxy Failure: delete token request refused."));
        return;
    }
    const QPointer<LoginViewController> self(this);
    // The same address and body as a poll, plus the delete member. The outcome is only traced: a
    // failed deletion does not change how the attempt ended.
    const DirectRequest::Result result = DirectRequest::send(
        tokenRequest(attempt.tokenURL, {{QStringLiteral("machineId"), computerIdentityText()},
                                        {QStringLiteral("auth"), attempt.auth},
                                        {QStringLiteral("delete"), QStringLiteral("YES")}}),
        false, RequestAttempt::Wait::TakesInput);
    if (result.error)
        trace(QStringLiteral("Delete token request sent failed."));
    else if (!result.body.isEmpty())
        trace(QStringLiteral("Delete token request sent successfully."));
}

qint64 LoginViewController::retryForGoogleLogin() const
{
    return mSocialPoll->ticks();
}

TokenPoll *LoginViewController::gmailLoginTimer() const
{
    return mSocialPoll;
}
