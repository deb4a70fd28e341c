/*
 * Searches the account's files either with runs of the transfer utility or in the backup drive's
 * database, where a walk over the drive's folders can step in for a failed query. Both ways open
 * with beginSearch, report rows to the same delegate and close in end, which lets one ending
 * through per search. mLocalSearch and mFallbackRunning tell which source may still answer, and
 * mGeneration makes work queued for an earlier search recognisable as stale. A cancel is mostly a
 * flag that the next answer, page or batch turns into the ending. The walker's rows are collected
 * under mSearchLock and delivered on the main thread.
 */
#include "storage/operations/ZarnSearchController.h"

#include "storage/operations/WifiStructureTree.h"
#include "storage/operations/UtilityErrorPhrases.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "platform/KeyedArchive.h"
#include "platform/MainThread.h"
#include "platform/PrivateTempDir.h"
#include "storage/operations/FileSystemNode.h"
#include "storage/sqlcipher/LocalDatabaseSupport.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"
#include "storage/utility/OVCommandExcecuter.h"
#include "storage/utility/OutputChunkFiles.h"
#include "storage/utility/RIDUZAParser.h"
#include "storage/operations/RemoteOperationView.h"
#include "storage/sqlcipher/StorageTrace.h"
#include "storage/utility/ZarnFileListHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

namespace {

// The values are passed on as operation types to the call that builds the utility's arguments, so
// they cannot be renumbered here alone.
enum SearchType { Search = 14, VersionSearch = 15, TrashSearch = 16, PageSearch = 17, TrashPageSearch = 18 };
// Name of the folder below each device's folder where the fallback walk starts.
const QString kStructureMark = QStringLiteral("6D8E774E749");

// A search row; ends at the first missing value, folders get placeholders.
QVariantMap rowFromRecord(const ZarnFileListHandler &record)
{
    const bool folder = record.restype() == QLatin1String("D");
    const auto orDefault = [folder](const QString &value, const QString &fallback) {
        return value.isNull() && folder ? fallback : value;
    };
    // The order matters, because the row is cut at the first null value. A file without a size
    // keeps just FileName and VersionInfo, while a folder without one gets "-" and goes on to its
    // date.
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("FileName"), record.fname()},
        {QStringLiteral("VersionInfo"), orDefault(record.file_ver(), QStringLiteral("-"))},
        {QStringLiteral("FileSize"), orDefault(record.size(), QStringLiteral("-"))},
        {QStringLiteral("FileModificationDate"), record.mod_time()},
        {QStringLiteral("ThumbnailStatus"), orDefault(record.thumb(), QStringLiteral("0"))},
        {QStringLiteral("InTrash"), record.in_trash()},
        {QStringLiteral("RefId"), record.ref_id()},
    };
    QVariantMap row;
    for (const auto &value : values) {
        if (value.second.isNull())
            return row;
        row.insert(value.first, value.second);
    }
    // Reached when all seven values were present, so a row that was cut short carries no FileType.
    if (record.restype() == QLatin1String("D") || record.restype() == QLatin1String("F"))
        row.insert(QStringLiteral("FileType"), record.restype());
    return row;
}

} // namespace

const QString ZarnSearchController::kDriveMissingError = QStringLiteral("The backup drive is not connected.");
const QString ZarnSearchController::kDatabaseError = QStringLiteral("Unable to read the backup drive's database");

ZarnSearchController::ZarnSearchController(QObject *parent) : ZarnUtilityOperation(parent) {}

ZarnSearchController::~ZarnSearchController()
{
    // The walker is told to stop before the wait, which would otherwise last for the whole walk.
    // The wait is needed because the thread uses the walker and calls back into this object.
    if (mFetchSearchWifiData)
        mFetchSearchWifiData->shouldEnumerateFolder(false);
    if (mFallbackThread)
        mFallbackThread->wait();
}

