/*
 * Shortens texts by cutting out their middle, either one text or every text value inside nested
 * lists and maps. The public capped starts the recursive one at depth 0, which passes each text to
 * elided and returns values of other types untouched; map keys are not cut.
 */
#include "session/DaemonText.h"

#include <QVariantList>
#include <QVariantMap>

namespace DaemonText {

namespace {

// Deeper nesting than any message of the daemon; the JSON reader bounds it.
constexpr int kMaxDepth = 64;

QVariant capped(const QVariant &value, int depth)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return elided(value.toString(), kMaxLength);
    case QMetaType::QVariantList: {
        // A list or map met at depth 64 becomes an empty one, which bounds the recursion.
        if (depth >= kMaxDepth)
            return QVariantList();
        QVariantList list = value.toList();
        for (QVariant &item : list)
            item = capped(item, depth + 1);
        return list;
    }
    case QMetaType::QVariantMap: {
        if (depth >= kMaxDepth)
            return QVariantMap();
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = capped(it.value(), depth + 1);
        return map;
    }
    default:
        return value;
    }
}

} // namespace

QString elided(const QString &text, int maxLength)
{
    if (maxLength < 1)
        return QString();
    if (text.size() <= maxLength)
        return text;
    const QChar ellipsis(0x2026);
    const qsizetype kept = maxLength - 1;
    // The head gets the odd character: for maxLength 10, kept is 9, head 5 and tail 4, and the
    // ellipsis makes 10.
    qsizetype head = kept - kept / 2;
    qsizetype tail = kept / 2;
    // Never split a surrogate pair.
    if (head > 0 && text.at(head - 1).isHighSurrogate())
        --head;
    // With a tail of 0 the index would lie one past the end, hence the first test.
    if (tail > 0 && text.at(text.size() - tail).isLowSurrogate())
        --tail;
    return text.left(head) + ellipsis + text.right(tail);
}

QVariant capped(const QVariant &value)
{
    return capped(value, 0);
}

} // namespace DaemonText
