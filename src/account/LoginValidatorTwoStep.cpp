/*
 * Runs the second step of a sign-in: it asks the service to send a verification code, then checks
 * the code the user enters. twoStepVerification starts the flow, skips the request for an account
 * already recorded as verified, and otherwise turns its outcome into the next call on the
 * delegate. That outcome travels in mTwoStepVerificationType, mIsJsonData and mWaitEnded as well
 * as in the return value, and the stored type is used again by the verify request. Both requests
 * wait while input is taken, so mTwoStepRequestRunning keeps a second one from starting and a
 * QPointer shows whether the validator outlived the wait.
 */
#include "account/LoginValidator.h"

#include "account/DirectRequest.h"
#include "account/LoginValidatorDelegateProtocol.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/ReplyValues.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityCrypto.h"

// The two-step verification of a sign-in: the send-code and verify requests
// and what their replies decide.

namespace {

QString text(const char *value)
{
    return QString::fromUtf8(value);
}

QString localized(const char *value)
{
    return HCLocalizedString(text(value));
}

const char *const kCodeNotSentText = "Verification code could not be sent. Try again.";
const char *const kCodeNotValidatedText = "Verification code could not be validated. Try again";

} // namespace

// The trust record is looked at first, so a verified account goes on without a new code being
// requested. After the request, the return value alone does not decide: false can mean that no
// code is needed, that the account is not set up for it, or that the request failed.
void LoginValidator::twoStepVerification()
{
    LoginValidatorDelegateProtocol *d = delegate();
    if (!d)
        return;
    if (is2FAAuthenticationIsDone()) {
        d->loginPostCodeVerification();
        return;
    }
    // The request below waits while events are handled, and one of them may delete this validator
    // or drop its delegate. Both are therefore looked up again before any member or the old
    // pointer is used.
    const QPointer<LoginValidator> self(this);
    const bool sent = checkFor2FAEnabled();
    // A wait ended as the application closes leaves the sign-in where it is.
    if (!self || mWaitEnded || !(d = delegate()))
        return;
    if (sent) {
        if (mTwoStepVerificationType == 3)
            d->showTwoFactorOnetimeCodeView();
        else
            d->showTwoFactorAuthView();
    } else if (mTwoStepVerificationType == 4) {
        // Type 4 is set when the reply has two-step verification on but status 0. No code was sent
        // then, so the sign-in stops here instead of opening a code window.
        d->loginValidationFailedWithError(
            localized("Admin has enabled two-factor authentication for your account. Sign in to your account via web "
                      "and complete the verification process. Learn more"));
    } else if (mIsJsonData) {
        // A reply with "enabled" false arrives here: it sets the type to 0 and leaves mIsJsonData
        // true, so the sign-in continues without a code.
        d->loginPostCodeVerification();
    } else {
        d->loginValidationFailedWithError(HCLocalizedString(genericFailureText()));
    }
}

// The choice kept by updateIsAlterEmail decides whether the request carries the extra field
// twofatype=email.
bool LoginValidator::checkFor2FAEnabled()
{
    return isTwoFactorAuthenticationEnabled(mIsAlternateEmail);
}

bool LoginValidator::is2FAAuthenticationIsDone() const
{
    // The name of this sign-in's accepted reply (which the windows store the
    // record under), not the saved reply's: that may be another account's.
    const QString name = mTrustUserName.isEmpty() ? mUserName : mTrustUserName;
    // With no name there is no record to look up, so the account counts as not verified and a code
    // is requested.
    if (name.isEmpty())
        return false;
    return HCUtility::readTrustInfoForUser(name) == 1;
}

void LoginValidator::verificationCodeError(const QString &message)
{
    if (LoginValidatorDelegateProtocol *d = delegate())
        d->showVerificatoinCodeError(message);
}

// The caller sets mTwoStepRequestRunning before its gate check; this method clears it once the
// request is over. On an empty result the caller must return without touching a member, because
// the validator may be deleted.
std::optional<DirectRequest::Result> LoginValidator::sendTwoStepRequest(const QString &path, const QByteArray &body)
{
    const QPointer<LoginValidator> self(this);
    const DirectRequest::Result result =
        DirectRequest::send(DirectRequest::formRequest(path, body), true, RequestAttempt::Wait::TakesInput);
    if (!self)
        return std::nullopt;
    mTwoStepRequestRunning = false;
    // An ended wait is kept apart from a failed request, so callers show no error text for it.
    if (result.error && result.error->waitEnded) {
        trace(text("Two-step request %1: the wait was ended").arg(path));
        mWaitEnded = true;
        return std::nullopt;
    }
    return result;
}

