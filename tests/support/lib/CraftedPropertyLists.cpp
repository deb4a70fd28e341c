/*
 * Builds binary property lists byte by byte, including shapes a normal writer would not produce.
 * The object builders return the bytes of single objects, which refer to each other by their
 * position in a list; file() lays that list out, notes where each object starts, and adds the
 * offset table and trailer. References are not checked, so the caller must keep indexes and
 * reference widths in agreement.
 */
#include "CraftedPropertyLists.h"

namespace CraftedPropertyLists {

namespace {

QByteArray bigEndian(quint64 value, int width)
{
    QByteArray out(width, '\0');
    for (int i = width - 1; i >= 0; --i, value >>= 8)
        out[i] = char(value & 0xff);
    return out;
}

// A marker with its count: in the low four bits, or 0xF and an integer.
QByteArray counted(quint8 type, quint64 count)
{
    // A count of 8 for type 5 gives the one byte 0x58; 20 gives 0x5F, then 0x13 and the count in
    // eight bytes.
    if (count < 15)
        return QByteArray(1, char((type << 4) | count));
    return QByteArray(1, char((type << 4) | 0x0f)) + char(0x13) + bigEndian(count, 8);
}

QByteArray references(const QList<quint64> &indexes, int width)
{
    QByteArray out;
    for (const quint64 index : indexes)
        out += bigEndian(index, width);
    return out;
}

int widthFor(quint64 largest)
{
    return largest < 0x100 ? 1 : largest < 0x10000 ? 2 : largest < 0x100000000ULL ? 4 : 8;
}

} // namespace

QByteArray object(quint8 marker, const QByteArray &content)
{
    return QByteArray(1, char(marker)) + content;
}

QByteArray asciiString(const QByteArray &text)
{
    return counted(0x5, quint64(text.size())) + text;
}

QByteArray utf16String(const QString &text)
{
    QByteArray out = counted(0x6, quint64(text.size()));
    for (const QChar unit : text)
        out += bigEndian(unit.unicode(), 2);
    return out;
}

QByteArray array(const QList<quint64> &indexes, int referenceSize)
{
    return counted(0xA, quint64(indexes.size())) + references(indexes, referenceSize);
}

QByteArray dictionary(const QList<quint64> &keys, const QList<quint64> &values, int referenceSize)
{
    return counted(0xD, quint64(keys.size())) + references(keys, referenceSize)
        + references(values, referenceSize);
}

QByteArray uid(quint8 value)
{
    return object(0x80, QByteArray(1, char(value)));
}

QByteArray file(const QList<QByteArray> &objects, quint64 top, int referenceSize)
{
    QByteArray out("bplist00");
    QList<quint64> offsets;
    for (const QByteArray &item : objects) {
        offsets.append(quint64(out.size()));
        out += item;
    }
    const quint64 table = quint64(out.size());
    // The table starts after the last object, so a width that holds its position holds each offset
    // too: at 300 that is two bytes.
    const int offsetSize = widthFor(table);
    out += references(offsets, offsetSize);
    out += QByteArray(6, '\0');
    out += char(offsetSize);
    out += char(referenceSize);
    out += bigEndian(quint64(objects.size()), 8) + bigEndian(top, 8) + bigEndian(table, 8);
    return out;
}

QByteArray nulInUtf16String()
{
    // The length 4 is given because the text holds a NUL, which would otherwise end it after "a".
    return file({dictionary({1}, {2}), asciiString("Username"), utf16String(QString::fromUtf16(u"a\0b\u00e9", 4))});
}

QByteArray nestedArrays(int levels)
{
    // Sized for the highest index, which is levels itself, the empty array at the end.
    const int width = widthFor(quint64(levels));
    QList<QByteArray> objects;
    objects.reserve(levels + 1);
    for (int i = 0; i < levels; ++i)
        objects.append(array({quint64(i + 1)}, width));
    objects.append(array({}, width));
    return file(objects, 0, width);
}

QByteArray doublingReferences(int levels)
{
    QList<QByteArray> objects;
    // Indexes take one byte here, so levels can be 255 at most. With 3 levels, four objects unfold
    // into 8 paths to the string.
    for (int i = 0; i < levels; ++i)
        objects.append(array({quint64(i + 1), quint64(i + 1)}));
    objects.append(asciiString("x"));
    return file(objects);
}

} // namespace CraftedPropertyLists