void ZarnSearchController::setLocalSearchKey(const QString &key)
{
    // The user's "*" is the only wildcard: "%", "_" and the escape character
    // are escaped first, so that the "%" it becomes stays one.
    mSearchkey = LocalDatabaseSupport::likeEscaped(key).replace(QLatin1Char('*'), QLatin1Char('%'));
    mSearchKeyIsPattern = true;
}

// The key is taken as given, without escaping. The cleared flag tells driveKeyRequest and
// searchKeyParts to read it that way.
void ZarnSearchController::setSearchKey(const QString &key)
{
    mSearchkey = key;
    mSearchKeyIsPattern = false;
}

QVariantMap ZarnSearchController::driveKeyRequest() const
{
    // The entry's name tells the query how to read the text: "SearchPattern" for a key escaped by
    // setLocalSearchKey, "SearchKey" for a plain one.
    return {{mSearchKeyIsPattern ? QStringLiteral("SearchPattern") : QStringLiteral("SearchKey"), mSearchkey},
            {QStringLiteral("PathRootForSearch"), mRootPath}};
}

// The literal texts between the wildcards of the drive search key.
QStringList ZarnSearchController::searchKeyParts() const
{
    if (!mSearchKeyIsPattern)
        return mSearchkey.split(QLatin1Char('%'));
    // Begins with one empty part, so last() is valid from the first character on. The pattern
    // "%a\%b%c" gives "", "a%b" and "c": the escaped "%" stays text and the other two split. A
    // lone backslash at the end is kept as a character.
    QStringList parts{QString()};
    for (qsizetype i = 0; i < mSearchkey.size(); ++i) {
        const QChar c = mSearchkey.at(i);
        if (c == QLatin1Char('\\') && i + 1 < mSearchkey.size())
            parts.last() += mSearchkey.at(++i);
        else if (c == QLatin1Char('%'))
            parts << QString();
        else
            parts.last() += c;
    }
    return parts;
}

QString ZarnSearchController::restoreDeviceId() const
{
    const RemoteOperationView *view = remoteOperationViewOf(delegate());
    return view ? view->mRestoreDeviceId() : QString();
}

void ZarnSearchController::end(int kind, const QString &error)
{
    // The first ending wins. A later one, such as an answer arriving after a cancel was reported,
    // stops here and the delegate is not called again.
    if (!takeEnding())
        return;
    // Dropping the QTemporaryDir removes the run's chunk files. It happens before the callback,
    // because a delegate that starts a new search there gets a new folder in this same member.
    mOutputFolder.reset();
    ZarnSearchControllerDelegateProtocol *d = delegate();
    if (!d)
        return;
    if (kind == Finished)
        d->searchDidFinishSuccessfully(this);
    else if (kind == Failed)
        d->searchDidFailWithError(error, this);
    else
        d->searchDidCancel(this);
}

// ---------------------------------------------------------------- server

void ZarnSearchController::runUtility(int type, const QVariantMap &options)
{
    // The new number makes pages and batches still queued for an earlier search drop themselves.
    // The counters below restart with it, as zarnTaskFinished judges this run by them.
    ++mGeneration;
    mFallbackRunning = false;
    mLocalSearch = false;
    mRowsThisRun = 0;
    mRecordsThisRun = 0;
    mLinesThisRun = 0;
    const QStringList arguments =
        OVSupportFileManager::ovFileManager()->getArgumentsForOperationTypeIsRetryWithObjectShouldAddPrivateKeyArg(
            type, false, options, true);
    // Each run gets chunk files of its own, so that two searches never read
    // each other's output.
    mOutputFolder = std::make_unique<QTemporaryDir>(platform::PrivateTempDir::path() + QStringLiteral("/search-XXXXXX"));
    // Told before the launch, so the start reaches the delegate ahead of any rows.
    if (ZarnSearchControllerDelegateProtocol *d = delegate())
        d->searchDidStart(this);
    launch(arguments, OVCommandExcecuter::Search, false, mOutputFolder->path());
}