// Returns true when the sign-in has to go on with a code. The reasons for false are left in
// members: mWaitEnded for an ended wait, type 0 for verification being off, type 4 for status 0,
// and mIsJsonData false for a closed gate, a failed request or an unusable reply.
bool LoginValidator::isTwoFactorAuthenticationEnabled(bool alternateEmail)
{
    trace(text("2FA method Called "));
    mWaitEnded = false;
    if (mTwoStepRequestRunning)
        return false;
    // The window takes input while the gate and the request wait.
    mTwoStepRequestRunning = true;
    const QPointer<LoginValidator> self(this);
    const Gate gate = askTrustGate();
    // Gone covers both a deleted validator and an ended wait. Only in the second case is there
    // still a flag to clear, and leaving it set would block later requests.
    if (gate == Gate::Gone) {
        if (self)
            mTwoStepRequestRunning = false;
        return false;
    }
    if (gate == Gate::Closed) {
        mTwoStepRequestRunning = false;
        trace(text("Proxy Failure: Send OTP API failed."));
        verificationCodeError(localized(kCodeNotSentText));
        mIsJsonData = false;
        return false;
    }
    const CredentialFieldEncoder encoder(mRandom);
    QList<QPair<QString, QString>> fields{{QStringLiteral("username"), encoder.encode(mUserName)},
                                          {QStringLiteral("password"), encoder.encode(mPassword)},
                                          {QStringLiteral("first"), QStringLiteral("true")}};
    if (alternateEmail)
        fields.append({QStringLiteral("twofatype"), QStringLiteral("email")});
    const std::optional<DirectRequest::Result> answered =
        sendTwoStepRequest(QStringLiteral("/orvane/twofa/v1/sendOTP"), URLRequest::formBody(fields));
    if (!answered)
        return false;
    const DirectRequest::Result &result = *answered;
    trace(text("SEND Data : %1").arg(DirectRequest::traceText(result.body)));
    // Assumes failure until the body has parsed, so the early returns below need not set it
    // themselves.
    mIsJsonData = false;
    if (!result.gotResponse) {
        trace(text("Response is nil and Data length %1").arg(result.body.size()));
        return false;
    }
    if (result.error) {
        verificationCodeError(localized(kCodeNotSentText));
        trace(text("send error: %1 \n").arg(result.error->localizedDescription));
        return false;
    }
    if (result.body.isEmpty()) {
        trace(text("isTwoFactorAuthenticationEnabled data: nil"));
        return false;
    }
    const auto json = result.json();
    if (!json) {
        trace(text("isTwoFactorAuthenticationEnabled JSON: nil"));
        return false;
    }
    mIsJsonData = true;
    trace(text("send : %1").arg(DirectRequest::traceText(result.body)));
    // A reply that does not say whether two-step verification is on must
    // not skip it: it fails like a reply that is no JSON object.
    const QVariant enabled = json->value(QStringLiteral("enabled")).toVariant();
    if (!ReplyValues::isFlag(enabled)) {
        trace(text("isTwoFactorAuthenticationEnabled: no usable \"enabled\""));
        mIsJsonData = false;
        return false;
    }
    if (!ReplyValues::isTrue(enabled)) {
        mTwoStepVerificationType = 0;
        return false;
    }
    LoginValidatorDelegateProtocol *d = delegate();
    // The stored type differs from the status sent: 0 becomes 4, 1 stays 1, 2 becomes 3 and 3
    // becomes 2. For example, status 3 is stored as 2, and isTwoFactorAuthenticationVerifyForCode
    // turns that back into 3 for its twofatype field. A status that yields no integer becomes -1
    // and takes the default branch, which still asks for a code and keeps the type as it was.
    switch (ReplyValues::integer(json->value(QStringLiteral("status")).toVariant()).value_or(-1)) {
    case 0:
        mTwoStepVerificationType = 4;
        return false;
    case 1:
        mTwoStepVerificationType = 1;
        if (d)
            d->updateTitleAndSubTitle(localized("Enter the verification code sent to your registered email address"),
                                      json->value(QStringLiteral("email")).toString());
        return true;
    case 2:
        mTwoStepVerificationType = 3;
        if (d)
            d->showTwoFactorOnetimeCodeView();
        return true;
    case 3:
        mTwoStepVerificationType = 2;
        if (d)
            d->updateTitleAndSubTitle(localized("Enter the verification code sent to your registered mobile number"),
                                      json->value(QStringLiteral("phono")).toString());
        return true;
    default:
        return true;
    }
}

