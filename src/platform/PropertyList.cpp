/*
 * Converts property lists between bytes and QVariant trees and reads and writes them as files.
 * Binary data goes to the separate reader and writer; XML goes through libplist, whose node tree
 * toVariant() and fromVariant() walk recursively with a depth limit. On the way in, read() feeds
 * fromData(); on the way out, write() feeds toData() and hands the bytes to AtomicFile. One member
 * that cannot be converted to or from XML fails the whole tree, which shows as an invalid QVariant
 * or empty bytes.
 */
#include "platform/PropertyList.h"

#include "platform/AtomicFile.h"
#include "platform/BinaryPropertyListReader.h"
#include "platform/BinaryPropertyListWriter.h"
#include "platform/OrderedDictionary.h"
#include "platform/SharedFiles.h"
#include "platform/XmlPropertyListCheck.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <plist/plist.h>

#include <cstring>
#include <limits>
#include <memory>

namespace platform {

namespace {

// Seconds to add to a libplist date to get Unix time; subtracted again on writing.
constexpr qint64 kPlistEpochOffset = PropertyList::kEpochOffset;
constexpr int kMaxDepth = PropertyList::kMaxDepth;
// The <plist> element wraps the root value, and a leaf at the deepest level
// is an element of its own.
constexpr int kMaxXmlElementDepth = kMaxDepth + 2;

// Frees a whole node tree, so a container built halfway is released with its children on an early
// return.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Takes ownership of a string libplist allocated: copies it, then frees it. Null gives an empty
// text.
QString takeString(char *text)
{
    const QString result = QString::fromUtf8(text ? text : "");
    free(text);
    return result;
}

// Copies a node and everything below it into out, so the result outlives the tree. False from one
// member is passed up through every level, and no partial dictionary or array is handed over.
bool toVariant(plist_t node, int depth, QVariant &out)
{
    // The root is depth 0, so a value at depth kMaxDepth still converts and one level more is
    // refused.
    if (!node || depth > kMaxDepth)
        return false;
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        if (!iter)
            return false;
        bool ok = true;
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, iter, &key, &value);
            if (!value) {
                free(key);
                break;
            }
            QVariant converted;
            // The key is taken over before the recursion, so it is freed even when the member
            // fails.
            const QString name = takeString(key);
            if (!toVariant(value, depth + 1, converted)) {
                ok = false;
                break;
            }
            // The map sorts by key, so the order of the document is not kept.
            map.insert(name, converted);
        }
        free(iter);
        if (!ok)
            return false;
        out = map;
        return true;
    }
    case PLIST_ARRAY: {
        // Walked with an iterator: fetching item i by index is linear in i.
        QVariantList list;
        list.reserve(qsizetype(plist_array_get_size(node)));
        plist_array_iter iter = nullptr;
        plist_array_new_iter(node, &iter);
        if (!iter)
            return false;
        bool ok = true;
        for (;;) {
            plist_t item = nullptr;
            plist_array_next_item(node, iter, &item);
            if (!item)
                break;
            QVariant converted;
            if (!toVariant(item, depth + 1, converted)) {
                ok = false;
                break;
            }
            list.append(converted);
        }
        free(iter);
        if (!ok)
            return false;
        out = list;
        return true;
    }
    case PLIST_STRING: {
        // By pointer and length: the copying getter aborts on a NUL inside.
        uint64_t length = 0;
        const char *text = plist_get_string_ptr(node, &length);
        // A text with a NUL in it fails the whole document instead of being cut short there.
        if (text && std::memchr(text, 0, length))
            return false;
        out = QString::fromUtf8(text ? text : "", text ? qsizetype(length) : 0);
        return true;
    }
    case PLIST_KEY: {
        char *text = nullptr;
        plist_get_key_val(node, &text);
        out = takeString(text);
        return true;
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        out = bool(value);
        return true;
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // Negative integers are stored in two's complement.
        out = qlonglong(static_cast<int64_t>(value));
        return true;
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        out = value;
        return true;
    }
    case PLIST_DATE: {
        int32_t sec = 0;
        int32_t usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // The offset is 64-bit, so adding the 32-bit seconds does not overflow. Fractions finer
        // than a millisecond are dropped: 1500 microseconds become 1 millisecond.
        const qint64 msecs = (kPlistEpochOffset + sec) * 1000 + usec / 1000;
        out = QDateTime::fromMSecsSinceEpoch(msecs, QTimeZone::utc());
        return true;
    }
    case PLIST_DATA: {
        char *bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        out = QByteArray(bytes ? bytes : "", bytes ? qsizetype(length) : 0);
        free(bytes);
        return true;
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        out = QVariant::fromValue(PlistUid{value});
        return true;
    }
    default:
        return false;
    }
}

