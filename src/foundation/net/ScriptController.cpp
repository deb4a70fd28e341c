/*
 * Sends account, device and file requests to the service and hands replies and failures to a
 * delegate. Most public calls fill in a Call for startCall(), which may wait at the proxy gate and
 * then starts a ScriptURLConnection, whose end comes back as received data or as a failure.
 * mConnections tracks the started connections, and mSilent marks uploads, whose end the delegate
 * never hears of. The blocking calls skip this path and fill the caller's map. A gate wait or a
 * delegate callback may delete the controller, so passGate() and the XML path guard themselves
 * with a QPointer.
 */
#include "foundation/net/ScriptController.h"

#include "foundation/net/ProxyGate.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/net/ScriptControllerDelegate.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/URLConnection.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>

namespace {

// The text the delegate gets when reportConnectionError() is given no message, whichever call
// failed.
const QString kFailedToLogin =
    QStringLiteral("Failed to login. Ensure that you do not have an intermittent internet connection.");
const QString kXml = QStringLiteral("XMLFORMAT");
const QString kJson = QStringLiteral("JSONFORMAT");

void appTrace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

using Pairs = QList<QPair<QString, QString>>;

// Where a reply is described in a trace: never its content, which may hold
// credentials, only its size and first element.
QString replySummary(const QByteArray &data)
{
    const int start = data.indexOf('<');
    QByteArray first;
    if (start >= 0) {
        // The name ends at a delimiter or after 40 bytes, counting the '<'. "<root>" gives
        // "<root", and a reply without any '<', such as a JSON object of numbers, gives an empty
        // name.
        int end = start + 1;
        while (end < data.size() && end - start < 40 && !QByteArrayView(" />\t\r\n").contains(data.at(end)))
            ++end;
        first = data.mid(start, end - start);
    }
    return QStringLiteral("%1 bytes, first element %2").arg(data.size()).arg(QString::fromUtf8(first));
}

} // namespace

// One request as startCall() takes it. The public calls fill it by position, so a field added or
// moved here shifts the values in every such list; the two adjacent bools would swap without a
// compiler error.
struct ScriptController::Call {
    QString trace;          // with the user already filled in; empty for none
    QString gateFailure;    // empty when the call does not ask the gate
    // When false, the trace is written only after the gate has opened, so a closed gate leaves
    // just gateFailure in the log.
    bool traceBeforeGate = true;
    // When false, a closed gate is traced but not told to the delegate. The refusal of a second
    // call during a waiting check is reported regardless.
    bool reportGateFailure = true;
    QUrl url;
    Pairs body;
    QString format;
    // Offers the same URL and body again as the retry request.
    bool retry = false;
};

ScriptController::ScriptController(QObject *parent)
    : QObject(parent)
{
    // The XML reader returns its outcome to this object, through parsedData() or
    // parseErrorForData().
    xmlParser.setDelegate(this);
}

ScriptController::~ScriptController()
{
    // Running connections have this controller as their delegate, so they are stopped before it
    // goes. An entry is null when its connection was already deleted.
    for (const QPointer<ScriptURLConnection> &connection : std::as_const(mConnections)) {
        if (connection)
            connection->stopLoading();
    }
}

