#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class AccountFiles;
class Quota;
class DaemonClient;
class SessionState;

// What a view controller is given at creation to reach the rest of the
// program: the session's parts, the question function, the page opener and
// the delayed steps. The shell provides it; tests provide a fake over the
// daemon stand-in.
class Session {
public:
    virtual ~Session() = default;

    virtual SessionState &state() = 0;
    virtual Quota &quota() = 0;
    // The link to the daemon: sends, core operations, the running list.
    virtual DaemonClient &daemon() = 0;
    // The account's files the views read and write (set files, their lists,
    // expand flags, lock details, the schedule archive).
    virtual AccountFiles &files() = 0;

    // "RemoteManage" for one settings channel: the daemon passes the
    // channel's settings on to the web management console.
    virtual void updateDetailsServer(const QString &channel) = 0;
    // A request left for the daemon in the shared request file; "bckp" and
    // "dscn" carry the backup set (the online set when none is given).
    virtual void notifyDaemonWithOpCodeForbackupset(const QString &opCode,
                                                    const std::optional<QVariantList> &backupset = std::nullopt) = 0;

    // Every question and alert: the alert panel with the application's
    // title; the answer is one of AlertAnswer's constants.
    virtual qint64 askUser(const QString &message, const QStringList &buttons) = 0;
    // The same with a title of its own.
    virtual qint64 askUserWithTitle(const QString &message, const QString &title, const QStringList &buttons) = 0;
    // An alert raised while a daemon message is handled: it waits until the
    // message has been handled; afterAnswer runs once it is answered.
    virtual void showAlertAfterDaemonMessage(const QString &message, const QStringList &buttons,
                                             std::function<void()> afterAnswer = {}) = 0;
    // The single opener of web pages.
    virtual void openPage(const QUrl &page) = 0;
    // A delayed step of the session; tests shorten every delay by one factor.
    virtual void afterDelay(int milliseconds, std::function<void()> step) = 0;
    // This computer's folder on the account: "/" followed by its name.
    virtual QString mpcName() const = 0;

    // --- Session logs and records ---
    // The day's record of a finished remote operation; counts as "-" when
    // asked, an empty path or duration leaves its element out.
    virtual void sendSessionLogInformationWithOperation(const QString &operation, qint64 totalFileCount,
                                                        qint64 syncFileCount, const QString &sessionLogFilePath,
                                                        const QString &duration, bool isDisplayMinusInsteadOfZero) = 0;
    // The same from a request ("opType", "TotalFileCount" or "FileCount",
    // "SyncFileCount", "logFilePath", "duration").
    virtual void sessionLogInformation(const QVariantMap &request) = 0;
    // The session upload of a finished remote operation ({"opType": name}).
    virtual void sessionLogsUploadWithOperationsDetails(const QVariantMap &details) = 0;
    // Called at an operation's start and end; the report has nothing to add.
    virtual void updateDesktopBackupReport(const QString &operation) = 0;
    virtual void updateFinalStatusSummaryInDesktopBackupReport(const QString &operation) = 0;
    // --- end ---
};