// Builds the libplist node for a value; the caller owns the result until it puts it in a
// container, which then owns it. Null means failure, and the call that met the unsuitable value
// has set error.
plist_t fromVariant(const QVariant &value, int depth, QString &error)
{
    if (depth > kMaxDepth) {
        error = QStringLiteral("nesting too deep");
        return nullptr;
    }
    const int type = value.typeId();
    // The ids of these own types are given at run time, so they cannot be case labels and are
    // tested before the switch.
    if (type == qMetaTypeId<PlistUid>())
        return plist_new_uid(value.value<PlistUid>().value);
    if (type == qMetaTypeId<OrderedDictionary>()) {
        PlistPtr dict(plist_new_dict());
        for (const auto &[key, member] : value.value<OrderedDictionary>().entries) {
            plist_t item = fromVariant(member, depth + 1, error);
            if (!item)
                return nullptr;
            plist_dict_set_item(dict.get(), key.toUtf8().constData(), item);
        }
        return dict.release();
    }
    switch (type) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        PlistPtr dict(plist_new_dict());
        // A hash is copied into a map first, so that equal hashes are written in one key order;
        // hash order itself can differ between runs.
        const QVariantMap map = type == QMetaType::QVariantMap
            ? value.toMap()
            : [&] {
                  QVariantMap m;
                  const QVariantHash hash = value.toHash();
                  for (auto it = hash.begin(); it != hash.end(); ++it)
                      m.insert(it.key(), it.value());
                  return m;
              }();
        for (auto it = map.begin(); it != map.end(); ++it) {
            plist_t item = fromVariant(it.value(), depth + 1, error);
            if (!item)
                return nullptr;
            plist_dict_set_item(dict.get(), it.key().toUtf8().constData(), item);
        }
        return dict.release();
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        PlistPtr array(plist_new_array());
        const QVariantList list = value.toList();
        for (const QVariant &element : list) {
            plist_t item = fromVariant(element, depth + 1, error);
            if (!item)
                return nullptr;
            plist_array_append_item(array.get(), item);
        }
        return array.release();
    }
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return plist_new_uint(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return plist_new_real(value.toDouble());
    case QMetaType::QDateTime:
    case QMetaType::QDate: {
        const qint64 msecs = value.toDateTime().toMSecsSinceEpoch() - kPlistEpochOffset * 1000;
        qint64 sec = msecs / 1000;
        qint64 rest = msecs % 1000;
        // Division rounds toward zero, and this step keeps the fraction from being negative: -1500
        // ms gives sec -1 and rest -500, corrected to -2 and 500.
        if (rest < 0) {
            rest += 1000;
            sec -= 1;
        }
        // Dates are stored as 32-bit seconds, which reach about 68 years either way from the
        // property-list epoch; beyond that the cast below would not keep the value.
        if (sec < std::numeric_limits<int32_t>::min() || sec > std::numeric_limits<int32_t>::max()) {
            error = QStringLiteral("date out of range");
            return nullptr;
        }
        return plist_new_date(int32_t(sec), int32_t(rest * 1000));
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    default:
        // An invalid QVariant also lands here and is named "nil", so such a member fails the
        // conversion instead of vanishing.
        error = QStringLiteral("a value of type %1 has no property-list form")
                    .arg(QString::fromLatin1(value.typeName() ? value.typeName() : "nil"));
        return nullptr;
    }
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

QVariant PropertyList::fromData(const QByteArray &data, QString *error)
{
    if (data.isEmpty()) {
        setError(error, QStringLiteral("empty property list"));
        return {};
    }
    if (data.size() > kMaxFileSize) {
        setError(error, QStringLiteral("property list too large"));
        return {};
    }
    // Tested before the text markers, which binary data need not contain.
    if (BinaryPropertyListReader::isBinary(data))
        return BinaryPropertyListReader::read(data, error);
    // Either marker may stand anywhere in the data, so this is a cheap first sieve and the parser
    // still decides.
    if (!data.contains("<plist") && !data.contains("<?xml")) {
        setError(error, QStringLiteral("not a property list"));
        return {};
    }
    // libplist builds the whole tree before toVariant() can count levels, so the depth is limited
    // on the raw text first.
    if (!XmlPropertyListCheck::isWithinDepth(data, kMaxXmlElementDepth, error))
        return {};
    plist_t root = nullptr;
    plist_from_xml(data.constData(), uint32_t(data.size()), &root);
    if (!root) {
        setError(error, QStringLiteral("not a property list"));
        return {};
    }
    PlistPtr owner(root);
    QVariant value;
    if (!toVariant(root, 0, value)) {
        setError(error, QStringLiteral("malformed property list"));
        return {};
    }
    return value;
}

QByteArray PropertyList::toData(const QVariant &value, PlistFormat format, QString *error)
{
    if (format == PlistFormat::Binary)
        return BinaryPropertyListWriter::write(value, error);
    QString why;
    PlistPtr root(fromVariant(value, 0, why));
    if (!root) {
        setError(error, why);
        return {};
    }
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &bytes, &length);
    QByteArray result(bytes ? bytes : "", bytes ? qsizetype(length) : 0);
    plist_to_xml_free(bytes);
    // Empty bytes are the sign of failure that write() tests for.
    if (result.isEmpty())
        setError(error, QStringLiteral("cannot encode property list"));
    return result;
}

