/*
 * Turns the reply of an accepted sign-in into mUserDetails and mAccountDetails and hands both to
 * the delegate. loginValidationSuccessful fills the user details by account kind; a storage
 * account then passes through encodeThen, decideEncryptionKey and sometimes useStoredKey, which
 * answer through callbacks, while other accounts go directly to finishValidation. A deduplicated
 * account has its devices checked first and is handed over from performLoginOnAdoptSuccessful.
 * mSignInAttempt ties the callbacks to their sign-in: raising it makes those still waiting do
 * nothing. The flow may also pause for key entry or account configuration.
 */
#include "account/LoginViewController.h"

#include "account/LoginValidator.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/ReplyValues.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "account/SSOSignInFormView.h"
#include "account/SignInFormView.h"
#include "account/SignInTabs.h"

#include <QFile>
#include <QFileInfo>

// A sign-in that succeeded: the reply becomes the user details and the
// account details, the key is decided, and both go to the main controller.

namespace {

// Index numbers for pathForApplicationFile, not sizes or limits. The last two lead to the key
// preferences, kept by user name, and to the single key file that useStoredKey reads.
constexpr int kRootUserFolder = 58;
constexpr int kEncPrefKeyFile = 110;
constexpr int kEncKeyFile = 111;

// A missing key gives an empty text, so callers can compare the result without first asking
// whether the key is there.
QString str(const QVariantMap &map, const char *key)
{
    return map.value(QString::fromLatin1(key)).toString();
}

// Leaves the target key out when the reply has none, where str would store an empty text. The
// value keeps its type instead of being turned into text.
void copyIfPresent(QVariantMap &to, const QString &toKey, const QVariantMap &from, const char *fromKey)
{
    const QString key = QString::fromLatin1(fromKey);
    if (from.contains(key))
        to.insert(toKey, from.value(key));
}

// The one test that splits the two kinds of account. It decides between fillStorageDetails and
// fillLegacyDetails, and between the callback route and the direct one.
bool isStorageAccount(const QVariantMap &reply)
{
    return str(reply, "acctype") == QLatin1String("RIDUZA");
}

// The account details that say the reply's account kind: what the utility's
// encoding of its texts chooses its escaping by.
QVariantMap accountKind(const QVariantMap &reply, bool storage)
{
    QVariantMap kind;
    copyIfPresent(kind, QStringLiteral("dedup"), reply, "dedup");
    kind.insert(QStringLiteral("IsZarn"), storage);
    return kind;
}

QVariantMap accountKind(const QVariantMap &reply)
{
    return accountKind(reply, isStorageAccount(reply));
}

// dedup_enabled is added only beside dedup and only when true; a false value is left out rather
// than stored.
void copyDedup(QVariantMap &d, const QVariantMap &reply)
{
    if (reply.contains(QStringLiteral("dedup"))) {
        d.insert(QStringLiteral("dedup"), reply.value(QStringLiteral("dedup")));
        if (ReplyValues::isTrue(reply.value(QStringLiteral("dedup_enabled"))))
            d.insert(QStringLiteral("dedup_enabled"), true);
    }
}

// The key changes its spelling on the way, from EmailId to EmailID, and the flag is stored as the
// text YES or NO, not as a boolean.
void copyEmail(QVariantMap &d, const QVariantMap &reply)
{
    if (reply.contains(QStringLiteral("EmailId"))) {
        d.insert(QStringLiteral("EmailID"), str(reply, "EmailId"));
        d.insert(QStringLiteral("isEmailID"), QStringLiteral("YES"));
    } else {
        d.insert(QStringLiteral("isEmailID"), QStringLiteral("NO"));
    }
}

// What the form says when the utility's encoding cannot carry a character of
// the password or of the key (shown through the form's localisation).
QString passwordNotCarried()
{
    return QStringLiteral("Unable to sign in: your password has a character (such as an emoji) that cannot be sent to "
                          "the backup service. Change your password to one without it, then sign in again.");
}

QString keyNotCarried()
{
    return QStringLiteral("Unable to sign in: your encryption key has a character (such as an emoji) that cannot be "
                          "sent to the backup service.");
}

void trace(const QString &line)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(line, false);
}

} // namespace

