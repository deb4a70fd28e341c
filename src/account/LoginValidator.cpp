/*
 * Carries a sign-in from the typed name and password to one outcome reported to the delegate. An
 * email address is first mapped to account names by a blocking request; a user name goes to an
 * asynchronous user-details request, whose reply passes a table of refusals before it is accepted,
 * saved and, for an active account, sent on to two-step verification. A second asynchronous
 * request configures the account's encryption. Blocking waits and delegate calls can destroy this
 * object, so code after a wait tests a QPointer to itself before touching members.
 */
#include "account/LoginValidator.h"

#include "account/CredentialFields.h"
#include "account/LoginValidatorDelegateProtocol.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/ReplyValues.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "foundation/core/urlEncode.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/ProxyGate.h"
#include "foundation/net/HCXMLParserController.h"
#include "foundation/net/ScriptController.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/ServiceSslConfiguration.h"
#include "foundation/net/URLConnection.h"
#include "foundation/system/HCUtilityCrypto.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/ArchivedObject.h"
#include "platform/PropertyList.h"
#include "session/ScheduleArchive.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QSet>
#include <QTimer>

namespace {

const QString kUserInfoFile = QStringLiteral("UserInfoPath");
constexpr int kSavedAccountReplyFile = 35;
constexpr int kScheduleArchiveFile = 66;

QString text(const char *value)
{
    return QString::fromUtf8(value);
}

QString localized(const char *value)
{
    return HCLocalizedString(text(value));
}

const char *const kCancelledText = "Unable to connect to Orvane. Reason: Account has been canceled. ";
const char *const kExpiredText = "Unable to connect to Orvane.\nReason: Account has expired.";
const char *const kMaintenanceText = "Unable to connect to Orvane. Reason: Your account is under maintenance. Try later.";
const char *const kConfigurationFailedText = "Encryption could not be configured. Try again.";

// The common answer of checkForLocalPrivateCloud when it has no details to add. It holds nothing
// but the flag, which applyDecisionRow takes out, so merging it leaves the reply as it was.
QVariantMap notPrivateCloudLocal()
{
    return {{QStringLiteral("isPrivateCloudLocalIP"), false}};
}

// The text a saved status "C", "E" or "M" stands for; null for any other.
QString statusText(const QString &status)
{
    if (status == QLatin1String("C"))
        return text(kCancelledText);
    if (status == QLatin1String("E"))
        return text(kExpiredText);
    if (status == QLatin1String("M"))
        return text(kMaintenanceText);
    return QString();
}

// A refused reply need not say whether the account is managed from the web,
// and the trust check of such an account reads the lower-cased name: both
// forms are cleared, so no refusal leaves a trusted record behind.
void setNotTrusted(const QString &userName)
{
    // The set drops a duplicate: "Ann" updates "Ann" and "ann", while "ann" is updated once.
    for (const QString &name : QSet<QString>{userName, userName.toLower()})
        HCUtility::updateTrustInfoForUserWithValue(name, {{QStringLiteral("twofaType"), QStringLiteral("0")}});
}

// The fields the steps after an accepted reply build on: the storage
// server, the state of the encryption configuration and, for a legacy
// account, the mapped name. Without them a sign-in would go on to no server.
bool hasRequiredFields(const QVariantMap &reply)
{
    // A missing key and a value of blanks both count as absent.
    const auto has = [&reply](const char *key) {
        return !reply.value(QString::fromLatin1(key)).toString().trimmed().isEmpty();
    };
    // For this type the configuration state must be exactly "SET" or "NOT SET". The other branch
    // serves ORVANE accounts, as applyDecisionRow has refused other types before it asks.
    if (reply.value(QStringLiteral("acctype")).toString() == QLatin1String("RIDUZA")) {
        const QString configured = reply.value(QStringLiteral("cnfgstat")).toString();
        return has("zarnsrvr") && (configured == QLatin1String("SET") || configured == QLatin1String("NOT SET"));
    }
    return has("server2") && has("mappedusername");
}

} // namespace

LoginValidator::LoginValidator(QObject *parent)
    : QObject(parent)
{
}

LoginValidator::~LoginValidator()
{
    // This object is the delegate of both connections, so one still running is stopped before its
    // target goes.
    for (ScriptURLConnection *connection : {mValidatorConnectionObj.data(), mConfigureConnectionObj.data()}) {
        if (connection)
            connection->stopLoading();
    }
}

void LoginValidator::setDelegate(LoginValidatorDelegateProtocol *delegate)
{
    mDelegate.set(delegate);
}

