/*
 * Turns one upload's settings into an argument vector, runs the transfer utility with it and
 * reduces the outcome to 0 or -1. BackupData names the run's output and error files, copies the
 * fields into a CommandLine and passes the vector from argumentList to RunOVZARNCommand, which
 * registers a runner in cmExec, executes it and unregisters it. mRunLock guards cmExec alone: it
 * admits one run at a time and lets stopProcess reach that run from another thread. The other
 * fields are read without the lock, so the setters belong before BackupData. ListInFile stands
 * apart from a run and writes lines into a new file.
 */
#include "logs/Backup.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/ListLine.h"
#include "foundation/log/LogLines.h"
#include "foundation/net/ProxyController.h"
#include "platform/AtomicFile.h"
#include "session/StateUpdater.h"
#include "storage/utility/OVCommandExcecuter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcessEnvironment>

#include <algorithm>
#include <memory>

namespace {

// Removal goes by value, not position: each occurrence of a value disappears, and a value the list
// does not hold changes nothing. Callers can therefore name options that only some vectors
// contain.
void removeEvery(QStringList *list, const QStringList &values)
{
    for (const QString &value : values)
        list->removeAll(value);
}

// The current time as the run's file names carry it: date, time and the
// offset from UTC.
QString runTimeText()
{
    // The clock is read once, so the date, the time and the offset describe the same moment.
    const QDateTime now = LogLines::now();
    const int offset = now.offsetFromUtc() / 60;
    // The sign is taken from the whole offset and the digits from absolute values, because
    // dividing a negative offset would put a minus into the digits. An offset of -12600 seconds is
    // -210 minutes and gives "-", 210 / 60 = 3 and 210 % 60 = 30, so "-0330".
    const QChar sign = offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
    // The C locale keeps the file names the same whatever language the user's system is set to.
    return QLocale::c().toString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss "))
           + QStringLiteral("%1%2%3")
                 .arg(sign)
                 .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                 .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
}

// An unreadable file and an empty one both give an empty text, so callers cannot tell them apart.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

QStringList Backup::argumentList(const CommandLine &line)
{
    const QString user = line.userName.toLower();
    QString remote;
    // The account type is tested first, so isUseSSL matters only for a legacy account. User "Ann"
    // with server "h1" and path "/docs" gives "ann@h1::home/docs", or for a legacy account
    // "ann@localhost::halcove/docs" with SSL and "ann@h1::halcove/docs" without. The server path
    // follows the module name directly, so it must bring its own leading slash.
    if (line.isZarnUser)
        remote = QStringLiteral("%1@%2::home%3").arg(user, line.serverIP, line.serverPath);
    else if (line.isUseSSL)
        remote = QStringLiteral("%1@localhost::halcove%2").arg(user, line.serverPath);
    else
        remote = QStringLiteral("%1@%2::halcove%3").arg(user, line.serverIP, line.serverPath);

    const QString list = QStringLiteral("--files-from=") + line.listFile;
    // The temporary folder is the one that holds the list file.
    const QString temp = QStringLiteral("--temp=") + QFileInfo(line.listFile).absolutePath();
    const QString out = QStringLiteral("--o=") + line.outFile;
    const QString error = QStringLiteral("--e=") + line.errorFile;
    const QString password = QStringLiteral("--password-file=") + line.password;
    const QString key = QStringLiteral("--pvt-key=") + line.privateKey;
    const QString portable = QStringLiteral("--portable-dest=") + line.serverPath;

    QStringList arguments;
    // The legacy vector uses its own port and error log and leaves out the password, key, proxy,
    // output and error options. isLocalBackup and isDefaultKey have no effect on it.
    if (!line.isZarnUser) {
        arguments = {QStringLiteral("--relative"), QStringLiteral("-z"), QStringLiteral("--compress"), QStringLiteral("-v"),
                     QStringLiteral("-t"), QStringLiteral("--inplace"), QStringLiteral("--bwlimit=32765"),
                     QStringLiteral("--timeout=900"), QStringLiteral("--port=") + line.nonSSLPort,
                     QStringLiteral("--errlog-from=") + line.errorLogFile, QStringLiteral("--progress"),
                     QStringLiteral("--block-size=30720"), list, line.baseFolder, remote};
    } else {
        if (line.isLocalBackup) {
            arguments = {QStringLiteral("--encode"), QStringLiteral("--no-versions"), portable, QStringLiteral("--portable"),
                         QStringLiteral("--enc-opt"), QStringLiteral("--attrib-ornt2"), QStringLiteral("--backup-log"),
                         QStringLiteral("--relative"), QStringLiteral("--add-progress"), QStringLiteral("--timeout=120"),
                         line.port};
        } else {
            arguments = {QStringLiteral("--attrib-ornt2"), QStringLiteral("--backup-log"), QStringLiteral("--relative"),
                         QStringLiteral("--add-progress"), QStringLiteral("--timeout=120"), QStringLiteral("--encode"),
                         line.port};
        }
        if (!line.isDefaultKey)
            arguments << key;
        arguments << password << out << error << QStringLiteral("--thumbnail") << line.proxyArgument << temp << list
                  << line.baseFolder << remote;
    }

    // The vector is built with its options in and the flags then take some out, in any
    // combination. Of the values removed below, a legacy vector holds only the base folder and
    // "--relative", so only updateIMD alters it.
    if (!line.uploadLog)
        removeEvery(&arguments, {QStringLiteral("--backup-log")});
    if (!line.thumbnail)
        removeEvery(&arguments, {QStringLiteral("--thumbnail")});
    // With updateIMD set, "--attrib-ornt2" stays but the base folder goes, leaving the remote
    // folder as the only positional path. If timeMachine is set as well, the next step removes
    // "--attrib-ornt2" too.
    if (!line.updateIMD)
        removeEvery(&arguments, {QStringLiteral("--attrib-ornt2")});
    else
        removeEvery(&arguments, {line.baseFolder, QStringLiteral("--relative"), QStringLiteral("--add-progress")});
    if (line.timeMachine)
        removeEvery(&arguments, {QStringLiteral("--backup-log"), QStringLiteral("--thumbnail"), QStringLiteral("--attrib-ornt2")});
    return arguments;
}

// The arguments are stored unchecked. Flags without a constructor argument keep their defaults:
// log upload is on, while thumbnail, metadata and Time Machine are off until their setters are
// called.
Backup::Backup(const QString &executable, const QString &userName, const QString &password, const QString &port,
               const QString &serverIP, const QString &errorFiles, const QString &backupSetPath,
               const QString &serverPath, bool isSSL, bool isZarnUser, bool isDefaultKey, const QString &privateKey,
               bool isLocalBackup)
    : mPort(port)
    , mServerIP(serverIP)
    , mUserName(userName)
    , mPassword(password)
    , mBackupSetPath(backupSetPath)
    , mErrorFiles(errorFiles)
    , mHalcoveExecutorPath(executable)
    , mServerPath(serverPath)
    , mIsUseSSL(isSSL)
    , mIsZarnuser(isZarnUser)
    , mIsDefaultKey(isDefaultKey)
    , mPrivateKeyPath(privateKey)
    , mIsLocalDestination(isLocalBackup)
{
}

Backup::~Backup() = default;

void Backup::SetPrivateKeyPath(const QString &value)
{
    if (mPrivateKeyPath != value)
        mPrivateKeyPath = value;
}

int Backup::BackupData(const QString &listFile, const QString &serverPath)
{
    // The folder given at construction is the one used.
    Q_UNUSED(serverPath);
    // Both files go beside the error log and share one time text, so a run's pair can be matched
    // by name. The paths are stored before the launch because the runner's delegate interface
    // hands them out.
    const QString folder = QFileInfo(mErrorFiles).absolutePath();
    const QString time = runTimeText();
    setOutFilePath(QStringLiteral("%1/outFile_%2").arg(folder, time));
    setErrorFilePath(QStringLiteral("%1/errorFile_%2").arg(folder, time));

    CommandLine line;
    line.isZarnUser = mIsZarnuser;
    line.isLocalBackup = mIsLocalDestination;
    line.isDefaultKey = mIsDefaultKey;
    line.isUseSSL = mIsUseSSL;
    line.uploadLog = uploadFlag;
    line.thumbnail = mIsThumbnail;
    line.updateIMD = mIsIMDUpload;
    line.timeMachine = mShouldTimeMachineBackup;
    line.userName = mUserName;
    line.serverIP = mServerIP;
    line.serverPath = mServerPath;
    line.proxyArgument =
        ProxyController::initWithProxyDetailsFilePath(
            OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ProxySetting))
            .proxyArgument();
    line.listFile = listFile;
    line.outFile = mOutFilePath;
    line.errorFile = mErrorFilePath;
    line.password = mPassword;
    line.privateKey = mPrivateKeyPath;
    line.port = mPort;
    line.baseFolder = mBackupSetPath;
    line.errorLogFile = mErrorFiles;
    line.nonSSLPort = HCLocalizedString(QStringLiteral("NonSSLPort"));
    return RunOVZARNCommand(argumentList(line));
}

