/*
 * Turns a finished operation into a record in the local day file and into a staged session upload,
 * with a summary post for certain backups. Both paths collect user, status and start time through
 * recordValues and leave the text to SessionRecord; a day record then goes through appendAt, which
 * rebuilds the whole file. The upload path fills the shared OnlineLogController first, because
 * staging reads the account values from there. It also stores the session text path in
 * mOnlineLogSessionFiles, which later day records show, so the order of the two paths affects what
 * a day record says.
 */
#include "logs/SessionLogs.h"

#include "logs/SessionUpload.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/LogLines.h"
#include "foundation/system/HCUtilityMachine.h"
#include "platform/AtomicFile.h"
#include "platform/FileModes.h"
#include "platform/MainBundle.h"
#include "platform/PropertyList.h"
#include "session/OnlineLogController.h"
#include "session/SessionValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTime>

namespace {

const QString kNoFile = QStringLiteral("No File");

bool isLocalOperation(const QString &operation)
{
    return operation == QLatin1String("Local Backup") || operation == QLatin1String("Local Delete")
           || operation == QLatin1String("Local Restore");
}

// A missing key, or text that is no number, comes back as 0, so a caller can test for 0 alone.
qint64 count(const QVariantMap &details, const char *key)
{
    return details.value(QLatin1String(key)).toLongLong();
}

} // namespace

// The name function is kept and called anew for each record, so whatever it captures must live as
// long as this object.
SessionLogs::SessionLogs(std::function<QString()> mpcName)
    : mMpcName(std::move(mpcName))
    , mOperationTypeDict(SessionRecord::operationTypes())
{
}

void SessionLogs::sendSessionLogInformationWithOperation(const QString &operation, qint64 totalFileCount,
                                                         qint64 syncFileCount, const QString &sessionLogFilePath,
                                                         const QString &duration, bool isDisplayMinusInsteadOfZero)
{
    QVariantMap request;
    // The key is left out rather than set to empty text, because dayRecord writes an optype
    // element whenever the key is present.
    if (!operation.isEmpty())
        request.insert(QStringLiteral("opType"), operation);
    // Counts travel as text so that a number and a dash take the same way through dayRecord, which
    // copies either one unchanged into its element.
    request.insert(QStringLiteral("TotalFileCount"),
                   isDisplayMinusInsteadOfZero ? QStringLiteral("-") : QString::number(totalFileCount));
    request.insert(QStringLiteral("SyncFileCount"),
                   isDisplayMinusInsteadOfZero ? QStringLiteral("-") : QString::number(syncFileCount));
    // dayRecord treats a missing and an empty path alike and writes "No File" for both.
    if (!sessionLogFilePath.isEmpty())
        request.insert(QStringLiteral("logFilePath"), sessionLogFilePath);
    if (!duration.isEmpty())
        request.insert(QStringLiteral("duration"), duration);
    sessionLogInformation(request);
}

SessionRecord::Values SessionLogs::recordValues() const
{
    OnlineLogController *log = OnlineLogController::SharedOnlineLogController();
    SessionRecord::Values values;
    values.userName = User::sharedUser()->UserName();
    values.status = log->operationStatus();
    values.startTime = log->operationStartTime();
    values.application = QStringLiteral("%1 Version: %2")
                             .arg(HCLocalizedString(QStringLiteral("ApplicationName")), platform::MainBundle::bundleVersion());
    values.computerName = TextExtensions::stringByAddingRFC3875PercentEscapesUsingEncodingForKey(HCUtility::currentMachineName());
    values.mpcName = mMpcName ? mMpcName() : QString();
    values.lpath = mOnlineLogSessionFiles;
    return values;
}

void SessionLogs::sessionLogInformation(const QVariantMap &request)
{
    // One reading of the clock: the record's time and its day file agree.
    const QDateTime now = LogLines::now();
    appendAt(SessionRecord::dayRecord(request, recordValues(), now), now);
}

// The record has to end with the root's closing tag, as dayRecord's does, because the append takes
// the old tag away and adds none itself.
void SessionLogs::appendSessionXmlLogMessage(const QString &record)
{
    appendAt(record, LogLines::now());
}

void SessionLogs::appendAt(const QString &record, const QDateTime &when)
{
    const QString path = logXmlFilePathFor(when);
    QByteArray current;
    if (QFileInfo::exists(path)) {
        QFile file(path);
        // An existing file that cannot be opened must stop here: with current still empty it would
        // pass for a new day and be replaced by a document holding just this record.
        if (!file.open(QIODevice::ReadOnly)) {
            SessionValues::trace(QStringLiteral("Session record lost: the day file cannot be read: %1").arg(path));
            return;
        }
        current = file.readAll();
    }
    const std::optional<QByteArray> next = SessionRecord::appendedDayFile(current, record);
    if (!next) {
        SessionValues::trace(QStringLiteral("Session record not added: the day file does not end its records: %1").arg(path));
        return;
    }
    QString error;
    if (!platform::AtomicFile::write(path, *next, platform::FileAccess::Shared, &error))
        SessionValues::trace(QStringLiteral("Session record lost: %1").arg(error));
}

