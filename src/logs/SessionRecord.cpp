/*
 * Builds the session records as XML text by hand and joins them into documents. Both record kinds
 * start their content with contentHead and pass their values through element, which escapes them
 * once. They differ in who closes the root: dayRecord ends with the closing tag itself, so
 * appendedDayFile has to take the previous one away, while compactRecord leaves the root out and
 * wrappedSessionXml adds it around any number of records.
 */
#include "logs/SessionRecord.h"

#include "foundation/config/HCLocalizedString.h"

#include <QHash>
#include <QLocale>

namespace SessionRecord {

namespace {

const QString kNoFile = QStringLiteral("No File");
const QByteArray kRootEnd = "</records>";
const QByteArray kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?><records>";

// A count of the request: a number or a text, absent when the key is.
std::optional<QString> countText(const QVariantMap &request, const QString &key)
{
    // Presence of the key decides, not its value: a key holding empty text still produces an
    // element, an empty one.
    if (!request.contains(key))
        return std::nullopt;
    return request.value(key).toString();
}

QString element(const char *indent, const char *name, const QString &value, const char *end)
{
    // All arguments go into one arg call, so a value such as "50%1.txt" is not searched for
    // placeholders again. With "files" and "12" the result is a files element around 12, between
    // the given indent and end.
    return QStringLiteral("%1<%2>%3</%2>%4").arg(QLatin1String(indent), QLatin1String(name), escaped(value),
                                                   QLatin1String(end));
}

// "/logs/a.txt" gives "a.txt"; text without a slash, such as "No File", comes back whole.
QString lastComponent(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

QString timeText(const QDateTime &when)
{
    return QLocale::c().toString(when, QStringLiteral("MM-dd-yyyy HH:mm:ss"));
}

QString dayFileName(const QDateTime &when)
{
    return QLocale::c().toString(when, QStringLiteral("MM-dd-yyyy")) + QStringLiteral(".xml");
}

// A single pass over the input, so the "&" of an entity just written is not escaped again; an
// "&amp;" already in the input does become "&amp;amp;". Quotes stay as they are, which suits
// element text but not attribute values.
QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

// The table is built on the first call and lives until the program ends, so the reference may be
// kept.
const QHash<QString, QString> &operationTypes()
{
    // The monitor and the log viewer read these codes; 11 and 12 belong to
    // operations that write no day record here.
    static const QHash<QString, QString> table{
        {QStringLiteral("Backup"), QStringLiteral("1")},
        {QStringLiteral("Scheduled Backup"), QStringLiteral("2")},
        {QStringLiteral("Restore"), QStringLiteral("3")},
        {QStringLiteral("Search"), QStringLiteral("4")},
        {QStringLiteral("Delete"), QStringLiteral("5")},
        {QStringLiteral("Rename"), QStringLiteral("6")},
        {QStringLiteral("Continuous Backup"), QStringLiteral("7")},
        {QStringLiteral("Archive Cleanup"), QStringLiteral("8")},
        {QStringLiteral("PutBack"), QStringLiteral("9")},
        {QStringLiteral("Periodic Cleanup"), QStringLiteral("10")},
        {QStringLiteral("Local Backup"), QStringLiteral("13")},
        {QStringLiteral("Local Scheduled Backup"), QStringLiteral("14")},
        {QStringLiteral("Local Restore"), QStringLiteral("15")},
        {QStringLiteral("Local Delete"), QStringLiteral("16")},
    };
    return table;
}

QString operationType(const QString &name)
{
    return operationTypes().value(name);
}

QString contentHead(const Values &values, const QString &operation, const QString &endTime)
{
    // One arg call for all eight values matters here: the computer name is percent-escaped, and in
    // a chain of calls the "%20" of "My%20Mac" would be taken for a placeholder.
    return QStringLiteral("Ref : Username - %1!!!%2!!!Computer Name : %3!!!%4!!!%5 Start Time : %6!!!%7 End Time : %8!!!")
        .arg(values.userName, values.application, values.computerName, values.status, operation, values.startTime,
             operation, endTime);
}

QString dayRecord(const QVariantMap &request, const Values &values, const QDateTime &now)
{
    const QString operation = request.value(QStringLiteral("opType")).toString();
    std::optional<QString> total = countText(request, QStringLiteral("TotalFileCount"));
    // A direct call may name the total "FileCount".
    if (!total)
        total = countText(request, QStringLiteral("FileCount"));
    const std::optional<QString> sync = countText(request, QStringLiteral("SyncFileCount"));
    const std::optional<QString> duration = countText(request, QStringLiteral("duration"));
    const QString logFile = request.value(QStringLiteral("logFilePath")).toString();

    // The content line grows alongside the elements, because the count sentences belong inside it
    // while the count elements stand before it.
    QString content = contentHead(values, operation, timeText(now));
    QString text = QStringLiteral("\n<record>\n");
    text += element("    ", "datetime", timeText(now), "\n");
    text += element("    ", "uname", values.userName, "\n");
    text += element("    ", "status", values.status, "\n");
    if (duration)
        text += element("    ", "duration", *duration, "\n");
    if (total) {
        text += element("    ", "files", *total, "\n");
        content += QStringLiteral("Files considered for %1: %2!!!").arg(operation, *total);
    }
    // The sentence depends on the operation. The localized texts mark the count with "%@", which
    // QString::arg does not know, hence the replace.
    if (sync) {
        text += element("    ", "filesinsync", *sync, "\n");
        if (operation == QLatin1String("Backup"))
            content += QStringLiteral("Files already present in your account: %1!!!").arg(*sync);
        else if (operation == QLatin1String("Local Backup"))
            content += HCLocalizedString(QStringLiteral("Files already present in your device: %@!!!"))
                           .replace(QLatin1String("%@"), *sync);
        else
            content += HCLocalizedString(QStringLiteral("Files already present in the restore location: %@!!!"))
                           .replace(QLatin1String("%@"), *sync);
    }
    // Escaped here as a whole, so contentHead and the sentences must take raw values; escaping
    // them earlier would double the entities.
    text += element("    ", "content", content, "\n");
    // An operation without a code still gets the element, with empty text.
    if (request.contains(QStringLiteral("opType")))
        text += element("    ", "optype", operationType(operation), "\n");
    // Keeps just the file name, whereas logfile below keeps the full path. With no indent or line
    // end, both elements share one line.
    text += element("", "lpath", values.lpath.isEmpty() ? kNoFile : lastComponent(values.lpath), "");
    text += element("    ", "logfile", logFile.isEmpty() ? kNoFile : logFile, "\n");
    text += element("    ", "logname", QLocale::c().toString(now, QStringLiteral("MM-dd-yyyy")), "\n");
    text += element("    ", "mpc", values.mpcName, "\n");
    // The blanks and the line end before the closing tag are what appendedDayFile may trim at the
    // next append.
    text += QStringLiteral("</record>        \n</records>");
    return text;
}

std::optional<QByteArray> appendedDayFile(const QByteArray &current, const QString &record)
{
    // No line end follows the closing tag of a first record; the empty-tail case below relies on
    // that.
    if (current.isEmpty())
        return kDeclaration + record.toUtf8();
    // Values cannot imitate this tag, since escaped turns their "<" into an entity.
    const qsizetype tag = current.lastIndexOf(kRootEnd);
    if (tag < 0)
        return std::nullopt;
    const QByteArray tail = current.mid(tag + kRootEnd.size());
    // The writer cuts the closing tag with the two bytes an earlier append
    // left after it; after a first record (no tail) or a store rewrite ("\n")
    // those two bytes are the blank line end before the tag. Content is never
    // cut: only blanks and line ends go, and a foreign tail stays after the
    // record.
    qsizetype keep = tag;
    QByteArray after;
    const auto blankBefore = [&](qsizetype count) {
        return keep >= count && current.mid(keep - count, count).trimmed().isEmpty();
    };
    // Nothing to trim: the old line end is dropped with the tag, and a new one is written after
    // the record.
    if (tail == "\r\n") {
    } else if (tail == "\n") {
        if (blankBefore(1))
            keep -= 1;
    } else if (tail.isEmpty()) {
        // Second append of a day: the file ends with eight blanks, a line feed and the tag, so the
        // last blank and the line feed go and seven blanks stay.
        if (blankBefore(2))
            keep -= 2;
    } else {
        after = tail;
    }
    return current.left(keep) + record.toUtf8() + "\r\n" + after;
}

QString compactRecord(const QVariantMap &details, const Values &values, const QDateTime &now)
{
    const QString operation = details.value(QStringLiteral("opType")).toString();
    const QString time = timeText(now);
    QString content = contentHead(values, operation, time);
    if (operation == QLatin1String("Backup") || operation == QLatin1String("Local Backup")) {
        const auto has = [&](const char *key) { return details.contains(QLatin1String(key)); };
        const auto value = [&](const char *key) { return details.value(QLatin1String(key)).toString(); };
        if (has("FileCount"))
            content += QStringLiteral("Files considered for backup: %1!!!\n").arg(value("FileCount"));
        if (has("SuccessCount")) {
            // The size is mentioned only together with a success count; a "SuccessSize" on its own
            // is ignored.
            content += has("SuccessSize")
                           ? QStringLiteral("Files backed up now: %1!!! Size: %2\n").arg(value("SuccessCount"), value("SuccessSize"))
                           : QStringLiteral("Files backed up now: %1!!! \n").arg(value("SuccessCount"));
        }
        if (has("AlreadyPresent"))
            content += QStringLiteral("Files already present in your account: %1!!!\n").arg(value("AlreadyPresent"));
        if (has("FailureCount"))
            content += QStringLiteral("Files failed to backup: %1!!!\n").arg(value("FailureCount"));
    }
    QString text = QStringLiteral("<record>");
    text += element("", "DateTime", time, "");
    text += element("", "uname", values.userName, "");
    text += element("", "status", values.status, "");
    text += element("", "content", content, "");
    // This record kind carries the operation's name, not its code, and only "Backup" is renamed.
    text += element("", "optype", operation == QLatin1String("Backup") ? QStringLiteral("Interactive Backup") : operation, "");
    text += element("", "lpath", values.lpath.isEmpty() ? kNoFile : lastComponent(values.lpath), "");
    text += QStringLiteral("        \n</record>        \n");
    return text;
}

// The records go in as they are, so they must already be escaped UTF-8; empty input gives an empty
// root.
QByteArray wrappedSessionXml(const QByteArray &records)
{
    return kDeclaration + records + kRootEnd;
}

} // namespace SessionRecord
