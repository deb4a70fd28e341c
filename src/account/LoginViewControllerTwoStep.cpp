/*
 * Runs the second step of a sign-in: it opens one of two dialogs, sends the typed code to the
 * validator and either completes the sign-in or returns to the login form. The user's actions
 * arrive through the connections made in buildTwoStepWindows, which must have run before the
 * windows are used. Requests pass through askTwoStep, and after each one the handler checks that
 * the controller still exists and that the wait was not ended before it touches any state. Both
 * dialogs share the validator, the stored user details and one pair of methods that locks and
 * unlocks their controls. The countdown belongs to the first dialog alone.
 */
#include "account/LoginViewController.h"

#include "account/SignInControls.h"
#include "account/LoginValidator.h"
#include "account/OneTimeCodeWindow.h"
#include "account/SignInColors.h"
#include "account/TwoStepVerificationWindow.h"
#include "account/VerificationCodeFilter.h"
#include "account/VerificationCountdown.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/RequestAttempt.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityCrypto.h"
#include "foundation/widgets/HCUtilityStyling.h"
#include "platform/PropertyList.h"
#include "ui/OVVerificationCodeAnimatedTextfield.h"

#include <QApplication>
#include <QScreen>
#include <QSignalBlocker>

// The two-step verification windows: the code sent by e-mail or SMS with
// its countdown and resends, the one-time code, and the way back to the form.

using SignInColors::Role;

namespace {

// Source texts, not finished messages: they pass through localized() at the moment of use.
const char *const kCodeNotSent = "Verification code could not be sent. Try again.";
const char *const kCodeEmpty = "Verification code cannot be empty";
const char *const kCodeSent = "Successfully sent verification code";

QString localized(const char *text)
{
    return HCLocalizedString(QString::fromUtf8(text));
}

void trace(const QString &line)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(line, false);
}


} // namespace

QString LoginViewController::maskedEmailDestination(const QString &email)
{
    // The number of stars is fixed, so the masked text does not give away the length of the name:
    // two letters or twenty before the "@" both become eleven stars, followed by the text from the
    // first "@" on.
    const QString stars(11, QLatin1Char('*'));
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    // Without an "@" nothing of the address may show.
    return at < 0 ? stars : stars + email.mid(at);
}

void LoginViewController::buildTwoStepWindows()
{
    // Both windows start without a parent; showVerificationWindow attaches them to the main window
    // when there is one. The countdown is a child of this controller and is deleted with it.
    mTwoStepWindow = new TwoStepVerificationWindow;
    mOneTimeWindow = new OneTimeCodeWindow;
    mCountdown = new VerificationCountdown(this);
    TwoStepVerificationWindow *w = mTwoStepWindow;
    connect(w->twoFactorAuthVerifyBtn, &QPushButton::clicked, this, &LoginViewController::verifyTwoFactorAuth);
    connect(w->twoFactorAuthTextfield, &QLineEdit::returnPressed, this, &LoginViewController::verifyTwoFactorAuth);
    connect(w->twoFactorAuthCancelBtn, &QPushButton::clicked, this, &LoginViewController::cancelTwoFactorAuth);
    connect(w->clickHereTopButton, &QPushButton::clicked, this, &LoginViewController::clickHereToResendAction);
    // The true marks a resend after expiry: if it fails, the code controls stay locked, because
    // there is no valid code left to type.
    connect(w->resendCodeBtn, &QPushButton::clicked, this, [this] { resendOnCodeExpiry(true); });
    connect(w->receiveCodeByEmail, &QPushButton::clicked, this, &LoginViewController::receiveVerificationCodeByEmailAction);
    // The box's state: a keyboard or a screen reader ticks it as a click does,
    // and the question comes all the same.
    connect(w->trustThisDeivceCheckbox, &QCheckBox::toggled, this, &LoginViewController::trustThisDeviceAction);
    // Both windows report their closing to the same handler. The flag tells it whether the
    // countdown and the e-mail choice, which only this window has, need resetting.
    connect(w, &TwoStepVerificationWindow::closing, this, [this] { twoStepWindowWillClose(true); });
    connect(mOneTimeWindow->oneTimeCodeAuthSubmitCodeBtn, &QPushButton::clicked, this, &LoginViewController::submitOneTimeCode);
    connect(mOneTimeWindow->oneTimeCodeVerificationTextfield, &QLineEdit::returnPressed, this,
            &LoginViewController::submitOneTimeCode);
    connect(mOneTimeWindow->oneTimeCodeAuthCancelBtn, &QPushButton::clicked, this, &LoginViewController::cancelOneTimeCode);
    connect(mOneTimeWindow, &OneTimeCodeWindow::closing, this, [this] { twoStepWindowWillClose(false); });
    // textEdited comes from the user's edits only, so the clear() calls elsewhere do not run the
    // filter or cause a beep.
    for (QLineEdit *field : {w->twoFactorAuthTextfield, mOneTimeWindow->oneTimeCodeVerificationTextfield})
        connect(field, &QLineEdit::textEdited, this, [this, field] { applyCodeFieldRules(field); });
    connect(mCountdown, &VerificationCountdown::ticked, this, &LoginViewController::updateTimer);
    connect(mCountdown, &VerificationCountdown::expired, this, &LoginViewController::setupTimerExpireUIcomponents);
}

