#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// The texts of the backup summary panel, from the daemon's statistics of an
// operation ("statsData") or from a legacy completion's data.
namespace BackupSummary {

// How the account counts files already in it.
struct Account {
    bool deduplicated = false;   // a device-bucket account
    bool enumerationOn = false;  // its enumeration status
};

QString engineSummary(const QVariantMap &statistics, Account account);
// endTime is the time of display ("MM-dd-yyyy HH:mm:ss").
QString legacySummary(const QVariantMap &data, const QString &reason, const QString &endTime, Account account);

// The local backup's texts: files "in your device", no Trash note, the
// ejected-disk sentence ended; the legacy path counts the files considered
// itself (filesConsidered) and ends with a closing text.
QString localEngineSummary(const QVariantMap &statistics);
QString localLegacySummary(const QVariantMap &data, const QString &closing, const QString &endTime,
                           qint64 filesConsidered);

// A time of the daemon's statistics as a summary shows it: a date given
// without its year ("Jan 15 10:00:00") gets the year that puts it at or
// before now, in the summaries' style ("MM-dd-yyyy HH:mm:ss"); one on the
// 12-hour clock is given in that style too; any other text as it came.
QString shownTime(const QString &value, const QDateTime &now = QDateTime::currentDateTime());

// A localised format whose "%@" and "%ld" are filled in order.
QString localisedFormat(const QString &key, const QStringList &arguments);

} // namespace BackupSummary
