/*
 * Decides from two counts whether a cleanup may go on, and builds the texts shown when it may not.
 */
#include "backup/ArchiveCleanupLimit.h"

#include "foundation/config/HCLocalizedString.h"

ArchiveCleanupLimit::Verdict ArchiveCleanupLimit::verdict(qint64 candidates, qint64 total, qint64 limitPercent)
{
    // Tested before the total, so 0 candidates of 0 files is NoItems and not Abort.
    if (candidates <= 0)
        return Verdict::NoItems;
    if (total <= 0 || candidates > total)
        return Verdict::Abort;
    // The share is rounded down and must exceed the limit: at a limit of 50, 509 of 1000 gives 50
    // and goes on, 510 gives 51 and aborts. A limit of 100 is never exceeded here.
    return share(candidates, total) > limitPercent ? Verdict::Abort : Verdict::GoOn;
}

qint64 ArchiveCleanupLimit::share(qint64 candidates, qint64 total)
{
    // A count of paths is far below the range where * 100 could overflow.
    return total > 0 ? candidates * 100 / total : 0;
}

QString ArchiveCleanupLimit::noItemsText()
{
    return HCLocalizedString(QStringLiteral("There are no items to delete."));
}

QString ArchiveCleanupLimit::abortText(qint64 total, qint64 candidates)
{
    const QString reason = HCLocalizedString(QStringLiteral(
        "\u2018Cleanup Now\u2019 operation has been aborted because we prevent the cleanup process when the number of "
        "files considered for cleanup is more than a certain percentage of the total number of files in your backup "
        "set. This is to avoid inadvertent data loss in case of an unexpected event on your computer. For "
        "\u2018Cleanup Now\u2019, this percentage is set to 100% by default."));
    return QStringLiteral("%1\n\nTotal files in your backup set: %2\nTotal files listed for deletion: %3")
        .arg(reason, QString::number(total), QString::number(candidates));
}