void LoginViewController::applyCodeFieldRules(QLineEdit *field)
{
    // A false result means there is nothing to signal. Otherwise mBeep, when set, replaces the
    // application's beep.
    if (!VerificationCodeFilter::applyTo(field))
        return;
    if (mBeep)
        mBeep();
    else
        QApplication::beep();
}

// --- Opening ---

void LoginViewController::showTwoFactorAuthView()
{
    // Called for its effect before the windows are touched; the result is not used.
    view();
    enable2FAControls();
    // Restarts the countdown with its full time even if the window is already open, since
    // showVerificationWindow then only brings it to the front.
    setupTwoFactorComponents();
    mValidatorObj->updateIsAlterEmail(false);
    // The e-mail offer belongs to type 2 alone. With type 1 the label and button are hidden; with
    // type 2 both show, and the button is enabled again in case an earlier e-mail request left it
    // disabled.
    const bool sms = mValidatorObj->twoStepVerificationType() == 2;
    mTwoStepWindow->phoneOTPEmailAddessLabel->setVisible(sms);
    mTwoStepWindow->receiveCodeByEmail->setVisible(sms);
    mTwoStepWindow->receiveCodeByEmail->setEnabled(sms);
    showVerificationWindow(mTwoStepWindow);
}

void LoginViewController::showTwoFactorOnetimeCodeView()
{
    view();
    enable2FAControls();
    setButtonsForOnetimeCodeView();
    mOneTimeWindow->oneTimeCodeVerificationTextfield->clear();
    showVerificationWindow(mOneTimeWindow);
}

void LoginViewController::showVerificationWindow(QDialog *window)
{
    // A window already on screen keeps the place the user gave it.
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
        return;
    }
    // A dialog of the main window that leaves it usable; the thin client
    // has no main window to hang it on.
    if (!mIsThinClient && mMainWindow && window->parentWidget() != mMainWindow.data())
        window->setParent(mMainWindow.data(), window->windowFlags() | Qt::Dialog);
    // The position is set after the change of parent and before show(), because setParent hides a
    // widget and the window should appear where it belongs. A frame with neither width nor height
    // is null and leads to centring on the screen.
    const QRectF frame = HCUtilityStyling::centerFrameForWindow(window);
    if (!frame.isNull())
        window->setGeometry(frame.toRect());
    else
        SignInControls::centreOnScreen(window);
    window->show();
    window->raise();
    window->activateWindow();
}

QDialog *LoginViewController::twoSetpVerificationWindow() const
{
    return mTwoStepWindow;
}

QDialog *LoginViewController::oneTimeCodeVerificationWindow() const
{
    return mOneTimeWindow;
}

// --- Countdown ---

