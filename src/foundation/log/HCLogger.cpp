/*
 * Formats dated log lines and hands each to writeToFile at once, with no buffer in between. Typed
 * lines pass through logMsgOfTypeToFile, while traces carry a date but no type word; both take
 * their time from LogLines::now(). Unless the caller passes a path, the destination is looked up
 * by key on each call. The scheduler's error log can also be emptied and read back here. The state
 * that changes between calls is a pair of user name functions, guarded by one mutex.
 */
#include "foundation/log/HCLogger.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/log/LogLines.h"
#include "foundation/core/TextFormat.h"
#include "foundation/core/writeToFile.h"
#include "platform/SharedFiles.h"

#include <QFile>
#include <QLocale>
#include <QMutex>

namespace {

// Counts UTF-16 units of the decoded text, not bytes of the file.
constexpr qsizetype kMaxLogTextLength = 20480;

QString keyPath(const char *key)
{
    return HCLocalizedString(QString::fromLatin1(key));
}

QString standardizedKeyPath(const char *key)
{
    return TextFormat::standardizedPath(keyPath(key));
}

void writeTrace(const QString &path, const QString &text)
{
    if (text.isNull())
        return;
    // The formatter ends the line itself and drops one line break the text brings, so "abc" and
    // "abc\n" give the same line. An empty text still gets a dated line; a null one was dropped
    // above.
    writeToFile(path, LogLines::unbufferedTraceLine(text, LogLines::now()));
}

struct UserNameSources {
    QMutex lock;
    std::function<QString()> mapped;
    std::function<QString()> actual;
};

UserNameSources &userNameSources()
{
    static UserNameSources sources;
    return sources;
}

// Copies the chosen function under the lock and calls it after the lock is released. The mutex is
// not recursive, so a source that came back to this class while it was held would deadlock. An
// unset source gives "".
QString askSource(std::function<QString()> UserNameSources::*which)
{
    UserNameSources &sources = userNameSources();
    std::function<QString()> source;
    {
        QMutexLocker locker(&sources.lock);
        source = sources.*which;
    }
    return source ? source() : QStringLiteral("");
}

} // namespace

void HCLogger::logMsgOfTypeToFile(const QString &message, int type, const QString &path)
{
    const QString word = LogLines::typeWord(type);
    // A type outside 0 to 3, such as 4, has no word, and nothing is written.
    if (word.isNull())
        return;
    writeToFile(path, LogLines::typedLine(word, message, LogLines::now()));
}

// The path comes first here but last in logMsgOfTypeToFile; both are QString, so the compiler does
// not notice swapped arguments.
void HCLogger::logInfoToFileFormat(const QString &path, const QString &message)
{
    logMsgOfTypeToFile(message, Information, path);
}

void HCLogger::logSuccessToFileFormat(const QString &path, const QString &message)
{
    logMsgOfTypeToFile(message, Success, path);
}

void HCLogger::logErrorToFileFormat(const QString &path, const QString &message)
{
    logMsgOfTypeToFile(message, Error, path);
}

void HCLogger::logWarningToFileFormat(const QString &path, const QString &message)
{
    logMsgOfTypeToFile(message, Warning, path);
}

void HCLogger::logInteractiveTrace(const QString &text)
{
    writeTrace(standardizedKeyPath("InteractiveTraceFilePath"), text);
}

void HCLogger::logAppInterfaceTrace(const QString &text)
{
    writeTrace(standardizedKeyPath("AppInterfaceTraceFilePath"), text);
}

void HCLogger::logDaemonTrace(const QString &text)
{
    writeTrace(keyPath("DaemonTraceFilePath"), text);
}

void HCLogger::logMonitorTrace(const QString &text)
{
    if (text.isNull())
        return;
    QString line = LogLines::unbufferedTraceLine(text, LogLines::now());
    // Works on the finished line and ignores case: "app::Halcove" becomes "app::orvane". A name
    // without the leading "::" stays as it is.
    line.replace(QStringLiteral("::halcove"), QStringLiteral("::orvane"), Qt::CaseInsensitive);
    writeToFile(keyPath("MonitorTraceFilePath"), line);
}