// Walks back from the newest entry and skips deleted connections. The result is the latest one
// that still exists, which need not be loading any more, or null when there is none.
ScriptURLConnection *ScriptController::theConnection() const
{
    for (auto it = mConnections.crbegin(); it != mConnections.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

// Checks both existence and loading, because null entries stay in the list until startConnection()
// next prunes it.
int ScriptController::runningRequests() const
{
    return int(std::count_if(mConnections.cbegin(), mConnections.cend(),
                             [](const QPointer<ScriptURLConnection> &c) { return c && c->isLoading(); }));
}

void ScriptController::setDelegate(ScriptControllerDelegate *delegate)
{
    mDelegate.set(delegate);
}

ScriptControllerDelegate *ScriptController::delegate() const
{
    return liveDelegate();
}

QUrl ScriptController::serverURL(const QString &server, const QString &path)
{
    QString host = server;
    const QString port = HCUtility::getZarnWebSrvPort();
    // A null port leaves the server name as it is, so the https default applies. Server "s1" with
    // port "8443" becomes "s1:8443".
    if (!port.isNull())
        host += QLatin1Char(':') + port;
    return QUrl(QStringLiteral("https://") + host + path);
}

QUrl ScriptController::hostURL(const QString &hostKey, const QString &path)
{
    QString base = HCLocalizedString(hostKey);
    // The paths passed in begin with their own slash, so all trailing slashes of the configured
    // base are dropped. A base ending in "//" joined with "/login" then has a single slash between
    // them.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + path);
}

// Asks the proxy gate on behalf of one call and does the tracing and reporting when it stays
// closed. Only Open lets the caller go on. After Gone the controller may have been deleted, so the
// caller must return without touching a member.
ScriptController::Gate ScriptController::passGate(const Call &call)
{
    // The window takes input while the check waits: the kind of call is busy
    // until it returns, and this controller may be gone by then.
    const QString kind = call.url.path();
    // The kind is the URL's path alone, without server or user. Both configureAccount calls share
    // one path, so either refuses the other while its check waits, whereas calls with different
    // paths can wait at the same time.
    if (mAtGate.contains(kind)) {
        appTrace(call.gateFailure + QStringLiteral(" (the proxy check of an earlier call is under way)"));
        reportConnectionError();
        return Gate::Closed;
    }
    // Marked before the wait, since input handled during it can bring the same call in again. The
    // mark must come off on each way out that leaves the controller alive, or this kind of call
    // would stay refused.
    mAtGate.insert(kind);
    const QPointer<ScriptController> self(this);
    bool timedOut = false;
    // No window is passed, so closing one does not end this wait. It ends with the verdict, with
    // the check's time limit, or when the application ends its waits.
    const ProxyGate::Answer answer = ProxyGate::check(this, nullptr, &timedOut);
    // Has to come before the next line, because mAtGate is a member and goes with the controller.
    if (!self)
        return Gate::Gone;
    mAtGate.remove(kind);
    // The controller is still here but the wait was cut off. Nothing is traced or reported, unlike
    // for a closed gate.
    if (answer == ProxyGate::Answer::Gone)
        return Gate::Gone;
    if (answer == ProxyGate::Answer::Open)
        return Gate::Open;
    appTrace(call.gateFailure);
    // A check that ran out of time gets its own text; a refused proxy passes an empty message and
    // so falls back to the general one.
    if (call.reportGateFailure)
        reportConnectionError(timedOut ? ProxyGate::timeLimitText() : QString());
    return Gate::Closed;
}

void ScriptController::reportConnectionError(const QString &message)
{
    if (ScriptControllerDelegate *d = liveDelegate())
        d->connectionErrorForObject(message.isEmpty() ? kFailedToLogin : message, this);
}

// Common path of the form calls: trace, gate, then connection. An empty gateFailure skips the gate
// altogether, and an empty trace writes no line. Whichever side of the gate the trace is on, it is
// written at most once.
void ScriptController::startCall(const Call &call)
{
    if (!call.trace.isEmpty() && call.traceBeforeGate)
        appTrace(call.trace);
    // Closed has already been reported by passGate(), and after Gone this object may not exist, so
    // both simply return.
    if (!call.gateFailure.isEmpty() && passGate(call) != Gate::Open)
        return;
    if (!call.trace.isEmpty() && !call.traceBeforeGate)
        appTrace(call.trace);
    setupConnectionForURLWithHTTPBodyWithOutPutFormatAndRetryURL(
        call.url, URLRequest::formBody(call.body), call.format,
        call.retry ? std::optional<QUrl>(call.url) : std::nullopt);
}

void ScriptController::setupConnectionForURLWithHTTPBodyWithOutPutFormatAndRetryURL(
    const QUrl &url, const QByteArray &body, const QString &format, const std::optional<QUrl> &retryUrl)
{
    URLRequest request = URLRequest::formRequest(url, body);
    // Set before the retry is derived from this request below, so that the retry starts from the
    // same time limit.
    request.timeoutMs = mTimeoutMs;
    std::optional<URLRequest> retry;
    if (retryUrl)
        retry = request.withURL(*retryUrl);
    startConnection(request, retry, format, false);
}

void ScriptController::startConnection(const URLRequest &request, const std::optional<URLRequest> &retry,
                                       const QString &format, bool silent)
{
    // Drops entries whose connection was deleted without passing through finishConnection(), so
    // the list does not grow with dead ones.
    mConnections.removeIf([](const QPointer<ScriptURLConnection> &c) { return c.isNull(); });
    ScriptURLConnection *connection = ScriptURLConnection::initWithRequestAndRetryRequest(request, retry, this);
    connection->setDelegate(this);
    connection->setOutPutFormat(format);
    // Both lists are filled before loading starts, so that an end reported straight away still
    // finds the connection registered and, for an upload, marked silent.
    mConnections.append(connection);
    if (silent)
        mSilent.append(connection);
    connection->startLoading();
}

// Takes an ended connection off the books and tells whether it was silent, in which case the
// caller must not call the delegate. A null connection counts as not silent, so its outcome is
// still reported.
bool ScriptController::finishConnection(ScriptURLConnection *connection)
{
    if (!connection)
        return false;
    mConnections.removeAll(connection);
    // Deleted from the event loop, not here: the connection is still inside its own callback, and
    // the callers go on to read its format or its request.
    connection->deleteLater();
    return mSilent.removeAll(connection) > 0;
}

static QString traceFor(const char *format, const QString &user)
{
    // Plain replacement, not arg(), so a "%1" in a user name stays as typed. With user "ann",
    // "getUsedQuota called for user : %@" ends in ": ann".
    return QString::fromLatin1(format).replace(QStringLiteral("%@"), user);
}

void ScriptController::getServerAddressPassword(const QString &user, const QString &password)
{
    // The empty second value means the gate is not asked, and the last one that no retry request
    // is offered. The call takes no server, so the address comes from the configured host.
    startCall({traceFor("getServerAddress called for user : %@", user), {}, true, true,
               hostURL(QStringLiteral("SyncStorageHostURL"), QStringLiteral("/zarn/getServerAddress")),
               {{QStringLiteral("uid"), user}, {QStringLiteral("pwd"), password}}, kXml, false});
}

void ScriptController::validateAccount(const QString &server, const QString &user, const QString &password)
{
    startCall({traceFor("validateAccount called for user : %@", user), {}, true, true,
               serverURL(server, QStringLiteral("/zarn/validateAccount")),
               {{QStringLiteral("uid"), user}, {QStringLiteral("pwd"), password}}, kXml, false});
}

static Pairs syncAccountBody(const QString &user, const QString &password, const QString &key)
{
    Pairs body{{QStringLiteral("username"), user}, {QStringLiteral("password"), password}};
    // Only the exact word "default" selects the default type, and then no pvtkey field is sent.
    // Any other key, an empty one included, goes out as private together with its pvtkey.
    if (key == QLatin1String("default")) {
        body.append({QStringLiteral("enctype"), QStringLiteral("default")});
    } else {
        body.append({QStringLiteral("enctype"), QStringLiteral("private")});
        body.append({QStringLiteral("pvtkey"), key});
    }
    return body;
}

void ScriptController::CreateOrvaneSyncAccountPwdPrivateKey(const QString &user, const QString &password,
                                                            const QString &key)
{
    // No trace text is given, so this call shows up in the application trace only when the gate
    // refuses it.
    startCall({{}, QStringLiteral("Proxy Failure:Create Orvane sync account details failed"), true, true,
               hostURL(QStringLiteral("WebApplicationHostURL"),
                       QStringLiteral("/rozudar/appjsp/OVELiteSyncAccountConfigure.jsp")),
               syncAccountBody(user, password, key), kXml, true});
}

void ScriptController::GetOrvanesyncAccountUsernameAndPasswordPwdPrivateKey(const QString &user,
                                                                            const QString &password,
                                                                            const QString &key)
{
    startCall({{}, QStringLiteral("Proxy Failure:Get Orvane sync account details failed"), true, true,
               hostURL(QStringLiteral("AccountScriptHostURL"), QStringLiteral("/cgi-bin/v1/user-details.cgi?")),
               syncAccountBody(user, password, key), kXml, true});
}

void ScriptController::configureAccountASDefault(const QString &server, const QString &user,
                                                 const QString &password)
{
    // The false puts the trace after the gate: the log says configureAccount was called only when
    // the request is about to start. The private variant traces first.
    startCall({traceFor("configureAccount called for user : %@", user),
               QStringLiteral("Proxy Failure: configure account details failed"), false, true,
               serverURL(server, QStringLiteral("/sc/zarn/configureAccount")),
               {{QStringLiteral("uid"), user},
                {QStringLiteral("pwd"), password},
                {QStringLiteral("enctype"), QStringLiteral("default")}},
               kXml, true});
}

void ScriptController::configureAccountASPrivate(const QString &server, const QString &user,
                                                 const QString &password, const QString &key)
{
    // A closed gate is reported here too: every request ends in one callback.
    startCall({traceFor("configureAccount as private called for user : %@", user),
               QStringLiteral("Proxy Failure: configure account details failed"), true, true,
               serverURL(server, QStringLiteral("/sc/zarn/configureAccount")),
               {{QStringLiteral("uid"), user},
                {QStringLiteral("pwd"), password},
                {QStringLiteral("enctype"), QStringLiteral("private")},
                {QStringLiteral("pvtkey"), key}},
               kXml, true});
}

void ScriptController::getAccountQuota(const QString &server, const QString &user, const QString &password)
{
    startCall({traceFor("getAccountQuota called for user : %@", user), {}, true, true,
               serverURL(server, QStringLiteral("/zarn/getAccountQuota")),
               {{QStringLiteral("uid"), user}, {QStringLiteral("pwd"), password}}, kXml, false});
}

void ScriptController::validateEncryptionKey(const QString &server, const QString &user, const QString &password,
                                             const QString &key)
{
    // The key to be checked comes from the caller and mPrivateKey is left alone, so validating a
    // key does not change the one that rename, download and upload send.
    startCall({traceFor("validatePvtKey called for user : %@", user), {}, true, true,
               serverURL(server, QStringLiteral("/zarn/validatePvtKey")),
               {{QStringLiteral("uid"), user}, {QStringLiteral("pwd"), password}, {QStringLiteral("pvtkey"), key}},
               kXml, false});
}

void ScriptController::DisplayQuota(const QString &server, const QString &user, const QString &password)
{
    startCall({traceFor("getUsedQuota called for user : %@", user), {}, true, true,
               serverURL(server, QStringLiteral("/zarn/getUsedQuota")),
               {{QStringLiteral("uid"), user}, {QStringLiteral("pwd"), password}}, kXml, false});
}

void ScriptController::getAccountDetails(const QString &user, const QString &password)
{
    startCall({traceFor("login/appLogin called for user : %@", user), {}, true, true,
               hostURL(QStringLiteral("SyncStorageHostURL"),
                       QStringLiteral("/sc/cgi-bin/get_ovsync_zarn_details_xml_ip.cgi?")),
               {{QStringLiteral("username"), user}, {QStringLiteral("password"), password}}, kJson, true});
}

void ScriptController::getAllURLsPasswordAccessToken(const QString &user, const QString &password,
                                                     const QString &token)
{
    startCall({traceFor("login/appLogin called for user : %@", user), {}, true, true,
               hostURL(QStringLiteral("SyncWebSiteHostURL"), QStringLiteral("/login/appLogin")),
               {{QStringLiteral("username"), user},
                {QStringLiteral("password"), password},
                {QStringLiteral("access_token"), token}},
               kJson, false});
}

static Pairs deviceBody(const QString &user, const QString &password, const QString &name, const QString &id)
{
    // Linking and unlinking send the same fields and differ only in their path, so a change here
    // reaches both requests.
    return {{QStringLiteral("username"), user},
            {QStringLiteral("password"), password},
            {QStringLiteral("name"), name},
            {QStringLiteral("type"), QStringLiteral("1")},
            {QStringLiteral("id"), id}};
}

void ScriptController::linkComputerPasswordSystemNameSystemID(const QString &user, const QString &password,
                                                              const QString &name, const QString &id)
{
    startCall({traceFor("devices/link called for user : %@", user), {}, true, true,
               hostURL(QStringLiteral("SyncWebSiteHostURL"), QStringLiteral("/devices/link")),
               deviceBody(user, password, name, id), kJson, false});
}

void ScriptController::unlinkComputerPasswordSystemNameSystemID(const QString &user, const QString &password,
                                                                const QString &name, const QString &id)
{
    startCall({traceFor("devices/unlink called for user : %@", user), {}, true, true,
               hostURL(QStringLiteral("SyncWebSiteHostURL"), QStringLiteral("/devices/unlink")),
               deviceBody(user, password, name, id), kJson, false});
}

void ScriptController::forgotPassword(const QString &email)
{
    startCall({traceFor("forgotpwd called for user : %@", email), {}, true, true,
               hostURL(QStringLiteral("SyncWebSiteHostURL"), QStringLiteral("/forgotpwd")),
               {{QStringLiteral("email"), email}}, kJson, false});
}

void ScriptController::changePasswordPassword(const QString &user, const QString &password)
{
    startCall({traceFor("changePassword called for user : %@", user), {}, true, true,
               hostURL(QStringLiteral("SyncWebSiteHostURL"), QStringLiteral("/login")),
               {{QStringLiteral("username"), user},
                {QStringLiteral("password"), password},
                {QStringLiteral("access_token"), QStringLiteral("Y")}},
               kJson, false});
}

void ScriptController::loginFBClient(const QString &signedRequest)
{
    // There is no user name to trace here, and the signed request is deliberately kept to the
    // body.
    startCall({QStringLiteral("facebook/login called"), {}, true, true,
               hostURL(QStringLiteral("SyncWebSiteHostURL"), QStringLiteral("/facebook/login")),
               {{QStringLiteral("signed_request"), signedRequest}}, kJson, false});
}

void ScriptController::linkFBAccountUserNamePassword(const QString &signedRequest, const QString &user,
                                                     const QString &password)
{
    startCall({traceFor("facebook/linkFBAccount called for user : %@", user), {}, true, true,
               hostURL(QStringLiteral("SyncWebSiteHostURL"), QStringLiteral("/facebook/linkFBAccount")),
               {{QStringLiteral("signed_request"), signedRequest},
                {QStringLiteral("username"), user},
                {QStringLiteral("password"), password}},
               kJson, false});
}

void ScriptController::rename(const QString &server, const QString &user, const QString &password,
                              const QString &oldPath, const QString &newPath)
{
    // The key is the controller's own mPrivateKey, sent even when it is empty; an upload leaves
    // the field out in that case.
    startCall({{}, {}, true, true, serverURL(server, QStringLiteral("/zarn/renameFileFolder")),
               {{QStringLiteral("uid"), user},
                {QStringLiteral("pwd"), password},
                {QStringLiteral("pvtKey"), mPrivateKey},
                {QStringLiteral("oldpath"), oldPath},
                {QStringLiteral("newpath"), newPath}},
               kXml, false});
}

void ScriptController::download(const QString &server, const QString &user, const QString &password,
                                const QString &path)
{
    startCall({{}, {}, true, true, serverURL(server, QStringLiteral("/zarn/downloadFile")),
               {{QStringLiteral("uid"), user},
                {QStringLiteral("pwd"), password},
                {QStringLiteral("pvtkey"), mPrivateKey},
                {QStringLiteral("p"), path}},
               kXml, false});
}

// --- Blocking operations ---

void ScriptController::blockingCall(const QString &traceLine, const QUrl &url, const QByteArray &body,
                                    QVariantMap *result)
{
    appTrace(traceLine);
    URLResponse response;
    ConnectionError error;
    // Returns only when the request has ended. The connection is not entered in mConnections, so
    // runningRequests() does not count it, and the delegate is not called.
    const QByteArray reply = URLConnection::sendSynchronousRequest(
        URLRequest::formRequest(url, body), &response, &error);
    QVariantMap map;
    const QJsonDocument document = QJsonDocument::fromJson(reply);
    // The map stays empty for a failed request, a status other than 200, broken JSON or a
    // top-level array. The caller sees the same empty map for each of these.
    if (response.statusCode == 200 && document.isObject())
        map = document.object().toVariantMap();
    // The caller's map is replaced as a whole, so no values of an earlier call remain in it. A
    // null result is allowed and discards the reply.
    if (result)
        *result = map;
}

void ScriptController::getComputerStatusPasswordSystemIDResult(const QString &user, const QString &password,
                                                               const QString &id, QVariantMap *result)
{
    blockingCall(traceFor("devices/getStatus called for user : %@", user),
                 hostURL(QStringLiteral("SyncWebSiteHostURL"), QStringLiteral("/devices/getStatus")),
                 URLRequest::formBody({{QStringLiteral("username"), user},
                                       {QStringLiteral("password"), password},
                                       {QStringLiteral("id"), id}}),
                 result);
}

void ScriptController::shareFilePasswordPathResult(const QString &user, const QString &password,
                                                   const QString &path, QVariantMap *result)
{
    Q_UNUSED(path);
    blockingCall(traceFor("shareFile called for user : %@", user),
                 hostURL(QStringLiteral("SyncWebSiteHostURL"), QStringLiteral("/login/appLogin")),
                 URLRequest::formBody({{QStringLiteral("username"), user},
                                       {QStringLiteral("password"), password},
                                       {QStringLiteral("access_token"), QStringLiteral("Y")}}),
                 result);
}

void ScriptController::getPublicLinkPasswordPathFileTypeResult(const QString &user, const QString &password,
                                                               const QString &path, const QString &type,
                                                               QVariantMap *result)
{
    blockingCall(traceFor("getPublicLink called for user : %@", user),
                 hostURL(QStringLiteral("SyncWebSiteHostURL"), QStringLiteral("/share/getPublicLink")),
                 URLRequest::formBody({{QStringLiteral("username"), user},
                                       {QStringLiteral("password"), password},
                                       {QStringLiteral("path"), path},
                                       {QStringLiteral("type"), type}}),
                 result);
}

// --- Upload ---

std::optional<URLRequest> ScriptController::connectionSetupForUpload(const QUrl &url, const QString &user,
                                                                     const QString &password,
                                                                     const QString &privateKey,
                                                                     const QString &localPath)
{
    QFile file(localPath);
    // Nothing has been sent at this point; upload() turns the missing request into false.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The whole file is held in memory and copied into the body below, so memory use is a multiple
    // of the file's size.
    const QByteArray content = file.readAll();

    // The folder of the file: every component but the first and the last.
    const QStringList components = localPath.split(QLatin1Char('/'));
    // "/home/ann/doc/a.txt" splits into "", "home", "ann", "doc" and "a.txt", which gives
    // "/home/ann/doc". For "/a.txt" the loop does not run and the folder stays empty.
    QString folder;
    for (int i = 1; i + 1 < components.size(); ++i)
        folder += QLatin1Char('/') + components.at(i);

    QList<QPair<QString, QString>> fields{{QStringLiteral("uid"), user}, {QStringLiteral("pwd"), password}};
    if (!privateKey.isEmpty())
        fields.append({QStringLiteral("pvtkey"), privateKey});
    fields.append({QStringLiteral("p"), folder});

    // The usual boundary, unless some part holds it; then one no part holds.
    QByteArray boundary = "AaB03x";
    auto holdsBoundary = [&](const QByteArray &b) {
        if (content.contains(b))
            return true;
        for (const auto &field : fields) {
            if (field.second.toUtf8().contains(b))
                return true;
        }
        return false;
    };
    // A receiver splits the body wherever the boundary occurs, so a file containing "AaB03x" would
    // be cut there. The replacement is 32 hex digits and is tested in the same way before use.
    while (holdsBoundary(boundary))
        boundary = QUuid::createUuid().toByteArray(QUuid::Id128);

    // A file name must not break out of its quoted header value.
    QByteArray fileName = QFileInfo(localPath).fileName().toUtf8();
    fileName.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");

    // Opens the first part. Each field then ends with the delimiter that opens the next part,
    // which is why the file part below writes no delimiter of its own first.
    QByteArray body = "--" + boundary + "\r\n";
    for (const auto &field : fields) {
        body += "Content-Disposition: form-data; name=\"" + field.first.toUtf8() + "\"\r\n\r\n";
        body += field.second.toUtf8();
        body += "\r\n--" + boundary + "\r\n";
    }
    body += "Content-Disposition: form-data; name=\"uploadFile\"; filename=\"" + fileName + "\"\r\n";
    body += "Content-Type: application/octet-stream\r\n\r\n";
    body += content;
    // The line break before the delimiter belongs to the delimiter, not to the file's content. The
    // two trailing dashes mark the end of the body, here "--AaB03x--" with the usual boundary.
    body += "\r\n--" + boundary + "--\r\n";

    URLRequest request;
    request.url = url;
    // Uploads have their own limit in place of mTimeoutMs, which the form calls use.
    request.timeoutMs = URLRequest::kUploadTimeoutMs;
    // Must name the boundary finally chosen, so it is set after the loop that may replace it.
    request.setHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.body = body;
    return request;
}

// True means only that the request was started. The connection is silent, so neither its success
// nor its failure reaches the delegate.
bool ScriptController::upload(const QString &server, const QString &user, const QString &password,
                              const QString &localPath)
{
    const std::optional<URLRequest> request = connectionSetupForUpload(
        serverURL(server, QStringLiteral("/zarn/uploadFile")), user, password, mPrivateKey, localPath);
    if (!request)
        return false;
    // The output format can stay empty, because the reply of a silent connection is dropped before
    // the format is looked at.
    startConnection(*request, std::nullopt, QString(), true);
    return true;
}

// --- Replies ---

QVariantMap ScriptController::parsedDataForUser(const QString &text)
{
    // Success is assumed until the reply says otherwise: a piece message="ERROR" replaces this
    // entry through the insert below.
    QVariantMap result{{QStringLiteral("message"), QStringLiteral("SUCCESS")}};
    const QStringList pieces = text.split(QLatin1Char(' '));
    for (const QString &piece : pieces) {
        const int equals = piece.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        // The text is taken apart as words, not as XML. The piece quota="50" gives the key quota
        // and the value 50, while words without '=', such as an opening "<login", are skipped
        // above.
        const QStringList parts = piece.split(QLatin1Char('='));
        QString key = parts.value(0);
        QString value = parts.value(1);
        key.remove(QLatin1Char('"'));
        value.remove(QLatin1Char('"'));
        // The last attribute has the closing tags stuck to it. From port="80"></login></root> the
        // value without quotes is 80></login></root>, and cutting at the first "><" leaves 80.
        if (value.contains(QLatin1String("</login>")))
            value = value.left(value.indexOf(QLatin1String("><")));
        // A key that occurs twice keeps its last value.
        result.insert(key, value);
    }
    return result;
}

// Sorts a reply by the format its connection was given: JSON goes to parsedJSONArray(), everything
// else to the XML reader, including a reply that comes with a null connection. Silent connections
// end here without a callback.
void ScriptController::ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection)
{
    if (finishConnection(connection))
        return;
    const bool json = connection && connection->isOutPutInJSONFormat();
    if (json) {
        parsedJSONArray(data);
        return;
    }
    const QString text = QString::fromUtf8(data);
    const bool userDetails = text.contains(QLatin1String("<root>"), Qt::CaseInsensitive);
    // A user-details reply is reported once, from its words; the XML reader
    // only checks that it is well-formed.
    mSuppressParsedData = userDetails;
    // Cleared for each reply, or an earlier parse error would hold back this success.
    // parseErrorForData() sets it while the reader runs.
    mParseFailed = false;
    QPointer<ScriptController> self(this);
    xmlParser.parseXMLFile(data);
    // The reader calls back into the delegate, which may delete this controller; the members below
    // must not be touched then.
    if (!self)
        return;
    mSuppressParsedData = false;
    // After a parse error the delegate has already been told, so a success on top of it would give
    // one request two callbacks.
    if (userDetails && !mParseFailed) {
        if (ScriptControllerDelegate *d = liveDelegate())
            d->didScriptControllerFinishedSuccessfullyWithObject(parsedDataForUser(text), this);
    }
}

// Despite the name it takes objects as well as arrays. The delegate gets a map for an object and a
// list for an array, and has to tell them apart itself.
void ScriptController::parsedJSONArray(const QByteArray &data)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    ScriptControllerDelegate *d = liveDelegate();
    if (!d)
        return;
    if (document.isObject()) {
        d->didScriptControllerFinishedSuccessfullyWithObject(document.object().toVariantMap(), this);
    } else if (document.isArray()) {
        d->didScriptControllerFinishedSuccessfullyWithObject(document.array().toVariantList(), this);
    } else {
        // A document can also be neither kind without a parser error, and the parser's own text
        // would then explain nothing.
        const QString reason = parseError.error != QJsonParseError::NoError
            ? parseError.errorString()
            : QStringLiteral("The reply is neither a JSON object nor an array");
        // Traced before the callback, and with both values in one arg() call, so a "%2" in the
        // reply's first element is not taken for a place marker.
        appTrace(QStringLiteral("Parsing failed. For Data : %1 , Reason : %2").arg(replySummary(data), reason));
        d->parsingFailedWithErrorForObject(reason, this);
    }
}

