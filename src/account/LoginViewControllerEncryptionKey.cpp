/*
 * Settles which encryption key a signed-in account uses, through a configuration screen and a key
 * entry screen. Each screen has two copies, one for the tab area and one in a thin client window:
 * mIsThinClient picks the copy that is read, while resets usually touch both. By the time of the
 * hand-over, mUserDetails holds the encrypted key under "pvtkey" and mAccountDetails the kind
 * under "EncType". Configuration first asks the validator, and mConfiguredEncType carries the
 * choice until the success method runs; key entry goes straight on. Both paths stop the earlier
 * user, try a device check, and hand over to the delegate themselves only if that check did not
 * start.
 */
#include "account/LoginViewController.h"

#include "account/EncryptionKeyRules.h"
#include "account/LoginValidator.h"
#include "account/SSOSignInFormView.h"
#include "account/SignInControls.h"
#include "account/SignInFormView.h"
#include "account/SignInTabs.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/log/HCBackupProgressLogger.h"

// The account's encryption key after a sign-in: the choice of a default or
// private key for an account not configured yet, and the private key typed
// when this computer does not hold it.

namespace {

void trace(const QString &line)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(line, false);
}

void setBusy(QProgressBar *progress, bool busy)
{
    progress->setVisible(busy);
}

} // namespace

// Needs all four views in place and should run once: these connections are not unique, so a second
// run would make one click configure the account twice.
void LoginViewController::buildKeyViews()
{
    for (ConfigurationKeyView *view : {mConfigurationView.data(), mThinConfigurationView.data()}) {
        connect(view->keyButton, &QButtonGroup::idClicked, this, &LoginViewController::setAccountType);
        connect(view->continueButton, &QPushButton::clicked, this, &LoginViewController::configureAccount);
    }
    for (KeyEntryView *view : {mKeyEntryView.data(), mThinKeyEntryView.data()}) {
        connect(view->continueButton, &QPushButton::clicked, this, &LoginViewController::privatekeyAcceptanceValidation);
        connect(view->privateKeyAcceptanceText, &QLineEdit::returnPressed, this,
                &LoginViewController::privatekeyAcceptanceValidation);
    }
    // The two cancels differ. The tab area copies go back to a sign-in form and may clear the
    // typed names, while the thin client copies only hide their windows and bring back the
    // floating one.
    connect(mConfigurationView->cancelButton, &QPushButton::clicked, this, &LoginViewController::closeEncryptionView);
    connect(mKeyEntryView->cancelButton, &QPushButton::clicked, this, &LoginViewController::closeEncryptionView);
    connect(mThinConfigurationView->cancelButton, &QPushButton::clicked, this,
            &LoginViewController::mThinClientCancelBtnAction);
    connect(mThinKeyEntryView->cancelButton, &QPushButton::clicked, this,
            &LoginViewController::mThinClientCancelBtnAction);
}

ConfigurationKeyView *LoginViewController::mNewConfigurationView()
{
    view();
    return mConfigurationView;
}

ConfigurationKeyView *LoginViewController::thinClientConfigurationView()
{
    view();
    return mThinConfigurationView;
}

KeyEntryView *LoginViewController::mNewEncryptionKeyView()
{
    view();
    return mKeyEntryView;
}

KeyEntryView *LoginViewController::thinClientEncryptionKeyView()
{
    view();
    return mThinKeyEntryView;
}

QWidget *LoginViewController::mThinClientConfigurationWindow()
{
    view();
    return mThinConfigurationWindow;
}

QWidget *LoginViewController::mThinClientEncryptionKeyWindow()
{
    view();
    return mThinKeyEntryWindow;
}

// Does not call view() itself, so a caller runs view() first, as configureAccount() does.
ConfigurationKeyView *LoginViewController::currentConfigurationView() const
{
    return mIsThinClient ? mThinConfigurationView : mConfigurationView;
}

KeyEntryView *LoginViewController::currentKeyEntryView() const
{
    return mIsThinClient ? mThinKeyEntryView : mKeyEntryView;
}

