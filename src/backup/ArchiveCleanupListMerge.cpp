#include "backup/ArchiveCleanupListMerge.h"

#include "platform/FileTrust.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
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

    // Each line without its "\n", until the list ends; false on a read
    // failure (or when take says stop).
    template<typename Take>
    bool forEachLine(Take take, QString *error)
    {
        for (;;) {
            const char *line = mBuffer.data();
            const char *const end = line + mKept;
            for (const char *newline; (newline = static_cast<const char *>(std::memchr(line, '\n', size_t(end - line))));
                 line = newline + 1) {
                if (!take(QByteArrayView(line, newline - line)))
                    return false;
            }
            mKept = end - line;
            std::memmove(mBuffer.data(), line, size_t(mKept));
            const qint64 read = readMore(error);
            if (read < 0)
                return false;
            if (read == 0)
                return mKept == 0 || take(QByteArrayView(mBuffer.data(), mKept));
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
};

// Buffered output of a list; every line ends with "\n".
class LineWriter {
public:
    explicit LineWriter(const QString &path) : mOut(path) { mPending.reserve(kChunk + 4096); }
    bool open(QString *error)
    {
        return mOut.open(QIODevice::WriteOnly) || fail(error);
    }
    bool write(QByteArrayView line, QString *error)
    {
        mPending.append(line.data(), line.size());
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

// 128 bits of a line: two lanes with different constants over 8-byte
// words. Two distinct paths sharing one fingerprint would merely keep a
// file in the account.
struct Fingerprint {
    quint64 a = 0;
    quint64 b = 0;
    bool isEmpty() const { return a == 0 && b == 0; }
    bool operator==(const Fingerprint &) const = default;
};

constexpr quint64 finalMix(quint64 h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

Fingerprint fingerprintOf(QByteArrayView line)
{
    quint64 a = 0x9e3779b97f4a7c15ULL ^ quint64(line.size());
    quint64 b = 0x27d4eb2f165667c5ULL + quint64(line.size());
    const char *p = line.data();
    qsizetype left = line.size();
    auto lane = [&a, &b](quint64 word) {
        a = (a ^ word) * 0x100000001b3ULL;
        a ^= a >> 29;
        b = (b + word) * 0xc2b2ae3d27d4eb4fULL;
        b = (b << 31) | (b >> 33);
    };
    for (; left >= 8; p += 8, left -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        lane(word);
    }
    if (left > 0) {
        quint64 word = 0;
        std::memcpy(&word, p, size_t(left));
        lane(word ^ (quint64(left) << 56));
    }
    Fingerprint print{finalMix(a), finalMix(b ^ a)};
    if (print.isEmpty())
        print.b = 1;
    return print;
}

// The lines written so far, as fingerprints in an open-addressed table no
// larger than the lines it may hold need.
class SeenLines {
public:
    explicit SeenLines(qint64 mostLines) { mSlots.resize(sizeFor(size_t(mostLines))); }
    // True when the line was not there yet.
    bool insert(QByteArrayView line)
    {
        if (sizeFor(mUsed + 1) > mSlots.size())
            grow();
        if (!place(fingerprintOf(line)))
            return false;
        ++mUsed;
        return true;
    }

private:
    // At most three slots in four taken.
    static size_t sizeFor(size_t lines) { return qMax<size_t>(64, lines + lines / 3 + 1); }
    bool place(const Fingerprint &print)
    {
        const size_t size = mSlots.size();
        for (size_t at = size_t((unsigned __int128)print.a * size >> 64);; at = at + 1 == size ? 0 : at + 1) {
            Fingerprint &slot = mSlots[at];
            if (slot.isEmpty()) {
                slot = print;
                return true;
            }
            if (slot == print)
                return false;
        }
    }
    void grow()
    {
        std::vector<Fingerprint> old(mSlots.size() * 2);
        old.swap(mSlots);
        for (const Fingerprint &print : old) {
            if (!print.isEmpty())
                place(print);
        }
    }

    std::vector<Fingerprint> mSlots;
    size_t mUsed = 0;
};

// Lines of both lists, from their sizes and the line length at the start of
// the first, with a margin: reading them twice to count would cost more
// than a table a little too large or grown once.
qint64 estimatedLines(const LineReader &first, const LineReader &second)
{
    const LineReader &sample = first.bytesAhead() > 0 ? first : second;
    const qint64 lines = sample.linesAhead();
    return lines > 0 ? (first.size() + second.size()) * lines / sample.bytesAhead() * 9 / 8 : 0;
}

} // namespace

bool ArchiveCleanupListMerge::removeDuplicateRecords(const QString &first, const QString &second,
                                                     const QString &destination, QString *error)
{
    LineReader readers[2];
    if (!readers[0].openChecked(first, error) || !readers[1].openChecked(second, error)
        || !readers[0].readAhead(error) || !readers[1].readAhead(error))
        return false;
    LineWriter out(destination);
    if (!out.open(error))
        return false;
    SeenLines seen(estimatedLines(readers[0], readers[1]));
    for (LineReader &reader : readers) {
        // A line seen before is skipped; a failed write stops the read.
        const bool read =
            reader.forEachLine([&](QByteArrayView line) { return !seen.insert(line) || out.write(line, error); }, error);
        if (!read) {
            out.cancel();
            return false;
        }
    }
    return out.commit(error);
}

bool ArchiveCleanupListMerge::copyList(const QString &source, const QString &destination, QString *error)
{
    LineReader reader;
    if (!reader.openChecked(source, error))
        return false;
    LineWriter out(destination);
    if (!out.open(error))
        return false;
    if (!reader.forEachLine([&](QByteArrayView line) { return out.write(line, error); }, error)) {
        out.cancel();
        return false;
    }
    return out.commit(error);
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
