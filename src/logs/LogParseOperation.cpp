#include "logs/LogParseOperation.h"

#include "foundation/core/TextFormat.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

QString LogParseOperation::logFileFromText(const QString &text)
{
    const QString home = QDir::homePath();
    // The folder that holds the user's home folder plays the part of "/Users/".
    const QString usersRoot = QFileInfo(home).path() + QLatin1Char('/');
    if (text.contains(usersRoot) || QFileInfo::exists(text))
        return text;
    return TextFormat::standardizedPath(QStringLiteral("~") + text);
}

std::optional<LogNodes> LogParseOperation::parse()
{
    LogNodes parsedData;
    QSet<QString> recordDictionary;
    std::optional<LogNode> recordNode;
    QString buffer;

    QXmlStreamReader reader(mXmlData);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (reader.name() == QLatin1String("records"))
                break;
            if (reader.name() == QLatin1String("record"))
                recordNode = LogNode();
            buffer.clear();
            break;
        case QXmlStreamReader::Characters:
            buffer += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            if (reader.name() == QLatin1String("records"))
                break;
            if (reader.name() == QLatin1String("record")) {
                if (recordNode) {
                    const QString key = recordNode->key();
                    if (!recordDictionary.contains(key)) {
                        recordDictionary.insert(key);
                        parsedData.append(*recordNode);
                    }
                }
                recordNode.reset();
                break;
            }
            if (!recordNode)
                break;
            const QString name = reader.name().toString().toLower();
            if (QString *field = recordNode->field(name))
                *field = name == QLatin1String("logfile") ? logFileFromText(buffer) : buffer;
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError())
        return std::nullopt;
    return parsedData;
}
