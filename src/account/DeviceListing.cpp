/*
 * Turns the text output of a device listing into records. The output is taken line by line, each
 * usable line is parsed as XML by itself, and the attributes of its elements are sorted into the
 * result. parse collects everything, while firstElement stops at the first usable line for replies
 * where one element is enough. Both drop a trailing carriage return and skip the same filler
 * lines.
 */
#include "account/DeviceListing.h"

#include "foundation/net/HCXMLParserController.h"
#include "storage/utility/DeviceIdentifier.h"

namespace {
const QString kDeviceId = QStringLiteral("device_id");
// The fields a kept record carries; "loc" only when the listing has it.
const char *const kKeptFields[] = {"device_id", "nick_name", "server_root", "uid", "os", "ip", "bucket_ctime"};
} // namespace

bool DeviceListing::isSkipped(const QString &line)
{
    return line.isEmpty() || line == QLatin1String("connection established") || line == QLatin1String("\n");
}

QVariantList DeviceListing::elementsOf(const QString &line)
{
    HCXMLParserController parser(line.toUtf8());
    parser.parseXML();
    return parser.iTemArray();
}

QVariantMap DeviceListing::record(const QVariantMap &attributes)
{
    QVariantMap kept;
    for (const char *field : kKeptFields) {
        const QString key = QLatin1String(field);
        // A field the listing lacks is stored as an empty string, so a kept record has all seven
        // keys.
        kept.insert(key, attributes.value(key).toString());
    }
    if (attributes.contains(QStringLiteral("loc")))
        kept.insert(QStringLiteral("loc"), attributes.value(QStringLiteral("loc")).toString());
    return kept;
}

DeviceListing DeviceListing::parse(const QString &output)
{
    DeviceListing listing;
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        // Splitting at the line feed leaves the carriage return of a CR LF ending in place;
        // without this cut, such a blank line would not count as empty.
        const QString line = raw.endsWith(QLatin1Char('\r')) ? raw.chopped(1) : raw;
        if (isSkipped(line))
            continue;
        // Ends the parse at once. Whatever earlier lines gave stays in the listing, so the flag
        // can be set beside devices.
        if (line.contains(QLatin1String("No devices found"), Qt::CaseInsensitive)) {
            listing.noDevicesLine = true;
            return listing;
        }
        // Set before parsing, so it says that a line was tried, not that it held an element.
        listing.parsedLine = true;
        for (const QVariant &element : elementsOf(line)) {
            const QVariantMap attributes = element.toMap();
            const QString id = attributes.value(kDeviceId).toString();
            // An element without an identifier names no bucket we could use.
            if (id.isEmpty())
                continue;
            // Buckets of every type go into this list, as a pair of wrapped identifier and
            // nickname in that order; only type "D" also gets a full record below.
            listing.onlineDeviceArray.append(
                QVariant(QVariantList{DeviceIdentifier::wrap(id), attributes.value(QStringLiteral("nick_name"))}));
            if (attributes.value(QStringLiteral("bucket_type")).toString() == QLatin1String("D"))
                listing.devices.append(record(attributes));
            else
                listing.sawOtherBucket = true;
        }
    }
    return listing;
}

QVariantMap DeviceListing::firstElement(const QString &output)
{
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.endsWith(QLatin1Char('\r')) ? raw.chopped(1) : raw;
        if (isSkipped(line))
            continue;
        const QVariantList elements = elementsOf(line);
        // The first usable line decides: if it holds no element the result is empty, and later
        // lines are not tried.
        return elements.isEmpty() ? QVariantMap() : elements.first().toMap();
    }
    return {};
}
