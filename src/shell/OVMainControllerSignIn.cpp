// The sign-in hand-over: User filled from the sign-in reply, the plan and
// account-type files, this computer's folder name and the small callbacks
// of the sign-in controller.

#include "shell/OVMainController.h"

#include "account/LoginViewController.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/NicknameFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityMachine.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "backup/BackupViewController.h"
#include "backupset/FileSystemController.h"
#include "restore/RemoteViewController.h"
#include "settings/SettingsViewController.h"
#include "shell/OVMainWindow.h"
#include "shell/OVTabViewController.h"
#include "session/SessionValues.h"
#include "storage/operations/ZarnStringEncodeJob.h"

#include <QFileInfo>

namespace {

// Goes through afterDelay(), which multiplies it by mDelayScale: 1000 ms at a scale of 1, 500 ms
// at 0.5.
const int kReplySettleMs = 1000;

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

// A missing key and an empty value both come out as an empty string. Where the difference matters,
// callers ask contains() first, as for "pvtkey" and "EPassword".
QString text(const QVariantMap &map, const char *key)
{
    return map.value(QLatin1String(key)).toString();
}

QString unscrambled(const QVariantMap &map, const char *key)
{
    return TextExtensions::decryptedString(text(map, key));
}

// The host name that the reply maps an address or a user name to.
QString hostFor(const QVariantMap &userDetails, const QString &key)
{
    // The key is itself a value of the reply. An empty one gives an empty host without a lookup.
    return key.isEmpty() ? QString() : userDetails.value(key).toString();
}

// The path depends on both the key and the account, so each account has its own file. A failed
// write is only logged and the sign-in goes on.
void writeAccountText(const char *key, const QString &userName, const QString &content)
{
    const QString path = SessionValues::keyPath(QLatin1String(key), userName);
    QString error;
    if (!platform::AtomicFile::write(path, content.toUtf8(), platform::FileAccess::Shared, &error))
        trace(QStringLiteral("Could not write %1: %2").arg(QLatin1String(key), error));
}

} // namespace

// Both maps are stored first, because postLoginEncodingTexts() and handOverSignIn() read the
// members and not these parameters. When waitForPostLoginEncodings() returns true the hand-over is
// left to the encodings; when it returns false nothing has to be waited for and it runs here,
// before this method returns.
void OVMainController::loginSuccessfulWithDetails(const QVariantMap &userDetails, const QVariantMap &accountDetails)
{
    mUserDetails = userDetails;
    mAccountDetails = accountDetails;
    // The hand-over and the post-login sequence in it run whole, in order,
    // once the utility's encodings they need have answered.
    const auto handOver = [this] { handOverSignIn(); };
    if (!waitForPostLoginEncodings(handOver))
        handOver();
}

void OVMainController::handOverSignIn()
{
    // A copy, so the plan type and the kind of account stay the same through all the steps below,
    // even if one of them assigns the member.
    const QVariantMap accountDetails = mAccountDetails;
    if (mMainWindow)
        mMainWindow->setWindowTitle(QString());
    const bool zarn = SessionValues::isTrue(accountDetails.value(QStringLiteral("IsZarn")));
    if (OVTabViewController *tabs = mTabViewControllerPtr) {
        // The default frames are held only while mFramesHeld is false. A later hand-over with the
        // flag still set just goes back to the frames held before.
        if (!mFramesHeld)
            tabs->holdAllDefaultFrames();
        mFramesHeld = true;
        tabs->resetFramesBeforeUpdatingFrames();
    }
    if (mBackupView && mBackupView->fileSystemController()) {
        emit stepTaken(QStringLiteral("onlineTree.setMPlanType:") + text(accountDetails, "AccountPlanType"));
        mBackupView->fileSystemController()->setMPlanType(text(accountDetails, "AccountPlanType"));
    }
    // What follows reads User: the tooltip takes its name, and reloadPreferences() asks it for the
    // kind of account. User must therefore be filled by the time this call returns, which is why
    // the encodings are fetched before the hand-over starts.
    onSuccessfulLogin();
    holdPowerOff(true);
    if (OVTabViewController *tabs = mTabViewControllerPtr) {
        tabs->mLoginButton()->setToolTip(User::sharedUser()->UserName());
        emit stepTaken(QStringLiteral("tabs.setButtonFrameAccordingToUserTypeForAccoutType:%1,%2")
                           .arg(userKind())
                           .arg(isLoginCompleted()));
        tabs->setButtonFrameAccordingToUserTypeForAccoutType(userKind(), isLoginCompleted());
    }
    // Set ahead of reloadPreferences(), which takes the settings view through its reset, load and
    // save.
    if (mSettingsView)
        mSettingsView->setIsLoginSuccessForVerifySucess(true);
    reloadPreferences();
    if (!zarn)
        retrieveRsyncSettings();
}

