/*
 * Ends a signed-in session and leaves the window with a form for the next sign-in.
 * DisconnectAccount may stop at the question in confirmSignOut; blockProfile and
 * performLogOutOnAccountCancel ask nothing. Past that point each goes through enterSignedOutState,
 * hides the account choosers, refills the form from the remembered sign-in file when it can be
 * read, empties mUserDetails and requests a view reset by signal. The delegate may be null, so
 * calls through it are checked first. The remaining helpers change single members of saved
 * property lists or set an error text.
 */
#include "account/LoginViewController.h"

#include "account/LoginValidator.h"
#include "account/SSOSignInFormView.h"
#include "account/SignInFormView.h"
#include "account/SignInTabs.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/PropertyList.h"
#include "session/SessionState.h"

#include <QFileInfo>

// Signing out: from the account panel (with a question while this user's
// own job runs), after the web management blocked the profile, and after the
// service cancelled the account. The three share the form and view resets.

namespace {

// Index numbers that pathForApplicationFile turns into paths: the first leads to the saved sign-in
// reply that writeUserInfoMember updates, the second to the remembered sign-in that rememberedPath
// returns.
constexpr int kUserInfoFile = 35;
constexpr int kRememberedSignInFile = 52;

void trace(const QString &line)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(line, false);
}

// The markers show in the log how far a sign-out got. If 5555 is the last one, the run ended while
// the remembered name and password were being put into the form.
void step(const char *marker)
{
    trace(QStringLiteral(" --  DisconnectAccount method called : %1  --").arg(QLatin1String(marker)));
}

QString rememberedPath()
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(kRememberedSignInFile);
}

// OrvaneUsername wins when it holds text; Username is the fallback. With neither key the result is
// empty, which confirmSignOut and clearData both treat as no account.
QString rememberedName(const QVariantMap &remembered)
{
    const QString name = remembered.value(QStringLiteral("OrvaneUsername")).toString();
    return name.isEmpty() ? remembered.value(QStringLiteral("Username")).toString() : name;
}

QString signedOutTitle()
{
    return HCLocalizedString(QStringLiteral("Sign in to your account "));
}

} // namespace

// --- Shared steps ---

bool LoginViewController::confirmSignOut()
{
    // Returns true when the sign-out may go on. Every early exit below means there is nothing to
    // ask about, so the user is questioned only after all the checks have found a job of his own
    // that would be stopped.
    bool readable = false;
    const QVariantMap remembered = platform::PropertyList::readDictionary(rememberedPath(), &readable);
    const QString jobsFile = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("CurrentJobs")));
    if (!readable || !QFileInfo::exists(jobsFile) || mIsMachineDeletedFromWeb)
        return true;
    const QString name = rememberedName(remembered);
    // The name is put into a file path below, so an empty or unusable one ends the checks here.
    if (!LoginValidator::isUsableName(name) || name.isEmpty())
        return true;
    if (QFileInfo::exists(TextFormat::fill(HCLocalizedString(QStringLiteral("MachineAdoptStatus")), {name})))
        return true;
    const QString console = HCUtility::currentConsoleUserName();
    bool interactive = false;
    // The jobs are kept per account name. An account without an entry gives an empty list, so the
    // loop does not run and no question follows.
    for (const QVariant &entry : SessionState::readCurrentJobs().value(name).toList()) {
        const QVariantMap job = entry.toMap();
        // A job without this key gives 0 and therefore counts as started by hand: 0 leads to the
        // question, 1 and 2 do not.
        const int startType = job.value(QStringLiteral("operationStartType")).toInt();
        // Scheduled and continuous-backup jobs go on without this window.
        if (job.value(QStringLiteral("profileName")).toString() == console && startType != 1 && startType != 2) {
            interactive = true;
            break;
        }
    }
    if (!interactive || !mDelegate)
        return true;
    const QString question = HCLocalizedString(QStringLiteral(
        "This action will stop the backup / restore operation which is currently in progress. Would you like to "
        "proceed?"));
    // Yes is the first button, so only that answer returns true; any other answer keeps the
    // session.
    return mDelegate->askUserWithTitle(question, HCLocalizedString(QStringLiteral("ApplicationFullName")),
                                       {HCLocalizedString(QStringLiteral("Yes")), HCLocalizedString(QStringLiteral("No"))})
           == AlertAnswer::kFirstButton;
}

// Common to all three ways out. It resets the flags of the session and retitles the sign-in tab,
// but touches neither the form fields nor mUserDetails; the callers do that in their own order.
void LoginViewController::enterSignedOutState()
{
    mValidatorObj->setIsMapped(false);
    mIsAutoLogin = false;
    if (mDelegate) {
        mDelegate->postDistributedNotification(QStringLiteral("DisablePreferencesNotification"));
        if (SignInTabs *tabs = mDelegate->signInTabs())
            tabs->mLoginButton()->setText(signedOutTitle());
    }
    mIsDisconnected = true;
    closeDisconnectWindow();
}

