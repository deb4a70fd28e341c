#pragma once

#include "logs/LogNode.h"

#include <QByteArray>

#include <optional>

// Reads one day file's bytes into its records, in file order. A record whose
// "optype:datetime" was already seen in the file is dropped; a file that
// does not parse gives nullopt. Each parse has its own text buffer, so parses
// may run on any thread.
class LogParseOperation {
public:
    explicit LogParseOperation(QByteArray xmlData) : mXmlData(std::move(xmlData)) {}

    std::optional<LogNodes> parse();

    // A "logfile" text that is no existing path and does not lie under the
    // folder of the users' home folders is read under the user's home folder.
    static QString logFileFromText(const QString &text);

private:
    QByteArray mXmlData;
};
