// Creating a device: the utility's create run, this computer's device
// files, the daemon, the drive index and the new-device notice.

#include "account/OVDeviceController.h"

#include "account/CredentialFieldEncoder.h"
#include "session/DeviceArguments.h"
#include "account/DeviceCheckHost.h"
#include "account/DeviceListing.h"
#include "session/DeviceNickname.h"
#include "storage/operations/ZarnDeviceJob.h"
#include "account/DirectRequest.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/DomainResponseHandler.h"
#include "foundation/net/ScriptController.h"
#include "foundation/system/HCUtilityMachine.h"
#include "storage/utility/DeviceIdentifier.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Used for both enumerations started here: the immediate one in storeCreatedDevice and the delayed
// one in CreateBucketWhenNoDevicesFound.
const QString kReason = QStringLiteral("NewBucketOrAdoption");

} // namespace

QString OVDeviceController::createFailureText()
{
    return HCLocalizedString(QStringLiteral("New device could not be added as an error has occurred. Try again."));
}

// Empty text falls back to the current nickname, which is how CreateBucketWhenNoDevicesFound gets
// a name without asking the user. Typed text goes through the folder name conversion first, so the
// result can differ from what was typed.
QString OVDeviceController::nicknameFor(const QString &typed)
{
    return typed.isEmpty() ? DeviceNickname::current() : HCUtility::getRemoteFolderName(typed);
}

// When this returns false, done is dropped without being called, so a caller that waits for it
// must handle the refusal itself.
bool OVDeviceController::createBucketWithNickname(const QString &typed, bool performEnum, std::function<void(bool)> done)
{
    if (mDeviceOperationRunning)
        return false;
    mDeviceOperationRunning = true;
    trace(QStringLiteral("Start Create Bucket"));
    const QString nickname = nicknameFor(typed);
    trace(QStringLiteral("Invoked Create Bucket"));
    // Both names are captured: the nickname is what the device gets, while the typed text is what
    // the message about a refused key repeats to the user.
    DeviceUtilityRun::start(this, DeviceArguments::create(nickname),
                            [this, typed, nickname, performEnum, done](const DeviceUtilityRun::Result &result) {
                                trace(QStringLiteral(" Got Result for Create Bucket"));
                                createFinished(result, typed, nickname, performEnum, done);
                            });
    return true;
}

void OVDeviceController::createFinished(const DeviceUtilityRun::Result &result, const QString &typed,
                                        const QString &nickname, bool performEnum,
                                        const std::function<void(bool)> &done)
{
    // The outcome's windows take the user's answer: their buttons must work.
    mDeviceOperationRunning = false;
    bool success = false;
    if (!result.error.isEmpty())
        createFailed(result.error, typed, nickname);
    else
        success = storeCreatedDevice(result.output, nickname, performEnum);
    // Called after the outcome has been stored or shown, and before the signal. Listeners of
    // deviceOperationEnded therefore find the caller's own follow-up steps already taken.
    if (done)
        done(success);
    emit deviceOperationEnded();
}

