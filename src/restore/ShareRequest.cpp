/*
 * Builds the form request that asks the web service for a share token, sends it, and turns the
 * reply into a page address. A caller passes passTrustGate first, fills Inputs through
 * inputsForSignedInUser, adds the items and calls start, which joins tokenUrl and body into one
 * request. When the delegate has the reply, pageOfReply reads it. Nothing is kept here between the
 * calls; the account comes from the shared User.
 */
#include "restore/ShareRequest.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/URLRequest.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "storage/utility/DeviceIdentifier.h"

#include <QPointer>
#include <QStringList>

namespace {

// The service gathers the shared items before it answers.
constexpr int kShareTimeoutMs = 100 * 1000;

QString escaped(const QString &value)
{
    return TextExtensions::stringByAddingRFC3875PercentEscapesUsingEncodingForKey(value);
}

} // namespace

QByteArray ShareRequest::body(const Inputs &inputs)
{
    // Escaping keeps a "&" or "=" inside a name or password from splitting the form: "a&b" travels
    // as "a%26b".
    QStringList parts{QStringLiteral("uid=") + escaped(inputs.userName), QStringLiteral("pwd=") + escaped(inputs.password)};
    if (inputs.dedup)
        parts << QStringLiteral("device_id=")
                     + escaped(inputs.nickName + QLatin1Char('_') + DeviceIdentifier::unwrap(inputs.deviceId));
    parts << QStringLiteral("op_type=share");
    // The leading "/" is written here, outside the escaped part, which is why Item::path must come
    // without one. With no items the body ends at "op_type=share".
    for (const Item &item : inputs.items)
        parts << (item.isFolder ? QStringLiteral("folderPaths=/") : QStringLiteral("filePaths=/")) + escaped(item.path);
    return parts.join(QLatin1Char('&')).toUtf8();
}

QUrl ShareRequest::tokenUrl()
{
    QString base = HCLocalizedString(QStringLiteral("WebApplicationHostURL"));
    // A loop, since the configured base may end in several slashes; all go, and the path below
    // brings the single one needed at the join.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/orvane/desktop/getToken"));
}

ProxyGate::Answer ShareRequest::passTrustGate(ProxyGate &gate, const QObject *caller, QObject *window,
                                              const QString &refusalTrace)
{
    const ProxyGate::Answer answer = gate.ask(caller, window);
    // Only a refusal is traced. Gone passes through silently, so the caller has to tell it from
    // Closed by the answer.
    if (answer == ProxyGate::Answer::Closed)
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(refusalTrace, true);
    return answer;
}

ShareRequest::Inputs ShareRequest::inputsForSignedInUser(const QString &nickName, const QString &deviceId)
{
    User *user = User::sharedUser();
    Inputs inputs;
    inputs.userName = user->UserName();
    inputs.password = user->Password();
    inputs.dedup = HCUtility::isDedupServer();
    inputs.nickName = nickName;
    inputs.deviceId = deviceId;
    return inputs;
}

ScriptURLConnection *ShareRequest::start(const Inputs &inputs, ScriptURLConnectionDelegate *delegate, QObject *parent)
{
    const QUrl url = tokenUrl();
    URLRequest request = URLRequest::formRequest(url, body(inputs));
    request.setHeader("User-Agent", HCUtility::getUserAgent().toUtf8());
    request.timeoutMs = kShareTimeoutMs;
    // The retry request is derived from the first, so the header and time-out must be set above
    // this line for it to have them too.
    ScriptURLConnection *connection =
        ScriptURLConnection::initWithRequestAndRetryRequest(request, request.withURL(url), parent);
    // Set before loading starts, so that no event of the connection can come while it has no
    // delegate.
    connection->setDelegate(delegate);
    connection->startLoading();
    return connection;
}

QUrl ShareRequest::pageOfReply(const QByteArray &reply)
{
    const QString token = HCUtility::tokenOfTokenReply(reply);
    // Without a token the address is empty; test for that before opening it.
    if (token.isEmpty())
        return QUrl();
    return HCUtility::desktopAutoSignInPage(token, User::sharedUser()->isZarnUser());
}