// Can be null, so callers test the result. Fetch it again after a blocking wait instead of keeping
// an earlier pointer.
LoginValidatorDelegateProtocol *LoginValidator::delegate() const
{
    return mDelegate.get();
}

QString LoginValidator::genericFailureText()
{
    return text("Unable to connect to server as the username/email address or password is incorrect.\n\n"
                "Login may also fail if the application has not been granted the necessary firewall privileges.\n"
                "If you are behind a proxy server, click here to set the relevant proxy server setting parameters.");
}

QString LoginValidator::pinnedRootFailureText()
{
    // An empty problem text means the root certificate is usable, and the empty result tells
    // connectionFailureText to fall back to the generic message.
    const QString problem = ServiceSslConfiguration::pinnedRootProblem();
    if (problem.isEmpty())
        return QString();
    return TextFormat::fill(text("Unable to connect to server: the service's root certificate %@ cannot be used, as "
                                 "%@.\n\nThe application trusts the server only through it. Ask the administrator of "
                                 "this computer to make it readable by this user and changeable by root alone."),
                            {ServiceSslConfiguration::pinnedRootPath(), problem});
}

QString LoginValidator::connectionFailureText()
{
    // A certificate problem takes precedence, because the generic text would send the user looking
    // for a wrong password or a firewall.
    const QString pinned = pinnedRootFailureText();
    return pinned.isEmpty() ? genericFailureText() : pinned;
}

QString LoginValidator::nameMissingText()
{
    // Only the host of the configured address is shown, without scheme or path.
    const QString site = QUrl(HCLocalizedString(QStringLiteral("WebApplicationHostURL"))).host();
    return TextFormat::fill(text("Enter your %@ username/email address. If you do not have an account, visit "),
                            {HCLocalizedString(QStringLiteral("ApplicationFullName"))})
           + site + text(" to subscribe.");
}

// Refuses names that would lead out of their folder or hold control characters: "a/b" and ".."
// fail, "a.b" passes. An empty name passes too, so a caller that needs a name must test for
// emptiness itself.
bool LoginValidator::isUsableName(const QString &name)
{
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

void LoginValidator::trace(const QString &line)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(line, false);
}

LoginValidator::Gate LoginValidator::askTrustGate()
{
    // The check can wait long enough for this object to be destroyed, so mWaitEnded is written
    // only once the pointer is known to hold. On Gone a caller must return at once without
    // touching members or reporting a failure; Closed is an ordinary refusal that can be reported.
    const QPointer<LoginValidator> self(this);
    const ProxyGate::Answer answer = ProxyGate::check(this, nullptr);
    if (!self)
        return Gate::Gone;
    if (answer == ProxyGate::Answer::Gone) {
        mWaitEnded = true;
        return Gate::Gone;
    }
    return answer == ProxyGate::Answer::Open ? Gate::Open : Gate::Closed;
}

void LoginValidator::fail(const QString &message)
{
    if (LoginValidatorDelegateProtocol *d = delegate())
        d->loginValidationFailedWithError(message);
}

URLRequest LoginValidator::accountRequest(const QString &path, const QByteArray &body)
{
    return URLRequest::formRequest(ScriptController::hostURL(QStringLiteral("AccountScriptHostURL"), path), body);
}

// Bad input is reported before this method returns, while the sign-in itself starts later from the
// event loop. A name of blanks counts as missing, but a password of blanks is accepted as typed.
void LoginValidator::validateLoginPassword(const QString &userName, const QString &password)
{
    if (userName.trimmed().isEmpty()) {
        fail(nameMissingText());
        return;
    }
    if (password.isEmpty()) {
        fail(text("Password cannot be empty"));
        return;
    }
    // The name becomes a folder of the account's files.
    if (userName.contains(QLatin1String("@@")) || userName == QLatin1String("@") || !isUsableName(userName)) {
        fail(text("Please enter a valid username"));
        return;
    }
    // The name and password are copied into the closure, and the timer is bound to this object, so
    // nothing runs if it is destroyed first. The members are set only when the closure runs, so
    // until then they still hold the values of an earlier attempt.
    QTimer::singleShot(0, this, [this, userName, password] {
        mUserName = userName;
        mPassword = password;
        const QPointer<LoginValidator> self(this);
        validateUser();
        if (!self)
            return;
        // Runs when validateUser returns, which is not the end of the sign-in: the user-details
        // reply arrives later through the connection callbacks.
        if (LoginValidatorDelegateProtocol *d = delegate())
            d->handleUIPostLoginScript();
    });
}

