#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <optional>

// The texts of the session records: one record of the day file the log
// viewer and the monitor read, its content line, the compact record of the
// session upload and the day file's growth. Pure functions of their values
// and the given time (C locale); nothing here touches a file.
namespace SessionRecord {

// The values every record repeats, as the writer read them when it began.
struct Values {
    QString userName;
    // The operation status of the session record ("Success", "Failure"...).
    QString status;
    // The operation's start time as the views set it.
    QString startTime;
    // "<application name> Version: <version>".
    QString application;
    // This machine's name, already escaped as a form value.
    QString computerName;
    // "/" and this computer's folder name on the account.
    QString mpcName;
    // The session text file the last upload step saw (its name goes into
    // the record), or "No File".
    QString lpath = QStringLiteral("No File");
};

// "MM-dd-yyyy HH:mm:ss" in the C locale, whatever the user's clock.
QString timeText(const QDateTime &when);
// The day file's name: "MM-dd-yyyy.xml" of the day of when.
QString dayFileName(const QDateTime &when);
// "&", "<" and ">" as entities: a value never changes the document's shape.
QString escaped(const QString &text);

// Operation names and the type codes the day records give them.
const QHash<QString, QString> &operationTypes();
// The type code the day records give an operation name ("Delete" is "5"); a
// null text for a name that has none.
QString operationType(const QString &name);

// The content line before its count sentences: the "!!!"-separated fields
// both record kinds share; endTime as the record kind writes it.
QString contentHead(const Values &values, const QString &operation, const QString &endTime);

// One record of the day file from a request dictionary ("opType",
// "TotalFileCount" or else "FileCount", "SyncFileCount", "logFilePath",
// "duration"; all optional), ending with the root's closing tag.
QString dayRecord(const QVariantMap &request, const Values &values, const QDateTime &now);

// The day file after the record is added: the declaration, the root and the
// record for a missing (null) or empty file; else the record takes the place
// of the last "</records>" and ends with "\r\n". Without that tag the file
// is someone else's and is left alone (nullopt).
std::optional<QByteArray> appendedDayFile(const QByteArray &current, const QString &record);

// The compact record of the session upload, for the operation details
// ("opType", and for backups "FileCount", "SuccessCount", "SuccessSize",
// "AlreadyPresent", "FailureCount").
QString compactRecord(const QVariantMap &details, const Values &values, const QDateTime &now);

// The day's compact records as the uploaded XML document.
QByteArray wrappedSessionXml(const QByteArray &records);

} // namespace SessionRecord
