/*
 * Rewrites the drive's XML index so that this device's entry is renewed and those of other server
 * roots survive. The caller gets the path from indexPath and the entry from entryFor, then hands
 * both to write. That reads the old text, lets keptEntries pick what stays, has compose lay out
 * the new text and replaces the file in one step. What is read back from the drive is checked
 * before it is carried over.
 */
#include "session/DeviceDBPathsWriter.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/HCXMLParserController.h"
#include "platform/AtomicFile.h"
#include "storage/utility/DeviceIdentifier.h"
#include "storage/sqlcipher/StorageTrace.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Going character by character keeps the ampersand of an added entity from being escaped again, as
// a chain of replacements could do. Apostrophes may stay because attributes puts its values in
// double quotes.
QString escaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

QString attributes(const DeviceDBPathsWriter::Entry &entry)
{
    // The values go in with a single arg call, so a server root that contains "%4" stays literal
    // instead of taking in the nickname.
    return QStringLiteral("serverroot=\"%1\" deviceid=\"%2\" dbpath=\"%3\" nickname=\"%4\"")
        .arg(escaped(entry.serverRoot), escaped(entry.deviceId), escaped(entry.dbPath), escaped(entry.nickname));
}

// "/LDBNEW/<root>/<name>.hcenc" with both parts one plain path component
// ("_Dedup" names are the older form of the same file).
bool isOwnDatabasePath(const QString &dbPath, const QString &serverRoot)
{
    // Server roots come with or without their leading "/".
    const QString root = serverRoot.startsWith(QLatin1Char('/')) ? serverRoot.mid(1) : serverRoot;
    // The server root is part of the prefix, so an entry can name a database only in its own
    // root's folder. For root "abc", "/LDBNEW/abc/joe.hcenc" passes and "/LDBNEW/xyz/joe.hcenc"
    // does not.
    const QString prefix = QStringLiteral("/LDBNEW/") + root + QLatin1Char('/');
    const QString suffix = QStringLiteral(".hcenc");
    if (!TextFormat::isPlainPathComponent(root) || !dbPath.startsWith(prefix) || !dbPath.endsWith(suffix))
        return false;
    // The length cannot be negative: the prefix ends in "/" and the suffix has no "/", so the two
    // never overlap. "/LDBNEW/abc/joe.hcenc" leaves "joe", while "/LDBNEW/abc/../x.hcenc" leaves
    // "../x", which is more than one component.
    const QString name = dbPath.mid(prefix.size(), dbPath.size() - prefix.size() - suffix.size());
    return TextFormat::isPlainPathComponent(name);
}

} // namespace

QString DeviceDBPathsWriter::indexPath()
{
    if (OVSupportFileManager::ovFileManager()->destinationDrive().isEmpty())
        return QString();
    // QFileInfo::path() cuts at the last "/": "/v/LDB" gives "/v", but "/v/LDB/" would give
    // "/v/LDB". The folder is standardised before that cut.
    const QString folder = TextFormat::standardizedPath(
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LDBLocalFolder));
    return QFileInfo(folder).path() + QStringLiteral("/dbpaths.xml");
}

DeviceDBPathsWriter::Entry DeviceDBPathsWriter::entryFor(const QString &wrappedId, const QString &serverRoot,
                                                         const QString &userName, const QString &mpcName)
{
    Entry entry;
    entry.serverRoot = serverRoot;
    entry.deviceId = DeviceIdentifier::unwrap(wrappedId);
    // A shorter identifier still gives an entry, but write refuses it.
    entry.identified = wrappedId.size() >= 8;
    // A server root that starts with "/" makes a double slash here, as in
    // "/LDBNEW//abc/joe.hcenc", so the joined path is standardised.
    entry.dbPath = TextFormat::standardizedPath(QStringLiteral("/LDBNEW/%1/%2.hcenc").arg(serverRoot, userName));
    entry.nickname = mpcName.startsWith(QLatin1Char('/')) ? mpcName.mid(1) : mpcName;
    return entry;
}

