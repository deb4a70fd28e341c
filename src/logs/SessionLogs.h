#pragma once

#include "logs/SessionRecord.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <functional>

// What the main controller does when a remote operation ends: the day's
// record in the day file the log viewer and the monitor read, and the
// session upload (compact record, staging, the backup summary). The session
// record (OnlineLogController) gives the status, the start time and the
// session text file. Main thread.
class SessionLogs {
public:
    // mpcName: "/" and this computer's folder name on the account.
    explicit SessionLogs(std::function<QString()> mpcName);

    // One record of today's day file; counts as "-" when asked. An empty
    // operation, path or duration leaves its element out.
    void sendSessionLogInformationWithOperation(const QString &operation, qint64 totalFileCount,
                                                qint64 syncFileCount, const QString &sessionLogFilePath,
                                                const QString &duration, bool isDisplayMinusInsteadOfZero);
    // The same from a request dictionary ("opType", "TotalFileCount" or
    // "FileCount", "SyncFileCount", "logFilePath", "duration").
    void sessionLogInformation(const QVariantMap &request);
    // Adds a record to today's day file, rewriting the file whole.
    void appendSessionXmlLogMessage(const QString &record);
    // Today's day file; makes its folder when missing.
    QString logXmlFilePath() const;
    // The day records' code of an operation name; null when it has none.
    QString operationType(const QString &name) const;
    // Whether the user's clock shows 24 hours.
    static bool getTimeFormat();

    // The session upload of a finished operation ({"opType": name, and the
    // counts of a backup}).
    void sessionLogsUploadWithOperationsDetails(const QVariantMap &details);
    // The session text file the last upload step saw, or "No File".
    QString onlineLogSessionFiles() const { return mOnlineLogSessionFiles; }

    // Called at the start and the end of an operation; the report has
    // nothing to add.
    void updateDesktopBackupReport(const QString &operation);
    void updateFinalStatusSummaryInDesktopBackupReport(const QString &operation);

private:
    SessionRecord::Values recordValues() const;
    QString logXmlFilePathFor(const QDateTime &when) const;
    void appendAt(const QString &record, const QDateTime &when);

    std::function<QString()> mMpcName;
    QHash<QString, QString> mOperationTypeDict;
    QString mOnlineLogSessionFiles = QStringLiteral("No File");
};
