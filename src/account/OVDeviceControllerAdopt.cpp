// Adopting a device: the utility's link run, this computer's device files,
// the adoption details for the daemon and the device menu.

#include "account/OVDeviceController.h"

#include "session/DeviceArguments.h"
#include "account/DeviceCheckHost.h"
#include "account/DeviceListing.h"
#include "storage/operations/ZarnDeviceJob.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityMachine.h"
#include "platform/PropertyList.h"
#include "storage/utility/DeviceIdentifier.h"

#include <QDateTime>

namespace {

// Handed to the file enumeration that ends a successful adoption. The creating code holds the same
// text in an unnamed namespace of its own, so a change here does not reach it.
const QString kReason = QStringLiteral("NewBucketOrAdoption");

// A missing key gives an empty string, so callers cannot tell an absent value from an empty one.
QString text(const QVariantMap &map, const char *key)
{
    return map.value(QLatin1String(key)).toString();
}

} // namespace

QString OVDeviceController::adoptFailureText()
{
    return HCLocalizedString(QStringLiteral("Your computer could not be replaced as an error has occurred. Try again."));
}

void OVDeviceController::showAdoptComputerViewIsLogin(bool isLoginTime, const QString &errorText)
{
    mHost->keepLoginWindow();
    // Empty text means that there is no failure to report. Only the trace depends on it: the view
    // is shown either way and receives the text as it is.
    if (!errorText.isEmpty())
        trace(QStringLiteral("Create/Adopt device validation failed with error: %1").arg(errorText));
    mHost->showAdoptComputerView(isLoginTime, errorText);
}

// True means only that the run was started. Its outcome comes later through the host's windows and
// then deviceOperationEnded; a false return emits no signal.
bool OVDeviceController::linkBucketForUser(const QVariantMap &chosen, bool isLoginTime)
{
    if (mDeviceOperationRunning)
        return false;
    if (!HCUtility::isDedupServer()) {
        mDeviceDetailsForPCAdoption.clear();
        return false;
    }
    mDeviceOperationRunning = true;
    // The map is captured by value because the callback needs it when the run ends, after the
    // caller's own map may be gone.
    DeviceUtilityRun::start(this, DeviceArguments::link(text(chosen, "nick_name"), text(chosen, "device_id")),
                            [this, chosen, isLoginTime](const DeviceUtilityRun::Result &result) {
                                // Lowered before the outcome is shown, so that a window opened by
                                // linkFinished can start another attempt. The signal follows last,
                                // once the outcome has been handled.
                                mDeviceOperationRunning = false;
                                linkFinished(result, chosen, isLoginTime);
                                emit deviceOperationEnded();
                            });
    return true;
}

void OVDeviceController::linkFinished(const DeviceUtilityRun::Result &result, const QVariantMap &chosen,
                                      bool isLoginTime)
{
    if (!result.error.isEmpty()) {
        linkFailed(result.error);
        return;
    }
    if (!parseLinkBucketResponse(result.output, chosen, isLoginTime)) {
        // No device in the reply (or one we cannot use): nothing is stored or sent.
        trace(QStringLiteral("replacing failed due to %1").arg(result.output.isEmpty() ? QStringLiteral("no reply")
                                                                                       : result.output));
        mHost->showAdoptErrorWindowWithMessage(adoptFailureText());
        endAdoptAttempt();
        return;
    }
    // Read back for the trace alone: the number of entries has no influence on the success shown
    // below.
    const QVariantMap details = platform::PropertyList::readDictionary(
        TextFormat::standardizedPath(TextFormat::fill(HCLocalizedString(QStringLiteral("RemoteManageAdoptDetails")),
                                                      {User::sharedUser()->UserName()})));
    trace(QStringLiteral("RemoteManageAdoptDetails   :=== %1 ").arg(QString::number(details.size())));
    mHost->showSuccessForAdoptingDevice(true);
    endAdoptAttempt();
}

// Forgets the choice of one attempt, so that a skip flag or a device list from it cannot leak into
// the next. A network failure does not come through here.
void OVDeviceController::endAdoptAttempt()
{
    isPropogationSkip = false;
    mDeviceDetailsForPCAdoption.clear();
}

void OVDeviceController::linkFailed(const QString &error)
{
    using RunError = ZarnDeviceJob::RunError;
    trace(QStringLiteral("link bucket error :===%1").arg(error));
    // Each case shows one message. All but the network case then leave the switch and reach
    // endAdoptAttempt; that one returns early and so also keeps isPropogationSkip for the next
    // try.
    switch (ZarnDeviceJob::classifyRun(error, true)) {
    case RunError::Network:
        // The list stays, so the window can be used again.
        mHost->showAdoptErrorWindowWithMessage(error);
        return;
    case RunError::Authentication:
        trace(QStringLiteral("Link creation Failed (Authentication failed)"));
        askForKeyAfterRefusal();
        mHost->showAdoptErrorWindowWithMessage(TextFormat::fill(
            HCLocalizedString(QStringLiteral(
                "Your computer '%@' could not be replaced due to encryption verification failed. Try again.")),
            {mHost->restoreNickName()}));
        break;
    case RunError::Account:
        trace(QStringLiteral("Password mismatch (Link Bucket Error)\n"));
        mHost->showAdoptErrorWindowWithMessage(ZarnDeviceJob::accountPhrase(error));
        break;
    // A name clash gets no message of its own when adopting, unlike in createFailed, where the
    // utility's text is shown.
    case RunError::NameExists:
    case RunError::Other:
        trace(QStringLiteral("replacing failed due to %1").arg(error));
        mHost->showAdoptErrorWindowWithMessage(adoptFailureText());
        break;
    }
    endAdoptAttempt();
}

