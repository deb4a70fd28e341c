// Signing out, stopping this profile's interactive jobs, and the small
// per-account state files that the sign-in and post-login steps keep.

#include "shell/OVMainController.h"

#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "backupset/BackupsetViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "foundation/net/NetworkManagerPool.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/ArchivedObject.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "restore/RemoteViewController.h"
#include "settings/SchedulerController.h"
#include "shell/OVTabViewController.h"
#include "session/AccountFiles.h"
#include "session/ReadForRewrite.h"
#include "session/ScheduleArchive.h"
#include "session/SessionValues.h"
#include "sync/SyncViewController.h"

#include <QDir>
#include <QFileInfo>

namespace {

using SessionValues::applicationFile;
using SessionValues::keyPath;
using SessionValues::readForRewrite;
using SessionValues::trace;

// Takes the main controller through the end of an account's session and keeps small files of
// per-account state. onDisconnect ends the session's waits, drops what was queued for the daemon,
// stops this profile's interactive jobs, announces the logout and then puts the views back to
// rest. The stopping works from the current-jobs record, with a test supplied by the caller
// choosing which jobs end. Where a dictionary file is updated, it is read whole, left alone if the
// read yields no value, changed in one entry and written back, so the entries of other accounts
// survive.
const long kLogoutTag = 678;

// The content is the single character 1. A failed write is traced and not reported to the caller,
// so a sign-out or a block from the web carries on without the file.
void writeDisconnectFile(const QString &userName)
{
    QString error;
    if (!platform::AtomicFile::write(keyPath(QStringLiteral("DisconnectFilePath"), userName), QByteArrayLiteral("1"),
                                     platform::FileAccess::Shared, &error))
        trace(QStringLiteral("Could not write the disconnect file: %1").arg(error));
}

} // namespace

void OVMainController::onDisconnect()
{
    // The signed-out run's waits end, and what it still had to tell of
    // itself is traced, as at every ending.
    beginEnding(Ending::SignOut);
    // The account's set saves land before the next account signs in.
    mAccountFiles.flush();
    // Read once, so that the disconnect file and the Logout message name the same account whatever
    // the steps between them do to the shared user.
    const QString userName = User::sharedUser()->UserName();
    ++mSessionSerial;
    holdPowerOff(false);
    stopRsyncQuotaReload();
    writeDisconnectFile(userName);
    if (mSyncView)
        mSyncView->removeSSChildWindowOnDisconnect();
    if (mBackupView)
        mBackupView->closeArchiveCleanupWindows();
    // What the old session left waiting for the daemon is not sent on its behalf.
    mDaemon->discardWaiting();
    NetworkManagerPool::renew();
    stopIntractiveProcess();
    // Must come after discardWaiting, or this message could be dropped together with what the old
    // session had left waiting.
    sendDataTag({{QStringLiteral("type"), QStringLiteral("Logout")},
                 {QStringLiteral("data"),
                  QVariantMap{{QStringLiteral("profileName"), consoleUserName()},
                              {QStringLiteral("orvaneUserName"), userName}}}},
                kLogoutTag);

    // From here on the views are reset. Each pointer is tested because a session can end before a
    // given view exists.
    if (mBackupView) {
        mBackupView->totalBackupSize()->setHidden(true);
        mBackupView->hideCircularProgress();
        mBackupView->startBackupImmdtly()->setEnabled(false);
        mBackupView->updateTimerDetails(QVariant());
        mBackupView->fileNameDisplayForEnum()->setHidden(true);
        mBackupView->toggleProgressView(nullptr, true);
    }
    if (mBackupsetView)
        mBackupsetView->stopScanning();
    if (mRemoteView)
        mRemoteView->selectRadioBtnCellWithTag(0);
    if (mTabViewControllerPtr)
        mTabViewControllerPtr->setBackupMiniProgressHidden(true);
    // The button is disabled when a scheduled backup is still in progress and the backup path box
    // is showing; in other cases its state is left as it was.
    if (mScheduler && mScheduler->isScheduleBackupInProgress() && mBackupView
        && !mBackupView->backupPathViewBox()->isHidden() && mTabViewControllerPtr)
        mTabViewControllerPtr->setBackupIsUnderWayBtnEnabled(false);
}

// Start types 1 and 2 are spared and others are stopped. An entry without a readable start type
// reaches this test as -1, so it counts as interactive and is stopped too.
void OVMainController::stopIntractiveProcess()
{
    // Scheduled jobs go on in the daemon and the monitor.
    stopProfileJobs([](int, int startType) { return startType != 1 && startType != 2; });
}