void LoginValidator::validateUser()
{
    if (LoginValidatorDelegateProtocol *d = delegate())
        d->userValidationDidStart();
    mEmail.clear();
    // A plain user name needs no mapping. An address skips it too once it has been mapped, or for
    // a single sign-on user, and below for a Google one; the details request then carries
    // mUserName as it stands.
    if (!HCUtility::isEmailID(mUserName) || mIsMapped || mIsSSOUser) {
        getHalcoveDetailsForUser();
        return;
    }
    if (LoginValidatorDelegateProtocol *d = delegate(); d && d->isGoogleSignedUser()) {
        getHalcoveDetailsForUser();
        return;
    }
    const QString typed = mUserName;
    const QPointer<LoginValidator> self(this);
    // The mapping does not go on to the details request. It hands the accounts found to the
    // delegate, and a later run with mIsMapped set takes the direct way above.
    const QString result = mapEmailToUsername();
    if (!self)
        return;
    trace(text("Login:validate user %1").arg(result.isNull() ? text("(null)") : result));
    mEmail = typed;
}

// Asks the service which accounts belong to the typed address and reports through the delegate.
// The returned text carries no name: it is empty but not null when the reply listed an active or
// cancelled account, and null in the other cases, including a match from the saved reply.
// validateUser uses it for its trace alone.
QString LoginValidator::mapEmailToUsername()
{
    const QPointer<LoginValidator> self(this);
    const Gate gate = askTrustGate();
    if (gate == Gate::Gone)
        return QString();
    if (gate == Gate::Closed) {
        trace(text("Login:map to user name failed as server response not valid"));
        fail(connectionFailureText());
        return QString();
    }
    // A local copy, so that the request, the delegate call and the trace name the same address
    // even if mUserName changes during the wait.
    const QString email = mUserName;
    const URLRequest request =
        accountRequest(QStringLiteral("/cgi-bin/v1/user-list.cgi"), URLRequest::formBody({{QStringLiteral("email"), email}}));
    URLResponse response;
    ConnectionError error;
    URLConnection connection(request);
    connection.setWait(RequestAttempt::Wait::TakesInput);
    const QByteArray data = connection.sendSynchronousRequestReturningResponseError(request, &response, &error);
    if (!self)
        return QString();
    // Tested before the error codes, so an ended wait leaves without showing the user a connection
    // failure.
    if (error.waitEnded) {
        trace(text("map_email: the wait was ended"));
        return QString();
    }
    if (error.code != QNetworkReply::NoError || error.statusCode != 0) {
        trace(text("map_email: error"));
        fail(connectionFailureText());
        return QString();
    }
    QString reply = QString::fromUtf8(data);
    trace(text("map_email: a reply of %1 characters").arg(reply.size()));
    // Line feeds go first, then carriage returns: "Not found\r\n" becomes "Not found\r" and then
    // "Not found". The comparisons below are exact and would miss a reply that kept its line
    // ending.
    while (reply.startsWith(QLatin1Char('\n')) || reply.endsWith(QLatin1Char('\n')))
        reply = reply.startsWith(QLatin1Char('\n')) ? reply.mid(1) : reply.chopped(1);
    while (reply.startsWith(QLatin1Char('\r')) || reply.endsWith(QLatin1Char('\r')))
        reply = reply.startsWith(QLatin1Char('\r')) ? reply.mid(1) : reply.chopped(1);

    if (reply == QLatin1String("Not found") || reply == QLatin1String("Error: Not found")
        || reply.toLower() == QLatin1String("an unknown error occured.")) {
        fail(text("Unable to connect to server. Ensure that you have an account associated with this email address."));
        trace(text("Login:map to user name %1 failed").arg(urlEncode::encodePerRequirement(email)));
        return QString();
    }

    // The reply is a list of name:status pairs separated by blanks. "ann:Active bob:Cancel "
    // splits into three pieces, the empty last one is dropped, and ann lands in active and bob in
    // cancelled. A piece without exactly one colon, or with a status other than these two, is
    // passed over.
    QStringList pieces = reply.split(QLatin1Char(' '));
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    QStringList active;
    QStringList cancelled;
    for (const QString &piece : pieces) {
        const QStringList parts = piece.split(QLatin1Char(':'));
        // A served name becomes a folder of the account's files too.
        if (parts.size() != 2 || !isUsableName(parts.at(0)) || parts.at(0).isEmpty())
            continue;
        if (parts.at(1) == QLatin1String("Active"))
            active << parts.at(0);
        else if (parts.at(1) == QLatin1String("Cancel"))
            cancelled << parts.at(0);
    }
    // One active account is enough, and cancelled ones are then not mentioned. The flag is set
    // before the delegate is told, so a sign-in it starts from that call already skips the
    // mapping.
    if (!active.isEmpty()) {
        mIsMapped = true;
        if (LoginValidatorDelegateProtocol *d = delegate())
            d->loginFoundAssociatedAccountsForEmail(active, email);
        return text("");
    }
    // Reached only when no account is active. The user sees one message however many were
    // cancelled, and the delegate is given status "C" to record.
    if (!cancelled.isEmpty()) {
        fail(text(kCancelledText));
        if (LoginValidatorDelegateProtocol *d = delegate())
            d->updateUserInfoWthAccountStatus(QStringLiteral("C"));
        return text("");
    }

    // The typed address names no folder of its own: the account that signed
    // in last on this computer speaks for it, its saved reply and its
    // checksums.
    if (const QString last = lastSignedInAccount(); !last.isEmpty())
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(last);
    // Read after the name has been set, because the file's path comes from the same file manager.
    const QVariantMap saved = savedAccountReply();
    const QString savedUser = saved.value(QStringLiteral("Username")).toString();
    const QString savedStatus = saved.value(QStringLiteral("accstat")).toString();
    // The saved reply stands in only if it names a usable account, passes the checksum test and
    // was active ("Y") when saved. Otherwise its status picks the message: a saved "E" tells the
    // user that the account has expired.
    if (!saved.isEmpty() && isUsableName(savedUser) && !savedUser.isEmpty() && HCUtility::validateCheckSums(savedUser)
        && savedStatus == QLatin1String("Y")) {
        mIsMapped = true;
        if (LoginValidatorDelegateProtocol *d = delegate())
            d->loginFoundAssociatedAccountsForEmail({savedUser}, email);
    } else {
        failFromSavedReply(savedStatus, text("Login:1.login error while mappng Email To Username with error %1")
                                            .arg(text("object is nil")));
    }
    trace(text("Login:maping user name not found end"));
    return QString();
}

