#include "StandInRecord.h"

#include <QFile>
#include <QJsonDocument>

#include <sys/file.h>

namespace StandInRecord {

QJsonArray base64Chunks(const QList<QByteArray> &chunks)
{
    QJsonArray array;
    for (const QByteArray &chunk : chunks)
        array.append(QJsonObject{{QStringLiteral("base64"), QString::fromLatin1(chunk.toBase64())}});
    return array;
}

QList<QJsonObject> entries(const QString &recordPath)
{
    QList<QJsonObject> all;
    QFile record(recordPath);
    // A record that cannot be opened, as before the first run, gives an empty list and no error.
    if (!record.open(QIODevice::ReadOnly))
        return all;
    // The stand-ins append under an exclusive lock.
    ::flock(record.handle(), LOCK_SH);
    const QList<QByteArray> lines = record.readAll().split('\n');
    ::flock(record.handle(), LOCK_UN);
    for (const QByteArray &line : lines) {
        // Each entry ends in a newline, so splitting "{...}\n" leaves an empty last piece, which
        // is skipped here.
        if (!line.trimmed().isEmpty())
            all << QJsonDocument::fromJson(line).object();
    }
    return all;
}

QStringList textList(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list << item.toString();
    return list;
}

} // namespace StandInRecord
