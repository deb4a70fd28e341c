/*
 * Turns server listings and single output lines into records and fields, and holds helpers for
 * names, e-mail addresses, dates and durations. Legacy replies go through legacyEntries, bracketed
 * lines through bracketedFields and bracketedName, and rsync lines are cut by column. The older
 * collectors also fill two checklists keyed by remote path, which isRemoteDirectory and
 * remoteFileSize read afterwards, so a listing has to be parsed before either can answer. Those
 * tables have no lock, and a new listing overwrites entries without removing old ones. parseOutput
 * leaves this shared state alone.
 */
#include "foundation/system/HCUtilityParsers.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/HCRegExpMatcher.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/log/LogLines.h"
#include "platform/PropertyList.h"

#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <fnmatch.h>

namespace {

// The older parsers' process-wide state; those parsers belong to one thread.
QList<QVariantMap> uServerFiles;
// Holds the size as the text that was received, not as a number; a snapshot folder has a single
// blank.
QHash<QString, QString> uSizeChecklist;
// Only the exact text of kDirectory counts as a folder when this is read back.
QHash<QString, QString> uDirectoryChecklist;

const QString kDirectory = QStringLiteral("directory");
const QString kNotDirectory = QStringLiteral("not directory");
const QString kSnapshotMarker = QStringLiteral("BackUp_nightly.");

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// One record of the legacy reply: path, size, time and type fields.
struct LegacyEntry {
    QString name;
    QString size;
    QString time;
    QString type;
};

// Cuts a reply into records at "||", takes the part after the first "//" and needs exactly four
// "|" fields there. From "x//docs/a.txt|12|t|40755" come the name "a.txt", size "12", time "t" and
// type "40755"; the folder part "docs" is dropped. Records of another shape are skipped without an
// error.
QList<LegacyEntry> legacyEntries(const QString &reply)
{
    QList<LegacyEntry> entries;
    for (const QString &record : reply.split(QStringLiteral("||"), Qt::SkipEmptyParts)) {
        const QStringList parts = record.split(QStringLiteral("//"));
        if (parts.size() < 2)
            continue;
        const QStringList fields = parts.at(1).split(QLatin1Char('|'));
        if (fields.size() != 4)
            continue;
        const QString name = QStringLiteral("/") + fields.at(0);
        entries.append({name.section(QLatin1Char('/'), -1), fields.at(1), fields.at(2), fields.at(3)});
    }
    return entries;
}

bool isAlwaysSkipped(const QString &name)
{
    static const QStringList skipped = {QStringLiteral("filelist_final.ldb"), QStringLiteral("filelist.ldb"),
                                        QStringLiteral("Encrypted_Data"),
                                        QStringLiteral("backup_restore_logs_do_not_delete")};
    return skipped.contains(name) || name.endsWith(QStringLiteral(".idxlist"));
}

// Without a settings file nothing is hidden, whatever ShowHiddenFilesKey() says. The callers ask
// once before their loop, so the file is not looked up for each entry.
bool hidesHiddenItems()
{
    const QString settings =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::AppDefaultSettings);
    return QFileInfo::exists(settings) && !HCUtility::ShowHiddenFilesKey();
}

