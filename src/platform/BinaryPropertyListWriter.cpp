/*
 * Encodes a QVariant tree as "bplist00" bytes in two passes. The first walks the value
 * recursively, encodes each scalar into a scratch buffer, gives equal encodings one index, and
 * records containers as runs of object indices. The second lays out header, objects, offset table
 * and trailer, which must wait because the width of a reference depends on the final object count.
 * The first failure is kept in the writer and stops the walk, so no partial file comes out. A
 * Writer serves one value, as its tables are not reset.
 */
#include "platform/BinaryPropertyListWriter.h"

#include "platform/OrderedDictionary.h"
#include "platform/PlistUid.h"
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QHash>

#include <cstring>
#include <limits>
#include <vector>

namespace platform {

namespace {

// The array also holds a terminating NUL, so it is appended with an explicit length of 8.
constexpr char kMagic[] = "bplist00";

// An object of the file: a scalar is a slice of the encoded scalars, a
// container the slice of `references` naming its children (a dictionary's
// keys first, then its values).
struct Object {
    enum Kind : quint8 { Scalar, Array, Dictionary };
    Kind kind = Scalar;
    // Counts bytes of the encoded scalars for a scalar, entries of `references` for a container.
    qsizetype begin = 0;
    // For a dictionary this counts pairs, so its slice of `references` is twice as long.
    qsizetype length = 0;
};

// Width 2 and value 0x1234 give shifts 8 and 0, hence bytes 12 34. Bits above the width are
// dropped silently, so callers choose the width with widthFor.
void appendBigEndian(QByteArray &out, quint64 value, int width)
{
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

// Only powers of two are returned, because integer markers store the width as an exponent: 0x10000
// takes 4 bytes, not 3.
int widthFor(quint64 largest)
{
    if (largest <= 0xff)
        return 1;
    if (largest <= 0xffff)
        return 2;
    if (largest <= 0xffffffffULL)
        return 4;
    return 8;
}

int powerOfWidth(int width)
{
    return width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
}

// An integer object; 1, 2 and 4 bytes are unsigned, 8 bytes two's complement.
void appendInteger(QByteArray &out, qint64 value)
{
    // A negative value needs all 8 bytes: -1 in one byte would read back as 255. For 300 the width
    // is 2 and the object is 11 01 2c.
    const int width = value < 0 ? 8 : widthFor(quint64(value));
    out.append(char(0x10 | powerOfWidth(width)));
    appendBigEndian(out, quint64(value), width);
}

void appendUnsigned(QByteArray &out, quint64 value)
{
    // Values within the signed range take the signed path, so 5 held as unsigned encodes exactly
    // like 5 held as signed and shares its object.
    if (value <= quint64(std::numeric_limits<qint64>::max())) {
        appendInteger(out, qint64(value));
        return;
    }
    // Beyond the signed range: the sixteen-byte form, value in the low half.
    out.append(char(0x14));
    // The zero high half keeps the sixteen-byte number positive even when the top bit of `value`
    // is set.
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, value, 8);
}

void appendMarkerWithCount(QByteArray &out, uchar type, quint64 count)
{
    // The low half of the marker holds counts 0 to 14; 15 there announces an integer object with
    // the real count. Fifteen bytes of data (type 4) thus start with 4f 10 0f.
    if (count < 0x0f) {
        out.append(char((type << 4) | count));
        return;
    }
    out.append(char((type << 4) | 0x0f));
    appendInteger(out, qint64(count));
}

void appendDouble(QByteArray &out, uchar marker, double value)
{
    quint64 raw = 0;
    // Copies the bit pattern, not the numeric value; the shifts in appendBigEndian then give the
    // same byte order on any host.
    std::memcpy(&raw, &value, sizeof raw);
    out.append(char(marker));
    appendBigEndian(out, raw, 8);
}

// Pure ASCII text takes one byte per character, anything else big-endian UTF-16. The count is in
// code units, not bytes: "é" becomes 61 00 e9, and a character outside the basic plane counts as
// two.
void appendString(QByteArray &out, const QString &text)
{
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype size = text.size();
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i)
        ascii = units[i] < 0x80;
    if (ascii) {
        appendMarkerWithCount(out, 0x5, quint64(size));
        const qsizetype at = out.size();
        out.resize(at + size);
        char *to = out.data() + at;
        for (qsizetype i = 0; i < size; ++i)
            to[i] = char(units[i]);
        return;
    }
    appendMarkerWithCount(out, 0x6, quint64(size));
    const qsizetype at = out.size();
    out.resize(at + 2 * size);
    char *to = out.data() + at;
    for (qsizetype i = 0; i < size; ++i) {
        to[2 * i] = char(units[i] >> 8);
        to[2 * i + 1] = char(units[i] & 0xff);
    }
}

class Writer {
public:
    // Empty means success so far, so each failure must bring a non-empty text.
    QString error;