// Looks up the signed-in account's list in the current-jobs record, keeps the entries of this
// console profile and asks shouldStop about each one. A job that passes is stopped through the
// view that runs its kind of operation; if that view does not exist, the entry is passed over.
void OVMainController::stopProfileJobs(const std::function<bool(int type, int startType)> &shouldStop)
{
    if (!QFileInfo::exists(TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("CurrentJobs")))))
        return;
    const QVariantList jobs = readCurrentJobs().value(User::sharedUser()->UserName()).toList();
    const QString profile = consoleUserName();
    for (const QVariant &entry : jobs) {
        const QVariantMap job = entry.toMap();
        // Several console profiles can have jobs under the same account, and those of another
        // profile must go on running.
        if (job.value(QStringLiteral("profileName")).toString() != profile)
            continue;
        // toInt yields 0 on failure, which could pass for a real start type, so the ok flag is
        // checked and -1 stands for unknown.
        bool ok = false;
        int startType = job.value(QStringLiteral("operationStartType")).toInt(&ok);
        if (!ok)
            startType = -1;
        // Unlike the start type, an unreadable operation type rules the entry out, since the type
        // decides which view has to stop the job.
        const int type = job.value(QStringLiteral("operationType")).toInt(&ok);
        if (!ok || !shouldStop(type, startType))
            continue;
        if (type == OnlineBackup && mBackupView) {
            emit stepTaken(QStringLiteral("backup.stopProcess"));
            mBackupView->stopProcess(nullptr);
        } else if ((type == OnlineRestore || type == LocalRestore) && mRemoteView) {
            mRemoteView->stopProcess();
        } else if (type == LocalBackup && mLocalBackupView) {
            emit stepTaken(QStringLiteral("local.stopLocalBackup"));
            mLocalBackupView->stopLocalBackup();
        }
    }
}

// Does a small part of what onDisconnect does: the quota reload ends, the disconnect file is
// written and the sync child windows go. The daemon is not told here, and running jobs and the
// session serial are not touched.
void OVMainController::blockProfileFromWeb()
{
    stopRsyncQuotaReload();
    writeDisconnectFile(User::sharedUser()->UserName());
    if (mSyncView)
        mSyncView->removeSSChildWindowOnDisconnect();
}

// Brings the password kept in this account's scheduled jobs into line with the one in the current
// user details. Without it, jobs saved before a password change would keep the earlier password.
// An archive that is unreadable or empty is left as it is.
void OVMainController::validatePasswordOfScheduledJobs()
{
    const QString path = applicationFile(ApplicationFile::SchedulerSettingsFile);
    const auto items = mAccountFiles.readScheduleArchive(path);
    if (!items || items->isEmpty())
        return;
    // Jobs are matched on a key made from both the account name and the console user, so the same
    // account's jobs under another console user are not changed.
    const QString owner =
        ScheduleArchive::ownerKey(mUserDetails.value(QStringLiteral("OrvaneUsername")).toString(), consoleUserName());
    // The password sits under a different key for accounts marked isZarn, so the flag has to be
    // read before the comparison below.
    const QString password = SessionValues::isTrue(mUserDetails.value(QStringLiteral("isZarn")))
                                 ? mUserDetails.value(QStringLiteral("EPassword")).toString()
                                 : mUserDetails.value(QStringLiteral("OrvanePassword")).toString();
    QVariantList list = *items;
    // Entries that are not archived objects are skipped but stay in the list, so they are written
    // back unchanged in their places.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list.at(i).canConvert<platform::ArchivedObject>())
            continue;
        platform::ArchivedObject item = list.at(i).value<platform::ArchivedObject>();
        if (item.fields.value(QStringLiteral("username")).toString() != owner
            || item.fields.value(QStringLiteral("password")).toString() == password)
            continue;
        item.fields.insert(QStringLiteral("password"), password);
        // value() returned a copy, so the changed item has to be put back. The list gathers the
        // changes: if one write fails, the write for a later changed job carries the earlier
        // change as well.
        list[i] = QVariant::fromValue(item);
        if (!mAccountFiles.writeScheduleArchive(path, list))
            trace(QStringLiteral("Could not write the schedule archive"));
    }
}

// The two user folders are made for any state. The stored login details are touched only for state
// 0, where RememberDetails becomes 0 and the other details stay.
void OVMainController::rememberMe(int state)
{
    platform::FileModes::makeFolders(applicationFile(ApplicationFile::UserFolder), platform::FileAccess::Secret);
    platform::FileModes::makeFolders(applicationFile(ApplicationFile::RootUserFolder), platform::FileAccess::Shared);
    if (state != 0)
        return;
    const QString path = applicationFile(ApplicationFile::LastUserLoginDetailsFilePath);
    std::optional<QVariantMap> details = readForRewrite(path);
    if (!details || details->isEmpty())
        return;
    details->insert(QStringLiteral("RememberDetails"), 0);
    SessionValues::writeDictionary(path, *details, platform::FileAccess::Secret);
}