// Continues a sign-in that was held for a code: the reply kept at that time takes the same route
// as one that needed none.
void LoginViewController::loginPostCodeVerification()
{
    loginValidationSuccessful(mUserDetailsForVerifyCode);
}

int LoginViewController::rememberDetailsState(bool singleSignOnBox) const
{
    // The thin-client window offers no remember-me, and a missing box
    // counts as unchecked there: a thin client never remembers.
    if (mIsThinClient)
        return 0;
    return (singleSignOnBox ? mSSOForm->rememberMe : mForm->rememberMe)->isChecked() ? 1 : 0;
}

// The utility keeps this state outside the controller, so it must be set for every reply, or the
// previous account's state would remain. A dedup of off sets plan type 0 and state false; without
// the key only the state is set to false.
void LoginViewController::setDedupState(const QVariantMap &reply)
{
    if (reply.contains(QStringLiteral("dedup"))) {
        HCUtility::setTabViewPlanType(0);
        HCUtility::setUserTypeWithDedupState(str(reply, "dedup") == QLatin1String("on"));
    } else {
        HCUtility::setUserTypeWithDedupState(false);
    }
}

void LoginViewController::loginValidationSuccessful(const QVariantMap &reply)
{
    mMismatchCount = 0;
    // From here on, callbacks made by whileCurrent or encodeThen for an earlier sign-in find
    // another number and do nothing.
    ++mSignInAttempt;
    const QString userName = str(reply, "Username");
    enableLogin(userName);
    view();
    closeTwoStepWindowsOnSuccess();
    for (SignInFormView *form : forms()) {
        form->progress->hide();
        form->statusLine->clear();
        form->statusLine->hide();
    }
    if (mDelegate)
        emit setSplitViewShouldDragRequested(true);
    disableSSOControls();
    // Must come before the fill methods, which only add or replace keys and would keep whatever
    // they do not name.
    mAccountDetails.clear();
    // Nothing of an earlier account in this run may carry over (its key,
    // its deduplication state).
    mUserDetails.clear();
    mCurrentUserLogedIn = userName;

    const bool storage = isStorageAccount(reply);
    // Has to precede finishValidation, where the device check asks the utility whether this is a
    // deduplicated account.
    setDedupState(reply);
    if (storage) {
        fillStorageDetails(reply);
        mUserType = QStringLiteral("RIDUZA");
        mIsZarn = true;
        // The sign-in goes on once the password's encoding has answered.
        encodeThen(reply, str(reply, "Password"), passwordNotCarried(), [this, reply](const QString &encoded) {
            // A null text means nothing was encoded, as when there is no delegate; EPassword is
            // then left out. An empty but non-null answer would still be stored.
            if (!encoded.isNull())
                mUserDetails.insert(QStringLiteral("EPassword"), TextExtensions::encryptedString(encoded));
            // The rest is passed on as a callback because it may have to wait or may not run at
            // all: a key still to be set up or entered stops the flow here.
            decideEncryptionKey(reply, [this, reply] {
                writeJspServer(reply);
                finishValidation(reply, true);
            });
        });
        return;
    }
    // No encoding is needed on this route, so the sign-in runs through to finishValidation within
    // this call.
    fillLegacyDetails(reply);
    mUserType = str(reply, "acctype");
    mIsZarn = false;
    finishValidation(reply, false);
}