    QByteArray run(const QVariant &root)
    {
        add(root, 0);
        if (!error.isEmpty())
            return {};
        return assemble();
    }

private:
    // An object's position here is the number by which containers refer to it, so entries are
    // never removed or reordered.
    std::vector<Object> objects;
    std::vector<quint64> references;
    QByteArray scalars;
    // Holds one scalar at a time: clear it, encode, then call internScratch before anything else
    // is added.
    QByteArray scratch;
    // Keyed by the whole encoding, marker included, so the integer 1, the real 1.0 and true stay
    // separate objects.
    QHash<QByteArray, quint64> scalarIndex;

    // The returned 0 only lets callers leave in one statement; it names no object, and run
    // discards everything once `error` is set.
    quint64 fail(const QString &text)
    {
        if (error.isEmpty())
            error = text;
        return 0;
    }

    // The index of the scalar now encoded in `scratch`, shared when an equal
    // one was written before.
    quint64 internScratch()
    {
        // The lookup borrows the bytes of `scratch` without copying. The insert below needs a deep
        // copy, since the next scalar overwrites that buffer.
        const auto found = scalarIndex.constFind(QByteArray::fromRawData(scratch.constData(), scratch.size()));
        if (found != scalarIndex.constEnd())
            return found.value();
        const quint64 index = objects.size();
        objects.push_back({Object::Scalar, scalars.size(), scratch.size()});
        scalars.append(scratch);
        scalarIndex.insert(QByteArray(scratch.constData(), scratch.size()), index);
        return index;
    }

    quint64 addString(const QString &text)
    {
        scratch.clear();
        appendString(scratch, text);
        return internScratch();
    }

    // Reserves the container's index before its children, so the root is
    // object 0 and every container precedes what it holds.
    template <typename Children>
    quint64 addContainer(Object::Kind kind, qsizetype count, Children &&children)
    {
        const quint64 index = objects.size();
        objects.push_back({kind, 0, 0});
        // Nested containers append to `references` while the children are added, so this
        // container's indices are gathered apart to keep its slice contiguous.
        std::vector<quint64> mine;
        mine.reserve(size_t(kind == Object::Dictionary ? 2 * count : count));
        children(mine);
        if (!error.isEmpty())
            return 0;
        // Indices 1, 2, 3, 4, meaning two key and value pairs, become 1, 3, 2, 4.
        if (kind == Object::Dictionary) {
            // Collected as key, value pairs; the file wants keys, then values.
            std::vector<quint64> ordered;
            ordered.reserve(mine.size());
            for (size_t i = 0; i < mine.size(); i += 2)
                ordered.push_back(mine[i]);
            for (size_t i = 1; i < mine.size(); i += 2)
                ordered.push_back(mine[i]);
            mine.swap(ordered);
        }
        // Taken only after the children are done: their push_back calls may reallocate `objects`
        // and would leave an earlier reference dangling.
        Object &object = objects[size_t(index)];
        object.begin = qsizetype(references.size());
        object.length = kind == Object::Dictionary ? qsizetype(mine.size() / 2) : qsizetype(mine.size());
        references.insert(references.end(), mine.begin(), mine.end());
        return index;
    }

    quint64 addMap(const QVariantMap &map, int depth)
    {
        return addContainer(Object::Dictionary, map.size(), [&](std::vector<quint64> &mine) {
            for (auto it = map.begin(); it != map.end() && error.isEmpty(); ++it) {
                mine.push_back(addString(it.key()));
                mine.push_back(add(it.value(), depth + 1));
            }
        });
    }

