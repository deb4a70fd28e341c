#include "logs/LogViewRows.h"

#include "logs/LogManager.h"

#include "foundation/config/HCLocalizedString.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace LogViewRows {

PeriodLoad periodLoad(int period, const QDate &today)
{
    switch (period) {
    case LastWeek:
        return {PeriodLoad::Range, today.addDays(-7).startOfDay()};
    case LastMonth:
        return {PeriodLoad::Range, today.addMonths(-1).startOfDay()};
    case LastTwoWeeks:
        return {PeriodLoad::Range, today.addDays(-14).startOfDay()};
    case All:
        return {PeriodLoad::Everything, {}};
    default:
        return {};
    }
}

QString operationName(const QString &code)
{
    switch (code.toInt()) {
    case 1:
    case 2:
        return HCLocalizedString(QStringLiteral("Backup"));
    case 3:
    case 11:
        return HCLocalizedString(QStringLiteral("Restore"));
    case 4:
        return HCLocalizedString(QStringLiteral("Search"));
    case 5:
    case 18:
        return HCLocalizedString(QStringLiteral("Delete"));
    case 6:
        return HCLocalizedString(QStringLiteral("Rename"));
    case 7:
        return HCLocalizedString(QStringLiteral("Continuous Data Protection"));
    case 8:
    case 10:
        return HCLocalizedString(QStringLiteral("Archive Cleanup"));
    case 9:
        return HCLocalizedString(QStringLiteral("Putback"));
    case 12:
        return HCLocalizedString(QStringLiteral("Sync"));
    case 13:
    case 14:
        return HCLocalizedString(QStringLiteral("Local Backup"));
    case 15:
        return HCLocalizedString(QStringLiteral("Local Restore"));
    case 16:
        return HCLocalizedString(QStringLiteral("Local Delete"));
    default:
        return HCLocalizedString(QStringLiteral("ApplicationFullName"));
    }
}

QString imageName(const QString &code)
{
    static const char *const names[] = {nullptr,          "backup12px",   "schedule12px", "restore12px", "search12px",
                                        "trash12px",      "rename12px",   "cdp12px",      "archcleanup12px",
                                        "putback12px",    "archive12px",  "schedule12px", "Sync12px",
                                        "backup12px",     "schedule12px", "restore12px",  "trash12px",
                                        "default12px",    "archcleanup12px"};
    bool ok = false;
    const int value = code.toInt(&ok);
    if (!ok || value < 1 || value > 18)
        return {};
    return QLatin1String(names[value]);
}

QDateTime readDate(const QString &text)
{
    const QString format = QStringLiteral("MM-dd-yyyy HH:mm:ss");
    QDateTime date = QLocale(QLocale::English, QLocale::UnitedStates).toDateTime(text, format);
    if (!date.isValid())
        date = QLocale().toDateTime(text, format);
    if (!date.isValid())
        date = QLocale(QLocale::English, QLocale::UnitedStates).toDateTime(text, QStringLiteral("MMM dd, yyyy hh:mm:ss AP"));
    return date;
}

namespace {

template <typename T>
int order(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int compare(const LogNode &a, const LogNode &b, const QString &column, bool descending, bool oldLogs)
{
    int answer = 0;
    if (column == QLatin1String("Operation")) {
        answer = order(operationName(a.optype), operationName(b.optype));
    } else if (column == QLatin1String("Duration")) {
        answer = order(a.duration.toDouble(), b.duration.toDouble());
    } else if (column == QLatin1String("Files")) {
        answer = order(a.files.toDouble(), b.files.toDouble());
    } else if (column == QLatin1String("Status")) {
        answer = order(a.status, b.status);
    } else if (column == QLatin1String("DateTime")) {
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const auto read = [&](const QString &text) {
            return oldLogs ? english.toDateTime(text, QStringLiteral("MMM dd, yyyy hh:mm:ss AP")) : readDate(text);
        };
        answer = order(read(a.datetime), read(b.datetime));
    }
    return descending ? -answer : answer;
}

void sortRows(LogNodes &rows, const QString &column, bool descending, bool oldLogs)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const LogNode &a, const LogNode &b) {
        return compare(a, b, column, descending, oldLogs) < 0;
    });
}