void LoginViewController::setupTwoFactorComponents()
{
    // Puts the window into its "code on its way" state: on opening, after a successful resend and
    // before a request by e-mail. It undoes what setupTimerExpireUIcomponents changed, so a
    // control altered there has to be restored here.
    TwoStepVerificationWindow *w = mTwoStepWindow;
    mCountdown->stop();
    // Shows the full time at once, so the label does not keep the last value of the previous run
    // until the first tick.
    w->timerTextLabel->setText(TextFormat::fill(localized("Your verification code will expire in %@ minutes"),
                                                {VerificationCountdown::fullTime()}));
    mCountdown->start();
    w->twoFactorAuthTextfield->clear();
    w->twoFactorAuthTextfield->setFocus();
    for (QWidget *control : std::initializer_list<QWidget *>{w->twoFactorAuthVerifyBtn, w->twoFactorAuthTextfield,
                                                              w->clickHereTopButton, w->trustThisDeivceCheckbox})
        control->setEnabled(true);
    w->trustThisDeivceCheckbox->show();
    SignInControls::setTextColour(w->twoFactorInfoLabel, Qt::black);
    // Only a resend the user asked for with "click here" keeps the box.
    if (!mIsFromClickHere)
        w->trustThisDeivceCheckbox->setChecked(false);
    w->twoFactorContainerBox->setPalette(QPalette(Qt::white));
    w->showTimerBox(true);
}

void LoginViewController::updateTimer(const QString &remaining)
{
    TwoStepVerificationWindow *w = mTwoStepWindow;
    // The same rule as in enable2FAControls, applied on each tick: while the message label holds
    // text, the info label is hidden and "click here" is disabled. Once the text is empty, the
    // next tick brings both back. The text decides, not whether the label is visible.
    const bool message = !w->twoFactorSuccessMessageLabel->text().isEmpty();
    w->twoFactorInfoLabel->setVisible(!message);
    w->clickHereTopButton->setEnabled(!message);
    w->timerTextLabel->setText(TextFormat::fill(localized("Your verification code will expire in %@ minutes"), {remaining}));
}

void LoginViewController::setupTimerExpireUIcomponents()
{
    // Leaves the window without code entry: the field, Verify and "click here" are disabled, and
    // the trust box is hidden because there is no code to confirm it with. Cancel is not touched,
    // so the user can still leave.
    TwoStepVerificationWindow *w = mTwoStepWindow;
    mCountdown->stop();
    for (QWidget *control : std::initializer_list<QWidget *>{w->twoFactorAuthVerifyBtn, w->twoFactorAuthTextfield,
                                                              w->clickHereTopButton})
        control->setEnabled(false);
    w->showTimerBox(false);
    w->twoFactorErrorLabel->clear();
    w->twoFactorErrorLabel->hide();
    w->trustThisDeivceCheckbox->hide();
    w->twoFactorContainerBox->setPalette(QPalette(QColor::fromRgbF(0.9647f, 0.9647f, 0.9647f)));
    SignInControls::setTextColour(w->twoFactorInfoLabel, QColor::fromRgbF(0.7451f, 0.7451f, 0.7451f));
}

bool LoginViewController::isTwoStepCountdownRunning() const
{
    // The null test lets this be asked when there is no countdown, which counts as not running.
    return mCountdown && mCountdown->isRunning();
}

// --- Actions ---

void LoginViewController::verifyTwoFactorAuth()
{
    // The window takes input while a request waits: one at a time.
    if (mValidatorObj->isTwoStepRequestRunning())
        return;
    // Old messages are removed before the field is read, so an error from the last attempt does
    // not stand beside the new result.
    TwoStepVerificationWindow *w = mTwoStepWindow;
    mValidatorObj->updateIsAlterEmail(false);
    w->twoFactorErrorLabel->clear();
    w->twoFactorErrorLabel->hide();
    w->twoFactorInfoLabel->hide();
    const QString code = w->twoFactorAuthTextfield->text();
    // An empty field is answered here without a request. The controls have not been locked yet at
    // this point.
    if (code.isEmpty()) {
        showVerificatoinCodeError(localized(kCodeEmpty));
        return;
    }
    w->clickHereTopButton->setEnabled(false);
    disable2FAControls();
    // Events are handled during the wait, so this controller can be destroyed before the request
    // returns. The guard then becomes null and has to be tested before any member is read,
    // mValidatorObj included.
    const QPointer<LoginViewController> self(this);
    const bool accepted = askTwoStep(w, [this, code] { return mValidatorObj->validateOTPCode(code); });
    // Closed meanwhile: the sign-in went back to the form, and the code
    // counts for nothing.
    if (!self || mValidatorObj->wasWaitEnded())
        return;
    if (!accepted) {
        wrongVerificationCode(mTwoFactorErrorText);
        return;
    }
    enable2FAControls();
    // The name the trust check reads at the next sign-in.
    const QString user = mUserDetailsForVerifyCode.value(QStringLiteral("Username")).toString();
    // The name and the tick are read before the sign-in completes, so whatever
    // loginValidationSuccessful does to the windows or the details cannot change what is stored.
    // After that call only these local values are used.
    const bool trusted = isTrustThisDeivceEnabled();
    loginValidationSuccessful(mUserDetailsForVerifyCode);
    // An unticked box is stored as well, as "0", so a sign-in without the tick replaces an earlier
    // "1" for the same user. An empty or unusable name stores nothing.
    if (!user.isEmpty() && LoginValidator::isUsableName(user))
        HCUtility::updateTrustInfoForUserWithValue(
            user, {{QStringLiteral("twofaType"), trusted ? QStringLiteral("1") : QStringLiteral("0")}});
}