// The last stage for both account kinds. For a storage account it is reached only once the
// password's encoding and the key are settled.
void LoginViewController::finishValidation(const QVariantMap &reply, bool storage)
{
    const QString userName = str(reply, "Username");
    fillAccountDetails(reply, storage);

    for (QLabel *label : {mForm->errorLabel, mSSOForm->errorLabel}) {
        if (label) {
            label->clear();
            label->hide();
        }
    }
    mShouldDisplayError = false;
    // Any value other than PRIVATE, a missing one included, becomes DEFAULT here, while
    // fillAccountDetails keeps the reply's own text.
    const QString encType = str(reply, "enctype") == QLatin1String("PRIVATE") ? QStringLiteral("PRIVATE")
                                                                               : QStringLiteral("DEFAULT");
    writeEncTypeForUser(encType, userName);
    mUserDetails.insert(QStringLiteral("EncType"), encType);

    // Stopping comes before the hand-over and cleaning after it. Both read the last account's name
    // from the same file, and cleaning may remove that file, so the two cannot change places.
    stopEarlierUser(userName);
    if (mIsThinClient) {
        for (QWidget *control : std::initializer_list<QWidget *>{mThinSSOForm->userName, mThinSSOForm->rememberMe,
                                                                  mThinSSOForm->editButton})
            control->setEnabled(true);
    }
    mOfflineLogin = false;
    // The automatic flag lives until the hand-over: the post-login sequence
    // announces an automatic sign-in by it, and the device step of a
    // deduplicated account decides by it what a missing device means.
    if (!startDeviceCheckIfDeduplicated(false, true)) {
        if (mDelegate)
            mDelegate->loginSuccessfulWithDetails(mUserDetails, mAccountDetails);
        endAutomaticSignInAfterHandOver();
    }
    // Not held back by a pending device check: for a deduplicated account it runs although the
    // hand-over itself is still to come.
    cleanEarlierUser(userName);
    disableSSOControls();
    // A sign-in out of a sign-out offers the quota's recalculation again.
    if (SignInTabs *tabs = mDelegate ? mDelegate->signInTabs() : nullptr)
        tabs->enableCalQuota();
}

// False means the caller must hand the details over itself. True means the check has been started
// or queued, and performLoginOnAdoptSuccessful does the hand-over later.
bool LoginViewController::startDeviceCheckIfDeduplicated(bool fromKeyWindow, bool loginTime)
{
    if (!HCUtility::isDedupServer() || mUserDetails.isEmpty())
        return false;
    mIsAdoptInitiatedFromPrivateKeyWindow = fromKeyWindow;
    // Opens performLoginOnAdoptSuccessful for one run, since it ignores further calls once this
    // flag is set.
    mIsAdoptLoginSuccessfullCalledOnce = false;
    // The device check runs the utility with the encoded password and key.
    const auto check = whileCurrent([this, loginTime] { checkForDevicesAndShowAdoptWindowIsLoginTime(loginTime); });
    // The delegate gets the details together with the check and runs it when it is ready; without
    // a delegate the check runs at once.
    if (mDelegate)
        mDelegate->setUserDataWithAccountDetails(mUserDetails, mAccountDetails, check);
    else
        check();
    return true;
}

// The hand-over may wait for the utility's encodings; the post-login sequence
// in it still reads the flag.
void LoginViewController::endAutomaticSignInAfterHandOver()
{
    if (!mDelegate) {
        mIsAutoLogin = false;
        return;
    }
    // Guarded by whileCurrent so that a late call cannot clear the automatic flag of a newer
    // sign-in.
    mDelegate->afterSignInHandOver(whileCurrent([this] { mIsAutoLogin = false; }));
}

// Wraps a step so that it runs only while this object exists and the same sign-in is current. A
// step wrapped at attempt 4 does nothing once a new sign-in or refuseSignIn has raised the number
// to 5.
std::function<void()> LoginViewController::whileCurrent(std::function<void()> step)
{
    QPointer<LoginViewController> self(this);
    const quint64 attempt = mSignInAttempt;
    return [self, attempt, step = std::move(step)] {
        if (self && self->mSignInAttempt == attempt)
            step();
    };
}

