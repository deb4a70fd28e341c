/*
 * Keeps the text log of one operation and hands it to the session when the operation is over.
 * begin must come first: it sets the file path and start time that the other methods rely on.
 * append then adds lines, and end writes the closing ones and sends the log information with the
 * duration measured from begin.
 */
#include "restore/TrashCommandLog.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/system/HCUtilityParsers.h"
#include "session/DaemonClient.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

QString TrashCommandLog::begin(const QString &folder, const QString &operationLine, const QString &content)
{
    const QString logs =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::SessionLogsNewFolderPath) + '/'
        + folder;
    // Opening a file for appending creates the file but not its folder, so the folder has to exist
    // first.
    QDir().mkpath(logs);
    mFilePath = logs + '/' + HCUtility::getLogTime();
    mStartTime = HCUtility::getSessionLogTime();
    // append only adds to the end, so an earlier file of the same name would otherwise run on into
    // this log.
    QFile::remove(mFilePath);
    append(TextFormat::fill(QStringLiteral("%@ Version: %@"), {HCLocalizedString(QStringLiteral("ApplicationName")),
                                                                QCoreApplication::applicationVersion()}));
    append(HCLocalizedString(operationLine));
    append(TextFormat::fill(HCLocalizedString(QStringLiteral("Username: %@")), {User::sharedUser()->UserName()}));
    append(TextFormat::fill(HCLocalizedString(QStringLiteral("Start Time: %@")), {mStartTime}));
    append(content);
    return mFilePath;
}

void TrashCommandLog::append(const QString &line)
{
    // Before begin there is no path, and the line is dropped.
    if (mFilePath.isEmpty())
        return;
    // Opened and closed again for each line, so what was written is in the file by the time end
    // passes its path on.
    QFile file(mFilePath);
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write((line + '\n').toUtf8());
}

void TrashCommandLog::end(const QString &operationType, const QString &uploadType, const QString &status,
                          const QStringList &closing, bool report)
{
    // Taken before the closing lines are written, so that writing them does not count towards the
    // duration.
    const QString endTime = HCUtility::getSessionLogTime();
    for (const QString &line : closing)
        append(line);
    // Without a session the closing lines are still in the file, but nothing is sent.
    if (!mSession)
        return;
    // report governs the upload here and the daemon message below; the session log information
    // between them goes out either way.
    if (report)
        mSession->sessionLogsUploadWithOperationsDetails({{QStringLiteral("opType"), uploadType}});
    mSession->sendSessionLogInformationWithOperation(
        operationType, 0, 0, mFilePath, HCUtility::getSessionDurationWithStartDateAndEndDate(mStartTime, endTime), true);
    if (report)
        mSession->daemon().sendLogReportDetailsToDaemonWithDetails(
            {{QStringLiteral("operationType"), operationType}, {QStringLiteral("operationStatus"), status}});
}
