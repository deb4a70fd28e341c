/*
 * Asks the user-details script for the account's quota and passes the result to the delegate. A
 * run first waits for the proxy check, then posts the user name and password through a
 * ScriptURLConnection, whose callbacks lead to parseValidationOutput or fail. mIsRunning blocks a
 * second run from before the proxy check until the result is known. It is cleared before the
 * delegate is called, so the delegate may start the next run from its callback.
 */
#include "foundation/net/CGIQuotaController.h"

#include "foundation/net/CGIQuotaControllerDelegate.h"
#include "foundation/net/ProxyGate.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/HCXMLParserController.h"
#include "foundation/net/ScriptController.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/config/User.h"

namespace {
// The one error text the delegate gets, whether the proxy check, the connection or the reply's
// content failed.
const QString kFailure = QStringLiteral("EmailValidationFailure");
}

CGIQuotaController::CGIQuotaController(QObject *parent)
    : QObject(parent)
    , mTimeoutMs(URLRequest::kDefaultTimeoutMs)
{
}

CGIQuotaController::~CGIQuotaController()
{
    // The QPointer reads null when there was no run yet or the connection has already been
    // deleted.
    if (mValidatorConnectionObj)
        mValidatorConnectionObj->stopLoading();
}

void CGIQuotaController::setDelegate(CGIQuotaControllerDelegate *delegate)
{
    mDelegate.set(delegate);
}

CGIQuotaControllerDelegate *CGIQuotaController::delegate() const
{
    return mDelegate.get();
}

void CGIQuotaController::runCalQuota()
{
    if (mIsRunning)
        return;
    // The window takes input while the proxy check waits: running from here
    // on, so that no second run starts meanwhile; and this controller may be
    // gone when the check returns.
    mIsRunning = true;
    const QPointer<CGIQuotaController> self(this);
    const ProxyGate::Answer gate = ProxyGate::check(this, nullptr);
    if (!self)
        return;
    // This run ends silently: the flag is cleared so that a later run can start, but the delegate
    // hears nothing.
    if (gate == ProxyGate::Answer::Gone) {
        mIsRunning = false;
        return;
    }
    if (gate != ProxyGate::Answer::Open) {
        handleConnecionFailure();
        return;
    }

    User *user = User::sharedUser();
    URLRequest request = URLRequest::formRequest(
        ScriptController::hostURL(QStringLiteral("AccountScriptHostURL"), QStringLiteral("/cgi-bin/v1/user-details.cgi")),
        URLRequest::formBody({{QStringLiteral("username"), user->UserName()},
                              {QStringLiteral("password"), user->Password()}}));
    // Copied into the request here, so a time-out set during a run counts from the next one.
    request.timeoutMs = mTimeoutMs;
    // When the delegate starts a new run from its callback, the old connection may still be
    // executing the code that made the call. deleteLater leaves it alive until control is back in
    // the event loop.
    if (mValidatorConnectionObj) {
        mValidatorConnectionObj->stopLoading();
        mValidatorConnectionObj->deleteLater();
    }
    mValidatorConnectionObj = ScriptURLConnection::initWithRequestAndRetryRequest(request, request, this);
    mValidatorConnectionObj->setDelegate(this);
    mValidatorConnectionObj->startLoading();
}

void CGIQuotaController::handleConnecionFailure()
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        QStringLiteral("Proxy Failure:quota calculation failed"), true);
    fail();
}

// The delegate call comes last, after the flag is cleared, and no member is touched after it.
void CGIQuotaController::fail()
{
    mIsRunning = false;
    if (CGIQuotaControllerDelegate *d = delegate())
        d->CGIQuotaCalculationDidFailWithError(kFailure, this);
}

void CGIQuotaController::ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection)
{
    if (connection != mValidatorConnectionObj) {
        mIsRunning = false;
        return;
    }
    parseValidationOutput(data);
}

void CGIQuotaController::connectionFailedWithErrorConnection(const ConnectionError &error,
                                                             ScriptURLConnection *connection)
{
    Q_UNUSED(error);
    if (connection != mValidatorConnectionObj) {
        mIsRunning = false;
        return;
    }
    fail();
}

void CGIQuotaController::parseValidationOutput(const QByteArray &data)
{
    HCXMLParserController parser(data);
    parser.parseXML();
    const QVariantList items = parser.iTemArray();
    // Only the first item of the reply is looked at; a reply with no items becomes an empty map
    // and fails the test below.
    const QVariantMap first = items.isEmpty() ? QVariantMap() : items.first().toMap();
    // Without both numbers there is nothing to show: a failure, so that the
    // display keeps the last stored quota.
    if (!first.contains(QStringLiteral("quota")) || !first.contains(QStringLiteral("quota_used"))) {
        fail();
        return;
    }
    // The values stay text and only the keys change: quota "1000" and quota_used "250" arrive as
    // totalquota "1000" and usedquota "250".
    const QVariantMap output{{QStringLiteral("totalquota"), first.value(QStringLiteral("quota")).toString()},
                             {QStringLiteral("usedquota"), first.value(QStringLiteral("quota_used")).toString()}};
    mIsRunning = false;
    if (CGIQuotaControllerDelegate *d = delegate())
        d->CGIQuotaCalculationDidFinishSuccessfullyWithOutput(output);
}