QString SessionLogs::logXmlFilePath() const
{
    return logXmlFilePathFor(LogLines::now());
}

QString SessionLogs::logXmlFilePathFor(const QDateTime &when) const
{
    const QString folder = SessionValues::applicationFile(ApplicationFile::SessionLogsNewFolderPath) + QStringLiteral("/LOGXML");
    // Runs on every call, even when the caller just wants the path; the result is not checked, so
    // a failure shows up when the file is written.
    platform::FileModes::makeFolders(folder, platform::FileAccess::Shared);
    return folder + QLatin1Char('/') + SessionRecord::dayFileName(when);
}

QString SessionLogs::operationType(const QString &name) const
{
    return mOperationTypeDict.value(name);
}

// Formats 13:00 in the default locale and looks for an AM or PM marker: "1:00 PM" gives false,
// "13:00" gives true.
bool SessionLogs::getTimeFormat()
{
    const QLocale locale;
    const QString shown = locale.toString(QTime(13, 0), QLocale::ShortFormat);
    // Every string contains the empty string, so a locale without marker texts must not count as
    // showing one.
    const auto shows = [&](const QString &symbol) { return !symbol.isEmpty() && shown.contains(symbol); };
    return !shows(locale.amText()) && !shows(locale.pmText());
}

void SessionLogs::sessionLogsUploadWithOperationsDetails(const QVariantMap &details)
{
    OnlineLogController *log = OnlineLogController::SharedOnlineLogController();
    const QDateTime now = LogLines::now();
    const QString operation = details.value(QStringLiteral("opType")).toString();
    SessionRecord::Values values = recordValues();
    // Read before staging, which clears this path in the controller once it has taken the text
    // file.
    const QString sessionText = log->OperationSessionFile();
    values.lpath = sessionText.isEmpty() ? kNoFile : sessionText;
    const QString record = SessionRecord::compactRecord(details, values, now);
    mOnlineLogSessionFiles = values.lpath;

    QString device = mMpcName ? mMpcName() : QString();
    // "/Studio_MAC" becomes "/Studio"; the shortened name serves the staging folder, the server
    // folder and the summary.
    if (device.endsWith(QLatin1String("_MAC")))
        device.chop(4);

    User *user = User::sharedUser();
    const bool isZarn = user->isZarnUser();
    // Staging copies these values from the controller into its job, so they have to be set before
    // AppendMessageSessionUpload runs.
    log->SetUserName(user->UserName());
    log->SetPassword(isZarn ? user->EncodedPwd() : user->Password());
    log->SetPrivateKeyPath(isZarn ? user->EncodedPrivKey() : user->PrivateKey());
    log->SetServerIP(user->ZarnServerIP());
    log->SetPort(user->Port());
    log->SetExecuterPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    log->SetZarnUser(isZarn);
    log->SetDefaultKeyFlag(user->isDefaultKey());

    if (!isLocalOperation(operation)) {
        const QString name = device.startsWith(QLatin1Char('/')) ? device.mid(1) : device;
        // The device folder name becomes a path component of the staging folder.
        if (!TextFormat::isPlainPathComponent(name)) {
            SessionValues::trace(QStringLiteral("Session upload not staged: the computer's folder name is not one plain name"));
        } else {
            const QString staging = SessionValues::applicationFile(ApplicationFile::RootUserFolder) + QStringLiteral("/SessionUpload/") + name;
            SessionUpload::shared()->AppendMessageSessionUpload(
                record, staging, QStringLiteral("/backup_restore_logs_do_not_delete/") + name);
            // Staging clears other files out of this folder but spares these two names, so they
            // must match the ones listed in SessionUpload::SessionFile.
            platform::AtomicFile::write(staging + QStringLiteral("/BackupTime.txt"), SessionRecord::timeText(now).toUtf8());
            platform::PropertyList::write(staging + QStringLiteral("/FileCountInfo.plist"), details);
        }
    }

    if (operation == QLatin1String("Backup") && isZarn && details.contains(QStringLiteral("FileCount"))
        && count(details, "FileCount") != 0) {
        const QString status = log->operationStatus();
        // "Success" is sent as S and "Failure" as F; any other status, an empty one included, is
        // sent as C.
        const QString letter = status == QLatin1String("Success")   ? QStringLiteral("S")
                               : status == QLatin1String("Failure") ? QStringLiteral("F")
                                                                    : QStringLiteral("C");
        SessionUpload::shared()->sendDashboardInfoforUser(
            user->UserName(), user->Password(), 2, letter, operation, details.value(QStringLiteral("totalSize")).toString(),
            SessionRecord::timeText(now), device.startsWith(QLatin1Char('/')) ? device.mid(1) : device,
            count(details, "FileCount"), count(details, "SuccessCount"), count(details, "FailureCount"),
            count(details, "AlreadyPresent"));
    }
}

void SessionLogs::updateDesktopBackupReport(const QString &operation)
{
    Q_UNUSED(operation);
}

void SessionLogs::updateFinalStatusSummaryInDesktopBackupReport(const QString &operation)
{
    Q_UNUSED(operation);
}