// Has three outcomes: without a delegate the continuation runs at once with a null text, a refused
// text ends the sign-in with the given message, and otherwise the continuation receives the
// encoded text. It may run after this method has returned, so it must hold copies of what it needs
// and not references to locals.
void LoginViewController::encodeThen(const QVariantMap &reply, const QString &text, const QString &refusal,
                                     std::function<void(const QString &encoded)> then)
{
    if (!mDelegate) {
        then(QString());
        return;
    }
    QPointer<LoginViewController> self(this);
    const quint64 attempt = mSignInAttempt;
    mDelegate->executeEncodeCmd(
        text, accountKind(reply), [self, attempt, refusal, then = std::move(then)](const ZarnStringEncodeJob::Result &result) {
            // An answer for a sign-in that is over is dropped without a message. Continuations can
            // use their plain this because it has been checked here first.
            if (!self || self->mSignInAttempt != attempt)
                return;
            if (result.refused)
                self->refuseSignIn(refusal);
            else
                then(result.encoded);
        });
}

// Ends the attempt for good. The message is traced and shown in the form, so it must not contain
// the password or the key.
void LoginViewController::refuseSignIn(const QString &message)
{
    trace(QStringLiteral("Login: the sign-in stopped: ") + message);
    // Nothing of this attempt goes on: a late answer of it finds another.
    ++mSignInAttempt;
    // With the user details empty, a later performLoginOnAdoptSuccessful returns at its first
    // check and hands nothing over.
    mUserDetails.clear();
    mAccountDetails.clear();
    loginValidationFailedWithError(message);
}

// Covers the main single sign-on form only, not the thin one. DisconnectAccount enables these
// controls again.
void LoginViewController::disableSSOControls()
{
    for (QWidget *control : std::initializer_list<QWidget *>{mSSOForm->userName, mSSOForm->loginButton, mSSOForm->editButton,
                                                              mSSOForm->rememberMe, mSSOForm->nonSSOButton})
        control->setEnabled(false);
}

void LoginViewController::performLoginOnAdoptSuccessful()
{
    trace(QStringLiteral("Called performLoginOnAdoptSuccessful with isAdoptLoginSuccessfullCalledOnce:%1")
              .arg(int(mIsAdoptLoginSuccessfullCalledOnce)));
    // Repeated calls for one device step are ignored, and so is a call after a refused or ended
    // sign-in, which leaves the details empty.
    if (mIsAdoptLoginSuccessfullCalledOnce || mUserDetails.isEmpty())
        return;
    mIsAdoptLoginSuccessfullCalledOnce = true;
    // The key window's route puts the form back and finishes through handOverAfterKeyEntry; the
    // ordinary route hands the details over directly.
    if (mIsAdoptInitiatedFromPrivateKeyWindow) {
        if (SignInTabs *tabs = mDelegate ? mDelegate->signInTabs() : nullptr) {
            tabs->setLoginContainerContent(mForm);
            tabs->mLoginContainerView()->show();
        }
        // A first sign-in that asked for the key still has to be handed over.
        handOverAfterKeyEntry();
        trace(QStringLiteral("Login:adopt sucessfull set loginview"));
        mThinLoginWindow->hide();
        mThinKeyEntryWindow->hide();
    } else if (mDelegate) {
        mDelegate->loginSuccessfulWithDetails(mUserDetails, mAccountDetails);
    }
    endAutomaticSignInAfterHandOver();
    if (mRestartEnumeration) {
        trace(QStringLiteral("Resetting the DB"));
        emit restartBackupEnumerationRequested();
    }
}

