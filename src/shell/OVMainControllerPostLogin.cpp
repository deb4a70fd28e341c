// The post-login sequence: account files, a new daemon link and the sign-in
// announcements, the machine-details rule and the installed-time file.
// Steps that belong to views and to other controllers are reached through
// their own members; each stays small until its owner fills it.

#include "shell/OVMainController.h"

#include "account/LoginViewController.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "settings/SettingsViewController.h"
#include "shell/OVTabViewController.h"
#include "shell/SessionValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const int kSecondAutoLoginDelayMs = 10000;

using SessionValues::applicationFile;
using SessionValues::createWhenMissing;
using SessionValues::trace;
using SessionValues::writeDictionary;

} // namespace

void OVMainController::onSuccessfulLogin()
{
    mState.isNetworkDriveDataSeprated = false;
    if (mTabViewControllerPtr)
        mTabViewControllerPtr->setIsLoggedIn(true);
    mState.isLoginCompleted = true;
    trace(QStringLiteral("onSuccessfulLogin Called"));
    mCurrentProcess.clear();
    if (mState.isEncyptionVerificationFailed) {
        writeSignInDetails();
        mState.isEncyptionVerificationFailed = false;
    }
    if (mState.isPvtKeyValidatedcalledOnce)
        return;
    trace(QStringLiteral("On Successful login called"));
    mState.isPvtKeyValidatedcalledOnce = true;
    if (mUserDetails.isEmpty())
        return;

    const QString userName = mUserDetails.value(QStringLiteral("OrvaneUsername")).toString();
    const bool zarn = SessionValues::isTrue(mAccountDetails.value(QStringLiteral("IsZarn")));
    createWhenMissing(SessionValues::keyPath(QStringLiteral("BackupFailCountFilePath"), userName),
                      {{QStringLiteral("BackupFailUser"), userName},
                       {QStringLiteral("BackupSuccessTime"), QDateTime::currentDateTimeUtc()},
                       {QStringLiteral("IsPopShown"), false},
                       {QStringLiteral("BackuoFailCount"), 0}});
    OVSupportFileManager::ovFileManager()->setOrvaneUserName(userName);
    if (!(mLoginView && mLoginView->mIsOfflineLogin()))
        QFile::remove(SessionValues::keyPath(QStringLiteral("AccountCanceledFilePath"), userName));
    QFile::remove(SessionValues::keyPath(QStringLiteral("EmailNotificationAccountCanceledFilePath"), userName));
    QDir().mkpath(applicationFile(ApplicationFile::UserFolder));
    QDir().mkpath(applicationFile(ApplicationFile::RootUserFolder));

    const bool afterSignOut = mLoginView && mLoginView->isDisconnected();
    if (afterSignOut && zarn && !User::sharedUser()->isZarnUser())
        platform::AtomicFile::write(SessionValues::keyPath(QStringLiteral("RsyncSwitchFile"), userName), QByteArray());

    setUserDataWithAccountDetails(mUserDetails, mAccountDetails);
    User::sharedUser()->setIsNewDBZarnUser(false);
    QFile::remove(applicationFile(ApplicationFile::DatabaseReIndexingStatusPath));
    writeSignInDetails();

    const bool firstHere = mLoginView && mLoginView->isFirstTimeLogin();
    if (mLoginView)
        mLoginView->setIsDisconnected(false);
    createDaemonSocket();
    connectToDaemon();
    mDaemonRestarted = false;
    mState.isFirstLogin = false;
    if (zarn) {
        mState.isPerformSyncLogingCalledOnce = false;
        mState.handleSyncEnable = false;
    }

    announceSignIn();
    if (zarn)
        createWhenMissing(applicationFile(ApplicationFile::ArchiveCleanupRecreateDBDetails),
                          {{QStringLiteral("ShouldRecreateDB"), false}});
    if (!firstHere)
        sendCalculateSize();

    renewListingDBManager();
    removeListingDatabaseKey();
    if (zarn)
        renewLocalDBManager();

    QFile::remove(SessionValues::keyPath(QStringLiteral("DisconnectFilePath"), userName));
    createWhenMissing(SessionValues::keyPath(QStringLiteral("InstalledTimeFilePath")),
                      {{QStringLiteral("AppInstalledTime"), QDateTime::currentDateTimeUtc()}});
    if (zarn) {
        const QString marker = SessionValues::keyPath(QStringLiteral("UpdateUserMachineDetails"));
        if (QFileInfo::exists(marker) || shouldUpdateMachineDetails() || firstHere) {
            updateUserMachineDetails();
            QFile::remove(marker);
        }
    }
    sendDataTag({{QStringLiteral("type"), QStringLiteral("RemoteManage")},
                 {QStringLiteral("data"),
                  QVariantMap{{QStringLiteral("Profile"), HCUtility::currentConsoleUserName()},
                              {QStringLiteral("UserName"), userName},
                              {QStringLiteral("ChannelType"), QStringLiteral("EnableDisable")},
                              {QStringLiteral("block"), false},
                              {QStringLiteral("OnLogin"), true}}}},
                0);
    if (QFile::remove(applicationFile(ApplicationFile::MachineAdoptStatus)))
        trace(QStringLiteral("Removed machineAdoptStatus plist"));
    mState.maxLimitForFDATimer = QDateTime::currentDateTimeUtc();
}

