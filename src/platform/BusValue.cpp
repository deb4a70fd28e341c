#include "platform/BusValue.h"

#include <QDBusArgument>
#include <QStringList>

namespace platform {

namespace {

bool hasBusForm(const QVariant &value)
{
    if (!value.isValid())
        return false;
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    default:
        return false;
    }
}

} // namespace

QVariant busValue(const QVariant &value)
{
    const int type = value.metaType().id();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList) {
        QVariantList list;
        for (const QVariant &item : value.toList()) {
            const QVariant wire = busValue(item);
            if (!wire.isValid())
                return QVariant();
            list.append(wire);
        }
        return list;
    }
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash) {
        const QVariantMap source = value.toMap();
        QVariantMap map;
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            const QVariant wire = busValue(it.value());
            if (!wire.isValid())
                return QVariant();
            map.insert(it.key(), wire);
        }
        return map;
    }
    return hasBusForm(value) ? value : QVariant();
}

QVariant plainBusValue(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return value;
    const QDBusArgument argument = value.value<QDBusArgument>();
    switch (argument.currentType()) {
    case QDBusArgument::MapType: {
        QVariantMap map;
        argument >> map;
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = plainBusValue(it.value());
        return map;
    }
    case QDBusArgument::ArrayType: {
        QVariantList list;
        argument >> list;
        for (QVariant &item : list)
            item = plainBusValue(item);
        return list;
    }
    default:
        return value;
    }
}

} // namespace platform
