/*
 * Offers the accounts found for one address in a list, carries the pick into the name field and
 * resets the forms when someone else is to sign in. The lookup result arrives in
 * loginFoundAssociatedAccountsForEmail, which either signs in at once or fills the list; a pick
 * then passes through changeUserNameInList, and chosenName reports the resulting name. These steps
 * share two flags, list shown and name picked, and two remembered names, which
 * forgetAccountChooser resets together. The forms must exist before wireChoosers runs, since it
 * connects their widgets directly.
 */
#include "account/LoginViewController.h"

#include "account/LoginValidator.h"
#include "account/SSOSignInFormView.h"
#include "account/SignInFormView.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"

// An e-mail address with several accounts: the chooser and the pick; the
// switch of this computer to another account and the cleanup after it.

void LoginViewController::wireChoosers()
{
    // QComboBox::activated fires when the user picks an entry, not when code changes the index.
    // That is why fillChooser can preselect the first account without it counting as a pick. A
    // second run of this method would connect the handlers twice.
    for (SignInFormView *form : forms()) {
        connect(form->emailListBox, &QComboBox::activated, this, &LoginViewController::changeUserNameInList);
        connect(form->diffUserButton, &QPushButton::clicked, this, &LoginViewController::loginAsDifferentUser);
        connect(form->switchUserButton, &QPushButton::clicked, this, &LoginViewController::loginAsDifferentUser);
        connect(form->multipleAccountListButton, &QPushButton::clicked, form->emailListBox, &QComboBox::showPopup);
    }
    for (SSOSignInFormView *form : ssoForms())
        connect(form->emailListBox, &QComboBox::activated, this, &LoginViewController::changeSSOUserNameInList);
    connect(mAccountPanel->diffUserButton, &QPushButton::clicked, this, &LoginViewController::loginAsDifferentUser);
}

QComboBox *LoginViewController::mEmailListBox() const { return mForm->emailListBox; }
QComboBox *LoginViewController::mThinClientEmailListBox() const { return mThinForm->emailListBox; }
QComboBox *LoginViewController::ssoEmailListBox() const { return mSSOForm->emailListBox; }
QPushButton *LoginViewController::mSwitchUserBtn() const { return mForm->switchUserButton; }

// Until a list has been shown, the typed text wins. After that a recorded pick comes first, then
// the list's current entry, then the typed text. With "ann" and "bob" listed and nothing picked,
// the answer is "ann", because fillChooser preselects index 0; after picking "bob" it is "bob".
QString LoginViewController::chosenName(const QString &typed) const
{
    if (!mIsDropDownShown)
        return typed;
    if (mIsUsernameSelected && !mTempStringForPopup.isEmpty())
        return mTempStringForPopup;
    const QString selected = currentForm()->emailListBox->currentText();
    return selected.isEmpty() ? typed : selected;
}

// Resets the remembered state but not the widgets, so the caller has to empty and hide the lists
// itself, as loginAsDifferentUser does.
void LoginViewController::forgetAccountChooser()
{
    mIsDropDownShown = false;
    mIsUsernameSelected = false;
    mTempUsernamaFieldString.clear();
    mTempStringForPopup.clear();
    // The address is looked up again when it is typed again.
    mValidatorObj->setIsMapped(false);
}

void LoginViewController::fillChooser(QComboBox *chooser, const QStringList &accounts)
{
    // Old entries go first, otherwise accounts of the previous address would stay in the list.
    chooser->clear();
    chooser->addItems(accounts);
    chooser->setCurrentIndex(0);
    chooser->show();
    chooser->setEnabled(true);
}