bool ZarnSearchController::beginSearch()
{
    // On false the delegate has been given the refusal, and the caller has to return without
    // touching the state of the search under way.
    return beginRun([this] {
        if (ZarnSearchControllerDelegateProtocol *d = delegate())
            d->searchDidFailWithError(kAlreadyRunningMessage, this);
    });
}

void ZarnSearchController::startSearch()
{
    if (!beginSearch())
        return;
    if (!mProxyGiven)
        setProxyObjectWithSettingsFile(ProxyController::settingsFilePath());
    QVariantMap options{{QStringLiteral("proxyargument"), mProxyObject.proxyArgument()},
                        {QStringLiteral("root"), mRootPath},
                        {QStringLiteral("serachkey"), mSearchkey}};
    int type = Search;
    // The trash takes precedence: with both flags set, the folder version is neither searched nor
    // sent.
    if (mSearchInTrash) {
        type = TrashSearch;
    } else if (mFolderVersionRestore) {
        type = VersionSearch;
        options.insert(QStringLiteral("folderVersion"), mFolderVersion);
    }
    runUtility(type, options);
}

void ZarnSearchController::startPaginationSearch()
{
    // Paging starts over at row 0 with no last type, the combination that searchRow treats as the
    // first page.
    mCurrentPage = 0;
    mMaxPage = 0;
    mLastType = QStringLiteral("");
    mShouldContinue = false;
    createTempSearchFolder();
    searchRow(mCurrentPage);
}

void ZarnSearchController::searchRow(qint32 rowId)
{
    if (!beginSearch())
        return;
    if (!mProxyGiven)
        setProxyObjectWithSettingsFile(ProxyController::settingsFilePath());
    QVariantMap options{{QStringLiteral("proxyargument"), mProxyObject.proxyArgument()},
                        {QStringLiteral("root"), mRootPath},
                        {QStringLiteral("serachkey"), mSearchkey}};
    if (HCUtility::isDedupServer()) {
        // Such a server counts folders and files separately, and mLastType tells which count rowId
        // continues. Row 40 after a "D" sends flrowid 40 and rowid 0; after an "F" it sends 0 and
        // 40. The first page sends 0 for both.
        qint32 folderRow = 0;
        qint32 fileRow = 0;
        if (!(mLastType.isEmpty() && rowId == 0)) {
            if (mLastType == QLatin1String("D"))
                folderRow = rowId;
            else
                fileRow = rowId;
        }
        options.insert(QStringLiteral("flrowid"), folderRow);
        options.insert(QStringLiteral("rowid"), fileRow);
        options.insert(QStringLiteral("deviceid"), restoreDeviceId());
    } else {
        options.insert(QStringLiteral("rowid"), rowId);
    }
    runUtility(mSearchInTrash ? TrashPageSearch : PageSearch, options);
}

void ZarnSearchController::readOutPut(OVCommandExcecuter *)
{
    // The folder is gone once the search has ended, and then there is nothing left to read.
    if (!mOutputFolder)
        return;
    OutputChunkFiles::consume(
        mOutputFolder->path(), [this] { return isCancelled(); },
        [this](const QStringList &lines) { parseSearchOutput(lines); });
}