// Puts the plain name field back in place of the list of accounts. The list is emptied as well as
// hidden, so names offered for an earlier address do not come up again.
void LoginViewController::hideAccountChoosers()
{
    for (SignInFormView *form : forms()) {
        form->emailListBox->clear();
        form->emailListBox->hide();
        form->multipleAccountListButton->hide();
        form->userName->show();
    }
    mIsDropDownShown = false;
    mIsUsernameSelected = false;
}

// The reset itself is done by whoever listens to the signal. DisconnectAccount sets only
// leaveSnapshot, blockProfile sets only clearTabSelection, and a cancelled account sets neither.
void LoginViewController::resetViewsForSignedOut(const SignedOutViews &how)
{
    if (!mDelegate)
        return;
    emit resetViewsForSignedOutRequested(how.leaveSnapshot, how.clearTabSelection);
}

void LoginViewController::offerSignInAgain()
{
    // A name in either form counts for both, so the forms show the same choice. With a name
    // present, the single sign-on entry is hidden and the diffUserButton keeps the visibility it
    // had.
    const bool unnamed = mForm->userName->text().isEmpty() && mThinForm->userName->text().isEmpty();
    for (SignInFormView *form : forms()) {
        if (unnamed)
            form->diffUserButton->hide();
        form->ssoButton->setVisible(unnamed);
        form->ssoArrow->setVisible(unnamed);
    }
}

bool LoginViewController::fillRememberedCredentials()
{
    // The result says only that the file could be read, not that it held a name. The password is
    // handed over as an empty text unless RememberDetails is non-zero.
    bool readable = false;
    const QVariantMap remembered = platform::PropertyList::readDictionary(rememberedPath(), &readable);
    if (!readable)
        return false;
    const bool remember = remembered.value(QStringLiteral("RememberDetails")).toInt() != 0;
    setUserNameAndPass(rememberedName(remembered), remember ? rememberedPassword(remembered) : QString());
    return true;
}

// --- The sign-out ---

void LoginViewController::DisconnectAccount()
{
    // The order below matters: the question comes first, while nothing has changed, then the
    // controls and flags, then the fields, then the views, and the saved list is emptied near the
    // end.
    view();
    trace(QStringLiteral(" --  DisconnectAccount method called --"));
    if (!confirmSignOut()) {
        trace(QStringLiteral(" --  DisconnectAccount method called  Exit: the user kept the session  --"));
        return;
    }
    step("1111");
    // The thin form's name counts only on a thin client, whereas offerSignInAgain looks at both
    // forms in either case.
    const bool named = !mForm->userName->text().isEmpty() || (mIsThinClient && !mThinForm->userName->text().isEmpty());
    for (SignInFormView *form : forms()) {
        if (named) {
            form->userName->setEnabled(false);
            form->ssoButton->hide();
            form->ssoArrow->hide();
        } else {
            form->diffUserButton->hide();
            form->ssoButton->show();
            form->ssoArrow->show();
        }
    }
    step("2222");
    for (SignInFormView *form : forms())
        form->loginButton->setEnabled(true);
    for (SSOSignInFormView *form : ssoForms()) {
        // Turns back on what disableSSOControls switched off when the sign-in succeeded. The name
        // field has its own condition below, because outside a thin client only the main form's
        // field is opened.
        for (QWidget *control : std::initializer_list<QWidget *>{form->loginButton, form->signUp, form->nonSSOButton,
                                                                  form->rememberMe, form->editButton})
            control->setEnabled(true);
        if (form == mSSOForm || mIsThinClient)
            form->userName->setEnabled(true);
    }
    mForm->googleSignIn->setEnabled(true);
    step("3333");
    enterSignedOutState();
    step("4444");

    bool readable = false;
    // Read once and used to the end of the method: for the choice of form, for the credentials and
    // for the name given to clearData.
    const QVariantMap remembered = platform::PropertyList::readDictionary(rememberedPath(), &readable);
    // The saved sign-in decides which form comes back; the flag of the running session stands in
    // only when the file cannot be read.
    const bool sso = readable ? remembered.value(QStringLiteral("LoginTypeSSO")).toInt() != 0 : mIsSSOUser;
    hideAccountChoosers();
    step("5555");
    // An empty dictionary leaves the fields as they are. The file is already read here, so this
    // does not go through fillRememberedCredentials, which would read it again.
    if (readable && !remembered.isEmpty()) {
        const bool remember = remembered.value(QStringLiteral("RememberDetails")).toInt() != 0;
        setUserNameAndPass(rememberedName(remembered), remember ? rememberedPassword(remembered) : QString());
    }
    step("6666");
    // Has to follow the filling above: after a social sign-in the password field ends up empty,
    // even if a remembered password was just put into it.
    if (mIsLoginThroughGoogle) {
        for (SignInFormView *form : forms()) {
            form->password->setEnabled(true);
            form->password->clear();
            form->password->clearFocus();
        }
    }
    if (mDelegate && (HCUtility::isPrivateCloud() || !mIsZarn))
        mDelegate->resetBackupFrame();
    mUserDetails.clear();
    step("7777");
    resetViewsForSignedOut({/*leaveSnapshot*/ true, /*clearTabSelection*/ false});
    step("8888");
    if (mDelegate)
        mDelegate->onDisconnect();
    step("9999");
    // Runs before the branch below, so that the locking of the name and the visibility of the edit
    // button set there are what remains.
    enableUIForLogin();
    if (sso) {
        showSSOLoginViewWhenDisconneted();
        SSOSignInFormView *form = currentSSOForm();
        // Without a name the field stays open for typing. With one it is locked and the edit
        // button is shown beside it.
        if (form->userName->text().isEmpty()) {
            form->editButton->hide();
        } else {
            form->userName->setEnabled(false);
            form->editButton->show();
        }
    } else {
        for (SSOSignInFormView *form : ssoForms()) {
            form->userName->clear();
            form->editButton->hide();
        }
        showSignedOutForm();
    }
    step("17171717");
    mTempStringForPopup.clear();
    mTempStringForSSOPopup.clear();
    mForm->multipleAccountListButton->hide();
    mSSOForm->multipleAccountListButton->hide();
    mIsFromLoginSuccess = false;
    if (mDelegate) {
        emit unloadBackupContainerRequested();
        if (SignInTabs *tabs = mDelegate->signInTabs())
            tabs->onDisconnectDisableNextSch();
    }
    step("18181818");
    // clearData itself turns away an empty or unusable name, so the name needs no check here.
    if (readable)
        clearData(rememberedName(remembered));
    if (mDelegate)
        emit collapseSettingsHeadersRequested();
    trace(QStringLiteral(" --  DisconnectAccount method called  Exit: 19191919  --"));
}