int Backup::RunOVZARNCommand(const QStringList &arguments)
{
    auto runner = std::make_unique<OVCommandExcecuter>();
    {
        // The check and the registration happen under one lock, so two threads cannot both find
        // cmExec null. The lock is released before the run, as otherwise stopProcess would wait
        // until the utility had ended.
        QMutexLocker locker(&mRunLock);
        if (cmExec)
            return -1;
        cmExec = runner.get();
    }
    runner->setCommandString(mHalcoveExecutorPath);
    runner->setCommandArguments(arguments);
    runner->setPassword(mPassword);
    runner->shouldShowprogress(false);
    runner->setDelegate(this);
    if (!mIsZarnuser) {
        // The legacy utility reads its password from the environment; only
        // the child gets it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("RSYNC_PASSWORD"), mPassword);
        runner->setProcessEnvironment(environment);
    }
    QString errorText;
    runner->executeThumbnailBackup(&errorText);
    // Either sign is enough for a failure: a message from the runner, or an end it does not count
    // as sound.
    bool failed = !errorText.isEmpty() || !runner->runEnd().isSound();
    // A legacy list names no error file; its utility writes the error log.
    if (!mIsZarnuser && !readText(mErrorFiles).trimmed().isEmpty())
        failed = true;
    {
        // cmExec is cleared while the runner still exists, since the runner is destroyed only when
        // this method returns. stopProcess thus finds either a live runner or null, never a
        // dangling pointer.
        QMutexLocker locker(&mRunLock);
        cmExec = nullptr;
    }
    return failed ? -1 : 0;
}

