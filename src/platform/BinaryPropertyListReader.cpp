/*
 * Decodes a binary property list into Qt values. The trailer at the end gives the field widths,
 * the object count, the top object and the place of the offset table; decoding starts at the top
 * object and follows references through that table, recursing into containers. Offsets and lengths
 * are checked against the bytes available before they are used, and depth, cycles and total
 * expansion are bounded. The first failure is kept in the reader, makes further decoding return at
 * once, and turns the whole result into an invalid value.
 */
#include "platform/BinaryPropertyListReader.h"

#include "platform/PlistUid.h"
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

#include <cmath>
#include <cstring>

namespace platform {

namespace {

constexpr char kMagic[] = "bplist00";
constexpr qsizetype kMagicSize = 8;
constexpr qsizetype kTrailerSize = 32;
// Every node needs at least one byte of the file (its object or the
// reference to it) unless containers are shared; this leaves room for a
// little sharing and none for a file that doubles itself level by level.
constexpr quint64 kNodesPerByte = 4;
// Dates beyond this many seconds from the epoch are not dates anyone wrote.
constexpr double kMaxDateSeconds = 1e12;

// The high four bits of an object's first byte. The low four carry a size or a value, so 0x53 is
// an ASCII string of three characters.
enum Marker : uchar {
    kSimple = 0x0,
    kInteger = 0x1,
    kReal = 0x2,
    kDate = 0x3,
    kData = 0x4,
    kAsciiString = 0x5,
    kUtf16String = 0x6,
    kUid = 0x8,
    kArray = 0xA,
    kSet = 0xC,
    kDictionary = 0xD,
};

class Reader {
public:
    // Keeps a bare pointer into data, so the array must outlive the reader.
    explicit Reader(const QByteArray &data)
        : bytes(reinterpret_cast<const uchar *>(data.constData())), size(quint64(data.size())),
          budget(quint64(data.size()) * kNodesPerByte)
    {
    }

    QString error;

    QVariant run()
    {
        if (!readTrailer())
            return {};
        return decode(top, 0);
    }

private:
    const uchar *bytes;
    const quint64 size;
    // For a 100-byte file at most 400 objects are decoded, counting a shared object each time it
    // is reached.
    const quint64 budget;
    quint64 nodes = 0;
    int offsetSize = 0;
    int referenceSize = 0;
    quint64 objectCount = 0;
    quint64 top = 0;
    quint64 tableOffset = 0; // objects end where the offset table starts
    QSet<quint64> open;      // containers on the path from the root

    QVariant fail(const QString &text)
    {
        // The first reason stays: callers further out may add a vaguer one on the way back.
        if (error.isEmpty())
            error = text;
        return {};
    }

    bool stop(const QString &text)
    {
        fail(text);
        return false;
    }

    // A big-endian unsigned number of 1 to 8 bytes inside [from, end).
    bool number(quint64 from, int width, quint64 end, quint64 &out) const
    {
        // from is compared with end first, or the unsigned difference would wrap. The bytes 01 2C
        // with width 2 give 1 * 256 + 44 = 300.
        if (width < 1 || width > 8 || from > end || end - from < quint64(width))
            return false;
        out = 0;
        for (int i = 0; i < width; ++i)
            out = (out << 8) | bytes[from + quint64(i)];
        return true;
    }

    bool readTrailer()
    {
        // At least 42 bytes: the header, one object byte, one offset entry of one byte, and the
        // trailer.
        if (size < quint64(kMagicSize + 2 + kTrailerSize))
            return stop(QStringLiteral("too short"));
        const quint64 trailer = size - kTrailerSize;
        offsetSize = bytes[trailer + 6];
        referenceSize = bytes[trailer + 7];
        number(trailer + 8, 8, size, objectCount);
        number(trailer + 16, 8, size, top);
        number(trailer + 24, 8, size, tableOffset);
        if (offsetSize < 1 || offsetSize > 8 || referenceSize < 1 || referenceSize > 8)
            return stop(QStringLiteral("bad offset or reference size"));
        if (objectCount == 0 || top >= objectCount)
            return stop(QStringLiteral("no top object"));
        // Divided rather than multiplied, so that a huge count cannot overflow: 10 table bytes
        // with 2-byte offsets hold at most 5 objects. After this, an index below objectCount has
        // its entry inside the table.
        if (tableOffset <= quint64(kMagicSize) || tableOffset >= trailer
            || objectCount > (trailer - tableOffset) / quint64(offsetSize))
            return stop(QStringLiteral("offset table outside the file"));
        return true;
    }

    bool objectOffset(quint64 index, quint64 &offset)
    {
        if (index >= objectCount)
            return stop(QStringLiteral("reference out of range"));
        number(tableOffset + index * quint64(offsetSize), offsetSize, size - kTrailerSize, offset);
        // Objects lie between the header and the table, so an offset into the table or the trailer
        // is refused.
        if (offset < quint64(kMagicSize) || offset >= tableOffset)
            return stop(QStringLiteral("object offset out of range"));
        return true;
    }