// Moves this account's web-management state on from "2" to "3" and stops there. With any other
// state, or none, it removes the account's entry from the temporary file instead, if there is one.
void OVMainController::initialiseWebManagement()
{
    const QString userName = User::sharedUser()->UserName();
    const QString path = keyPath(QStringLiteral("WebmanagementFilePath"));
    std::optional<QVariantMap> states = readForRewrite(path);
    if (states && states->value(userName).toString() == QLatin1String("2")) {
        states->insert(userName, QStringLiteral("3"));
        SessionValues::writeDictionary(path, *states);
        return;
    }
    const QString temporary = keyPath(QStringLiteral("WebmanagementFilePathTemp"));
    if (!QFileInfo::exists(temporary))
        return;
    // Nothing is written unless the account really has a pending entry, so the file is not
    // rewritten for nothing.
    std::optional<QVariantMap> pending = readForRewrite(temporary);
    if (!pending || !pending->contains(userName))
        return;
    pending->remove(userName);
    SessionValues::writeDictionary(temporary, *pending);
}

// True stores "1" for the account; false removes its entry rather than storing a zero, so being
// off is recorded as absence.
void OVMainController::writeWebManagementStateForUser(bool state, const QString &userName)
{
    const QString path = keyPath(QStringLiteral("WebmanagementFilePath"));
    std::optional<QVariantMap> states = readForRewrite(path);
    if (!states)
        return;
    if (state)
        states->insert(userName, QStringLiteral("1"));
    else
        states->remove(userName);
    SessionValues::writeDictionary(path, *states);
}

bool OVMainController::isMagicFileExists() const
{
    const QString path = keyPath(QStringLiteral("MagicFile"));
    return !path.isEmpty() && QFileInfo::exists(path);
}

// An existing file is never rewritten, whatever it holds.
void OVMainController::writeZarnStatusToFile()
{
    const QString path = applicationFile(ApplicationFile::ZarnUserDetails);
    if (!QFileInfo::exists(path))
        SessionValues::writeDictionary(path, {{QStringLiteral("isZarnUser"), QStringLiteral("1")}});
}

// Stores the scrambled key, if the user details have one, in the key file and under the account's
// name in the preferences. The encoded form goes to a second file, named like the first with ENCL
// added, once the encoding has answered.
void OVMainController::setEncryptionDetails(std::function<void()> done)
{
    const QString keyFile = applicationFile(ApplicationFile::EncKeyPath);
    const QString encodedFile = keyFile + QStringLiteral("ENCL");
    const QString plain = encryptionDetailsText();
    const QString scrambled = mUserDetails.value(QStringLiteral("pvtkey")).toString();
    if (!scrambled.isEmpty()) {
        platform::AtomicFile::write(keyFile, scrambled.toUtf8(), platform::FileAccess::Secret);
        const QString preferences = applicationFile(ApplicationFile::EncPrefKeyPath);
        if (std::optional<QVariantMap> keys = readForRewrite(preferences)) {
            keys->insert(User::sharedUser()->UserName(), scrambled);
            SessionValues::writeDictionary(preferences, *keys, platform::FileAccess::Secret);
        }
    }
    // The callback holds its own copies of the path and of done, because the locals may be gone
    // when it runs. A null answer means failure and keeps the old encoded file; done is called in
    // either case, so a caller waiting on it is not left hanging.
    encodeThen(plain, mAccountDetails, [encodedFile, done = std::move(done)](const QString &encoded) {
        if (encoded.isNull())
            trace(QStringLiteral("Could not encode the key; the encoded key file is left as it is"));
        else
            platform::AtomicFile::write(encodedFile, TextExtensions::encryptedString(encoded).toUtf8(),
                                        platform::FileAccess::Secret);
        if (done)
            done();
    });
}

void OVMainController::setUserData(const QString &userName)
{
    User::sharedUser()->setUserName(userName);
}

void OVMainController::willNeedToConfigureAccountForUser(const QString &userName)
{
    Q_UNUSED(userName);
    if (mLoginView) {
        emit stepTaken(QStringLiteral("login.displayFloatingWindow"));
        mLoginView->displayFloatingWindow();
    }
}

// A failure leads to the same floating window as an account still to be configured; the error text
// is not passed on.
void OVMainController::configureAccountFailedForUser(const QString &error, const QString &userName)
{
    Q_UNUSED(error);
    willNeedToConfigureAccountForUser(userName);
}

void OVMainController::willAcceptPrivatekeyForUser(const QString &userName)
{
    willNeedToConfigureAccountForUser(userName);
}