void Backup::stopProcess()
{
    // The lock is held through the call, so the run cannot unregister and destroy its runner
    // meanwhile. With no run registered this does nothing, and the request is not remembered for a
    // later run.
    QMutexLocker locker(&mRunLock);
    if (cmExec)
        cmExec->stopProcess();
}

void Backup::onTaskCompletion()
{
    // The text is not trimmed here, so a log holding only a newline reports 0, whereas the legacy
    // check in RunOVZARNCommand ignores white space.
    if (mDelegate)
        mDelegate->OperationState(readText(mErrorFiles).isEmpty() ? 1 : 0);
}

QString Backup::ListInFile(const QStringList &lines) const
{
    // One unfit line refuses the whole list before a file is created. An empty list passes and
    // produces an empty file.
    if (!std::all_of(lines.cbegin(), lines.cend(), [](const QString &line) { return ListLine::fits(line); }))
        return QString();
    const QByteArray content = lines.join(QLatin1Char('\n')).toUtf8();
    for (qint64 number = 0; number < 10000; ++number) {
        // No separator is added, so the base folder must end in a slash: "/data/set/" gives
        // "/data/set/Backup_0". Numbers run from 0 to 9999, and when all are taken the result is a
        // null text.
        QFile file(QStringLiteral("%1Backup_%2").arg(mBackupSetPath).arg(number));
        if (file.exists())
            continue;
        // NewOnly makes the open fail if another process created the name after the check above,
        // so a foreign file is not overwritten. A failed open ends the search, which also avoids
        // trying thousands of names in a folder that cannot be written.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QString();
        platform::FileModes::apply(file.fileName(), platform::FileAccess::Shared);
        const bool written = file.write(content) == content.size();
        file.close();
        if (written)
            return file.fileName();
        // A partly written list is deleted, so nobody can later take it for a complete one.
        file.remove();
        return QString();
    }
    return QString();
}

bool Backup::ParseServerListing(const QString &listing) const
{
    Q_UNUSED(listing);
    return false;
}
