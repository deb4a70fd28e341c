// The restore tree's commands besides delete and rename: share, search in
// a folder, refresh a folder, the trash, the archive-cleanup rebuild and the
// restore schedule.

#include "restore/RemoteViewController.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/DomainResponseHandler.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/URLRequest.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "restore/RemoteFileCommands.h"
#include "restore/ShareRequest.h"
#include "session/AccountFiles.h"
#include "session/DaemonClient.h"
#include "session/Session.h"
#include "session/SessionState.h"

#include <QPointer>

// --- Share

ScriptURLConnection *RemoteViewController::getAccessTokenConnection() const
{
    return fileCommands()->getAccessTokenConnection;
}

// Shares the clicked node alone, whatever else is selected. The key test comes first, so a
// private-key account gets the alert even for a click on nothing.
void RemoteViewController::shareFileFromMenu(const TreeViewNodePtr &clicked)
{
    if (!User::sharedUser()->isDefaultKey()) {
        alert(QStringLiteral("Your account has been configured with a private encryption key. \n"
                             "File/folder sharing is allowed only for a default key account."),
              QStringLiteral("ApplicationFullName"));
        return;
    }
    // The dummy node is the placeholder row that RefreshRemoteView puts into a folder while its
    // listing runs; it stands for no file or folder that could be shared.
    if (!clicked || !mController || clicked == mController->mDummyNode())
        return;
    shareNodes({clicked}, QStringLiteral("Proxy Failure:Failed to get token while sharing file"));
}

// Works on the whole selection and then joins the menu command in shareNodes. An empty selection
// is answered with an alert here, where the menu command just returns.
void RemoteViewController::shareFile()
{
    displayRefreshGuide(false);
    if (!User::sharedUser()->isDefaultKey()) {
        alert(QStringLiteral("Your account has been configured with a private encryption key.\n"
                             "File/folder sharing is allowed only for a default key account."),
              QStringLiteral("ApplicationFullName"));
        return;
    }
    const QList<TreeViewNodePtr> nodes = mController ? mController->getAllSelectedNode() : QList<TreeViewNodePtr>();
    if (nodes.isEmpty()) {
        alert(QStringLiteral("Select file(s)/folder(s) to share."), QStringLiteral("ApplicationFullName"));
        return;
    }
    shareNodes(nodes, QStringLiteral("Proxy Failure:Failed to get token while sharing files"));
}

void RemoteViewController::shareNodes(const QList<TreeViewNodePtr> &nodes, const QString &gateTrace)
{
    // The window takes input while the proxy check waits; a second share
    // meanwhile asks nothing.
    const ProxyGate::Answer gate = ShareRequest::passTrustGate(mShareGate, this, view()->window(), gateTrace);
    if (gate == ProxyGate::Answer::Closed)
        alert(mShareGate.closedText());
    // Closed has already been explained to the user by now. Every other answer but Open ends the
    // share without a word.
    if (gate != ProxyGate::Answer::Open)
        return;
    // Account and device values are read only after the gate, because events handled while it
    // waits can change them. The nodes are the ones picked before the wait.
    ShareRequest::Inputs inputs = ShareRequest::inputsForSignedInUser(mRestoreNickNameValue, mRestoreDeviceIdValue);
    // Each item pairs a path with a folder flag, the opposite of isAFile: a file gives false and a
    // folder true.
    for (const TreeViewNodePtr &node : nodes)
        inputs.items << ShareRequest::Item{node->fullPath(), !node->isAFile()};
    RemoteFileCommands *commands = fileCommands();
    // The next share replaces the one in flight: its reply is dropped.
    commands->getAccessTokenConnection = ShareRequest::start(inputs, commands, commands);
}

// A reply counts only if it comes from the connection stored last. The reply of a replaced share
// still frees its connection, but opens no page.
void RemoteViewController::shareTokenReceived(const QByteArray &reply, ScriptURLConnection *connection)
{
    RemoteFileCommands *commands = fileCommands();
    const bool current = connection && connection == commands->getAccessTokenConnection;
    // Deletion is deferred because the connection may still be on the call stack that delivers
    // this reply.
    if (connection)
        connection->deleteLater();
    if (!current)
        return;
    // The pointer is cleared before the page opens, so the stored value never refers to a
    // connection that is already due for deletion.
    commands->getAccessTokenConnection = nullptr;
    const QUrl page = ShareRequest::pageOfReply(reply);
    if (!page.isEmpty() && session())
        session()->openPage(page);
}

