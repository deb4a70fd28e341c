#pragma once

#include <QString>
#include <QVariantMap>

// An "archiveCleanup" message's data read by key: the cleanup's state
// ("FetchComplete", "Error"...); empty, with a trace line, when "state" is
// missing or not a text.
struct ArchiveCleanupMessage {
    QString state;

    static ArchiveCleanupMessage read(const QVariantMap &data);
};
