/*
 * Asks the web server for the account's quota and hands the total and used figures to the delegate
 * as texts. calculateQuota waits for the proxy gate and then starts a ScriptURLConnection, whose
 * answer comes back to this object and goes to parseValidationOutput or fail. mIsRunning covers
 * the gate's wait as well as the request, and is cleared before the outcome of a request is
 * reported. mConnection identifies the connection whose callbacks still count.
 */
#include "storage/operations/ZarnQuotaCalculation.h"

#include "storage/sqlcipher/StorageTrace.h"
#include "storage/operations/ZarnQuotaCalculationDelegate.h"

#include "foundation/net/ProxyGate.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/net/HCXMLParserController.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/URLRequest.h"
#include "foundation/config/User.h"

#include <QMetaObject>
#include <QPointer>

const QString ZarnQuotaCalculation::kFailureText = QStringLiteral("EmailValidationFailure");

ZarnQuotaCalculation::ZarnQuotaCalculation(QObject *parent)
    : QObject(parent)
{
}

// An unfinished request is stopped without a call to the delegate.
ZarnQuotaCalculation::~ZarnQuotaCalculation()
{
    releaseConnection();
}

void ZarnQuotaCalculation::setDelegate(ZarnQuotaCalculationDelegate *delegate)
{
    mDelegate.set(delegate);
}

QUrl ZarnQuotaCalculation::requestURL()
{
    User *user = User::sharedUser();
    QString host = user->WebServerIP();
    if (HCUtility::isPrivateCloud())
        host = HCUtility::getWebSvrIP(host);
    const QString port = HCUtility::getZarnWebSrvPort();
    host = port.isEmpty() ? user->WebServerAddress() : host + QLatin1Char(':') + port;
    return QUrl(QStringLiteral("https://") + host + QStringLiteral("/zarn/getAccountQuota"));
}

void ZarnQuotaCalculation::calculateQuota()
{
    if (mIsRunning) {
        // The refusal calls the delegate directly and not through fail, which would clear
        // mIsRunning for the request still under way.
        QMetaObject::invokeMethod(this, [this] {
            if (ZarnQuotaCalculationDelegate *d = delegate())
                d->ZarnRestQuotaCalculationDidFailWithError(kFailureText, this);
        }, Qt::QueuedConnection);
        return;
    }
    mIsRunning = true;
    // The request carries the account's password: never through a proxy
    // that has not shown the service's pinned root. The window takes input
    // while the check waits (this run counts as running meanwhile); the
    // application's close ends the wait, and this run with it.
    const QPointer<ZarnQuotaCalculation> self(this);
    bool timedOut = false;
    const ProxyGate::Answer gate = ProxyGate::check(this, nullptr, &timedOut);
    // This object can be destroyed while the check waits, so no member may be touched before this
    // test.
    if (!self)
        return;
    // cancel does nothing when the run was already cancelled during the wait, so the delegate is
    // not told twice.
    if (gate == ProxyGate::Answer::Gone) {
        cancel();
        return;
    }
    if (gate != ProxyGate::Answer::Open) {
        StorageTrace::appInterface(QStringLiteral("Proxy Failure:Zarn quota calculation failed"), true);
        // The failure is queued, and a cancel may get in before it runs. The test of mIsRunning
        // keeps such a run from ending twice. An empty message becomes kFailureText in fail.
        QMetaObject::invokeMethod(this, [this, timedOut] {
            if (mIsRunning)
                fail(timedOut ? ProxyGate::timeLimitText() : QString());
        }, Qt::QueuedConnection);
        return;
    }
    User *user = User::sharedUser();
    URLRequest request;
    request.url = requestURL();
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.body = URLRequest::formBody({{QStringLiteral("uid"), user->UserName().toLower()},
                                         {QStringLiteral("pwd"), user->Password()}});
    releaseConnection();
    mConnection = ScriptURLConnection::initWithRequest(request, this);
    mConnection->setDelegate(this);
    mConnection->startLoading();
    StorageTrace::appInterface(QStringLiteral("\nZarncalculateQuota \n"), true);
}

void ZarnQuotaCalculation::cancel()
{
    if (!mIsRunning)
        return;
    releaseConnection();
    mIsRunning = false;
    if (ZarnQuotaCalculationDelegate *d = delegate())
        d->ZarnRestQuotaCalculationDidCancel(this);
}

void ZarnQuotaCalculation::releaseConnection()
{
    if (!mConnection)
        return;
    mConnection->stopLoading();
    // Deleted later and not at once, because this also runs inside the connection's own callbacks,
    // where its code is still on the stack.
    mConnection->deleteLater();
    mConnection = nullptr;
}

void ZarnQuotaCalculation::ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection)
{
    // A late callback of a connection that was released or replaced no longer matches and is
    // ignored.
    if (connection != mConnection)
        return;
    releaseConnection();
    parseValidationOutput(data);
}

void ZarnQuotaCalculation::connectionFailedWithErrorConnection(const ConnectionError &error,
                                                              ScriptURLConnection *connection)
{
    Q_UNUSED(error);
    if (connection != mConnection)
        return;
    releaseConnection();
    fail();
}

void ZarnQuotaCalculation::parseValidationOutput(const QByteArray &data)
{
    HCXMLParserController parser(data);
    parser.parseXML();
    const QVariantList items = parser.iTemArray();
    // Just the first item counts. A reply without items gives an empty map, which fails the test
    // for the two figures below.
    const QVariantMap first = items.isEmpty() ? QVariantMap() : items.first().toMap();
    // The display needs both figures; without them it keeps the last quota.
    if (!first.contains(QStringLiteral("totalquota")) || !first.contains(QStringLiteral("usedquota"))) {
        fail();
        return;
    }
    mIsRunning = false;
    if (ZarnQuotaCalculationDelegate *d = delegate())
        d->ZarnRestQuotaCalculationDidFinishSuccessfullyWithOutput(
            QVariantMap{{QStringLiteral("totalquota"), first.value(QStringLiteral("totalquota")).toString()},
                        {QStringLiteral("usedquota"), first.value(QStringLiteral("usedquota")).toString()}});
}

void ZarnQuotaCalculation::fail(const QString &message)
{
    mIsRunning = false;
    if (ZarnQuotaCalculationDelegate *d = delegate())
        d->ZarnRestQuotaCalculationDidFailWithError(message.isEmpty() ? kFailureText : message, this);
}
