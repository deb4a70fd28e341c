/*
 * Sets up and tears down the working folder and writes the control files through which the running
 * engines are steered. createTempFilePaths has to come first, because the cancel, throttle and
 * source files are all written at paths it fills in. From then on cancelling, stopping and
 * throttling are small text writes through writeControl, and setSourceFileContents gives an engine
 * its next list the same way. The destructor winds down the run's thread, the searches and the
 * child processes in that order.
 */
#include "engines/ZarnBackupManager.h"

#include "engines/EngineControlFiles.h"
#include "engines/ZarnBackupRestoreHandlerProtocol.h"

#include "foundation/core/TextExtensions.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/ProxyController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

ZarnBackupManager::ZarnBackupManager()
    : mEngineOne(std::make_unique<OrvaneProcessLib>(this)), mEngineTwo(std::make_unique<OrvaneProcessLib>(this))
{
    // Batches are split by bytes: the found paths keep their sizes.
    mPendingSizesKept = true;
    // The listing counts as unfinished until a run has completed it.
    mFilesEnumerationDone = false;
}

ZarnBackupManager::~ZarnBackupManager()
{
    // Cleared first, so that nothing reported during the teardown reaches an owner that may itself
    // be going away.
    mDelegate = nullptr;
    // The thread works on this object's members, so it must have ended before they are destroyed.
    stopRunThread();
    mSearchControllers.clear();
    for (OrvaneProcessLib *engine : {mEngineOne.get(), mEngineTwo.get()})
        if (engine->isRunning()) {
            engine->stopProcess();
            // The runners hold a pointer to this object; waiting for the exit keeps a child from
            // outliving its runner.
            engine->waitUntilExit();
        }
}

void ZarnBackupManager::setProxyObjectWithSettingsFile(const QString &path)
{
    mProxyArgument = ProxyController::initWithProxyDetailsFilePath(path).proxyArgument();
}

QString ZarnBackupManager::operationFolderName() const
{
    // isRestore must be set before createTempFilePaths and stay unchanged until
    // removeTempFilePaths, or the two work on different folders.
    return isRestore ? QStringLiteral("Restore") : QStringLiteral("Backup");
}

void ZarnBackupManager::writeControl(const QString &path, const QString &text) const
{
    EngineControlFiles::write(path, text);
}

void ZarnBackupManager::createTempFilePaths()
{
    const EngineControlFiles files = EngineControlFiles::create(mApplicationSupportFolderPath, operationFolderName(), true);
    mBackupZarnTempPath = files.folder;
    mBackupTempSourceFilePath = files.listStem;
    mSourceA = files.sourceA;
    mSourceB = files.sourceB;
    mErrorA = files.errorA;
    mErrorB = files.errorB;
    mCheckForFile = files.cancelFile;
    mBandwidthThrottleFilePath = files.throttleFile;
    // The cancel file starts at "0". This needs the folder path assigned above, since setCancel
    // builds the file's path from it.
    setCancel(false);
    if (!isRestore)
        setBandwidthThrottle();
}

void ZarnBackupManager::removeTempFilePaths()
{
    // Removes the whole folder of this kind of operation, whereas deleteTempFilePaths removes only
    // the working folder in use.
    QDir(QStringLiteral("%1/Operation/%2").arg(mApplicationSupportFolderPath, operationFolderName())).removeRecursively();
}

void ZarnBackupManager::deleteTempFilePaths()
{
    // An empty path would make QDir mean the current directory, and its contents would be deleted.
    if (!mBackupZarnTempPath.isEmpty())
        QDir(mBackupZarnTempPath).removeRecursively();
}

void ZarnBackupManager::setCancel(bool cancel)
{
    mCheckForFile = mBackupZarnTempPath + QStringLiteral("intCancel");
    writeControl(mCheckForFile, cancel ? QStringLiteral("3") : QStringLiteral("0"));
}

void ZarnBackupManager::startRSyncOperation()
{
    writeControl(mCheckForFile, QStringLiteral("1"));
}

void ZarnBackupManager::stopRSyncOperation()
{
    writeControl(mCheckForFile, QStringLiteral("3"));
    // A backup is stopped here by the "3" in the cancel file alone; for a restore the running
    // children are stopped directly as well.
    if (!isRestore)
        return;
    for (OrvaneProcessLib *engine : {mEngineTwo.get(), mEngineOne.get()})
        if (engine->isRunning())
            engine->stopProcessForRestore();
}

QString ZarnBackupManager::getCurrentBandwidthThrottleValeKey() const
{
    return EngineThrottle::current().key;
}

QString ZarnBackupManager::getBandwidthThrottleVale() const
{
    return EngineThrottle::current().value;
}

void ZarnBackupManager::setBandwidthThrottleValue(const QString &value)
{
    mBandwidthThrottleFilePath = mBackupZarnTempPath + QStringLiteral("HCThrottle");
    writeControl(mBandwidthThrottleFilePath, value);
}

QString ZarnBackupManager::bandWidthThrottleValue() const
{
    return EngineControlFiles::read(mBandwidthThrottleFilePath);
}

void ZarnBackupManager::setBandwidthThrottle()
{
    // Unlike initBandwidthThrottle, this passes on the pause state. Both share the previous value
    // and the current key, and tell the delegate only when one is set.
    EngineThrottle::follow(mPauseState, mPreviousThrottleValue, mCurrentThrottleValueKey,
                           [this](const QString &value) { setBandwidthThrottleValue(value); },
                           [this](const QString &value, const QString &key) {
                               if (mDelegate)
                                   mDelegate->bandwidthThrottleValueDidChanged(value, key);
                           });
}

void ZarnBackupManager::initBandwidthThrottle()
{
    EngineThrottle::apply(mPreviousThrottleValue, mCurrentThrottleValueKey,
                          [this](const QString &value) { setBandwidthThrottleValue(value); },
                          [this](const QString &value, const QString &key) {
                              if (mDelegate)
                                  mDelegate->bandwidthThrottleValueDidChanged(value, key);
                          });
}

void ZarnBackupManager::setSourceFileContents(const QString &listPath, int engine)
{
    QFile list(listPath);
    if (!list.exists())
        return;
    const QString source = engine == 1 ? mSourceA : mSourceB;
    // A missing list leaves the old source file in place, but from here on the old one is gone,
    // even if the list cannot be opened.
    QFile::remove(source);
    if (!list.open(QIODevice::ReadOnly))
        return;
    QString text = QString::fromUtf8(list.readAll());
    if (isRestore && !mIsMirrorRestore) {
        // The first line of such a list is its folder, not a path: "/docs\n/a\n/b" sets the folder
        // to "/docs" and leaves "/a\n/b" as the source. Without a line break the whole text is the
        // folder and the source is empty.
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        mFolderForRelativeRestoreRead = end < 0 ? text : text.left(end);
        text = end < 0 ? QString() : text.mid(end + 1);
    }
    writeControl(source, text);
}

QString ZarnBackupManager::privateKeyValueForUser(const QString &userName) const
{
    QFile file(QStringLiteral("%1/%2/HCKey.txt").arg(mApplicationSupportFolderPath, userName));
    // A key file that cannot be opened gives an empty key, with no other sign of failure.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return TextExtensions::decryptedString(QString::fromUtf8(file.readAll()));
}