// Besides fixed keys the map holds lookups whose keys come from the reply: user ann with zarnsrvr
// srv1 is stored as ann = srv1, and the server addresses lead to server names in the same way.
void LoginViewController::fillStorageDetails(const QVariantMap &reply)
{
    QVariantMap &d = mUserDetails;
    const QString userName = str(reply, "Username");
    const QString password = str(reply, "Password");
    copyDedup(d, reply);
    d.insert(QStringLiteral("AccountPlanType"), str(reply, "plan_type"));
    d.insert(QStringLiteral("OrvaneUsername"), userName);
    d.insert(QStringLiteral("Username"), userName);
    d.insert(QStringLiteral("isZarn"), true);
    copyEmail(d, reply);
    d.insert(QStringLiteral("HalcoveUserName"), userName);
    // The same password goes under both keys here. In fillLegacyDetails this key takes the mapped
    // password and Password the account's own.
    d.insert(QStringLiteral("OrvanePassword"), TextExtensions::encryptedString(password));
    d.insert(QStringLiteral("serverName"), str(reply, "zarnsrvr"));
    d.insert(QStringLiteral("serverIP"), str(reply, "zarnsrvrip"));
    d.insert(QStringLiteral("Password"), TextExtensions::encryptedString(password));
    d.insert(QStringLiteral("SSL"), 0);
    // Looks at the box of the form that was used, while fillLegacyDetails always looks at the
    // plain form's box.
    d.insert(QStringLiteral("RememberDetails"), rememberDetailsState(mIsSSOUser));
    d.insert(QStringLiteral("LoginTypeSSO"), mIsSSOUser);
    d.insert(QStringLiteral("LoginTypeGoogle"), mIsLoginThroughGoogle);
    d.insert(QStringLiteral("OrvaneQuota"), str(reply, "quota"));
    d.insert(QStringLiteral("OrvaneQuotaUsed"), str(reply, "quota_used"));
    d.insert(QStringLiteral("quotaServername"), str(reply, "zarnwebsrvrip"));
    d.insert(userName, str(reply, "zarnsrvr"));
    d.insert(QStringLiteral("webServerName"), str(reply, "zarnwebsrvrip"));
    d.insert(str(reply, "zarnwebsrvrip"), str(reply, "zarnwebsrvr"));
    d.insert(str(reply, "zarnsrvrip"), str(reply, "zarnsrvr"));
    d.insert(QStringLiteral("jspsrvr"), str(reply, "jspsrvr"));
    // Built from HalcoveUserName, serverName and SSL as they stand in the map, so it must come
    // after those three have been inserted.
    d.insert(QStringLiteral("UserAtServer"), currentHalcoveUserAtServer());
    copyIfPresent(d, QStringLiteral("remotemanageServer"), reply, "remote_manage_server");
    for (const char *key : {"remote_manage_server_https", "remote_manage_websock_server",
                            "parent_remote_manage_server_https"})
        copyIfPresent(d, QString::fromLatin1(key), reply, key);
    copyIfPresent(d, QStringLiteral("Plan"), reply, "plan");
    copyIfPresent(d, QStringLiteral("ParentAccount"), reply, "parent_account");
    // Present only when the reply has a plan_type, unlike AccountPlanType above, which is stored
    // as an empty text in that case.
    copyIfPresent(d, QStringLiteral("PlanType"), reply, "plan_type");
    copyIfPresent(d, QStringLiteral("ParentRemoteManageServer"), reply, "parent_remote_manage_server");
    copyIfPresent(d, QStringLiteral("planspecial"), reply, "plan_special");
    copyIfPresent(d, QStringLiteral("blockUser"), reply, "block_flag");
    if (str(reply, "datacenter") == QLatin1String("PRIVATECLOUD")) {
        copyIfPresent(d, QStringLiteral("zarnsrvrport"), reply, "zarnsrvrport");
        copyIfPresent(d, QStringLiteral("zarnwebsrvrport"), reply, "zarnwebsrvrport");
        // Replaces the lookup entry made above for the same key. With address ip1 and name web1, a
        // local address leads to ip1 itself; otherwise the entry stays web1.
        d.insert(str(reply, "zarnwebsrvrip"), reply.value(QStringLiteral("isPrivateCloudLocalIP")).toBool()
                                                  ? str(reply, "zarnwebsrvrip")
                                                  : str(reply, "zarnwebsrvr"));
    }
}

