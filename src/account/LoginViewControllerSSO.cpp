/*
 * Runs a single sign-on and switches between that form and the normal one. performSSOLogin() asks
 * the server for a token URL, opens it in the browser and starts mSSOPoll, whose ticks call
 * getUserPassWord() until the server hands out the password for performLogin(), or the attempt
 * fails through endSSOAttempt(). Requests wait in nested event loops, so the controller can be
 * destroyed or the attempt replaced during a wait; mSSORequestRunning, a guarded pointer and the
 * tick count protect against that. The switching methods keep the ordinary and the thin-client
 * copy of each form in step.
 */
#include "account/LoginViewController.h"

#include "account/SignInControls.h"
#include "account/CredentialFieldEncoder.h"
#include "account/DirectRequest.h"
#include "account/LoginValidator.h"
#include "account/TokenPoll.h"
#include "account/SignInTabs.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/ProxyGate.h"
#include "foundation/net/ScriptController.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityCrypto.h"
#include "platform/PropertyList.h"

#include <QFileInfo>
#include <QJsonObject>

// Single sign-on: the token URL, the browser, the poll for the account's
// password, and the switching between the single sign-on and the normal form.

namespace {

void trace(const QString &line)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(line, false);
}

QString localized(const char *text)
{
    return HCLocalizedString(QString::fromUtf8(text));
}

} // namespace

QString LoginViewController::gateRefusedText()
{
    // A failed check of the pinned root has a text of its own, which takes precedence over the
    // general one about credentials, firewall and proxy.
    const QString pinned = LoginValidator::pinnedRootFailureText();
    if (!pinned.isEmpty())
        return pinned;
    return localized("Unable to connect to server as the username/email address or password is incorrect.\n\nLogin may "
                     "also fail if the application has not been granted the necessary firewall privileges.\nIf you are "
                     "behind a proxy server, click here to set the relevant proxy server setting parameters.");
}

QString LoginViewController::ssoConnectionFailedText()
{
    return localized("Unable to connect to server as the username/email address is incorrect.\n\nLogin may also fail if "
                     "the application has not been granted the necessary firewall privileges.\nIf you are behind a "
                     "proxy server, click here to set the relevant proxy server setting parameters.");
}

