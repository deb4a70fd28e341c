/*
 * Turns a page of search rows into a flat byte form and back, and keeps such pages in files
 * written on a background thread. A page given to write enters a table of pending pages; a job
 * then encodes it, writes the file and removes the entry. Reading looks in that table first and at
 * the file after. Encoding fills one growing buffer, while decoding moves a bounded cursor that
 * stays failed after its first bad step, so a flat page comes out whole or without rows. Encoder
 * and decoder must handle the fields in the same order.
 */
#include "restore/SearchPageArchive.h"

#include "foundation/log/HCLogger.h"
#include "platform/AtomicFile.h"
#include "platform/KeyedArchive.h"
#include "platform/PropertyList.h"
#include "platform/SharedFiles.h"
#include "storage/operations/ZarnSearchController.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kMagic[] = "OVSPAGE1";
// sizeof counts the closing zero too, which is not stored: 9 - 1 = 8 bytes.
constexpr qsizetype kMagicSize = sizeof kMagic - 1;
// Flag byte, check state, four text counts, two type bytes: the least a row takes.
constexpr qsizetype kLeastRowSize = 1 + 8 + 4 * 4 + 2;

// The flags are bits and combine: a file that can be backed up is stored as 1 | 2 = 3.
enum Flag : quint8 { IsAFile = 1, CanBackup = 2 };
enum ValueType : quint8 { NoValue = 0, Text = 1, Integer = 2, Date = 3 };

// Writes into room made ahead, a page at a time rather than a field: an
// append of a few bytes costs more than the bytes.
class Writer {
public:
    // The buffer starts uninitialized: only its first mUsed bytes hold data, and take() cuts off
    // the rest.
    explicit Writer(qsizetype expected) : mOut(expected, Qt::Uninitialized), mData(mOut.data()) {}

    void bytes(const void *data, qsizetype size) { std::memcpy(room(size), data, size_t(size)); }

    template <typename T>
    void number(T value)
    {
        qToLittleEndian(value, room(sizeof value));
    }

    // A null text is stored as the count -1 and an empty one as 0, so the two stay apart when read
    // back.
    void text(const QString &value)
    {
        if (value.isNull()) {
            number<qint32>(-1);
            return;
        }
        number<qint32>(qint32(value.size()));
        qToLittleEndian<quint16>(value.constData(), value.size(), room(2 * value.size()));
    }

    // Integers widen to 64 bits and dates become milliseconds since the epoch, so an int reads
    // back as a qint64 and a QDate as a UTC QDateTime. A type without a branch of its own is kept
    // as its text.
    void value(const QVariant &value)
    {
        const int type = value.typeId();
        if (!value.isValid()) {
            number<quint8>(NoValue);
        } else if (type == QMetaType::QString) {
            number<quint8>(Text);
            text(*static_cast<const QString *>(value.constData()));
        } else if (type == QMetaType::LongLong) {
            number<quint8>(Integer);
            number<qint64>(*static_cast<const qlonglong *>(value.constData()));
        } else if (type == QMetaType::QDateTime || type == QMetaType::QDate) {
            number<quint8>(Date);
            number<qint64>(value.toDateTime().toMSecsSinceEpoch());
        } else if (type == QMetaType::Int || type == QMetaType::ULongLong || type == QMetaType::UInt) {
            number<quint8>(Integer);
            number<qint64>(value.toLongLong());
        } else {
            number<quint8>(Text);
            text(value.toString());
        }
    }

    // Moves the buffer out, so the writer must not be used afterwards.
    QByteArray take()
    {
        mOut.truncate(mUsed);
        return std::move(mOut);
    }

private:
    char *room(qsizetype size)
    {
        if (mOut.size() - mUsed < size) {
            // With 100 bytes made, 90 used and 20 wanted, the new size is max(200, 110) = 200. The
            // second term serves a field too long for the doubled buffer.
            mOut.resize(std::max(2 * mOut.size(), mUsed + size));
            // The resize may move the bytes. For the same reason a pointer returned by room() is
            // good only until the next call.
            mData = mOut.data();
        }
        char *at = mData + mUsed;
        mUsed += size;
        return at;
    }

    QByteArray mOut;
    char *mData;
    qsizetype mUsed = 0;
};

// Reads within the data only; the first step past its end or a value out of
// its range spoils the whole read.
class Reader {
public:
    // Points into the data without owning it: the array must outlive the reader unchanged.
    explicit Reader(const QByteArray &data) : mAt(data.constData()), mEnd(data.constData() + data.size()) {}