// Marks the account's entry in the preference file and brings up the tunnel for a legacy account.
// The mark is made only when the file can be read and already has an entry for this user; no entry
// is created here. The tunnel steps run in either case.
void OVMainController::retrieveRsyncSettings()
{
    const QString path = SessionValues::keyPath(QStringLiteral("ApplicationPreferenceFile"));
    const QString userName = User::sharedUser()->UserName();
    bool exists = false;
    QVariantMap preferences = platform::PropertyList::readDictionary(path, &exists);
    if (exists && preferences.contains(userName)) {
        // toMap() returns a copy, so the changed entry has to be put back into the dictionary. The
        // whole dictionary is then written, which keeps the entries of other users.
        QVariantMap entry = preferences.value(userName).toMap();
        entry.insert(QStringLiteral("RsyncSettingsRetrieved"), true);
        preferences.insert(userName, entry);
        SessionValues::writeDictionary(path, preferences);
    }
    enableSSLForRsync();
    emit stepTaken(QStringLiteral("launchStunnel"));
    launchStunnel();
}

// Fills User from the reply, then calls done. For a legacy account, done has run when this
// returns. For the other kind it runs after the password and then the key have been encoded, which
// can be later, so work that needs the complete User belongs in done and not after the call.
void OVMainController::setUserDataWithAccountDetails(const QVariantMap &userDetails, const QVariantMap &accountDetails,
                                                     std::function<void()> done)
{
    User *user = User::sharedUser();
    const bool zarn = SessionValues::isTrue(accountDetails.value(QStringLiteral("IsZarn")));
    const QString userName = text(userDetails, "OrvaneUsername");

    // Every field is set, for either kind of account: nothing of another
    // account signed in earlier in this run (its key, its kind) stays.
    user->setUserName(userName);
    user->setPassword(unscrambled(userDetails, "OrvanePassword"));
    if (zarn) {
        // Without a key in the reply the literal text "pvtkey" is the key.
        // postLoginEncodingTexts() uses the same fallback; the two must agree, since the prepared
        // encodings are looked up by their plain text.
        const QString key = userDetails.contains(QStringLiteral("pvtkey")) ? unscrambled(userDetails, "pvtkey")
                                                                            : QStringLiteral("pvtkey");
        user->setPrivateKey(key);
        const QString port = text(userDetails, "zarnsrvrport");
        // The port is kept as a whole command-line option: "873" in the reply becomes
        // "--port=873". An empty value falls back to the utility's own parameter.
        user->setPort(port.isEmpty() ? HCUtility::portParam() : QStringLiteral("--port=") + port);
    } else {
        user->setPrivateKey(QString());
        user->setPort(HCUtility::portParam());
    }
    user->setZarnServerIP(text(userDetails, "serverName"));
    user->setServerIP(zarn ? text(userDetails, "serverIP") : QString());
    const QString webServer = text(userDetails, zarn ? "webServerName" : "quotaServername");
    user->setWebServerIP(webServer);
    // A second lookup in the same map: the server name just read is the key under which the reply
    // holds its address. If there is no such entry the address is empty.
    user->setWebServerAddress(hostFor(userDetails, webServer));
    user->setLoggedUserName(zarn ? QString() : text(userDetails, "HalcoveUserName"));
    user->setLoggedPassword(zarn ? QString() : unscrambled(userDetails, "Password"));
    user->setIsBusinessUser(SessionValues::isTrue(accountDetails.value(QStringLiteral("IsBusiness"))));
    user->setZarnUser(zarn);
    // A legacy account always counts as having the default key; the other kind does so only when
    // "EncType" is exactly "DEFAULT".
    user->setISDefaultKey(zarn ? text(accountDetails, "EncType") == QLatin1String("DEFAULT") : true);
    // No utility run is needed here. The encoded fields are emptied so that those of an earlier
    // account do not remain, and the rest follows at once.
    if (!zarn) {
        user->setEncodedPwd(QString());
        user->setEncodedPvtKey(QString());
        finishUserData(userDetails, accountDetails, false);
        if (done)
            done();
        return;
    }
    // The two encodings run the utility, which needs the fields above.
    auto withPassword = [this, userDetails, accountDetails, done](const QString &encodedPassword) {
        // This can run after the method has returned, when its reference parameters may be gone,
        // so the maps and done are captured by value.
        User::sharedUser()->setEncodedPwd(encodedPassword);
        // The key is encoded only once the password has been answered, and is taken from User,
        // where it was set above with its fallback already applied.
        encodeThen(User::sharedUser()->PrivateKey(), accountDetails,
                   [this, userDetails, accountDetails, done](const QString &encodedKey) {
                       User::sharedUser()->setEncodedPvtKey(encodedKey);
                       finishUserData(userDetails, accountDetails, true);
                       if (done)
                           done();
                   });
    };
    // "EPassword" is an already encoded password and only has to be unscrambled. Only without it
    // is the plain password encoded. postLoginEncodingTexts() makes the same test, and the two
    // have to change together.
    if (userDetails.contains(QStringLiteral("EPassword")))
        withPassword(unscrambled(userDetails, "EPassword"));
    else
        encodeThen(unscrambled(userDetails, "Password"), accountDetails, withPassword);
}

