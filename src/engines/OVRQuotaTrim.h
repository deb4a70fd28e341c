#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What of a backup list fits the account's available quota, as the dry run
// measured it: the list goes whole while it fits; otherwise the changed
// files ("IncList") go first, then the listed files in order while quota
// lasts. Sizes are in megabytes.
struct OVRQuotaTrim {
    struct Result {
        std::optional<QStringList> trimmedList; // none: the list goes as it is
        double available = 0;
        bool limitReached = false;
        bool filesDropped = false;
    };

    // wholeMegabytes: the size of a path (links resolved), rounded down.
    static Result apply(double available, double listMegabytes, const QStringList &incList, const QStringList &list,
                        const std::function<qint64(const QString &)> &wholeMegabytes);

    // The entries of a dry-run file (carriage-return separated); none when
    // the path is not a regular file (a link is refused) or cannot be read.
    static std::optional<QStringList> readEntries(const QString &path);
    // The byte count of a dry-run size file in megabytes; 0 when empty, "0"
    // or not a regular file.
    static double readMegabytes(const QString &path);
    // Whole megabytes of a listed path, links resolved; 0 when unreadable.
    static qint64 wholeMegabytesOf(const QString &path);
};