// The reply's times are Pacific time with English names, whatever the
// user's locale.
QString localListingTime(const QString &serverTime)
{
    // simplified() reduces a day padded with two blanks to the single blank that the pattern has.
    const QDateTime parsed = QLocale::c().toDateTime(serverTime.simplified(), QStringLiteral("ddd MMM d HH:mm:ss yyyy"));
    if (!parsed.isValid())
        return QStringLiteral("");
    // Only the date and clock digits are taken over and read as Pacific time; nothing is converted
    // until toLocalTime(). On a machine set to UTC, 20:00:00 in winter becomes 04:00:00 of the
    // next day.
    const QDateTime pacific(parsed.date(), parsed.time(), QTimeZone("America/Los_Angeles"));
    return QLocale::c().toString(pacific.toLocalTime(), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// The value of each "]"-separated field: the text after its first "[".
QStringList bracketedFields(const QString &line)
{
    QStringList fields;
    // A line that ends in "]" leaves an empty last field, so five bracket pairs give six fields.
    // The field counts tested by the callers include that tail.
    for (const QString &field : line.split(QLatin1Char(']'))) {
        const qsizetype open = field.indexOf(QLatin1Char('['));
        fields.append(open < 0 ? field : field.mid(open + 1));
    }
    return fields;
}

// Fields from start up to the second-to-last, rejoined so that a "]"
// inside a name survives; the start field is taken even when it is the tail.
QString bracketedName(const QStringList &fields, qsizetype start)
{
    if (start >= fields.size())
        return QStringLiteral("");
    // With start 4, "[d][10][1][t][a]b]" splits into seven fields, so end is 5 and "a" and "b" are
    // joined to "a]b". The maximum matters when the line has no closing bracket and the start
    // field is the last one.
    const qsizetype end = std::max(start, fields.size() - 2);
    return fields.mid(start, end - start + 1).join(QLatin1Char(']'));
}

QStringList blankTokens(const QString &line)
{
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// A null pointer means that the caller does not want this value.
void setOut(QString *out, const QString &value)
{
    if (out)
        *out = value;
}

QVariantMap olderRecord(const QString &path, const QString &size, const QString &date)
{
    return {{key("filePath"), path}, {key("fileSize"), size}, {key("fileModificationDate"), date}};
}

// Reads digits by position and does not look at the separators between them. A part that is not a
// number counts as 0, and since QDate has no year 0, a text without a leading year gives nothing.
std::optional<QDateTime> dateByPosition(const QString &text, const QTimeZone &zone)
{
    if (text.size() < 19)
        return std::nullopt;
    const auto number = [&text](int from, int length) { return text.mid(from, length).toInt(); };
    // Out-of-range parts roll over, as a calendar built from components does.
    const QDate yearStart(number(0, 4), 1, 1);
    if (!yearStart.isValid())
        return std::nullopt;
    QDateTime result(yearStart, QTime(0, 0), zone);
    // Months go before days so that a surplus day rolls over: day 31 of February becomes 3 March
    // in a common year. Adding the days first would reach 31 January and then be clipped to 28
    // February.
    result = result.addMonths(number(5, 2) - 1).addDays(number(8, 2) - 1);
    return result.addSecs(qint64(number(11, 2)) * 3600 + number(14, 2) * 60 + number(17, 2));
}

QString twoDigits(int value)
{
    return value >= 0 && value <= 9 ? QStringLiteral("0%1").arg(value) : QString::number(value);
}

QString nowAs(const char *pattern)
{
    return QLocale::c().toString(LogLines::now(), QString::fromLatin1(pattern));
}

} // namespace

// The emptiness tests matter because QString::contains() finds an empty key in every text.
bool HCUtility::isStringContainsKeyString(const QString &text, const QString &key)
{
    return !text.isEmpty() && !key.isEmpty() && text.contains(key, Qt::CaseSensitive);
}

bool HCUtility::isStringContainsKeyStringCaseInsesitive(const QString &text, const QString &key)
{
    return !text.isEmpty() && !key.isEmpty() && text.contains(key, Qt::CaseInsensitive);
}

// The pattern is a shell wildcard that has to cover the whole text: "*.TXT" matches "a.txt", but
// "txt" does not. FNM_PATHNAME is not set, so "*" also runs across "/".
bool HCUtility::isStringMatchesPattern(const QString &text, const QString &pattern)
{
    return ::fnmatch(pattern.toUtf8().constData(), text.toUtf8().constData(), FNM_CASEFOLD) == 0;
}

bool HCUtility::CompareStringWithStringCaseSensitive(const QString &first, const QString &second, bool caseSensitive)
{
    if (first.size() != second.size())
        return false;
    for (qsizetype i = 0; i < first.size(); ++i) {
        const int a = first.at(i).unicode();
        const int b = second.at(i).unicode();
        // Case is ignored by code distance, without locale rules: "A" is 65 and "a" is 97, which
        // are 32 apart.
        if (a != b && (caseSensitive || std::abs(a - b) != 32))
            return false;
    }
    return true;
}

int HCUtility::LocateCharecterInChar(const QString &text, QChar character)
{
    return int(text.indexOf(character));
}

QList<QVariantMap> HCUtility::parseOutput(const QString &reply)
{
    const bool skipHidden = hidesHiddenItems();
    QList<QVariantMap> records;
    for (const LegacyEntry &entry : legacyEntries(reply)) {
        if ((skipHidden && entry.name.startsWith(QLatin1Char('.'))) || isAlwaysSkipped(entry.name))
            continue;
        records.append({{key("FileName"), entry.name},
                        {key("FileSize"), entry.size},
                        {key("FileModificationDate"), localListingTime(entry.time)},
                        {key("FileType"), entry.type.startsWith(QLatin1Char('4')) ? key("D") : key("F")}});
    }
    return records;
}

// A blank reply counts as a list with no files. For any other reply one readable record is enough.
bool HCUtility::isLegacyFileList(const QString &reply)
{
    return reply.trimmed().isEmpty() || !legacyEntries(reply).isEmpty();
}

// Filters like parseOutput but keeps the server's time text unconverted and records each entry in
// the checklists. The keys are "/" plus the bare name, because legacyEntries has already dropped
// the folder.
QList<QVariantMap> HCUtility::collectServerFilesForUser(const QString &reply, const QString &)
{
    const bool skipHidden = hidesHiddenItems();
    uServerFiles.clear();
    for (const LegacyEntry &entry : legacyEntries(reply)) {
        if ((skipHidden && entry.name.startsWith(QLatin1Char('.'))) || isAlwaysSkipped(entry.name))
            continue;
        uServerFiles.append(olderRecord(entry.name, entry.size, entry.time));
        const QString path = QStringLiteral("/") + entry.name;
        uSizeChecklist.insert(path, entry.size);
        uDirectoryChecklist.insert(path, entry.type.startsWith(QLatin1Char('4')) ? kDirectory : kNotDirectory);
    }
    return uServerFiles;
}

QList<QVariantMap> HCUtility::collectServerFilesInFileIsSnapshotEnabled(const QString &parentFolder,
                                                                        const QString &linesFile, bool)
{
    uServerFiles.clear();
    for (const QVariant &value : platform::PropertyList::readArray(linesFile)) {
        const QString line = value.toString();
        // Snapshot lines are handled before the column test, since they need not have that layout.
        // The name runs from the first "/" to the next "/" or quote, so a line holding
        // "/BackUp_nightly.3" in quotes gives BackUp_nightly.3, recorded as a folder with blank
        // size and date.
        if (line.contains(QStringLiteral("/") + kSnapshotMarker)) {
            const QString name = line.section(QLatin1Char('/'), 1, 1).section(QLatin1Char('"'), 0, 0);
            uServerFiles.append(olderRecord(name, QStringLiteral(" "), QStringLiteral(" ")));
            setDirNodeSizeForFileWithParentFile(QStringLiteral("d"), QStringLiteral(" "), name, parentFolder);
            continue;
        }
        // rsync's list layout: size in columns 11-22, time 23-41, name from 43.
        if (line.size() < 44 || !(line.startsWith(QLatin1Char('d')) || line.startsWith(QLatin1Char('-'))))
            continue;
        // Cutting by column keeps blanks inside a name. The minimum length of 44 leaves at least
        // one character for it.
        const QString name = line.mid(43);
        // Dot names are dropped here whatever the hidden-file setting is.
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString size = line.mid(11, 12).trimmed();
        uServerFiles.append(olderRecord(name, size, line.mid(23, 19)));
        setDirNodeSizeForFileWithParentFile(line.left(1), size, name, parentFolder);
        // For a plain file the checklist size is written again from one column further left, so a
        // wider number keeps its first digit. This has to follow the call above, which writes the
        // same key.
        if (line.startsWith(QLatin1Char('-')))
            setRemoteSizeForFile(line.mid(10, 13).trimmed(), parentFolder == QLatin1String("/")
                                                                 ? QStringLiteral("/") + name
                                                                 : parentFolder + QLatin1Char('/') + name);
    }
    return uServerFiles;
}

// Expects type, size, version, date and name in brackets. It fills the checklists through
// setDirNodeSizeForFileWithParentFile but leaves uServerFiles untouched.
QList<QVariantMap> HCUtility::collectZarnServerFilesInFile(const QString &parentFolder, const QString &lines)
{
    QList<QVariantMap> records;
    for (const QString &line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = bracketedFields(line);
        if (fields.size() < 6)
            continue;
        const QString type = fields.at(0);
        if (type != QLatin1String("d") && type != QLatin1String("-"))
            continue;
        QString name = bracketedName(fields, 4);
        // Keeps the piece between the first and second "/", so "/Docs/a" becomes "Docs". The name
        // filters below then test this shortened name.
        if (name.contains(QLatin1Char('/')))
            name = name.section(QLatin1Char('/'), 1, 1);
        if (name.startsWith(QLatin1Char('.')) || name == QLatin1String("backup_restore_logs_do_not_delete")
            || name.endsWith(QStringLiteral(".idxlist")))
            continue;
        QVariantMap record = olderRecord(name, fields.at(1), fields.at(3));
        record.insert(key("Version"), fields.at(2));
        records.append(record);
        setDirNodeSizeForFileWithParentFile(type, fields.at(1), name, parentFolder);
    }
    return records;
}

// The root is treated apart so that its children get "/a" and not "//a". A type that starts with
// "d", "D" or "0" marks a folder; everything else is recorded as not one.
void HCUtility::setDirNodeSizeForFileWithParentFile(const QString &type, const QString &size, const QString &name,
                                                    const QString &parentFolder)
{
    const QString path = parentFolder == QLatin1String("/") ? QStringLiteral("/") + name
                                                            : parentFolder + QLatin1Char('/') + name;
    const bool directory = type.startsWith(QLatin1Char('d')) || type.startsWith(QLatin1Char('0'))
                           || type.startsWith(QLatin1Char('D'));
    uDirectoryChecklist.insert(path, directory ? kDirectory : kNotDirectory);
    uSizeChecklist.insert(path, size);
}

// A path that was never listed also gives false, so false does not prove that it is a file.
bool HCUtility::isRemoteDirectory(const QString &path)
{
    return uDirectoryChecklist.value(path) == kDirectory;
}

QString HCUtility::remoteFileSize(const QString &path)
{
    return uSizeChecklist.value(path);
}

void HCUtility::setRemoteSizeForFile(const QString &size, const QString &path)
{
    uSizeChecklist.insert(path, size);
}

void HCUtility::setRemoteDirectoryStateForFile(const QString &state, const QString &path)
{
    uDirectoryChecklist.insert(path, state);
}

void HCUtility::resetRemoteFileSize()
{
}

void HCUtility::printRemoteDirectoryCheckList()
{
}

std::optional<QList<QVariantMap>> HCUtility::serverFiles()
{
    return std::nullopt;
}

// Splits at runs of blanks and takes the name from the fifth token on: "p 120 d t my file.txt"
// gives "120" and "my file.txt". An output whose token is missing keeps its old value, so callers
// should set it beforehand.
void HCUtility::parsedEntriesForInfoFileSizeFilePath(const QString &line, QString *size, QString *path)
{
    const QStringList tokens = blankTokens(line);
    if (tokens.size() >= 2)
        setOut(size, tokens.at(1));
    if (tokens.size() >= 5)
        setOut(path, tokens.mid(4).join(QLatin1Char(' ')));
}

void HCUtility::parsedEntriesForOutputInfoSearchFileSizeFilePathFileModifiedDate(const QString &line, QString *size,
                                                                                QString *path, QString *date)
{
    const QStringList tokens = blankTokens(line);
    if (tokens.size() >= 2)
        setOut(size, tokens.at(1));
    if (tokens.size() >= 3)
        setOut(date, tokens.at(2));
    if (tokens.size() >= 5)
        setOut(path, tokens.mid(4).join(QLatin1Char(' ')));
}

// Reads one of two bracket layouts. With zarnUser the order is permission, size, version, date,
// one skipped field and the name; otherwise it is permission, size, date and the name. Below five
// fields no output is touched, and the unnamed version parameter is not written in either case.
void HCUtility::parsedEntriesForOutputInfoSearchFileSizeFilePathFileModifiedDateVersion1FilePermissionVersion2ForZarnUser(
    const QString &line, QString *size, QString *path, QString *date, QString *, QString *permission,
    QString *version2, bool zarnUser)
{
    const QStringList fields = bracketedFields(line);
    if (fields.size() < 5)
        return;
    setOut(permission, fields.at(0));
    setOut(size, fields.at(1));
    QString found;
    if (zarnUser) {
        setOut(version2, fields.at(2));
        setOut(date, fields.at(3));
        found = bracketedName(fields, 5);
    } else {
        setOut(date, fields.at(2));
        found = bracketedName(fields, 3);
    }
    setOut(path, found);
    // An empty size or name is kept out, so it cannot replace a size already recorded for the
    // path.
    if (!fields.at(1).isEmpty() && !found.isEmpty())
        uSizeChecklist.insert(found, fields.at(1));
}

void HCUtility::parsedEntriesForOutputInfoSearch1FileSizeFilePathFileModifiedDateVersion1(
    const QString &line, QString *size, QString *path, QString *date, QString *version)
{
    const QStringList fields = bracketedFields(line);
    if (fields.size() >= 1)
        setOut(date, fields.at(0));
    if (fields.size() >= 2)
        setOut(size, fields.at(1));
    if (fields.size() >= 3)
        setOut(version, fields.at(2));
    // Unlike the fields above, the path is set even for a short line, to an empty text when there
    // are fewer than five fields. The fourth field is skipped.
    setOut(path, bracketedName(fields, 4));
}

// Takes the third bracketed value of at least five: "[a][b][/x/y][c][d]" gives "/x/y". For other
// lines the output stays as it was.
void HCUtility::parseErrorForVerificationFailedFile(const QString &line, QString *path)
{
    if (!line.contains(QLatin1Char(']')))
        return;
    const QStringList parts = line.split(QLatin1Char(']'), Qt::SkipEmptyParts);
    if (parts.size() < 5)
        return;
    const QString part = parts.at(2);
    const qsizetype open = part.indexOf(QLatin1Char('['));
    setOut(path, open < 0 ? part : part.mid(open + 1));
}

QString HCUtility::getZarnOutFileName(const QString &text)
{
    const auto matcher =
        HCRegExpMatcher::regexWithPattern(QStringLiteral("\\/(\\w+(\\s|\\w+)*\\/)*(\\w+(\\s)*\\w*\\.?\\w+)"));
    const QString match = matcher ? matcher->matchedSubstringOfString(text) : QString();
    return match.isNull() ? QStringLiteral("") : match;
}

// Changes the caller's list in place and keeps the order of the rest. The tests look anywhere in
// the path, so a name such as "a..b" is removed as well.
void HCUtility::filterUndeletableFiles(QStringList &paths)
{
    paths.removeIf([](const QString &path) {
        return path.contains(QLatin1Char(';')) || path.contains(QLatin1Char('=')) || path.contains(QStringLiteral(".."))
               || path.contains(QStringLiteral("./"));
    });
}

// For "BackUp_nightly.3" the part after "_" is "nightly.3", and its second dotted piece is "3".
QString HCUtility::snapshotVersion(const QString &path)
{
    if (!path.contains(kSnapshotMarker))
        return QStringLiteral("");
    const QStringList pieces = path.split(QLatin1Char('_'));
    const QStringList dotted = pieces.size() > 1 ? pieces.at(1).split(QLatin1Char('.')) : QStringList();
    return dotted.size() > 1 ? dotted.at(1) : QStringLiteral("");
}

QStringList HCUtility::parentFolderAndFilePath(const QString &path)
{
    // The leading "/" goes first because mid(1) below drops the first component. With the slash in
    // place that component would be the empty text before it, and the snapshot folder would stay
    // in the path.
    const QString relative = path.startsWith(QLatin1Char('/')) ? TextExtensions::removeLeadingCharacter(path) : path;
    if (!relative.contains(kSnapshotMarker))
        return {QStringLiteral(""), QStringLiteral("/") + relative};
    return {snapshotVersion(relative),
            QStringLiteral("/") + relative.split(QLatin1Char('/')).mid(1).join(QLatin1Char('/'))};
}

// Ranks snapshots first, "_MAC" names second and the rest last; the stable sort keeps the given
// order within each rank.
void HCUtility::moveSnapshotFoldersToTop(QList<QVariantMap> &records)
{
    const auto rank = [](const QVariantMap &record) {
        const QString path = record.value(QStringLiteral("filePath")).toString();
        if (path.startsWith(QStringLiteral("BackUp_nightly")))
            return 0;
        return path.endsWith(QStringLiteral("_MAC")) ? 1 : 2;
    };
    std::stable_sort(records.begin(), records.end(),
                     [&rank](const QVariantMap &a, const QVariantMap &b) { return rank(a) < rank(b); });
}

// Works in place and returns the same list. Both the "_MAC" records and the others keep their
// order.
QList<QVariantMap> &HCUtility::sortMacFoldersInSnapshots(QList<QVariantMap> &records)
{
    const auto isMac = [](const QVariantMap &record) {
        return record.value(QStringLiteral("filePath")).toString().endsWith(QStringLiteral("_MAC"));
    };
    std::stable_partition(records.begin(), records.end(), isMac);
    return records;
}

bool HCUtility::isEmailID(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('@'));
    if (parts.size() != 2)
        return false;
    const QStringList labels = parts.at(1).split(QLatin1Char('.'));
    return labels.size() >= 2 && !labels.first().isEmpty();
}

bool HCUtility::isValidEmailID(const QString &text)
{
    if (!isEmailID(text))
        return false;
    for (const QChar ch : text) {
        const uchar c = uchar(ch.unicode() & 0xff);
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '@'
                             || c == '_' || c == '-' || c == '.';
        if (!allowed)
            return false;
    }
    return true;
}

QString HCUtility::getLogTime()
{
    return nowAs("MM-dd-yyyy-HH-mm-ss");
}

// getSessionDurationWithStartDateAndEndDate and convertDateFormatToUnix parse this same pattern,
// so the three have to change together.
QString HCUtility::getSessionLogTime()
{
    return nowAs("MM-dd-yyyy HH:mm:ss");
}

// "AP" switches hh to the 12-hour clock: 15:04:05 shows as 03:04:05 PM.
QString HCUtility::getSessionLogDisplayTime()
{
    return nowAs("MMM dd, yyyy hh:mm:ss AP");
}

// 3725 seconds give "01:02:05", and hours do not turn into days, so 90000 seconds give "25:00:00".
// An unreadable time, an equal pair and an end before the start all give the dashes.
QString HCUtility::getSessionDurationWithStartDateAndEndDate(const QString &start, const QString &end)
{
    const QString format = QStringLiteral("MM-dd-yyyy HH:mm:ss");
    const QDateTime from = QLocale::c().toDateTime(start, format);
    const QDateTime to = QLocale::c().toDateTime(end, format);
    const qint64 seconds = from.isValid() && to.isValid() ? from.secsTo(to) : 0;
    if (seconds <= 0)
        return QStringLiteral("--:--:--");
    return QString::asprintf("%02lld:%02lld:%02lld", seconds / 3600, (seconds % 3600) / 60, seconds % 60);
}

QString HCUtility::timeDisplayFormatHourMinuteSeconds(int hour, int minute, int seconds)
{
    return twoDigits(hour) + QLatin1Char(':') + twoDigits(minute) + QLatin1Char(':') + twoDigits(seconds);
}

// The result is in microseconds: one second after the epoch gives "1000000". The text is read as
// local time; a null text stays null, and an unreadable one gives "0".
QString HCUtility::convertDateFormatToUnix(const QString &text)
{
    if (text.isNull())
        return QString();
    const QDateTime parsed = QLocale::c().toDateTime(text, QStringLiteral("MM-dd-yyyy HH:mm:ss"));
    if (!parsed.isValid())
        return QStringLiteral("0");
    return QString::number(parsed.toMSecsSinceEpoch() * 1000);
}

std::optional<QDateTime> HCUtility::dateFromString(const QString &text)
{
    return dateByPosition(text, QTimeZone::systemTimeZone());
}

// Reads the same layout as dateFromString, but as UTC, so the same digits name another moment
// unless the local zone is at UTC.
std::optional<QDateTime> HCUtility::serverDateFromString(const QString &text)
{
    return dateByPosition(text, QTimeZone::utc());
}

// Gives 1 when the text is later than the file's time and -1 when it is earlier, in whole seconds.
// A result of 0 can also mean an unreadable date or a missing file.
int HCUtility::compareDateWithLMDOfFile(const QString &text, const QString &path)
{
    const std::optional<QDateTime> date = dateFromString(text);
    const QFileInfo file(path);
    if (!date || !file.exists())
        return 0;
    const qint64 given = date->toSecsSinceEpoch();
    const qint64 modified = file.lastModified().toSecsSinceEpoch();
    return given == modified ? 0 : (given > modified ? 1 : -1);
}

// This is 05:00 local time today, even when that hour has already passed.
QDateTime HCUtility::getDefault5AMDateValue()
{
    return QDateTime(QDate::currentDate(), QTime(5, 0, 0));
}

bool HCUtility::is24HourTimeFormatEnabled()
{
    const QLocale locale = QLocale::system();
    const QString now = locale.toString(QTime::currentTime(), QLocale::ShortFormat);
    // Looks for the locale's AM or PM text in the current time as the system formats it. An empty
    // symbol must not count, because contains() would find it in every text.
    const auto has = [&now](const QString &symbol) { return !symbol.isEmpty() && now.contains(symbol); };
    return !has(locale.amText()) && !has(locale.pmText());
}