    // The element count of a container, string or data object; `start` is
    // moved to its first content byte.
    bool length(quint64 offset, quint64 &start, quint64 &count)
    {
        const uchar info = bytes[offset] & 0x0f;
        start = offset + 1;
        // Counts up to 14 fit in the marker; 15 says that an integer object with the count
        // follows. For 5F 10 14 the width is 1, the count 20, and start ends at offset + 3.
        if (info != 0x0f) {
            count = info;
            return true;
        }
        if (start >= tableOffset || (bytes[start] >> 4) != kInteger || (bytes[start] & 0x0f) > 3)
            return stop(QStringLiteral("bad length"));
        const int width = 1 << (bytes[start] & 0x0f);
        if (!number(start + 1, width, tableOffset, count))
            return stop(QStringLiteral("length outside the file"));
        start += 1 + quint64(width);
        return true;
    }

    // Whether `count` items of `width` bytes fit between start and the table.
    bool fits(quint64 start, quint64 count, quint64 width)
    {
        // Compared by division because count comes from the file and count * width could overflow.
        if (start <= tableOffset && count <= (tableOffset - start) / width)
            return true;
        return stop(QStringLiteral("an object runs past its end"));
    }

    QVariant decode(quint64 index, int depth)
    {
        if (!error.isEmpty())
            return {};
        if (depth > PropertyList::kMaxDepth)
            return fail(QStringLiteral("nesting too deep"));
        // Counted per visit, not per object: sharing is allowed, but nested containers that each
        // refer twice to the next would double the work at every level.
        if (++nodes > budget)
            return fail(QStringLiteral("shared objects expand far beyond the file"));
        quint64 offset = 0;
        if (!objectOffset(index, offset))
            return {};
        const uchar info = bytes[offset] & 0x0f;
        switch (bytes[offset] >> 4) {
        case kSimple:
            if (info == 0x8 || info == 0x9)
                return info == 0x9;
            return fail(QStringLiteral("unsupported simple object"));
        case kInteger:
            return integer(offset, info);
        case kReal:
            return real(offset, info);
        case kDate:
            return date(offset, info);
        case kData:
        case kAsciiString:
        case kUtf16String:
            return bytesOrText(offset);
        case kUid: {
            quint64 value = 0;
            // A marker of 0x80 is followed by one byte, 0x81 by two; number refuses more than
            // eight.
            if (!number(offset + 1, info + 1, tableOffset, value))
                return fail(QStringLiteral("bad reference object"));
            return QVariant::fromValue(PlistUid{value});
        }
        // Sets come out as plain lists, just like arrays.
        case kArray:
        case kSet:
        case kDictionary:
            return container(index, offset, depth);
        default:
            return fail(QStringLiteral("unknown object type"));
        }
    }

    QVariant integer(quint64 offset, uchar info)
    {
        if (info > 4)
            return fail(QStringLiteral("bad integer"));
        // The size is a power of two: info 0 to 4 means 1, 2, 4, 8 or 16 bytes.
        const int width = 1 << info;
        // Sixteen-byte integers carry their value in the low eight bytes.
        const quint64 from = offset + 1 + quint64(width > 8 ? width - 8 : 0);
        // Shorter integers are read as unsigned, so a single byte FF is 255; only the full eight
        // bytes can come out negative.
        quint64 value = 0;
        if (!fits(offset + 1, 1, quint64(width)) || !number(from, qMin(width, 8), tableOffset, value))
            return fail(QStringLiteral("bad integer"));
        // Negative integers are stored in two's complement.
        return qlonglong(static_cast<qint64>(value));
    }

    bool floating(quint64 offset, uchar info, double &out)
    {
        quint64 raw = 0;
        if (info == 2 && number(offset + 1, 4, tableOffset, raw)) {
            // Narrowed to four bytes first, so that memcpy copies the right half on a machine of
            // either byte order.
            const quint32 narrow = quint32(raw);
            float value = 0;
            std::memcpy(&value, &narrow, sizeof value);
            out = value;
            return true;
        }
        if (info == 3 && number(offset + 1, 8, tableOffset, raw)) {
            std::memcpy(&out, &raw, sizeof out);
            return true;
        }
        return false;
    }

    QVariant real(quint64 offset, uchar info)
    {
        double value = 0;
        if (!floating(offset, info, value))
            return fail(QStringLiteral("bad real"));
        return value;
    }

