/*
 * Builds the folder listing request and turns reply items into rows for the account and sync
 * listings. A controller passes its login fields and root path through formBody, hands the bytes
 * to start, and later runs reply items through rowForItem. The functions keep no state between
 * calls.
 */
#include "storage/rest/RESTListingRequest.h"

#include "foundation/net/ScriptURLConnection.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/net/URLRequest.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace RESTListingRequest {

namespace {
const QString kServerDateFormat = QStringLiteral("yyyy/MM/dd HH:mm:ss");
}

// With the field uid=ann and an empty root path the body is "uid=ann&p=/". Names are put in as
// they are, so they must need no escaping.
QByteArray formBody(const QList<QPair<QString, QString>> &fields, const QString &rootPath)
{
    QStringList parts;
    for (const auto &field : fields)
        parts << field.first + QLatin1Char('=') + TextExtensions::stringByAddingRFC3875PercentEscapesUsingEncodingForKey(field.second);
    parts << QStringLiteral("p=/") + TextExtensions::stringByAddingRFC3875PercentEscapesUsingEncodingForKey(rootPath);
    return parts.join(QLatin1Char('&')).toUtf8();
}

ScriptURLConnection *start(const QUrl &mainUrl, const QUrl &retryUrl, const QByteArray &body,
                           ScriptURLConnectionDelegate *delegate, QObject *parent)
{
    const URLRequest request = URLRequest::formRequest(mainUrl, body);
    ScriptURLConnection *connection =
        ScriptURLConnection::initWithRequestAndRetryRequest(request, request.withURL(retryUrl), parent);
    // The delegate is set before loading starts, so that no early reply or error goes unheard.
    connection->setDelegate(delegate);
    connection->startLoading();
    return connection;
}

QString localDateFromServerDate(const QString &serverDate)
{
    QDateTime date = QLocale::c().toDateTime(serverDate, kServerDateFormat);
    if (!date.isValid())
        return QString();
    // The parsed value counts as local time at first. setTimeZone keeps its clock digits and
    // declares them Pacific, and toLocalTime then shifts them: 2024/01/15 10:00:00 becomes
    // 18:00:00 on a machine set to UTC.
    date.setTimeZone(QTimeZone(QByteArrayLiteral("America/Los_Angeles")));
    return QLocale::c().toString(date.toLocalTime(), kServerDateFormat);
}

QVariantMap rowForItem(const QVariantMap &item, const QString &fileName, bool convertDate)
{
    QVariantMap row;
    // An item without a name gives an empty row. The later returns hand back a partly filled one,
    // so an item lacking "ver" still yields a row with FileName alone.
    if (!item.contains(QStringLiteral("resname")))
        return row;
    row.insert(QStringLiteral("FileName"), fileName);
    const QList<QPair<QString, QString>> simple = {{QStringLiteral("VersionInfo"), QStringLiteral("ver")},
                                                   {QStringLiteral("FileSize"), QStringLiteral("size")}};
    for (const auto &key : simple) {
        if (!item.contains(key.second))
            return row;
        row.insert(key.first, item.value(key.second).toString());
    }
    // A restype of "0" is a folder; another value, or none, makes a file.
    row.insert(QStringLiteral("FileType"),
               item.value(QStringLiteral("restype")).toString() == QLatin1String("0") ? QStringLiteral("D")
                                                                                      : QStringLiteral("F"));
    if (!item.contains(QStringLiteral("lmd")))
        return row;
    QString date = item.value(QStringLiteral("lmd")).toString();
    if (convertDate) {
        date = localDateFromServerDate(date);
        // An unreadable date leaves out the thumbnail status as well.
        if (date.isNull())
            return row;
    }
    row.insert(QStringLiteral("FileModificationDate"), date);
    if (item.contains(QStringLiteral("thumb")))
        row.insert(QStringLiteral("ThumbnailStatus"), item.value(QStringLiteral("thumb")).toString());
    return row;
}

} // namespace RESTListingRequest
