/*
 * Finds out whether this device is trusted for a restore and, if it is not, has a code mailed and
 * checked in a modal window. The requests go through post, which lets events run while it waits,
 * so the window can close or this object be destroyed in the middle of a call. Callers therefore
 * hold a QPointer and test it before they touch a member again. mRequestRunning turns away a
 * second request during the wait, and mWaitEnded tells a wait that was cut short from a failure.
 * The countdown limits how long a code can be entered.
 */
#include "account/TrustedDeviceCheck.h"

#include "account/DirectRequest.h"
#include "account/SignInControls.h"
#include "account/TrustedDeviceWindow.h"
#include "account/VerificationCodeFilter.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/DomainResponseHandler.h"
#include "foundation/widgets/HCUtilityStyling.h"
#include "ui/OVVerificationCodeAnimatedTextfield.h"

#include <QApplication>
#include <QJsonDocument>

namespace {

// The English text is itself what localized() hands to the lookup, so a change of wording here
// changes the key too.
const char *const kNotSent = "Verification code could not be sent. Try again.";
const char *const kNotValidated = "Verification code could not be validated. Try again";

QString localized(const char *text)
{
    return HCLocalizedString(QString::fromUtf8(text));
}

void trace(const QString &line)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(line, false);
}


} // namespace

// Holds the reply on the caller's stack, so post can store it even if this object went away during
// the wait.
struct TrustedDeviceCheck::Sent {
    DirectRequest::Result result;
};

// Marks a request as running for as long as this guard lives, and clears mWaitEnded so that the
// flag speaks of the latest request only.
TrustedDeviceCheck::Sending::Sending(TrustedDeviceCheck *check)
    : mCheck(check)
{
    check->mRequestRunning = true;
    check->mWaitEnded = false;
}

// The check may be destroyed during the wait, hence the test before its flag is cleared. As a
// destructor this covers each way out of post.
TrustedDeviceCheck::Sending::~Sending()
{
    if (mCheck)
        mCheck->mRequestRunning = false;
}

TrustedDeviceCheck::TrustedDeviceCheck(QObject *parent)
    : QObject(parent)
    , mWindow(new TrustedDeviceWindow)
    , mCountdown(new VerificationCountdown(this))
{
    TrustedDeviceWindow *w = mWindow;
    connect(w->twoStepTrustButton, &QPushButton::clicked, this, &TrustedDeviceCheck::trustDevice);
    connect(w->twoStepVerificationCodeTextField, &QLineEdit::returnPressed, this, &TrustedDeviceCheck::trustDevice);
    connect(w->twoStepCancelButton, &QPushButton::clicked, this, &TrustedDeviceCheck::closeTwoFAWindow);
    connect(w->resendButton, &QPushButton::clicked, this, [this] { resendCodeOnExpiry(false); });
    connect(w->resendNowButton, &QPushButton::clicked, this, [this] { resendCodeOnExpiry(true); });
    // textEdited reports typing and pasting but not text set by code, so clearing the field for a
    // new code does not run the filter.
    connect(w->twoStepVerificationCodeTextField, &QLineEdit::textEdited, this, &TrustedDeviceCheck::codeChanged);
    // Cancel, Escape and the close button all end the modal session here.
    connect(w, &QDialog::finished, this, [this] {
        mCountdown->stop();
        emit windowClosed(mIsTrustDeviceValidated);
    });
    connect(mCountdown, &VerificationCountdown::ticked, this, &TrustedDeviceCheck::updateTimer);
    connect(mCountdown, &VerificationCountdown::expired, this, &TrustedDeviceCheck::setupTimerExpireUIcomponents);
}

// The window is made without a parent and so is deleted here, unless it has been given a parent,
// which then deletes it.
TrustedDeviceCheck::~TrustedDeviceCheck()
{
    if (mWindow && !mWindow->parent())
        delete mWindow;
}

// Filters the field after an edit and beeps when the filter returns true. A function set in mBeep
// takes the place of the system beep.
void TrustedDeviceCheck::codeChanged()
{
    if (!VerificationCodeFilter::applyTo(mWindow->twoStepVerificationCodeTextField))
        return;
    if (mBeep)
        mBeep();
    else
        QApplication::beep();
}