void ScriptController::parsedData(const QVariantMap &data)
{
    // Set while a user-details reply is being read; ConnectionDidReceivedDataConnection() reports
    // that reply itself, and passing the reader's data on would report it twice.
    if (mSuppressParsedData)
        return;
    if (ScriptControllerDelegate *d = liveDelegate())
        d->didScriptControllerFinishedSuccessfullyWithObject(data, this);
}

void ScriptController::parseErrorForData(const QString &errorDescription, const QByteArray &data)
{
    // Tells ConnectionDidReceivedDataConnection(), which is waiting for the reader to return, not
    // to report success for this reply.
    mParseFailed = true;
    if (ScriptControllerDelegate *d = liveDelegate())
        d->parsingFailedWithErrorForObject(errorDescription, this);
    appTrace(QStringLiteral("Parsing failed. For Data : %1 , Reason : %2").arg(replySummary(data), errorDescription));
}

// The detailed reason goes to the daemon trace only; the delegate gets the general text from
// reportConnectionError(). A failed upload returns early and is neither traced here nor reported.
void ScriptController::connectionFailedWithErrorConnection(const ConnectionError &error,
                                                           ScriptURLConnection *connection)
{
    if (finishConnection(connection))
        return;
    // Query and user information are cut off because they may carry credentials. Without a
    // connection the address is traced as empty.
    const QString where = connection ? connection->request().url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)
                                     : QString();
    QString reason = error.localizedDescription;
    // One arg() call fills both markers, since percent codes in an address could otherwise be read
    // as markers by a second call.
    HCBackupProgressLogger::progressLogger()->logDaemonTraceFlush(
        QStringLiteral("Connection : %1 , error %2 ").arg(where, reason), true);
    reportConnectionError();
}
