#include "storage/operations/DatabaseInitializerController.h"

#include "storage/operations/DatabaseInitializerControllerDelegateProtocol.h"
#include "storage/utility/FileTransferData.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"
#include "storage/utility/OrvaneProcessLib.h"
#include "storage/utility/RIDUZAParser.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"

#include "platform/PrivateTempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

const QString DatabaseInitializerController::kStopMessage = QStringLiteral("stop re-Indexing");
const QString DatabaseInitializerController::kDriveMissingMessage =
    QStringLiteral("The backup drive is no longer available; the drive database was not rebuilt.");

namespace {

constexpr int kShortestRecordLine = 23;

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
    if (mStage == Stage::Running) {
        mStage = Stage::Ended;
        mEngine->stopProcess();
        discardRebuild();
    }
}

void DatabaseInitializerController::setDelegate(DatabaseInitializerControllerDelegateProtocol *delegate)
{
    mDelegateObj.set(delegate);
}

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

QString DatabaseInitializerController::reindexPath() const
{
    return databaseFolder() + User::sharedUser()->UserName() + QStringLiteral("_reindex.hcenc");
}

QString DatabaseInitializerController::folderKeyFor(const QString &mpc, const QString &fname)
{
    const int slash = fname.lastIndexOf(QLatin1Char('/'));
    QString folder = slash > 0 ? fname.left(slash) : QStringLiteral("/");
    if (folder == QLatin1String("/"))
        folder = QLatin1String("");
    return QStringLiteral("/%1%2").arg(mpc, folder);
}

void DatabaseInitializerController::startIndexing()
{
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

    mEngine->setErrorDataText(errorPath);
    mEngine->setOutDataText(outputPath);
    mEngine->setArguments(arguments);
    mEngine->setFinishCall(true);
    mEngine->startProcess();
    if (DatabaseInitializerControllerDelegateProtocol *d = delegate())
        d->databaseInitialisationDidStart(this);

    // A rebuild left by an earlier run must not mix with this one.
    removeDatabaseFiles(reindexPath());
    fileListDbQuery = std::make_unique<LocalOVDatabaseWrapper>();
    fileListDbQuery->setIsCalledFromReindexing(true);
    const QString name = User::sharedUser()->UserName() + QStringLiteral("_reindex");
    if (fileListDbQuery->initializeDatabaseAtPathMainDBNameListingCGIError(databaseFolder(), name, 1, nullptr)) {
        fileListDbQuery->initializeReIndex();
    }
    // Without an open rebuild there is nothing that could replace the master.
    if (!fileListDbQuery->dataBaseHandle())
        fileListDbQuery.reset();
}

void DatabaseInitializerController::stopIndexing()
{
    if (mStage != Stage::Running)
        return;
    // Disarmed first: the end of the stopped utility changes nothing.
    mStage = Stage::Ended;
    mEngine->stopProcess();
    discardRebuild();
    mOutputList.clear();
    mFolderOrder.clear();
    if (DatabaseInitializerControllerDelegateProtocol *d = delegate())
        d->databaseInitialisationDidFailWitherror(kStopMessage);
}

void DatabaseInitializerController::discardRebuild()
{
    if (fileListDbQuery) {
        fileListDbQuery->closeDatabase();
        fileListDbQuery.reset();
    }
    removeDatabaseFiles(reindexPath());
    mRunFolder.reset();
}

void DatabaseInitializerController::updateProgressOfEngine(const QString &text, OrvaneProcessLib *engine)
{
    if (engine != mEngine || mStage != Stage::Running)
        return;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        collectLine(line);
}

void DatabaseInitializerController::collectLine(const QString &line)
{
    if (line.size() < kShortestRecordLine)
        return;
    FileTransferData record;
    if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, 0) != RIDUZAParser::Parsed)
        return;
    const QString fname = record.fname();
    if (fname.isEmpty() || fname == QLatin1String("(null)"))
        return;
    const QString key = folderKeyFor(record.mpc(), fname);
    auto it = mOutputList.find(key);
    if (it == mOutputList.end()) {
        it = mOutputList.insert(key, QVariantList());
        mFolderOrder << key;
    }
    it->append(QVariantMap{{QStringLiteral("VersionNumber"), record.file_ver()},
                           {QStringLiteral("FileSize"), record.size()},
                           {QStringLiteral("FilePath"), fname.section(QLatin1Char('/'), -1)},
                           {QStringLiteral("FileModificationTime"), record.mod_time()},
                           {QStringLiteral("folderID"), record.folder_id()},
                           {QStringLiteral("mpcName"), record.mpc()},
                           {QStringLiteral("encFilename"), record.enc_name()}});
}

void DatabaseInitializerController::getErrorOfEngine(const QString &text, OrvaneProcessLib *engine)
{
    if (engine != mEngine || mStage != Stage::Running)
        return;
    // Kept for the end: a run with errors fails once, with all of it.
    mErrorText += text;
}

void DatabaseInitializerController::didFinishEnumerationForFolder(const QVariantMap &folder)
{
    const QString key = folder.value(QStringLiteral("FilePath")).toString();
    if (fileListDbQuery && QFileInfo(mDestinationDrive).isDir()) {
        fileListDbQuery->addFolderToDatabase(folder);
        fileListDbQuery->addFilesToDatabaseWithParent(mOutputList.value(key), key);
    }
    mOutputList.remove(key);
    mFolderOrder.removeOne(key);
}

bool DatabaseInitializerController::writeRebuild()
{
    const QStringList keys = mFolderOrder;
    for (const QString &key : keys) {
        didFinishEnumerationForFolder(QVariantMap{{QStringLiteral("FilePath"), key},
                                                  {QStringLiteral("FileModificationTime"), QString(QLatin1String(""))},
                                                  {QStringLiteral("FileSize"), QStringLiteral("1024")}});
        QThread::usleep(50);
    }
    // Committed here rather than by concludeReIndex, so that a failed
    // commit keeps the master.
    const bool committed = fileListDbQuery->commitTransaction();
    fileListDbQuery->closeDatabase();
    fileListDbQuery.reset();
    return committed;
}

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

void DatabaseInitializerController::fail(const QString &error)
{
    discardRebuild();
    mOutputList.clear();
    mFolderOrder.clear();
    if (DatabaseInitializerControllerDelegateProtocol *d = delegate())
        d->databaseInitialisationDidFailWitherror(error);
}

void DatabaseInitializerController::processFinishedOfEngine(OrvaneProcessLib *engine)
{
    if (engine != mEngine || mStage != Stage::Running)
        return;
    mStage = Stage::Ended;
    if (!mErrorText.isEmpty()) {
        fail(mErrorText);
        return;
    }
    if (!QFileInfo(mDestinationDrive).isDir()) {
        fail(kDriveMissingMessage);
        return;
    }
    if (!fileListDbQuery) {
        fail(QStringLiteral("The drive database could not be rebuilt at ") + databaseFolder());
        return;
    }
    if (!writeRebuild()) {
        fail(QStringLiteral("The rebuilt drive database could not be saved at ") + databaseFolder());
        return;
    }
    if (!replaceMaster()) {
        fail(QStringLiteral("The rebuilt drive database could not replace ") + masterPath());
        return;
    }
    mRunFolder.reset();
    if (DatabaseInitializerControllerDelegateProtocol *d = delegate())
        d->databaseInitialisationDidFinish(this);
}