// Sends one request with the user's encoded name and password plus the extra fields. True means
// only that a result was stored in sent, which may still hold an error the caller has to look at.
// False means a refused proxy check, an ended wait or the destruction of this object; mWaitEnded,
// readable only if the object is still there, marks the second case.
bool TrustedDeviceCheck::post(const QString &path, const QJsonObject &extra, const char *refusedTrace, Sent *sent)
{
    const QPointer<TrustedDeviceCheck> self(this);
    // The windows take input while the check and the request wait; the
    // code window's close ends them, as the application's close does.
    const Sending sending(this);
    const RequestAttempt::WaitsEndWith closing(mWindow);
    const DomainResponseHandler::Verdict verdict = DomainResponseHandler::proxyVerdict(RequestAttempt::Wait::TakesInput);
    // The proxy check has waited with events running, so this object has to be tested before
    // mWaitEnded or mRandom is used.
    if (!self)
        return false;
    if (verdict == DomainResponseHandler::Verdict::WaitEnded) {
        mWaitEnded = true;
        return false;
    }
    if (verdict != DomainResponseHandler::Verdict::Trusted) {
        trace(QString::fromUtf8(refusedTrace));
        return false;
    }
    const CredentialFieldEncoder encoder(mRandom);
    QJsonObject body{{QStringLiteral("username"), encoder.encode(User::sharedUser()->UserName())},
                     {QStringLiteral("password"), encoder.encode(User::sharedUser()->Password())}};
    // Added after the credentials, so an extra field with the same key would replace one of them.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body.insert(it.key(), it.value());
    sent->result = DirectRequest::send(DirectRequest::jsonRequest(path, QJsonDocument(body).toJson(QJsonDocument::Compact)),
                                       false, RequestAttempt::Wait::TakesInput);
    // Tested a second time, because sending the request is a second wait.
    if (!self)
        return false;
    if (sent->result.error && sent->result.error->waitEnded) {
        trace(QStringLiteral("Trusted device request %1: the wait was ended").arg(path));
        mWaitEnded = true;
        return false;
    }
    return true;
}

// Asks the server whether this device is trusted. Trusted and NotTrusted come only from a complete
// reply whose message and is_trusted value agree; a network error, bad JSON or a missing field
// gives Failure. Busy leaves the earlier request and the validated flag untouched.
int TrustedDeviceCheck::checkForTrustedIP()
{
    if (mRequestRunning)
        return Busy;
    // Every restore is checked afresh: a code accepted for an earlier one
    // must not keep a failed check from giving this one up.
    mIsTrustDeviceValidated = false;
    Sent sent;
    const QPointer<TrustedDeviceCheck> self(this);
    // If the object is gone, the test of self stops mWaitEnded from being read and the answer is
    // Failure.
    if (!post(QStringLiteral("/orvane/login/trusted/check/ip"), {}, "Proxy Failure: Trust IP API failed.", &sent))
        return self && mWaitEnded ? WaitEnded : Failure;
    const DirectRequest::Result &result = sent.result;
    trace(QStringLiteral("Trust IP Check Response : %1").arg(DirectRequest::traceText(result.body)));
    if (!result.gotResponse)
        trace(QStringLiteral("Trust IP Response is nil and Data length %1").arg(result.body.size()));
    if (result.error) {
        trace(QStringLiteral("Trust IP Error: %1 \n").arg(result.error->localizedDescription));
        return Failure;
    }
    const std::optional<QJsonObject> json = result.json();
    if (!json)
        return Failure;
    const QJsonValue desc = json->value(QStringLiteral("desc"));
    if (!desc.isObject() || !desc.toObject().contains(QStringLiteral("is_trusted")))
        return Failure;
    const bool trusted = desc.toObject().value(QStringLiteral("is_trusted")).toBool();
    const QString message = json->value(QStringLiteral("message")).toString();
    // SUCCESS must come with is_trusted true and ERROR with false. SUCCESS with false, or ERROR
    // with true, contradicts itself and counts as Failure, so no code is asked for on such a
    // reply.
    if (message == QLatin1String("SUCCESS"))
        return trusted ? Trusted : Failure;
    if (message == QLatin1String("ERROR"))
        return trusted ? Failure : NotTrusted;
    return Failure;
}