    quint64 add(const QVariant &value, int depth)
    {
        if (!error.isEmpty())
            return 0;
        // The root is at depth 0 and scalars count as a level too. The check also bounds the
        // recursion itself.
        if (depth > PropertyList::kMaxDepth)
            return fail(QStringLiteral("nesting too deep"));
        const int type = value.typeId();
        // The ids of PlistUid and OrderedDictionary are assigned at run time, so they are compared
        // here and cannot be case labels below.
        if (type == qMetaTypeId<PlistUid>()) {
            const quint64 uid = value.value<PlistUid>().value;
            const int width = widthFor(uid);
            scratch.clear();
            // The low half is the width minus one, not the exponent integers use: 300 gives 81 01
            // 2c.
            scratch.append(char(0x80 | (width - 1)));
            appendBigEndian(scratch, uid, width);
            return internScratch();
        }
        if (type == qMetaTypeId<OrderedDictionary>()) {
            const OrderedDictionary dictionary = value.value<OrderedDictionary>();
            return addContainer(Object::Dictionary, qsizetype(dictionary.entries.size()),
                                [&](std::vector<quint64> &mine) {
                                    for (const auto &[key, member] : dictionary.entries) {
                                        if (!error.isEmpty())
                                            break;
                                        mine.push_back(addString(key));
                                        mine.push_back(add(member, depth + 1));
                                    }
                                });
        }
        switch (type) {
        case QMetaType::QVariantMap:
            return addMap(value.toMap(), depth);
        case QMetaType::QVariantHash: {
            // A hash has no fixed iteration order; sorting its keys first makes equal hashes give
            // equal bytes.
            QVariantMap sorted;
            const QVariantHash hash = value.toHash();
            for (auto it = hash.begin(); it != hash.end(); ++it)
                sorted.insert(it.key(), it.value());
            return addMap(sorted, depth);
        }
        case QMetaType::QVariantList:
        case QMetaType::QStringList: {
            const QVariantList list = value.toList();
            return addContainer(Object::Array, list.size(), [&](std::vector<quint64> &mine) {
                for (const QVariant &element : list) {
                    if (!error.isEmpty())
                        break;
                    mine.push_back(add(element, depth + 1));
                }
            });
        }
        case QMetaType::QString:
            return addString(value.toString());
        case QMetaType::Bool:
            scratch.clear();
            // The marker byte is the whole object; no payload follows.
            scratch.append(char(value.toBool() ? 0x09 : 0x08));
            return internScratch();
        case QMetaType::Int:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Char:
        case QMetaType::SChar:
            scratch.clear();
            appendInteger(scratch, value.toLongLong());
            return internScratch();
        case QMetaType::UInt:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::UChar:
            scratch.clear();
            appendUnsigned(scratch, value.toULongLong());
            return internScratch();
        case QMetaType::Double:
        case QMetaType::Float:
            scratch.clear();
            // A float is widened to double, so 0.5 of either type shares one object.
            appendDouble(scratch, 0x23, value.toDouble());
            return internScratch();
        case QMetaType::QDateTime:
        case QMetaType::QDate: {
            // kEpochOffset is in seconds, hence the factor 1000. The upper bound below is
            // exclusive, so 2147483647.999 seconds still passes and 2147483648 does not.
            const qint64 msecs = value.toDateTime().toMSecsSinceEpoch() - PropertyList::kEpochOffset * 1000;
            // The range other writers of the form accept: whole seconds in 32 bits.
            if (msecs < qint64(std::numeric_limits<int32_t>::min()) * 1000
                || msecs >= (qint64(std::numeric_limits<int32_t>::max()) + 1) * 1000)
                return fail(QStringLiteral("date out of range"));
            scratch.clear();
            // Milliseconds survive as a fraction: 1500 becomes 1.5 seconds.
            appendDouble(scratch, 0x33, double(msecs) / 1000.0);
            return internScratch();
        }
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            scratch.clear();
            appendMarkerWithCount(scratch, 0x4, quint64(bytes.size()));
            scratch.append(bytes);
            return internScratch();
        }
        // An invalid QVariant lands here as well; it has no type name, so the text says "nil". One
        // such value anywhere in the tree refuses the whole write.
        default:
            return fail(QStringLiteral("a value of type %1 has no property-list form")
                            .arg(QString::fromLatin1(value.typeName() ? value.typeName() : "nil")));
        }
    }

    QByteArray assemble() const
    {
        const quint64 count = objects.size();
        // The count is at least 1, as the root was added, so the subtraction cannot wrap. The
        // largest index decides, not the count: 256 objects still fit one-byte references.
        const int referenceWidth = widthFor(count - 1);
        QByteArray out;
        // An estimate that only saves reallocations; the layout doesn't depend on it.
        out.reserve(qsizetype(8 + scalars.size() + references.size() * size_t(referenceWidth)
                              + objects.size() * 12 + 32));
        out.append(kMagic, 8);
        std::vector<quint64> offsets;
        offsets.reserve(objects.size());
        for (const Object &object : objects) {
            // Offsets are noted in object order, since a reference is used as the position in the
            // offset table.
            offsets.push_back(quint64(out.size()));
            if (object.kind == Object::Scalar) {
                out.append(scalars.constData() + object.begin, object.length);
                continue;
            }
            const bool dictionary = object.kind == Object::Dictionary;
            appendMarkerWithCount(out, dictionary ? 0xD : 0xA, quint64(object.length));
            const qsizetype total = dictionary ? 2 * object.length : object.length;
            for (qsizetype i = 0; i < total; ++i)
                appendBigEndian(out, references[size_t(object.begin + i)], referenceWidth);
        }
        const quint64 tableOffset = quint64(out.size());
        // The table starts after the last object, so a width that holds its offset holds each
        // object's offset too.
        const int offsetWidth = widthFor(tableOffset);
        for (const quint64 offset : offsets)
            appendBigEndian(out, offset, offsetWidth);
        // Trailer: five unused bytes, the sort version, the two widths, the
        // object count, the top object and where the offset table starts.
        out.append(6, '\0');
        out.append(char(offsetWidth));
        out.append(char(referenceWidth));
        // Three eight-byte fields after the eight single bytes make the trailer 32 bytes, which
        // readers find by counting back from the end of the file.
        appendBigEndian(out, count, 8);
        // The top object is 0 because run adds the root first, be it scalar or container.
        appendBigEndian(out, 0, 8);
        appendBigEndian(out, tableOffset, 8);
        return out;
    }
};

} // namespace

// `error` is written only on failure, so a text left from an earlier call stays after a success;
// empty data is the sign of failure.
QByteArray BinaryPropertyListWriter::write(const QVariant &value, QString *error)
{
    Writer writer;
    QByteArray data = writer.run(value);
    if (!writer.error.isEmpty()) {
        if (error)
            *error = writer.error;
        return {};
    }
    return data;
}

} // namespace platform