bool LoginViewController::isTrustThisDeivceEnabled() const
{
    return mTwoStepWindow->trustThisDeivceCheckbox->isChecked();
}

void LoginViewController::clickHereToResendAction()
{
    // Read by setupTwoFactorComponents during the resend: while it is set, a tick in the trust box
    // survives the reset.
    mIsFromClickHere = true;
    // This tests for a missing result, not for false. A failed send still goes on to unlock the
    // controls that resendVerificationCode locked; with no result the controller may be gone, so
    // nothing more is touched.
    if (!resendVerificationCode())
        return;
    enable2FAControls();
    mIsFromClickHere = false;
}

// Runs one request while tying its wait to the window. The guard object lives until request()
// returns, so the tie covers exactly that wait. The result alone is not enough: callers must check
// their own guard first and then wasWaitEnded().
bool LoginViewController::askTwoStep(QDialog *window, const std::function<bool()> &request)
{
    // The window's close ends the wait, as the application's close does.
    const RequestAttempt::WaitsEndWith closing(window);
    return request();
}

// The result has three states: true for a code sent, false for a failed send, and no value when
// another request was running, the wait was ended or the controller is gone. On no value the
// callers leave everything as it is.
std::optional<bool> LoginViewController::resendVerificationCode()
{
    if (mValidatorObj->isTwoStepRequestRunning())
        return std::nullopt;
    mTwoStepWindow->twoFactorSuccessMessageLabel->hide();
    mTwoStepWindow->twoFactorInfoLabel->hide();
    // Stopped before the request, so the old code cannot expire in the middle of the wait and
    // switch the window to its expired state.
    mCountdown->stop();
    disable2FAControls();
    const QPointer<LoginViewController> self(this);
    const bool sent = askTwoStep(mTwoStepWindow, [this] { return mValidatorObj->checkFor2FAEnabled(); });
    if (!self || mValidatorObj->wasWaitEnded())
        return std::nullopt;
    // Only a code that was sent starts a new period. After a failure the countdown stays stopped
    // and the controls stay locked until the caller decides.
    if (sent) {
        postClickHereToResend();
        setupTwoFactorComponents();
    }
    return sent;
}

void LoginViewController::postClickHereToResend()
{
    OVVerificationCodeAnimatedTextfield *label = mTwoStepWindow->twoFactorSuccessMessageLabel;
    // The same label carries errors in red, so the colour has to be set back for good news.
    SignInControls::setTextColour(label, Qt::black);
    label->show();
    label->setAnimatedText(localized(kCodeSent));
}

void LoginViewController::resendOnCodeExpiry(bool resendNow)
{
    TwoStepVerificationWindow *w = mTwoStepWindow;
    const std::optional<bool> sent = resendVerificationCode();
    if (!sent)
        return;
    if (!*sent) {
        // This call ends by unlocking the controls, which is why an expired code has them locked
        // again after it and not before.
        showVerificatoinCodeError(localized(kCodeNotSent));
        if (resendNow) {
            // The code has expired: nothing but Cancel can help now.
            disable2FAControls();
            // Locking also shows the progress indicator and disables Cancel; neither fits here, as
            // no request is running and Cancel must work.
            w->twoFactorAuthProgressInd->hide();
            w->twoFactorAuthCancelBtn->setEnabled(true);
            return;
        }
    }
    enable2FAControls();
    w->twoFactorAuthCancelBtn->setEnabled(true);
}