// Asks for a code to be mailed. With resend false it also opens the modal window, and so returns
// only after that window has closed; with resend true it leaves the window to the caller. The
// result tells whether the code was sent, not whether it was accepted.
bool TrustedDeviceCheck::sendTrustedOTPToEmail(bool resend)
{
    if (mRequestRunning)
        return false;
    Sent sent;
    bool delivered = false;
    const QPointer<TrustedDeviceCheck> self(this);
    if (post(QStringLiteral("/orvane/login/trusted/send/otp"),
             {{QStringLiteral("resend"), resend ? QStringLiteral("true") : QStringLiteral("false")}},
             "Proxy Failure: Send Trusted OTP API failed.", &sent)) {
        const DirectRequest::Result &result = sent.result;
        trace(QStringLiteral("Send Trusted OTP Response : %1").arg(DirectRequest::traceText(result.body)));
        if (!result.gotResponse)
            trace(QStringLiteral("Send Trusted OTP Response is nil and Data length %1").arg(result.body.size()));
        if (result.error) {
            trace(QStringLiteral("Send Trusted OTP Error: %1 \n").arg(result.error->localizedDescription));
        } else if (const std::optional<QJsonObject> json = result.json()) {
            trace(QStringLiteral("Send Trusted OTP Check Response : %1").arg(DirectRequest::traceText(result.body)));
            // Delivery needs the exact message SUCCESS; a reply that cannot be parsed leaves this
            // false.
            delivered = json->value(QStringLiteral("message")).toString() == QLatin1String("SUCCESS");
            if (delivered && json->contains(QStringLiteral("email")))
                updateTitleWithEmail(json->value(QStringLiteral("email")).toString());
        }
    }
    // Ended as a window closed: nothing is shown, no window opened.
    if (!self || mWaitEnded)
        return false;
    // Set before the window opens, so that a failed first sending is already shown in it when it
    // appears.
    if (!delivered)
        verificationCodeError(localized(kNotSent));
    // The window opens even when sending failed, which lets the user read the error and ask for
    // another code. By now post has returned and mRequestRunning is clear, so requests made from
    // inside the window are let through.
    if (!resend && !mWindow->isVisible())
        showTwoFAWindow();
    return delivered;
}

// Returns true only for the message SUCCESS. It does not test mRequestRunning itself; trustDevice
// does so before calling.
bool TrustedDeviceCheck::validateOtpCode(const QString &code)
{
    Sent sent;
    const QPointer<TrustedDeviceCheck> self(this);
    if (!post(QStringLiteral("/orvane/login/trusted/verify/otp"), {{QStringLiteral("otp"), code}},
              "Proxy Failure: Verify Tusted OTP API failed.", &sent)) {
        // An ended wait means the window was closed, so no error is put into it.
        if (self && !mWaitEnded)
            verificationCodeError(localized(kNotValidated));
        return false;
    }
    const DirectRequest::Result &result = sent.result;
    if (result.error || !result.gotResponse) {
        verificationCodeError(localized(kNotValidated));
        if (result.error)
            trace(QStringLiteral("Verify Tusted Code Error %1 \n").arg(result.error->localizedDescription));
        return false;
    }
    const std::optional<QJsonObject> json = result.json();
    if (!json)
        return false;
    trace(QStringLiteral("Verify Tusted Response  %1").arg(DirectRequest::traceText(result.body)));
    const QString message = json->value(QStringLiteral("message")).toString();
    if (message == QLatin1String("SUCCESS"))
        return true;
    // In this reply desc is expected to be a string, while the trust check needs an object there.
    // ERROR with INVALID_OTP blames the code; another message or desc gets the general text.
    const bool invalid = message == QLatin1String("ERROR")
                         && json->value(QStringLiteral("desc")).toString() == QLatin1String("INVALID_OTP");
    verificationCodeError(invalid ? localized("Entered verification code is invalid") : localized(kNotValidated));
    return false;
}