int RunningRows::operationCodeForOp(const QString &code)
{
    static const QStringList codes{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2"),
                                   QStringLiteral("11"), QStringLiteral("13"), QStringLiteral("15")};
    return std::max<int>(0, int(codes.indexOf(code)));
}

int RunningRows::opCodeForOp(const QString &name)
{
    static const QStringList names{QStringLiteral("Backup"), QStringLiteral("Restore"), QStringLiteral("Schedule Backup"),
                                   QStringLiteral("Schedule Restore"), QStringLiteral("Local Backup"),
                                   QStringLiteral("Local Restore")};
    return std::max<int>(0, int(names.indexOf(name)));
}

LogNode RunningRows::receive(const QVariantMap &userInfo)
{
    const auto value = [&](const char *key) { return userInfo.value(QLatin1String(key)).toString(); };
    const bool hasCode = userInfo.contains(QStringLiteral("OperationCode"));
    LogNode node;
    node.logfile = value("logFilePath");
    node.optype = hasCode ? value("OperationCode") : LogManager::getOptypeForOperationName(value("opType"));
    node.datetime = value("StartTime");
    node.files = value("TotalFileCount");
    const QString status = value("Status");
    node.status = status == QLatin1String("Inprogress") ? HCLocalizedString(QStringLiteral("In Progress")) : status;
    node.duration = QStringLiteral("--:--:--");
    node.logname = value("logfile");

    const int slot = hasCode ? operationCodeForOp(value("OperationCode")) : opCodeForOp(value("opType"));
    if (status == QLatin1String("Inprogress")) {
        mInUse[slot] = true;
        mNodes[slot] = node;
    } else if (status == QLatin1String("Cleanup")) {
        for (int freed : {0, 1, 4, 5})
            mInUse[freed] = false;
    } else {
        mInUse[slot] = false;
    }
    const QString operation = value("opType");
    mBackupOrRestoreRunning = (operation.contains(QLatin1String("Backup"), Qt::CaseInsensitive)
                               || operation.contains(QLatin1String("Restore"), Qt::CaseInsensitive))
                              && status.contains(QLatin1String("Inprogress"), Qt::CaseInsensitive);
    return node;
}

bool RunningRows::shouldAddProgressNode() const
{
    return std::any_of(mInUse.begin(), mInUse.end(), [](bool used) { return used; });
}

LogNodes RunningRows::nodes() const
{
    LogNodes running;
    for (size_t i = 0; i < mNodes.size(); ++i)
        if (mInUse[i])
            running.append(mNodes[i]);
    return running;
}

bool RunningRows::isRunning(const LogNode &node) const
{
    return nodes().contains(node);
}

QStringList RunningRows::removeAll()
{
    static const char *const names[] = {"Backup", "Restore", "Schedule Backup", "Schedule Restore", "Local Backup",
                                        "Local Restore"};
    QStringList removed;
    for (size_t i = 0; i < mNodes.size(); ++i) {
        if (mInUse[i]) {
            removed.append(QLatin1String(names[i]));
            mInUse[i] = false;
        }
    }
    return removed;
}

LogNodes withRunningRows(const LogNodes &rows, const LogNodes &running)
{
    LogNodes added;
    for (const LogNode &node : running)
        if (!rows.contains(node))
            added.append(node);
    sortRows(added, QStringLiteral("DateTime"), false, false);
    LogNodes result = rows;
    for (const LogNode &node : added)
        result.prepend(node);
    return result;
}

QString syncArchivePath(const QString &copiedFolder)
{
    const QFileInfo info(copiedFolder);
    QString name = info.fileName();
    name.remove(QLatin1Char(' '));
    name.remove(QStringLiteral("_sync"));
    return info.path() + QStringLiteral("/sync_") + name + QStringLiteral(".zip");
}

} // namespace LogViewRows
