/*
 * Turns a property list on disk into Qt values that own their data. The reader loads the whole
 * file, picks the binary or XML parser by its first bytes, converts the node tree recursively and
 * then frees it. Failures raise no error: they come back as an invalid value, or as an empty map
 * where a dictionary is asked for.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <plist/plist.h>

#include <cstdlib>

// A property list the application wrote, read by the system's property-list
// library rather than the application's own reader, so that a fault shared
// by the application's writer and reader cannot pass a road.
namespace LibplistReader {

inline QVariant toVariant(plist_t node)
{
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char *key = nullptr;
            plist_t value = nullptr;
            // The key is a copy this loop must free, while the value still belongs to the tree and
            // must not be freed here. A null key marks the end.
            plist_dict_next_item(node, it, &key, &value);
            if (!key)
                break;
            map.insert(QString::fromUtf8(key), toVariant(value));
            std::free(key);
        }
        std::free(it);
        return map;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
            list << toVariant(plist_array_get_item(node, i));
        return list;
    }
    case PLIST_STRING: {
        char *text = nullptr;
        plist_get_string_val(node, &text);
        const QString value = QString::fromUtf8(text ? text : "");
        std::free(text);
        return value;
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        // The comparison makes the variant hold a bool rather than a number.
        return value != 0;
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return qulonglong(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_DATA: {
        char *bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        const QByteArray value(bytes ? bytes : "", bytes ? qsizetype(length) : 0);
        std::free(bytes);
        return value;
    }
    // Node types without a case, such as dates and UIDs, become invalid values, yet their key or
    // array position is kept.
    default:
        return QVariant();
    }
}

// The file's root, binary or XML; an invalid value when it cannot be read.
inline QVariant read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QVariant();
    const QByteArray bytes = file.readAll();
    plist_t root = nullptr;
    if (bytes.startsWith("bplist"))
        plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &root);
    else
        plist_from_xml(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root)
        return QVariant();
    const QVariant value = toVariant(root);
    // Freeing the root frees its children too, so it must follow the conversion.
    plist_free(root);
    return value;
}

inline QVariantMap readDictionary(const QString &path)
{
    // An unreadable file, a root of another type and an empty dictionary all give the same empty
    // map.
    return read(path).toMap();
}

} // namespace LibplistReader