void ZarnSearchController::zarnTaskFinished(OVCommandExcecuter *runner)
{
    // cancelSearch may already have reported the ending.
    if (!isRunning())
        return;
    if (isCancelled()) {
        end(Cancelled);
        return;
    }
    // What is left in the chunk files is read before the verdict, so that the counters cover the
    // whole output.
    readOutPut(runner);
    const QString e = runner->errorStr();
    const QString o = runner->outStr();
    // Both texts go through the parser, since the counters below have to cover whatever the
    // utility wrote outside its chunk files.
    parseSearchOutput(QStringLiteral("%1\n%2").arg(o, e).split(QLatin1Char('\n')));
    const QString &marker = UtilityErrorPhrases::kUtilityError;
    // The rows delivered so far stay the view's, but a run that did not end
    // soundly never ends as a complete search. A network failure is a
    // failure even when the utility says it otherwise.
    const UtilityRunEnd verdict = runEnd();
    if (!verdict.isSound()) {
        end(Failed, verdict.cause());
        return;
    }
    // An answer of which not one line is a record is a message, not a
    // search that found nothing.
    const bool unreadAnswer = mRecordsThisRun == 0 && mLinesThisRun > 0;
    if (HCUtility::isStringContainsKeyString(e, marker) || HCUtility::isStringContainsKeyString(o, marker)
        || (mRowsThisRun == 0 && OVCommandExcecuter::isNetworkError(e)) || unreadAnswer) {
        // The error text is preferred, then the output, and the general text serves when both are
        // blank.
        end(Failed, !e.trimmed().isEmpty() ? e : !o.trimmed().isEmpty() ? o.trimmed() : ZarnUtilityOperation::kNoOutputMessage);
        return;
    }
    // The delegate already has the rows in batches, so the collected copy is not kept after a
    // finished server search.
    mFileList.clear();
    end(Finished);
}

void ZarnSearchController::parseSearchOutput(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    QVariantList batch;
    ZarnFileListHandler record;
    for (const QString &line : lines) {
        // Blank lines are left out of the count, otherwise the line break joining the two texts in
        // zarnTaskFinished could pass for an unread answer.
        if (!line.trimmed().isEmpty())
            ++mLinesThisRun;
        if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, 1) != RIDUZAParser::Parsed
            || record.fname().isNull())
            continue;
        ++mRecordsThisRun;
        // A name ending in "/" without a type counts as a record but gives no row. A search that
        // meets nothing else therefore still ends as one that found nothing, and not as an unread
        // answer.
        const bool typed = record.restype() == QLatin1String("D") || record.restype() == QLatin1String("F");
        if (typed || !record.fname().endsWith(QLatin1Char('/')))
            batch << rowFromRecord(record);
    }
    mRowsThisRun += int(batch.size());
    if (ZarnSearchControllerDelegateProtocol *d = delegate())
        d->searchDidReceiveDataWithObject(batch, this);
    mFileList << batch;
}

// A drive search ends when its answer comes; a utility run when its child
// has stopped, or now when no child runs.
void ZarnSearchController::cancelSearch()
{
    if (!isRunning())
        return;
    cancel();
    // The cancel flag is already set, and the query's answer or the walker's next batch turns it
    // into the ending. The walker is told to stop so that this comes soon.
    if (mLocalSearch) {
        if (mFetchSearchWifiData)
            mFetchSearchWifiData->shouldEnumerateFolder(false);
        return;
    }
    // Without a child process zarnTaskFinished will not come, so the ending has to be reported
    // from here.
    if (!runner()->isRunning())
        end(Cancelled);
}

void ZarnSearchController::closeFileSearchDBQuery()
{
    if (mLocalSearch)
        cancelSearch();
    // Stop, wait, release, in this order: the thread works on the walker through a plain pointer,
    // which must stay valid until the thread is done.
    if (mFetchSearchWifiData)
        mFetchSearchWifiData->shouldEnumerateFolder(false);
    if (mFallbackThread)
        mFallbackThread->wait();
    mFetchSearchWifiData.reset();
}

// ----------------------------------------------------------------- pages

void ZarnSearchController::createTempSearchFolder()
{
    mPageFolder = OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::UserFolder)
                  + QStringLiteral("/Operation/Search");
    QDir().mkpath(mPageFolder);
}

void ZarnSearchController::deleteTempSearchFolder()
{
    // An empty path must not reach QDir, which takes it for the current directory, and the removal
    // covers all that lies below.
    if (!mPageFolder.isEmpty() && QFileInfo(mPageFolder).isDir())
        QDir(mPageFolder).removeRecursively();
}

