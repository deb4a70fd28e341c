/*
 * Rebuilds a drive's database beside the existing master and swaps it in only after the utility,
 * the drive and the commit have all been checked. The engine's text goes to DriveIndexRebuild,
 * which writes it on a thread of its own; the end of the engine starts the commit, and the
 * commit's answer starts the swap. mStage guards this path: it moves from Idle through Running and
 * Finishing to Ended, and a callback that arrives in the wrong stage is ignored. Each failure goes
 * through fail(), which discards the rebuild before it tells the delegate.
 */
#include "storage/operations/DatabaseInitializerController.h"

#include "storage/operations/DatabaseInitializerControllerDelegateProtocol.h"
#include "storage/operations/DriveIndexRebuild.h"
#include "storage/utility/OrvaneProcessLib.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"

#include "platform/PrivateTempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

const QString DatabaseInitializerController::kStopMessage = QStringLiteral("stop re-Indexing");
const QString DatabaseInitializerController::kDriveMissingMessage =
    QStringLiteral("The backup drive is no longer available; the drive database was not rebuilt.");
const QString DatabaseInitializerController::kUtilityCrashedMessage =
    QStringLiteral("The re-index stopped before it had read the whole drive; the drive database was kept as it was.");
const QString DatabaseInitializerController::kUtilityFailedMessage =
    QStringLiteral("The re-index failed (status %1); the drive database was kept as it was.");

namespace {

// SQLite keeps its log, shared memory and rollback journal in files named after the database. Left
// behind, they could be applied to a new file of the same name. A file that does not exist is no
// problem.
void removeDatabaseFiles(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    QFile::remove(path + QStringLiteral("-journal"));
}

} // namespace

DatabaseInitializerController::DatabaseInitializerController(QObject *parent)
    : QObject(parent)
    , mEngine(new OrvaneProcessLib(this, this))
    , serverRootDestinationPath(QLatin1String(""))
{
}

DatabaseInitializerController::~DatabaseInitializerController()
{
    // Destruction during a run works like a stop without the delegate call. The stage changes
    // first, so that a callback from stopProcess() finds nothing to do.
    if (mStage == Stage::Running || mStage == Stage::Finishing) {
        mStage = Stage::Ended;
        mEngine->stopProcess();
        discardRebuild();
    }
}

void DatabaseInitializerController::setDelegate(DatabaseInitializerControllerDelegateProtocol *delegate)
{
    mDelegateObj.set(delegate);
}