// The details of the other account kinds. There is no EPassword and no key step, and the mapped
// name and password of the reply go under the Orvane keys.
void LoginViewController::fillLegacyDetails(const QVariantMap &reply)
{
    QVariantMap &d = mUserDetails;
    const QString userName = str(reply, "Username");
    copyDedup(d, reply);
    d.insert(QStringLiteral("isZarn"), false);
    d.insert(QStringLiteral("OrvaneUsername"), str(reply, "mappedusername"));
    d.insert(QStringLiteral("Username"), userName);
    d.insert(QStringLiteral("HalcoveUserName"), userName);
    copyEmail(d, reply);
    // Builds a chain of lookups: with user ann and servers s1, s2 and s5, ann leads to s1, s1 to
    // s2 and s2 to s5. A missing server leaves its link out.
    copyIfPresent(d, userName, reply, "server1");
    if (reply.contains(QStringLiteral("server1")))
        copyIfPresent(d, str(reply, "server1"), reply, "server2");
    if (reply.contains(QStringLiteral("server2")))
        copyIfPresent(d, str(reply, "server2"), reply, "server5");
    // One particular host is exchanged for its web counterpart; any other value, an empty one
    // included, is stored unchanged.
    const QString quotaServer = str(reply, "server5");
    d.insert(QStringLiteral("quotaServername"),
             quotaServer == HCLocalizedString(QStringLiteral("SisterServiceWebDAVHost"))
                 ? HCLocalizedString(QStringLiteral("SisterServiceWebHost"))
                 : quotaServer);
    d.insert(QStringLiteral("OrvanePassword"), TextExtensions::encryptedString(str(reply, "mappedpassword")));
    d.insert(QStringLiteral("serverName"), str(reply, "server2"));
    d.insert(QStringLiteral("Password"), TextExtensions::encryptedString(str(reply, "Password")));
    d.insert(QStringLiteral("SSL"), 0);
    d.insert(QStringLiteral("LoginTypeSSO"), mIsSSOUser);
    d.insert(QStringLiteral("LoginTypeGoogle"), mIsLoginThroughGoogle);
    d.insert(QStringLiteral("RememberDetails"), rememberDetailsState(false));
    d.insert(QStringLiteral("OrvaneQuota"), str(reply, "quota"));
    d.insert(QStringLiteral("OrvaneQuotaUsed"), str(reply, "quota_used"));
    // Set here although the caller sets it again, because currentHalcoveUserAtServer on the next
    // line may read it.
    mUserType = str(reply, "acctype");
    d.insert(QStringLiteral("UserAtServer"), currentHalcoveUserAtServer());
}

// Also called on the routes that stop for configuration or key entry, since finishValidation is
// not reached there. Inserting replaces existing keys, so a second call with the same reply gives
// the same entries.
void LoginViewController::fillAccountDetails(const QVariantMap &reply, bool storage)
{
    QVariantMap &a = mAccountDetails;
    a.insert(accountKind(reply, storage));
    a.insert(QStringLiteral("AccountStatus"), str(reply, "accstat"));
    a.insert(QStringLiteral("AccountPlan"), str(reply, "plan"));
    if (storage) {
        a.insert(QStringLiteral("EncType"), str(reply, "enctype"));
        a.insert(QStringLiteral("AccountPlanType"), str(reply, "plan_type"));
        // The mere presence of addtl_account decides, whatever its value, and the answer is stored
        // as text.
        a.insert(QStringLiteral("SubAccount"),
                 reply.contains(QStringLiteral("addtl_account")) ? QStringLiteral("true") : QStringLiteral("false"));
    }
}

