/*
 * Holds the values of the running remote operation and of its session upload, and writes the
 * operation's lines to a text file. Setters and getters copy one value under mLock, so threads can
 * share the single instance. AppendOperationMessage creates a file when none is set and appends to
 * it from then on, until the path is cleared. A reported state is stored under the lock, and state
 * 1 then removes the upload's temporary folder outside it. The lock is not recursive, so code that
 * holds it must use the members and not the getters.
 */
#include "session/OnlineLogController.h"

#include "platform/AtomicFile.h"
#include "platform/FileModes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

OnlineLogController *OnlineLogController::SharedOnlineLogController()
{
    // Built at the first call; C++ makes that initialisation thread-safe, so two threads calling
    // first still share one instance.
    static OnlineLogController shared;
    return &shared;
}

void OnlineLogController::setOperationStartTime(const QString &time)
{
    QMutexLocker locker(&mLock);
    mOperationStartTime = time;
}

QString OnlineLogController::operationStartTime() const
{
    QMutexLocker locker(&mLock);
    // Returned by value: the copy is made while the lock is held, so a later setter cannot change
    // what the caller has.
    return mOperationStartTime;
}

void OnlineLogController::setOperationStatus(const QString &status)
{
    QMutexLocker locker(&mLock);
    mOperationStatus = status;
}

QString OnlineLogController::operationStatus() const
{
    QMutexLocker locker(&mLock);
    return mOperationStatus;
}

void OnlineLogController::SetSessionPath(const QString &folder)
{
    QMutexLocker locker(&mLock);
    mSessionPath = folder;
}

QString OnlineLogController::SessionPath() const
{
    QMutexLocker locker(&mLock);
    return mSessionPath;
}

void OnlineLogController::SetOperationSessionFile(const QString &path)
{
    QMutexLocker locker(&mLock);
    mOperationSessionFile = path;
}

QString OnlineLogController::OperationSessionFile() const
{
    QMutexLocker locker(&mLock);
    return mOperationSessionFile;
}

void OnlineLogController::setSingleSessionFilePerDay(bool value)
{
    QMutexLocker locker(&mLock);
    mIsSingleSessionFilePerDay = value;
}

bool OnlineLogController::isSingleSessionFilePerDay() const
{
    QMutexLocker locker(&mLock);
    return mIsSingleSessionFilePerDay;
}

void OnlineLogController::AppendOperationMessage(const QString &text)
{
    // Held through the file work as well, so that two threads logging the first line cannot both
    // create a file, and lines are not mixed.
    QMutexLocker locker(&mLock);
    const QByteArray line = (text + QStringLiteral("\r\n")).toUtf8();
    if (!mOperationSessionFile.isEmpty()) {
        QFile file(mOperationSessionFile);
        // ExistingOnly keeps a file that was taken away from being created again with just the
        // later lines. Such lines are dropped, and a new file starts once the path has been set to
        // empty.
        if (file.open(QIODevice::Append | QIODevice::ExistingOnly))
            file.write(line);
        return;
    }
    if (mSessionPath.isEmpty())
        return;
    // The uploader reads the folders made here; one that was there is not
    // ours to change.
    platform::FileModes::makeFolders(mSessionPath, platform::FileAccess::Shared);
    const QDateTime now = QDateTime::currentDateTime();
    // The C locale keeps the names the same whatever the user's language. On 7 March 2025 at
    // 14:05:09 the stem ends in 03-07-2025_03072025140509.
    const QLocale c = QLocale::c();
    const QString stem = QStringLiteral("%1/%2_%3")
                             .arg(mSessionPath, c.toString(now, QStringLiteral("MM-dd-yyyy")),
                                  c.toString(now, QStringLiteral("MMddyyyyHHmmss")));
    // A file of the same second may be there still, put back by an upload
    // that failed: it keeps its lines and this one takes the next name.
    QString path = stem + QStringLiteral(".txt");
    // With the plain name and _1 both taken, the file gets _2.
    for (int number = 1; QFileInfo::exists(path) && number < 1000; ++number)
        path = QStringLiteral("%1_%2.txt").arg(stem).arg(number);
    // Remembered so that the next message takes the append branch above instead of making another
    // file.
    mOperationSessionFile = path;
    platform::AtomicFile::write(path, line);
}


// Each account value is locked by itself. A reader that fetches the user name and then the
// password can get a mix of old and new if both are being set meanwhile, so set them all before
// the upload starts.
void OnlineLogController::SetUserName(const QString &value)
{
    QMutexLocker locker(&mLock);
    mUserName = value;
}

QString OnlineLogController::UserName() const
{
    QMutexLocker locker(&mLock);
    return mUserName;
}

void OnlineLogController::SetPassword(const QString &value)
{
    QMutexLocker locker(&mLock);
    mPassword = value;
}