// Clears the stored connection only if it is the one that failed. A late failure of a replaced
// share must not make the newer one look finished, since its reply would then be dropped.
void RemoteViewController::shareTokenFailed(ScriptURLConnection *connection)
{
    RemoteFileCommands *commands = fileCommands();
    if (connection && connection == commands->getAccessTokenConnection)
        commands->getAccessTokenConnection = nullptr;
    if (connection)
        connection->deleteLater();
}

// --- Search inside a folder

void RemoteViewController::searchFile(const TreeViewNodePtr &clicked)
{
    const bool drive = mIsLocalDiskRestoreFlag;
    if (drive && sourceVolumeEjected()) {
        alert(QStringLiteral("Unable to proceed as destination volume ejected."), QStringLiteral("ApplicationFullName"));
        return;
    }
    if (reindexRefused() || !clicked || !mController || clicked == mController->mDummyNode())
        return;
    User *user = User::sharedUser();
    // An account node "Docs/Work" becomes "/Docs/Work/". A drive node's path gets only the closing
    // slash, so "/Vol/Docs" becomes "/Vol/Docs/".
    const QString path = drive ? clicked->fullPath() + QLatin1Char('/')
                               : QLatin1Char('/') + clicked->fullPath() + QLatin1Char('/');
    QString legacyForm = path;
    // The empty-name test matters: QString::replace with an empty search text would insert the
    // user name between all the characters. The changed form goes only into the search field; the
    // search itself runs on the unchanged path.
    if (path.contains(QLatin1String("BackUp_nightly.")) && !user->LoggedUserName().isEmpty())
        legacyForm.replace(user->LoggedUserName(), user->UserName());
    DisplayMessage(QString());
    emit searchFieldTextRequested(user->isZarnUser() ? path : legacyForm);
    emit displaySearchViewForMenuRequested();
    // The signals above go out even without a search view; only the direct calls below need one.
    if (!mSearchView)
        return;
    if (drive) {
        if (HCUtility::isDedupServer()) {
            mSearchView->setMRestoreDeviceId(mRestoreDeviceIdValue);
            mSearchView->setMRestoreNickName(mRestoreNickNameValue);
        }
        mSearchView->setIsLocalSearch(true);
        mSearchView->setContextualMenuLocalSearchFlag(true);
        mSearchView->hideVersionColumnForLocalSearch();
        mSearchView->searchforPathWithRoot(path, QString());
        return;
    }
    // The same view serves both kinds of search, so the flags that a drive search set have to be
    // taken back before an account search starts.
    mSearchView->setIsLocalSearch(false);
    mSearchView->setContextualMenuLocalSearchFlag(false);
    mSearchView->setMIsGlobalSearch(false);
    emit displaySearchViewWithRootRequested(QStringLiteral("*"), path);
}

// --- Refresh a folder

void RemoteViewController::RefreshRemoteView(const TreeViewNodePtr &clicked)
{
    if (mIsLocalDiskRestoreFlag && sourceVolumeEjected()) {
        alert(QStringLiteral("Unable to proceed as destination volume ejected."), QStringLiteral("ApplicationFullName"));
        return;
    }
    if (reindexRefused())
        return;
    // Reset before the clicked node is looked at, so the order goes back to key 0 even when
    // nothing is refreshed. listingFinished hands this key to childOrder when it sorts the new
    // rows.
    mSortKey = 0;
    if (!clicked || !mController || clicked == mController->mDummyNode() || clicked->isAFile())
        return;
    const QString folder = clicked->fullPath();
    // A folder never listed is listed by expanding it.
    if (!clicked->isExpanded()) {
        emit expandItemRequested(folder);
        return;
    }
    emit expandItemRequested(folder);
    // This swaps only the folder's child list. The old descendants are still in the path map and
    // would be found there by path, so the loop below takes them out.
    clicked->setChildren({mController->mDummyNode()});
    // The folder's own descendants only: a plain prefix, so that "Docs*",
    // "docs" or a name with wildcard characters is never taken for it.
    const QString prefix = folder + QLatin1Char('/');
    TreeViewNodeMap &map = mController->mMapTable();
    // The loop runs over a copy, so entries can be removed from the map on the way. For the folder
    // "Docs" it takes "Docs/a" and "Docs/b/c" but not "Docs2/a", nor "Docs" itself, which
    // listingFinished needs to find as the parent.
    const QHash<QString, TreeViewNodePtr> all = map.snapshot();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        // A checked node is about to go, so its path is kept among the saved paths. These are
        // passed into the next listing, which can then check the new node of the same path.
        if (it.value() && it.value()->checkState() == 1)
            mController->addSavedPath(it.key());
        map.remove(it.key());
    }
    reloadData();
    // Type 1 marks a drive listing, and routeFor sends it to the utility when isZarnUser holds.
    // Type 0 leaves the choice to the other tests there.
    fetchFilesFromServerAtPath(folder, mIsLocalDiskRestoreFlag ? 1 : 0);
}