// Calls proceed only when no key is needed or a stored one was found. NOT SET opens the
// configuration view instead; SET together with PRIVATE needs the key; every other combination
// goes on at once.
void LoginViewController::decideEncryptionKey(const QVariantMap &reply, std::function<void()> proceed)
{
    const QString userName = str(reply, "Username");
    const QString configured = str(reply, "cnfgstat");
    if (configured == QLatin1String("NOT SET")) {
        fillAccountDetails(reply, true);
        showConfigurationView(str(reply, "subacc_enckey_flag") == QLatin1String("Y"));
        trace(QStringLiteral("Login:login validation sucessfull,set configure"));
        if (mDelegate && !mIsThinClient)
            mDelegate->willNeedToConfigureAccountForUser(userName);
        return;
    }
    if (configured != QLatin1String("SET") || str(reply, "enctype") != QLatin1String("PRIVATE")) {
        proceed();
        return;
    }

    OVSupportFileManager *files = OVSupportFileManager::ovFileManager();
    const QString keyFile = files->pathForApplicationFile(kEncKeyFile);
    // The key file holds one key without a user name. When it is missing, this user's entry in the
    // preferences, if there is one, is used to restore it.
    if (!QFileInfo::exists(keyFile)) {
        const QVariantMap preferences = platform::PropertyList::readDictionary(files->pathForApplicationFile(kEncPrefKeyFile));
        const QString scrambled = preferences.value(userName).toString();
        if (!scrambled.isEmpty()) {
            // Written in its scrambled form as found. useStoredKey expects exactly that and
            // unscrambles it itself.
            platform::AtomicFile::write(keyFile, scrambled.toUtf8(), platform::FileAccess::Secret);
            // The encoded key goes into a second file whose name is the key file's with ENCL
            // added. Reading the key back waits for this answer.
            encodeThen(reply, TextExtensions::decryptedString(scrambled), keyNotCarried(),
                       [this, keyFile, reply, proceed = std::move(proceed)](const QString &encoded) {
                           if (!encoded.isNull())
                               platform::AtomicFile::write(keyFile + QStringLiteral("ENCL"),
                                                           TextExtensions::encryptedString(encoded).toUtf8(),
                                                           platform::FileAccess::Secret);
                           useStoredKey(reply, proceed);
                       });
            // The callback above calls useStoredKey itself; falling through would run the rest of
            // the sign-in twice.
            return;
        }
    }
    useStoredKey(reply, std::move(proceed));
}

// The key file of a private key: the sign-in goes on with it, or asks for it.
void LoginViewController::useStoredKey(const QVariantMap &reply, std::function<void()> proceed)
{
    const QString userName = str(reply, "Username");
    QFile file(OVSupportFileManager::ovFileManager()->pathForApplicationFile(kEncKeyFile));
    // A file that cannot be opened counts as an empty key, so both cases lead to asking the user
    // for it.
    const QByteArray key = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (key.isEmpty()) {
        // The sign-in pauses here without calling proceed, so what finishValidation would have
        // prepared is filled in now for the key window.
        fillAccountDetails(reply, true);
        writeEncTypeForUser(QStringLiteral("PRIVATE"), userName);
        setEncryptionAcceptanceView();
        return;
    }
    const QString scrambled = QString::fromUtf8(key);
    // pvtkey keeps the key as scrambled in the file; encpvtkey below holds the encoded text,
    // scrambled again, and is left out when nothing was encoded.
    mUserDetails.insert(QStringLiteral("pvtkey"), scrambled);
    encodeThen(reply, TextExtensions::decryptedString(scrambled), keyNotCarried(),
               [this, userName, proceed = std::move(proceed)](const QString &encoded) {
                   if (!encoded.isNull())
                       mUserDetails.insert(QStringLiteral("encpvtkey"), TextExtensions::encryptedString(encoded));
                   // Wrapped because authList may answer later, when another sign-in could already
                   // have started.
                   const auto goOn = whileCurrent([this, userName, proceed] {
                       writeEncTypeForUser(QStringLiteral("PRIVATE"), userName);
                       proceed();
                   });
                   // Only an account without deduplication goes through authList before it
                   // continues; a deduplicated one continues directly and has its devices checked
                   // in finishValidation.
                   if (!HCUtility::isDedupServer() && mDelegate)
                       mDelegate->authList(mUserDetails, goOn);
                   else
                       goOn();
               });
}

