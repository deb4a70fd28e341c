/*
 * Streams XML day files into records, from memory or straight from disk. Both entry points share
 * `parseRecords()` and differ in the stop check they pass: `parse()` runs to the end, while
 * `readDayFile()` watches the cancel flag and the bytes consumed. An outcome other than `Read`
 * comes with an empty list, so callers never get part of a day.
 */
#include "logs/LogParseOperation.h"

#include "foundation/core/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

namespace {

// The folder that holds the user's home folder plays the part of "/Users/".
QString usersRoot()
{
    // For a home of "/home/ann" this gives "/home/"; the closing slash keeps "/homes/x" from
    // matching.
    return QFileInfo(QDir::homePath()).path() + QLatin1Char('/');
}

// The root may stand anywhere in the text. Otherwise a missing "/logs/a" is read as "~/logs/a".
QString logFileUnder(const QString &root, const QString &text)
{
    if (text.contains(root) || QFileInfo::exists(text))
        return text;
    return TextFormat::standardizedPath(QStringLiteral("~") + text);
}

enum class Stop { No, Cancelled, TooLarge };

// The records of the reader's document; between records, stop() may end
// the parse early.
template <typename StopCheck>
LogParseOperation::DayFile parseRecords(QXmlStreamReader &reader, StopCheck stop)
{
    using DayFile = LogParseOperation::DayFile;
    DayFile result;
    QSet<QString> recordDictionary;
    std::optional<LogNode> recordNode;
    QString buffer;
    const QString root = usersRoot();

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (reader.name() == QLatin1String("records"))
                break;
            if (reader.name() == QLatin1String("record"))
                recordNode = LogNode();
            // Clearing at each start tag drops the white space between elements, so a field gets
            // just its own text.
            buffer.clear();
            break;
        case QXmlStreamReader::Characters:
            buffer += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            if (reader.name() == QLatin1String("records"))
                break;
            if (reader.name() == QLatin1String("record")) {
                if (recordNode) {
                    // The key is taken before the record is moved from. Of two records with the
                    // same key the earlier one in the file stays.
                    const QString key = recordNode->key();
                    if (!recordDictionary.contains(key)) {
                        recordDictionary.insert(key);
                        result.nodes.append(std::move(*recordNode));
                    }
                }
                recordNode.reset();
                // The check sits after a closed record, so one record is the smallest unit of work
                // between two looks at the flag or the limit.
                switch (stop()) {
                case Stop::Cancelled:
                    return {DayFile::Cancelled, {}, 0};
                case Stop::TooLarge:
                    return {DayFile::TooLarge, {}, 0};
                case Stop::No:
                    break;
                }
                break;
            }
            if (!recordNode)
                break;
            if (QString *field = recordNode->field(reader.name()))
                *field = field == &recordNode->logfile ? logFileUnder(root, buffer) : buffer;
            break;
        }
        default:
            break;
        }
    }
    // One error, even after many good records, discards what was gathered.
    if (reader.hasError())
        return {DayFile::Malformed, {}, 0};
    result.outcome = DayFile::Read;
    return result;
}

} // namespace

QString LogParseOperation::logFileFromText(const QString &text)
{
    return logFileUnder(usersRoot(), text);
}

std::optional<LogNodes> LogParseOperation::parse()
{
    QXmlStreamReader reader(mXmlData);
    DayFile read = parseRecords(reader, [] { return Stop::No; });
    if (read.outcome != DayFile::Read)
        return std::nullopt;
    return std::move(read.nodes);
}

LogParseOperation::DayFile LogParseOperation::readDayFile(const QString &path, qint64 limit,
                                                          const std::atomic_bool *cancelled)
{
    const QFileInfo info(path);
    // A device or a pipe in the folder would be read without end.
    if (!info.isFile())
        return {DayFile::Unreadable, {}, 0};
    if (info.size() > limit)
        return {DayFile::TooLarge, {}, info.size()};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {DayFile::Unreadable, {}, info.size()};
    QXmlStreamReader reader(&file);
    // The file may grow while it is read: the limit holds for what is read.
    DayFile read = parseRecords(reader, [&] {
        if (cancelled && cancelled->load())
            return Stop::Cancelled;
        return file.pos() > limit ? Stop::TooLarge : Stop::No;
    });
    // The last check ran at the last record's end; text after it can still carry the reading past
    // the limit.
    if (read.outcome == DayFile::Read && file.pos() > limit)
        read = {DayFile::TooLarge, {}, 0};
    // For a file that grew, the position can exceed the size taken at the start, so the larger is
    // reported.
    read.size = read.outcome == DayFile::TooLarge ? std::max(info.size(), file.pos()) : info.size();
    return read;
}
