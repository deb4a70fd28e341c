#pragma once

#include <QList>
#include <QString>

// What a text view of the log viewer shows for a log file: the text, clipped
// after 10,240 bytes, and the phrases that become links.
struct LoadedLogText {
    struct Link {
        qsizetype start = 0;
        qsizetype length = 0;
        // "Preferences", "Scheduler", "FDA" or a file path.
        QString target;
        bool operator==(const Link &) const = default;
    };
    QString text;
    QList<Link> links;
    bool clipped = false;
};

namespace LogTextLoader {

inline constexpr qint64 kClipBytes = 10240;

// The text of path for a view; isSummary turns on the summary's links.
LoadedLogText load(const QString &path, bool isSummary);
// The summary's link phrases and the permission sentence, on a whole text.
LoadedLogText summaryText(const QString &text);

} // namespace LogTextLoader
