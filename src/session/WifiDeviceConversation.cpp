/*
 * Talks to a backup device over HTTP by posting requests whose whole content is in the query, with
 * an empty body. Every request goes through post, which limits size and time and hands its
 * callback either the reply's bytes or nothing. The sign-in check and the network join are chains
 * in which each callback starts the next request. The static readers pick values out of the XML
 * replies and use no state of the object.
 */
#include "session/WifiDeviceConversation.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "session/SessionValues.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

const char *const kOverLimit = "overLimit";
const char *const kTimedOut = "timedOut";

// Success needs a reply with an errno of exactly "0": no reply, broken XML or a missing element
// all count as failure.
bool errnoIsZero(const std::optional<QByteArray> &reply, const QString &option)
{
    if (!reply)
        return false;
    const std::optional<QString> value =
        WifiDeviceConversation::textAt(*reply, {QStringLiteral("security"), option, QStringLiteral("errno")});
    return value && *value == QLatin1String("0");
}

} // namespace

WifiDeviceConversation::WifiDeviceConversation(const QString &deviceAddress, QObject *parent)
    : QObject(parent)
    , mAddress(deviceAddress.isEmpty() ? HCLocalizedString(QStringLiteral("WifiBackupDeviceAddress")) : deviceAddress)
    , mNetwork(new QNetworkAccessManager(this))
{
    // Requests go straight to the device's address, even when the application has a proxy
    // configured.
    mNetwork->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

QString WifiDeviceConversation::formValue(const QString &value)
{
    // Encoding keeps a character such as "&" or "=" inside its value: "a&b" becomes "a%26b" and
    // does not start a new query field.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

bool WifiDeviceConversation::isBssid(const QString &text)
{
    // Each pair needs both digits, so an address with a group written "0" instead of "00" is
    // refused.
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
    return pattern.match(text).hasMatch();
}

std::optional<QString> WifiDeviceConversation::textAt(const QByteArray &reply, const QStringList &path)
{
    QXmlStreamReader reader(reply);
    // This steps into the root element, whose name is not checked; the path starts with the root's
    // children.
    if (!reader.readNextStartElement())
        return std::nullopt;
    // Each name is sought among the children of the element found before it. For security, pwdchk,
    // errno the reader enters security, then pwdchk, and reads the text of errno. Only the first
    // child of a given name is entered; a later sibling of that name is not tried.
    for (const QString &name : path) {
        bool found = false;
        while (reader.readNextStartElement()) {
            if (reader.name() == name) {
                found = true;
                break;
            }
            // Skipping the whole element keeps the search on one level; otherwise a deeper element
            // of the same name could match.
            reader.skipCurrentElement();
        }
        if (!found)
            return std::nullopt;
    }
    const QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
    // A reply cut off inside the element gives nothing, whereas an element that is present but
    // empty gives an empty text.
    if (reader.hasError())
        return std::nullopt;
    return text;
}

QMap<QString, QString> WifiDeviceConversation::clientState(const QByteArray &reply)
{
    QMap<QString, QString> out;
    QXmlStreamReader reader(reply);
    while (!reader.atEnd()) {
        // An "ap" element is taken at whatever depth it stands, so the layout around it does not
        // matter.
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("ap"))
            continue;
        QString ssid;
        QString address;
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("SSID"))
                ssid = QUrl::fromPercentEncoding(reader.readElementText().toUtf8());
            else if (reader.name() == QLatin1String("ip"))
                address = QUrl::fromPercentEncoding(reader.readElementText().toUtf8());
            else
                reader.skipCurrentElement();
        }
        // An entry lacking its name or its address is left out; when two entries share an SSID,
        // the later one replaces the earlier.
        if (!ssid.isEmpty() && !address.isEmpty())
            out.insert(ssid, address);
    }
    // One XML error discards the entries already collected, so a truncated reply never passes for
    // a shorter list. An element nested inside SSID or ip is such an error too.
    if (reader.hasError())
        return {};
    return out;
}