std::optional<QUrl> LoginViewController::usableTokenURL(const QString &text)
{
    // The reply names where the password will be handed out: only over TLS.
    const QUrl url(text, QUrl::StrictMode);
    // Strict parsing rejects malformed text instead of repairing it. A plain http address, or one
    // without a host, gives no URL, and the caller ends the attempt.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString LoginViewController::ssoAuthParameter(const QString &userName)
{
    // The name is encrypted and then base64-encoded. If encryption fails the result is empty, and
    // the request still goes out with an empty auth value for the server to judge.
    const std::optional<QByteArray> cipher = HCUtility::AES128OperationDataKeyIv(
        HCUtility::AESEncrypt, userName.toUtf8(), HCLocalizedString(QStringLiteral("AESSingleSignOnKey")),
        HCLocalizedString(QStringLiteral("AESSingleSignOnIV")));
    return cipher ? CredentialFieldEncoder::base64WithLineBreaks(*cipher) : QString();
}

LoginViewController::Gate LoginViewController::askTrustGate()
{
    // Reduces the proxy check to three outcomes: Gone means the caller must return without
    // touching members, Open lets it go on, and any other answer counts as Closed.
    const ProxyGate::Answer answer = ProxyGate::check(this, nullptr);
    if (answer == ProxyGate::Answer::Gone)
        return Gate::Gone;
    return answer == ProxyGate::Answer::Open ? Gate::Open : Gate::Closed;
}

void LoginViewController::showSSOErrorLabels()
{
    mSSOForm->errorLabel->show();
    mThinSSOForm->errorLabel->show();
}

// The common way out for a failed attempt. The poll stops first, so no further tick can start a
// request while the error is being shown.
void LoginViewController::endSSOAttempt(const QString &message)
{
    mSSOPoll->stop();
    showSSOErrorLabels();
    loginValidationFailedWithError(message);
    updateUIForSSOLogin();
}

void LoginViewController::performSSOLogin()
{
    view();
    SSOSignInFormView *form = currentSSOForm();
    const QString name = form->userName->text().trimmed();
    if (name.isEmpty()) {
        formErrorString();
        return;
    }
    // size() counts UTF-16 units, so a character outside the basic plane, such as an emoji, counts
    // as two.
    if (name.size() > kMaxFieldLength) {
        setLabelText(form->errorLabel, HCLocalizedString(QStringLiteral("Username field can contain upto 255 characters")),
                     false);
        mForm->progress->hide();
        return;
    }
    // A request blocks in its own event loop: one attempt at a time.
    if (mSSORequestRunning)
        return;
    // Both copies get the trimmed name and are locked, so the name cannot change during the
    // attempt; getUserPassWord() reads it back from the form when the password arrives.
    for (SSOSignInFormView *copy : ssoForms()) {
        copy->userName->setText(name);
        for (QWidget *control : std::initializer_list<QWidget *>{copy->loginButton, copy->signUp, copy->nonSSOButton,
                                                                  copy->editButton, copy->rememberMe})
            control->setEnabled(false);
    }
    mSSOForm->userName->setEnabled(false);
    mThinSSOForm->userName->setReadOnly(true);
    // Anything typed into the normal forms is dropped, so an old name or password cannot be mixed
    // up with the account now signing in.
    for (SignInFormView *copy : forms()) {
        copy->userName->clear();
        copy->password->clear();
        copy->userName->setEnabled(true);
        copy->emailListBox->hide();
        copy->multipleAccountListButton->hide();
    }
    // The single sign-on names the account: an account offered for a typed
    // address is no longer chosen.
    forgetAccountChooser();
    mThinSSOForm->errorLabel->clear();
    mThinSSOForm->errorLabel->hide();
    mThinSSOForm->progress->show();
    // Stops a poll left from an earlier attempt. It also hides the progress indicator of mSSOForm,
    // which is why that one is shown only further down.
    resetSSOLoginFame();
    setIsSSOUser(true);
    mSSOForm->errorLabel->clear();
    mSSOForm->errorLabel->hide();
    mSSOForm->progress->show();

    const QString auth = ssoAuthParameter(name);
    // Both values are escaped, since base64 can contain plus signs and slashes that mean something
    // else in a query. They are filled in by a single arg() call, so a percent escape inside the
    // name is not mistaken for a placeholder.
    const QUrl url = ScriptController::hostURL(
        QStringLiteral("RestApplicationHostURL"),
        QStringLiteral("/sso/token?username=%1&from=desktop&auth=%2")
            .arg(TextExtensions::stringByAddingRFC3875PercentEscapesUsingEncodingForKey(name),
                 TextExtensions::stringByAddingRFC3875PercentEscapesUsingEncodingForKey(auth)));
    // Set before the gate and not just before the request, because the gate can already take
    // input, and a second click would otherwise start another attempt.
    mSSORequestRunning = true;
    const Gate gate = askTrustGate();
    if (gate == Gate::Gone)
        return;
    if (gate == Gate::Closed) {
        mSSORequestRunning = false;
        trace(QStringLiteral("Proxy Failure: sso login script failed"));
        endSSOAttempt(gateRefusedText());
        return;
    }
    URLRequest request;
    request.url = url;
    request.method = "GET";
    const QPointer<LoginViewController> self(this);
    const DirectRequest::Result result = DirectRequest::send(request, true, RequestAttempt::Wait::TakesInput);
    if (!self)
        return;
    mSSORequestRunning = false;
    // The application is closing: the attempt ends here, without a word.
    if (result.error && result.error->waitEnded)
        return;
    // Only a failure without a body ends here. An error reply that carries a body goes on to the
    // JSON step, so that the server's own message can be shown.
    if (result.failedWithoutBody()) {
        endSSOAttempt(ssoConnectionFailedText());
        return;
    }
    const std::optional<QJsonObject> json = result.json();
    if (!json) {
        trace(QStringLiteral("Error while getting SSO token URL:%1").arg(result.body.isEmpty() ? QStringLiteral("no reply")
                                                                                                : QStringLiteral("not JSON")));
        endSSOAttempt(ssoConnectionFailedText());
        return;
    }
    // toInt() gives 0 for a missing code and for one sent as text, so only the JSON number 200
    // passes. The server's message is put into the error text if there is one; otherwise the
    // general text is used.
    if (json->value(QStringLiteral("code")).toInt() != 200) {
        const QString message = json->value(QStringLiteral("message")).toString();
        endSSOAttempt(message.isEmpty() ? ssoConnectionFailedText()
                                        : TextFormat::fill(localized("Unable to connect to server. Reason: %@"), {message}));
        return;
    }
    const QString tokenText = json->value(QStringLiteral("result")).toObject().value(QStringLiteral("token_url")).toString();
    trace(QStringLiteral("SSO recieved token URL"));
    const std::optional<QUrl> token = usableTokenURL(tokenText);
    if (!token) {
        endSSOAttempt(ssoConnectionFailedText());
        return;
    }
    openURL(*token);
    // The URL is copied into the callback because token is a local that is gone when the first
    // tick arrives. The browser is opened first, as the user has to sign in there before a poll
    // can succeed.
    mSSOPoll->start([this, tokenURL = *token](qint64 tick) { getUserPassWord(tokenURL, tick); });
}

void LoginViewController::getUserPassWord(const QUrl &tokenURL, qint64 tick)
{
    trace(QStringLiteral("SSO Retry for getting credentials:%1").arg(tick - 1));
    // The upper limit for replies that decide nothing, such as an empty body, which return below
    // and leave the poll running.
    if (tick > kMaxPolls) {
        trace(QStringLiteral("SSO exceeded retry:%1").arg(tick - 1));
        endSSOAttempt(ssoConnectionFailedText());
        return;
    }
    // The gate is asked again on each poll, as the connection may change while the user is busy in
    // the browser.
    const Gate gate = askTrustGate();
    if (gate == Gate::Gone)
        return;
    if (gate == Gate::Closed) {
        trace(QStringLiteral("Proxy Failure: sso login script failed"));
        endSSOAttempt(gateRefusedText());
        return;
    }
    const QPointer<LoginViewController> self(this);
    const DirectRequest::Result result =
        DirectRequest::send(URLRequest::formRequest(tokenURL, QByteArray()), false, RequestAttempt::Wait::TakesInput);
    // The window took input meanwhile: an attempt stopped or started again
    // during the wait (its ticks counted anew) takes nothing from its reply.
    if (!self || !mSSOPoll->isRunning() || mSSOPoll->ticks() != tick)
        return;
    if (result.error && result.error->waitEnded) {
        mSSOPoll->stop();
        return;
    }
    if (result.failedWithoutBody()) {
        trace(QStringLiteral("Error while getting SSO credentials:%1").arg(result.error->localizedDescription));
        endSSOAttempt(ssoConnectionFailedText());
        return;
    }
    // An empty reply means there is no result yet: the poll goes on and the next tick asks again.
    if (result.body.isEmpty())
        return;
    const std::optional<QJsonObject> json = result.json();
    if (!json) {
        trace(QStringLiteral("Error while getting SSO credentials:%1").arg(QStringLiteral("not JSON")));
        endSSOAttempt(ssoConnectionFailedText());
        return;
    }
    trace(QStringLiteral("SSO poll reply: %1").arg(DirectRequest::traceText(result.body)));
    const QString message = json->value(QStringLiteral("message")).toString();
    // Both signs of success are required. A reply with SUCCESS but another code falls through to
    // the error handling below.
    if (message == QLatin1String("SUCCESS") && json->value(QStringLiteral("code")).toInt() == 200) {
        trace(QStringLiteral("Success response while getting SSO credentials"));
        // The password comes from the nested result object, the name from the locked form field;
        // loginType marks the sign-in as single sign-on for performLogin().
        const QVariantMap credentials{
            {QStringLiteral("username"), currentSSOForm()->userName->text()},
            {QStringLiteral("password"), json->value(QStringLiteral("result")).toObject().value(QStringLiteral("secret")).toString()},
            {QStringLiteral("loginType"), QStringLiteral("sso")}};
        // Stopped before signing in, so that no tick asks for the password again while
        // performLogin() is at work.
        mSSOPoll->stop();
        performLogin(credentials);
        return;
    }
    // Going through a variant accepts the number 400 as well as the text "400"; a missing
    // error_code becomes 0.
    const int errorCode = json->value(QStringLiteral("error_code")).toVariant().toInt();
    if (errorCode == 400) {
        trace(message);
        endSSOAttempt(message.isEmpty() ? ssoConnectionFailedText() : message);
        return;
    }
    // With error code 0 the poll goes on until the last tick, then ends with the server's message.
    // If kMaxPolls were 10, tick 9 would return here and tick 10 would end the attempt. Another
    // non-zero code, say 500, returns even on tick 10 and is left to the limit check at the top.
    if (errorCode != 0 || tick < kMaxPolls)
        return;
    trace(message);
    endSSOAttempt(message.isEmpty() ? ssoConnectionFailedText() : message);
}

qint64 LoginViewController::retryForSSOLogin() const
{
    return mSSOPoll->ticks();
}

TokenPoll *LoginViewController::ssoLoginTimer() const
{
    return mSSOPoll;
}

void LoginViewController::resetSSOLoginFame()
{
    mSSOForm->errorLabel->clear();
    mSSOForm->errorLabel->hide();
    mSSOForm->preferences->hide();
    // Stopping here also cancels a poll that is waiting for its reply: getUserPassWord() finds the
    // poll stopped, or its ticks counted anew, and drops what it received.
    mSSOPoll->stop();
    mSSOForm->progress->hide();
}

void LoginViewController::formErrorString()
{
    SSOSignInFormView *form = currentSSOForm();
    const QString site = webSiteHost();
    const QString base = HCLocalizedString(QStringLiteral("WebApplicationHostURL"));
    // The label text is markup because of the link, so the address and the site name are escaped
    // before they are put in.
    setLabelText(form->errorLabel,
                 QStringLiteral("Enter your Orvane username/email address. If you do not have an account, visit ").toHtmlEscaped()
                     + QStringLiteral("<a href=\"%1\">%2</a>").arg(base.toHtmlEscaped(), (QStringLiteral(" ") + site).toHtmlEscaped())
                     + QStringLiteral(" to subscribe."),
                 true);
}

void LoginViewController::showSSOLoginFailedMessage()
{
    // Lower-cased once, so that the lower-case phrases below match however the message is
    // capitalised. They cover English, German, Spanish and French wordings.
    const QString text = mSSOForm->errorLabel->text().toLower();
    static const char *const kProxyWords[] = {"proxy settings", "proxy-einstellungen", "configuración del proxy",
                                              "configuración de proxy", "paramètres du proxy"};
    bool proxy = false;
    for (const char *word : kProxyWords)
        proxy = proxy || text.contains(QString::fromUtf8(word));
    // The message text itself decides whether the preferences button is offered. If neither test
    // matches, the buttons stay as they were.
    if (proxy) {
        mSSOForm->preferences->show();
    } else if (mThinSSOForm->errorLabel->text().contains(QLatin1String("click here"), Qt::CaseInsensitive)) {
        mSSOForm->preferences->hide();
        mThinSSOForm->preferences->hide();
    }
    // Undoes the lock that performSSOLogin() put on these controls. The name fields are not
    // unlocked in this loop.
    for (SSOSignInFormView *form : ssoForms()) {
        for (QWidget *control : std::initializer_list<QWidget *>{form->loginButton, form->signUp, form->nonSSOButton,
                                                                  form->rememberMe, form->editButton})
            control->setEnabled(true);
        form->editButton->hide();
        form->progress->hide();
    }
    mForm->loginButton->setEnabled(true);
    mForm->googleSignIn->setEnabled(true);
    // The remembered login type selects which logout message is looked for: the one about a
    // replaced computer for single sign-on, the one about a deleted computer otherwise.
    const bool rememberedSSO = rememberedSignInIsSSO();
    const QString replaced = rememberedSSO
                                 ? QStringLiteral("You have been logged out as this computer has been replaced by another computer")
                                 : QStringLiteral("You have been logged out as this computer has been deleted");
    if (mSSOForm->errorLabel->text().contains(replaced)) {
        // Has to follow the loop above, which hides this button on both forms. The name is locked
        // again, and the edit button becomes the way to another account:
        // editSSOUserTextFieldButton() acts only on a disabled field that holds a name.
        mSSOForm->editButton->show();
        mSSOForm->userName->setEnabled(false);
    }
}

// --- Switching between the forms ---

void LoginViewController::showSSOLoginView(bool show)
{
    Q_UNUSED(show);
    view();
    mIsSSOLoginBtnPressd = true;
    mIsLoginThroughGoogle = false;
    // During an automatic sign-in only the two flags change and no window appears.
    if (!mIsAutoLogin)
        showSSOLoginWindow();
}

void LoginViewController::showSSOLoginWindow()
{
    trace(QStringLiteral(" --  DisconnectAccount: showSSOLoginWindow method called : 16161616  --"));
    if (mIsThinClient) {
        mValidatorObj->setIsMapped(false);
        mThinForm->switchUserButton->hide();
        mThinLoginWindow->hide();
        // Centred only when it is about to appear, so a window the user has moved stays where it
        // is.
        if (!mThinSSOLoginWindow->isVisible()) {
            SignInControls::centreOnScreen(mThinSSOLoginWindow);
        }
        mThinSSOLoginWindow->show();
        mThinSSOLoginWindow->raise();
        mThinSSOLoginWindow->activateWindow();
        return;
    }
    mSSOForm->errorLabel->clear();
    if (SignInTabs *tabs = mDelegate ? mDelegate->signInTabs() : nullptr) {
        tabs->setLoginContainerContent(mSSOForm);
        tabs->mLoginContainerView()->show();
    }
    trace(QStringLiteral("Login:show sso login window"));
    // isHidden() reports an explicit hide, even while the surrounding window is not on screen,
    // which isVisible() would not tell apart. If either button is offered, the focus is left
    // alone.
    if (mSSOForm->multipleAccountListButton->isHidden() && mSSOForm->editButton->isHidden())
        mSSOForm->userName->setFocus();
    // showOrvaneLoginWindow() sets this flag on its way to the delegate's login window; as long as
    // it holds, the name field is locked here.
    if (mShouldShowLoginWindow)
        mSSOForm->userName->setEnabled(false);
}

void LoginViewController::showSSOLoginViewWhenDisconneted()
{
    trace(QStringLiteral(" --  DisconnectAccount: showSSOLoginViewWhenDisconneted method called : 15151515  --"));
    // The tabs and the delegate are put into the signed-out state before the form appears. This
    // also happens during an automatic sign-in, when only the form is held back.
    if (mDelegate) {
        mDelegate->setTabViewControllerItems(true);
        if (SignInTabs *tabs = mDelegate->signInTabs()) {
            tabs->mLoginContainerView()->show();
            tabs->setIsLoggedIn(false);
        }
        mDelegate->setIsLoginCompleted(false);
    }
    if (!mIsAutoLogin)
        showSSOLoginWindow();
    trace(QStringLiteral("Login:show sso view when disonnected"));
}

bool LoginViewController::shownNameIsSSOAccount(const QString &trimmed, QString *user) const
{
    bool readable = false;
    const QVariantMap remembered = platform::PropertyList::readDictionary(
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(52), &readable);
    // A readable file outweighs the state in memory: its LoginTypeSSO decides even if mIsSSOUser
    // says otherwise. The name is taken from OrvaneUsername, then from Username, and may stay
    // empty. Without the file, the trimmed name and mIsSSOUser are used. The user pointer is
    // written in both cases, so it must not be null.
    if (readable) {
        *user = remembered.value(QStringLiteral("OrvaneUsername")).toString();
        if (user->isEmpty())
            *user = remembered.value(QStringLiteral("Username")).toString();
        return remembered.value(QStringLiteral("LoginTypeSSO")).toInt() != 0;
    }
    *user = trimmed;
    return mIsSSOUser;
}

bool LoginViewController::confirmAccountSwitch()
{
    const QString question =
        TextFormat::fill(localized("If you switch to another %@ account on this computer, you will lose all your scheduled backup jobs. "
                                   "\n\nAre you sure you want to switch your account?"),
                         {HCLocalizedString(QStringLiteral("ApplicationName"))});
    // Yes has to stay first in the list, since the first button is what counts as consent. Without
    // a delegate nobody can be asked, and the answer is no.
    return mDelegate && mDelegate->askUser(question, {localized("Yes"), localized("No")}) == AlertAnswer::kFirstButton;
}

void LoginViewController::showOrvaneLoginWindow(bool fromButton)
{
    trace(QStringLiteral(" --  showOrvaneLoginWindow method called entry --"));
    view();
    mForm->switchUserButton->hide();
    updateUIForLoginWindow();
    mForm->errorLabel->clear();
    SSOSignInFormView *form = currentSSOForm();
    if (mIsThinClient)
        mThinForm->preferences->hide();
    // Read from the form of the current mode and copied to both, so the two copies agree before
    // any decision is taken.
    const QString name = form->userName->text().trimmed();
    for (SSOSignInFormView *copy : ssoForms())
        copy->userName->setText(name);
    // A name in a disabled field stands for an account in use. A field that is only read-only is
    // still enabled and does not count.
    const bool signedInShown = !name.isEmpty() && !form->userName->isEnabled();
    QString user;
    // The file is consulted only for a button press. A locked name with no button press, or one
    // that is not a single sign-on account, matches neither branch, and only the focus is set.
    if (fromButton && shownNameIsSSOAccount(name, &user)) {
        if (signedInShown) {
            // Asked before the single sign-on fields are emptied, so declining leaves the shown
            // name in place.
            if (!confirmAccountSwitch()) {
                mIsDiffUserLoginFlag = false;
                return;
            }
            mIsDiffUserLoginFlag = true;
            // The previous account's name is kept here, because the fields that show it are
            // cleared just below.
            mLastLoggedInUserName = user;
        }
        if (mIsThinClient) {
            setOrvaneLoginWindow();
        } else if (SignInTabs *tabs = mDelegate ? mDelegate->signInTabs() : nullptr) {
            tabs->setLoginContainerContent(mForm);
            tabs->mLoginContainerView()->show();
        }
        for (SSOSignInFormView *copy : ssoForms()) {
            copy->userName->clear();
            copy->userName->setEnabled(true);
            copy->userName->setReadOnly(false);
            copy->editButton->hide();
            copy->multipleAccountListButton->hide();
        }
    } else if (!signedInShown) {
        if (mForm->userName->text().isEmpty() && mForm->userName->isEnabled()) {
            mForm->ssoButton->show();
            mForm->ssoArrow->show();
            mForm->emailListBox->hide();
            mForm->multipleAccountListButton->hide();
        }
        if (mIsThinClient) {
            mThinSSOForm->userName->clear();
            setOrvaneLoginWindow();
        } else if (mDelegate) {
            if (SignInTabs *tabs = mDelegate->signInTabs()) {
                tabs->mLoginContainerView()->show();
                tabs->setIsLoggedIn(false);
            }
            // Set before the delegate is called, so that the flag already holds while
            // setLoginWindow() runs.
            mShouldShowLoginWindow = true;
            mDelegate->setLoginWindow();
        }
        mSSOForm->userName->clear();
    }
    focusFirstField();
    trace(QStringLiteral(" --  showOrvaneLoginWindow method called exit --"));
}

// Brings both copies of the normal form back to an empty, editable state. Any typed name or
// password is lost, so callers must read what they need beforehand.
void LoginViewController::updateUIForLoginWindow()
{
    mIsSSOLoginBtnPressd = false;
    for (SignInFormView *form : forms()) {
        form->userName->setReadOnly(false);
        form->userName->setEnabled(true);
        form->userName->clear();
        form->userName->setPlaceholderText(HCLocalizedString(QStringLiteral("Enter username / email")));
        form->password->clear();
        form->password->setPlaceholderText(HCLocalizedString(QStringLiteral("Enter password")));
        form->emailListBox->hide();
        form->diffUserButton->hide();
        form->ssoButton->show();
        form->ssoArrow->show();
    }
    currentForm()->userName->setFocus();
}

void LoginViewController::setOrvaneLoginWindow()
{
    mThinForm->errorLabel->clear();
    // The error label is cleared in either mode; the windows below are used by a thin client only.
    if (!mIsThinClient)
        return;
    mThinSSOLoginWindow->hide();
    SignInControls::centreOnScreen(mThinLoginWindow);
    mThinLoginWindow->show();
    mThinLoginWindow->raise();
    mThinLoginWindow->activateWindow();
}

void LoginViewController::editSSOUserTextFieldButton(bool fromButton)
{
    if (!fromButton)
        return;
    SSOSignInFormView *form = currentSSOForm();
    const QString name = form->userName->text().trimmed();
    QString user;
    // If the remembered sign-in is not single sign-on, the button has no effect, whatever the
    // field shows.
    if (!shownNameIsSSOAccount(name, &user))
        return;
    // Only a locked, non-empty name needs this step; an enabled field can simply be typed into.
    if (name.isEmpty() || form->userName->isEnabled())
        return;
    if (!confirmAccountSwitch()) {
        mIsDiffUserLoginFlag = false;
        return;
    }
    mIsDiffUserLoginFlag = true;
    mLastLoggedInUserName = user;
    // Runs only after consent. Both copies are unlocked as well as emptied, since the lock may be
    // a disabled field or a read-only one.
    for (SSOSignInFormView *copy : ssoForms()) {
        copy->editButton->hide();
        copy->userName->setEnabled(true);
        copy->userName->setReadOnly(false);
        copy->userName->clear();
    }
    // Works only because the loop above has enabled the field; a disabled one would not take the
    // focus.
    form->userName->setFocus();
    mForm->switchUserButton->hide();
    stopIntractiveProcess();
}

void LoginViewController::loginHelpAction(int tag)
{
    struct Page {
        int tag;
        const char *normal;
        const char *thinClient;
    };
    // Each tag has one path for the normal client and one for the thin client. Tag 555 opens
    // /help/Mac/sign_in normally and /help/mac/login on a thin client. Tag 777 has no normal page,
    // so there it opens nothing, as does a tag that is not listed.
    static const Page kPages[] = {
        {555, "/help/Mac/sign_in", "/help/mac/login"},
        {666, "/help/Mac/single_sign_on", "/help/mac-thin/sso_login"},
        {777, nullptr, "/help/mac-thin/encryption"},
    };
    for (const Page &page : kPages) {
        if (page.tag != tag)
            continue;
        const char *path = mIsThinClient ? page.thinClient : page.normal;
        if (path)
            openPage(QString::fromLatin1(path));
        return;
    }
}