QString OnlineLogController::Password() const
{
    QMutexLocker locker(&mLock);
    return mPassword;
}

void OnlineLogController::SetServerIP(const QString &value)
{
    QMutexLocker locker(&mLock);
    mServerIP = value;
}

QString OnlineLogController::ServerIP() const
{
    QMutexLocker locker(&mLock);
    return mServerIP;
}

void OnlineLogController::SetPort(const QString &value)
{
    QMutexLocker locker(&mLock);
    mPort = value;
}

QString OnlineLogController::Port() const
{
    QMutexLocker locker(&mLock);
    return mPort;
}

void OnlineLogController::SetExecuterPath(const QString &value)
{
    QMutexLocker locker(&mLock);
    mExecuterPath = value;
}

QString OnlineLogController::executerPath() const
{
    QMutexLocker locker(&mLock);
    return mExecuterPath;
}

void OnlineLogController::SetZarnUser(bool value)
{
    QMutexLocker locker(&mLock);
    mIsZarnuser = value;
}

bool OnlineLogController::isZarnUser() const
{
    QMutexLocker locker(&mLock);
    return mIsZarnuser;
}

void OnlineLogController::SetDefaultKeyFlag(bool value)
{
    QMutexLocker locker(&mLock);
    mIsDefaultKey = value;
}

bool OnlineLogController::isDefaultKey() const
{
    QMutexLocker locker(&mLock);
    return mIsDefaultKey;
}

// OperationState(1) removes this folder with everything in it, so it must hold nothing but the
// upload's temporary files.
void OnlineLogController::SetTempSessionFilelocation(const QString &value)
{
    QMutexLocker locker(&mLock);
    mTempSessionFilelocation = value;
}

QString OnlineLogController::TempSessionFilelocation() const
{
    QMutexLocker locker(&mLock);
    return mTempSessionFilelocation;
}

void OnlineLogController::SetBackupFileLocation(const QString &value)
{
    QMutexLocker locker(&mLock);
    mBackupFileLocation = value;
}

QString OnlineLogController::BackupFileLocation() const
{
    QMutexLocker locker(&mLock);
    return mBackupFileLocation;
}

void OnlineLogController::SetServerPath(const QString &value)
{
    QMutexLocker locker(&mLock);
    mServerPath = value;
}

QString OnlineLogController::ServerPath() const
{
    QMutexLocker locker(&mLock);
    return mServerPath;
}

// Reading the counter and storing it back takes the lock twice, so two threads counting up that
// way can lose a step.
void OnlineLogController::setCounter(qint64 value)
{
    QMutexLocker locker(&mLock);
    mCounter = value;
}

qint64 OnlineLogController::counter() const
{
    QMutexLocker locker(&mLock);
    return mCounter;
}

void OnlineLogController::SetPrivateKeyPath(const QString &value)
{
    QMutexLocker locker(&mLock);
    if (mPrivateKeyPath != value)
        mPrivateKeyPath = value;
}

QString OnlineLogController::privateKeyPath() const
{
    QMutexLocker locker(&mLock);
    return mPrivateKeyPath;
}

// Starts at 0, so before any state is reported it reads the same as a failure.
qint64 OnlineLogController::state() const
{
    QMutexLocker locker(&mLock);
    return mState;
}

// Names must match exactly, including case: "Schedule Backup" gives 2, while "schedule backup"
// gives 0.
int OnlineLogController::getOperationType(const QString &name)
{
    // The service's own codes; they differ from the day records' on purpose.
    static const QHash<QString, int> table{
        {QStringLiteral("Backup"), 1},
        {QStringLiteral("Schedule Backup"), 2},
        {QStringLiteral("Restore"), 3},
        {QStringLiteral("Search"), 4},
        {QStringLiteral("Delete"), 5},
        {QStringLiteral("Rename"), 6},
        {QStringLiteral("Continuous Backup"), 7},
        {QStringLiteral("Archive Cleanup"), 8},
        {QStringLiteral("PutBack"), 9},
        {QStringLiteral("Periodic Cleanup"), 10},
        {QStringLiteral("Schedule Restore"), 11},
    };
    return table.value(name, 0);
}

void OnlineLogController::OperationState(qint64 state)
{
    // The getter has released the lock by the time the call below takes it; calling it with the
    // lock held would deadlock.
    OperationStateForFolder(state, TempSessionFilelocation());
}

void OnlineLogController::OperationStateForFolder(qint64 state, const QString &tempFolder)
{
    {
        // The block ends the lock before the removal, which can be slow and would hold up every
        // other reader.
        QMutexLocker locker(&mLock);
        mState = state;
    }
    // An empty path must not get as far as QDir, which takes it as the current directory and would
    // empty that. States other than 1 leave the folder in place.
    if (state == 1 && !tempFolder.isEmpty() && QFileInfo(tempFolder).isDir())
        QDir(tempFolder).removeRecursively();
}