// Turns the utility's reply into this computer's device: files first, then the menu and the host,
// then the notice. The reply must hold both an id and a server root that is a plain path component
// once one leading slash is removed.
bool OVDeviceController::storeCreatedDevice(const QString &output, const QString &nickname, bool performEnum)
{
    const QVariantMap element = DeviceListing::firstElement(output);
    const QString bareId = element.value(QStringLiteral("device_id")).toString();
    const QString serverRoot = element.value(QStringLiteral("server_root")).toString();
    // A reply without a device is no device: nothing is stored or sent, and
    // the user hears the general failure.
    if (bareId.isEmpty() || serverRoot.isEmpty() || !TextFormat::isPlainPathComponent(
            serverRoot.startsWith(QLatin1Char('/')) ? serverRoot.mid(1) : serverRoot)) {
        trace(QStringLiteral("adopt failed due to %1").arg(output.isEmpty() ? QStringLiteral("no reply") : output));
        mHost->showLinkErrorWindowWithMessage(createFailureText());
        return false;
    }
    const QString wrappedId = DeviceIdentifier::wrap(bareId);
    const QVariantMap device{{QStringLiteral("device_id"), wrappedId}, {QStringLiteral("server_root"), serverRoot}};
    writeDeviceInfoToUserFile(device);
    mShouldUpdateDeviceInfoInRoot = true;
    writeInRootDeviceInfoForUser(User::sharedUser()->UserName().toLower(), device);
    // The trace says YES when performEnum is false, since CreateBucketWhenNoDevicesFound creates
    // its device with that value.
    trace(QStringLiteral("************Created new bucket with device id: %1 :: IS No Device Found Recieved: %2************")
              .arg(wrappedId, performEnum ? QStringLiteral("NO") : QStringLiteral("YES")));
    // The order inside the pair matters: deleteOldAndAddNewDeviceID compares the first item with a
    // wrapped id.
    onlineDeviceArray.append(QVariant(QVariantList{wrappedId, nickname}));
    mHost->setRestoreDevice(wrappedId, nickname);
    mHost->updateMPCNameInTextField(nickname);
    // A create with performEnum false shows no success window and starts no enumeration here; both
    // are left to the caller, which hears the result through done.
    if (performEnum)
        showSuccessFailureAlertForSuccess(true, nickname, true);
    isNewlyBucketCreated = true;
    if (isFromLogin) {
        mHost->performLoginOnAdoptSuccessful();
        mHost->setNickNameMenu();
    } else {
        mHost->refresh();
    }
    if (performEnum)
        mHost->startEnumerationForFiles({kReason});
    mDeviceDetailsForPCAdoption.clear();
    // The nickname is fetched only when the paths file could be written.
    if (createDBPathsXML(wrappedId, serverRoot))
        mHost->getNickName();
    // Comes last, so the device is stored and shown before the notice starts. With no sender set,
    // the create still succeeds.
    if (mNoticeSender)
        mNoticeSender();
    return true;
}

void OVDeviceController::createFailed(const QString &error, const QString &typed, const QString &nickname)
{
    using RunError = ZarnDeviceJob::RunError;
    trace(QStringLiteral("Nick Name: %1").arg(nickname));
    trace(QStringLiteral("Create bucket error :===%1").arg(error));
    // Each failure ends in one window, except a lost network while isListDeviceEmpty is set: that
    // disconnects the account without showing a message here.
    switch (ZarnDeviceJob::classifyRun(error, false)) {
    case RunError::NameExists:
        // The utility's own text is shown for a name that is already taken, not the general
        // failure.
        mHost->showLinkErrorWindowWithMessage(error);
        break;
    case RunError::Authentication:
        trace(QStringLiteral("Bucket creation Failed (Authentication failed)"));
        askForKeyAfterRefusal();
        mHost->showLinkErrorWindowWithMessage(TextFormat::fill(
            HCLocalizedString(
                QStringLiteral("Your computer '%@' could not be created due to encryption verification failed. Try again.")),
            {typed}));
        break;
    case RunError::Account:
        trace(QStringLiteral("Password mismatch (Create Bucket Error)\n"));
        mHost->showLinkErrorWindowWithMessage(ZarnDeviceJob::accountPhrase(error));
        break;
    case RunError::Other:
        trace(QStringLiteral("adopt failed due to %1").arg(error));
        mHost->showLinkErrorWindowWithMessage(createFailureText());
        break;
    case RunError::Network:
        if (isListDeviceEmpty) {
            trace(QStringLiteral("Could not connect to the server"));
            mHost->disconnectAccount();
        } else {
            mHost->showLinkErrorWindowWithMessage(error);
        }
        break;
    }
}

// Shared by failed creates and failed adoptions. Both callers show their error window after it, so
// the key entry is requested first.
void OVDeviceController::askForKeyAfterRefusal()
{
    // An account on the default key has nothing to type in.
    if (mHost->encryptionType() == QLatin1String("DEFAULT"))
        return;
    mHost->setEnableViews(false);
    // The mark outlives this failure. A later successful create from
    // CreateBucketWhenNoDevicesFound sees it, updates the plists with the new key and clears it.
    mHost->setIsEncyptionVerificationFailed(true);
    mHost->showEncryptionKeyEntry(QString());
}

