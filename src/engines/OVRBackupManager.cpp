/*
 * Steers the rsync-style engines through small files in one working folder: a cancel file, a
 * throttle file and one source list per engine. createTempFilePaths has to come first, because the
 * other writers take their paths from mFiles. Pausing swaps the throttle file's value and resuming
 * puts it back, and commandLineFor reads that file afresh, so a launch gets the value of its own
 * moment.
 */
#include "engines/OVRBackupManager.h"

#include "engines/OVRBackupRestoreHandlerProtocol.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/DictionaryFile.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>

QString OVRBackupManager::operationFolderName() const
{
    return isRestore ? QStringLiteral("Restore") : QStringLiteral("Backup");
}

void OVRBackupManager::createTempFilePaths()
{
    // The paths must exist before setCancel and the throttle write, which both go to files named
    // in mFiles.
    mFiles = EngineControlFiles::create(mApplicationSupportFolderPath, operationFolderName(), false);
    setCancel(false);
    if (!isRestore)
        setBandwidthThrottle();
}

void OVRBackupManager::deleteTempFilePaths()
{
    // An empty path makes QDir mean the current directory, which removeRecursively would then
    // delete.
    if (!mFiles.folder.isEmpty())
        QDir(mFiles.folder).removeRecursively();
}

// Only writes the file; unlike stopRSyncOperation it neither marks the run as cancelled nor stops
// a process.
void OVRBackupManager::setCancel(bool cancel)
{
    EngineControlFiles::write(mFiles.cancelFile, cancel ? QStringLiteral("3") : QStringLiteral("0"));
}

void OVRBackupManager::startRSyncOperation()
{
    EngineControlFiles::write(mFiles.cancelFile, QStringLiteral("1"));
}

void OVRBackupManager::stopRSyncOperation()
{
    // The stop value and the cancel flag are both set before a process is stopped, so an end
    // report that follows already finds them.
    EngineControlFiles::write(mFiles.cancelFile, QStringLiteral("3"));
    // Engines stopped this way end the run as stopped, never as done.
    if (!mRunEnded)
        mIsBackupCancel = true;
    for (OVRProcessLib *runner : {mEngineTwo.get(), mEngineOne.get()})
        if (runner->isRunning())
            runner->stopProcess();
}

QString OVRBackupManager::getCurrentBandwidthThrottleValeKey() const
{
    return EngineThrottle::current().key;
}

QString OVRBackupManager::getBandwidthThrottleVale() const
{
    return EngineThrottle::current().value;
}

void OVRBackupManager::setBandwidthThrottleValue(const QString &value)
{
    EngineControlFiles::write(mFiles.throttleFile, value);
}

QString OVRBackupManager::bandWidthThrottleValue() const
{
    return EngineControlFiles::read(mFiles.throttleFile);
}

// Passes the pause flag along with the remembered value and key. The first callback writes the
// throttle file, the second tells the delegate if one is set.
void OVRBackupManager::setBandwidthThrottle()
{
    EngineThrottle::follow(mPauseState, mPreviousThrottleValue, mCurrentThrottleValueKey,
                           [this](const QString &value) { setBandwidthThrottleValue(value); },
                           [this](const QString &value, const QString &key) {
                               if (mDelegate)
                                   mDelegate->bandwidthThrottleValueDidChanged(value, key);
                           });
}

void OVRBackupManager::initBandwidthThrottle()
{
    EngineThrottle::apply(mPreviousThrottleValue, mCurrentThrottleValueKey,
                          [this](const QString &value) { setBandwidthThrottleValue(value); },
                          [this](const QString &value, const QString &key) {
                              if (mDelegate)
                                  mDelegate->bandwidthThrottleValueDidChanged(value, key);
                          });
}

void OVRBackupManager::pause(bool paused)
{
    // A second pause must not get through: it would read "-1" back from the file and remember that
    // as the value to resume with.
    if (paused == mPauseState)
        return;
    if (paused) {
        // Read before the file is overwritten. With "50" in the file, a pause remembers "50" and
        // writes "-1", and the resume writes "50" again.
        mPreviousThrottleValue = bandWidthThrottleValue();
        mPauseState = true;
        setBandwidthThrottleValue(QStringLiteral("-1"));
        return;
    }
    // The value goes back before the waiting starts run, since their command lines read it from
    // the file.
    setBandwidthThrottleValue(mPreviousThrottleValue);
    mPauseState = false;
    // Starts that came while paused go now, with the remembered value.
    runWaitingStarts();
}

