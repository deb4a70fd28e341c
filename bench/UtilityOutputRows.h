#pragma once

// The utility output parser alone, as the benchmarks take it for their
// floor: each line of a listing into a row of strings.

#include "storage/utility/RIDUZAParser.h"
#include "storage/utility/ZarnFileListHandler.h"

#include <QList>
#include <QString>
#include <QStringView>

struct UtilityRow {
    QString fileName;
    QString fileType;
    QString fileSize;
    QString version;
    QString modified;
    QString thumbnail;
};

inline void parseUtilityOutput(const QString &text, QList<UtilityRow> *rows)
{
    const QList<QStringView> split = QStringView(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    rows->reserve(split.size());
    ZarnFileListHandler record;
    for (QStringView line : split) {
        if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, 10) != 0)
            continue;
        rows->append(UtilityRow{record.fname(), record.restype(), record.size(), record.file_ver(),
                                record.mod_time(), record.thumb()});
    }
}