void LoginViewController::showInLoginBox(QWidget *content)
{
    // With no delegate or no tab area this does nothing, so the prepared content stays out of
    // sight and the caller is not told.
    if (SignInTabs *tabs = mDelegate ? mDelegate->signInTabs() : nullptr) {
        tabs->setLoginContainerContent(content);
        tabs->mLoginContainerView()->show();
    }
}

void LoginViewController::userValidationDidStart()
{
    view();
    mThinSSOForm->progress->show();
    for (SignInFormView *form : forms())
        form->progress->show();
    mSSOForm->progress->show();
}

// --- Configuration ---

void LoginViewController::showConfigurationView(bool privateKeyOnly)
{
    view();
    // Must be set before the controls are rearmed. It also outlives this call: setAccountType()
    // uses it to refuse the default key, and setConfigurationBusy() to keep that choice disabled.
    mPrivateKeyOnly = privateKeyOnly;
    for (ConfigurationKeyView *config : {mConfigurationView.data(), mThinConfigurationView.data()}) {
        config->privateKey->clear();
        config->confirmationPrivateKey->clear();
        config->defaultKeyChoice->setEnabled(!privateKeyOnly);
        config->selectKeyTag(privateKeyOnly ? ConfigurationKeyView::kPrivateKey : ConfigurationKeyView::kDefaultKey);
        config->privateKey->setEnabled(privateKeyOnly);
        config->confirmationPrivateKey->setEnabled(privateKeyOnly);
        config->errorText->clear();
    }
    // Comes after the tags are selected, because the key fields are enabled according to the
    // selected tag. It also hides the progress bar and undims the cancel button left over from an
    // earlier attempt.
    rearmConfigurationControls();
    if (mIsThinClient) {
        mThinLoginWindow->hide();
        SignInControls::centreOnScreen(mThinConfigurationWindow);
        mThinConfigurationWindow->show();
        // show() does not bring a window that is already visible to the front, hence the raise and
        // the activation.
        mThinConfigurationWindow->raise();
        mThinConfigurationWindow->activateWindow();
        return;
    }
    showInLoginBox(mConfigurationView);
}

void LoginViewController::setAccountType(int tag)
{
    view();
    // An account that must keep a private key has no default to go back to.
    if (tag == ConfigurationKeyView::kDefaultKey && mPrivateKeyOnly) {
        // The click has already reached the button group, so the private choice is selected again
        // on both copies. The key fields and their text are left alone.
        for (ConfigurationKeyView *config : {mConfigurationView.data(), mThinConfigurationView.data()})
            config->selectKeyTag(ConfigurationKeyView::kPrivateKey);
        return;
    }
    const bool privateKey = tag == ConfigurationKeyView::kPrivateKey;
    // Both copies take the same choice, but typed keys are not mirrored between them. Going to the
    // default key empties the fields, so a half-typed key does not come back when the user returns
    // to the private choice.
    for (ConfigurationKeyView *config : {mConfigurationView.data(), mThinConfigurationView.data()}) {
        config->selectKeyTag(tag);
        for (QLineEdit *field : {config->privateKey, config->confirmationPrivateKey}) {
            field->setEnabled(privateKey);
            if (!privateKey)
                field->clear();
        }
    }
    if (privateKey)
        mThinConfigurationView->privateKey->setFocus();
}

// Works out each enabled state from busy, the selected tag and mPrivateKeyOnly instead of saving
// the old state, so repeated calls do no harm. For example, with busy false, the private tag and
// mPrivateKeyOnly true, the key fields and the private choice are enabled while the default choice
// stays disabled.
void LoginViewController::setConfigurationBusy(bool busy)
{
    for (ConfigurationKeyView *config : {mConfigurationView.data(), mThinConfigurationView.data()}) {
        const bool privateKey = config->selectedKeyTag() == ConfigurationKeyView::kPrivateKey;
        config->privateKey->setEnabled(!busy && privateKey);
        config->confirmationPrivateKey->setEnabled(!busy && privateKey);
        config->continueButton->setEnabled(!busy);
        config->cancelButton->setEnabled(!busy);
        SignInControls::setAlphaValue(config->cancelButton, busy ? 0.5 : 1.0);
        config->defaultKeyChoice->setEnabled(!busy && !mPrivateKeyOnly);
        config->privateKeyChoice->setEnabled(!busy);
        setBusy(config->progress, busy);
    }
}