void LoginViewController::receiveVerificationCodeByEmailAction()
{
    if (mValidatorObj->isTwoStepRequestRunning())
        return;
    TwoStepVerificationWindow *w = mTwoStepWindow;
    // Disabled for the length of the request; a failure enables it again below, while a success
    // hides it.
    w->receiveCodeByEmail->setEnabled(false);
    w->twoFactorAuthTextfield->clear();
    setupTwoFactorComponents();
    // Set before the request so that it is in force while the request runs. After a success it
    // stays set until a code is verified, the window is cancelled or closed, or the view is opened
    // again.
    mValidatorObj->updateIsAlterEmail(true);
    const QPointer<LoginViewController> self(this);
    // The code controls stay enabled during this wait, unlike in a resend. The handlers for
    // verifying and resending turn back while a request is running.
    const bool sent = askTwoStep(w, [this] { return mValidatorObj->checkFor2FAEnabled(); });
    if (!self || mValidatorObj->wasWaitEnded())
        return;
    if (sent) {
        w->phoneOTPEmailAddessLabel->hide();
        w->receiveCodeByEmail->hide();
        return;
    }
    // The countdown was started before the request, so a failed send has to stop it: there is no
    // new code for it to time. The offer is then put back so that the user can try again.
    mCountdown->stop();
    showVerificatoinCodeError(localized(kCodeNotSent));
    w->phoneOTPEmailAddessLabel->show();
    w->receiveCodeByEmail->show();
    w->receiveCodeByEmail->setEnabled(true);
    mValidatorObj->updateIsAlterEmail(false);
}

void LoginViewController::trustThisDeviceAction(bool checked)
{
    // Unticking needs no consent. It also happens in code, when setupTwoFactorComponents clears
    // the box, and must not raise the question then.
    if (!checked)
        return;
    const QString question = localized(
        "On adding this computer as a trusted device you will not be prompted for two-factor authentication while "
        "logging in to the desktop application on this computer. Orvane does not recommend to use this option.\n\nIf "
        "using trusted device, in case the computer is lost/stolen, log in to Orvane via web and delete/block the "
        "computer. Also, unlink the device from web if sync is enabled in the machine.\n");
    // Without a delegate nobody can be asked, and the answer counts as Cancel: the device does not
    // become trusted by default.
    const qint64 answer = mDelegate ? mDelegate->askUser(question, {localized("Continue"), localized("Cancel")})
                                    : AlertAnswer::kSecondButton;
    // The answer sets the box: no second question.
    const QSignalBlocker answering(mTwoStepWindow->trustThisDeivceCheckbox);
    // Only the first button, Continue, keeps the tick; any other answer removes it.
    mTwoStepWindow->trustThisDeivceCheckbox->setChecked(answer == AlertAnswer::kFirstButton);
}

void LoginViewController::cancelTwoFactorAuth()
{
    // Takes the same steps as twoStepWindowWillClose does for this window, so Cancel and the
    // window's close both stop the countdown, drop the e-mail choice and bring the form back.
    mValidatorObj->updateIsAlterEmail(false);
    mCountdown->stop();
    mTwoStepWindow->hide();
    showLoginUIOnCancel();
    mTwoStepWindow->twoFactorErrorLabel->clear();
}

void LoginViewController::submitOneTimeCode()
{
    if (mValidatorObj->isTwoStepRequestRunning())
        return;
    // Follows the same course as verifyTwoFactorAuth and uses the same validator call, but has no
    // countdown to mind and stores no trust choice.
    OneTimeCodeWindow *w = mOneTimeWindow;
    w->oneTimeCodeErrorLabel->clear();
    w->oneTimeCodeErrorLabel->hide();
    const QString code = w->oneTimeCodeVerificationTextfield->text();
    if (code.isEmpty()) {
        wrongOneTimeVerificationCode(localized(kCodeEmpty));
        return;
    }
    disable2FAControls();
    const QPointer<LoginViewController> self(this);
    const bool accepted = askTwoStep(w, [this, code] { return mValidatorObj->validateOTPCode(code); });
    if (!self || mValidatorObj->wasWaitEnded())
        return;
    // A rejected code unlocks the controls through the error method. After an accepted one they
    // are not unlocked here; showTwoFactorOnetimeCodeView does that at the next opening.
    if (accepted)
        loginValidationSuccessful(mUserDetailsForVerifyCode);
    else
        wrongOneTimeVerificationCode(mTwoFactorErrorText);
}

