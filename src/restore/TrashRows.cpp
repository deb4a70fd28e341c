/*
 * Holds the trash table's rules as functions that keep no state between calls. Records are read by
 * the search rows' converter and then corrected for the trash, and the rows in check state 1 are
 * read back as paths or as a restore set. The other functions build the texts shown after a
 * listing or a command.
 */
#include "restore/TrashRows.h"

#include "restore/SearchRows.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"

namespace TrashRows {

FileSystemNode convert(const QVariantMap &record, bool storageService)
{
    // The trash records carry no type: the search rows' reading of name,
    // size, date and version, then the trash's own file rule.
    SearchRows::Inputs in;
    // Set for both kinds of account; the storageService argument counts only in the file rule
    // below.
    in.storageService = true;
    QVariantMap row = record;
    row.remove(QStringLiteral("FileType"));
    FileSystemNode node = SearchRows::convert(row, in);
    node.setIsAFile(storageService || !node.fullPath().endsWith(QLatin1Char('/')));
    return node;
}

bool isFullPage(qsizetype shown, int skippedOnPage)
{
    // With 990 rows shown, 10 skipped ones make a full page of 1000, while 9 do not. Without the
    // skipped rows, a page with hidden files would pass for the last one.
    return shown + skippedOnPage == kPageSize;
}

QString pageCountText(int pageIndex, qsizetype shown)
{
    QString text = HCLocalizedString(QStringLiteral("%d - %d %@"));
    for (qint64 number : {qint64(pageIndex) * kPageSize + 1, qint64(pageIndex) * kPageSize + shown}) {
        // Each pass fills the first "%d" still left, so the numbers go in from left to right: page
        // index 2 with 340 rows gives 2001 and 2340. A translation with fewer markers ends the
        // loop early.
        const qsizetype at = text.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        text.replace(at, 2, QString::number(number));
    }
    return TextFormat::fill(text, {HCLocalizedString(shown < 2 ? QStringLiteral("item") : QStringLiteral("items"))});
}

Selection restoreSelection(const QList<FileSystemNode> &rows)
{
    Selection chosen;
    for (const FileSystemNode &row : rows) {
        if (row.checkBoxState() != 1)
            continue;
        chosen.set.insert(row.fullPath(), row.isAFile());
        chosen.sizes.append(SearchRows::sizeEntry(row, false));
    }
    return chosen;
}

QString messageText(const QString &text, MessagePlace *place)
{
    *place = MessagePlace::OperationLine;
    if (text.contains(HCLocalizedString(QStringLiteral("unauthorized user"))))
        return HCLocalizedString(QStringLiteral("Unexpected error"));
    if (text.contains(HCLocalizedString(QStringLiteral("No items selected"))))
        *place = MessagePlace::NoItemLabel;
    return text;
}

QStringList checkedPaths(const QList<FileSystemNode> &rows)
{
    QStringList paths;
    for (const FileSystemNode &row : rows) {
        if (row.checkBoxState() == 1)
            paths.append(row.fullPath());
    }
    return paths;
}

QString shortError(const QString &error)
{
    // "copy: failed: disk full" becomes "disk full". An error that ends in ":" has an empty last
    // part and is returned whole.
    const QString last = error.section(QLatin1Char(':'), -1).trimmed();
    return last.isEmpty() ? error : last;
}

QString itemWord(qsizetype count)
{
    return count < 2 ? QStringLiteral("item") : QStringLiteral("items");
}

QString countText(const QString &format, qsizetype count)
{
    QString text = format;
    text.replace(QLatin1String("%lu"), QString::number(count));
    text.replace(QLatin1String("%d"), QString::number(count));
    return TextFormat::fill(text, {HCLocalizedString(itemWord(count))});
}

} // namespace TrashRows
