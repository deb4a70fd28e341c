// The device check: listing the account's devices and deciding what this
// computer becomes.

#include "account/OVDeviceController.h"

#include "account/DeviceCheckHost.h"
#include "session/DeviceDBPathsWriter.h"
#include "account/DeviceListing.h"
#include "storage/operations/ZarnDeviceJob.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityMachine.h"
#include "storage/utility/DeviceIdentifier.h"
#include "session/DeviceArguments.h"

// The host is called without a null test, so one must be given and stay alive while a check can
// run.
OVDeviceController::OVDeviceController(DeviceCheckHost *host, QObject *parent)
    : QObject(parent), mHost(host)
{
    // The notice waits for the service up to the request's time-out: never
    // on the main thread.
    mNoticeSender = [this] { DeviceUtilityRun::onWorker(this, &OVDeviceController::sendEmailOnNewDeviceInstallation); };
}

void OVDeviceController::trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

DeviceFiles OVDeviceController::files() const
{
    return DeviceFiles(&OVDeviceController::trace);
}

// Calls made during a check collapse into one follow-up, and a login request among them is not
// lost: calls with false, true, false leave mPendingLogin true, so finishCheck starts a single
// login check.
void OVDeviceController::checkForDevicesAndSHowAdoptWindowIsLoginTime(bool isLoginTime)
{
    if (mCheckRunning) {
        // One check at a time: two at once could create two devices.
        mPendingCheck = true;
        mPendingLogin = mPendingLogin || isLoginTime;
        return;
    }
    mCheckRunning = true;
    mFoundThisComputer = false;
    isFromLogin = isLoginTime;
    getMultipleMachineIDsIsLogin(isLoginTime);
}

// A way through the check should end here once. A repeated call is ignored while nothing runs, but
// if the first has just started the pending check, a second would end that one before its listing
// has arrived.
void OVDeviceController::finishCheck()
{
    if (!mCheckRunning)
        return;
    // Lowered before the signal, so a slot may start a check of its own; the pending one is then
    // queued behind it.
    mCheckRunning = false;
    emit checkEnded(mFoundThisComputer);
    if (!mPendingCheck)
        return;
    const bool login = mPendingLogin;
    mPendingCheck = mPendingLogin = false;
    checkForDevicesAndSHowAdoptWindowIsLoginTime(login);
}

// Ends the check that parseDiskIdResponse left open for the adopt window. At other times the flag
// is down and closing the window changes nothing.
void OVDeviceController::adoptWindowDidClose()
{
    if (!mWaitingForAdoptWindow)
        return;
    mWaitingForAdoptWindow = false;
    finishCheck();
}

// Popups are off while the list is fetched, and an answer without an error turns them on again.
// Without a dedup server there is nothing to list, so the check ends at once.
void OVDeviceController::getMultipleMachineIDsIsLogin(bool isLogin)
{
    mShouldUpdateDeviceInfoInRoot = false;
    mHost->setDedupSnapshotEnabled(false);
    if (!HCUtility::isDedupServer()) {
        finishCheck();
        return;
    }
    mHost->setDevicePopupsEnabled(false);
    trace(QStringLiteral("************List Device query started:%1**************").arg(isLogin ? 1 : 0));
    const QStringList arguments = DeviceArguments::listing();
    DeviceUtilityRun::start(this, arguments,
                            [this, isLogin](const DeviceUtilityRun::Result &result) { listingFinished(result, isLogin); });
}

// An error text decides over any output that came with it, so a partial listing is not parsed.
void OVDeviceController::listingFinished(const DeviceUtilityRun::Result &result, bool isLogin)
{
    if (!result.error.isEmpty()) {
        trace(QStringLiteral("List Devices CLU call failed with error = %1").arg(result.error));
        handleListingError(result.error, isLogin);
        return;
    }
    if (result.output.isEmpty()) {
        // Neither output nor error: nothing to decide on, so the check must
        // end visibly rather than leave a sign-in waiting.
        mHost->setDevicePopupsEnabled(true);
        emptyListing(isLogin);
    } else {
        parseDiskIdResponse(result.output, isLogin);
    }
    mHost->setRefreshButtonEnabled(true);
}

// NoDevices returns instead of breaking to finishCheck, because it has only begun creating a
// device. For Other and Network, a refresh started from the button ends in noData, while a sign-in
// shows the failure message.
void OVDeviceController::handleListingError(const QString &error, bool isLogin)
{
    using ListingError = ZarnDeviceJob::ListingError;
    switch (ZarnDeviceJob::classifyListing(error)) {
    case ListingError::Key:
        keyRefusal(error);
        resetDeviceChoice();
        mHost->noData();
        break;
    case ListingError::NotConfigured:
        mHost->disconnectAccount();
        resetDeviceChoice();
        mHost->noData();
        break;
    case ListingError::NoDevices:
        resetDeviceChoice();
        trace(QStringLiteral("No devices found (in error string) so calling create bucket\n"));
        CreateBucketWhenNoDevicesFound(isLogin);
        return;
    case ListingError::Other:
        if (mHost->refreshButtonStarted()) {
            trace(QStringLiteral("Login:listing process might  be failed"));
            mHost->noData();
        } else {
            signInFailureDisplay();
            trace(QStringLiteral("Login:Successfull login will continue"));
        }
        break;
    case ListingError::Network:
        if (mHost->refreshButtonStarted())
            mHost->noData();
        else
            signInFailureDisplay();
        break;
    }
    finishCheck();
}