void LoginViewController::rearmConfigurationControls()
{
    setConfigurationBusy(false);
}

void LoginViewController::configureAccount()
{
    view();
    // Only the copy in use is read for the key, since the text typed in one copy does not reach
    // the other.
    ConfigurationKeyView *config = currentConfigurationView();
    const bool privateKey = config->selectedKeyTag() == ConfigurationKeyView::kPrivateKey;
    const QString key = privateKey ? config->privateKey->text() : QString();
    for (ConfigurationKeyView *copy : {mConfigurationView.data(), mThinConfigurationView.data()})
        copy->errorText->clear();
    if (privateKey) {
        // An empty result means the key and its confirmation were accepted. A refusal returns
        // before mUserDetails changes and before the controls are locked, so the user can correct
        // the fields and try again.
        const QString error = EncryptionKeyRules::newKeyError(key, config->confirmationPrivateKey->text());
        if (!error.isEmpty()) {
            config->errorText->setText(error);
            config->errorText->show();
            return;
        }
    }
    // Both branches write "pvtkey", so a value from an earlier attempt is replaced. With the
    // default choice the key is empty and a fixed word takes its place.
    if (!key.isEmpty()) {
        mUserDetails.insert(QStringLiteral("pvtkey"), TextExtensions::encryptedString(key));
    } else {
        mUserDetails.insert(QStringLiteral("pvtkey"), TextExtensions::encryptedString(QStringLiteral("pvtkey")));
        mAccountDetails.insert(QStringLiteral("EncType"), QStringLiteral("DEFAULT"));
    }
    // Remembered because the answer arrives later. For a private key,
    // accountConfigurationSuccessful() is what puts the kind into mAccountDetails.
    mConfiguredEncType = privateKey ? QStringLiteral("PRIVATE") : QStringLiteral("DEFAULT");
    setConfigurationBusy(true);

    const QString webServer = mUserDetails.value(QStringLiteral("webServerName")).toString();
    // A lookup in two steps: the value of "webServerName" is itself the key under which the host
    // is stored. If it is "web1" and "web1" holds "hostA", port 8443 gives "hostA:8443", and an
    // empty port gives just "hostA".
    QString host = mUserDetails.value(webServer).toString();
    const QString port = mUserDetails.value(QStringLiteral("zarnwebsrvrport")).toString();
    if (!port.isEmpty())
        host += QLatin1Char(':') + port;
    // The type words sent here are "Private" and "Default", not the upper-case forms kept under
    // "EncType". For a default key the last argument is a null string.
    mValidatorObj->configureAccountOnServerServerIPWithAccountTypeKey(
        host, webServer, privateKey ? QStringLiteral("Private") : QStringLiteral("Default"), key);
}

void LoginViewController::accountConfigurationSuccessful(const QString &userName)
{
    view();
    // The reply that asked for the configuration came before the choice:
    // the kind just configured is the account's, for the hand-over and for
    // every later run of the utility.
    if (!mConfiguredEncType.isEmpty()) {
        mUserDetails.insert(QStringLiteral("EncType"), mConfiguredEncType);
        mAccountDetails.insert(QStringLiteral("EncType"), mConfiguredEncType);
        // The kind is stored under the Username in mUserDetails, whereas the userName argument
        // serves for stopping and cleaning up the earlier user.
        writeEncTypeForUser(mConfiguredEncType, mUserDetails.value(QStringLiteral("Username")).toString());
    }
    stopEarlierUser(userName);
    // When this returns true the hand-over is not made here and the controls stay locked as
    // configureAccount() left them. Otherwise the delegate gets the details, which must already
    // carry the configured kind.
    if (!startDeviceCheckIfDeduplicated(false, true)) {
        if (mDelegate)
            mDelegate->loginSuccessfulWithDetails(mUserDetails, mAccountDetails);
        rearmConfigurationControls();
    }
    cleanEarlierUser(userName);
}