// User's fields after the encodings, and the plan and account-type files.
void OVMainController::finishUserData(const QVariantMap &userDetails, const QVariantMap &accountDetails, bool zarn)
{
    User *user = User::sharedUser();
    const QString userName = text(userDetails, "OrvaneUsername");
    if (zarn) {
        // mpcName() reads the account from User, so the user name and the kind must already be
        // set. An empty answer is replaced by the machine's name.
        const QString folder = mpcName();
        user->setMPCName(folder.isEmpty() ? HCUtility::machineName() : folder);
    } else {
        user->setMPCName(QString());
    }
    user->setMAccountPlanType(zarn ? text(accountDetails, "AccountPlanType") : QString());
    user->setMUnlimtedAccess(true);
    applyAccountKind(userDetails, accountDetails, zarn);
    user->setServer1Name(hostFor(userDetails, userName));

    // The plan file is written for both kinds of account, the account-type file below only for the
    // newer one.
    writeAccountText("PlanFilePath", userName, text(accountDetails, "AccountPlan"));
    if (zarn) {
        writeAccountText("AccountTypeFilePath", userName, text(accountDetails, "SubAccount"));
        // Added to the member, not to the parameter, which is a copy held by the caller. The
        // assignment of mUserDetails must therefore come before this step, as in authList(), or it
        // would wipe the entry out.
        mUserDetails.insert(QStringLiteral("encpvtkey"), TextExtensions::encryptedString(user->EncodedPrivKey()));
    }
}

void OVMainController::applyAccountKind(const QVariantMap &userDetails, const QVariantMap &accountDetails, bool zarn)
{
    // Cleared before the early return below, so a sub-account or a legacy account ends with false
    // whatever the previous sign-in left.
    mState.isSuperAccount = false;
    const QString plan = text(userDetails, "Plan");
    // Set at every hand-over, for either kind of account: the account signed
    // in before, in this run, may have been a sub-account. A legacy account
    // is neither a sub-account nor an administrator.
    const bool subAccount = zarn && text(accountDetails, "SubAccount") == QLatin1String("true");
    User::sharedUser()->setMIsSubAccount(subAccount);
    if (subAccount || !zarn)
        return;
    // The mere presence of "ParentAccount" is enough, whatever the plan. Without it, "Unpaid" with
    // a non-empty "planspecial" gives true, while "Unpaid" alone, or another plan with
    // "planspecial", stays false.
    if (userDetails.contains(QStringLiteral("ParentAccount")))
        mState.isSuperAccount = true;
    else if (plan == QLatin1String("Unpaid") && !text(userDetails, "planspecial").isEmpty())
        mState.isSuperAccount = true;
}

