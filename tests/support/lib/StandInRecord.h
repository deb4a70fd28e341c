#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The files a scripted stand-in shares with its test: chunks of output go
// into the script as base64, and every run appends one JSON line to a
// record.
namespace StandInRecord {

QJsonArray base64Chunks(const QList<QByteArray> &chunks);
// The record's entries in order; never half a line of a run still writing.
QList<QJsonObject> entries(const QString &recordPath);
QStringList textList(const QJsonValue &value);

} // namespace StandInRecord