QString ZarnSearchController::getAbsFileNameFromIndex(int index) const
{
    return QStringLiteral("%1/search_%2").arg(mPageFolder).arg(index);
}

void ZarnSearchController::deletePageFromIndex(int index)
{
    // Removes the pages from index up to and including mMaxPage. A page that was never written is
    // passed over, as the result of remove is not used.
    for (int i = index; i <= mMaxPage; ++i)
        QFile::remove(getAbsFileNameFromIndex(i));
}

bool ZarnSearchController::dumpSearchInfoFileWithRefId(const QVariantList &rows, qint32 refId)
{
    if (mPageFolder.isEmpty())
        createTempSearchFolder();
    // A page is a map with one entry, the reference id as text pointing to the rows: id 57 gives
    // {"57": rows}. It goes to the file of mCurrentPage, so that has to be set first.
    const QVariantMap page{{QString::number(refId), rows}};
    // The pages hold the account's file names: readable by this user only.
    return platform::KeyedArchive::archiveToFile(getAbsFileNameFromIndex(mCurrentPage), page, QStringLiteral("search"),
                                                 platform::FileAccess::Secret);
}

std::optional<QVariantMap> ZarnSearchController::loadArchivedFile(int index) const
{
    // No value means that the page was never written or has been deleted. A file whose content is
    // not a map gives an empty map instead.
    const QString path = getAbsFileNameFromIndex(index);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QVariant page =
        platform::KeyedArchive::unarchiveFile(path, {FileSystemNode::kClassName}, QStringLiteral("search"));
    return page.toMap();
}

// ----------------------------------------------------------------- drive

void ZarnSearchController::startDriveQuery(int applicationFile, bool perDevice, DriveQueryThread::Request request,
                                           DriveFallback fallback)
{
    if (!beginSearch())
        return;
    // Set before the query starts, because the handlers of its answer test these members to decide
    // whether it still counts.
    ++mGeneration;
    mFallbackRunning = false;
    mLocalSearch = true;
    mDriveFallback = fallback;
    QString folder = OVSupportFileManager::ovFileManager()->pathForApplicationFile(applicationFile);
    // On a deduplicated account each device has a folder of its own, so the device id is added to
    // the path.
    if (perDevice && HCUtility::isDedupServer())
        folder = QStringLiteral("%1%2/").arg(folder, restoreDeviceId());
    DriveQueryThread::Finish finish;
    if (mDrivePages) {
        // The rows become the view's pages where they were read.
        finish = [pages = mDrivePages](const QVariant &output) -> QVariant {
            return QVariantMap{{QStringLiteral("pages"), pages(output.toList())}};
        };
    }
    DriveQueryThread::start(this, folder, User::sharedUser()->UserName(), std::move(request), std::move(finish));
    if (ZarnSearchControllerDelegateProtocol *d = delegate())
        d->searchDidStart(this);
}

void ZarnSearchController::startLocalSearch(DriveFallback fallback)
{
    StorageTrace::appInterface(
        QStringLiteral("startLocalSearch mSearchkey %1 mRootPath %2").arg(mSearchkey, mRootPath), true);
    if (!QFileInfo::exists(OVSupportFileManager::ovFileManager()->restoreDestinationDrive())) {
        // A missing drive still goes through a full search of begin, start and failure, so the
        // delegate sees the same sequence as with a failed query.
        if (!beginSearch())
            return;
        ++mGeneration;
        if (ZarnSearchControllerDelegateProtocol *d = delegate())
            d->searchDidStart(this);
        later([this] { end(Failed, kDriveMissingError); });
        return;
    }
    // Copied into the query's lambda, so that a root path changed during the query does not affect
    // it.
    const QString root = mRootPath;
    if (mOpType == 2) {
        startDriveQuery(
            ApplicationFile::LDBLocalRestoreFolder, true,
            [root](LocalOVDatabaseWrapper &db) { db.searchEncryptedNameForPath(root); }, fallback);
    } else if (mOpType == 1) {
        startDriveQuery(
            ApplicationFile::LDBLocalRestoreFolder, true,
            [root](LocalOVDatabaseWrapper &db) { db.searchEncryptedNameInsidePath(root); }, fallback);
    } else {
        QVariantMap request = driveKeyRequest();
        if (mContextualMenuLocalSearch)
            request.insert(QStringLiteral("isContextualMenuSearch"), QStringLiteral("YES"));
        startDriveQuery(
            ApplicationFile::LDBLocalRestoreFolder, true,
            [request](LocalOVDatabaseWrapper &db) { db.searchForKeyInsidePath(request); }, fallback);
    }
}

