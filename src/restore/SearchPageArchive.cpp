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

#include <cstring>

namespace {

constexpr char kMagic[] = "OVSPAGE1";
constexpr qsizetype kMagicSize = sizeof kMagic - 1;
// Flag byte, check state, four text counts, two type bytes: the least a row takes.
constexpr qsizetype kLeastRowSize = 1 + 8 + 4 * 4 + 2;

enum Flag : quint8 { IsAFile = 1, CanBackup = 2 };
enum ValueType : quint8 { NoValue = 0, Text = 1, Integer = 2, Date = 3 };

class Writer {
public:
    explicit Writer(qsizetype expected) { mOut.reserve(expected); }

    void bytes(const void *data, qsizetype size) { mOut.append(static_cast<const char *>(data), size); }

    template <typename T>
    void number(T value)
    {
        const T little = qToLittleEndian(value);
        bytes(&little, sizeof little);
    }

    void text(const QString &value)
    {
        if (value.isNull()) {
            number<qint32>(-1);
            return;
        }
        number<qint32>(qint32(value.size()));
        const qsizetype at = mOut.size();
        mOut.resize(at + 2 * value.size());
        qToLittleEndian<quint16>(value.utf16(), value.size(), mOut.data() + at);
    }

    void value(const QVariant &value)
    {
        const int type = value.typeId();
        if (!value.isValid()) {
            number<quint8>(NoValue);
        } else if (type == QMetaType::QDateTime || type == QMetaType::QDate) {
            number<quint8>(Date);
            number<qint64>(value.toDateTime().toMSecsSinceEpoch());
        } else if (type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::ULongLong
                   || type == QMetaType::UInt) {
            number<quint8>(Integer);
            number<qint64>(value.toLongLong());
        } else {
            number<quint8>(Text);
            text(value.toString());
        }
    }

    QByteArray take() { return std::move(mOut); }

private:
    QByteArray mOut;
};

// Reads within the data only; the first step past its end or a value out of
// its range spoils the whole read.
class Reader {
public:
    explicit Reader(const QByteArray &data) : mAt(data.constData()), mEnd(data.constData() + data.size()) {}

    bool ok() const { return mOk; }
    qsizetype left() const { return mEnd - mAt; }

    bool skip(const char *expected, qsizetype size)
    {
        if (!take(size) || std::memcmp(mAt - size, expected, size_t(size)) != 0)
            mOk = false;
        return mOk;
    }

    template <typename T>
    T number()
    {
        if (!take(sizeof(T)))
            return T();
        return qFromLittleEndian<T>(mAt - sizeof(T));
    }

    QString text()
    {
        const qint32 size = number<qint32>();
        if (size == -1 || !mOk)
            return QString();
        if (size < 0 || !take(2 * qsizetype(size))) {
            mOk = false;
            return QString();
        }
        QString value(size, Qt::Uninitialized);
        qFromLittleEndian<quint16>(mAt - 2 * qsizetype(size), size, value.data());
        return value;
    }

    QVariant value()
    {
        switch (number<quint8>()) {
        case NoValue:
            return {};
        case Text:
            return text();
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
    page.refId = qint32(root.firstKey().toLongLong());
    return page;
}

} // namespace

QByteArray SearchPageArchive::encode(qint32 refId, const QList<FileSystemNode> &rows)
{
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
    if (data.startsWith("bplist"))
        return decodeKeyedArchive(data);
    Page page;
    Reader in(data);
    if (!in.skip(kMagic, kMagicSize))
        return page;
    const qint32 refId = in.number<qint32>();
    const quint32 count = in.number<quint32>();
    if (!in.ok() || qsizetype(count) > in.left() / kLeastRowSize)
        return page;
    QList<FileSystemNode> rows;
    rows.reserve(count);
    for (quint32 i = 0; i < count && in.ok(); ++i) {
        FileSystemNode row;
        const quint8 flags = in.number<quint8>();
        row.setIsAFile(flags & IsAFile);
        row.setCanBackup(flags & CanBackup);
        row.setCheckBoxState(in.number<qint64>());
        row.setFullPath(in.text());
        row.setRelativePath(in.text());
        row.setFileSize(in.text());
        row.setFileVersion(in.text());
        row.setModificationDate(in.value());
        row.setSizeInBytes(in.value());
        rows.append(std::move(row));
    }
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
    waitForWrites();
}

void SearchPageArchive::write(ZarnSearchController *engine, int index, qint32 refId, const QList<FileSystemNode> &rows)
{
    if (engine->mTempSearchFolder().isEmpty())
        engine->createTempSearchFolder();
    const QString path = engine->getAbsFileNameFromIndex(index);
    const QByteArray bytes = encode(refId, rows);
    quint64 write = 0;
    {
        QMutexLocker locker(&mLock);
        write = ++mWrites;
        mPending.insert(path, Pending{write, bytes});
    }
    auto job = [this, path, bytes, write] {
        QString error;
        if (!platform::AtomicFile::writeUnsynced(path, bytes, platform::FileAccess::Secret, &error))
            HCLogger::logAppInterfaceTrace(QStringLiteral("Search page not archived: %1").arg(error));
        QMutexLocker locker(&mLock);
        // A later page of the same path stays until its own write ends.
        const auto found = mPending.constFind(path);
        if (found != mPending.constEnd() && found->write == write)
            mPending.erase(found);
    };
    mWriter.start(std::move(job));
}

bool SearchPageArchive::waitForWrites(int msecs)
{
    return mWriter.waitForDone(msecs);
}

std::optional<SearchPageArchive::Page> SearchPageArchive::read(const ZarnSearchController *engine, int index) const
{
    const QString path = engine->getAbsFileNameFromIndex(index);
    QByteArray pending;
    {
        QMutexLocker locker(&mLock);
        const auto found = mPending.constFind(path);
        if (found != mPending.constEnd())
            pending = found->bytes;
    }
    if (!pending.isNull())
        return decode(pending);
    const platform::SharedFiles::Contents file = platform::SharedFiles::read(path, platform::PropertyList::kMaxFileSize);
    if (file.status == platform::SharedFiles::Contents::Missing)
        return std::nullopt;
    if (file.status != platform::SharedFiles::Contents::Read)
        return Page{};
    return decode(file.bytes);
}
