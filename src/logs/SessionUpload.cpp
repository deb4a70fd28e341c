/*
 * Stages session records for upload and sends them, along with backup summaries, from background
 * workers. Staging runs on the caller's thread: it adds the record to the day's file, builds a
 * temporary folder with a wrapped copy of that file and the session text files, and queues a Job
 * holding all the upload needs. One worker runs the jobs in turn through Backup, a second pool
 * posts the summaries, and both report through signals queued back to this object. mClosing keeps
 * new uploads from starting, and mCurrent, guarded by mLock, lets another thread stop the running
 * one.
 */
#include "logs/SessionUpload.h"

#include "logs/Backup.h"
#include "logs/SessionRecord.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/log/LogLines.h"
#include "foundation/net/ConnectionError.h"
#include "foundation/net/DomainResponseHandler.h"
#include "foundation/net/ScriptController.h"
#include "foundation/net/URLConnection.h"
#include "foundation/net/URLRequest.h"
#include "platform/AtomicFile.h"
#include "platform/FileModes.h"
#include "platform/SharedFiles.h"
#include "session/OnlineLogController.h"
#include "session/SessionValues.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace {

const QString kListName = QStringLiteral("BAckup_01.txt");

// Reads the clock on each call, so two calls in a row can fall on different seconds.
QString nowAs(const char *pattern)
{
    return QLocale::c().toString(LogLines::now(), QString::fromLatin1(pattern));
}

// Creates the missing folders of the path; those made here get the mode the
// monitor and the uploader read them with, existing ones keep theirs.
bool makeFolders(const QString &path)
{
    return platform::FileModes::makeFolders(QDir::cleanPath(path), platform::FileAccess::Shared);
}

// A day's records are a few kilobytes an operation.
constexpr qint64 kMaxDayFileBytes = 16 * 1024 * 1024;

// QFile::rename does not replace an existing target but returns false, which is what lets moveBack
// notice a taken name.
bool moveFile(const QString &from, const QString &to)
{
    return makeFolders(QFileInfo(to).absolutePath()) && QFile::rename(from, to);
}

// Puts a session text file back; a later one of the same name keeps its
// place and this one takes a free name beside it.
bool moveBack(const QString &from, const QString &to)
{
    if (moveFile(from, to))
        return true;
    const QFileInfo target(to);
    // "a.txt" is tried as "a_1.txt", then "a_2.txt" and so on. sessionTextsToSend accepts such a
    // number suffix, so a renamed text is still found by the next upload.
    for (int number = 1; number < 1000; ++number) {
        const QString other = QStringLiteral("%1/%2_%3.%4")
                                  .arg(target.absolutePath(), target.completeBaseName())
                                  .arg(number)
                                  .arg(target.suffix());
        if (!QFileInfo::exists(other))
            return QFile::rename(from, other);
    }
    return false;
}

// The session text files an upload sends: the operation's own, and those
// that a failed upload put back in the same folder (a text file is named for
// its day and second), oldest first.
QStringList sessionTextsToSend(const QString &current, const QString &folder)
{
    // Matches names like "03-05-2024_03052024101530.txt", with an optional "_1" as added by
    // moveBack; other files in the folder are left alone.
    static const QRegularExpression textName(QStringLiteral(R"(^\d\d-\d\d-\d{4}_\d{14}(_\d+)?\.txt$)"));
    QStringList texts;
    const QString from = current.isEmpty() ? folder : QFileInfo(current).absolutePath();
    if (!from.isEmpty()) {
        // QDir::Time puts the newest first, so Reversed is needed to get the oldest first.
        const QFileInfoList entries = QDir(from).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Time | QDir::Reversed);
        for (const QFileInfo &entry : entries) {
            // The operation's own file is skipped here and added at the end, which lists it once
            // and last.
            if (textName.match(entry.fileName()).hasMatch() && entry.absoluteFilePath() != QFileInfo(current).absoluteFilePath())
                texts << entry.absoluteFilePath();
        }
    }
    if (!current.isEmpty() && QFileInfo(current).isFile())
        texts << current;
    return texts;
}

// Has to run before the temporary folder is removed, since the texts lie inside it by then. One
// failure is traced and the rest are still moved.
void putSessionTextsBack(const SessionUpload::Job &job)
{
    for (const SessionUpload::Job::SessionText &text : job.sessionTexts) {
        if (!moveBack(text.at, text.from))
            SessionValues::trace(QStringLiteral("Session upload: the session text file could not be put back: %1").arg(text.from));
    }
}

} // namespace