// --- The window ---

void TrustedDeviceCheck::showTwoFAWindow()
{
    // A close without an accepted code must report false through windowClosed, whatever an earlier
    // session left here.
    mIsTrustDeviceValidated = false;
    setupTwoFactorComponents();
    mWindow->twoStepVerificationSuccessMessageLabel->clear();
    mWindow->twoStepVerificationSuccessMessageLabel->hide();
    // A null frame leaves the window's geometry as it is.
    const QRectF frame = HCUtilityStyling::centerFrameForWindow(mWindow);
    if (!frame.isNull())
        mWindow->setGeometry(frame.toRect());
    // Timers keep running inside the modal session.
    mWindow->exec();
}

void TrustedDeviceCheck::closeTwoFAWindow()
{
    mCountdown->stop();
    // done() emits finished even for a dialog that is not showing, so the test prevents a second
    // windowClosed. For an open window it ends the exec() call in showTwoFAWindow.
    if (mWindow->isVisible())
        mWindow->done(QDialog::Rejected);
}

// Puts the window into its state for a fresh code: empty field, restarted countdown and working
// controls. It runs when the window opens and again after a successful resend, where it also
// undoes what expiry disabled.
void TrustedDeviceCheck::setupTwoFactorComponents()
{
    TrustedDeviceWindow *w = mWindow;
    // isHidden() is true only for a label hidden on its own account, not for one whose window is
    // not open yet. An error set by a failed first sending therefore survives this call, while an
    // old hidden one is wiped.
    if (w->twoStepVerificationErrorLabel->isHidden())
        w->twoStepVerificationErrorLabel->clear();
    mCountdown->stop();
    // Shows the full time at once, without waiting for the countdown's first ticked signal.
    w->twoStepTimerLabel->setText(
        TextFormat::fill(localized("Your verification code will expire in %@ minutes"), {VerificationCountdown::fullTime()}));
    mCountdown->start();
    w->twoStepVerificationCodeTextField->clear();
    w->twoStepVerificationCodeTextField->setFocus();
    // The list type is spelled out because the controls are of different classes and share only
    // QWidget as a base.
    for (QWidget *control : std::initializer_list<QWidget *>{w->twoStepTrustButton, w->resendButton,
                                                              w->twoStepVerificationCodeTextField})
        control->setEnabled(true);
    w->twoStepTrustButton->show();
    w->twoStepTimerContainerBox->setPalette(QPalette(Qt::white));
    w->showTimerBox(true);
}

void TrustedDeviceCheck::updateTimer(const QString &remaining)
{
    mWindow->twoStepTimerLabel->setText(
        TextFormat::fill(localized("Your verification code will expire in %@ minutes"), {remaining}));
}

// Once the code has run out it can no longer be typed or submitted; the timer box gives way and
// its background turns light grey. A successful resend brings the controls back through
// setupTwoFactorComponents.
void TrustedDeviceCheck::setupTimerExpireUIcomponents()
{
    TrustedDeviceWindow *w = mWindow;
    w->twoStepTimerLabel->clear();
    mCountdown->stop();
    w->twoStepTrustButton->setEnabled(false);
    w->twoStepVerificationCodeTextField->setEnabled(false);
    w->showTimerBox(false);
    w->twoStepTimerContainerBox->setPalette(QPalette(QColor::fromRgbF(0.9647f, 0.9647f, 0.9647f)));
}