bool LoginValidator::validateOTPCode(const QString &code)
{
    return isTwoFactorAuthenticationVerifyForCode(code);
}

// Returns true only when the reply carries "error" 0. It uses the same running flag, gate and wait
// as the send request, but leaves mIsJsonData and the stored type unchanged.
bool LoginValidator::isTwoFactorAuthenticationVerifyForCode(const QString &code)
{
    mWaitEnded = false;
    if (mTwoStepRequestRunning)
        return false;
    mTwoStepRequestRunning = true;
    const QPointer<LoginValidator> self(this);
    const Gate gate = askTrustGate();
    if (gate == Gate::Gone) {
        if (self)
            mTwoStepRequestRunning = false;
        return false;
    }
    if (gate == Gate::Closed) {
        mTwoStepRequestRunning = false;
        trace(text("Proxy Failure: Verify OTP API failed."));
        verificationCodeError(localized(kCodeNotValidatedText));
        return false;
    }
    // The type the service gave is the status number it sent.
    const int sentType = mTwoStepVerificationType == 2 ? 3 : mTwoStepVerificationType == 3 ? 2 : 1;
    const CredentialFieldEncoder encoder(mRandom);
    const QByteArray body = URLRequest::formBody({{QStringLiteral("username"), encoder.encode(mUserName)},
                                                  {QStringLiteral("password"), encoder.encode(mPassword)},
                                                  {QStringLiteral("otp"), code},
                                                  {QStringLiteral("twofatype"), QString::number(sentType)}});
    const std::optional<DirectRequest::Result> answered =
        sendTwoStepRequest(QStringLiteral("/orvane/twofa/v1/verifyOTP"), body);
    if (!answered)
        return false;
    const DirectRequest::Result &result = *answered;
    // Fetched after the wait, since the delegate may have changed or gone while the request ran.
    LoginValidatorDelegateProtocol *d = delegate();
    if (result.error || !result.gotResponse) {
        if (d)
            d->setTwoFactorErrorText(localized(kCodeNotValidatedText));
        verificationCodeError(localized(kCodeNotValidatedText));
        trace(result.error ? text("check : %1 \n").arg(result.error->localizedDescription)
                           : text("check fail while error object is nil"));
        return false;
    }
    trace(text(" --   isTWOFACTORAuthenticationVerifycode method  --"));
    const auto json = result.json();
    if (!json)
        return false;
    trace(text("check :  %1").arg(DirectRequest::traceText(result.body)));
    // Only a reply that says the code is good verifies it: no "error", or
    // one that is no number, is a failure like a failed request.
    const std::optional<qint64> error = ReplyValues::integer(json->value(QStringLiteral("error")).toVariant());
    // An empty optional never equals 0, so a missing or unusable "error" does not pass here and is
    // handled by the next check.
    if (error == 0)
        return true;
    if (!error) {
        trace(text("check : no usable \"error\" in the reply"));
        if (d)
            d->setTwoFactorErrorText(localized(kCodeNotValidatedText));
        verificationCodeError(localized(kCodeNotValidatedText));
        return false;
    }
    const QString message = json->value(QStringLiteral("message")).toString();
    if (!d)
        return false;
    // The service's own message is shown for a refused code. Error 1 only sets the window's error
    // text; another non-zero number, such as 2, goes through the error call and then has the
    // window's controls enabled again.
    if (error == 1) {
        d->setTwoFactorErrorText(message);
    } else {
        d->showVerificatoinCodeError(message);
        d->enable2FAControls();
    }
    return false;
}
