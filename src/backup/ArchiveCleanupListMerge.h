#pragma once

#include "backup/ArchiveCleanupLineSet.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The archive-cleanup list files are plain UTF-8 lines. Their merge and
// count run in this process, on whatever thread calls them: no shell, so a
// path never becomes part of a command.
class ArchiveCleanupListMerge {
public:
    // Writes the lines of first, then of second, into destination, each
    // line once, where it first occurs; every line written ends with "\n".
    // Lists written by the daemon are read only when nobody else could have
    // changed them. False, with the reason, when a list cannot be read or
    // the destination cannot be written (which is then left as it was).
    static bool removeDuplicateRecords(const QString &first, const QString &second, const QString &destination,
                                       QString *error = nullptr);
    // The one list that exists, copied on the same terms: each line once,
    // the last one ended too.
    static bool copyList(const QString &source, const QString &destination, QString *error = nullptr);
    // Whether a line of a list goes into the merge: in merge, asked once
    // per line not seen before; in writeKept, for every line. Given the
    // line's fingerprint too.
    using Keep = std::function<bool(QByteArrayView line, const ArchiveCleanupLineSet::Fingerprint &print)>;
    struct Source {
        QString path;
        // Every line when empty.
        Keep keep;
        // The sets the rule looks its lines up in, fetched a few lines
        // ahead.
        QList<const ArchiveCleanupLineSet *> lookups = {};
    };
    // The lines of the sources, in order, each once and only where its
    // source keeps it; the number of lines written, nothing on failure.
    static std::optional<qint64> merge(const QList<Source> &sources, const QString &destination,
                                       QString *error = nullptr);
    // Told once, before the first line, about how many lines the sources
    // hold.
    using Expect = std::function<void(qint64 lines)>;
    // The lines of the sources, in order, where the source's rule keeps
    // them (every line without a rule). A rule that keeps each line once
    // does it with a set of its own, which can then serve the caller too:
    // one lookup a line instead of two. The number of lines written,
    // nothing on failure.
    static std::optional<qint64> writeKept(const QList<Source> &sources, const QString &destination,
                                           QString *error = nullptr, const Expect &expect = {});
    // Lines of a list: its "\n" characters, plus one for an unterminated
    // last line. A missing list counts 0; nothing when it cannot be read.
    static std::optional<qint64> calculateCountOfLinesInFile(const QString &path, QString *error = nullptr);
};