// Explains a failed request with what was last known of the account. "C", "E" and "M" give their
// own text; an empty status or "Y" says nothing about the cause, so the trace is written and the
// connection message is shown.
void LoginValidator::failFromSavedReply(const QString &savedStatus, const QString &fallbackTrace)
{
    const QString known = statusText(savedStatus);
    if (!known.isNull()) {
        fail(known);
        return;
    }
    trace(fallbackTrace);
    fail(connectionFailureText());
}

QVariantMap LoginValidator::savedAccountReply() const
{
    // No path or no file gives an empty map, so callers can read accstat from it and get an empty
    // text, which failFromSavedReply treats as unknown.
    const QString path = OVSupportFileManager::ovFileManager()->pathForApplicationFile(kSavedAccountReplyFile);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    return platform::PropertyList::readDictionary(path);
}

QString LoginValidator::lastSignedInAccount()
{
    OVSupportFileManager *files = OVSupportFileManager::ovFileManager();
    // "Username" is read only when "OrvaneUsername" is empty. An unusable stored name is returned
    // as empty, which the caller takes as no earlier account.
    QString name = files->loginDetailForKey(QStringLiteral("OrvaneUsername"));
    if (name.isEmpty())
        name = files->loginDetailForKey(QStringLiteral("Username"));
    return isUsableName(name) ? name : QString();
}

// Only starts the request. The outcome comes through ConnectionDidReceivedDataConnection or
// connectionFailedWithErrorConnection, and the same request serves as its own retry.
void LoginValidator::getHalcoveDetailsForUser()
{
    const QPointer<LoginValidator> self(this);
    const Gate gate = askTrustGate();
    if (gate == Gate::Gone)
        return;
    if (gate == Gate::Closed) {
        trace(text("Proxy Failure: user dtails info script failed."));
        fail(connectionFailureText());
        return;
    }
    URLRequest request = accountRequest(
        QStringLiteral("/cgi-bin/v1/user-details.cgi"),
        URLRequest::formBody({{QStringLiteral("username"), mUserName}, {QStringLiteral("password"), mPassword}}));
    // The service is asked with a bare "?": an empty query, not none.
    request.url.setQuery(QStringLiteral(""));
    // A newer sign-in replaces one still under way. With the pointer moved on, a late callback
    // from the old connection matches neither member and is ignored.
    if (mValidatorConnectionObj) {
        mValidatorConnectionObj->stopLoading();
        mValidatorConnectionObj->deleteLater();
    }
    mValidatorConnectionObj = ScriptURLConnection::initWithRequestAndRetryRequest(request, request, this);
    mValidatorConnectionObj->setDelegate(this);
    mValidatorConnectionObj->startLoading();
}