    bool ok() const { return mOk; }
    qsizetype left() const { return mEnd - mAt; }

    bool skip(const char *expected, qsizetype size)
    {
        // take() has already moved past the bytes, so the comparison looks back by their size.
        if (!take(size) || std::memcmp(mAt - size, expected, size_t(size)) != 0)
            mOk = false;
        return mOk;
    }

    template <typename T>
    T number()
    {
        // A failed read gives zero, which is also a valid number; ok() tells the two apart.
        if (!take(sizeof(T)))
            return T();
        return qFromLittleEndian<T>(mAt - sizeof(T));
    }

    // A text equal to the one before in its column (rows share versions,
    // dates and sizes) shares its storage instead of taking its own.
    QString text(const QString &before = QString())
    {
        const qint32 size = number<qint32>();
        if (size == -1 || !mOk)
            return QString();
        // take() checks only the upper bound, so a negative count has to be caught before it.
        if (size < 0 || !take(2 * qsizetype(size))) {
            mOk = false;
            return QString();
        }
        const char *units = mAt - 2 * qsizetype(size);
        // The stored units can be compared byte for byte with a QString only where the host is
        // little-endian too.
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            if (!before.isNull() && before.size() == size
                && std::memcmp(before.constData(), units, 2 * size_t(size)) == 0)
                return before;
        }
        QString value(size, Qt::Uninitialized);
        qFromLittleEndian<quint16>(units, size, value.data());
        return value;
    }

    QVariant value(const QVariant &before = QVariant())
    {
        switch (number<quint8>()) {
        case NoValue:
            return {};
        case Text:
            return text(before.typeId() == QMetaType::QString ? *static_cast<const QString *>(before.constData())
                                                               : QString());
        case Integer:
            return number<qint64>();
        case Date:
            return QDateTime::fromMSecsSinceEpoch(number<qint64>(), QTimeZone::utc());
        default:
            mOk = false;
            return {};
        }
    }

private:
    bool take(qsizetype size)
    {
        // On failure the cursor stays where it is and mOk remains false, so later steps fail as
        // well.
        if (!mOk || size > mEnd - mAt) {
            mOk = false;
            return false;
        }
        mAt += size;
        return true;
    }

    const char *mAt;
    const char *mEnd;
    bool mOk = true;
};

// A page in the keyed-archive form: {"<identifier>": [rows]} under "search".
SearchPageArchive::Page decodeKeyedArchive(const QByteArray &data)
{
    SearchPageArchive::Page page;
    const QVariantMap root =
        platform::KeyedArchive::unarchive(data, {FileSystemNode::kClassName}, QStringLiteral("search")).toMap();
    if (root.isEmpty())
        return page;
    const QVariantList stored = root.first().toList();
    page.rows.reserve(stored.size());
    for (const QVariant &row : stored)
        page.rows.append(FileSystemNode::initWithCoder(row.value<platform::ArchivedObject>()));
    // The key belongs to the same first entry as the rows above. It is set last: a page returned
    // earlier has no identifier, which marks it as unreadable.
    page.refId = qint32(root.firstKey().toLongLong());
    return page;
}

} // namespace

QByteArray SearchPageArchive::encode(qint32 refId, const QList<FileSystemNode> &rows)
{
    // The 8 bytes are the identifier and the row count; 160 per row is an estimate. For 1000 rows
    // the buffer starts at 8 + 8 + 160000 bytes and grows if the texts need more.
    Writer out(kMagicSize + 8 + rows.size() * 160);
    out.bytes(kMagic, kMagicSize);
    out.number<qint32>(refId);
    out.number<quint32>(quint32(rows.size()));
    for (const FileSystemNode &row : rows) {
        out.number<quint8>(quint8((row.isAFile() ? IsAFile : 0) | (row.canBackup() ? CanBackup : 0)));
        out.number<qint64>(row.checkBoxState());
        out.text(row.fullPath());
        out.text(row.relativePath());
        out.text(row.fileSize());
        out.text(row.fileVersion());
        out.value(row.modificationDate());
        out.value(row.sizeInBytes());
    }
    return out.take();
}