QVariant PropertyList::read(const QString &path, QString *error)
{
    const SharedFiles::Contents file = SharedFiles::read(path, kMaxFileSize);
    if (file.status != SharedFiles::Contents::Read) {
        setError(error, file.status == SharedFiles::Contents::Missing
                            ? file.reason
                            : QStringLiteral("%1 is not read: %2").arg(path, file.reason));
        return {};
    }
    return fromData(file.bytes, error);
}

// The error text is dropped here: a missing, unreadable or malformed file and a root of another
// type all set ok to false. An empty dictionary gives the same empty map with ok true, so only ok
// tells them apart.
QVariantMap PropertyList::readDictionary(const QString &path, bool *ok)
{
    const QVariant value = read(path);
    const bool isMap = value.typeId() == QMetaType::QVariantMap;
    if (ok)
        *ok = isMap;
    return isMap ? value.toMap() : QVariantMap();
}

// Works as readDictionary() does, with an array as the expected root.
QVariantList PropertyList::readArray(const QString &path, bool *ok)
{
    const QVariant value = read(path);
    const bool isList = value.typeId() == QMetaType::QVariantList;
    if (ok)
        *ok = isList;
    return isList ? value.toList() : QVariantList();
}

bool PropertyList::write(const QString &path, const QVariant &value, PlistFormat format,
                         FileAccess access, QString *error)
{
    // Encoding comes before the file is touched, so a value that cannot be encoded leaves an
    // existing file as it was.
    const QByteArray data = toData(value, format, error);
    if (data.isEmpty())
        return false;
    return AtomicFile::write(path, data, access, error);
}

} // namespace platform