// Takes the new device id from the reply, but the server root and nickname from the device the
// user chose. Both checks and the adoption details come first, so a false return leaves the device
// files, the menu and the host untouched.
bool OVDeviceController::parseLinkBucketResponse(const QString &output, const QVariantMap &chosen, bool isLoginTime)
{
    Q_UNUSED(isLoginTime);
    const QString bareId = DeviceListing::firstElement(output).value(QStringLiteral("device_id")).toString();
    const QString serverRoot = text(chosen, "server_root");
    // One leading slash is dropped for the check only: "/root1" is tested as "root1", while the
    // device files still receive "/root1".
    const QString plainRoot = serverRoot.startsWith(QLatin1Char('/')) ? serverRoot.mid(1) : serverRoot;
    if (bareId.isEmpty() || !TextFormat::isPlainPathComponent(plainRoot))
        return false;
    if (!writeAdoptionDetails(chosen, QDateTime::currentSecsSinceEpoch()))
        return false;
    const QString wrappedId = DeviceIdentifier::wrap(bareId);
    const QVariantMap device{{QStringLiteral("device_id"), wrappedId}, {QStringLiteral("server_root"), serverRoot}};
    writeDeviceInfoToUserFile(device);
    mShouldUpdateDeviceInfoInRoot = true;
    // The entry in root is made under the lower-case user name, whereas writeAdoptionDetails uses
    // the name as it stands.
    writeInRootDeviceInfoForUser(User::sharedUser()->UserName().toLower(), device);
    trace(QStringLiteral("************Adopted device id: %1************").arg(wrappedId));
    // Must come before deleteOldAndAddNewDeviceID, which asks the host for the restore device's id
    // and nickname to build the new menu entry.
    mHost->setRestoreDevice(wrappedId, text(chosen, "nick_name"));
    deleteOldAndAddNewDeviceID(text(chosen, "device_id"));
    const QString mpc = mHost->mpcName();
    // The first character of a non-empty name is cut off, whatever it is: "/STUDIO" is shown as
    // "STUDIO". Without a name the machine's own name is used.
    mHost->updateMPCNameInTextField(mpc.isEmpty() ? HCUtility::machineName() : mpc.mid(1));
    if (isFromLogin) {
        mHost->performLoginOnAdoptSuccessful();
        mHost->setNickNameMenu();
    } else {
        mHost->refresh();
    }
    if (createDBPathsXML(wrappedId, serverRoot))
        mHost->getNickName();
    mHost->startEnumerationForFiles({kReason});
    return true;
}

// Each entry is a list of wrapped id and nickname, so the bare id is wrapped before comparing. The
// replacement goes to the end: A, B, C with A replaced becomes B, C, new. Without a match nothing
// is removed or added. Returning at once also avoids walking on over indexes that the removal has
// shifted.
void OVDeviceController::deleteOldAndAddNewDeviceID(const QString &bareId)
{
    for (int i = 0; i < onlineDeviceArray.size(); ++i) {
        if (onlineDeviceArray.at(i).toList().value(0).toString() != DeviceIdentifier::wrap(bareId))
            continue;
        onlineDeviceArray.removeAt(i);
        onlineDeviceArray.append(QVariant(QVariantList{mHost->restoreDeviceId(), mHost->restoreNickName()}));
        return;
    }
}

// An os text without "Mac OS X", a location of "NA" or the default location forces a skip;
// otherwise the stored flag decides. So "Windows 10" gives true even when isPropogationSkip is
// false.
bool OVDeviceController::propagationSkipFor(const QVariantMap &chosen) const
{
    const QString location = text(chosen, "loc");
    if (!text(chosen, "os").contains(QLatin1String("Mac OS X")) || location == QLatin1String("NA")
        || location == DeviceIdentifier::defaultLocation())
        return true;
    return isPropogationSkip;
}

bool OVDeviceController::writeAdoptionDetails(const QVariantMap &chosen, qint64 nowSeconds)
{
    const QString userName = User::sharedUser()->UserName();
    // The user name becomes a part of the file's path.
    if (!TextFormat::isPlainPathComponent(userName))
        return false;
    const QString path = TextFormat::standardizedPath(
        TextFormat::fill(HCLocalizedString(QStringLiteral("RemoteManageAdoptDetails")), {userName}));
    // The id stored here is the chosen device's bare one, not the new wrapped id that goes into
    // the device files. The time is kept as text, so 1700000000 becomes "1700000000".
    const QVariantMap details{{QStringLiteral("Profile"), text(chosen, "loc")},
                              {QStringLiteral("uid"), text(chosen, "uid")},
                              {QStringLiteral("device_id"), text(chosen, "device_id")},
                              {QStringLiteral("isPropogationSkip"), propagationSkipFor(chosen)},
                              {QStringLiteral("dtime"), QString::number(nowSeconds)}};
    // A failed write returns false, which makes parseLinkBucketResponse stop before it changes
    // anything else.
    return files().writeFile(path, details, QStringLiteral("the adoption details"));
}