// Replaces the file's content at every storage sign-in, with an empty text when the reply names no
// server. Without a folder path nothing is written.
void LoginViewController::writeJspServer(const QVariantMap &reply)
{
    const QString folder = OVSupportFileManager::ovFileManager()->pathForApplicationFile(kRootUserFolder);
    if (!folder.isEmpty())
        platform::AtomicFile::write(folder + QStringLiteral("/jspserver"), str(reply, "jspsrvr").toUtf8());
}

// The user name is both part of the path and the key in the list, so an empty or unusable one is
// turned away first. Other entries in the list are kept, because it is read before it is written.
void LoginViewController::writeEncTypeForUser(const QString &type, const QString &userName)
{
    if (!LoginValidator::isUsableName(userName) || userName.isEmpty())
        return;
    const QString path = TextFormat::fill(HCLocalizedString(QStringLiteral("DefaultKeyPath")), {userName});
    const QString file = TextFormat::standardizedPath(path);
    QVariantMap types = platform::PropertyList::readDictionary(file);
    types.insert(userName, type);
    platform::PropertyList::write(file, types);
}

// User ann on server srv1 gives ann@srv1::halcove. The localhost form needs a non-zero SSL and an
// account that is not a storage account; both fill methods store SSL as 0.
QString LoginViewController::currentHalcoveUserAtServer() const
{
    const QString user = mUserDetails.value(QStringLiteral("HalcoveUserName")).toString();
    if (mUserDetails.value(QStringLiteral("SSL")).toInt() != 0 && mUserType != QLatin1String("RIDUZA"))
        return QStringLiteral("%1@localhost::%2").arg(user, QStringLiteral("halcove"));
    return QStringLiteral("%1@%2::%3")
        .arg(user, mUserDetails.value(QStringLiteral("serverName")).toString(), QStringLiteral("halcove"));
}

// Empty when the file cannot be opened; the callers take that as no earlier account. Trimming
// removes a line end that would make equal names compare as different.
QString LoginViewController::lastAccountName() const
{
    QFile file(TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("LastAccountName"))));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

// After a chosen change of account the name taken from the form counts, otherwise the one in the
// file. With ann before and bob now, ann's operations are stopped; signing in as ann again stops
// nothing.
void LoginViewController::stopEarlierUser(const QString &userName)
{
    if (!mDelegate)
        return;
    if (mIsDiffUserLoginFlag) {
        if (!mLastLoggedInUserName.isEmpty() && mLastLoggedInUserName != userName)
            mDelegate->stopOngoingOperationsforUser(mLastLoggedInUserName);
        return;
    }
    // The name in the file is the one whose jobs may still run.
    const QString last = lastAccountName();
    if (!last.isEmpty() && last != userName)
        mDelegate->stopOngoingOperationsforUser(last);
}

// Chooses the earlier account by the same rule as stopEarlierUser, so the one stopped is the one
// cleaned. The file is removed only when the names differ.
void LoginViewController::cleanEarlierUser(const QString &userName)
{
    const QString file = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("LastAccountName")));
    if (mIsDiffUserLoginFlag) {
        if (!mLastLoggedInUserName.isEmpty() && mLastLoggedInUserName != userName) {
            cleanOldUserDetailsAsNewUserLogginIn(mLastLoggedInUserName);
            QFile::remove(file);
        }
        return;
    }
    const QString last = lastAccountName();
    if (!last.isEmpty() && last != userName) {
        cleanOldUserDetailsAsNewUserLogginIn(last);
        QFile::remove(file);
    }
}

// Without a delegate no device check happens. startDeviceCheckIfDeduplicated calls this through
// whileCurrent, so a check queued for an ended sign-in does not reach it.
void LoginViewController::checkForDevicesAndShowAdoptWindowIsLoginTime(bool loginTime)
{
    if (mDelegate)
        mDelegate->checkForDevicesAndSHowAdoptWindowIsLoginTime(loginTime);
}
