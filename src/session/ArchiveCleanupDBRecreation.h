#pragma once

#include <QVariantMap>

// An "ArchiveCleanupDBRecreationComplete" message's data read by key:
// whether the database was made again ("isSuccessFull", a flag as the daemon
// writes flags); a failure, with a trace line, when it is missing or no flag.
struct ArchiveCleanupDBRecreation {
    bool successFull = false;

    static ArchiveCleanupDBRecreation read(const QVariantMap &data);
};