// Although const, this can write to the nickname file before it returns the name. That happens
// only for a legacy account with a user name, when the file exists and has no name stored for it;
// a missing file is not created.
QString OVMainController::mpcName() const
{
    const QString userName = User::sharedUser()->UserName();
    // A legacy account without a name of its own in an existing file gets
    // its entry there, switched off, so that the settings pane finds it.
    if (!User::sharedUser()->isZarnUser() && !userName.isEmpty() && QFileInfo::exists(NicknameFile::path())
        && !NicknameFile::storedName(userName)) {
        QString error;
        if (!NicknameFile::store(userName, QString(), false, &error))
            trace(QStringLiteral("Could not complete the multi-computer state of the account: %1").arg(error));
    }
    return HCUtility::mpcName();
}

bool OVMainController::isW2Account() const
{
    return mSessionState.isW2Account();
}

// Starts one encoding and hands its result to done, unless the run it belongs to has ended by
// then. Callers must not count on done being called.
void OVMainController::executeEncodeCmd(const QString &plain, const QVariantMap &accountDetails,
                                        std::function<void(const ZarnStringEncodeJob::Result &)> done)
{
    // The account being signed in decides, not the one signed in before it.
    const bool clu = SessionValues::isTrue(accountDetails.value(QStringLiteral("IsZarn")))
                     || accountDetails.value(QStringLiteral("dedup")).toString() == QLatin1String("on");
    // A child of this controller: it goes with it, and then answers nothing.
    auto *job = new ZarnStringEncodeJob(this);
    // A number tells more than a flag would: if a job starts at 2 and an ending moves the count to
    // 3, its late answer is still refused when a new sign-in is already under way.
    const quint64 endingsAtStart = mEndingsBegun;
    job->start(plain, clu, [this, job, endingsAtStart, done = std::move(done)](const ZarnStringEncodeJob::Result &result) {
        // The job is still inside its own callback, so it is deleted later from the event loop.
        // Asking for it first covers the early return as well.
        job->deleteLater();
        // The run that waited for it has ended (the window closed, Quit, a
        // sign-out): nothing of its sign-in goes on.
        if (endingsAtStart != mEndingsBegun) {
            trace(QStringLiteral("A string encoding answered after the run it was for had ended; it is not used"));
            // With done not called, the chain behind it stops: encodeForPostLogin() starts no
            // further text and its hand-over does not run.
            return;
        }
        if (done)
            done(result);
    });
}

void OVMainController::encodeThen(const QString &plain, const QVariantMap &accountDetails,
                                  std::function<void(const QString &encoded)> done)
{
    // The prepared answers count only while encodeForPostLogin() is running the sequence. In that
    // time done is called before this returns, which lets the hand-over run through without a
    // break. At other times, or for a text that was not prepared, the utility is run.
    if (mSignInEncodingsReady) {
        if (const auto answer = mSignInEncodings.constFind(plain); answer != mSignInEncodings.constEnd()) {
            done(*answer);
            return;
        }
    }
    executeEncodeCmd(plain, accountDetails,
                     [done = std::move(done)](const ZarnStringEncodeJob::Result &result) { done(result.encoded); });
}

// For steps that must not overtake a waiting hand-over. While encodings are pending the step is
// queued and run after the hand-over, in the order of arrival; otherwise it runs before this
// returns.
void OVMainController::afterSignInHandOver(std::function<void()> step)
{
    if (mSignInEncodingsPending)
        mAfterSignInHandOver << std::move(step);
    else
        step();
}

// Reads the key from the stored reply and not from User, because it is needed before the hand-over
// has filled User.
QString OVMainController::encryptionDetailsText() const
{
    const QString scrambled = mUserDetails.value(QStringLiteral("pvtkey")).toString();
    return scrambled.isEmpty() ? QStringLiteral("pvtkey") : TextExtensions::decryptedString(scrambled);
}

