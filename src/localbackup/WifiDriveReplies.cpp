/*
 * Builds the multicast search request and screens what comes back in two stages. locationsIn takes
 * one datagram and its sender and yields the description addresses worth fetching; readDescription
 * then turns a fetched body into a name and a type. The functions share no state and log nothing
 * themselves: refusals go back to the caller as text, in dropped or in *error.
 */
#include "localbackup/WifiDriveReplies.h"

#include "foundation/core/TextFormat.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace WifiDriveReplies {

namespace {

const QString kLocationMark = QStringLiteral("LOCATION:");
const QString kHttp = QStringLiteral("http://");

std::optional<quint32> ipv4Of(const QHostAddress &address)
{
    bool ok = false;
    const quint32 value = address.toIPv4Address(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

bool isPort(const QString &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    // The comparison with the number written back refuses spellings that toInt accepts, such as
    // "+80" or "080".
    return ok && port > 0 && port <= 65535 && text == QString::number(port);
}

// The reason a location is not the sender's own plain HTTP address; empty
// when it is.
QString locationFault(const QString &location, const QString &senderText)
{
    QString compact = location;
    compact.remove(QLatin1Char(' '));
    if (!compact.startsWith(kHttp))
        return QStringLiteral("not plain http");
    const QString rest = compact.mid(kHttp.size());
    const int slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral("no path");
    const QString hostPart = rest.left(slash);
    const QString host = hostPart.section(QLatin1Char(':'), 0, 0);
    if (host != senderText)
        return QStringLiteral("a host other than the sender");
    // The section runs from the first colon to the end of the host part, so "8200:1" is tested
    // whole and fails.
    if (hostPart.contains(QLatin1Char(':')) && !isPort(hostPart.section(QLatin1Char(':'), 1)))
        return QStringLiteral("a bad port");
    if (hasControlCharacter(compact) || compact.contains(QLatin1Char('\t')))
        return QStringLiteral("a control character");
    return {};
}

// Returns a null string for a refused text, but also for a null input, which is no fault. Callers
// therefore compare the result with what they passed in.
QString checkedText(const QString &text, const char *what, QString *error)
{
    if (text.size() > kMaxDescriptionText || hasControlCharacter(text)) {
        if (error)
            *error = QStringLiteral("%1 too long or with a control character").arg(QLatin1String(what));
        return QString();
    }
    return text;
}

} // namespace

QByteArray searchRequest()
{
    return QByteArrayLiteral("M-SEARCH * HTTP/1.1\r\n"
                             "HOST:239.255.255.250:1900\r\n"
                             "MAN:\"ssdp:discover\"\r\n"
                             "ST:urn:schemas-upnp-org:device:MediaServer:1\r\n"
                             "MX:5\r\n"
                             "\r\n");
}

bool isAcceptableSender(const QHostAddress &sender)
{
    const std::optional<quint32> ip = ipv4Of(sender);
    if (!ip)
        return false;
    const auto within = [&ip](quint32 network, int bits) { return (*ip >> (32 - bits)) == (network >> (32 - bits)); };
    return within(0x7F000000, 8)      // 127/8
        || within(0x0A000000, 8)      // 10/8
        || within(0xAC100000, 12)     // 172.16/12
        || within(0xC0A80000, 16)     // 192.168/16
        || within(0xA9FE0000, 16);    // 169.254/16
}

Locations locationsIn(const QByteArray &datagram, const QHostAddress &sender)
{
    Locations out;
    // The size is tested before the text is decoded, so an oversized reply costs no conversion or
    // splitting.
    if (datagram.size() > kMaxDatagramBytes) {
        out.dropped << QStringLiteral("Wi-Fi drive search: a reply over %1 bytes dropped").arg(kMaxDatagramBytes);
        return out;
    }
    const QString text = QString::fromUtf8(datagram);
    // A reply without both texts is passed over with no line in dropped; it is simply not an
    // answer of interest.
    if (!text.contains(QStringLiteral("LOCATION")) || !text.contains(QStringLiteral("rootDesc.xml")))
        return out;
    if (!isAcceptableSender(sender)) {
        out.dropped << QStringLiteral("Wi-Fi drive search: a reply from %1, not on this network, dropped")
                           .arg(sender.toString());
        return out;
    }
    const QString senderText = QHostAddress(*ipv4Of(sender)).toString();
    // A CR LF pair splits twice and leaves an empty line between, which the search for the mark
    // skips.
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n\v\f\u0085\u2028\u2029]")));
    for (const QString &line : lines) {
        const int mark = line.indexOf(kLocationMark);
        if (mark < 0)
            continue;
        const QString location = line.mid(mark + kLocationMark.size());
        const QString fault = locationFault(location, senderText);
        if (!fault.isEmpty()) {
            out.dropped << QStringLiteral("Wi-Fi drive search: a location with %1 dropped").arg(fault);
            continue;
        }
        // Duplicates are skipped before the limit is tested, so a location repeated in the reply
        // does not use up a place. The limit takes effect at the ninth different location, and the
        // lines after it are not looked at.
        if (out.accepted.contains(location))
            continue;
        if (out.accepted.size() == kMaxLocationsPerReply) {
            out.dropped << QStringLiteral("Wi-Fi drive search: locations over %1 in one reply dropped").arg(kMaxLocationsPerReply);
            break;
        }
        out.accepted << location;
    }
    return out;
}

QString hostPartOf(const QString &location)
{
    const int start = location.indexOf(kHttp);
    if (start < 0)
        return {};
    const QString rest = location.mid(start + kHttp.size());
    // Without a slash indexOf gives -1, and left(-1) returns the whole rest.
    return rest.left(rest.indexOf(QLatin1Char('/')));
}

std::optional<Description> readDescription(const QByteArray &body, QString *error)
{
    QXmlStreamReader reader(body);
    // Counts open elements: the root is 1, its device 2 and that device's own fields 3. Devices
    // nested in a device list lie deeper, so their names are not taken for the drive's.
    int depth = 0;
    bool deviceSeen = false;
    bool inDevice = false;
    bool nameSeen = false;
    bool typeSeen = false;
    QString name;
    QString type;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView element = reader.name();
            if (depth == 2 && element == QLatin1String("device") && !deviceSeen) {
                // Only the first device at this level counts. A second one leaves inDevice false,
                // so its fields are ignored.
                deviceSeen = true;
                inDevice = true;
            } else if (depth == 3 && inDevice && element == QLatin1String("friendlyName") && !nameSeen) {
                nameSeen = true;
                name = reader.readElementText();
                // readElementText has already consumed the end tag, so the main loop will not see
                // it and the depth is lowered here. A child element inside the text raises a
                // reader error, which is reported after the loop.
                --depth;
            } else if (depth == 3 && inDevice && element == QLatin1String("deviceType") && !typeSeen) {
                typeSeen = true;
                type = reader.readElementText();
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (depth == 2)
                inDevice = false;
            --depth;
        }
    }
    const auto fail = [error](const QString &reason) -> std::optional<Description> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (reader.hasError())
        return fail(QStringLiteral("does not parse: %1").arg(reader.errorString()));
    if (!deviceSeen)
        return fail(QStringLiteral("no device element"));
    Description description;
    description.friendlyName = checkedText(name, "friendlyName", error);
    // Null from a text that was not null means checkedText refused it and has already set the
    // reason.
    if (description.friendlyName.isNull() && !name.isNull())
        return std::nullopt;
    description.deviceType = checkedText(type, "deviceType", error);
    if (description.deviceType.isNull() && !type.isNull())
        return std::nullopt;
    if (!TextFormat::isPlainPathComponent(description.friendlyName))
        return fail(QStringLiteral("friendlyName is not one plain name"));
    return description;
}

} // namespace WifiDriveReplies