// One account signs in at once with that name. Several accounts during an automatic sign-in use
// the address itself. Several otherwise, say three, open the list and wait for a pick. An empty
// list ends after the controls are enabled again, with no message.
void LoginViewController::loginFoundAssociatedAccountsForEmail(const QStringList &accounts, const QString &email)
{
    view();
    SignInFormView *form = currentForm();
    for (SignInFormView *copy : forms()) {
        copy->progress->hide();
        copy->statusLine->clear();
    }
    form->userName->clear();
    form->userName->show();
    form->userName->setReadOnly(true);
    form->userName->setPlaceholderText(QString());
    for (SignInFormView *copy : forms()) {
        for (QWidget *control : std::initializer_list<QWidget *>{copy->loginButton, copy->ssoButton, copy->signUp,
                                                                  copy->createAccount, copy->googleSignIn})
            control->setEnabled(true);
    }
    for (SSOSignInFormView *copy : ssoForms()) {
        copy->userName->setEnabled(true);
        copy->rememberMe->setEnabled(true);
    }
    if (mIsThinClient) {
        mThinKeyEntryView->continueButton->setEnabled(true);
        mThinKeyEntryView->cancelButton->setEnabled(true);
    } else {
        mKeyEntryView->progress->hide();
        mForm->diffUserButton->hide();
    }

    if (accounts.size() == 1 || (accounts.size() > 1 && mIsAutoLogin)) {
        // During an automatic sign-in the engine has marked the address as
        // resolved and asks for its own details.
        form->userName->setText(accounts.size() == 1 ? accounts.first() : email);
        // The name field was made read-only above; here it becomes editable again before the
        // sign-in starts, while the thin client's field stays read-only.
        if (!mIsThinClient) {
            form->userName->setReadOnly(false);
            form->userName->setEnabled(true);
        }
        performLogin();
        return;
    }
    if (accounts.isEmpty())
        return;

    if (!mIsThinClient) {
        mIsDropDownShown = true;
        // Drops a pick made for an earlier address. mTempStringForPopup may still hold that old
        // name, but chosenName ignores it while this flag is false.
        mIsUsernameSelected = false;
        fillChooser(mForm->emailListBox, accounts);
        mForm->multipleAccountListButton->show();
        mForm->multipleAccountListButton->setEnabled(true);
        // Remembers the preselected entry; showNonSSOAccount later uses it to decide whether to
        // show the list and which entry to select.
        mTempUsernamaFieldString = accounts.first();
        mForm->userName->setFocus();
        mShouldDisplayError = true;
    } else {
        mIsDropDownShown = true;
        mIsUsernameSelected = false;
        fillChooser(mThinForm->emailListBox, accounts);
        mThinForm->emailListBox->setFocus();
        mTempUsernamaFieldString = accounts.first();
        if (mIsSSOLoginBtnPressd) {
            fillChooser(mThinSSOForm->emailListBox, accounts);
            // Enabled but read-only: the field shows the name that changeSSOUserNameInList puts
            // there and takes no typing.
            mThinSSOForm->userName->setEnabled(true);
            mThinSSOForm->userName->setReadOnly(true);
        }
    }
    setLabelText(form->errorLabel,
                 HCLocalizedString(QStringLiteral(
                     "There are multiple accounts associated with this email address. To login, select the specific "
                     "username associated with this email address.")),
                 false);
}

void LoginViewController::changeUserNameInList()
{
    view();
    SignInFormView *form = currentForm();
    const QString name = form->emailListBox->currentText();
    if (name.isEmpty())
        return;
    // Flag and name are set together because chosenName needs both before it returns the pick.
    mIsUsernameSelected = true;
    mTempStringForPopup = name;
    form->userName->setText(name);
    // Keeps the shown name equal to the recorded pick, since it can't be edited afterwards.
    if (!mIsThinClient)
        form->userName->setReadOnly(true);
}

// Leaves mIsUsernameSelected alone, so a pick here doesn't change what chosenName returns. The
// name is remembered separately, and not on a thin client.
void LoginViewController::changeSSOUserNameInList()
{
    view();
    SSOSignInFormView *form = currentSSOForm();
    const QString name = form->emailListBox->currentText();
    if (name.isEmpty())
        return;
    form->userName->setText(name);
    if (!mIsThinClient) {
        form->userName->setReadOnly(true);
        mTempStringForSSOPopup = name;
    }
}

// Copies the current entry and hands it to the validator together with the password, without
// recording a pick.
void LoginViewController::onEmailBoxClick()
{
    view();
    SignInFormView *form = currentForm();
    const QString name = form->emailListBox->currentText();
    form->userName->setText(name);
    mValidatorObj->validateLoginPassword(name, form->password->text());
}

void LoginViewController::comboBoxSelectionDidChange()
{
    view();
    QComboBox *chooser = currentForm()->emailListBox;
    // With no entries the current text is empty and would wipe the name already in the field.
    if (chooser->count() == 0)
        return;
    const QString name = chooser->currentText();
    // The name is read from the sign-in form's list in both cases; just the field that receives it
    // differs.
    if (mIsSSOUser)
        currentSSOForm()->userName->setText(name);
    else
        currentForm()->userName->setText(name);
}