SearchPageArchive::Page SearchPageArchive::decode(const QByteArray &data)
{
    // Binary property lists begin with these letters and the flat form with its magic, so the
    // first bytes choose the decoder.
    if (data.startsWith("bplist"))
        return decodeKeyedArchive(data);
    Page page;
    Reader in(data);
    if (!in.skip(kMagic, kMagicSize))
        return page;
    const qint32 refId = in.number<qint32>();
    const quint32 count = in.number<quint32>();
    // The count is checked before memory is reserved for it: with 270 bytes left, at most 270 / 27
    // = 10 rows are believed.
    if (!in.ok() || qsizetype(count) > in.left() / kLeastRowSize)
        return page;
    QList<FileSystemNode> rows;
    rows.reserve(count);
    const FileSystemNode none;
    for (quint32 i = 0; i < count && in.ok(); ++i) {
        // This refers into the list, so it is used only before the append that ends the turn.
        const FileSystemNode &before = rows.isEmpty() ? none : rows.constLast();
        FileSystemNode row;
        const quint8 flags = in.number<quint8>();
        row.setIsAFile(flags & IsAFile);
        row.setCanBackup(flags & CanBackup);
        row.setCheckBoxState(in.number<qint64>());
        row.setFullPath(in.text());
        row.setRelativePath(in.text());
        row.setFileSize(in.text(before.fileSize()));
        row.setFileVersion(in.text(before.fileVersion()));
        row.setModificationDate(in.value(before.modificationDate()));
        row.setSizeInBytes(in.value());
        rows.append(std::move(row));
    }
    // Bytes left after the last row spoil the page just as missing ones do.
    if (!in.ok() || in.left() != 0)
        return page;
    page.refId = refId;
    page.rows = std::move(rows);
    return page;
}

SearchPageArchive::SearchPageArchive()
{
    // One thread: the pages of one path land in the order they were given.
    mWriter.setMaxThreadCount(1);
}

SearchPageArchive::~SearchPageArchive()
{
    // The jobs use mPending and mLock, which are destroyed before the thread pool, so they must
    // end while those members still exist.
    waitForWrites();
}

void SearchPageArchive::write(ZarnSearchController *engine, int index, qint32 refId, const QList<FileSystemNode> &rows)
{
    if (engine->mTempSearchFolder().isEmpty())
        engine->createTempSearchFolder();
    // The path is worked out here, on the caller's thread; the job then needs nothing from the
    // engine.
    const QString path = engine->getAbsFileNameFromIndex(index);
    quint64 write = 0;
    {
        QMutexLocker locker(&mLock);
        write = ++mWrites;
        // Entered before the job starts, so a read straight after this call finds the page. A
        // pending page of the same path is replaced.
        mPending.insert(path, Pending{write, refId, rows});
    }
    // The rows are shared, not copied: the view replaces its list rather
    // than change it.
    auto job = [this, path, refId, rows, write] {
        const QByteArray bytes = encode(refId, rows);
        QString error;
        // Runs without the lock, so a slow disk does not hold up read(). A failure is only logged,
        // and the entry is still removed below.
        if (!platform::AtomicFile::writeUnsynced(path, bytes, platform::FileAccess::Secret, &error))
            HCLogger::logAppInterfaceTrace(QStringLiteral("Search page not archived: %1").arg(error));
        QMutexLocker locker(&mLock);
        // A later page of the same path stays until its own write ends.
        const auto found = mPending.constFind(path);
        // If writes 7 and 8 share a path, the end of 7 finds number 8 in the table and leaves it
        // for job 8 to remove.
        if (found != mPending.constEnd() && found->write == write)
            mPending.erase(found);
    };
    mWriter.start(std::move(job));
}

bool SearchPageArchive::waitForWrites(int msecs)
{
    // This waits for the jobs to end, whether or not their writes succeeded.
    return mWriter.waitForDone(msecs);
}

std::optional<SearchPageArchive::Page> SearchPageArchive::read(const ZarnSearchController *engine, int index) const
{
    const QString path = engine->getAbsFileNameFromIndex(index);
    std::optional<Pending> pending;
    {
        QMutexLocker locker(&mLock);
        // The table is asked before the file: a job removes its entry only after writing, so a
        // page is found in one place or the other. The copy lets the lock go before the encoding.
        const auto found = mPending.constFind(path);
        if (found != mPending.constEnd())
            pending = *found;
    }
    // In the form the file will have, so that a page reads the same
    // whether or not its file is written yet.
    if (pending)
        return decode(encode(pending->refId, pending->rows));
    const platform::SharedFiles::Contents file = platform::SharedFiles::read(path, platform::PropertyList::kMaxFileSize);
    if (file.status == platform::SharedFiles::Contents::Missing)
        return std::nullopt;
    // A file that exists but cannot be read gives a page without an identifier, unlike the empty
    // result for a missing one.
    if (file.status != platform::SharedFiles::Contents::Read)
        return Page{};
    return decode(file.bytes);
}
