#pragma once

#include <QString>

#include <functional>

// Unbuffered typed log lines and traces: each call formats one line and
// appends it to its file at once. Class operations only.
class HCLogger {
public:
    HCLogger() = delete;

    enum LogType { Information = 0, Success = 1, Error = 2, Warning = 3 };

    static void logMsgOfTypeToFile(const QString &message, int type, const QString &path);
    // The message is formatted by the caller.
    static void logInfoToFileFormat(const QString &path, const QString &message);
    static void logSuccessToFileFormat(const QString &path, const QString &message);
    static void logErrorToFileFormat(const QString &path, const QString &message);
    static void logWarningToFileFormat(const QString &path, const QString &message);

    static void logInteractiveTrace(const QString &text);
    static void logAppInterfaceTrace(const QString &text);
    static void logDaemonTrace(const QString &text);
    static void logMonitorTrace(const QString &text);
    static void logDaemonSession(const QString &text);
    static void logHalcoveSession(const QString &text);
    static void writeSessionLogToFile(const QString &text, const QString &path);

    static void clearErrorLogForScheduledBackup();
    static void writeErrorMessageForScheduledBackup(const QString &message);
    static QString getErrorLogContentForScheduledBackup();
    static QString getUTT8StringFromFile(const QString &path);
    static QString constructSessionFileNameforOperarion(int operation);
    // The user names the post-request trace swaps: the application's
    // controller registers where they come from; "" until it does.
    static QString mappedUserName();
    static QString actualUserName();
    static void setUserNameSources(std::function<QString()> mapped, std::function<QString()> actual);
};
