#include "platform/XmlPropertyListCheck.h"

#include <QList>

namespace platform {

namespace {

// The end of a markup construct opened at `from`: the index just past it,
// or -1 when the file ends first.
qsizetype skipPast(const QByteArray &data, qsizetype from, const char *terminator)
{
    const qsizetype at = data.indexOf(terminator, from);
    return at < 0 ? -1 : at + qsizetype(qstrlen(terminator));
}

// A tag's closing ">", past quoted attribute values and, for the document
// type, past its bracketed internal subset.
qsizetype tagEnd(const QByteArray &data, qsizetype from)
{
    char quote = 0;
    int brackets = 0;
    for (qsizetype i = from; i < data.size(); ++i) {
        const char c = data.at(i);
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            return i;
        }
    }
    return -1;
}

// The element name of a tag whose name starts at `from`.
QByteArrayView tagName(const QByteArray &data, qsizetype from, qsizetype end)
{
    qsizetype stop = from;
    while (stop < end && !QByteArrayView(" \t\r\n/>").contains(data.at(stop)))
        ++stop;
    return QByteArrayView(data).sliced(from, stop - from);
}

} // namespace

bool XmlPropertyListCheck::isWithinDepth(const QByteArray &data, int maxDepth, QString *error)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = QStringLiteral("malformed XML property list: %1").arg(why);
        return false;
    };
    // Bounded by maxDepth; end tags must match, so that no stray end tag
    // can make a deep file look shallow.
    QList<QByteArrayView> open;
    qsizetype i = 0;
    while ((i = data.indexOf('<', i)) >= 0) {
        const QByteArrayView rest = QByteArrayView(data).sliced(i);
        if (rest.startsWith("<!--"))
            i = skipPast(data, i + 4, "-->");
        else if (rest.startsWith("<![CDATA["))
            i = skipPast(data, i + 9, "]]>");
        else if (rest.startsWith("<?"))
            i = skipPast(data, i + 2, "?>");
        else {
            const qsizetype end = tagEnd(data, i + 1);
            if (end < 0)
                return refuse(QStringLiteral("a tag is not closed"));
            if (rest.startsWith("</")) {
                if (open.isEmpty() || open.takeLast() != tagName(data, i + 2, end))
                    return refuse(QStringLiteral("an end tag without its start"));
            } else if (!rest.startsWith("<!") && data.at(end - 1) != '/') {
                if (open.size() >= maxDepth)
                    return refuse(QStringLiteral("nesting too deep"));
                open.append(tagName(data, i + 1, end));
            }
            i = end + 1;
        }
        if (i < 0)
            return refuse(QStringLiteral("a comment or section is not closed"));
    }
    return true;
}

} // namespace platform