// The connection's identity tells which request has finished. The member is cleared before
// parsing, so a request started from the parse does not find this finished connection and stop it.
// Deletion is deferred because the connection is still on the call stack.
void LoginValidator::ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection)
{
    if (connection && connection == mValidatorConnectionObj) {
        mValidatorConnectionObj = nullptr;
        connection->deleteLater();
        parseValidationOutput(data);
    } else if (connection && connection == mConfigureConnectionObj) {
        mConfigureConnectionObj = nullptr;
        connection->deleteLater();
        parseConfigurationOutput(data);
    }
}

void LoginValidator::connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection)
{
    if (connection && connection == mValidatorConnectionObj) {
        mValidatorConnectionObj = nullptr;
        connection->deleteLater();
        trace(text("Login:error in validation connection error:%1").arg(error.localizedDescription));
        // With no reply to judge, the status saved at an earlier sign-in may still explain the
        // failure, for example as a cancelled account.
        const QString status = savedAccountReply().value(QStringLiteral("accstat")).toString();
        failFromSavedReply(status, text("Login failed ...Login retry count limit exceeded, connection error code %1")
                                       .arg(int(error.code)));
    } else if (connection && connection == mConfigureConnectionObj) {
        mConfigureConnectionObj = nullptr;
        connection->deleteLater();
        // A configuration has no saved state to consult, so the failure goes straight to the form.
        configurationFailed();
    }
}

// Takes the first item of the XML reply and ignores further ones. A reply without items, or with
// an empty first one, is reported like a failed connection.
void LoginValidator::parseValidationOutput(const QByteArray &data)
{
    HCXMLParserController parser(data);
    parser.parseXML();
    const QVariantList items = parser.iTemArray();
    if (items.isEmpty() || items.first().toMap().isEmpty()) {
        trace(text("Login failed ...Login retry count limit exceeded"));
        fail(connectionFailureText());
        return;
    }
    QVariantMap reply = items.first().toMap();
    bool isPrivateCloudLocalIP = false;
    const QPointer<LoginValidator> self(this);
    // The table runs first and may change the reply, the flag and the life of this object. Members
    // can be used again only after both tests, which is why acceptReply comes last.
    if (applyDecisionRow(reply, &isPrivateCloudLocalIP) || !self)
        return;
    acceptReply(reply, isPrivateCloudLocalIP);
}

