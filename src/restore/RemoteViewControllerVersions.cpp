// The restore view's versions: the version table of a tree file (online,
// or found in the drive's database first), the restore of a selected version
// and the restore of an older version of a whole folder.

#include "restore/RemoteViewController.h"

#include "restore/RemoteViewControllerControls.h"
#include "restore/VersionViewController.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCLogger.h"
#include "foundation/system/HCUtilityParsers.h"
#include "platform/MountRoot.h"
#include "session/AccountFiles.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "storage/operations/RemoteOperationView.h"
#include "storage/operations/ZarnSearchController.h"
#include "storage/operations/ZarnSearchControllerDelegateProtocol.h"
#include "storage/operations/ZarnVersionHistoryController.h"
#include "storage/operations/ZarnVersionHistoryControllerDelegateProtocol.h"

#include <QComboBox>
#include <QDir>
#include <QPointer>

namespace {

// Milliseconds, so a failed listing leaves the view's message line up for five seconds before it
// is cleared.
constexpr int kMessageClearDelayMs = 5000;
// The drive lookup: the encrypted name of one path.
constexpr int kEncryptedNameOfPath = 2;

// The translated text carries a "%@" placeholder that the path fills, so a translation must keep
// it.
QString versionsLabel(const QString &path)
{
    return TextFormat::fill(HCLocalizedString(QStringLiteral("Versions of file: %@")), {path});
}

} // namespace

// The restore view's side of its version requests and drive look-ups: one
// request and one look-up at a time; an answer of a replaced one is dropped.
class RestoreVersionHistory : public QObject,
                              public ZarnVersionHistoryControllerDelegateProtocol,
                              public ZarnSearchControllerDelegateProtocol,
                              public RemoteOperationView {
public:
    explicit RestoreVersionHistory(RemoteViewController *view) : QObject(view), mView(view) {}

    // Makes the given request the current one and starts it. The request it replaces loses its
    // delegate first, so its late answer cannot fill the table with another file's versions. The
    // delegate must be set before the start, or an early answer would have no receiver.
    void listVersions(ZarnVersionHistoryController *request)
    {
        if (mRequest)
            mRequest->setDelegate(nullptr);
        mRequest = request;
        request->setDelegate(this);
        request->StartVersionHistory();
    }
    // Same hand-over as listVersions, kept in a separate slot: a look-up and a version request can
    // exist side by side, because the look-up's answer is what starts the drive's version request.
    void lookUp(ZarnSearchController *lookup)
    {
        if (mLookup)
            mLookup->setDelegate(nullptr);
        mLookup = lookup;
        lookup->setDelegate(this);
        lookup->startLocalSearch();
    }

    QString mRestoreDeviceId() const override { return mView->mRestoreDeviceId(); }

    void ZarnVersionHistoryDidFinishSuccessfullyWithOutput(ZarnVersionHistoryController *controller,
                                                           const QList<FileSystemNode> &versions) override
    {
        // The identity test guards the table against an answer from a request that is no longer
        // current. The controller is released in either case.
        if (controller == mRequest) {
            if (VersionViewController *table = mView->mVersionViewController)
                table->showListedVersions(versions);
        }
        // Deferred deletion, because the controller is still executing the call that brought us
        // here.
        controller->deleteLater();
    }
    void ZarnVersionHistoryDidFailWithError(const QString &error, ZarnVersionHistoryController *controller) override
    {
        if (controller == mRequest) {
            if (VersionViewController *table = mView->mVersionViewController)
                table->showListingFailed(error);
            // The delayed call may run after the view is gone, so it holds a QPointer and tests it
            // instead of capturing the raw pointer.
            if (Session *session = mView->session())
                session->afterDelay(kMessageClearDelayMs, [view = QPointer<RemoteViewController>(mView)] {
                    if (view)
                        view->DisplayMessage(QString());
                });
        }
        controller->deleteLater();
    }
    void ZarnVersionHistoryDidCancel(ZarnVersionHistoryController *controller) override { controller->deleteLater(); }

    void searchDidStart(ZarnSearchController *) override {}
    void searchDidReceiveDataWithObject(const QVariantList &rows, ZarnSearchController *controller) override
    {
        // No rows means the drive's database had no match; no version request follows and the
        // table stays as showVersionHistory left it.
        if (controller != mLookup || rows.isEmpty())
            return;
        // One path is looked up, so the first row is enough. Its folder id, encrypted name and
        // mpcName are what listDriveVersions needs to address the file on the drive.
        const QVariantMap first = rows.first().toMap();
        mView->listDriveVersions(first.value(QStringLiteral("folderID")).toString(),
                                 first.value(QStringLiteral("encFilename")).toString(),
                                 first.value(QStringLiteral("mpcName")).toString());
    }
    // The rows were already handled as they arrived, so finishing just releases the controller.
    void searchDidFinishSuccessfully(ZarnSearchController *controller) override { controller->deleteLater(); }
    // The look-up reports no failure to the view: no table is shown.
    void searchDidFailWithError(const QString &error, ZarnSearchController *controller) override
    {
        HCLogger::logAppInterfaceTrace(QStringLiteral("Version look-up on the drive failed: %1").arg(error));
        controller->deleteLater();
    }
    void searchDidCancel(ZarnSearchController *controller) override { controller->deleteLater(); }

private:
    // A plain pointer is enough here: the view is this object's QObject parent and deletes it
    // along with itself.
    RemoteViewController *mView;
    // QPointer becomes null once the deferred deletion has run, so the next listVersions does not
    // call setDelegate on a freed request. The look-up below relies on the same.
    QPointer<ZarnVersionHistoryController> mRequest;
    QPointer<ZarnSearchController> mLookup;
};