    QVariant date(quint64 offset, uchar info)
    {
        double seconds = 0;
        // Checked before the conversion: llround has no usable result for NaN or infinity, while
        // 1e12 seconds, as 1e15 milliseconds, still fit in 64 bits.
        if (info != 3 || !floating(offset, info, seconds) || !std::isfinite(seconds)
            || std::fabs(seconds) > kMaxDateSeconds)
            return fail(QStringLiteral("bad date"));
        const qint64 msecs = std::llround(seconds * 1000.0) + PropertyList::kEpochOffset * 1000;
        return QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc());
    }

    QVariant bytesOrText(quint64 offset)
    {
        const uchar type = bytes[offset] >> 4;
        quint64 start = 0;
        quint64 count = 0;
        // The count of a UTF-16 string is in 16-bit units, not in bytes or characters.
        const quint64 width = type == kUtf16String ? 2 : 1;
        if (!length(offset, start, count) || !fits(start, count, width))
            return {};
        const char *begin = reinterpret_cast<const char *>(bytes + start);
        if (type == kData)
            return QByteArray(begin, qsizetype(count));
        if (type == kAsciiString) {
            if (std::memchr(begin, 0, count))
                return fail(QStringLiteral("a string holds a NUL character"));
            return QString::fromUtf8(begin, qsizetype(count));
        }
        // Left unfilled because the loop sets each unit or gives up; a surrogate pair simply
        // passes as two units.
        QString text(qsizetype(count), Qt::Uninitialized);
        for (quint64 i = 0; i < count; ++i) {
            const char16_t unit = char16_t((bytes[start + 2 * i] << 8) | bytes[start + 2 * i + 1]);
            if (unit == 0)
                return fail(QStringLiteral("a string holds a NUL character"));
            text[qsizetype(i)] = QChar(unit);
        }
        return text;
    }

    bool reference(quint64 at, quint64 &index)
    {
        return number(at, referenceSize, tableOffset, index)
            || stop(QStringLiteral("a reference runs past its end"));
    }

    QVariant container(quint64 index, quint64 offset, int depth)
    {
        const bool dictionary = (bytes[offset] >> 4) == kDictionary;
        quint64 start = 0;
        quint64 count = 0;
        // A dictionary holds a key and a value reference per member.
        if (!length(offset, start, count) || !fits(start, count, quint64(referenceSize) * (dictionary ? 2 : 1)))
            return {};
        // Only a container still being decoded counts as a cycle. Its index is taken out again
        // afterwards, so two siblings may refer to the same container.
        if (open.contains(index))
            return fail(QStringLiteral("a container contains itself"));
        open.insert(index);
        const QVariant result = dictionary ? members(start, count, depth) : elements(start, count, depth);
        open.remove(index);
        return error.isEmpty() ? result : QVariant();
    }

    QVariant elements(quint64 start, quint64 count, int depth)
    {
        QVariantList list;
        // count has passed fits by now, so the reservation cannot exceed the number of reference
        // bytes in the file.
        list.reserve(qsizetype(count));
        for (quint64 i = 0; i < count && error.isEmpty(); ++i) {
            quint64 child = 0;
            if (reference(start + i * quint64(referenceSize), child))
                list.append(decode(child, depth + 1));
        }
        return list;
    }

    QVariant members(quint64 start, quint64 count, int depth)
    {
        QVariantMap map;
        // All key references come first, then all values: with three members and 1-byte
        // references, keys are at start to start + 2 and values at start + 3 to start + 5.
        const quint64 values = start + count * quint64(referenceSize);
        for (quint64 i = 0; i < count && error.isEmpty(); ++i) {
            quint64 keyIndex = 0;
            quint64 valueIndex = 0;
            if (!reference(start + i * quint64(referenceSize), keyIndex)
                || !reference(values + i * quint64(referenceSize), valueIndex))
                break;
            const QVariant key = decode(keyIndex, depth + 1);
            if (error.isEmpty() && key.typeId() != QMetaType::QString)
                return fail(QStringLiteral("a dictionary key that is not a string"));
            const QVariant value = decode(valueIndex, depth + 1);
            // A repeated key keeps its last value, and the map orders members by key, not as in
            // the file.
            map.insert(key.toString(), value);
        }
        return map;
    }
};

} // namespace

bool BinaryPropertyListReader::isBinary(const QByteArray &data)
{
    return data.startsWith(QByteArrayView(kMagic, kMagicSize));
}

QVariant BinaryPropertyListReader::read(const QByteArray &data, QString *error)
{
    // Writes error only on failure; after a success it holds whatever the caller had in it.
    auto refuse = [error](const QString &why) {
        if (error)
            *error = QStringLiteral("malformed binary property list: %1").arg(why);
        return QVariant();
    };
    if (!isBinary(data))
        return refuse(QStringLiteral("no binary header"));
    Reader reader(data);
    const QVariant value = reader.run();
    if (!reader.error.isEmpty())
        return refuse(reader.error);
    return value;
}

} // namespace platform
