#include "backup/ArchiveCleanupListMerge.h"

#include "backup/ArchiveCleanupLineSet.h"

#include "platform/FileTrust.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

// Lists hold millions of paths. Fresh memory is the dearest thing a merge
// can ask for, so input and output go through one reused buffer each and the
// lines seen are kept as fixed-size fingerprints, never as copies.

namespace {

constexpr qint64 kChunk = 1 << 20;

bool failWith(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Reads a list line by line through one buffer. An unterminated last line
// is a line.
class LineReader {
public:
    // Opens through a checked descriptor: a list another user could have
    // changed is refused.
    bool openChecked(const QString &path, QString *error)
    {
        QString reason;
        const int fd = platform::FileTrust::openProtectedFile(path, &reason);
        if (fd < 0)
            return failWith(error, QStringLiteral("%1: %2").arg(path, reason));
        if (!mFile.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return failWith(error, QStringLiteral("%1: %2").arg(path, mFile.errorString()));
        }
        return true;
    }
    // Reads the first chunk, so that its lines can be counted before they
    // are handed on.
    bool readAhead(QString *error) { return readMore(error) >= 0; }
    qint64 size() const { return mFile.size(); }
    qint64 bytesAhead() const { return mKept; }
    qint64 linesAhead() const { return std::count(mBuffer.data(), mBuffer.data() + mKept, '\n'); }

    // The lines of each read, each without its "\n", until the list ends;
    // false on a read failure (or when take says stop). The lines stay
    // valid only during take.
    template<typename Take>
    bool forEachBatch(Take take, QString *error)
    {
        for (;;) {
            const char *line = mBuffer.data();
            const char *const end = line + mKept;
            mLines.clear();
            for (const char *newline; (newline = static_cast<const char *>(std::memchr(line, '\n', size_t(end - line))));
                 line = newline + 1)
                mLines.emplace_back(line, newline - line);
            if (!mLines.empty() && !take(mLines))
                return false;
            mKept = end - line;
            std::memmove(mBuffer.data(), line, size_t(mKept));
            const qint64 read = readMore(error);
            if (read < 0)
                return false;
            if (read == 0) {
                mLines.assign(mKept > 0 ? 1 : 0, QByteArrayView(mBuffer.data(), mKept));
                return mLines.empty() || take(mLines);
            }
        }
    }

private:
    qint64 readMore(QString *error)
    {
        // A line longer than the buffer makes it larger.
        if (mKept == qsizetype(mBuffer.size()))
            mBuffer.resize(mBuffer.size() * 2);
        const qint64 read = mFile.read(mBuffer.data() + mKept, qint64(mBuffer.size()) - mKept);
        if (read < 0) {
            failWith(error, QStringLiteral("%1: %2").arg(mFile.fileName(), mFile.errorString()));
            return -1;
        }
        mKept += read;
        return read;
    }

    QFile mFile;
    std::vector<char> mBuffer = std::vector<char>(kChunk);
    qsizetype mKept = 0;
    std::vector<QByteArrayView> mLines;
};

// How far ahead of the line looked up the slots of later lines are fetched:
// the sets are too large for the caches, and a lookup is mostly a wait.
constexpr size_t kFetchAhead = 8;

// Buffered output of a list; every line ends with "\n".
class LineWriter {
public:
    explicit LineWriter(const QString &path) : mOut(path) { mPending.reserve(kChunk + 4096); }
    bool open(QString *error)
    {
        return mOut.open(QIODevice::WriteOnly) || fail(error);
    }
    // One line, or several joined by "\n"; a "\n" follows.
    bool write(QByteArrayView lines, QString *error)
    {
        mPending.append(lines.data(), lines.size());
        mPending.append('\n');
        return mPending.size() < kChunk || flush(error);
    }
    bool commit(QString *error)
    {
        if (!flush(error))
            return false;
        return (mOut.error() == QFileDevice::NoError && mOut.commit()) || fail(error);
    }
    void cancel() { mOut.cancelWriting(); }

private:
    bool flush(QString *error)
    {
        if (mOut.write(mPending) != mPending.size())
            return fail(error);
        mPending.clear();
        return true;
    }
    bool fail(QString *error) { return failWith(error, QStringLiteral("%1: %2").arg(mOut.fileName(), mOut.errorString())); }

    QSaveFile mOut;
    QByteArray mPending;
};

// Lines of all lists, from their sizes and the line length at the start of
// one of them, with a margin: reading them twice to count would cost more
// than a table a little too large or grown once.
qint64 estimatedLines(const std::vector<std::unique_ptr<LineReader>> &readers)
{
    qint64 bytes = 0;
    const LineReader *sample = nullptr;
    for (const auto &reader : readers) {
        bytes += reader->size();
        if (!sample && reader->bytesAhead() > 0)
            sample = reader.get();
    }
    const qint64 lines = sample ? sample->linesAhead() : 0;
    return lines > 0 ? bytes * lines / sample->bytesAhead() * 9 / 8 : 0;
}

void fetch(const QList<const ArchiveCleanupLineSet *> &sets, const ArchiveCleanupLineSet::Fingerprint &print)
{
    for (const ArchiveCleanupLineSet *set : sets)
        set->prefetch(print);
}

} // namespace

std::optional<qint64> ArchiveCleanupListMerge::merge(const QList<Source> &sources, const QString &destination,
                                                     QString *error)
{
    ArchiveCleanupLineSet seen;
    QList<Source> once;
    for (const Source &source : sources) {
        // A line seen before is skipped, and so is a line the source's rule
        // refuses (asked once per line not seen before).
        QList<const ArchiveCleanupLineSet *> lookups = source.lookups;
        lookups.append(&seen);
        once.append({source.path,
                     [&seen, keep = source.keep](QByteArrayView line, const ArchiveCleanupLineSet::Fingerprint &print) {
                         if (keep && (seen.contains(print) || !keep(line, print)))
                             return false;
                         return seen.insert(print);
                     },
                     lookups});
    }
    return writeKept(once, destination, error, [&seen](qint64 lines) { seen = ArchiveCleanupLineSet(lines); });
}

std::optional<qint64> ArchiveCleanupListMerge::writeKept(const QList<Source> &sources, const QString &destination,
                                                         QString *error, const Expect &expect)
{
    std::vector<std::unique_ptr<LineReader>> readers;
    for (const Source &source : sources) {
        readers.push_back(std::make_unique<LineReader>());
        if (!readers.back()->openChecked(source.path, error) || !readers.back()->readAhead(error))
            return std::nullopt;
    }
    LineWriter out(destination);
    if (!out.open(error))
        return std::nullopt;
    if (expect)
        expect(estimatedLines(readers));
    qint64 written = 0;
    std::vector<ArchiveCleanupLineSet::Fingerprint> prints;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const Source &source = sources.at(i);
        // A failed write stops the read.
        const bool read = readers[size_t(i)]->forEachBatch(
            [&](const std::vector<QByteArrayView> &lines) {
                prints.resize(lines.size());
                for (size_t at = 0; at < lines.size(); ++at) {
                    prints[at] = ArchiveCleanupLineSet::fingerprintOf(lines[at]);
                    if (at < kFetchAhead)
                        fetch(source.lookups, prints[at]);
                }
                // Lines kept one after another go out as one run, the
                // newlines between them included.
                const char *runStart = nullptr;
                const char *runEnd = nullptr;
                auto writeRun = [&] { return !runStart || out.write(QByteArrayView(runStart, runEnd), error); };
                for (size_t at = 0; at < lines.size(); ++at) {
                    if (at + kFetchAhead < lines.size())
                        fetch(source.lookups, prints[at + kFetchAhead]);
                    const QByteArrayView line = lines[at];
                    if (source.keep && !source.keep(line, prints[at]))
                        continue;
                    ++written;
                    if (runStart && line.data() == runEnd + 1) {
                        runEnd = line.data() + line.size();
                        continue;
                    }
                    if (!writeRun())
                        return false;
                    runStart = line.data();
                    runEnd = runStart + line.size();
                }
                return writeRun();
            },
            error);
        if (!read) {
            out.cancel();
            return std::nullopt;
        }
    }
    if (!out.commit(error))
        return std::nullopt;
    return written;
}

bool ArchiveCleanupListMerge::removeDuplicateRecords(const QString &first, const QString &second,
                                                     const QString &destination, QString *error)
{
    return merge({{first, {}}, {second, {}}}, destination, error).has_value();
}

bool ArchiveCleanupListMerge::copyList(const QString &source, const QString &destination, QString *error)
{
    return merge({{source, {}}}, destination, error).has_value();
}

std::optional<qint64> ArchiveCleanupListMerge::calculateCountOfLinesInFile(const QString &path, QString *error)
{
    if (!QFileInfo::exists(path))
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failWith(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    std::vector<char> buffer(kChunk);
    qint64 lines = 0;
    char last = '\n';
    for (;;) {
        const qint64 read = file.read(buffer.data(), qint64(buffer.size()));
        if (read < 0) {
            failWith(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
            return std::nullopt;
        }
        if (read == 0)
            break;
        lines += std::count(buffer.data(), buffer.data() + read, '\n');
        last = buffer[size_t(read - 1)];
    }
    return last == '\n' ? lines : lines + 1;
}