// Created on first use and then kept, since the current request and look-up are remembered in it
// between calls.
RestoreVersionHistory *RemoteViewController::versionHistory()
{
    if (!mVersionHistory)
        mVersionHistory = new RestoreVersionHistory(this);
    return mVersionHistory;
}

// Swaps the version table; null is accepted and just detaches the former one. The old table is
// disconnected first, otherwise its close request would still remove the version view that now
// belongs to the new table.
void RemoteViewController::setVersionViewController(VersionViewController *controller)
{
    if (mVersionViewController)
        disconnect(mVersionViewController, nullptr, this, nullptr);
    mVersionViewController = controller;
    if (!controller)
        return;
    controller->setRestoreView(this, true);
    connect(controller, &VersionViewController::removeVersionViewRequested, this,
            [this] { removeVersionView(); });
}

// Lists the versions of the clicked file in one of two ways. Online, the request is built at once
// from the file's path. On a drive, a look-up is started first and the listing continues in
// listDriveVersions when its row arrives, so on return the version view has not been shown yet.
void RemoteViewController::showVersionHistory()
{
    Session *session = this->session();
    // Re-indexing blocks the listing just when a drive is the source, because that path reads the
    // database being rebuilt.
    if (session && session->state().flags.mIsReIndexInProgress && driveSourceChosen()) {
        alert(QStringLiteral("Unable to proceed as database re-indexing is underway."));
        return;
    }
    const TreeViewNodePtr node = mClickedNode;
    if (!node || !mVersionViewController)
        return;
    VersionViewController *table = mVersionViewController;
    if (!mIsLocalDiskRestoreFlag) {
        // The request gets a path with a leading slash: "docs/a.txt" becomes "/docs/a.txt", while
        // "/docs/a.txt" stays as it is.
        QString path = node->fullPath();
        if (!path.startsWith(QLatin1Char('/')))
            path.prepend(QLatin1Char('/'));
        table->removeAllVersionsArray();
        table->setIsLocalDiskOperation(false);
        auto *request = new ZarnVersionHistoryController(this);
        request->setFilePath(path);
        request->setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
        request->setProxyObjectWithSettingsFile(AccountFiles::of(session).pathOf(ApplicationFile::ProxySetting));
        request->setMIsLocalDiskOperation(false);
        request->setDeviceId(mRestoreDeviceIdValue);
        versionHistory()->listVersions(request);
        // Takes down a version view that may still be open for another file before showing it
        // again for this one.
        removeVersionView();
        showVersionView();
        table->startListing(path, path);
        return;
    }
    // On a drive the version request names the file by its folder id and
    // encrypted name, which the drive's database knows.
    table->removeAllVersionsArray();
    // The label is set here because the readable path is known here; listDriveVersions works with
    // the encrypted name.
    table->setFileLabel(versionsLabel(node->fullPath()));
    auto *lookup = new ZarnSearchController(this);
    lookup->setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    lookup->setPathRoot(node->fullPath());
    lookup->setSearchKey(QString());
    lookup->setOpType(kEncryptedNameOfPath);
    versionHistory()->lookUp(lookup);
}

// Second half of showVersionHistory for a drive, called with the values of the look-up's first
// row.
void RemoteViewController::listDriveVersions(const QString &folderId, const QString &encryptedName,
                                             const QString &mpcName)
{
    // The table may have been taken away while the look-up was running.
    if (!mVersionViewController)
        return;
    VersionViewController *table = mVersionViewController;
    // Folder id "12" and encrypted name "abc" give "/12/abc".
    const QString path = QStringLiteral("/%1/%2").arg(folderId, encryptedName);
    auto *request = new ZarnVersionHistoryController(this);
    request->setFilePath(path);
    request->setMpcName(mpcName);
    request->setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    // Builds volume/applicationLocal/user/mpcName, the folder on the drive to read from. Passing
    // the four values to one arg() call fills them in a single pass, so a "%1" inside a name is
    // not taken for a placeholder.
    request->setDestination(QStringLiteral("%1/%2Local/%3/%4")
                                .arg(platform::MountRoot::volumePath(getLocalRestoreSourceVolume()),
                                     HCLocalizedString(QStringLiteral("ApplicationName")),
                                     User::sharedUser()->UserName(), mpcName));
    request->setProxyObjectWithSettingsFile(AccountFiles::of(session()).pathOf(ApplicationFile::ProxySetting));
    request->setMIsLocalDiskOperation(true);
    table->removeAllVersionsArray();
    table->setIsLocalDiskOperation(true);
    versionHistory()->listVersions(request);
    removeVersionView();
    showVersionView();
    table->setVersionFilepath(path);
    table->setHiddenVersionHistoryProgress(false);
}

