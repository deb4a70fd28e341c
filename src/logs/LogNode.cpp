/*
 * Turns one log record to and from the text forms the store needs. While a day file is parsed,
 * `field()` hands out the place each element's text goes to; `flattenSelfToXML()` writes the same
 * eleven fields back. `getLogName()` and `fetchSummary()` both start from `logfile`, so it must be
 * filled before they are called.
 */
#include "logs/LogNode.h"

#include "logs/SessionRecord.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

QString *LogNode::field(QStringView elementName)
{
    // Element names are plain ASCII: compared without regard to case, with
    // no lower-cased copy per element. Other names are lower-cased first, as
    // a few non-ASCII letters lower-case to ASCII ones.
    const bool ascii = std::all_of(elementName.begin(), elementName.end(), [](QChar c) { return c.unicode() < 0x80; });
    // The view `name` may point into `lowered`, so this copy has to live until the last
    // comparison.
    const QString lowered = ascii ? QString() : elementName.toString().toLower();
    const QStringView name = ascii ? elementName : QStringView(lowered);
    const Qt::CaseSensitivity cs = ascii ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const auto is = [&](const char *field) { return name.compare(QLatin1String(field), cs) == 0; };
    if (is("datetime"))
        return &datetime;
    if (is("uname"))
        return &uname;
    if (is("files"))
        return &files;
    if (is("filesinsync"))
        return &filesinsync;
    if (is("status"))
        return &status;
    if (is("duration"))
        return &duration;
    if (is("optype"))
        return &optype;
    if (is("content"))
        return &content;
    if (is("lpath"))
        return &lpath;
    if (is("logfile"))
        return &logfile;
    if (is("logname"))
        return &logname;
    return nullptr;
}

QString LogNode::flattenSelfToXML() const
{
    // Both arguments are filled in one pass, so a value that itself contains "%1" is written as it
    // stands.
    const auto element = [](const char *name, const QString &value) {
        return QStringLiteral("\t<%1>%2</%1>\n").arg(QLatin1String(name), SessionRecord::escaped(value));
    };
    QString text = QStringLiteral("<record>\n");
    text += element("datetime", datetime);
    text += element("uname", uname);
    text += element("files", files);
    text += element("filesinsync", filesinsync);
    text += element("status", status);
    text += element("duration", duration);
    text += element("content", content);
    // The code is rewritten as a plain number: " 12 " becomes "12", and text that is no number
    // becomes "0".
    text += element("optype", QString::number(optype.trimmed().toLongLong()));
    text += element("lpath", lpath);
    text += element("logfile", logfile);
    text += element("logname", logname);
    text += QStringLiteral("</record>\n");
    return text;
}

// A log file "03-05-2024-10-20-30" gives "03-05-2024", or "03-05-2024_cdp" when `optype` is
// exactly "7".
QString LogNode::getLogName() const
{
    // Session log names begin with their date, "MM-dd-yyyy".
    const QString day = QFileInfo(logfile).fileName().left(10);
    if (optype == QLatin1String("7"))
        return day + QStringLiteral("_cdp");
    if (optype == QLatin1String("12"))
        return day + QStringLiteral("_sync");
    return day;
}

std::optional<QString> LogNode::fetchSummary() const
{
    QFile file(logfile + QStringLiteral(".summary"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}
