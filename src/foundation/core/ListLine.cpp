#include "foundation/core/ListLine.h"

#include <cstring>

namespace ListLine {

namespace {

bool isRefusedUnit(char16_t unit)
{
    return unit == u'\n' || unit == u'\r' || unit == u'\0' || unit == u'\x1b';
}

} // namespace

bool fits(QStringView name)
{
    // Every unit refused is a control character, below 0x20. A million
    // paths pass here in a backup: four units are looked at together, and
    // one by one only where one of them is that low.
    constexpr quint64 kLanes = 0x0001000100010001;
    constexpr quint64 kHighBits = 0x8000800080008000;
    const char16_t *at = name.utf16();
    const char16_t *const end = at + name.size();
    for (; end - at >= 4; at += 4) {
        quint64 units;
        std::memcpy(&units, at, sizeof units);
        // A unit below 0x20 borrows into its top bit when 0x20 is taken away.
        if (((units - kLanes * 0x20) & ~units & kHighBits) == 0)
            continue;
        if (isRefusedUnit(at[0]) || isRefusedUnit(at[1]) || isRefusedUnit(at[2]) || isRefusedUnit(at[3]))
            return false;
    }
    for (; at < end; ++at) {
        if (isRefusedUnit(*at))
            return false;
    }
    return true;
}

QStringList fitting(const QStringList &names, QStringList *refused)
{
    QStringList kept;
    kept.reserve(names.size());
    for (const QString &name : names) {
        if (fits(name))
            kept << name;
        else if (refused)
            *refused << name;
    }
    return kept;
}

namespace {

void appendQuoted(QString &text, const QString &name)
{
    text += QLatin1Char('"');
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        if (unit == u'"' || unit == u'\\') {
            text += QLatin1Char('\\');
            text += c;
        } else if (unit == u'\n') {
            text += QLatin1String("\\n");
        } else if (unit == u'\r') {
            text += QLatin1String("\\r");
        } else if (unit == u'\t') {
            text += QLatin1String("\\t");
        } else if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
                   || c.category() == QChar::Separator_Paragraph) {
            text += QStringLiteral("\\U%1").arg(uint(unit), 4, 16, QLatin1Char('0'));
        } else {
            text += c;
        }
    }
    text += QLatin1Char('"');
}

} // namespace

QString arrayText(const QStringList &names)
{
    QString text = QStringLiteral("(");
    for (qsizetype i = 0; i < names.size(); ++i) {
        text += i == 0 ? QStringLiteral("\n    ") : QStringLiteral(",\n    ");
        appendQuoted(text, names.at(i));
    }
    text += QStringLiteral("\n)");
    return text;
}

} // namespace ListLine