void LoginViewController::showSignedOutForm()
{
    // Used by DisconnectAccount when the ended session was not a single sign-on. The tabs are
    // asked for again after the delegate's calls instead of being kept, and each answer is checked
    // for null.
    if (!mDelegate)
        return;
    if (SignInTabs *tabs = mDelegate->signInTabs()) {
        tabs->mLoginContainerView()->show();
        tabs->setIsExitFromViewLog(true);
        tabs->setIsLoggedIn(false);
        tabs->setNextScheduleString(HCLocalizedString(QStringLiteral("No scheduled job")));
    }
    mDelegate->stopSchduleTimer();
    mIsAppDisconnected = true;
    mDelegate->setLoginWindow();
    if (SignInTabs *tabs = mDelegate->signInTabs()) {
        tabs->setMIsViewLog(false);
        tabs->setIsViewLogFileInRozudaRxist(false);
    }
    mDelegate->setIsLoginCompleted(false);
    if (SignInTabs *tabs = mDelegate->signInTabs()) {
        tabs->updateSelectedItemFont();
        for (QPushButton *button : {tabs->mUpgradeButton(), tabs->mViewLogsButton(), tabs->onlineHelp(), tabs->mLoginButton()})
            button->hide();
        tabs->disableCalQuota();
    }
}

// --- Profile block ---

void LoginViewController::blockProfile()
{
    // Unlike DisconnectAccount this asks no question and does not read the jobs: the block has
    // already been decided elsewhere.
    view();
    for (SignInFormView *form : forms())
        form->userName->setEnabled(false);
    enterSignedOutState();
    if (mIsSSOUser) {
        showSSOLoginView(true);
        for (SSOSignInFormView *form : ssoForms())
            form->userName->setEnabled(false);
    } else {
        showInLoginBox(mForm);
        trace(QStringLiteral("Login:block profile login view"));
        // Judges by the text the forms hold at this moment, before the remembered name is filled
        // in further down.
        offerSignInAgain();
    }
    hideAccountChoosers();
    enableUIForLogin();
    if (fillRememberedCredentials()) {
        for (SignInFormView *form : forms())
            form->password->setEnabled(true);
    }
    mUserDetails.clear();
    if (mIsThinClient)
        displayFloatingWindow();
    resetViewsForSignedOut({/*leaveSnapshot*/ false, /*clearTabSelection*/ true});
    // Told last, when the fields, the flags and the views are already those of a signed-out
    // window.
    if (mDelegate)
        mDelegate->blockProfileFromWeb();
}

