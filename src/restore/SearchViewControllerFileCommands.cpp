// Deleting and sharing search results.

#include "restore/SearchViewController.h"

#include "restore/RemoteViewController.h"
#include "restore/RestoreDeletion.h"
#include "restore/RestoreSourceVolume.h"
#include "restore/SearchPageArchive.h"
#include "restore/SearchResultModel.h"
#include "restore/ShareRequest.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/core/ListLine.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityParsers.h"
#include "platform/MainBundle.h"
#include "platform/MountRoot.h"
#include "session/AccountFiles.h"
#include "session/DaemonClient.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "storage/legacy/RSyncDeleteController.h"
#include "storage/legacy/RSyncSearchController.h"
#include "storage/operations/ZarnDeleteController.h"
#include "storage/operations/ZarnSearchController.h"
#include "storage/sqlcipher/LocalOrvaneDBManager.h"
#include "storage/sqlcipher/OrvaneDBManager.h"

#include <QCheckBox>
#include <QDir>
#include <QPointer>
#include <QPushButton>

namespace {

// Deletes and shares the rows of the search result table. A menu or button action collects rows,
// mayStartDelete refuses or asks the user, and startDeleteOf resets the state of one deletion,
// opens its log and starts the shared controller with this view as delegate. The controller then
// calls back: deleteStarted, item and error reports, and an ending that clears mDeleteRunning and
// emits deleteEnded. The state set up in startDeleteOf must be in place before the controller
// starts, because the callbacks read it. Sharing goes through shareRows to a request whose reply
// opens a page.
const QString kEjected = QStringLiteral("Unable to proceed as destination volume ejected.");
// Shown both when a deletion cannot start and when one has ended with items that failed.
const QString kTryLater = QStringLiteral("Unable to delete. Try later.");
const QString kUnexpected = QStringLiteral("Unable to perform delete operation.\nReason: Unexpected error");
const QString kShareNothing = QStringLiteral("Select file(s)/folder(s) to share");

// The search's delete session log: its own end lines, the shared sequence.
RemoteFileCommandLog::Command searchDeletion()
{
    RemoteFileCommandLog::Command command = RemoteFileCommandLog::deletion();
    // deleteCancelled fills the %1 of this line by itself, so the place for the time has to stay
    // in the text.
    command.endTimeLine = QStringLiteral("\nEnd Time: %1\n");
    command.successLines = {QStringLiteral("Deleted successfully"),
                            QStringLiteral("--------------------------------------------------\n")};
    return command;
}

bool containsText(const QString &text, const char *key)
{
    return HCUtility::isStringContainsKeyString(text, QLatin1String(key));
}

// A path compared with another whatever its leading and trailing "/".
QString bare(QString path)
{
    // Every leading and trailing slash goes: "/a/b/" and "a/b" both give "a/b", and "/" gives an
    // empty string.
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString itemWord(qsizetype count)
{
    // Zero takes the singular too, since only counts from 2 up are plural.
    return HCLocalizedString(count < 2 ? QStringLiteral("item") : QStringLiteral("items"));
}

QString deletedText(qsizetype count)
{
    // The number is put in by hand and the item word by fill(), so a translation has to keep both
    // "%ld" and "%@". Untranslated, a count of 3 reads "3 items deleted".
    QString text = HCLocalizedString(QStringLiteral("%ld %@ deleted"));
    text.replace(QLatin1String("%ld"), QString::number(count));
    return TextFormat::fill(text, {itemWord(count)});
}

} // namespace

// ------------------------------------------------------------- the controller

SearchViewController::SharedDeleter SearchViewController::sharedDeleter() const
{
    Session *session = const_cast<SearchViewController *>(this)->session();
    // The session keeps one controller object, and the casts tell which kind it is. The pointer of
    // the other kind is null, and both are null without a session or a controller, so callers test
    // before use.
    QObject *shared = session ? session->state().deleteController() : nullptr;
    return {qobject_cast<ZarnDeleteController *>(shared), qobject_cast<RSyncDeleteController *>(shared)};
}

bool SearchViewController::isDeleteRunning() const { return mDeleteRunning; }

QString SearchViewController::mDeleteSessionFilePath() const
{
    // The log object stays after its deletion has ended, so the path can still be asked for until
    // the next start replaces it.
    return mDeleteLog ? mDeleteLog->sessionFilePath() : QString();
}

// The drive deleted from is the restore source kept in its file, the one
// the drive deletion's destination path names.
QString SearchViewController::deleteSourceVolume() const
{
    const AccountFiles &files = AccountFiles::of(const_cast<SearchViewController *>(this)->session());
    const QString path = files.readText(files.pathOf(ApplicationFile::LocalRestoreDestinationDrivePath)).value_or(QString());
    const QString volume = platform::MountRoot::volumeName(QDir::cleanPath(path));
    // The stored path must be the volume's root itself, give or take a trailing slash that
    // cleanPath drops. A folder below the root, an empty path or an ejected volume gives an empty
    // string, which the callers treat as ejected.
    if (path.isEmpty() || QDir::cleanPath(path) != platform::MountRoot::volumePath(volume)
        || isRestoreSourceVolumeEjected(volume))
        return QString();
    return volume;
}

// --------------------------------------------------------------- the actions

void SearchViewController::DeleteFileMenu(int clickedRow)
{
    // The drive is checked before the row, so an ejected drive is reported even when no row was
    // clicked.
    if (mIsLocalSearch && deleteSourceVolume().isEmpty()) {
        alert(kEjected);
        return;
    }
    // A click outside the rows comes as -1. The range test has to come first, as at() needs a
    // valid index.
    if (clickedRow < 0 || clickedRow >= mModel->rows().size() || SearchRows::isRootRow(mModel->rows().at(clickedRow)))
        return;
    // A copy, so that the row stays valid whatever happens to the model while the question is
    // open.
    const FileSystemNode row = mModel->rows().at(clickedRow);
    // The text is looked for anywhere in the path, so a file inside such a folder, as in
    // "/BackUp_nightly.0/a.txt", is refused as well.
    if (!User::sharedUser()->isZarnUser() && row.fullPath().contains(QLatin1String("BackUp_nightly."))) {
        alert(QStringLiteral("The snapshot files selected cannot be deleted."));
        return;
    }
    if (!mayStartDelete())
        return;
    startDeleteOf({row}, false);
}

void SearchViewController::deleteButton()
{
    if (mIsLocalSearch && deleteSourceVolume().isEmpty()) {
        alert(kEjected);
        return;
    }
    // The rows' own check state decides here, not mCheckedItems. Only state 1 counts as checked,
    // and a root row is left out even when checked.
    QList<FileSystemNode> rows;
    for (const FileSystemNode &node : mModel->rows())
        if (node.checkBoxState() == 1 && !SearchRows::isRootRow(node))
            rows.append(node);
    if (rows.isEmpty()) {
        DisplayMessage(HCLocalizedString(QStringLiteral("Select file(s) to delete")));
        return;
    }
    // One snapshot row refuses the whole selection before the question is asked, so nothing is
    // deleted in part.
    if (!User::sharedUser()->isZarnUser()) {
        for (const FileSystemNode &node : rows) {
            if (node.fullPath().contains(QLatin1String("BackUp_nightly."))) {
                alert(QStringLiteral("The snapshot files selected cannot be deleted."));
                return;
            }
        }
    }
    if (!mayStartDelete())
        return;
    startDeleteOf(rows, true);
    // Reached only after a start: when the user answers No, the checked paths are kept.
    mCheckedItems.clear();
}

// One deletion at a time on the shared controller: a start would replace the
// job another view waits on. Then the question.
bool SearchViewController::mayStartDelete()
{
    const SharedDeleter deleter = sharedDeleter();
    // The controllers' own state shows a deletion started from elsewhere. mDeleteRunning adds this
    // view's own, which lasts until an ending has been handled.
    const bool busy = (deleter.zarn && deleter.zarn->isRunning()) || (deleter.rsync && deleter.rsync->isRunning())
                      || mDeleteRunning;
    if ((!deleter.zarn && !deleter.rsync) || busy) {
        DisplayMessage(HCLocalizedString(kTryLater));
        return false;
    }
    Session *session = this->session();
    if (!session)
        return false;
    // This call waits for the answer. "Yes" must stay first in the list, because only the first
    // button lets the deletion go on.
    const qint64 answer = session->askUserWithTitle(
        HCLocalizedString(QStringLiteral("Would you like to delete the selected item(s)?")),
        HCLocalizedString(QStringLiteral("ApplicationFullName")),
        {HCLocalizedString(QStringLiteral("Yes")), HCLocalizedString(QStringLiteral("No"))});
    return answer == AlertAnswer::kFirstButton;
}

void SearchViewController::startDeleteOf(const QList<FileSystemNode> &rows, bool fromButton)
{
    const SharedDeleter deleter = sharedDeleter();
    User *user = User::sharedUser();
    // Three ways follow from here: a drive deletion by sets, an online deletion by paths, and a
    // legacy deletion by paths. Without a Zarn controller even a local search takes the path way.
    const bool drive = mIsLocalSearch && deleter.zarn;
    SearchRows::DriveDelete sets;
    QStringList paths;
    if (drive) {
        // The rows are split into several sets: content is logged and counted, folders and
        // fileGroups go to the controller, and refused waits for deleteStarted to report it.
        sets = SearchRows::driveDeleteSets(rows);
        paths = sets.content;
    } else {
        // Stays empty unless the search engine is the legacy one, and then no path is changed
        // below.
        QString legacyRoot;
        if (auto *rsyncSearch = qobject_cast<RSyncSearchController *>(mEngine))
            legacyRoot = rsyncSearch->rootPath();
        for (const FileSystemNode &row : rows) {
            QString path = row.fullPath();
            // A legacy row not under the searched root is named from it.
            if (deleter.rsync && !fromButton && !legacyRoot.isEmpty() && !path.startsWith(legacyRoot))
                path = QDir::cleanPath(legacyRoot + QLatin1Char('/') + path);
            paths << path;
        }
    }
    // Keeps the paths exactly as the rows have them, since deleteFinished compares them with the
    // rows again after a drive deletion.
    mDeleteChosen.clear();
    for (const FileSystemNode &row : rows)
        mDeleteChosen << row.fullPath();
    mDeleteRefused = sets.refused;
    mDeleteResult.clear();
    mListOfFolderDeleteResultValue.clear();
    mDeleteOnDrive = drive;
    mDeleteRecordStarted = false;
    // Counts the paths asked for, not the items later reported; the end of the log and the message
    // after a drive deletion use it.
    mTotalFileCountValue = paths.size();

    // Must exist before the controller starts: without a log, deleteStarted and
    // deleteDidReceiveErrors return at once and the record is never begun.
    mDeleteLog = std::make_unique<RemoteFileCommandLog>(searchDeletion());
    RemoteFileCommandLog &log = *mDeleteLog;
    log.openSessionLog();
    const QString volume = drive ? deleteSourceVolume() : QString();
    log.writeHeader(QStringLiteral("%1 Version: %2")
                        .arg(HCLocalizedString(QStringLiteral("ApplicationName")), platform::MainBundle::bundleVersion()),
                    true);
    log.writeHeader(drive && fromButton ? QStringLiteral("Local Delete Operation") : QStringLiteral("Delete Operation"),
                    false);
    log.writeHeader(QStringLiteral("Username: %1").arg(user->UserName()), false);
    if (drive)
        log.writeHeader(QStringLiteral("Delete From: /Volumes/%1").arg(volume), false);
    log.writeHeader(QStringLiteral("Start Time: %1").arg(HCUtility::getSessionLogTime()), false);
    // One quoted entry a name: a name cannot add lines of its own to the log.
    log.writeHeader(QStringLiteral("\nDelete Content:\n%1\n").arg(ListLine::arrayText(paths)), true);

    // Only the button's own route turns it off, while each ending turns it on again. A menu
    // deletion is kept single by mDeleteRunning alone.
    if (fromButton)
        mSearchDeleteButton()->setEnabled(false);
    startAnimation();
    setOperationName(HCLocalizedString(QStringLiteral("Deleting...")));
    DisplayMessage(QString());
    // Set before the start calls below. Were it set after them, an ending reported during such a
    // call would be overwritten and later deletions refused.
    mDeleteRunning = true;

    if (deleter.rsync) {
        // The controller is shared, so its delegate may still be another view; it has to be set
        // before the start for the reports to come here.
        deleter.rsync->setDelegate(this);
        deleter.rsync->startDelete(paths);
        return;
    }
    ZarnDeleteController *zarn = deleter.zarn;
    zarn->setDelegate(this);
    // Sets left from an earlier deletion go first. deleteDidReceiveData reads the folder set, and
    // a stale folder there would keep an item's line out of the log.
    zarn->setMFolderSetFordelete({});
    zarn->setMFileSetForDelete({});
    if (!drive) {
        // An empty destination and a false flag undo what an earlier drive deletion set on the
        // same controller.
        zarn->setDestinationPath(QString());
        zarn->setMIsLocalDelete(false);
        zarn->startDelete(paths);
        return;
    }
    // The three-argument arg() fills all places in one pass, so a "%1" inside a volume or user
    // name stays plain text.
    zarn->setDestinationPath(QStringLiteral("%1/%2Local/%3")
                                 .arg(platform::MountRoot::volumePath(volume),
                                      HCLocalizedString(QStringLiteral("ApplicationName")), user->UserName()));
    // startLocalDelete takes no paths, so the flag, the destination and both sets have to be on
    // the controller before it is called.
    zarn->setMIsLocalDelete(true);
    zarn->setMFolderSetFordelete(sets.folders);
    zarn->setMFileSetForDelete(sets.fileGroups);
    zarn->startLocalDelete();
}

QString SearchViewController::deleteOperationName() const
{
    // mDeleteOnDrive keeps its value until the next start, so the ending handlers can still ask
    // for the name.
    return mDeleteOnDrive ? QStringLiteral("Local Delete") : QStringLiteral("Delete");
}

// ----------------------------------------------------- what the controller says

void SearchViewController::deleteStarted()
{
    // The controller may start once per utility run; the record once per deletion.
    if (mDeleteRecordStarted || !mDeleteLog)
        return;
    // Set before the refused paths are reported, so a repeated start from the controller neither
    // clears the results gathered so far nor reports those paths twice.
    mDeleteRecordStarted = true;
    mDeleteResult.clear();
    mListOfFolderDeleteResultValue.clear();
    // The record is begun before the loop below writes its first error into the log.
    mDeleteLog->startRecord();
    // Refused paths take the same way as the controller's errors. Each one marks the log as
    // failed, so the deletion ends as a failure even if all other items are deleted.
    for (const QString &path : std::as_const(mDeleteRefused))
        deleteDidReceiveErrors(QStringLiteral("Unable to perform delete operation.\nReason: Invalid path %1").arg(path));
}

void SearchViewController::deleteDidReceiveData(const QString &item)
{
    Session *session = this->session();
    // The item is kept as reported, because deleteFinished counts these entries and compares them
    // with the rows. The converted path serves the log and the tree.
    mDeleteResult << item;
    const QString path = RestoreDeletion::treePathOfReported(item, HCUtility::isDedupServer());
    // Cuts the first and the last character, so "/docs/a/" becomes "docs/a", the form looked up in
    // the folder set. Anything shorter than two characters gives an empty string.
    const QString folder = item.size() >= 2 ? item.mid(1, item.size() - 2) : QString();
    const SharedDeleter deleter = sharedDeleter();
    // A folder that was itself asked for gets no "Deleted" line, but it is still counted, removed
    // from the tree and passed to the database.
    const bool folderOfTheSet = deleter.zarn && deleter.zarn->mFolderSetFordelete().contains(folder);
    if (!folderOfTheSet) {
        const QString line = QStringLiteral("Deleted [%1] File: %2").arg(HCUtility::getSessionLogTime().toUpper(), path);
        if (mDeleteLog)
            mDeleteLog->write(line, false);
        HCBackupProgressLogger::progressLogger()->logSyncInteractiveSessionFlush(line, true);
        RemoteFileCommandLog::message(line);
    }
    if (mRemoteView)
        mRemoteView->deleteFileFromTreeView(path);
    if (!session)
        return;
    // The deletion's target picks the database: the drive's own for a drive deletion, the
    // account's listing otherwise. Both get the item as reported.
    if (mDeleteOnDrive) {
        if (LocalOrvaneDBManager *drive = session->state().localDBManager())
            drive->addFileToDelete(item);
    } else if (OrvaneDBManager *listing = session->state().dbManager()) {
        listing->addFileToDelete(item);
    }
}

void SearchViewController::deleteDidReceiveData(const QVariantList &items)
{
    // May be null without a session or a listing; the items are then still logged and removed from
    // the tree.
    OrvaneDBManager *listing = session() ? session()->state().dbManager() : nullptr;
    for (const QVariant &entry : items) {
        const QString reported = entry.toMap().value(QStringLiteral("FilePath")).toString();
        // An entry that is no map, or has no "FilePath", ends up here as an empty string and is
        // not counted as deleted.
        if (reported.isEmpty())
            continue;
        const QString path = RestoreDeletion::treePathOfReported(reported, false);
        mDeleteResult << reported;
        const QString line = QStringLiteral("Deleted [%1] File: %2").arg(HCUtility::getSessionLogTime().toUpper(), path);
        if (mDeleteLog)
            mDeleteLog->write(line, true);
        HCBackupProgressLogger::progressLogger()->logSyncInteractiveSessionFlush(line, false);
        if (listing)
            listing->addFileToDelete(reported);
        if (mRemoteView)
            mRemoteView->deleteFileFromTreeView(path);
    }
}

// An item that could not be deleted: the deletion goes on and ends
// "Failure". Delete stays off until the end, so that no second deletion
// replaces this one's sets.
void SearchViewController::deleteDidReceiveErrors(const QString &text)
{
    if (text.isEmpty() || !mDeleteLog)
        return;
    // An error naming an unauthorized user is replaced by the general text, so its own wording
    // does not enter this log.
    mDeleteLog->write(containsText(text, "unauthorized user") ? kUnexpected : text, true);
    // deleteFinished reads this status to choose the final message and to decide whether the
    // chosen rows may be dropped.
    mDeleteLog->markFailure();
}

void SearchViewController::addMListOfFolderDeleteResult(const QString &folderPath)
{
    // Only a null string is dropped; an empty one that is not null would be added.
    if (!folderPath.isNull())
        mListOfFolderDeleteResultValue << folderPath;
}

void SearchViewController::deleteFinished()
{
    Session *session = this->session();
    RemoteFileCommandLog *log = mDeleteLog.get();
    // Read before end() closes the log, and used through the rest of the method.
    const bool failed = log && log->status() == RemoteFileCommandLog::Status::Failure;
    // Copies, because both members are cleared just below while the lists are still needed to find
    // the rows that are gone.
    const QStringList reported = mDeleteResult;
    const QStringList folders = mListOfFolderDeleteResultValue;
    mDeleteResult.clear();
    mListOfFolderDeleteResultValue.clear();
    if (!failed)
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(QStringLiteral("Deleted successfully"), true);
    stopAnimation();
    mSearchDeleteButton()->setEnabled(true);
    if (session)
        session->notifyDaemonWithOpCodeForbackupset(QStringLiteral("bckp"));
    if (log)
        log->end(session, deleteOperationName(), mTotalFileCountValue);
    // Cleared before deleteEnded is emitted, so a directly connected listener already sees
    // isDeleteRunning() as false and could start the next deletion.
    mDeleteRunning = false;

    // An online search shows the page again as the account now has it.
    if (!mDeleteOnDrive && !reported.isEmpty()) {
        DisplayMessage(deletedText(reported.size()));
        searchPageAgain();
    } else {
        // Drive deletions come here, and online ones that reported nothing. The table is then
        // trimmed in place instead of being searched again.
        QSet<QString> gone;
        // Both sides of the comparison go through bare(), so a reported "/docs/a/" still matches a
        // row named "docs/a".
        for (const QString &path : reported + folders)
            gone.insert(bare(path));
        // A drive reports the stored names it deleted: the rows asked for are
        // gone when nothing failed.
        if (mDeleteOnDrive && !failed)
            for (const QString &path : std::as_const(mDeleteChosen))
                gone.insert(bare(path));
        QList<FileSystemNode> kept;
        // A root row stays even if its path was reported. The path of a removed row also leaves
        // mCheckedItems, so no check mark remains for a row that is gone.
        for (const FileSystemNode &row : mModel->rows()) {
            if (!gone.contains(bare(row.fullPath())) || SearchRows::isRootRow(row))
                kept.append(row);
            else
                mCheckedItems.remove(row.fullPath());
        }
        // The kept rows are a subset in the same order, so an equal count means nothing changed
        // and the model is left alone.
        if (kept.size() != mModel->rows().size())
            mModel->setRows(std::move(kept));
        if (!reported.isEmpty())
            DisplayMessage(deletedText(mTotalFileCountValue));
        reload();
    }
    // Comes last so that it replaces the count shown above: with 5 items asked for, 4 reported and
    // one failed, the user ends up with the request to try later.
    if (failed)
        DisplayMessage(HCLocalizedString(kTryLater));
    emit deleteEnded();
}

// The current page asked again from the identifier it was asked after; the
// pages archived from it on are gone. Legacy accounts search again.
void SearchViewController::searchPageAgain()
{
    // Out of its three-state mode, a click moves the box only between checked and unchecked.
    checkAllButton()->setTristate(false);
    checkAllButton()->setCheckState(Qt::Unchecked);
    mCheckedItems.clear();
    ZarnSearchController *zarn = zarnSearchController();
    if (zarn) {
        const int page = zarn->mCurrentPageIndex();
        // The archived page has to be read before it is deleted below, as its refId says where to
        // search from. If the page or its refId is absent, lastRefId keeps its present value.
        const std::optional<SearchPageArchive::Page> archived = mPageArchive->read(zarn, page);
        if (archived && archived->refId)
            lastRefId = QString::number(*archived->refId);
        // Pending writes are finished first; one landing after the deletion could bring an
        // outdated page back.
        mPageArchive->waitForWrites();
        zarn->deletePageFromIndex(page);
    }
    emptyRows();
    reload();
    startAnimation();
    setOperationName(HCLocalizedString(QStringLiteral("Searching")));
    if (zarn) {
        // Both identifiers now name the start of the page being asked for again.
        currRefId = lastRefId;
        mSkippedOnPage = 0;
        // toInt() gives 0 for an empty or non-numeric identifier, so the search then asks from row
        // 0. An archived refId of 120 asks from 120.
        zarn->searchRow(lastRefId.toInt());
    } else if (auto *rsync = qobject_cast<RSyncSearchController *>(mEngine)) {
        rsync->startSearch();
    }
}

void SearchViewController::deleteFailed(const QString &error)
{
    Session *session = this->session();
    mSearchDeleteButton()->setEnabled(true);
    stopAnimation();
    RemoteFileCommandLog *log = mDeleteLog.get();
    // Marked before anything is written or reported, so the later log calls find the failed
    // status.
    if (log)
        log->markFailure();
    if (!error.isEmpty()) {
        const QString line = containsText(error, "unauthorized user")
                                 ? kUnexpected
                                 : QStringLiteral("\nDelete operation failed with error: %1").arg(error);
        HCBackupProgressLogger::progressLogger()->logSyncInteractiveSessionFlush(line, true);
        RemoteFileCommandLog::message(line);
        // The ending is done step by step here instead of through end(): the error line, the
        // upload, the end lines and then the day's record.
        if (log) {
            log->write(line, true);
            RemoteFileCommandLog::upload(session, deleteOperationName());
            log->writeEnd();
            log->recordDay(session, deleteOperationName(), mTotalFileCountValue);
        }
    }
    DisplayMessage(error);
    if (log)
        log->report(session);
    // The table's rows are not touched after a failure, unlike in deleteFinished; only the
    // collected reports are dropped.
    mDeleteResult.clear();
    mListOfFolderDeleteResultValue.clear();
    mDeleteRunning = false;
    emit deleteEnded();
}

// Cancelled (a sign-out): back to idle, the session log ended; the rows stay.
void SearchViewController::deleteCancelled()
{
    // Just the end time is written: a cancelled deletion gets no success lines, upload or day's
    // record from here.
    if (mDeleteLog)
        mDeleteLog->write(mDeleteLog->command().endTimeLine.arg(HCUtility::getSessionLogTime()), true);
    stopAnimation();
    mSearchDeleteButton()->setEnabled(true);
    mDeleteResult.clear();
    mListOfFolderDeleteResultValue.clear();
    mDeleteRunning = false;
    emit deleteEnded();
}

bool SearchViewController::isW2Account() const
{
    Session *session = const_cast<SearchViewController *>(this)->session();
    // Without a session the answer is false.
    return session && session->state().isW2Account();
}

// --------------------------------------------------------------------- share

void SearchViewController::ShareFileMenu(int clickedRow)
{
    // Unlike the delete menu, a click outside the rows tells the user to select something.
    if (clickedRow < 0 || clickedRow >= mModel->rows().size()) {
        alert(kShareNothing);
        return;
    }
    // The trace text differs between menu and button, so a failed proxy check can be told apart by
    // its origin.
    shareRows({mModel->rows().at(clickedRow)}, QStringLiteral("Proxy Failure:Failed to get token while searching"));
}

void SearchViewController::shareButton()
{
    // Again the rows' own check state is read; only fully checked rows, state 1, are shared.
    QList<FileSystemNode> rows;
    for (const FileSystemNode &node : mModel->rows())
        if (node.checkBoxState() == 1)
            rows.append(node);
    if (rows.isEmpty()) {
        alert(kShareNothing);
        return;
    }
    shareRows(rows, QStringLiteral("Proxy Failure:Failed to get token while sharing"));
}

void SearchViewController::shareRows(const QList<FileSystemNode> &rows, const QString &gateTrace)
{
    User *user = User::sharedUser();
    // The key is checked first, so an account with a private key gets its explanation before any
    // proxy check runs.
    if (!user->isDefaultKey()) {
        alert(QStringLiteral("Your account has been configured with a private encryption key.\n"
                             "File/folder sharing is allowed only for a default key account."));
        return;
    }
    // Found items of the online account only: a drive's paths mean nothing to the service.
    if (!isOnlineZarnSearch())
        return;
    // The window takes input while the proxy check waits; a second share
    // meanwhile asks nothing.
    const ProxyGate::Answer gate = ShareRequest::passTrustGate(mShareGate, this, view()->window(), gateTrace);
    // Only a closed gate is explained to the user; any other answer short of Open ends the share
    // silently.
    if (gate == ProxyGate::Answer::Closed)
        alert(mShareGate.closedText());
    if (gate != ProxyGate::Answer::Open)
        return;
    ShareRequest::Inputs inputs = ShareRequest::inputsForSignedInUser(mRestoreNickName, mRestoreDeviceIdField);
    // The list belongs to the caller and not to the model, so it is unchanged even if the table
    // was refilled during the proxy check.
    for (const FileSystemNode &row : rows) {
        QString path = row.fullPath();
        // One leading slash is removed, so "/docs/a.txt" is sent as "docs/a.txt". The second value
        // of the item is true for a folder.
        if (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
        inputs.items << ShareRequest::Item{path, !row.isAFile()};
    }
    // The next share replaces the one in flight: its reply is dropped.
    mShareConnection = ShareRequest::start(inputs, this, this);
}

ScriptURLConnection *SearchViewController::getAccessTokenConnection() const { return mShareConnection; }

void SearchViewController::ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection)
{
    // Compared before anything is cleared: a reply from a replaced connection must not open a page
    // or forget the newer request.
    const bool current = connection && connection == mShareConnection;
    // Current or not, the connection is released here. deleteLater waits for the event loop, as
    // this call may come from within the connection itself.
    if (connection)
        connection->deleteLater();
    if (!current)
        return;
    // Forgotten before the page is opened, so getAccessTokenConnection() no longer returns a
    // request that has been answered.
    mShareConnection = nullptr;
    const QUrl page = ShareRequest::pageOfReply(data);
    // A reply that yields no page address opens nothing and shows no message.
    if (!page.isEmpty() && session())
        session()->openPage(page);
}

void SearchViewController::connectionFailedWithErrorConnection(const ConnectionError &, ScriptURLConnection *connection)
{
    // Only the current request is forgotten; a late failure of a replaced one leaves the newer
    // request in place. The user is not told of either.
    if (connection && connection == mShareConnection)
        mShareConnection = nullptr;
    if (connection)
        connection->deleteLater();
}