void LoginViewController::cancelOneTimeCode()
{
    if (mOneTimeWindow->isVisible())
        mOneTimeWindow->hide();
    showLoginUIOnCancel();
}

void LoginViewController::twoStepWindowWillClose(bool codeWindow)
{
    if (codeWindow) {
        mValidatorObj->updateIsAlterEmail(false);
        mCountdown->stop();
    }
    // A close that follows a successful sign-in must not bring the form back or clear its fields.
    if (!mIsFromLoginSuccess)
        showLoginUIOnCancel();
}

void LoginViewController::showLoginUIOnCancel()
{
    enableUIForLogin();
    // Passwords are cleared on every form, not just the current one, so the second step cannot be
    // abandoned and the sign-in repeated without typing the password again.
    for (SignInFormView *form : forms())
        form->password->clear();
    // Stored details or a completed login mean the user is already known, so the name field is
    // left alone. Otherwise the form is made ready for any user.
    const bool detailsHere =
        !platform::PropertyList::readDictionary(OVSupportFileManager::ovFileManager()->pathForApplicationFile(36)).isEmpty();
    if (detailsHere || (mDelegate && mDelegate->isLoginCompleted()))
        return;
    mForm->diffUserButton->hide();
    QLineEdit *name = currentForm()->userName;
    name->setEnabled(true);
    // With type 4 the name stays in the field; with other types the user starts from an empty one.
    if (mValidatorObj->twoStepVerificationType() != 4)
        name->clear();
    name->setPlaceholderText(HCLocalizedString(QStringLiteral("Enter username / email")));
    name->setFocus();
}

void LoginViewController::closeTwoStepWindowsOnSuccess()
{
    // Set around the hiding, so that a closing notice sent meanwhile does not make
    // twoStepWindowWillClose return to the login form. It must be reset afterwards, or later
    // closes would not bring the form back either.
    mIsFromLoginSuccess = true;
    // The casts give both pointers the common type that the list needs. Either may be null.
    for (QDialog *window : {static_cast<QDialog *>(mTwoStepWindow.data()), static_cast<QDialog *>(mOneTimeWindow.data())}) {
        if (window && window->isVisible())
            window->hide();
    }
    if (mCountdown)
        mCountdown->stop();
    mIsFromLoginSuccess = false;
}

// --- Messages and controls ---

void LoginViewController::updateTitleAndSubTitle(const QString &title, const QString &subTitle)
{
    view();
    const int type = mValidatorObj->twoStepVerificationType();
    // Other types have no destination to show, so the labels keep their text.
    if (type != 1 && type != 2)
        return;
    // Type 1 treats the subtitle as an e-mail address and masks it; type 2 shows it exactly as it
    // was passed in.
    const QString destination = type == 1 ? maskedEmailDestination(subTitle) : subTitle;
    QLabel *label = mTwoStepWindow->twoFactorTitleLbael;
    QFont bold = label->font();
    bold.setBold(true);
    bold.setPointSizeF(15);
    label->setFont(bold);
    // The destination is data, so characters such as "<" must appear as they are and not be read
    // as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(destination);
    mTwoStepWindow->twoFactorMessageLabel->setText(title);
}

void LoginViewController::showVerificatoinCodeError(const QString &message)
{
    view();
    trace(QStringLiteral(" --  showVerificatoinCodeError entry : errorMessage:%1 --").arg(message));
    // Written to the labels of both windows, so the caller need not know which one is open.
    for (OVVerificationCodeAnimatedTextfield *label :
         {mTwoStepWindow->twoFactorSuccessMessageLabel, mOneTimeWindow->oneTimeCodeErrorLabel}) {
        SignInControls::setTextColour(label, Qt::red);
        label->show();
        label->setAnimatedText(message);
    }
    // Comes after the message is set, because enable2FAControls looks at the label's text to
    // decide on the info label and "click here".
    enable2FAControls();
    trace(QStringLiteral(" --  showVerificatoinCodeError exit --"));
}

void LoginViewController::wrongVerificationCode(const QString &message)
{
    // For the first window only. The typed code stays in the field, so the user can correct it.
    OVVerificationCodeAnimatedTextfield *label = mTwoStepWindow->twoFactorSuccessMessageLabel;
    SignInControls::setTextColour(label, Qt::red);
    label->show();
    label->setAnimatedText(message);
    enable2FAControls();
}