// A missing list leaves the engine's present source file as it is.
void OVRBackupManager::setSourceFileContents(const QString &listPath, int engine)
{
    QFile list(listPath);
    if (!list.exists())
        return;
    const QString source = mFiles.sourceFile(engine);
    // Removed before the list is opened, so a list that can't be read doesn't leave the previous
    // one in place.
    QFile::remove(source);
    if (list.open(QIODevice::ReadOnly))
        EngineControlFiles::write(source, QString::fromUtf8(list.readAll()));
}

// Splits the list into its first line, the remote folder, and the names below it. For a
// storage-service account "/a/b/", "x", "y" becomes "/a/b/x", "/a/b/y" with "/" returned;
// otherwise "x", "y" are written and "/a/b/" is returned.
QString OVRBackupManager::setRestoreSourceFileContents(const QString &listPath, int engine, bool zarnUser)
{
    QFile list(listPath);
    if (!list.exists())
        return QString();
    const QString source = mFiles.sourceFile(engine);
    QFile::remove(source);
    if (!list.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromUtf8(list.readAll());
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    // A list without a line break is all folder and no names.
    const QString parent = end < 0 ? text : text.left(end);
    QStringList lines = end < 0 ? QStringList() : text.mid(end + 1).split(QLatin1Char('\n'));
    if (!zarnUser) {
        EngineControlFiles::write(source, lines.join(QLatin1Char('\n')));
        return parent;
    }
    // Storage-service rows carry bare names of one remote folder; the
    // utility is then pointed at the root.
    const QString folder = parent.endsWith(QLatin1Char('/')) ? parent.chopped(1) : parent;
    // The two-argument arg fills both markers in one pass, so a percent sign in a folder name is
    // not taken for a marker.
    for (QString &line : lines)
        line = QStringLiteral("%1/%2").arg(folder, line);
    EngineControlFiles::write(source, lines.join(QLatin1Char('\n')));
    return QStringLiteral("/");
}

// Changes nothing itself. A restart uses the same source file as the first start, so that file
// must still hold the engine's list.
OVRCommandLine OVRBackupManager::commandLineFor(int engine, bool restart) const
{
    OVRCommandLine line;
    line.restore = isRestore;
    line.restart = restart;
    line.tunnel = mIsSSL;
    line.executable = mHalcoveExecutorPath;
    line.sourceFile = mFiles.sourceFile(engine);
    line.errorLog = mFiles.errorFile(engine);
    line.cancelFile = mFiles.cancelFile;
    line.throttleText = bandWidthThrottleValue();
    const User *user = User::sharedUser();
    line.userName = user->UserName();
    line.server = user->ZarnServerIP();
    // A backup of an unnamed computer goes to the module's root.
    line.destinationPath = !isRestore && mDestinationPath.isEmpty() ? QStringLiteral("/") : mDestinationPath;
    line.parentFolder = parentFolder(engine);
    line.target = mBackupSourceFolder;
    return line;
}

QProcessEnvironment OVRBackupManager::engineEnvironment()
{
    // Works on a copy, where insert replaces an inherited value of the same name.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
    environment.insert(QStringLiteral("RSYNC_PASSWORD"), User::sharedUser()->Password());
    return environment;
}

bool OVRBackupManager::shouldEnableSSL()
{
    const QVariantMap preferences =
        platform::PropertyList::readDictionary(DictionaryFile::applicationFile(ApplicationFile::DeamonPreferencePath));
    const QVariant flag = preferences.value(QStringLiteral("SKeyL"));
    if (!flag.isValid())
        return true;
    // Strings are compared here because QVariant's toBool would take "NO" for true. "no", "0" and
    // "False" turn the tunnel off, and "YES" leaves it on.
    if (flag.typeId() == QMetaType::QString)
        return flag.toString().compare(QLatin1String("NO"), Qt::CaseInsensitive) != 0 &&
               flag.toString() != QLatin1String("0") &&
               flag.toString().compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
    return flag.toBool();
}