// Creates a device under the current nickname without asking, then ends the running check. The
// steps for success are inside the callback because the utility's run ends after this method has
// returned.
void OVDeviceController::CreateBucketWhenNoDevicesFound(bool isLoginTime)
{
    const bool started = createBucketWithNickname(QString(), false, [this, isLoginTime](bool success) {
        if (success) {
            // At sign-in the plists are left alone unless a key was refused before. Outside
            // sign-in they are updated after each success: isLoginTime true with no refusal skips
            // the block, while false enters it.
            if (!isLoginTime || mHost->isEncyptionVerificationFailed()) {
                mHost->updateAllPlistWithNewEncryptionKey();
                mHost->setIsEncyptionVerificationFailed(false);
            }
            trace(QStringLiteral("Resetting the DB"));
            // The enumeration waits kEnumerationDelayMs, 2000 ms, so the steps below run before it
            // starts.
            mHost->afterDelay(kEnumerationDelayMs, [this] { mHost->startEnumerationForFiles({kReason}); });
            if (mHost->shouldCallSuccessfulLogin()) {
                mHost->onSuccessfulLogin();
                // Cleared so that a later create does not report the same sign-in again.
                mHost->setShouldCallSuccessfulLogin(false);
            }
        }
        // From here on the steps are the same for success and failure. finishCheck stands last, so
        // the check counts as running until the menu and the empty state are set.
        mHost->setRestoreDevice(QString(), QString());
        mHost->setNickNameMenu();
        mHost->noData();
        isListDeviceEmpty = true;
        finishCheck();
    });
    // A refused start never calls the callback, so the check has to end here. Otherwise it would
    // stay running and hold back the requests waiting behind it.
    if (!started)
        finishCheck();
}

// The last argument is accepted but not read; the network state does not change what is shown.
void OVDeviceController::showSuccessFailureAlertForSuccess(bool success, const QString &nickname, bool)
{
    trace(QStringLiteral("showSuccessFailureAlertForSuccess isSuccess : %1").arg(success ? 1 : 0));
    trace(QStringLiteral("Create/Adopt device validation is Success: %1 with error: %2")
              .arg(success ? 1 : 0)
              .arg(TextFormat::fill(HCLocalizedString(QStringLiteral("Successfully created the computer / location name '%@'.")),
                                    {nickname})));
    mHost->showSuccessFailureBucketCreated(success, nickname);
}

void OVDeviceController::sendEmailOnNewDeviceInstallation()
{
    // Tested before the request is built, so a failed test means that neither the user name nor
    // the password is encoded or sent.
    if (!DomainResponseHandler::isValidResponse()) {
        trace(QStringLiteral("New-device notice not sent: the proxy is not trusted"));
        return;
    }
    User *user = User::sharedUser();
    CredentialFieldEncoder encoder;
    // The two account fields go through the encoder, while the device name is plain Base64 of its
    // UTF-8 bytes: "PC" becomes "UEM=". Base64 is pure ASCII, so the Latin-1 conversion loses
    // nothing.
    const QJsonObject body{
        {QStringLiteral("username"), encoder.encode(user->UserName())},
        {QStringLiteral("password"), encoder.encode(user->Password())},
        {QStringLiteral("devicename"), QString::fromLatin1(HCUtility::remoteManageComputereName().toUtf8().toBase64())}};
    URLRequest request = URLRequest::jsonRequest(
        ScriptController::hostURL(QStringLiteral("NewDeviceNoticeHostURL"), QStringLiteral("/orvane/o/addNewComp")),
        QJsonDocument(body).toJson(QJsonDocument::Compact));
    request.setHeader("Accept", "application/json");
    const DirectRequest::Result result = DirectRequest::send(request);
    // A failed notice is only traced. Nothing is returned, so the caller cannot react to it and
    // the created device stays.
    if (result.error)
        trace(QStringLiteral("Error from add computer url :%1").arg(result.error->localizedDescription));
    else
        trace(QStringLiteral("Response from add computer url: %1").arg(DirectRequest::traceText(result.body)));
}
