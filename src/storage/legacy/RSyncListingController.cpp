/*
 * Fetches the contents of one folder by posting the user's name, password and path to a script and
 * parsing the text that comes back. startListing builds the request, hands it to a connection and
 * reports the start; one of the two connection callbacks later clears the running flag and tells
 * the delegate how it ended. mConnectionObj ties them together: a callback from any other
 * connection is ignored, so a restart replaces the earlier listing. The root path and delegate are
 * read while the request is built, so they have to be set before the start.
 */
#include "storage/legacy/RSyncListingController.h"

#include "storage/legacy/LegacyScriptHosts.h"
#include "storage/legacy/LegacyScriptReply.h"
#include "storage/legacy/RSyncListingControllerDelegateProtocol.h"

#include "foundation/system/HCUtilityParsers.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/URLRequest.h"
#include "foundation/config/User.h"

RSyncListingController::RSyncListingController(QObject *parent)
    : QObject(parent)
{
}

RSyncListingController::~RSyncListingController()
{
    if (mConnectionObj)
        mConnectionObj->stopLoading();
}

void RSyncListingController::setDelegate(RSyncListingControllerDelegateProtocol *delegate)
{
    mDelegateObj.set(delegate);
}

URLRequest RSyncListingController::listingRequest() const
{
    User *user = User::sharedUser();
    const RSyncListingControllerDelegateProtocol *d = delegate();
    // With no delegate the condition is false, so the long script is chosen, just as for a
    // delegate that answers false.
    const QString script = d && d->isW2Account() ? QStringLiteral("/cgi-bin/list_files_mac_new.cgi")
                                                 : QStringLiteral("/cgi-bin/list_files_mac_new_long.cgi");
    const LegacyScriptHosts::Hosts hosts = LegacyScriptHosts::forListing(user->WebServerIP());
    // The slash is joined on after the escaping, so it reaches formBody as a plain slash whatever
    // escapePath does to the rest.
    const QByteArray body = URLRequest::formBody(
        {{QStringLiteral("user"), user->LoggedUserName()},
         {QStringLiteral("passwd"), user->LoggedPassword()},
         {QStringLiteral("path"), QStringLiteral("/") + LegacyScriptHosts::escapePath(mRootPath, true)}});
    URLRequest request = URLRequest::formRequest(LegacyScriptHosts::scriptUrl(hosts.main, script), body);
    request.setHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    request.timeoutMs = kTimeoutMs;
    return request;
}

void RSyncListingController::startListing()
{
    if (mConnectionObj)
        mConnectionObj->stopLoading();
    const URLRequest request = listingRequest();
    // The same request serves as first try and as retry, so both go to the main host.
    ScriptURLConnection *connection = ScriptURLConnection::initWithRequestAndRetryRequest(request, request, this);
    mConnectionObj = connection;
    connection->setDelegate(this);
    // Pointer, delegate and flag are in place before loading starts, so a callback that came at
    // once would pass the identity test and its clearing of the flag would not be overwritten.
    _isRunning = true;
    connection->startLoading();
    if (RSyncListingControllerDelegateProtocol *d = delegate())
        d->fileListingDidStart(this);
}

void RSyncListingController::ConnectionDidReceivedDataConnection(const QByteArray &data,
                                                                 ScriptURLConnection *connection)
{
    if (connection != mConnectionObj)
        return;
    // The connection is still executing the call into this method, so it may be destroyed only
    // once control is back in the event loop.
    connection->deleteLater();
    _isRunning = false;
    const QString reply = QString::fromUtf8(data);
    // An error line, or an answer that is no file list ("Authentication
    // failed ..."), is a failure told by its own words, never an empty folder.
    const UtilityRunEnd verdict = LegacyScriptReply::ofAnswer(reply);
    const QString failure = !verdict.isSound()               ? verdict.cause()
                            : !HCUtility::isLegacyFileList(reply) ? UtilityRunEnd::firstLineOf(reply)
                                                                  : QString();
    // Null stands for success, so a failure text that is empty but not null still takes this
    // branch.
    if (!failure.isNull()) {
        mFileList.clear();
        if (RSyncListingControllerDelegateProtocol *d = delegate())
            d->fileListingDidFailWithError(LegacyScriptHosts::redacted(failure, {User::sharedUser()->LoggedPassword()}),
                                           this);
        return;
    }
    // The rows are stored before the delegate is told, because the call passes only the controller
    // and the delegate has to read them from fileList().
    mFileList = HCUtility::parseOutput(reply);
    if (RSyncListingControllerDelegateProtocol *d = delegate())
        d->fileListingDidFinishSuccessfully(this);
}

void RSyncListingController::connectionFailedWithErrorConnection(const ConnectionError &error,
                                                                 ScriptURLConnection *connection)
{
    if (connection != mConnectionObj)
        return;
    connection->deleteLater();
    _isRunning = false;
    const User *user = User::sharedUser();
    if (RSyncListingControllerDelegateProtocol *d = delegate())
        d->fileListingDidFailWithError(
            LegacyScriptHosts::redacted(error.localizedDescription, {user->LoggedPassword()}), this);
}