QList<DeviceDBPathsWriter::Entry> DeviceDBPathsWriter::keptEntries(const QString &previousText,
                                                                    const QString &serverRoot)
{
    QList<Entry> kept;
    bool dropped = false;
    const QStringList lines = previousText.split(QLatin1Char('\n'));
    // Each line gets a parser of its own, so an element has to lie on one line, which is how
    // keptPart writes it. Lines with just the outer start or end tag add no entry, as they have no
    // "serverroot".
    for (const QString &line : lines) {
        HCXMLParserController parser(line.toUtf8());
        parser.parseXML();
        for (const QVariant &element : parser.iTemArray()) {
            const QVariantMap a = element.toMap();
            if (!a.contains(QStringLiteral("serverroot")))
                continue;
            const QString root = a.value(QStringLiteral("serverroot")).toString();
            // The old entry under this server root goes without a trace, because compose appends
            // the new one; keeping it would add a duplicate on each write.
            if (root == serverRoot)
                continue;
            if (!isOwnDatabasePath(a.value(QStringLiteral("dbpath")).toString(), root)) {
                dropped = true;
                continue;
            }
            kept.append({root, a.value(QStringLiteral("deviceid")).toString(),
                         a.value(QStringLiteral("dbpath")).toString(), a.value(QStringLiteral("nickname")).toString(),
                         true, a.contains(QStringLiteral("nickname"))});
        }
    }
    // One trace line covers the whole index, however many entries were dropped.
    if (dropped)
        StorageTrace::appInterface(QStringLiteral("dbpaths.xml: an entry whose database path is not its own was dropped"),
                                   true);
    return kept;
}

// The index up to this device's entry: the start tag and the kept entries.
static QString keptPart(const QList<DeviceDBPathsWriter::Entry> &kept)
{
    // The outer element stays open here; compose adds the last entry and the end tag. write logs
    // the text in this open form.
    QString text = QStringLiteral("<dbpaths> \n");
    for (const DeviceDBPathsWriter::Entry &old : kept)
        text += QStringLiteral(" \n <dbpathinfo %1  />\n ").arg(attributes(old));
    return text;
}

QString DeviceDBPathsWriter::compose(const QList<Entry> &kept, const Entry &entry)
{
    // The suffix is replaced in the finished text, so it reaches kept entries as well as the new
    // one: "joe_Dedup.hcenc" becomes "joe.hcenc".
    QString text = keptPart(kept);
    text += QStringLiteral(" \n  <dbpathinfo  %1  />\n </dbpaths> ").arg(attributes(entry));
    // Every drive database of a deduplicated account is named without the suffix.
    text.replace(QLatin1String("_Dedup.hcenc"), QLatin1String(".hcenc"));
    return text;
}

bool DeviceDBPathsWriter::write(const QString &path, const Entry &entry, QString *error)
{
    // Both refusals come before the old index is read, so they leave the file as it was.
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("no drive is chosen");
        return false;
    }
    if (!entry.identified) {
        StorageTrace::appInterface(QStringLiteral("dbpaths.xml not written: the device identifier is too short"), true);
        if (error)
            *error = QStringLiteral("the device identifier is too short");
        return false;
    }
    QString previous;
    QFile file(path);
    // A missing index counts as empty text: nothing is kept, and the new index holds this device
    // alone.
    if (file.open(QIODevice::ReadOnly))
        previous = QString::fromUtf8(file.readAll());
    const QList<Entry> kept = keptEntries(previous, entry.serverRoot);
    HCBackupProgressLogger::progressLogger()->logInteractiveTraceFlush(
        QStringLiteral("======databasePathInfo 2 %1").arg(keptPart(kept)), true);
    const QString text = compose(kept, entry);
    return platform::AtomicFile::write(path, text.toUtf8(), platform::FileAccess::Shared, error);
}
