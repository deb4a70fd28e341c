#include "foundation/core/ListLine.h"

namespace ListLine {

bool fits(QStringView name)
{
    for (const QChar c : name) {
        switch (c.unicode()) {
        case u'\n':
        case u'\r':
        case u'\0':
        case u'\x1b':
            return false;
        default:
            break;
        }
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