// Differs from startLocalSearch in the database folder, which gets no device id, and in not
// testing for the drive first.
void ZarnSearchController::startSearchForLocalRestore(DriveFallback fallback)
{
    const QString root = mRootPath;
    if (mOpType == 2) {
        startDriveQuery(
            ApplicationFile::LDBLocalFolder, false,
            [root](LocalOVDatabaseWrapper &db) { db.searchEncryptedNameForPath(root); }, fallback);
    } else if (mOpType == 1 && mFolderVersionRestore) {
        // This branch has to stand before the plain one for type 1, which would otherwise take the
        // request and ignore the folder version.
        const QVariantMap request{{QStringLiteral("RootPath"), root},
                                  {QStringLiteral("folderVersionInfo"), QString::number(mFolderVersion)}};
        startDriveQuery(
            ApplicationFile::LDBLocalFolder, false,
            [request](LocalOVDatabaseWrapper &db) { db.searchEncryptedNameInsidePathForFolderVersion(request); },
            fallback);
    } else if (mOpType == 1) {
        startDriveQuery(
            ApplicationFile::LDBLocalFolder, false,
            [root](LocalOVDatabaseWrapper &db) { db.searchEncryptedNameInsidePath(root); }, fallback);
    } else {
        const QVariantMap request = driveKeyRequest();
        startDriveQuery(
            ApplicationFile::LDBLocalFolder, false,
            [request](LocalOVDatabaseWrapper &db) { db.searchForKeyInsidePath(request); }, fallback);
    }
}

void ZarnSearchController::startLocalSearchForFiles(const QVariantMap &namesByFolder)
{
    startDriveQuery(ApplicationFile::LDBLocalRestoreFolder, true,
                    [namesByFolder](LocalOVDatabaseWrapper &db) { db.searchEncryptedNameForPaths(namesByFolder); });
}

void ZarnSearchController::startSearchForFiles(const QVariantMap &namesByFolder)
{
    startDriveQuery(ApplicationFile::LDBLocalFolder, true,
                    [namesByFolder](LocalOVDatabaseWrapper &db) { db.searchEncryptedNameForPaths(namesByFolder); });
}

void ZarnSearchController::startSearchForFolders(const QStringList &folders)
{
    startDriveQuery(ApplicationFile::LDBLocalFolder, false,
                    [folders](LocalOVDatabaseWrapper &db) { db.searchEncryptedNameInsidePaths(folders); });
}

void ZarnSearchController::queryFinishedWithOutput(const QVariant &output)
{
    // Once the fallback walk has taken over, the ending belongs to it, and an answer from the
    // query is no longer accepted.
    if (!isRunning() || !mLocalSearch || mFallbackRunning)
        return;
    RemoteOperationView *view = remoteOperationViewOf(delegate());
    // Done ahead of the cancel test: the database did answer, whatever becomes of the search.
    if (mDriveFallback == DriveFallback::StructureTree && view)
        view->setMIsDBConnectionFailed(false);
    if (isCancelled()) {
        end(Cancelled);
        return;
    }
    // A map with "pages" comes from the finish function set in startDriveQuery. Otherwise the
    // output is the plain list of rows, delivered in one piece.
    if (output.typeId() == QMetaType::QVariantMap && output.toMap().contains(QStringLiteral("pages"))) {
        deliverDrivePage(output.toMap().value(QStringLiteral("pages")).toList(), 0);
        return;
    }
    const QVariantList rows = output.toList();
    mFileList << rows;
    if (ZarnSearchControllerDelegateProtocol *d = delegate())
        d->searchDidReceiveDataWithObject(rows, this);
    end(Finished);
}