// Applies the rows of the decision table in order; true when a row ended the
// sign-in with a failure.
bool LoginValidator::applyDecisionRow(QVariantMap &reply, bool *isPrivateCloudLocalIP)
{
    // Captures the reply by reference, so a row sees what earlier rows changed.
    auto value = [&reply](const char *key) { return reply.value(QString::fromLatin1(key)).toString(); };
    LoginValidatorDelegateProtocol *d = delegate();

    // Maintenance reported under this key is copied to accstat, so the account status row further
    // down can refuse it with the maintenance text. The sign-in does not end here: a later FAILURE
    // message still takes precedence.
    if (value("cnfgstatus") == QLatin1String("M")) {
        reply.insert(QStringLiteral("accstat"), QStringLiteral("M"));
        if (d)
            d->updateUserInfoWthConfigStatus(QStringLiteral("M"));
    }
    trace(QStringLiteral("Login: user details reply, ") + CredentialFields::traceText(reply));
    if (value("datacenter") == QLatin1String("PRIVATECLOUD")) {
        const QPointer<LoginValidator> self(this);
        // Cleared first, as an earlier gate or lookup may have left it set, which would end this
        // sign-in without any message.
        mWaitEnded = false;
        QVariantMap found = checkForLocalPrivateCloud(reply);
        // A wait ended as the application closes leaves the sign-in where
        // it is: no outcome, nothing saved.
        if (!self || mWaitEnded)
            return true;
        *isPrivateCloudLocalIP = found.take(QStringLiteral("isPrivateCloudLocalIP")).toBool();
        // Details from the lookup replace fields of the same name in the first reply. The flag was
        // taken out beforehand and is added again by acceptReply.
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            reply.insert(it.key(), it.value());
        // The lookup ran an event loop, so the delegate fetched at the top may be gone by now.
        d = delegate();
    }

    // Read after the merge, so the private cloud's own values decide the rows below.
    const QString accountType = value("acctype");
    const QString message = value("message");
    const QString desc = value("desc");
    // An ORVANE account is refused here only if mappeduser has at least two characters; an empty
    // or one-character value passes on to the next rows.
    if ((accountType == QLatin1String("ORVANE") && value("mappeduser").size() > 1)
        || accountType == QLatin1String("RERAD")) {
        fail(text("oldAccountErrorMsg"));
        return true;
    }
    // The description chooses the message. Of these refusals only the password mismatch clears the
    // trust record, and an unknown description is traced URL-encoded while the user gets the
    // connection message.
    if (message == QLatin1String("FAILURE")) {
        if (desc == QLatin1String("windows_user")) {
            fail(localized("Login failed. Error: '%@' account has been created prior to 11-23-2011. In order to have "
                           "inter-operable account between Windows and Mac, sign up for a new Orvane account.")
                     .replace(QLatin1String("%@"), mUserName));
        } else if (desc == QLatin1String("Client_message - As a security measure we are requesting all our Halcove "
                                         "users to reset their password.")) {
            QString failure = text("Unable to connect to server. \n\nReason: Login is denied. As a security measure, we "
                                   "are requesting you to reset your account password and try again.");
            // The note is added only if the archive holds a job for this account under the current
            // console user.
            if (checkforAnyScheduledJobForUser(mUserName))
                failure += text("\n\nNote: Your scheduled backup will work only if you login again with the new password.");
            fail(failure);
        } else if (desc == QLatin1String("passwords do not match")) {
            setNotTrusted(mUserName);
            fail(text("Invalid username or password"));
        } else {
            trace(text("Login failure occurred with error %1\n").arg(urlEncode::encodePerRequirement(desc)));
            fail(connectionFailureText());
        }
        return true;
    }
    // All three statuses are passed to the delegate and end the sign-in. "C" and "E" also clear
    // the trust record, while "M" leaves it as it is.
    const QString status = value("accstat");
    if (status == QLatin1String("C") || status == QLatin1String("E") || status == QLatin1String("M")) {
        if (d)
            d->updateUserInfoWthAccountStatus(status);
        if (status != QLatin1String("M"))
            setNotTrusted(mUserName);
        fail(localized(status == QLatin1String("C") ? kCancelledText
                       : status == QLatin1String("E") ? kExpiredText
                                                      : kMaintenanceText));
        return true;
    }
    // Comes after the status row, so an account that is both expired and blocked is reported as
    // expired.
    if (value("block_flag") == QLatin1String("Y")) {
        setNotTrusted(mUserName);
        fail(localized("Unable to connect to Orvane. Reason: Account %@ has been blocked. Contact admin to un-block "
                       "your account.")
                 .replace(QLatin1String("%@"), mUserName));
        return true;
    }
    // An unknown or missing type ends here, so hasRequiredFields and acceptReply deal with these
    // two types alone.
    if (accountType != QLatin1String("RIDUZA") && accountType != QLatin1String("ORVANE")) {
        trace(text("Login failed Account type mismatch, account type is %1\n").arg(accountType));
        fail(connectionFailureText());
        return true;
    }
    // The last row: what passes it is accepted, and the later steps may rely on these fields being
    // filled.
    if (!hasRequiredFields(reply)) {
        trace(text("Login failed: the reply lacks the server, the configuration state or the account name"));
        fail(connectionFailureText());
        return true;
    }
    return false;
}

// Works on its own copy of the reply, adds what the later steps need, and passes it on. The order
// matters: the name is settled before the trust name is taken and the file is written, and the
// file is written before the delegate is told.
void LoginValidator::acceptReply(QVariantMap reply, bool isPrivateCloudLocalIP)
{
    reply.insert(QStringLiteral("Username"), mUserName);
    reply.insert(QStringLiteral("Password"), mPassword);
    // An account managed from the web goes by its lower-cased name: "Ann" becomes "ann" in the
    // reply, in the file manager and in mTrustUserName. The file manager must know it before
    // writeSavedAccountReply asks for its path.
    if (ReplyValues::isTrue(reply.value(QStringLiteral("remote_manage_websock_server")))) {
        const QString lower = mUserName.toLower();
        reply.insert(QStringLiteral("Username"), lower);
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(lower);
    }
    if (!mEmail.isEmpty())
        reply.insert(QStringLiteral("EmailId"), mEmail);
    reply.insert(QStringLiteral("isPrivateCloudLocalIP"), isPrivateCloudLocalIP);
    mTrustUserName = reply.value(QStringLiteral("Username")).toString();
    if (reply.value(QStringLiteral("acctype")).toString() == QLatin1String("RIDUZA"))
        writeSavedAccountReply(reply);
    // Added after the save, so the stored reply does not carry this flag.
    reply.insert(QStringLiteral("OfflineLogin"), false);

    LoginValidatorDelegateProtocol *d = delegate();
    if (!d)
        return;
    d->setIsPerformLoginDone(true);
    // An active account still has to pass two-step verification, and the delegate must hold the
    // details before that starts. A status other than "Y" that got past the refusals is reported
    // as a success at once.
    if (reply.value(QStringLiteral("accstat")).toString() == QLatin1String("Y")) {
        d->setUserDetailsForVerificationCode(reply);
        twoStepVerification();
    } else {
        d->loginValidationSuccessful(reply);
    }
}