void LoginViewController::accountConfigurationDidFailWithErrorForUser(const QString &message, const QString &userName)
{
    Q_UNUSED(userName);
    view();
    // Unlocks the sign-in forms as well as the key screens, so the user can go on from whichever
    // is showing. An empty message unlocks the controls too but writes no error text.
    enableSignInControls();
    for (SSOSignInFormView *form : ssoForms()) {
        form->signUp->setEnabled(true);
        form->userName->setEnabled(true);
    }
    for (KeyEntryView *key : {mKeyEntryView.data(), mThinKeyEntryView.data()})
        key->progress->hide();
    rearmConfigurationControls();
    if (message.isEmpty())
        return;
    for (ConfigurationKeyView *config : {mConfigurationView.data(), mThinConfigurationView.data()}) {
        config->errorText->setText(message);
        config->errorText->show();
        config->continueButton->setEnabled(true);
    }
    mThinConfigurationView->cancelButton->setEnabled(true);
}

// --- Key entry ---

void LoginViewController::setEncryptionAcceptanceView()
{
    view();
    mShouldDisplayError = false;
    // Undoes what privatekeyAcceptanceValidation() does with an accepted key: it disables the
    // field and both buttons and dims the cancel button without restoring them. Without this
    // reset, a view reopened after a refused key could not be used.
    for (KeyEntryView *key : {mKeyEntryView.data(), mThinKeyEntryView.data()}) {
        key->privateKeyAcceptanceText->clear();
        key->privateKeyAcceptanceText->setEnabled(true);
        key->cancelButton->setEnabled(true);
        SignInControls::setAlphaValue(key->cancelButton, 1.0);
        key->continueButton->setEnabled(true);
        key->errorText->clear();
        key->progress->hide();
    }
    if (mIsThinClient) {
        mThinLoginWindow->hide();
        SignInControls::centreOnScreen(mThinKeyEntryWindow);
        mThinKeyEntryWindow->show();
        mThinKeyEntryWindow->raise();
        mThinKeyEntryWindow->activateWindow();
        return;
    }
    showInLoginBox(mKeyEntryView);
    trace(QStringLiteral("Login:set encryption view"));
}

void LoginViewController::setKeyvalidateError(const QString &text)
{
    view();
    for (KeyEntryView *key : {mKeyEntryView.data(), mThinKeyEntryView.data()}) {
        // Translation happens here, so callers pass the untranslated text.
        key->errorText->setText(HCLocalizedString(text));
        key->errorText->show();
    }
}

