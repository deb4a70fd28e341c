/*
 * Asks a script to turn the account's snapshots on or off and keeps the state that results. Both
 * public switches go through start, which builds the two addresses, waits for the proxy check and
 * then either loads the request or queues a failure. The connection callbacks ignore any
 * connection but the current one, then record the new state or go through fail. mRequestedStatus
 * carries the wanted state from start to the reply, and mUrls keeps both addresses so that their
 * queries can be cut out of error texts.
 */
#include "storage/legacy/RSyncSnapshotsController.h"

#include "storage/legacy/LegacyScriptHosts.h"
#include "storage/legacy/LegacyScriptReply.h"
#include "storage/legacy/RSyncSnapshotsControllerDelegateProtocol.h"

#include "foundation/net/ProxyGate.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/log/HCLogger.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/net/URLRequest.h"
#include "foundation/config/User.h"

#include <QPointer>
#include <QUrlQuery>

RSyncSnapshotsController::RSyncSnapshotsController(QObject *parent)
    : QObject(parent)
    , mSnapShotsStatus(HCUtility::FetchSnapshotStatusForUser(User::sharedUser()->UserName()))
{
}

RSyncSnapshotsController::~RSyncSnapshotsController()
{
    if (mConnectionObj)
        mConnectionObj->stopLoading();
}

void RSyncSnapshotsController::setDelegate(RSyncSnapshotsControllerDelegateProtocol *delegate)
{
    mDelegateObj.set(delegate);
}

void RSyncSnapshotsController::enableSnapshots()
{
    start(true);
}

void RSyncSnapshotsController::disableSnapshots()
{
    start(false);
}

QUrl RSyncSnapshotsController::snapshotUrl(const QString &host, bool enable)
{
    const User *user = User::sharedUser();
    QUrl url = LegacyScriptHosts::scriptUrl(host, enable ? QStringLiteral("/cgi-bin/enable_snapshots")
                                                         : QStringLiteral("/cgi-bin/disable_snapshots"));
    // Escaping keeps a value from breaking the query: an "&" in the password travels as "%26"
    // instead of starting a new field. StrictMode then takes the text as already encoded and does
    // not try to repair it.
    const QString query = QStringLiteral("USER=")
        + TextExtensions::stringByAddingRFC3875PercentEscapesUsingEncodingForKey(user->LoggedUserName())
        + QStringLiteral("&PASSWORD=")
        + TextExtensions::stringByAddingRFC3875PercentEscapesUsingEncodingForKey(user->Password());
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

void RSyncSnapshotsController::start(bool enable)
{
    mRequestedStatus = enable;
    const QString webHost = User::sharedUser()->WebServerIP();
    // Both addresses are built before the wait, so they carry the user's details as they were when
    // the switch was asked for.
    const QUrl retry = snapshotUrl(webHost, enable);
    const QUrl main = snapshotUrl(LegacyScriptHosts::applicationHost(webHost), enable);
    // The window takes input while the proxy check waits: a second switch
    // meanwhile starts nothing; the application's close ends the wait.
    const QPointer<RSyncSnapshotsController> self(this);
    const ProxyGate::Answer gate = mGate.ask(this, nullptr);
    // The controller may have been destroyed during the wait, so self is tested before any member
    // is touched; the answer itself is a local value.
    if (!self || gate == ProxyGate::Answer::Busy || gate == ProxyGate::Answer::Gone)
        return;
    if (gate == ProxyGate::Answer::Closed) {
        HCLogger::logAppInterfaceTrace(QStringLiteral("Proxy Failure: the snapshot switch was not sent"));
        mUrls.clear();
        // The failure is queued so that it reaches the delegate after the start call below, in the
        // order of a real request. The message is worked out now and captured by value, and Qt
        // drops the queued call if the controller is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, message = mGate.closedText(QStringLiteral("Unable to connect to the server through the proxy."))] {
                fail(message);
            }, Qt::QueuedConnection);
        _isRunning = true;
        if (RSyncSnapshotsControllerDelegateProtocol *d = delegate())
            d->RSyncSnapShotsOperationDidStart(this);
        return;
    }
    loadRequestWithStringAndRetryRequest(main, retry);
}

// Relies on start for the proxy check and for mRequestedStatus; a direct call performs neither.
void RSyncSnapshotsController::loadRequestWithStringAndRetryRequest(const QUrl &main, const QUrl &retry)
{
    if (mConnectionObj)
        mConnectionObj->stopLoading();
    // Both are kept because an error text may quote the first address or the retry one.
    mUrls = {main, retry};
    URLRequest request;
    request.url = main;
    request.method = "GET";
    ScriptURLConnection *connection =
        ScriptURLConnection::initWithRequestAndRetryRequest(request, request.withURL(retry), this);
    mConnectionObj = connection;
    connection->setDelegate(this);
    _isRunning = true;
    connection->startLoading();
    if (RSyncSnapshotsControllerDelegateProtocol *d = delegate())
        d->RSyncSnapShotsOperationDidStart(this);
}

