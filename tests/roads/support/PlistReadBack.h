#pragma once

// Property lists and keyed archives the application wrote, read back with
// libplist itself: a fault the application's own reader shares with its
// writer cannot pass unseen.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTimeZone>
#include <QVariant>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace PlistReadBack {

namespace detail {

// Seconds from 1970 to 2001, where property-list dates count from.
constexpr qint64 kAppleEpoch = 978307200;

struct Freed {
    void operator()(plist_t node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, Freed>;

inline Node parse(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Node();
    const QByteArray bytes = file.readAll();
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    return Node(root);
}

inline QString text(plist_t node)
{
    char *value = nullptr;
    if (plist_get_node_type(node) == PLIST_KEY)
        plist_get_key_val(node, &value);
    else
        plist_get_string_val(node, &value);
    const QString result = QString::fromUtf8(value);
    std::free(value);
    return result;
}

inline QDateTime date(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64((seconds + double(kAppleEpoch)) * 1000.0), QTimeZone::utc());
}

// A plain value; a UID reads as its number under "$uid".
inline QVariant plain(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return qlonglong(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_STRING:
    case PLIST_KEY:
        return text(node);
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t micro = 0;
        plist_get_date_val(node, &seconds, &micro);
        return date(double(seconds) + double(micro) / 1e6);
    }
    case PLIST_DATA: {
        char *bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        const QByteArray data(bytes, qsizetype(length));
        std::free(bytes);
        return data;
    }
    case PLIST_UID: {
        uint64_t value = 0;
        plist_get_uid_val(node, &value);
        return QVariantMap{{QStringLiteral("$uid"), qlonglong(value)}};
    }
    case PLIST_ARRAY: {
        QVariantList list;
        for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
            list << plain(plist_array_get_item(node, i));
        return list;
    }
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!key)
                break;
            map.insert(QString::fromUtf8(key), plain(value));
            std::free(key);
        }
        std::free(it);
        return map;
    }
    default:
        return QVariant();
    }
}

// The objects of a keyed archive, resolved from their references: the
// standard collections, strings and dates as their values, any other
// class as its fields with "$classname".
class Unarchiver {
public:
    explicit Unarchiver(const QVariantList &objects) : mObjects(objects) {}

    QVariant resolve(const QVariant &value, int depth = 0) const
    {
        if (depth > 64)
            return QVariant();
        const QVariantMap map = value.toMap();
        if (value.typeId() == QMetaType::QVariantMap && map.size() == 1 && map.contains(QStringLiteral("$uid")))
            return object(map.value(QStringLiteral("$uid")).toLongLong(), depth + 1);
        return value;
    }

private:
    QVariant object(qlonglong index, int depth) const
    {
        const QVariant raw = mObjects.value(qsizetype(index));
        if (raw.toString() == QLatin1String("$null"))
            return QVariant();
        if (raw.typeId() != QMetaType::QVariantMap)
            return raw;
        QVariantMap fields = raw.toMap();
        const QString className =
            resolve(fields.take(QStringLiteral("$class")), depth).toMap().value(QStringLiteral("$classname")).toString();
        if (className.isEmpty())
            return fields;
        if (className.endsWith(QLatin1String("Dictionary"))) {
            const QVariantList keys = fields.value(QStringLiteral("NS.keys")).toList();
            const QVariantList values = fields.value(QStringLiteral("NS.objects")).toList();
            QVariantMap result;
            for (qsizetype i = 0; i < keys.size() && i < values.size(); ++i)
                result.insert(resolve(keys.at(i), depth).toString(), resolve(values.at(i), depth));
            return result;
        }
        if (className.endsWith(QLatin1String("Array")) || className.endsWith(QLatin1String("Set"))) {
            QVariantList result;
            for (const QVariant &item : fields.value(QStringLiteral("NS.objects")).toList())
                result << resolve(item, depth);
            return result;
        }
        if (className.endsWith(QLatin1String("String")))
            return fields.value(QStringLiteral("NS.string"));
        if (className.endsWith(QLatin1String("Date")))
            return date(fields.value(QStringLiteral("NS.time")).toDouble());
        QVariantMap result{{QStringLiteral("$classname"), className}};
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            result.insert(it.key(), resolve(it.value(), depth));
        return result;
    }

    QVariantList mObjects;
};

} // namespace detail

// A property list's root, binary or XML; an invalid value when the file is
// missing or no property list.
inline QVariant root(const QString &path)
{
    const detail::Node node = detail::parse(path);
    return node ? detail::plain(node.get()) : QVariant();
}

// A property list's root dictionary; empty when the file is missing or no
// property list.
inline QVariantMap dictionary(const QString &path)
{
    return root(path).toMap();
}

// The object a keyed archive keeps under the key of its $top.
inline QVariant unarchived(const QString &path, const QString &topKey)
{
    const QVariantMap archive = dictionary(path);
    const detail::Unarchiver objects(archive.value(QStringLiteral("$objects")).toList());
    return objects.resolve(archive.value(QStringLiteral("$top")).toMap().value(topKey));
}

} // namespace PlistReadBack