void WifiDeviceConversation::post(const QString &query, const QString &step,
                                  std::function<void(std::optional<QByteArray>)> done)
{
    // Both values go into a single arg call because the query already holds sequences such as
    // "%20", which a second, chained arg could take for place markers.
    QNetworkRequest request(QUrl(QStringLiteral("http://%1/protocol.csp?%2").arg(mAddress, query)));
    request.setHeader(QNetworkRequest::UserAgentHeader, HCUtility::getUserAgent());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = mNetwork->post(request, QByteArray());
    // Runs when the headers arrive and again as data comes in. The declared length stops a large
    // reply early; the buffered bytes cover one that declares no length. Nothing is read before
    // the end, so bytesAvailable is the total received so far.
    const auto overLimit = [reply] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kMaxReplyBytes
            || reply->bytesAvailable() > kMaxReplyBytes) {
            // The mark must be set before abort, which emits finished at once, and the handler
            // below reads the mark.
            reply->setProperty(kOverLimit, true);
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, overLimit);
    connect(reply, &QNetworkReply::readyRead, this, overLimit);
    // The limit covers the whole exchange, not just the wait for the first byte. With the reply as
    // context, the timer does nothing once the reply is deleted.
    QTimer::singleShot(mTimeLimitMs, reply, [reply] {
        reply->setProperty(kTimedOut, true);
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, step, done = std::move(done)] {
        reply->deleteLater();
        // Only the step's name is traced: the query holds secrets.
        QString fault;
        // An aborted reply also carries a network error, so the two marks are tested first to
        // trace the real reason.
        if (reply->property(kOverLimit).toBool())
            fault = QStringLiteral("a reply over %1 bytes").arg(kMaxReplyBytes);
        else if (reply->property(kTimedOut).toBool())
            fault = QStringLiteral("no answer in time");
        else if (reply->error() != QNetworkReply::NoError)
            fault = QStringLiteral("no answer (%1)").arg(int(reply->error()));
        if (!fault.isEmpty()) {
            SessionValues::trace(QStringLiteral("Wi-Fi backup device: %1: %2").arg(step, fault));
            done(std::nullopt);
            return;
        }
        done(reply->readAll());
    });
}

void WifiDeviceConversation::wifiDefaultAuthentication(const QString &userName, const QString &password,
                                                       std::function<void(bool)> done)
{
    const QString check = QStringLiteral("fname=security&opt=pwdchk&name=%1&pwd1=%2&function=get")
                              .arg(formValue(userName), formValue(password));
    QPointer<WifiDeviceConversation> guard(this);
    // The lock query is sent only after the password check has passed, and done gets true only
    // when both answer errno 0.
    post(check, QStringLiteral("password check"), [guard, done](std::optional<QByteArray> reply) {
        if (!guard || !errnoIsZero(reply, QStringLiteral("pwdchk"))) {
            done(false);
            return;
        }
        // This asks about the configured administrator name, not the userName whose password was
        // just checked.
        const QString lock = QStringLiteral("fname=security&opt=userlock&username=%1&function=get")
                                 .arg(formValue(HCLocalizedString(QStringLiteral("WifiBackupDeviceAdminName"))));
        guard->post(lock, QStringLiteral("user lock"), [done](std::optional<QByteArray> reply) {
            done(errnoIsZero(reply, QStringLiteral("userlock")));
        });
    });
}

bool WifiDeviceConversation::joinNetwork(const QString &ssid, const QString &bssid, const QString &key, Pause pause,
                                         std::function<void()> done)
{
    // The BSSID goes into the query below without encoding, so its form is checked first. On false
    // nothing was sent and done is not called.
    if (!isBssid(bssid)) {
        SessionValues::trace(QStringLiteral("Wi-Fi backup device: join refused: the network's BSSID is not six hexadecimal pairs"));
        return false;
    }
    const QString join = QStringLiteral("fname=net&opt=wifi_client&encode=1&function=set&SSID=%1&mac=%2&passwd=%3&dhcp=1")
                             .arg(formValue(ssid), bssid, formValue(key));
    QPointer<WifiDeviceConversation> guard(this);
    // Neither reply is looked at: the chain goes on even when a request got no answer. True
    // therefore means only that the join was started; readClientState can show the result.
    post(join, QStringLiteral("join"), [guard, pause, done](std::optional<QByteArray>) {
        pause(3000, [guard, pause, done] {
            // This object may have been destroyed during the pause; the chain then ends without
            // calling done.
            if (!guard)
                return;
            guard->post(QStringLiteral("fname=net&opt=wifi_active&function=set&active=wifi_client"),
                        QStringLiteral("client mode"),
                        [pause, done](std::optional<QByteArray>) { pause(5000, done); });
        });
    });
    return true;
}

void WifiDeviceConversation::readClientState(std::function<void(const QMap<QString, QString> &)> done)
{
    // An empty map can mean no answer, a malformed reply or no complete entry; the caller cannot
    // tell these apart.
    post(QStringLiteral("fname=net&opt=wifi_client&function=get&encode=1"), QStringLiteral("client state"),
         [done](std::optional<QByteArray> reply) { done(reply ? clientState(*reply) : QMap<QString, QString>()); });
}