void LoginViewController::wrongOneTimeVerificationCode(const QString &message)
{
    // The counterpart for the one-time window; the other window's message is left as it is.
    OVVerificationCodeAnimatedTextfield *label = mOneTimeWindow->oneTimeCodeErrorLabel;
    SignInControls::setTextColour(label, Qt::red);
    label->show();
    label->setAnimatedText(message);
    enable2FAControls();
}

void LoginViewController::disable2FAControls()
{
    // Locks both windows, whichever one made the request. The resend and e-mail buttons are not in
    // the list; their handlers turn back while a request is running. Cancel is locked too, but
    // closing the window still ends the wait through askTwoStep.
    TwoStepVerificationWindow *w = mTwoStepWindow;
    OneTimeCodeWindow *o = mOneTimeWindow;
    w->twoFactorAuthProgressInd->show();
    o->oneTimeCodeProgessInd->show();
    for (QWidget *control : std::initializer_list<QWidget *>{w->twoFactorAuthVerifyBtn, w->twoFactorAuthCancelBtn,
                                                              o->oneTimeCodeAuthCancelBtn, w->twoFactorAuthTextfield,
                                                              o->oneTimeCodeVerificationTextfield, w->clickHereTopButton,
                                                              o->oneTimeCodeAuthSubmitCodeBtn})
        control->setEnabled(false);
}

void LoginViewController::enable2FAControls()
{
    view();
    TwoStepVerificationWindow *w = mTwoStepWindow;
    OneTimeCodeWindow *o = mOneTimeWindow;
    w->twoFactorAuthProgressInd->hide();
    o->oneTimeCodeProgessInd->hide();
    for (QWidget *control : std::initializer_list<QWidget *>{o->oneTimeCodeAuthSubmitCodeBtn, w->twoFactorAuthCancelBtn,
                                                              o->oneTimeCodeAuthCancelBtn, w->twoFactorAuthTextfield,
                                                              o->oneTimeCodeVerificationTextfield, w->twoFactorAuthVerifyBtn})
        control->setEnabled(true);
    // A message takes the place of the info label. With an error or a "sent" text present, quiet
    // is false, so the info label is hidden and "click here" disabled; with an empty text both
    // return.
    const bool quiet = w->twoFactorSuccessMessageLabel->text().isEmpty();
    w->clickHereTopButton->setEnabled(quiet);
    w->twoFactorInfoLabel->setVisible(quiet);
}

// --- Appearance ---

void LoginViewController::setButtonsForVerificationView()
{
    styleFilledButton(mTwoStepWindow->twoFactorAuthVerifyBtn, QStringLiteral("Verify"), 14);
    styleFilledButton(mTwoStepWindow->resendCodeBtn, QStringLiteral("Your verification code has expired! Resend Now!"), 16, true);
    styleCancelButton(mTwoStepWindow->twoFactorAuthCancelBtn);
    // Set separately, since styleCancelButton is given no text, unlike styleFilledButton.
    mTwoStepWindow->twoFactorAuthCancelBtn->setText(localized("Cancel"));
}

void LoginViewController::setButtonsForOnetimeCodeView()
{
    styleFilledButton(mOneTimeWindow->oneTimeCodeAuthSubmitCodeBtn, QStringLiteral("Submit Code"), 14);
    styleCancelButton(mOneTimeWindow->oneTimeCodeAuthCancelBtn);
    mOneTimeWindow->oneTimeCodeAuthCancelBtn->setText(localized("Cancel"));
}

void LoginViewController::setupReceviveCodeByEmailText()
{
    QLabel *label = mTwoStepWindow->phoneOTPEmailAddessLabel;
    label->setTextFormat(Qt::RichText);
    // The translated parts are escaped because the label reads rich text: an "&" or "<" in a
    // translation shows as that character. The three values are filled in by one arg() call, so a
    // "%2" inside one of them is not taken for a placeholder.
    label->setText(QStringLiteral("<span style=\"color:%1\">%2</span> %3")
                       .arg(SignInColors::color(Role::LinkTitle).name(), localized("Receive verification code").toHtmlEscaped(),
                            localized("via email address").toHtmlEscaped()));
    mTwoStepWindow->receiveCodeByEmail->setText(localized("Send"));
}