void LoginValidator::writeSavedAccountReply(const QVariantMap &reply) const
{
    // Changes a copy, so the caller goes on with the plain password and the management addresses
    // that the file leaves out. The password is replaced by its encrypted form before anything is
    // written.
    QVariantMap saved = reply;
    saved.insert(QStringLiteral("Password"), TextExtensions::encryptedString(mPassword));
    for (const char *key : {"parent_remote_manage_ip", "parent_remote_manage_ip_https", "remote_manage_ip",
                            "remote_manage_ip_https"})
        saved.remove(QString::fromLatin1(key));
    const QString path = OVSupportFileManager::ovFileManager()->pathForApplicationFile(kSavedAccountReplyFile);
    QString error;
    // A missing folder is made with our own modes; a failed write is traced
    // and the sign-in goes on.
    if (path.isEmpty()
        || !platform::PropertyList::write(path, saved, platform::PlistFormat::Xml, platform::FileAccess::Secret,
                                          &error))
        trace(text("Login: could not save the account reply: %1").arg(path.isEmpty() ? text("no path") : error));
}

// Asks the private cloud server named in the reply for the account's details, blocking until it
// answers. A found account comes back as its fields plus a true flag; each failure returns the
// false flag alone, and the sign-in goes on with the first reply.
QVariantMap LoginValidator::checkForLocalPrivateCloud(const QVariantMap &reply)
{
    static const char *const kComplete[] = {"acctype", "quota", "cnfgstat", "enctype", "quota_used", "accstat"};
    // Presence is what counts: a reply with all six keys needs no lookup, even if some of them are
    // empty.
    bool complete = true;
    for (const char *key : kComplete)
        complete = complete && reply.contains(QString::fromLatin1(key));
    if (complete)
        return notPrivateCloudLocal();

    // The host and port come from the reply: only a plain host and a real port.
    const QString host = reply.value(QStringLiteral("zarnwebsrvrip")).toString();
    // Text that is not wholly a number, such as "443x", leaves portOk false and is refused below.
    bool portOk = false;
    const int port = reply.value(QStringLiteral("zarnwebsrvrport")).toString().toInt(&portOk);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host, QUrl::StrictMode);
    url.setPort(port);
    url.setPath(QStringLiteral("/sc/cgi-bin/get_ovzarn_user_details_client.pl"));
    // The request carries the user name and password, so the served text must be a host and
    // nothing more. Forms like "a/b" or "u@h" are refused. The comparison uses the lower-cased
    // text because QUrl lower-cases the host it stores.
    const bool plainHost = !host.isEmpty() && url.isValid() && url.host() == host.toLower()
                           && !host.contains(QLatin1Char('/')) && !host.contains(QLatin1Char('@'));
    if (!plainHost || !portOk || port < 1 || port > 65535) {
        trace(text("Login: private cloud lookup refused: bad host or port"));
        return notPrivateCloudLocal();
    }
    const QPointer<LoginValidator> self(this);
    const Gate gate = askTrustGate();
    if (gate == Gate::Gone)
        return notPrivateCloudLocal();
    if (gate == Gate::Closed) {
        trace(text("Proxy Failure: private cloud lookup failed."));
        return notPrivateCloudLocal();
    }
    const URLRequest request = URLRequest::formRequest(
        url, URLRequest::formBody({{QStringLiteral("username"), mUserName}, {QStringLiteral("password"), mPassword}}));
    URLResponse response;
    ConnectionError error;
    URLConnection connection;
    connection.setWait(RequestAttempt::Wait::TakesInput);
    const QByteArray data = connection.sendSynchronousRequestReturningResponseError(request, &response, &error);
    if (!self)
        return notPrivateCloudLocal();
    // The returned map looks the same as after an ordinary failed lookup. mWaitEnded is what tells
    // applyDecisionRow to stop without an outcome instead of going on with the first reply.
    if (error.waitEnded) {
        trace(text("Login: private cloud lookup: the wait was ended"));
        mWaitEnded = true;
        return notPrivateCloudLocal();
    }
    if (error.code != QNetworkReply::NoError || error.statusCode != 0) {
        trace(text("Login: private cloud lookup failed: %1").arg(error.localizedDescription));
        return notPrivateCloudLocal();
    }
    HCXMLParserController parser(data);
    parser.parseXML();
    const QVariantList items = parser.iTemArray();
    if (items.isEmpty()) {
        trace(text("Login: private cloud lookup gave no details"));
        return notPrivateCloudLocal();
    }
    // Only the first item counts, as in parseValidationOutput.
    QVariantMap found = items.first().toMap();
    found.insert(QStringLiteral("isPrivateCloudLocalIP"), true);
    return found;
}