// One page now, the next at the event loop's next turn: whatever came in
// meanwhile (a click, a repaint) is served between two pages.
void ZarnSearchController::deliverDrivePage(const QVariantList &pages, qsizetype index)
{
    if (!isRunning())
        return;
    if (isCancelled()) {
        end(Cancelled);
        return;
    }
    // With two pages, indexes 0 and 1 are delivered and 2 ends the search. An empty list ends it
    // at once.
    if (index >= pages.size()) {
        end(Finished);
        return;
    }
    if (ZarnSearchControllerDelegateProtocol *d = delegate())
        d->searchDidReceivePage(pages.at(index), this);
    QPointer<ZarnSearchController> self(this);
    // Kept with the queued call, so that the remaining pages of an ended search are not delivered
    // into a newer one.
    const quint64 generation = mGeneration;
    QMetaObject::invokeMethod(
        this,
        [self, pages, index, generation] {
            if (self && self->mGeneration == generation)
                self->deliverDrivePage(pages, index + 1);
        },
        Qt::QueuedConnection);
}

void ZarnSearchController::queryFailedWithError(const QString &error)
{
    if (!isRunning() || !mLocalSearch || mFallbackRunning)
        return;
    if (isCancelled()) {
        end(Cancelled);
        return;
    }
    // The search stays open here: the walk takes the place of the failed query, and the delegate
    // hears of no error.
    if (mDriveFallback == DriveFallback::StructureTree) {
        if (RemoteOperationView *view = remoteOperationViewOf(delegate()))
            view->setMIsDBConnectionFailed(true);
        performSearchUsingTempFolderStructure();
        return;
    }
    end(Failed, error.isEmpty() ? kDatabaseError : error);
}

void ZarnSearchController::willAddFolderToDelete(const QString &folder)
{
    if (!folder.isNull())
        if (ZarnSearchControllerDelegateProtocol *d = delegate())
            d->addFolderToDelete(folder);
}

// -------------------------------------------------------------- fallback

