#pragma once

#include "logs/LogNode.h"

#include <QByteArray>

#include <atomic>
#include <optional>

class QIODevice;

// Reads one day file into its records, in file order. A record whose
// "optype:datetime" was already seen in the file is dropped; a file that
// does not parse gives no records at all. Each parse has its own text
// buffer, so parses may run on any thread.
class LogParseOperation {
public:
    explicit LogParseOperation(QByteArray xmlData) : mXmlData(std::move(xmlData)) {}

    std::optional<LogNodes> parse();

    // A day file read from disk as it is parsed, never whole into memory.
    struct DayFile {
        enum Outcome { Read, TooLarge, Unreadable, Malformed, Cancelled };
        Outcome outcome = Unreadable;
        LogNodes nodes;
        // The file's size, or the bytes read when it grew past the limit.
        qint64 size = 0;
    };
    // A file over limit bytes (or growing past it while read), and anything
    // but a plain file, is refused; a set cancel flag stops the parse.
    static DayFile readDayFile(const QString &path, qint64 limit, const std::atomic_bool *cancelled = nullptr);

    // A "logfile" text that is no existing path and does not lie under the
    // folder of the users' home folders is read under the user's home folder.
    static QString logFileFromText(const QString &text);

private:
    QByteArray mXmlData;
};