void LoginViewController::showNonSSOAccount()
{
    view();
    mShouldShowLoginWindow = true;
    mForm->errorLabel->clear();
    mForm->ssoButton->show();
    mForm->ssoArrow->show();
    if (mDelegate)
        mDelegate->setLoginWindow();
    enableUIForLogin();
    // While a different user is signing in, the list is not brought back. Otherwise a remembered
    // name means a list was filled, so it is shown again.
    if (mIsDiffUserLoginFlag) {
        if (!mForm->userName->text().isEmpty() || !mTempUsernamaFieldString.isEmpty()) {
            mForm->userName->setFocus();
            mForm->diffUserButton->hide();
        }
    } else if (!mTempUsernamaFieldString.isEmpty()) {
        mForm->emailListBox->show();
        mForm->multipleAccountListButton->show();
    }
    if (!mTempUsernamaFieldString.isEmpty()) {
        const int index = mForm->emailListBox->findText(mTempUsernamaFieldString);
        // findText gives -1 when the name is no longer listed; the current selection then stays.
        if (index >= 0)
            mForm->emailListBox->setCurrentIndex(index);
    }
}

void LoginViewController::loginAsDifferentUser()
{
    view();
    mIsLoginThroughGoogle = false;
    // Asked before anything is cleared, so a refusal leaves the typed names, passwords and lists
    // as they were.
    if (!confirmAccountSwitch()) {
        currentForm()->userName->setReadOnly(true);
        mIsDiffUserLoginFlag = false;
        return;
    }
    mIsDiffUserLoginFlag = true;
    // Must be read before the loop below clears the name fields.
    mLastLoggedInUserName = (HCUtility::isThinClient() ? mThinForm : mForm)->userName->text();
    for (SignInFormView *form : forms()) {
        form->userName->clear();
        form->userName->setEnabled(true);
        form->password->clear();
        form->password->setEnabled(true);
        form->ssoButton->show();
        form->ssoArrow->show();
        for (QWidget *control : std::initializer_list<QWidget *>{form->loginButton, form->signUp, form->createAccount,
                                                                  form->googleSignIn})
            control->setEnabled(true);
        form->diffUserButton->hide();
        form->emailListBox->clear();
        form->emailListBox->hide();
        form->multipleAccountListButton->hide();
        form->userName->show();
        form->userName->setReadOnly(false);
        form->userName->setPlaceholderText(HCLocalizedString(QStringLiteral("Enter username / email")));
        form->switchUserButton->hide();
    }
    for (QLabel *label : errorLabels())
        label->clear();
    for (SSOSignInFormView *form : ssoForms()) {
        form->loginButton->setEnabled(true);
        form->signUp->setEnabled(true);
        form->nonSSOButton->setEnabled(true);
        form->editButton->setVisible(!form->userName->isEnabled());
        form->emailListBox->clear();
        form->emailListBox->hide();
    }
    mThinForm->rememberMe->setChecked(false);
    // Without this, chosenName could still return the previous user's account.
    forgetAccountChooser();
    if (mDelegate)
        emit leaveNetworkDriveBackupRequested();
    currentForm()->userName->setFocus();
    stopIntractiveProcess();
}

void LoginViewController::stopIntractiveProcess()
{
    if (mDelegate)
        mDelegate->stopIntractiveProcess();
}

void LoginViewController::cleanOldUserDetailsAsNewUserLogginIn(const QString &userName)
{
    if (mDelegate)
        mDelegate->deleteScheduledJobsForUser(userName);
}

// Locks the name fields and hides the SSO controls, leaving diffUserButton as the way on:
// loginAsDifferentUser enables the names and shows those controls again.
void LoginViewController::resetLoginWindowIfComputerIsAdopted(const QString &notice)
{
    view();
    loginValidationFailedWithError(notice);
    if (mDelegate)
        mDelegate->stopSyncOnMachineAdopt();
    mIsDisconnected = false;
    for (SignInFormView *form : forms())
        form->password->clear();
    mForm->diffUserButton->show();
    mForm->diffUserButton->setEnabled(true);
    for (SignInFormView *form : forms()) {
        form->userName->setEnabled(false);
        form->ssoButton->hide();
        form->ssoArrow->hide();
    }
}

void LoginViewController::showLoginWindowWithErrorMessage(const QString &text)
{
    view();
    mShouldDisplayError = true;
    setLabelText(mThinForm->errorLabel, text, false);
    mThinKeyEntryWindow->hide();
    mThinForm->progress->hide();
    // Lets the user try again once the message is shown.
    mThinForm->loginButton->setEnabled(true);
    displayFloatingWindow();
}
