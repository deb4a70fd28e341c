#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Binary property lists built byte by byte, for files no writer of ours
// would make: hostile references, impossible lengths, strings with NUL.
namespace CraftedPropertyLists {

// One object of the binary form; references are `referenceSize` bytes wide.
QByteArray object(quint8 marker, const QByteArray &content = {});
QByteArray asciiString(const QByteArray &text);
QByteArray utf16String(const QString &text);
QByteArray array(const QList<quint64> &references, int referenceSize = 1);
QByteArray dictionary(const QList<quint64> &keys, const QList<quint64> &values, int referenceSize = 1);
QByteArray uid(quint8 value);

// The whole file: header, the objects in order, the offset table, the trailer.
QByteArray file(const QList<QByteArray> &objects, quint64 top = 0, int referenceSize = 1);

// The three shapes that once crashed or exhausted the reader:
// a dictionary whose UTF-16 value holds a NUL,
QByteArray nulInUtf16String();
// arrays nested `levels` deep,
QByteArray nestedArrays(int levels);
// and a chain of arrays each referring twice to the next, 2^levels nodes.
QByteArray doublingReferences(int levels);

} // namespace CraftedPropertyLists
