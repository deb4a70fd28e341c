/*
 * Starts and restarts the transfer utility for a run shared by two engines, numbered 1 and 2. Both
 * entry points go the same way: prepareStart names the output and error files, gives them to the
 * runner and turns the manager's settings into an argument list, which startEngine hands to the
 * runner. ZarnfireBackupProcessForEngine makes a first start from a new file list, and
 * ZarnProcessLoadsharing runs an engine again on the list it has. Neither starts an engine whose
 * source file does not exist.
 */
#include "engines/ZarnBackupManager.h"

#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityCrypto.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

} // namespace

void ZarnBackupManager::resetRunCounters()
{
    mBackupsetCountOnTheFly = -1;
    // Raised before use, so first starts number their files from 0 and restarts, counted by
    // gErrorFileCount, from 2. With one first start per engine (0 and 1) the names never meet in
    // one folder.
    mFirstStartFileNumber = -1;
    gErrorFileCount = 1;
}

// Leaves outFile and checksumsValid at their defaults; prepareStart fills them in.
ZarnCommandLine ZarnBackupManager::commandLine(int engine, bool restart) const
{
    User *user = User::sharedUser();
    ZarnCommandLine line;
    if (isRestore)
        line.kind = mIsLocalRestore ? ZarnCommandLine::Kind::LocalRestore : ZarnCommandLine::Kind::OnlineRestore;
    else
        line.kind = mIsLocalBackup ? ZarnCommandLine::Kind::LocalBackup : ZarnCommandLine::Kind::OnlineBackup;
    line.restart = restart;
    line.executable = mHalcoveExecutorPath;
    line.errorFile = engine == 1 ? mErrorA : mErrorB;
    line.throttleFile = mBandwidthThrottleFilePath;
    line.proxyArgument = mProxyArgument;
    line.privateKey = user->EncodedPrivKey();
    line.password = user->EncodedPwd();
    line.defaultKey = user->isDefaultKey();
    line.workingFolder = mBackupZarnTempPath;
    line.port = user->Port();
    line.cancelFile = mCheckForFile;
    line.sourceFile = engine == 1 ? mSourceA : mSourceB;
    line.destinationPath = mDestinationPath;
    line.userName = user->UserName();
    line.server = user->ZarnServerIP();
    line.relativeBackup = mIsRelativeBackup;
    line.performRelative = mPerformRelativeOperation;
    line.backupSourceFolder = mBackupSourceFolder;
    line.restoreRoot = mFolderForRelativeRestoreRead;
    line.wifiDevice = mIsWifiDevice;
    return line;
}

QStringList ZarnBackupManager::prepareStart(OrvaneProcessLib *runner, int engine, int number, bool restart)
{
    // Both files lie beside the engine's source file.
    const QString folder = QFileInfo(sourceFile(engine)).path();
    const QString out = QStringLiteral("%1/OutData_%2.txt").arg(folder).arg(number);
    const QString err = QStringLiteral("%1/ErrorData_%2.txt").arg(folder).arg(number);
    runner->setOutDataText(out);
    runner->setErrorDataText(err);
    (engine == 1 ? mErrorA : mErrorB) = err;
    // Reads the error path stored just above, so that assignment has to come first.
    ZarnCommandLine line = commandLine(engine, restart);
    line.outFile = out;
    // Only the local kinds carry the default-key option, which arguments() drops when the
    // checksums do not hold.
    if (line.kind == ZarnCommandLine::Kind::LocalBackup || line.kind == ZarnCommandLine::Kind::LocalRestore) {
        HCUtility::createTempCheckSums(User::sharedUser()->UserName());
        line.checksumsValid = HCUtility::validateCheckSums(User::sharedUser()->UserName());
    }
    return line.arguments();
}

void ZarnBackupManager::startEngine(OrvaneProcessLib *runner, int engine, const QStringList &arguments)
{
    mErrorTextOfEngine[engine - 1].clear();
    runner->setArguments(arguments);
    runner->startProcess();
}

void ZarnBackupManager::ZarnfireBackupProcessForEngine(const QStringList &engineAndList)
{
    trace(QStringLiteral("In ZarnfireBackupProcessForEngine"));
    // Anything but 1, a missing or non-numeric item included, means engine 2.
    const int engine = engineAndList.value(0).toInt() == 1 ? 1 : 2;
    setSourceFileContents(engineAndList.value(1), engine);
    OrvaneProcessLib *runner = engine == 1 ? mEngineOne.get() : mEngineTwo.get();
    const QStringList arguments = prepareStart(runner, engine, ++mFirstStartFileNumber, false);
    if (QFileInfo::exists(sourceFile(engine))) {
        if (engine == 2) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
            runner->setEnvironment(environment);
        }
        startEngine(runner, engine, arguments);
        mCleanupCalledOnce = false;
    }
    // The list holds the private key and the password, so it is traced through withoutSecrets.
    trace(ZarnCommandLine::withoutSecrets(arguments).join(QLatin1Char(' ')));
    trace(QStringLiteral("Exit of ZarnfireBackupProcessForEngine"));
    restartElapsedTimer();
}

void ZarnBackupManager::ZarnProcessLoadsharing(OrvaneProcessLib *runner)
{
    const int engine = runner == mEngineOne.get() ? 1 : 2;
    const int number = ++gErrorFileCount;
    // Done before prepareStart, which replaces the engine's error path with the new one.
    QFile::remove(errorFile(engine));
    const QStringList arguments = prepareStart(runner, engine, number, true);
    if (!QFileInfo::exists(sourceFile(engine))) {
        trace(QStringLiteral("ProcessLoadSharingForEngine: %1 source file not exist").arg(engine));
        return;
    }
    // A run that was not marked for retry counts: its bytes move into the total of earlier
    // sessions and the session counter returns to 0, so they are not added twice. With 500 before
    // and 200 in the session, the total becomes 700. With the flag set, totals and counters stay
    // as they are.
    if (!(engine == 1 ? mEngineOneRetryFlag : mEngineTwoRetryFlag)) {
        double &previous = engine == 1 ? mCumulativeSizeTillPreviousSession1 : mCumulativeSizeTillPreviousSession2;
        previous += runner->cumulativeSizeForSession();
        runner->setCumulativeSizeForSession(0);
        runner->SetCumulativeIncrimaentalSkipSizeTillPrevSession(runner->cumulativeIncrimaentalSkipSizeTillPrevSession() +
                                                                 runner->cumalativeIncrimaentalSkipSize());
        runner->setCumalativeIncrimaentalSkipSize(0);
    }
    // The flag belongs to the run that failed; this one sets its own.
    (engine == 1 ? mEngineOneRetryFlag : mEngineTwoRetryFlag) = false;
    mErrorTextOfEngine[engine - 1].clear();
    // Engine 2 keeps the environment its runner already has, with SHELL as the first start set it.
    if (engine == 1)
        runner->setEnvironment(QProcessEnvironment::systemEnvironment());
    startEngine(runner, engine, arguments);
    trace(QStringLiteral("In processloadsharing"));
    trace(ZarnCommandLine::withoutSecrets(arguments).join(QLatin1Char(' ')));
}