// Created on first use, and the constructor registers closeDown at that moment.
SessionUpload *SessionUpload::shared()
{
    static SessionUpload upload;
    return &upload;
}

void SessionUpload::closeDown()
{
    // While the application and the loggers still live: what is staged
    // stays for the next start, nothing new starts, the running one stops.
    SessionUpload *upload = shared();
    // The flag goes up before the stop, so a job still in the queue finds it set, skips its upload
    // and puts its text files back. The wait for uploads has no limit; the one for summaries has.
    upload->mClosing.store(true);
    upload->stopCurrentUpload();
    upload->mUploads.waitForDone();
    upload->mSummaries.waitForDone(kSummaryWaitMs);
}

SessionUpload::SessionUpload()
{
    // Uploads never overlap: one worker, taking them in the order staged.
    mUploads.setMaxThreadCount(1);
    mSummaries.setMaxThreadCount(1);
    // Qt runs such routines while QCoreApplication is being destroyed, so the workers end then and
    // not as late as static destruction.
    qAddPostRoutine(&SessionUpload::closeDown);
}

// The workers use this object's members, so they must be finished before those go away.
SessionUpload::~SessionUpload()
{
    stopCurrentUpload();
    mUploads.waitForDone();
    mSummaries.waitForDone();
}

// Returns the name, without folder, of today's session file, and empties the folder of older files
// on the way. On 03-05-2024 a file of 03-04-2024 is deleted, so the staged records start afresh
// each day. If several names contain today's date, the last in name order wins.
QString SessionUpload::SessionFile(const QString &stagingFolder)
{
    const QString today = nowAs("MM-dd-yyyy");
    const QString continuous = nowAs("MMddyyyy") + QStringLiteral("_cdplogs.txt");
    QString candidate;
    const QFileInfoList entries = QDir(stagingFolder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name.contains(today))
            candidate = name;
        else if (name != QLatin1String("BackupTime.txt") && name != QLatin1String("FileCountInfo.plist") && name != continuous)
            QFile::remove(entry.absoluteFilePath());
    }
    if (!candidate.isEmpty())
        return candidate;
    return QStringLiteral("%1_%2.xml").arg(today, nowAs("MMddyyyyHHmmss"));
}

QString SessionUpload::makeTempFolder(const QString &stagingFolder) const
{
    // Named to the second; an upload staged in the same second gets a
    // folder of its own all the same.
    const QString base = QDir::cleanPath(stagingFolder) + QStringLiteral("/TEMP") + nowAs("MMddyyyyHHmmss");
    for (int number = 1; number < 1000; ++number) {
        const QString folder = number == 1 ? base : QStringLiteral("%1_%2").arg(base).arg(number);
        // mkdir fails on an existing folder, so checking and claiming the name are one step. It
        // makes a single level, so the staging folder must exist.
        if (QDir().mkdir(folder)) {
            platform::FileModes::apply(folder, platform::FileAccess::Shared);
            return folder + QLatin1Char('/');
        }
        // The failure was not caused by a taken name, so further numbers would not help.
        if (!QFileInfo::exists(folder))
            return QString();
    }
    return QString();
}