void ZarnSearchController::performSearchUsingTempFolderStructure()
{
    // Set first, so that a further answer from the query is ignored from now on.
    mFallbackRunning = true;
    const QString base = QStringLiteral("%1/%2Local/WIFI/%3")
                             .arg(OVSupportFileManager::ovFileManager()->destinationDrive(),
                                  HCLocalizedString(QStringLiteral("ApplicationName")), User::sharedUser()->UserName());
    QStringList starts;
    mSearchKeys.clear();
    const QStringList keyParts = searchKeyParts();
    if (mGlobalSearch) {
        // The empty parts around a wildcard are left out, because an empty key would match each
        // name. The pattern "%a%b%" leaves the keys "a" and "b".
        for (const QString &part : keyParts)
            if (!part.isEmpty())
                mSearchKeys << part;
        for (const QString &entry : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (entry != QLatin1String("LDBNEW"))
                starts << QStringLiteral("%1/%2/%3").arg(base, entry, kStructureMark);
        }
    } else {
        // Here the key is a path whose first component is the device. "dev/docs" gives the device
        // "dev" and the rest "/docs", so the walk starts in "docs" below that device's structure
        // folder. mSearchKeys stays empty, and the files found there are all taken.
        const QString key = keyParts.join(QLatin1Char('%'));
        const int slash = key.indexOf(QLatin1Char('/'));
        const QString device = slash < 0 ? key : key.left(slash);
        const QString rest = slash < 0 ? QString() : key.mid(slash);
        // The device is one path component: nothing that climbs out.
        if (!device.isEmpty() && device != QLatin1String("..") && !rest.split(QLatin1Char('/')).contains(QStringLiteral("..")))
            starts << QStringLiteral("%1/%2/%3%4").arg(base, device, kStructureMark, rest);
    }
    {
        QMutexLocker lock(&mSearchLock);
        mSearchListingResult.clear();
    }
    auto walker = std::make_unique<FolderEnumerator>();
    walker->shouldEnumerateFolder(true);
    walker->setDelegate(this);
    FolderEnumerator *raw = walker.get();
    // An earlier walk is stopped and waited for before the assignment below, which destroys the
    // walker its thread is using.
    if (mFetchSearchWifiData)
        mFetchSearchWifiData->shouldEnumerateFolder(false);
    if (mFallbackThread)
        mFallbackThread->wait();
    mFetchSearchWifiData = std::move(walker);
    // Set before the thread starts, since didFoundFile reads it on that thread without a lock.
    mFallbackBase = base;
    QThread *thread = QThread::create([raw, starts] { raw->getFolderSize(starts); });
    // The thread object deletes itself once it has finished; the walker stays owned by
    // mFetchSearchWifiData.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    mFallbackThread = thread;
    thread->start();
}

void ZarnSearchController::didFoundFile(const QString &path)
{
    // The path is turned into a name relative to the account's folder on the drive. A null result
    // means that the path gives no record, and it is skipped.
    const QString record = WifiStructureTree::nameForRecord(path, mFallbackBase);
    if (record.isNull())
        return;
    const QString name = QLatin1Char('/') + record;
    QVariantList ready;
    {
        QMutexLocker lock(&mSearchLock);
        const QVariantMap row{{QStringLiteral("FileName"), name}};
        if (mSearchKeys.isEmpty()) {
            mSearchListingResult << row;
        } else {
            // Matched below the structure folder: the drive's own location
            // would otherwise match nearly every key.
            for (const QString &key : mSearchKeys) {
                if (name.contains(key))
                    mSearchListingResult << row;
            }
        }
        // A full batch is taken out under the lock but delivered after its release, so the lock is
        // not held during the hand-over.
        if (mSearchListingResult.size() >= kFallbackBatch) {
            ready = mSearchListingResult;
            mSearchListingResult.clear();
        }
    }
    if (!ready.isEmpty())
        deliverFallbackBatch(ready, false);
}

void ZarnSearchController::didEndCalculation()
{
    QVariantList rest;
    {
        QMutexLocker lock(&mSearchLock);
        rest = mSearchListingResult;
        mSearchListingResult.clear();
    }
    // Sent even when no rows are left, because this batch carries the ending.
    deliverFallbackBatch(rest, true);
}

// From the walker's thread to the main thread; a batch of a superseded or
// cancelled search is dropped.
void ZarnSearchController::deliverFallbackBatch(const QVariantList &rows, bool last)
{
    QPointer<ZarnSearchController> self(this);
    // Compared again on the main thread, where a new search may have begun by the time the batch
    // arrives.
    const quint64 generation = mGeneration;
    platform::MainThread::run([self, rows, last, generation] {
        if (!self || self->mGeneration != generation || !self->isRunning())
            return;
        // The first batch to arrive after a cancel reports it. Later ones find the search no
        // longer running and are dropped above.
        if (self->isCancelled()) {
            self->end(Cancelled);
            return;
        }
        if (!rows.isEmpty()) {
            self->mFileList << rows;
            if (ZarnSearchControllerDelegateProtocol *d = self->delegate())
                d->searchDidReceiveDataWithObject(rows, self);
        }
        if (last)
            self->end(Finished);
    });
}