int OVMainController::daemonUserType() const
{
    if (!User::sharedUser()->isZarnUser())
        return 2;
    return HCUtility::isDedupServer() ? 1 : 0;
}

void OVMainController::announceSignIn()
{
    const QString userName = User::sharedUser()->UserName();
    QVariantMap data{{QStringLiteral("profileName"), mLoggedInprofileName},
                     {QStringLiteral("orvaneUserName"), userName}};
    const bool dedup = HCUtility::isDedupServer();
    if (mLoginView && mLoginView->isAutoLogin()) {
        data.insert(QStringLiteral("userType"), daemonUserType());
        sendDataTag({{QStringLiteral("type"), QStringLiteral("AutoLogin")}, {QStringLiteral("data"), data}},
                    kLoginTag);
        if (dedup)
            afterDelay(kSecondAutoLoginDelayMs, [this] { sendAutologin(); });
        return;
    }
    if (SessionValues::isTrue(mUserDetails.value(QStringLiteral("dedup_enabled")))) {
        data.insert(QStringLiteral("userType"), 1);
        data.insert(QStringLiteral("dedup_enabled"), deduplicationEnabled(userName));
    } else {
        data.insert(QStringLiteral("userType"), daemonUserType());
    }
    sendDataTag({{QStringLiteral("type"), QStringLiteral("NormalLogin")}, {QStringLiteral("data"), data}}, kLoginTag);
    const QStringList changes = dedup ? QStringList{QStringLiteral("Local")}
                                      : QStringList{QStringLiteral("Online"), QStringLiteral("Local")};
    for (const QString &change : changes) {
        sendDataTag({{QStringLiteral("type"), QStringLiteral("BackupSetChanged")},
                     {QStringLiteral("data"),
                      QVariantMap{{QStringLiteral("Profile"), HCUtility::currentConsoleUserName()},
                                  {QStringLiteral("UserName"), userName},
                                  {QStringLiteral("ChangeType"), change}}}},
                    0);
    }
}

bool OVMainController::deduplicationEnabled(const QString &userName) const
{
    bool exists = false;
    const QVariantMap settings = platform::PropertyList::readDictionary(
        SessionValues::keyPath(QStringLiteral("DeduplicationSettingFilePath"), userName), &exists);
    if (!exists)
        return !HCUtility::optimizeCpuDefaultValue();
    return SessionValues::isTrue(settings.value(QStringLiteral("deduplicationEnabled")));
}

void OVMainController::sendCalculateSize()
{
    sendDataTag({{QStringLiteral("type"), QStringLiteral("CalculateSize")},
                 {QStringLiteral("data"),
                  QVariantMap{{QStringLiteral("profileName"), mLoggedInprofileName},
                              {QStringLiteral("orvaneUserName"), User::sharedUser()->UserName()},
                              {QStringLiteral("userType"), HCUtility::isDedupServer() ? 1 : 0}}}},
                0);
}

void OVMainController::sendAutologin()
{
    sendDataTag({{QStringLiteral("type"), QStringLiteral("AutoLogin")},
                 {QStringLiteral("data"),
                  QVariantMap{{QStringLiteral("profileName"), mLoggedInprofileName},
                              {QStringLiteral("orvaneUserName"), User::sharedUser()->UserName()},
                              {QStringLiteral("Time"), QStringLiteral("Second")}}}},
                kLoginTag);
}

void OVMainController::writeSignInDetails()
{
    // Both hold scrambled passwords.
    writeDictionary(applicationFile(ApplicationFile::LastUserLoginDetailsFilePath), mUserDetails,
                    platform::FileAccess::Secret);
    writeDictionary(applicationFile(ApplicationFile::LoginDetailsFilePath), mUserDetails,
                    platform::FileAccess::Secret);
}
