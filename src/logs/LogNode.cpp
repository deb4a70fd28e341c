#include "logs/LogNode.h"

#include "logs/SessionRecord.h"

#include <QFile>
#include <QFileInfo>

QString *LogNode::field(const QString &elementName)
{
    const QString name = elementName.toLower();
    if (name == QLatin1String("datetime"))
        return &datetime;
    if (name == QLatin1String("uname"))
        return &uname;
    if (name == QLatin1String("files"))
        return &files;
    if (name == QLatin1String("filesinsync"))
        return &filesinsync;
    if (name == QLatin1String("status"))
        return &status;
    if (name == QLatin1String("duration"))
        return &duration;
    if (name == QLatin1String("optype"))
        return &optype;
    if (name == QLatin1String("content"))
        return &content;
    if (name == QLatin1String("lpath"))
        return &lpath;
    if (name == QLatin1String("logfile"))
        return &logfile;
    if (name == QLatin1String("logname"))
        return &logname;
    return nullptr;
}

QString LogNode::flattenSelfToXML() const
{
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
    text += element("optype", QString::number(optype.trimmed().toLongLong()));
    text += element("lpath", lpath);
    text += element("logfile", logfile);
    text += element("logname", logname);
    text += QStringLiteral("</record>\n");
    return text;
}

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