void LoginViewController::privatekeyAcceptanceValidation()
{
    view();
    KeyEntryView *entry = currentKeyEntryView();
    entry->progress->show();
    // Locks the buttons only for a thin client; in the tab area these two lines enable them. The
    // refusal branch below has to unlock them again.
    mThinKeyEntryView->continueButton->setEnabled(!mIsThinClient);
    mThinKeyEntryView->cancelButton->setEnabled(!mIsThinClient);
    mThinKeyEntryView->errorText->clear();
    const QString key = entry->privateKeyAcceptanceText->text();

    const QString error = EncryptionKeyRules::enteredKeyError(key);
    // The refused text stays in the field for correction, and neither the stored details nor the
    // earlier user has been touched yet.
    if (!error.isEmpty()) {
        setKeyvalidateError(error);
        entry->progress->hide();
        mThinKeyEntryView->continueButton->setEnabled(true);
        mThinKeyEntryView->cancelButton->setEnabled(true);
        return;
    }
    // Only the entered text has been checked at this point. Whether it is the account's real key
    // can still turn out later, when the utility refuses it.
    mUserDetails.insert(QStringLiteral("pvtkey"), TextExtensions::encryptedString(key));
    mAccountDetails.insert(QStringLiteral("EncType"), QStringLiteral("PRIVATE"));
    const QString userName = mUserDetails.value(QStringLiteral("Username")).toString();
    stopEarlierUser(userName);
    for (KeyEntryView *copy : {mKeyEntryView.data(), mThinKeyEntryView.data()}) {
        copy->privateKeyAcceptanceText->setEnabled(false);
        copy->continueButton->setEnabled(false);
        copy->cancelButton->setEnabled(false);
        SignInControls::setAlphaValue(copy->cancelButton, 0.5);
    }
    // The device check runs again, not at sign-in time, after the utility refused the key.
    const bool loginTime = !mEncryptionFailedFromCLU;
    // Cleared once loginTime has taken its value, so the flag counts for one attempt. After a
    // refusal this attempt passes false, and the next passes true unless the flag is raised again.
    mEncryptionFailedFromCLU = false;
    // "pvtkey" was inserted above, so mUserDetails can be empty here only if one of the calls
    // since then cleared it. In that case there is no sign-in left to hand over.
    if (!startDeviceCheckIfDeduplicated(true, loginTime) && !mUserDetails.isEmpty())
        handOverAfterKeyEntry();
    cleanEarlierUser(userName);
    if (mDelegate)
        mDelegate->setEnableViews(true);
}

void LoginViewController::handOverAfterKeyEntry()
{
    if (!mDelegate)
        return;
    // A sign-in stopped at the key view has not reached the main controller
    // yet; only an account already signed in gets its key renewed.
    if (!mDelegate->isLoginCompleted()) {
        mDelegate->loginSuccessfulWithDetails(mUserDetails, mAccountDetails);
        return;
    }
    // Preferences are reloaded in the callback because User is filled only after the utility's
    // encodings have answered. The lambda captures its own copy of the delegate pointer and not
    // this controller.
    mDelegate->authList(mUserDetails, [main = mDelegate] {
        if (main)
            main->reloadPreferences();
    });
}

// --- Cancel ---

void LoginViewController::closeEncryptionView()
{
    view();
    mEncryptionFailedFromCLU = false;
    mIsAutoLogin = false;
    const QString account = User::sharedUser()->UserName();
    if (mIsSSOUser) {
        // A name equal to the signed-in account is kept. With account "ann", an SSO form showing
        // "ann" is left as it is, while "bob" clears the names and passwords.
        if (mSSOForm->userName->text() != account) {
            for (SignInFormView *form : forms()) {
                form->userName->clear();
                form->password->clear();
            }
            mSSOForm->userName->clear();
        }
    } else {
        // Compared before the loop, which clears user names. The password forms are emptied either
        // way; the result only decides whether the SSO name goes too.
        const bool sameAccount = mForm->userName->text() == account;
        for (SignInFormView *form : forms()) {
            form->userName->clear();
            form->password->clear();
        }
        if (!sameAccount)
            mSSOForm->userName->clear();
    }
    mSSOForm->progress->hide();
    enableUIForLogin();
    if (mIsSSOUser) {
        showInLoginBox(mSSOForm);
        trace(QStringLiteral("Login:close encryption set sso view"));
    } else {
        showInLoginBox(mForm);
        trace(QStringLiteral("Login:close encryption set login view"));
    }
    trace(QStringLiteral("Login:close encryption view"));
}

void LoginViewController::mThinClientCancelBtnAction()
{
    view();
    // One slot serves both windows, so it hides both; hiding one that is already hidden has no
    // effect.
    mThinKeyEntryWindow->hide();
    mThinConfigurationWindow->hide();
    displayFloatingWindow();
}

void LoginViewController::showEncryptionKeyEntry(const QString &errorText)
{
    // Opening the view clears its error line: the refusal's text comes after.
    setEncryptionAcceptanceView();
    if (!errorText.isEmpty())
        setKeyvalidateError(errorText);
}