// Asks for the key again while the count is below kMaxKeyAttempts. With a limit of 3, the first
// and second refusals ask again and the third shows the too-many text and schedules the reset.
void OVDeviceController::keyRefusal(const QString &error)
{
    ++attemptsForprivateKey;
    if (mHost->isPvtKeyValidatedcalledOnce() && ZarnDeviceJob::isKeyVerificationText(error))
        mHost->setIsEncyptionVerificationFailed(true);
    mHost->setEnableViews(false);
    if (attemptsForprivateKey < kMaxKeyAttempts) {
        mHost->showEncryptionKeyEntry(HCLocalizedString(QStringLiteral("Enter a valid encryption key")));
        return;
    }
    mHost->showEncryptionKeyEntry(QStringLiteral("Too many attempts. Please try later"));
    // One reset is scheduled at a time, so more refusals during the wait neither add a timer nor
    // put the reset off.
    if (mKeyResetScheduled)
        return;
    mKeyResetScheduled = true;
    mHost->afterDelay(kKeyAttemptsResetMs, [this] {
        mKeyResetScheduled = false;
        resetPrivateKeyAttemptsCount();
    });
}

// Marks the verification as failed unconditionally, where keyRefusal does so only if the key was
// validated before and the error text matches.
void OVDeviceController::listingKeyRefusal(const QString &error)
{
    mHost->setIsEncyptionVerificationFailed(true);
    keyRefusal(error);
}

void OVDeviceController::resetDeviceChoice()
{
    mHost->setRestoreDevice(QString(), QString());
    onlineDeviceArray.clear();
}

void OVDeviceController::signInFailureDisplay()
{
    trace(QStringLiteral("Login:Get multipleMachine Ids"));
    mHost->showSignInFailure(HCLocalizedString(QStringLiteral(
        "Unable to connect to server as the username/email address or password is incorrect.\n\nLogin may also fail "
        "if the application has not been granted the necessary firewall privileges.\nIf you are behind a proxy "
        "server, click here to set the relevant proxy server setting parameters.")));
}

// Ends the check itself, so callers must not call finishCheck after it.
void OVDeviceController::emptyListing(bool isLogin)
{
    trace(QStringLiteral("The device listing named no device"));
    if (isLogin)
        signInFailureDisplay();
    else
        mHost->noData();
    finishCheck();
}

// Stores the parsed listing first, because the adopt test reads mDeviceDetailsForPCAdoption. Then
// it picks one way on: create a device, ask about adoption, log out, or accept this computer
// through tail.
void OVDeviceController::parseDiskIdResponse(const QString &output, bool isLogin)
{
    if (!HCUtility::isDedupServer()) {
        finishCheck();
        return;
    }
    mHost->setDevicePopupsEnabled(true);
    if (output.isEmpty()) {
        emptyListing(isLogin);
        return;
    }
    const DeviceListing listing = DeviceListing::parse(output);
    onlineDeviceArray = listing.onlineDeviceArray;
    mDeviceDetailsForPCAdoption = listing.devices;
    if (listing.parsedLine)
        isListDeviceEmpty = false;
    if (listing.noDevicesLine) {
        trace(QStringLiteral("No devices found (in Output string) so calling create bucket\n"));
        // A sign-in by hand gets a new device. On a refresh or automatic sign-in, an account
        // without devices no longer lists this computer either, so the user is logged out instead.
        if (isLogin && !mHost->isAutoLogin()) {
            CreateBucketWhenNoDevicesFound(true);
        } else {
            logoutOnMachineAdopt(false);
            finishCheck();
        }
        return;
    }

    if (mDeviceDetailsForPCAdoption.isEmpty()) {
        // With another bucket seen but no device, one is created without a nickname. The callback
        // goes on to tail, which ends the check, so the return below leaves the check running
        // until then.
        if (!listing.sawOtherBucket) {
            emptyListing(isLogin);
            return;
        }
        createBucketWithNickname(QString(), false, [this](bool) {
            if (mHost->shouldCallSuccessfulLogin()) {
                mHost->onSuccessfulLogin();
                mHost->setShouldCallSuccessfulLogin(false);
            }
            tail();
        });
        return;
    }

    if (isAdoptToComputerPromptNeeded()) {
        mHost->setOnlineSelectedIndex(0);
        mHost->setNickNameMenu();
        // The window comes only in a sign-in by hand. A refresh or automatic sign-in logs out
        // instead, unless the status file shows that this was already done, and ends the check at
        // once.
        if (isFromLogin && !mHost->isAutoLogin()) {
            // The check lasts until the window has closed, with the create
            // or adopt started from it.
            mWaitingForAdoptWindow = true;
            showAdoptComputerViewIsLogin(true, QString());
            return;
        }
        if (!files().machineAdoptStatusExists())
            logoutOnMachineAdopt(false);
        finishCheck();
        return;
    }
    if (isFromLogin)
        mHost->performLoginOnAdoptSuccessful();
    tail();
}