// --- Account cancelled ---

void LoginViewController::performLogOutOnAccountCancel(const QString &message)
{
    // An empty message means the caller has no reason text of its own. In that case the
    // cancellation is also written to the saved reply and a standard text is shown.
    view();
    for (SignInFormView *form : forms())
        form->userName->setEnabled(false);
    enterSignedOutState();
    if (mIsSSOUser)
        showSSOLoginView(true);
    offerSignInAgain();
    hideAccountChoosers();
    // The filling stands first in the condition so that it runs whatever the message is. Status C
    // is written only when the remembered sign-in was readable and no message came.
    if (fillRememberedCredentials() && message.isEmpty())
        updateUserInfoWthAccountStatus(QStringLiteral("C"));
    mUserDetails.clear();
    loginValidationFailedWithError(
        message.isEmpty() ? QStringLiteral("Unable to connect to Orvane. Reason: Account has been canceled. ") : message);
    displayFloatingWindow();
    resetViewsForSignedOut({/*leaveSnapshot*/ false, /*clearTabSelection*/ false});
}

// --- Account status writers and small actions ---

void LoginViewController::writeUserInfoMember(const QString &key, const QString &value)
{
    // Changes one member by reading the whole list, replacing the key and writing everything back.
    // A missing file is not created.
    const QString path = OVSupportFileManager::ovFileManager()->pathForApplicationFile(kUserInfoFile);
    if (!QFileInfo::exists(path))
        return;
    bool readable = false;
    QVariantMap info = platform::PropertyList::readDictionary(path, &readable);
    // Writing after a failed read would replace the whole saved reply with this single member.
    if (!readable) {
        trace(QStringLiteral("Saved sign-in reply unreadable; its status is left as it is"));
        return;
    }
    info.insert(key, value);
    // The reply holds the scrambled password: owner only.
    QString error;
    if (!platform::PropertyList::write(path, info, platform::PlistFormat::Xml, platform::FileAccess::Secret, &error))
        trace(QStringLiteral("Saved sign-in reply not written: %1").arg(error));
}

// Uses the key that fillAccountDetails reads from a reply. A cancelled account, for example, is
// stored as accstat with the value C.
void LoginViewController::updateUserInfoWthAccountStatus(const QString &status)
{
    writeUserInfoMember(QStringLiteral("accstat"), status);
}

void LoginViewController::updateUserInfoWthConfigStatus(const QString &status)
{
    writeUserInfoMember(QStringLiteral("cnfgstatus"), status);
}

void LoginViewController::setErrorTextOnMachineDeleteForUser(const QString &text, const QString &user)
{
    view();
    // The text is kept in the member as well as shown in the label of the form that fits the kind
    // of sign-in.
    mErrorText = text;
    QLabel *label = mIsSSOUser ? mSSOForm->errorLabel : mForm->errorLabel;
    label->setFont(QFont(QStringLiteral("Helvetica"), 13));
    setLabelText(label, text, false);
    if (mIsSSOUser)
        mSSOForm->userName->setText(user);
    else
        updateUserTextfield(user);
}

// Empties one list in the account's file and keeps its other keys. The name becomes part of the
// path, hence the check before the path is built; an unreadable file is left alone.
void LoginViewController::clearData(const QString &userName)
{
    trace(QStringLiteral("====== ClearData : Removing all newline files from plist in Online backup ===== "));
    if (!LoginValidator::isUsableName(userName) || userName.isEmpty())
        return;
    const QString path = TextFormat::standardizedPath(
        TextFormat::fill(HCLocalizedString(QStringLiteral("FilePathForNewineFilesList")), {userName}));
    bool readable = false;
    QVariantMap list = platform::PropertyList::readDictionary(path, &readable);
    if (!readable)
        return;
    list.insert(QStringLiteral("OnlineNewlineFilesList"), QVariantList());
    QString error;
    if (!platform::PropertyList::write(path, list, platform::PlistFormat::Xml, platform::FileAccess::Shared, &error))
        trace(QStringLiteral("New-line files list not written: %1").arg(error));
}

// Leaving the networks window of the Wi-Fi device set-up is a sign-out; the
// way back to the device sign-in is open again.
void LoginViewController::closeWifiNetwork()
{
    view();
    // Enabled ahead of the sign-out, so it stays enabled even when the question in
    // DisconnectAccount is answered with No.
    mWifiNewDriveUserButton->setEnabled(true);
    DisconnectAccount();
}