// Runs from record to queued job in one go. A null record adds nothing and just sends what is
// already staged. Account and operation values come from OnlineLogController, which the caller
// must have filled.
void SessionUpload::AppendMessageSessionUpload(const QString &record, const QString &stagingFolder,
                                                const QString &serverFolder)
{
    OnlineLogController *log = OnlineLogController::SharedOnlineLogController();
    const QString staging = QDir::cleanPath(stagingFolder);
    if (!makeFolders(staging)) {
        SessionValues::trace(QStringLiteral("Session upload: the staging folder could not be made: %1").arg(staging));
        return;
    }
    const QString dayFile = staging + QLatin1Char('/') + SessionFile(staging);
    // The staging folder is the account's, in the shared folder: the day's
    // file is read as every shared file is (never through a link, never
    // waiting on a FIFO, within a bound), and what cannot be read so is
    // neither added to nor sent.
    const platform::SharedFiles::Contents day = platform::SharedFiles::read(dayFile, kMaxDayFileBytes);
    if (day.status == platform::SharedFiles::Contents::Refused || day.status == platform::SharedFiles::Contents::Failed) {
        SessionValues::trace(QStringLiteral("Session upload: the day's session file is not used: %1: %2").arg(dayFile, day.reason));
        return;
    }
    QByteArray staged = day.bytes;
    bool isStaged = day.status == platform::SharedFiles::Contents::Read;
    if (!record.isNull()) {
        // The staged file holds bare records without a root, so adding one is plain joining. If
        // the write fails, records staged earlier are still sent, without the new one.
        if (platform::AtomicFile::write(dayFile, day.bytes + record.toUtf8())) {
            staged += record.toUtf8();
            isStaged = true;
        } else {
            SessionValues::trace(QStringLiteral("Session upload: the day's session file could not be written: %1").arg(dayFile));
        }
    }
    if (!isStaged)
        return;

    const QString server = QDir::cleanPath(serverFolder);
    // "/backup_restore_logs_do_not_delete/Studio" splits into the device "Studio" here and the
    // server path "/backup_restore_logs_do_not_delete/" further down.
    const QString device = QFileInfo(server).fileName();
    const QString temp = makeTempFolder(staging);
    if (temp.isEmpty() || !makeFolders(temp + device)) {
        SessionValues::trace(QStringLiteral("Session upload: no temporary upload folder in %1").arg(staging));
        return;
    }
    log->SetTempSessionFilelocation(temp);
    const QString dayName = QFileInfo(dayFile).fileName();
    if (!platform::AtomicFile::write(temp + device + QLatin1Char('/') + dayName,
                                     SessionRecord::wrappedSessionXml(staged))) {
        SessionValues::trace(QStringLiteral("Session upload: the session file could not be copied into %1").arg(temp));
        QDir(temp).removeRecursively();
        return;
    }
    // List entries are paths below the temporary folder, starting with a slash and the device
    // name.
    QString list = QStringLiteral("/%1/%2").arg(device, dayName);

    Job job;
    for (const QString &text : sessionTextsToSend(log->OperationSessionFile(), log->SessionPath())) {
        const QString at = QStringLiteral("%1%2/log/%3").arg(temp, device, QFileInfo(text).fileName());
        // The texts are moved, not copied, and only those that did move enter the list. The job
        // remembers both places so that a failed upload can return them.
        if (moveFile(text, at)) {
            list += QStringLiteral("\n/%1/log/%2").arg(device, QFileInfo(text).fileName());
            job.sessionTexts.append({text, at});
        }
    }
    // The file is no longer at that path, so a later staging must not look for it there.
    log->SetOperationSessionFile(QString());

    // The shared list is rewritten by the next staging; the upload reads
    // its own copy.
    const QString sharedList = staging + QLatin1Char('/') + kListName;
    platform::AtomicFile::write(sharedList, list.toUtf8());
    job.listFile = temp + kListName;
    if (!platform::AtomicFile::write(job.listFile, list.toUtf8())) {
        SessionValues::trace(QStringLiteral("Session upload: the upload list could not be written into %1").arg(temp));
        // Order matters: removing the folder first would delete the moved text files with it.
        putSessionTextsBack(job);
        QDir(temp).removeRecursively();
        return;
    }
    log->setCounter(0);
    log->SetBackupFileLocation(sharedList);
    job.serverPath = QFileInfo(server).absolutePath();
    // For a device directly below the root the path is already "/", so a slash is added only where
    // it is missing.
    if (!job.serverPath.endsWith(QLatin1Char('/')))
        job.serverPath += QLatin1Char('/');
    log->SetServerPath(job.serverPath);
    // The job gets its own copy of the controller's values, so settings changed for a later
    // operation do not reach an upload still waiting in the queue.
    job.tempFolder = temp;
    job.executable = log->executerPath();
    job.userName = log->UserName();
    job.password = log->Password();
    job.serverIP = log->ServerIP();
    job.port = QStringLiteral("--port=") + HCUtility::getZarnSrvPort();
    job.isZarnUser = log->isZarnUser();
    job.isDefaultKey = log->isDefaultKey();
    job.privateKey = log->privateKeyPath();
    mUploads.start([this, job] {
        const int result = backupSessionFile(job);
        // Posted to this object's thread, so uploadEnded is not emitted on the worker.
        QMetaObject::invokeMethod(this, [this, result, temp = job.tempFolder] { emit uploadEnded(result, temp); },
                                  Qt::QueuedConnection);
    });
}

