#pragma once

#include <QList>
#include <QString>

#include <optional>

// One record of a day file, as the log viewer shows it. Every field is text.
struct LogNode {
    QString datetime;
    QString uname;
    QString files;
    QString filesinsync;
    QString status;
    QString duration;
    QString optype;
    QString content;
    QString lpath;
    // The operation's session log file; side files share its path with a
    // suffix (".summary", ".sync-up", ".sync-down", ".rename", ".delete", "_info").
    QString logfile;
    // The day key: "MM-dd-yyyy", alone or followed by "_cdp" or "_sync".
    QString logname;

    bool operator==(const LogNode &other) const = default;

    // The field an element of a day file fills, its name read in lower
    // case; null for an element the record has no field for ("mpc").
    QString *field(QStringView elementName);

    // The record as the store writes it; element texts are escaped.
    QString flattenSelfToXML() const;
    // The day key of a record built from an old session log file: the date
    // the log file's name begins with, "_cdp" or "_sync" added for those codes.
    QString getLogName() const;
    bool isSyncNode() const { return logfile.endsWith(QLatin1String("_sync")); }
    // The text of the log file's summary; nullopt when there is none.
    std::optional<QString> fetchSummary() const;
    // "optype:datetime": a record appears once per day file under this key.
    QString key() const { return optype + QLatin1Char(':') + datetime; }
};

// Only strings: moved in memory as a whole, so that large lists of records
// grow and shift without touching each record.
Q_DECLARE_TYPEINFO(LogNode, Q_RELOCATABLE_TYPE);

using LogNodes = QList<LogNode>;