// Sets mFoundThisComputer before finishCheck, since checkEnded carries that value. A raised
// getResponse flag fetches the root and is then cleared; otherwise refresh runs if the key has
// been validated.
void OVDeviceController::tail()
{
    mFoundThisComputer = true;
    mHost->setOnlineSelectedIndex(0);
    mHost->setNickNameMenu();
    if (!mHost->getResponse()) {
        if (mHost->isPvtKeyValidatedcalledOnce())
            mHost->refresh();
    } else {
        mHost->fetchRoot();
        mHost->setGetResponse(false);
    }
    finishCheck();
}

bool OVDeviceController::isAdoptToComputerPromptNeeded()
{
    // Works on the devices kept from the last parsed listing, so it is only as fresh as that
    // listing.
    return files().isAdoptToComputerPromptNeeded(mDeviceDetailsForPCAdoption, HCUtility::machineID());
}

bool OVDeviceController::checkForDeviceInfoInRootAndWriteToFile()
{
    return files().checkForDeviceInfoInRootAndWriteToFile(mDeviceDetailsForPCAdoption, HCUtility::machineID());
}

bool OVDeviceController::writeDeviceInfoToUserFile(const QVariantMap &info)
{
    return files().writeDeviceInfoToUserFile(info);
}

bool OVDeviceController::writeInRootDeviceInfoForUser(const QString &userName, const QVariantMap &info)
{
    if (!mShouldUpdateDeviceInfoInRoot && !mHost->isFirstLogin())
        return true;
    QVariantMap device = info;
    QString name = userName;
    // If either part is missing both are replaced, so the details and the name come from the same
    // source. Details given without a name are therefore dropped in favour of the stored ones.
    if (device.isEmpty() || name.isEmpty()) {
        device = files().readDeviceInfo();
        name = User::sharedUser()->UserName();
    }
    if (device.isEmpty() || name.isEmpty())
        return false;
    // The entry is keyed by the lower-cased name, so "ADMIN" and "admin" share one.
    mHost->sendToDaemon({{QStringLiteral("type"), QStringLiteral("SaveRootDeviceInfo")},
                         {QStringLiteral("data"),
                          QVariantMap{{QStringLiteral("DeviceInfo"), QVariantMap{{name.toLower(), device}}}}}});
    return false;
}

// The status file works as a latch: once it exists, later calls return without logging out again.
// It is written before the stop, so a call arriving during the stop already finds it.
void OVDeviceController::logoutOnMachineAdopt(bool replaced)
{
    const DeviceFiles deviceFiles = files();
    if (deviceFiles.machineAdoptStatusExists())
        return;
    deviceFiles.writeMachineAdoptStatus(replaced);
    trace(QStringLiteral("MachineAdoptStatus file created for user : %1").arg(User::sharedUser()->UserName()));
    stopAllOpertaionOnMachineAdopt(replaced);
}

// Operations are stopped before the account they run under is disconnected. The login window comes
// last, with the message chosen by replaced.
void OVDeviceController::stopAllOpertaionOnMachineAdopt(bool replaced)
{
    mHost->stopOperationsAndChannels(User::sharedUser()->UserName());
    mHost->disconnectAccount();
    mHost->resetLoginWindowIfComputerIsAdopted(HCLocalizedString(
        replaced ? QStringLiteral("You have been logged out as this computer has been replaced by another computer.")
                 : QStringLiteral("You have been logged out as this computer has been deleted or replaced by another "
                                  "computer.")));
    trace(QStringLiteral("Shown login window beacuse this machine adopted my other machine)"));
}

// True means the index was written or there is no drive to write it for yet; false means the write
// itself failed, with the reason in the trace.
bool OVDeviceController::createDBPathsXML(const QString &wrappedId, const QString &serverRoot)
{
    const QString path = DeviceDBPathsWriter::indexPath();
    // Nothing to index until a drive is chosen; choosing one writes it.
    if (path.isEmpty()) {
        trace(QStringLiteral("Drive index not written: no drive is chosen"));
        return true;
    }
    const DeviceDBPathsWriter::Entry entry =
        DeviceDBPathsWriter::entryFor(wrappedId, serverRoot, User::sharedUser()->UserName(), mHost->mpcName());
    QString error;
    const bool written = DeviceDBPathsWriter::write(path, entry, &error);
    if (!written)
        trace(QStringLiteral("Could not write the drive index: %1").arg(error));
    return written;
}
