// This computer as the service lists it: the machine-details request and
// the 30-day rule that makes it due.

#include "shell/OVMainController.h"

#include "foundation/config/User.h"
#include "foundation/net/DomainResponseHandler.h"
#include "foundation/net/ScriptController.h"
#include "foundation/net/URLConnection.h"
#include "foundation/system/HCUtilityMachine.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/MainBundle.h"
#include "platform/PropertyList.h"
#include "session/SessionValues.h"
#include "platform/WorkerThreads.h"

#include <QThread>

namespace {

const int kMachineDetailsDays = 30;
// The host of the service's account calls, a deployment setting.
const QString kApplicationHostKey = QStringLiteral("RestApplicationHostURL");
const QString kMachineDetailsPath = QStringLiteral("/cgi-bin/update_user_device_info.cgi");

// Runs on a worker thread: the gate and the request may block.
void sendMachineDetails(const URLRequest &request)
{
    if (!DomainResponseHandler::isValidResponse()) {
        SessionValues::trace(QStringLiteral("Proxy Failure: updating User Machine Details"));
        return;
    }
    URLResponse response;
    ConnectionError error;
    // The reply says nothing the program acts on.
    URLConnection::sendSynchronousRequest(request, &response, &error);
    SessionValues::trace(QStringLiteral("User Machine Details sent, status %1").arg(response.statusCode));
}

} // namespace

bool OVMainController::shouldUpdateMachineDetails()
{
    const QString path = SessionValues::keyPath(QStringLiteral("InstalledTimeFilePath"));
    QVariantMap installed = platform::PropertyList::readDictionary(path);
    const QDateTime since = installed.value(QStringLiteral("AppInstalledTime")).toDateTime();
    const QDateTime now = QDateTime::currentDateTime();
    // Without a start the update is due.
    // Whole days since the start, not calendar dates: a start late in the
    // evening thirty dates ago is not yet thirty days.
    constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;
    if (since.isValid() && since.msecsTo(now) < kMachineDetailsDays * kDayMs)
        return false;
    installed.insert(QStringLiteral("AppInstalledTime"), now.toUTC());
    SessionValues::writeDictionary(path, installed);
    return true;
}

URLRequest OVMainController::machineDetailsRequest() const
{
    User *user = User::sharedUser();
    // Every value escaped: a name or password never changes the form.
    const QByteArray body = URLRequest::formBody({
        {QStringLiteral("username"), user->UserName()},
        {QStringLiteral("password"), user->Password()},
        {QStringLiteral("device_name"), mpcName()},
        {QStringLiteral("device_id"), HCUtility::machineID()},
        {QStringLiteral("enabled"), QStringLiteral("1")},
        {QStringLiteral("os"), QStringLiteral("Mac OS ") + HCUtility::MacOSVersionWithAllDigits()},
        {QStringLiteral("version"), platform::MainBundle::bundleVersion()},
    });
    return URLRequest::formRequest(ScriptController::hostURL(kApplicationHostKey, kMachineDetailsPath), body);
}

void OVMainController::updateUserMachineDetails()
{
    SessionValues::trace(QStringLiteral("updating User Machine Details"));
    const URLRequest request = machineDetailsRequest();
    platform::WorkerThreads::start([request] { sendMachineDetails(request); });
}
