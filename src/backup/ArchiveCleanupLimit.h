#pragma once

#include <QString>

// Whether a cleanup may go on to show its candidates: the share of the
// considered files that it would delete must not exceed the limit. Counts
// that cannot be right (candidates without a total, more candidates than
// considered files) stop it as well: deleting from the account on a broken
// count could lose what is still on this computer.
class ArchiveCleanupLimit {
public:
    enum class Verdict { NoItems, Abort, GoOn };

    static Verdict verdict(qint64 candidates, qint64 total, qint64 limitPercent);
    // candidates * 100 / total, rounded down; 0 without a total.
    static qint64 share(qint64 candidates, qint64 total);

    static QString noItemsText();
    // The abort alert with the two counts.
    static QString abortText(qint64 total, qint64 candidates);
};
