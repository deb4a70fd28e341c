#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QUrl>

class ScriptURLConnection;
class ScriptURLConnectionDelegate;

// What the two REST folder listings share: the form body, the request pair
// and the rows built from the reply's items.
namespace RESTListingRequest {

// "name=value&..." in the given order, every value escaped as a typed form
// value, then the folder field "p=/" followed by the escaped root path.
QByteArray formBody(const QList<QPair<QString, QString>> &fields, const QString &rootPath);

// A form POST to main and retry addresses with the same path and body,
// started with `delegate`.
ScriptURLConnection *start(const QUrl &mainUrl, const QUrl &retryUrl, const QByteArray &body,
                           ScriptURLConnectionDelegate *delegate, QObject *parent);

// A listing row from an item's attributes; ends at the first missing value.
// With convertDate the server's date ("yyyy/MM/dd HH:mm:ss", Pacific time)
// is rewritten in local time, and a date that does not read ends the row.
QVariantMap rowForItem(const QVariantMap &item, const QString &fileName, bool convertDate);

QString localDateFromServerDate(const QString &serverDate);

} // namespace RESTListingRequest