// What the post-login sequence will encode: the key for its key files, and
// the password and the key for User, as setUserDataWithAccountDetails reads
// them.
QStringList OVMainController::postLoginEncodingTexts() const
{
    const bool zarn = SessionValues::isTrue(mAccountDetails.value(QStringLiteral("IsZarn")));
    // True when the whole sequence is still to run for the newer kind of account. A legacy account
    // fails this test and has nothing to encode, unless the failed verification asks for the key
    // alone.
    const bool runsWhole = !mState.isPvtKeyValidatedcalledOnce && !mUserDetails.isEmpty() && zarn;
    QStringList texts;
    if (mState.isEncyptionVerificationFailed || runsWhole)
        texts << encryptionDetailsText();
    if (runsWhole) {
        // Left out when the reply brings "EPassword", since setUserDataWithAccountDetails() then
        // encodes no password.
        if (!mUserDetails.contains(QStringLiteral("EPassword")))
            texts << unscrambled(mUserDetails, "Password");
        texts << (mUserDetails.contains(QStringLiteral("pvtkey")) ? unscrambled(mUserDetails, "pvtkey")
                                                                   : QStringLiteral("pvtkey"));
    }
    // The key is usually listed twice. With neither "EPassword" nor "pvtkey" in the reply the list
    // is "pvtkey", the password, "pvtkey", and two encodings are run instead of three.
    texts.removeDuplicates();
    return texts;
}

// True means that the caller must not go on: the sequence is resumed when the answers are there.
// False means that there is nothing to wait for and the caller runs it itself, as resume is then
// not called.
bool OVMainController::waitForPostLoginEncodings(std::function<void()> resume)
{
    // The sequence is already running with its answers at hand. Waiting again from inside it would
    // start the same encodings over.
    if (mSignInEncodingsReady)
        return false;
    // A second start while the first waits is the same sequence.
    if (mSignInEncodingsPending)
        return true;
    const QStringList texts = postLoginEncodingTexts();
    if (texts.isEmpty())
        return false;
    // Set before the first encoding starts, because encodeForPostLogin() clears it at the end; set
    // afterwards, it could stay true when the answers come at once.
    mSignInEncodingsPending = true;
    mSignInEncodings.clear();
    encodeForPostLogin(texts, std::move(resume));
    return true;
}

// One encoding after the other, then the sequence, whole and in order, with
// the answers at hand; they are forgotten when it returns.
void OVMainController::encodeForPostLogin(QStringList texts, std::function<void()> resume)
{
    // The end of the chain. Pending is cleared and ready is set before resume(), so encodeThen()
    // finds its answers and steps handed to afterSignInHandOver() run directly.
    if (texts.isEmpty()) {
        mSignInEncodingsPending = false;
        mSignInEncodingsReady = true;
        resume();
        // The answers are dropped before the queued steps run, so those steps no longer see the
        // encodings of this sign-in.
        mSignInEncodingsReady = false;
        mSignInEncodings.clear();
        // The list is taken out of the member first. A step that leads to a new entry in the queue
        // then adds to a fresh list and not to the one being walked.
        for (const std::function<void()> &step : std::exchange(mAfterSignInHandOver, {}))
            step();
        return;
    }
    // The list is passed by value and gets shorter with each round: key and password, then
    // password, then empty, which ends the chain.
    const QString plain = texts.takeFirst();
    executeEncodeCmd(plain, mAccountDetails,
                     [this, plain, texts, resume = std::move(resume)](const ZarnStringEncodeJob::Result &result) {
        mSignInEncodings.insert(plain, result.encoded);
        encodeForPostLogin(texts, resume);
    });
}

void OVMainController::loginFailed()
{
    if (mMainWindow)
        mMainWindow->setWindowTitle(QString());
    if (mLoginView) {
        emit stepTaken(QStringLiteral("login.displayFloatingWindow"));
        mLoginView->displayFloatingWindow();
        mLoginView->enableUIForLogin();
    }
}

// Takes over a fresh reply for the account and then calls done, at once when the reply is empty.
// The kind of account comes from the stored account details, not from this reply.
void OVMainController::authList(const QVariantMap &userDetails, std::function<void()> done)
{
    if (mTabViewControllerPtr)
        mTabViewControllerPtr->resetFramesBeforeUpdatingFrames();
    // Without details there is no user to name the marker's folder after.
    if (userDetails.isEmpty()) {
        if (done)
            done();
        return;
    }
    const bool zarn = SessionValues::isTrue(mAccountDetails.value(QStringLiteral("IsZarn")));
    // Has to be asked before setUserDataWithAccountDetails(), which overwrites the kind in User:
    // the switch shows only while User still holds the old kind and the account details the new
    // one. The marker has no content, so its presence is the whole message.
    if (mLoginView && mLoginView->isDisconnected() && zarn && !User::sharedUser()->isZarnUser()) {
        // The account moved from rsync to the storage service.
        platform::AtomicFile::write(
            SessionValues::keyPath(QStringLiteral("RsyncSwitchFile"), text(userDetails, "OrvaneUsername")),
            QByteArray());
    }
    mUserDetails = userDetails;
    setUserDataWithAccountDetails(userDetails, mAccountDetails, [this, done] {
        refreshAfterAuthList();
        if (done)
            done();
    });
}