// Runs on the upload worker. A result of -1 means failure, also when closing or a missing error
// log kept the upload from starting; any other result leaves the temporary folder in place and
// passes its path to the controller.
int SessionUpload::backupSessionFile(const Job &job)
{
    OnlineLogController *log = OnlineLogController::SharedOnlineLogController();
    log->OperationStateForFolder(1, QString());
    log->setCounter(1);
    const QString errorLog = job.tempFolder + QStringLiteral("error.rtf");
    int result = -1;
    if (!mClosing.load() && platform::AtomicFile::write(errorLog, QByteArray())) {
        Backup upload(job.executable, job.userName, job.password, job.port, job.serverIP, errorLog, job.tempFolder,
                      job.serverPath, false, job.isZarnUser, job.isDefaultKey, job.privateKey, false);
        upload.SetDelegate(log);
        {
            // The lock covers just the pointer change; held during BackupData, it would block
            // stopCurrentUpload until the upload was over.
            QMutexLocker locker(&mLock);
            mCurrent = &upload;
        }
        result = upload.BackupData(job.listFile, job.serverPath);
        // Cleared under the lock before upload goes out of scope, so mCurrent does not point to a
        // destroyed object.
        QMutexLocker locker(&mLock);
        mCurrent = nullptr;
    }
    if (result == -1) {
        SessionValues::trace(QStringLiteral("Session upload failed; the session logs stay for the next upload"));
        // The session text files go back to their folder rather than with
        // the temporary one; the next upload from there takes them.
        putSessionTextsBack(job);
        log->OperationStateForFolder(0, QString());
        // Only the temporary copy of the day's file is lost; its records are still in the staging
        // folder.
        QDir(job.tempFolder).removeRecursively();
    } else {
        log->OperationStateForFolder(1, job.tempFolder);
    }
    return result;
}

void SessionUpload::sendDashboardInfoforUser(const QString &user, const QString &password, qint64 deviceType,
                                             const QString &backupStatus, const QString &backupType,
                                             const QString &backupQuota, const QString &backupDate,
                                             const QString &deviceName, qint64 fileCount, qint64 successCount,
                                             qint64 failureCount, qint64 existingCount)
{
    // Body and address are prepared on the calling thread, so the worker needs nothing but its own
    // copies.
    const QByteArray body = URLRequest::formBody({
        {QStringLiteral("username"), user},
        {QStringLiteral("password"), password},
        {QStringLiteral("device_type"), QString::number(deviceType)},
        {QStringLiteral("backup_status"), backupStatus},
        {QStringLiteral("backup_type"), QString::number(OnlineLogController::getOperationType(backupType))},
        {QStringLiteral("backup_quota"), backupQuota},
        {QStringLiteral("backup_date"), backupDate},
        {QStringLiteral("device_name"), deviceName},
        {QStringLiteral("backup_file_count"), QString::number(fileCount)},
        {QStringLiteral("backup_success_file_count"), QString::number(successCount)},
        {QStringLiteral("backup_failure_file_count"), QString::number(failureCount)},
        {QStringLiteral("existing_file_count"), QString::number(existingCount)},
    });
    const QUrl url = ScriptController::hostURL(QStringLiteral("BackupSummaryHostURL"),
                                               QStringLiteral("/cgi-bin/orvane_backup_summary.cgi"));
    mSummaries.start([this, body, url] {
        bool sent = false;
        if (!DomainResponseHandler::isValidResponse()) {
            SessionValues::trace(QStringLiteral("Proxy Failure:Send data to dashboard failed"));
        } else {
            URLResponse response;
            ConnectionError error;
            URLConnection().sendSynchronousRequestReturningResponseError(URLRequest::formRequest(url, body), &response,
                                                                         &error);
            SessionValues::trace(QStringLiteral("Backup summary sent: status %1").arg(response.statusCode));
            // Says that the request was made; the status code is traced but does not change it.
            sent = true;
        }
        QMetaObject::invokeMethod(this, [this, sent] { emit summaryEnded(sent); }, Qt::QueuedConnection);
    });
}

void SessionUpload::stopCurrentUpload()
{
    // Holding the lock during stopProcess keeps the Backup object alive, because the worker needs
    // the same lock before it can let go of it.
    QMutexLocker locker(&mLock);
    if (mCurrent)
        mCurrent->stopProcess();
}

bool SessionUpload::waitForDone(int milliseconds)
{
    // The limit applies to each pool in turn, so 5000 can mean a wait of up to 10000. If the
    // uploads run out of time, the summaries are not waited for.
    return mUploads.waitForDone(milliseconds) && mSummaries.waitForDone(milliseconds);
}