// A capital "N" anywhere means refusal, and the length picks the message: "N" or "NO" is under six
// characters and gives the not-configured text, while "NOT OK" has exactly six and gives the
// general one. "Y" returns null, which the caller takes as accepted.
QString RSyncSnapshotsController::failureForReply(const QString &reply)
{
    if (!reply.contains(QLatin1Char('N')))
        return QString();
    if (reply.size() < 6)
        return HCLocalizedString(QStringLiteral("Snapshots are not configured for this account. Please contact support at "))
            + HCLocalizedString(QStringLiteral("LegacySupportAddress")) + QLatin1Char('.');
    return HCLocalizedString(QStringLiteral("Failed to enable/disable 'Snapshots'. Try again later."));
}

QString RSyncSnapshotsController::withoutQuery(const QString &text, const QList<QUrl> &urls)
{
    QString clean = text;
    // Whole addresses are replaced before loose queries; the other way round they would no longer
    // match and would keep a stray "?". Several spellings are tried since a message may quote the
    // encoded or the readable form. For example "/enable_snapshots?USER=a&PASSWORD=b refused"
    // becomes "/enable_snapshots refused".
    for (const QUrl &url : urls) {
        QUrl bare = url;
        bare.setQuery(QString());
        const QString bareText = bare.toString();
        clean.replace(url.toString(QUrl::FullyEncoded), bareText);
        clean.replace(url.toString(), bareText);
        clean.replace(url.toDisplayString(), bare.toDisplayString());
        clean.replace(url.query(QUrl::FullyEncoded), QLatin1String(""));
        clean.replace(url.query(QUrl::FullyDecoded), QLatin1String(""));
    }
    const User *user = User::sharedUser();
    // Catches a password quoted outside a query; both are passed because the query carries
    // Password() while other requests use LoggedPassword().
    return LegacyScriptHosts::redacted(clean, {user->Password(), user->LoggedPassword()});
}

void RSyncSnapshotsController::fail(const QString &message)
{
    // Cleared before the delegate is told, so that it sees the controller idle and a start made
    // from the call is not undone.
    _isRunning = false;
    if (RSyncSnapshotsControllerDelegateProtocol *d = delegate())
        d->RSyncSnapShotsOperationDidFailWithError(message, this);
}

void RSyncSnapshotsController::ConnectionDidReceivedDataConnection(const QByteArray &data,
                                                                   ScriptURLConnection *connection)
{
    if (connection != mConnectionObj)
        return;
    connection->deleteLater();
    const QString reply = QString::fromUtf8(data);
    // An error line switched nothing, whatever letters it holds.
    const UtilityRunEnd verdict = LegacyScriptReply::ofAnswer(reply);
    // Only a sound reply is judged by its letters. The cause of an unsound one is text from
    // outside and may repeat the address, so the queries are cut out first.
    const QString failure = verdict.isSound() ? failureForReply(reply) : withoutQuery(verdict.cause(), mUrls);
    if (!failure.isNull()) {
        mSnapShotsStatus = false;
        fail(failure);
        return;
    }
    // The reply does not say which switch it served: the one asked for is
    // the state to keep.
    mSnapShotsStatus = mRequestedStatus;
    // Saved only after an accepted switch, so a failed one leaves the stored state as it was.
    HCUtility::SetSnapShotStatusToForUser(mSnapShotsStatus, User::sharedUser()->UserName());
    _isRunning = false;
    RSyncSnapshotsControllerDelegateProtocol *d = delegate();
    if (!d)
        return;
    if (mSnapShotsStatus)
        d->RSyncSnapshotsEnabledSuccessfully(this);
    else
        d->RSyncSnapshotsDisabledSuccessfully(this);
}

void RSyncSnapshotsController::connectionFailedWithErrorConnection(const ConnectionError &error,
                                                                   ScriptURLConnection *connection)
{
    if (connection != mConnectionObj)
        return;
    connection->deleteLater();
    // Cleaned once, before either use, since the same text goes to the trace and to the delegate.
    const QString message = withoutQuery(error.localizedDescription, mUrls);
    HCLogger::logAppInterfaceTrace(QStringLiteral("Snapshot switch failed: ") + message);
    fail(message);
}