// Computed anew on each call, from the Wi-Fi flag and the server root. Both must be set before
// startIndexing() and stay unchanged until the run ends; otherwise replaceMaster() would look for
// the rebuild in another folder than the one it was written to.
QString DatabaseInitializerController::databaseFolder() const
{
    const ApplicationFile::Number drive =
        mIsWifiDevice ? ApplicationFile::WifiLDBLocalFolder : ApplicationFile::LDBLocalRestoreFolder;
    QString folder = OVSupportFileManager::ovFileManager()->pathForApplicationFile(drive);
    if (HCUtility::isDedupServer())
        folder = folder + serverRootDestinationPath + QLatin1Char('/');
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString DatabaseInitializerController::masterPath() const
{
    return databaseFolder() + User::sharedUser()->UserName() + QStringLiteral(".hcenc");
}

// Must name the same file that startIndexing() has DriveIndexRebuild create, the user name plus
// "_reindex". It shares the master's folder, so the final rename stays within one file system.
QString DatabaseInitializerController::reindexPath() const
{
    return databaseFolder() + User::sharedUser()->UserName() + QStringLiteral("_reindex.hcenc");
}

QString DatabaseInitializerController::folderKeyFor(const QString &mpc, const QString &fname)
{
    return DriveIndexRebuild::folderKeyFor(mpc, fname);
}

void DatabaseInitializerController::startIndexing()
{
    // Ended does not lead back to Idle, so a second call does nothing, even after a failure.
    // Another run needs a new controller.
    if (mStage != Stage::Idle)
        return;
    mStage = Stage::Running;
    // The utility's two files live in a folder of this run only.
    mRunFolder = std::make_unique<QTemporaryDir>(platform::PrivateTempDir::path() + QStringLiteral("/reindex-XXXXXX"));
    const QString outputPath = mRunFolder->filePath(QStringLiteral("reindexOutput.txt"));
    const QString errorPath = mRunFolder->filePath(QStringLiteral("reindexError.txt"));

    QVariantMap options{{QStringLiteral("cluPath"), mExecutorPath},
                        {QStringLiteral("poratbleDest"), mDestinationDrive},
                        {QStringLiteral("output"), outputPath},
                        {QStringLiteral("error"), errorPath}};
    if (HCUtility::isDedupServer())
        options[QStringLiteral("server-root")] = serverRootDestinationPath;
    const QStringList arguments =
        OVSupportFileManager::ovFileManager()->getArgumentsForOperationTypeIsRetryWithObjectShouldAddPrivateKeyArg(
            3, false, options, true);

    // Opened before the utility starts, so that its first lines find it.
    mRebuild = std::make_unique<DriveIndexRebuild>(databaseFolder(), User::sharedUser()->UserName()
                                                                          + QStringLiteral("_reindex"));
    mEngine->setErrorDataText(errorPath);
    mEngine->setOutDataText(outputPath);
    mEngine->setArguments(arguments);
    mEngine->setFinishCall(true);
    mEngine->startProcess();
    if (DatabaseInitializerControllerDelegateProtocol *d = delegate())
        d->databaseInitialisationDidStart(this);
}

// Also works while the commit is under way. The master is replaced only in rebuildCommitted(),
// which then finds the stage Ended, so even a commit that has already succeeded is thrown away.
void DatabaseInitializerController::stopIndexing()
{
    if (mStage != Stage::Running && mStage != Stage::Finishing)
        return;
    // Disarmed first: the end of the stopped utility changes nothing.
    mStage = Stage::Ended;
    mEngine->stopProcess();
    discardRebuild();
    if (DatabaseInitializerControllerDelegateProtocol *d = delegate())
        d->databaseInitialisationDidFailWitherror(kStopMessage);
}

// discard() waits for the writer thread, so the database is closed before its files are removed.
// Resetting the run folder deletes the utility's output and error files, so the utility must have
// ended or been stopped by then.
void DatabaseInitializerController::discardRebuild()
{
    if (mRebuild) {
        mRebuild->discard();
        mRebuild.reset();
    }
    removeDatabaseFiles(reindexPath());
    mRunFolder.reset();
}

void DatabaseInitializerController::updateProgressOfEngine(const QString &text, OrvaneProcessLib *engine)
{
    if (engine != mEngine || mStage != Stage::Running || !mRebuild)
        return;
    mRebuild->addLines(text);
}

void DatabaseInitializerController::getErrorOfEngine(const QString &text, OrvaneProcessLib *engine)
{
    if (engine != mEngine || mStage != Stage::Running)
        return;
    // Kept for the end: a run with errors fails once, with all of it.
    mErrorText += text;
}

// A failed rename leaves the old master's log in place, which matters because it can hold
// committed rows that are not yet in the main file. For that reason the logs are removed after the
// rename and not before it.
bool DatabaseInitializerController::replaceMaster()
{
    const QString master = masterPath();
    const QString rebuilt = reindexPath();
    // rename() puts the new file in place in one step: until it succeeds the
    // old master stays whole.
    if (std::rename(QFile::encodeName(rebuilt).constData(), QFile::encodeName(master).constData()) != 0)
        return false;
    // The old master's log files would otherwise be replayed into the new one.
    QFile::remove(master + QStringLiteral("-wal"));
    QFile::remove(master + QStringLiteral("-shm"));
    QFile::remove(rebuilt + QStringLiteral("-wal"));
    QFile::remove(rebuilt + QStringLiteral("-shm"));
    return true;
}

// The delegate is called last, when the stage is Ended and the files are gone, so it sees a
// finished run.
void DatabaseInitializerController::fail(const QString &error)
{
    mStage = Stage::Ended;
    discardRebuild();
    if (DatabaseInitializerControllerDelegateProtocol *d = delegate())
        d->databaseInitialisationDidFailWitherror(error);
}

void DatabaseInitializerController::processFinishedOfEngine(OrvaneProcessLib *engine)
{
    if (engine != mEngine || mStage != Stage::Running)
        return;
    // Error text alone fails the run, even with exit status 0, and is reported in place of the
    // status.
    if (!mErrorText.isEmpty()) {
        fail(mErrorText);
        return;
    }
    // Killed or failed without a word in its error file, the utility has
    // listed only part of the drive: that part must not become the index.
    const UtilityRunEnd end = mEngine->runEnd();
    switch (end.kind()) {
    case UtilityRunEnd::Kind::Succeeded:
        break;
    case UtilityRunEnd::Kind::Crashed:
    case UtilityRunEnd::Kind::NotRun:
    case UtilityRunEnd::Kind::Cancelled:
        fail(kUtilityCrashedMessage);
        return;
    case UtilityRunEnd::Kind::FailureStatus:
        // Status 2, for example, reads "The re-index failed (status 2); ...".
        fail(kUtilityFailedMessage.arg(end.status()));
        return;
    case UtilityRunEnd::Kind::ErrorLine:
        fail(end.cause());
        return;
    }
    // A utility that ended well does not prove that the drive is still mounted. isDir() is false
    // for a path that is gone.
    if (!QFileInfo(mDestinationDrive).isDir()) {
        fail(kDriveMissingMessage);
        return;
    }
    // Set before the commit is queued: from here on, late engine text and a repeated finish are
    // ignored, because both require Running. The result travels as an int because the header only
    // forward-declares DriveIndexRebuild and cannot name its enum.
    mStage = Stage::Finishing;
    mRebuild->commit([this](DriveIndexRebuild::Result result) { rebuildCommitted(int(result)); });
}

void DatabaseInitializerController::rebuildCommitted(int result)
{
    if (mStage != Stage::Finishing)
        return;
    if (result == int(DriveIndexRebuild::Result::NotOpened)) {
        fail(QStringLiteral("The drive database could not be rebuilt at ") + databaseFolder());
        return;
    }
    if (result != int(DriveIndexRebuild::Result::Committed)) {
        fail(QStringLiteral("The rebuilt drive database could not be saved at ") + databaseFolder());
        return;
    }
    // The drive may have gone while the last rows were written.
    if (!QFileInfo(mDestinationDrive).isDir()) {
        fail(kDriveMissingMessage);
        return;
    }
    // Up to this point the master has not been touched, so each failure above leaves the old index
    // usable.
    if (!replaceMaster()) {
        fail(QStringLiteral("The rebuilt drive database could not replace ") + masterPath());
        return;
    }
    mStage = Stage::Ended;
    // The rebuild is destroyed here inside its own callback. It has already noted the commit, so
    // its destructor only ends the thread.
    mRebuild.reset();
    mRunFolder.reset();
    if (DatabaseInitializerControllerDelegateProtocol *d = delegate())
        d->databaseInitialisationDidFinish(this);
}