// The table is stored before the start because startRestoreOperationWithType may return with the
// trusted device window open, and the operation is then sent later from a signal.
void RemoteViewController::startVersionRestoreFromTable(VersionViewController *table, int type)
{
    mAskingVersionTable = table;
    startRestoreOperationWithType(type);
}

void RemoteViewController::versionRestoreHadNoRow()
{
    undoWaitingRestore();
}

// Restores a whole folder at an older version. Tags 0 to 2 ask for confirmation first; tags from 3
// up skip the question and prefer the row their menu was opened on. After the checks it writes the
// one-folder restore set, prepares the log path and hands over to startRestoreOperationWithType.
void RemoteViewController::restoreFolderVersion(int tag)
{
    emit stepTaken(QStringLiteral("remote.restoreFolderVersion:%1").arg(tag));
    mIsSearchRestore = false;
    mIsTrashSearchRestore = false;
    mIsTrashTreeViewRestoreRunning = false;
    mProgressState.isInteractive = true;
    if (mIsLocalDiskRestoreFlag && sourceVolumeEjected()) {
        alert(QStringLiteral("Unable to proceed as destination volume ejected."));
        return;
    }
    mIsTrackingDone = false;
    TreeViewNodePtr node = mClickedNode;
    if (tag >= 3) {
        // The chooser's own copy, else the row its menu was opened on.
        if (mClickedRow)
            node = mClickedRow;
        // Used once: a row left here would be taken as the target of a later choice from 3 up.
        mClickedRow.reset();
    }
    // Returns the chooser to no selection. Its signals are blocked so that this reset is not
    // reported as a new choice.
    const auto backToMore = [this] {
        QComboBox *chooser = xtraRestoreOpt();
        const QSignalBlocker quiet(chooser);
        chooser->setCurrentIndex(-1);
    };
    // Tested twice, before the question and again after it, since a restore may have begun while
    // the question was open.
    const auto refusedWhileRunning = [&] {
        if (!mProgressState.isRestoreRunning)
            return false;
        alert(QStringLiteral("Unable to proceed as another instance of the restore operation is underway."),
              QStringLiteral("Restore in progress"));
        backToMore();
        return true;
    };
    if (refusedWhileRunning())
        return;
    if (tag >= 0 && tag < 3) {
        static const char *names[] = {"Most Recent", "2nd Most Recent", "3rd Most Recent"};
        Session *session = this->session();
        // Without a session nobody can be asked; the answer is then 0, which counts as a refusal.
        // For example, tag 1 asks about '2nd Most Recent', and the restore goes on when the answer
        // is 1.
        const qint64 answer =
            session ? session->askUserWithTitle(
                          TextFormat::fill(HCLocalizedString(QStringLiteral(
                                               "You have chosen '%@' version to restore. \n\n Would you like to continue?")),
                                           {HCLocalizedString(QString::fromLatin1(names[tag]))}),
                          HCLocalizedString(QStringLiteral("ApplicationFullName")),
                          {HCLocalizedString(QStringLiteral("Yes")), HCLocalizedString(QStringLiteral("No"))})
                    : 0;
        // Done before the answer is looked at, so the chooser is reset after a refusal too.
        backToMore();
        if (answer != 1)
            return;
    }
    mIsFolderVersionRestore = true;
    if (!node || refusedWhileRunning())
        return;
    setRestoreDestinationUI();
    readyProgressPanelForStart();
    emit setSearchInProgressRequested(false);
    emit setTrashSearchInProgressRequested(false);
    emit setMIsTrashTreeViewRestoreProgressRequested(false);
    // Replaces the whole list, so earlier selections are not restored along with this folder.
    mRestoreFilesListValue = {node->fullPath()};
    // The daemon takes the folder from the restore set's files.
    if (!saveDataToDisk()) {
        // The flag was raised before the save, so it is taken back when no restore will start.
        mIsFolderVersionRestore = false;
        alert(RestoreSetFiles::notSavedMessage());
        return;
    }
    const QString folder =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::SessionLogsNewFolderPath)
        + QStringLiteral("/Restore");
    // mkdir creates just the last level, so the session log folder itself must already exist. An
    // existing "Restore" folder makes it return false, which is harmless and ignored.
    QDir().mkdir(folder);
    mRestoreSessionFilePathValue = folder + QLatin1Char('/') + HCUtility::getLogTime();
    mTotalFileCountValue = 0;
    // Set before the start, because the operation may be sent during the call below or later, once
    // the computer is trusted.
    mSelectedTag = tag;
    startRestoreOperationWithType(0);
}