bool LoginValidator::checkforAnyScheduledJobForUser(const QString &userName) const
{
    const QString path = OVSupportFileManager::ovFileManager()->pathForApplicationFile(kScheduleArchiveFile);
    // An archive that cannot be read counts as having no jobs, which merely leaves the note out of
    // the message.
    const auto items = ScheduleArchive::read(path);
    if (!items)
        return false;
    const QString console = HCUtility::currentConsoleUserName();
    for (const QVariant &item : *items) {
        if (!ScheduleArchive::isJob(item))
            continue;
        const QVariantMap fields = item.value<platform::ArchivedObject>().fields;
        // Both names must match exactly, so a job that another user of this computer set up for
        // the same account does not count.
        if (fields.value(QStringLiteral("profileName")).toString() == console
            && fields.value(QStringLiteral("orvaneUserName")).toString() == userName)
            return true;
    }
    return false;
}

// Sends the chosen encryption type to the account's server and returns before the answer is there.
// It uses the name and password kept from the sign-in, so one must have run before.
void LoginValidator::configureAccountOnServerServerIPWithAccountTypeKey(const QString &server, const QString &serverIP,
                                                                        const QString &accountType,
                                                                        const QString &key)
{
    // Kept apart from mUserName, which a new sign-in may replace before the answer comes, so the
    // outcome is reported for the account it belongs to.
    mConfigureUserName = mUserName;
    const QPointer<LoginValidator> self(this);
    const Gate gate = askTrustGate();
    if (gate == Gate::Gone)
        return;
    if (gate == Gate::Closed) {
        trace(text("Proxy Failure:Get Orvane account configure failed"));
        configurationFailed();
        return;
    }
    QList<QPair<QString, QString>> fields{{QStringLiteral("uid"), mUserName}, {QStringLiteral("pwd"), mPassword}};
    // The match is exact: any other account type is sent as private, together with the key.
    if (accountType == QLatin1String("Default")) {
        fields.append({QStringLiteral("enctype"), QStringLiteral("default")});
    } else {
        fields.append({QStringLiteral("enctype"), QStringLiteral("private")});
        fields.append({QStringLiteral("pvtkey"), key});
    }
    URLRequest request = URLRequest::formRequest(
        QUrl(QStringLiteral("https://%1/sc/zarn/configureAccount").arg(server)), URLRequest::formBody(fields));
    request.setHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    // The retry carries the same form and header but addresses the server by its IP, so it does
    // not depend on the server name being resolved.
    const URLRequest retry = request.withURL(QUrl(QStringLiteral("https://%1/sc/zarn/configureAccount").arg(serverIP)));
    // A repeated request drops the earlier one, whose late callback no longer matches the member.
    if (mConfigureConnectionObj) {
        mConfigureConnectionObj->stopLoading();
        mConfigureConnectionObj->deleteLater();
    }
    mConfigureConnectionObj = ScriptURLConnection::initWithRequestAndRetryRequest(request, retry, this);
    mConfigureConnectionObj->setDelegate(this);
    mConfigureConnectionObj->startLoading();
}

// Shared by the closed gate and the failed connection, so the form gets an answer in both cases.
void LoginValidator::configurationFailed()
{
    if (LoginValidatorDelegateProtocol *d = delegate())
        d->accountConfigurationDidFailWithErrorForUser(localized(kConfigurationFailedText), mConfigureUserName);
}

// The reply is searched for fixed, case-sensitive phrases and may hold other text around them. An
// account that is already configured is reported through the failure callback, with its own
// message.
void LoginValidator::parseConfigurationOutput(const QByteArray &data)
{
    const QString reply = QString::fromUtf8(data);
    LoginValidatorDelegateProtocol *d = delegate();
    if (!d)
        return;
    if (reply.contains(QLatin1String("YOUR ACCOUNT IS CONFIGURED SUCCESSFULLY")))
        d->accountConfigurationSuccessful(mConfigureUserName);
    else if (reply.contains(QLatin1String("YOUR ACCOUNT IS ALREADY CONFIGURED")))
        d->accountConfigurationDidFailWithErrorForUser(text("Your account is already configured."), mConfigureUserName);
    else
        // An unknown reply would leave the form busy for ever.
        d->accountConfigurationDidFailWithErrorForUser(text(kConfigurationFailedText), mConfigureUserName);
}