// Serves both resend buttons; resendNow is true for the one pressed after the code has expired.
// Sending is the same for both, but after a failure only the earlier button gets the code field
// and the trust button back.
void TrustedDeviceCheck::resendCodeOnExpiry(bool resendNow)
{
    if (mRequestRunning)
        return;
    disable2FAControls();
    mCountdown->stop();
    const QPointer<TrustedDeviceCheck> self(this);
    const bool sent = sendTrustedOTPToEmail(true);
    // The window was closed or this object destroyed during the request, so no control is touched.
    if (!self || mWaitEnded)
        return;
    if (sent) {
        // Comes before the setup on purpose: it hides the error label, and
        // setupTwoFactorComponents clears that label only when it is hidden.
        verificationSuccessMessage(localized("Successfully sent verification code"));
        setupTwoFactorComponents();
    } else if (resendNow) {
        // The code has expired: nothing but Cancel can help now.
        mWindow->twoStepCancelButton->setEnabled(true);
        return;
    }
    enable2FAControls();
    mWindow->twoStepCancelButton->setEnabled(true);
}

// Runs on the trust button and on Return in the code field. An empty code is turned down here
// without a request, and the controls stay off while a code is being checked.
void TrustedDeviceCheck::trustDevice()
{
    if (mRequestRunning)
        return;
    const QString code = mWindow->twoStepVerificationCodeTextField->text();
    if (code.isEmpty()) {
        verificationCodeError(localized("Verification code cannot be empty"));
        return;
    }
    disable2FAControls();
    const QPointer<TrustedDeviceCheck> self(this);
    const bool accepted = validateOtpCode(code);
    // Closed meanwhile: the restore was given up with the window.
    if (!self || mWaitEnded)
        return;
    // Done before the result is looked at, so that a refused code can be corrected and sent again.
    enable2FAControls();
    if (!accepted)
        return;
    // Must be set before the window closes, because the finished handler passes this flag on in
    // windowClosed. For an accepted code windowClosed(true) comes first and trustValidated after
    // it.
    mIsTrustDeviceValidated = true;
    closeTwoFAWindow();
    emit trustValidated();
}

// The resend buttons are not in this list; a press on one during a request is stopped by
// mRequestRunning instead.
void TrustedDeviceCheck::disable2FAControls()
{
    for (QWidget *control : std::initializer_list<QWidget *>{mWindow->twoStepTrustButton, mWindow->twoStepCancelButton,
                                                              mWindow->twoStepVerificationCodeTextField})
        control->setEnabled(false);
}

void TrustedDeviceCheck::enable2FAControls()
{
    for (QWidget *control : std::initializer_list<QWidget *>{mWindow->twoStepTrustButton, mWindow->twoStepCancelButton,
                                                              mWindow->twoStepVerificationCodeTextField})
        control->setEnabled(true);
}

// Builds rich text in a fixed order. The template is escaped before the line break tags go in, as
// they would be escaped too otherwise. The address is escaped by itself and put in last, so an
// ampersand in it shows as typed and the bold tags around it still work.
void TrustedDeviceCheck::updateTitleWithEmail(const QString &email)
{
    mWindow->twoFAMessage->setTextFormat(Qt::RichText);
    mWindow->twoFAMessage->setText(
        localized("To proceed you must authorize this as a trusted device. This is a\none-time process to ensure your "
                  "identity. Enter the one-time\nverification code sent to your registered email address\n%@")
            .toHtmlEscaped()
            .replace(QLatin1Char('\n'), QStringLiteral("<br>"))
            .replace(QLatin1String("%@"), QStringLiteral("<b>%1</b>").arg(email.toHtmlEscaped())));
}

// Error and success share the window as a pair: showing one hides the other, so an old success
// text cannot stand beside a new error.
void TrustedDeviceCheck::verificationCodeError(const QString &message)
{
    mWindow->twoStepVerificationSuccessMessageLabel->hide();
    SignInControls::setTextColour(mWindow->twoStepVerificationErrorLabel, Qt::red);
    mWindow->twoStepVerificationErrorLabel->show();
    mWindow->twoStepVerificationErrorLabel->setAnimatedText(message);
}

// Hides the error label but leaves its text; the setup that follows a resend clears it.
void TrustedDeviceCheck::verificationSuccessMessage(const QString &message)
{
    mWindow->twoStepVerificationErrorLabel->hide();
    mWindow->twoStepVerificationSuccessMessageLabel->show();
    mWindow->twoStepVerificationSuccessMessageLabel->setAnimatedText(message);
}