// --- The trash

void RemoteViewController::viewTrash(const TreeViewNodePtr &clicked)
{
    // When isZarnUser is false there is no trash view: the command turns on snapshots instead, and
    // the clicked node is not looked at.
    if (!User::sharedUser()->isZarnUser()) {
        enableSnapshots();
        return;
    }
    displayRefreshGuide(false);
    if (!clicked || !mController || clicked == mController->mDummyNode())
        return;
    // The clicked folder "Docs" gives "/Docs/", which goes both into the search field and to the
    // trash view as its root.
    const QString root = QLatin1Char('/') + clicked->fullPath() + QLatin1Char('/');
    DisplayMessage(QString());
    emit searchFieldTextRequested(root);
    emit displayTrashViewForMenuRequested();
    emit displayTrashViewWithRootRequested(QStringLiteral(" "), root);
}

void RemoteViewController::viewTrashButton()
{
    User *user = User::sharedUser();
    if (!user->isZarnUser()) {
        // Here the button is a toggle: the fetched snapshot status decides whether snapshots go
        // off or on. The menu command viewTrash only turns them on.
        if (HCUtility::FetchSnapshotStatusForUser(user->UserName()))
            disableSnapshots();
        else
            enableSnapshots();
        return;
    }
    displayRefreshGuide(false);
    DisplayMessage(QString());
    emit displayTrashViewRequested();
    // With a dedup server the search field is left as it is; otherwise "*" is put there to go with
    // a trash view that has no root folder.
    if (!HCUtility::isDedupServer())
        emit searchFieldTextRequested(QStringLiteral("*"));
}

// --- The archive-cleanup database

void RemoteViewController::RecreateArchiveCleanupDB()
{
    Session *session = this->session();
    AccountFiles &files = AccountFiles::of(session);
    // The file is written first and needs no session. A failed write is logged but does not stop
    // the request to the daemon below.
    if (!files.writeList(files.pathOf(ApplicationFile::ArchiveCleanupRecreateDBDetails),
                         {{QStringLiteral("ShouldRecreateDB"), false}}))
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
            QStringLiteral("Archive cleanup rebuild: the details file could not be written"), true);
    if (!session)
        return;
    const bool dedup = HCUtility::isDedupServer();
    QVariantMap data{{QStringLiteral("ProfileName"), HCUtility::currentConsoleUserName()},
                     {QStringLiteral("UserName"), User::sharedUser()->UserName()},
                     {QStringLiteral("isDedup"), dedup}};
    // The MPCName entry goes along only without a dedup server, so a receiver has to read isDedup
    // before it relies on that entry.
    if (!dedup)
        data.insert(QStringLiteral("MPCName"), session->mpcName());
    session->daemon().sendDataTag(
        {{QStringLiteral("type"), QStringLiteral("RecreateArchiveCleanupDB")}, {QStringLiteral("data"), data}}, 0);
}

// --- The restore schedule

void RemoteViewController::restoreSchedule()
{
    Session *session = this->session();
    // Nothing to restore is reported before the session is tested, so the alert also appears
    // without a session.
    if (!mRestoresetViewController || mRestoresetViewController->restoreFiles().isEmpty()) {
        alert(QStringLiteral("There are no files / folders selected for restore."), QStringLiteral("ApplicationFullName"));
        return;
    }
    if (!session)
        return;
    // The question is put only while no schedule exists; an existing one opens the scheduler
    // screen at once.
    if (!session->state().restoreScheduleExists()) {
        const qint64 answer = session->askUserWithTitle(
            HCLocalizedString(QStringLiteral("Would you like to schedule the restore for future date and time?")),
            HCLocalizedString(QStringLiteral("ApplicationFullName")),
            {HCLocalizedString(QStringLiteral("Yes")), HCLocalizedString(QStringLiteral("No"))});
        // The first button is "Yes". Every other answer, "No" included, leaves without opening the
        // scheduler.
        if (answer != AlertAnswer::kFirstButton)
            return;
    }
    emit showSchedulerScreenRequested();
}