void HCLogger::logDaemonSession(const QString &text)
{
    // The null check has to be here, because logMsgOfTypeToFile tests only the type and would
    // write a line for a missing text.
    if (!text.isNull())
        logMsgOfTypeToFile(text, Information, keyPath("ScheduledBackupLog"));
}

void HCLogger::logHalcoveSession(const QString &text)
{
    if (!text.isNull())
        logMsgOfTypeToFile(text, Information, keyPath("InteractiveSessionLog"));
}

void HCLogger::writeSessionLogToFile(const QString &text, const QString &path)
{
    logMsgOfTypeToFile(text, Information, path);
}

void HCLogger::clearErrorLogForScheduledBackup()
{
    // The log lies in the shared folder: emptied when it is this user's,
    // another writer's left whole.
    platform::SharedFiles::emptyOwnTrace(keyPath("ErrorLogOfSchedulerFilePath"), 0);
}

void HCLogger::writeErrorMessageForScheduledBackup(const QString &message)
{
    logMsgOfTypeToFile(message, Error, keyPath("ErrorLogOfSchedulerFilePath"));
}

QString HCLogger::getErrorLogContentForScheduledBackup()
{
    return getUTT8StringFromFile(keyPath("ErrorLogOfSchedulerFilePath"));
}

QString HCLogger::getUTT8StringFromFile(const QString &path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QStringLiteral("");
    const QString text = QString::fromUtf8(file.readAll());
    // Keeps the end, where the newest lines are: of 30000 units the first 9520 go, so the result
    // may start in the middle of a line.
    return text.size() > kMaxLogTextLength ? text.right(kMaxLogTextLength) : text;
}

QString HCLogger::constructSessionFileNameforOperarion(int operation)
{
    static const QHash<int, QString> prefixes = {
        {1, QStringLiteral("Backup%@")},         {2, QStringLiteral("Restore%@")},
        {3, QStringLiteral("Rename%@")},         {4, QStringLiteral("Delete%@")},
        {5, QStringLiteral("Automatic_Sync%@")}, {6, QStringLiteral("VersionRestore%@")},
        {7, QStringLiteral("Put_Back%@")},       {8, QStringLiteral("Empty_Trash%@")},
        {9, QStringLiteral("Rename%@")},         {10, QStringLiteral("Delete_Forever%@")},
        {11, QStringLiteral("Continuous_Backup%@")}, {12, QStringLiteral("Create_Directory%@")},
    };
    // An unknown operation gives "" instead of a name. For operation 2 on 5 March at 14:07:09, the
    // time part starts with "03-5-" and ends with "-14-7-9". The time stops at seconds, so two
    // calls for one operation within the same second get the same name, as do operations 3 and 9.
    const auto found = prefixes.constFind(operation);
    if (found == prefixes.constEnd())
        return QStringLiteral("");
    // "LL-d-yyyy-H-m-s": zero-padded month, the rest unpadded, 24-hour clock.
    const QString time = QLocale::c().toString(LogLines::now(), QStringLiteral("MM-d-yyyy-H-m-s"));
    return TextFormat::fill(*found, {time});
}

QString HCLogger::mappedUserName()
{
    return askSource(&UserNameSources::mapped);
}

QString HCLogger::actualUserName()
{
    return askSource(&UserNameSources::actual);
}

// Replaces both functions under one lock; an empty function makes its name "" again.
void HCLogger::setUserNameSources(std::function<QString()> mapped, std::function<QString()> actual)
{
    UserNameSources &sources = userNameSources();
    QMutexLocker locker(&sources.lock);
    sources.mapped = std::move(mapped);
    sources.actual = std::move(actual);
}
