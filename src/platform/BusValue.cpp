#include "platform/BusValue.h"

#include <QDBusArgument>
#include <QStringList>

namespace platform {

namespace {

// What the bus refuses is refused here, before the value is marshalled: the
// bus library aborts the process on an array of more than 64 MiB, and the
// bus drops the whole connection of a sender whose message has an array of
// more than 64 MiB or nests deeper than 64 containers.
constexpr qint64 kMaximumArrayBytes = qint64(1) << 26;
constexpr int kMaximumNesting = 64;

// A bound on what one value adds to the marshalled message beside its own
// text or bytes: lengths, signatures and alignment.
constexpr qint64 kBytesPerValue = 32;

// Nesting as the bus counts it: an array, a map entry and a variant each add
// one, so the items of a list sit two deeper than the list and the values of
// a map three deeper; a value of an argument sits at 0.
constexpr int kListItemNesting = 2;
constexpr int kMapValueNesting = 3;

class WireForm {
public:
    QVariant value(const QVariant &value, int nesting)
    {
        if (nesting > kMaximumNesting || !count(kBytesPerValue))
            return QVariant();
        const int type = value.metaType().id();
        if (type == QMetaType::QStringList || type == QMetaType::QVariantList)
            return list(value.toList(), nesting + kListItemNesting);
        if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash)
            return map(value.toMap(), nesting + kMapValueNesting);
        switch (type) {
        case QMetaType::Bool:
        case QMetaType::UChar:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return value;
        case QMetaType::QString:
            return text(value.toString()) ? value : QVariant();
        case QMetaType::QByteArray:
            return count(value.toByteArray().size()) ? value : QVariant();
        default:
            return QVariant();
        }
    }

private:
    // Items nested too deep are refused even when the container is empty.
    QVariant list(const QVariantList &source, int itemNesting)
    {
        if (itemNesting > kMaximumNesting)
            return QVariant();
        QVariantList wire;
        wire.reserve(source.size());
        for (const QVariant &item : source) {
            const QVariant itemWire = value(item, itemNesting);
            if (!itemWire.isValid())
                return QVariant();
            wire.append(itemWire);
        }
        return wire;
    }

    QVariant map(const QVariantMap &source, int valueNesting)
    {
        if (valueNesting > kMaximumNesting)
            return QVariant();
        QVariantMap wire;
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            const QVariant valueWire = value(it.value(), valueNesting);
            if (!text(it.key()) || !valueWire.isValid())
                return QVariant();
            wire.insert(it.key(), valueWire);
        }
        return wire;
    }

    // The bus ends a text at its first NUL: "a\0b" would arrive as "a", and
    // two keys differing after a NUL as one. A text goes as UTF-8, which has
    // no form for half a surrogate pair: "x\uD800y" would arrive as "x?y".
    bool text(const QString &text)
    {
        return !text.contains(QChar(0)) && text.isValidUtf16() && count(text.toUtf8().size());
    }

    bool count(qint64 bytes)
    {
        mBytes += bytes;
        return mBytes <= kMaximumArrayBytes;
    }

    qint64 mBytes = 0;
};

} // namespace

QVariant busValue(const QVariant &value)
{
    return WireForm().value(value, 0);
}

bool busCarriesArguments(const QVariantList &arguments)
{
    WireForm form;
    for (const QVariant &argument : arguments) {
        if (!form.value(argument, 0).isValid())
            return false;
    }
    return true;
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