void OVMainController::refreshAfterAuthList()
{
    // Asked once and kept, so the delayed refresh follows the same branch as the steps before it.
    const bool dedup = HCUtility::isDedupUser();
    if (mRemoteView) {
        if (dedup)
            mRemoteView->initializers();
        mRemoteView->setMenuForRemoteView();
    }
    auto refresh = [this, dedup] {
        // Tested again because this can run a second after the tests above.
        if (mRemoteView)
            mRemoteView->refresh(dedup ? QStringLiteral("loginTime") : QStringLiteral("authList"));
        reloadPreferences();
    };
    // Without dedup the refresh runs before this returns. With it the refresh comes after 1000 ms,
    // and as reloadPreferences() starts its own 10000 ms wait, the channels are sent about 11 s
    // after this point at a scale of 1.
    if (!dedup) {
        refresh();
        return;
    }
    if (mRemoteView)
        mRemoteView->setGetResponse(true);
    if (mSettingsView)
        mSettingsView->setIsLoginSuccessForVerifySucess(true);
    // The restore view reads the reply a moment later.
    afterDelay(kReplySettleMs, refresh);
}

void OVMainController::VolumeDidMount(const QString &devicePath)
{
    trace(QStringLiteral("Volume mounted (Notification for backup set size calculation) = %1\n").arg(devicePath));
    CheckForBackupSetInVolume(devicePath);
}

// Compares the volume with the stored online and local sets and, for each set with a path on it,
// writes a flag file. A set that cannot be read, or is empty, raises no flag.
void OVMainController::CheckForBackupSetInVolume(const QString &volume)
{
    const QString userName = User::sharedUser()->UserName();
    // Whole components: /Volumes/Disk does not hold /Volumes/Disk2.
    auto firstInside = [&volume](int setFile) {
        const QVariant stored = platform::PropertyList::read(
            OVSupportFileManager::ovFileManager()->pathForApplicationFile(setFile));
        // A set is a list of paths (or of items with a "path"), or keyed by path.
        const QVariantList set = stored.typeId() == QMetaType::QVariantMap
                                     ? QVariant(stored.toMap().keys()).toList()
                                     : stored.toList();
        // Stops at the first match: for /Volumes/Disk and a set of /Users/a, /Volumes/Disk/Photos
        // and /Volumes/Disk/Music, the answer is /Volumes/Disk/Photos. An empty string means no
        // match.
        for (const QVariant &item : set) {
            const QString path = item.typeId() == QMetaType::QVariantMap
                                     ? item.toMap().value(QStringLiteral("path")).toString()
                                     : item.toString();
            if (path == volume || TextExtensions::isChildOfFolder(volume, path))
                return path;
        }
        return QString();
    };
    auto flag = [&userName](int flagFile) {
        const QString path = OVSupportFileManager::ovFileManager()->pathForApplicationFile(flagFile);
        // The flag holds the user name, which ties it to the account signed in when the volume was
        // mounted.
        if (!platform::AtomicFile::write(path, userName.toUtf8()))
            trace(QStringLiteral("Could not write the backup-set size flag"));
    };
    const QString online = firstInside(HCUtility::isDedupServer() ? 21 : 20);
    if (!online.isEmpty()) {
        trace(QStringLiteral("Volume mounted = %1 Path (part of online Backup set) =%2\n").arg(volume, online));
        flag(88);
    }
    // Looked up independently of the online set, so one volume can raise both flags.
    const QString local = firstInside(22);
    if (!local.isEmpty()) {
        trace(QStringLiteral("Volume mounted = %1 Path (part of Local Backup set) =%2\n").arg(volume, local));
        flag(89);
    }
}
