#include "RemoteFileCommandsFixture.h"

#include "restore/RestoreOutlineRules.h"
#include "restore/RestoreOutlineModel.h"
#include "restore/RestoreOutlineView.h"
#include "restore/ShareRequest.h"
#include "restore/VersionViewController.h"
#include "storage/operations/OVRenameController.h"

#include <QLineEdit>
#include <QMenu>


namespace {

const QString kGetToken = QStringLiteral("/orvane/desktop/getToken");

// Builds one result line as the utility prints it. The values go in unescaped, so names with
// quotes or ampersands would break the line. Paths here start with a slash, while those of the
// tree's nodes don't.
QByteArray renamed(const char *status, const char *from, const char *to, const char *desc = "")
{
    return QByteArray("<item op_status=\"") + status + "\" oldname=\"" + from + "\" newname=\"" + to + "\" desc=\""
           + desc + "\" />\n";
}

} // namespace

class RestoreFileCommands : public RemoteFileCommandsTest {
protected:
    // The restore set's files as the daemon reads them: the set's keys and
    // the size list's names.
    QStringList restoreSetNames()
    {
        QStringList names = platform::PropertyList::readDictionary(appFile(ApplicationFile::RestoresetPath)).keys();
        // The prefix keeps the two sources apart in one list: a file found in both appears as
        // "Studio/b.txt" and as "size:Studio/b.txt".
        for (const QVariant &entry : platform::PropertyList::readArray(appFile(ApplicationFile::RestoreSetSizePath)))
            names << "size:" + entry.toMap().value("FileName").toString();
        names.sort();
        return names;
    }
    void toggle(const QString &path) { view.treeViewController()->toggleCheckboxStateforNode(node(path)); }
    // Returns false when the rename is refused at once or doesn't end in time. True means only
    // that it has ended, not that it succeeded, which is why RenameFailures can use it too.
    bool renameAndWait(const QString &path, const QString &name)
    {
        if (!view.commitRename(node(path), "Name", name))
            return false;
        // An item stays in this set from the commit until its rename ends, so the set being empty
        // marks the end.
        return waitForCondition([this] { return view.mRenameItems().isEmpty(); });
    }
};

// A checked folder renamed: the tree's paths and the restore set follow,
// also for a saved path below a child that was never listed.
TEST_F(RestoreFileCommands, RenamingACheckedFolderRewritesTheRestoreSet)
{
    // A saved path below Studio/Docs, which is never listed.
    ASSERT_TRUE(platform::PropertyList::write(appFile(ApplicationFile::RestoresetPath),
                                              QVariantMap{{"Studio/Docs/deep/x.txt", true}}));
    // The saved set is already on disk at this point, so the view starts with a path it has no
    // node for.
    listTree();
    toggle("Studio/b.txt");
    zarn.script({ZarnStandIn::Run::printing({renamed("Success", "/Studio", "/Work")})});
    ASSERT_TRUE(renameAndWait("Studio", "Work"));

    EXPECT_FALSE(node("Studio"));
    ASSERT_TRUE(node("Work"));
    EXPECT_EQ(node("Work")->relativePath(), "Work");
    EXPECT_TRUE(node("Work/b.txt"));
    EXPECT_FALSE(node("Studio/b.txt"));
    const QStringList names = restoreSetNames();
    // filter() matches any part of a name, so this covers the set's keys and the size entries at
    // once: no old path may remain in either file.
    EXPECT_TRUE(names.filter("Studio").isEmpty()) << names.join(',').toStdString();
    // Only the leading folder is replaced: "Studio/Docs/deep/x.txt" becomes
    // "Work/Docs/deep/x.txt", though no node exists for that file.
    EXPECT_TRUE(names.contains("size:Work/Docs/deep/x.txt")) << names.join(',').toStdString();
    EXPECT_TRUE(names.contains("Work/b.txt")) << names.join(',').toStdString();

    EXPECT_TRUE(view.mOpLabel()->text().isEmpty());
    EXPECT_TRUE(view.mRenameSessionFilePath().contains("/Rename/"));
    const QString log = readText(view.mRenameSessionFilePath());
    EXPECT_TRUE(log.contains("\nRenamed from [/Studio] to [/Work] \n")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("End time: 12-14-2026 10:01:02 \n")) << log.toStdString();
    const QVariantList reports = daemonData("LogReports");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].toMap().value("operationType"), "Rename");
    EXPECT_EQ(reports[0].toMap().value("operationStatus"), "Success");
    EXPECT_EQ(stagedUpload().value("opType"), "Rename");
    // Renaming a folder counts as one item, whatever the folder holds.
    EXPECT_TRUE(dayRecords().contains("<files>1</files>"));
}

TEST_F(RestoreFileCommands, RenamingAnUncheckedFileLeavesTheRestoreSetAlone)
{
    listTree();
    // The checked file is a sibling of the one renamed below, so the restore set isn't empty but
    // has no entry to change.
    toggle("Studio/b.txt");
    const QByteArray before = readText(appFile(ApplicationFile::RestoresetPath)).toUtf8();
    const QFileInfo info(appFile(ApplicationFile::RestoresetPath));
    // The time is compared as well as the content, because rewriting the file with the same bytes
    // would show only here. It is read now, before the rename, since QFileInfo caches what it has
    // read; the check at the end builds a new one for the same reason.
    const QDateTime written = info.lastModified();
    zarn.script({ZarnStandIn::Run::printing({renamed("Success", "/Studio/c.txt", "/Studio/d.txt")})});
    ASSERT_TRUE(renameAndWait("Studio/c.txt", "d.txt"));
    EXPECT_TRUE(node("Studio/d.txt"));
    EXPECT_EQ(readText(appFile(ApplicationFile::RestoresetPath)).toUtf8(), before);
    EXPECT_EQ(QFileInfo(appFile(ApplicationFile::RestoresetPath)).lastModified(), written);
}

TEST_F(RestoreFileCommands, SameOrEmptyNameStartsNothing)
{
    listTree();
    // Each refused edit returns false before an item is recorded or the utility is started, so the
    // two checks at the end cover all of them.
    EXPECT_FALSE(view.commitRename(node("Studio/c.txt"), "Name", "c.txt"));
    EXPECT_FALSE(view.commitRename(node("Studio/c.txt"), "Name", ""));
    // Only the name column can be edited into a rename; a new value for the size column is
    // ignored.
    EXPECT_FALSE(view.commitRename(node("Studio/c.txt"), "Size", "d.txt"));
    // A name the tree refuses keeps the old one.
    EXPECT_FALSE(view.commitRename(node("Studio/c.txt"), "Name", "../d.txt"));
    EXPECT_FALSE(view.commitRename(nullptr, "Name", "d.txt"));
    EXPECT_TRUE(view.mRenameItems().isEmpty());
    EXPECT_TRUE(zarn.received().isEmpty());
}

// RenameFile hands the row to the outline's editor with the name rules set.
TEST_F(RestoreFileCommands, RenameOpensTheEditorOfTheClickedRow)
{
    listTree();
    Recorded edits(&view, &RemoteViewController::editNameRequested);
    // An old message is put up first, so the empty label below shows that RenameFile() cleared it.
    view.DisplayMessage("old message");
    view.RenameFile(node("Studio/c.txt"));
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits[0][0].toString(), "Studio/c.txt");
    EXPECT_EQ(view.mOutputLabel()->text(), "");
    // A slash would split the name into two path parts, so it is dropped from the typed text:
    // "c/.txt" becomes "c.txt".
    EXPECT_EQ(view.controlTextDidChange("c/.txt"), "c.txt");
    view.RenameFile(nullptr);
    // The count is still one: without a node no editor is asked for.
    EXPECT_EQ(edits.size(), 1);
}

// How a rename ends when it does not succeed.
TEST_F(RestoreFileCommands, RenameFailures)
{
    // One way for a rename to go wrong: what the utility does, a text the session log must
    // contain, and how many reports the daemon gets.
    struct Case {
        const char *name;
        ZarnStandIn::Run run;
        QString logLine;
        int reports;
    };
    // A refusal of the single item is logged with the item's reason and sends no report, while a
    // run that fails as a whole sends one. In the second case the utility's text brings its own
    // newline and the log line ends with another, hence the two.
    const QList<Case> cases = {
        {"item refused", ZarnStandIn::Run::printing({renamed("failed", "/Studio/c.txt", "/Studio/d.txt", "exists")}),
         "Renaming from [/Studio/c.txt] to [/Studio/d.txt] failed. Reason: exists.", 0},
        {"utility failed", ZarnStandIn::Run::failing("ovzarn error: busy\n"),
         "Rename operation failed with error: ovzarn error: busy\n\n", 1},
        // The result lines named no known status and no item: the rename
        // still ends and leaves the view idle.
        {"odd result", ZarnStandIn::Run::printing({renamed("odd", "/Studio/c.txt", "/Studio/d.txt")}),
         "Rename operation failed with error: ", 1},
        // No result line and nothing on standard error: nothing was renamed.
        {"no result line", ZarnStandIn::Run::printing({}),
         "Rename operation failed with error: The transfer utility gave no answer", 1},
    };
    // One listing serves all cases, because a failed rename leaves Studio/c.txt in place for the
    // next.
    listTree();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reports and the message label are cleared for each case, so what an earlier case left
        // behind can't satisfy the checks below.
        forgetDaemonMessages();
        view.DisplayMessage(QString());
        zarn.script({c.run});
        ASSERT_TRUE(renameAndWait("Studio/c.txt", "d.txt"));
        // The displayed name is the old one.
        EXPECT_TRUE(node("Studio/c.txt"));
        EXPECT_FALSE(node("Studio/d.txt"));
        EXPECT_EQ(view.mOutputLabel()->text(), "Unable to rename. Try later.");
        EXPECT_TRUE(view.mOpLabel()->text().isEmpty());
        EXPECT_TRUE(readText(view.mRenameSessionFilePath()).contains(c.logLine))
            << readText(view.mRenameSessionFilePath()).toStdString();
        const QVariantList reports = daemonData("LogReports");
        EXPECT_EQ(reports.size(), c.reports);
        for (const QVariant &report : reports)
            EXPECT_EQ(report.toMap().value("operationStatus"), "Failure");
    }
    // The day records aren't cleared between cases, so this looks at the whole loop's outcome
    // once.
    EXPECT_TRUE(dayRecords().contains("<status>Failure</status>"));
}

// The busy indicator spins exactly while the view's work runs: a listing,
// a rename; not once a restore has ended nor on a new source.
TEST_F(RestoreFileCommands, TheBusyIndicatorSpinsExactlyWhileWorkRuns)
{
    listTree();
    EXPECT_FALSE(view.isBusyIndicatorShown());
    Emissions ended(&view, &RemoteViewController::listingEnded);
    view.fetchFilesFromServerAtPath(QStringLiteral("Studio"), 0);
    // Checked before the event loop runs again, so the indicator has to be on by the time the call
    // returns, not when the reply arrives.
    EXPECT_TRUE(view.isBusyIndicatorShown()) << "a listing";
    ASSERT_TRUE(waitForListings(ended, 1));
    EXPECT_FALSE(view.isBusyIndicatorShown());

    zarn.script({ZarnStandIn::Run::printing({renamed("Success", "/Studio/c.txt", "/Studio/d.txt")})});
    // renameAndWait() would return only after the end, so the rename is committed directly to look
    // at the indicator in between.
    ASSERT_TRUE(view.commitRename(node("Studio/c.txt"), "Name", "d.txt"));
    EXPECT_TRUE(view.isBusyIndicatorShown()) << "a rename";
    ASSERT_TRUE(waitForCondition([this] { return view.mRenameItems().isEmpty(); }));
    EXPECT_FALSE(view.isBusyIndicatorShown());

    // A restore shows its own progress; its end leaves nothing spinning.
    view.showProgressView();
    EXPECT_FALSE(view.isBusyIndicatorShown());
    view.toggleProgressView(nullptr, true);
    EXPECT_FALSE(view.isBusyIndicatorShown());
    view.removeVersionView();
    EXPECT_FALSE(view.isBusyIndicatorShown());
}

// Two renames at once: busy until both have ended, whichever way.
TEST_F(RestoreFileCommands, TwoRenamesStayBusyUntilBothEnd)
{
    listTree();
    // The runs are handed out in order: the first rename gets the one that hangs, the second the
    // one that succeeds.
    zarn.script({ZarnStandIn::Run::hanging(), ZarnStandIn::Run::printing({renamed("Success", "/Studio/c.txt", "/Studio/d.txt")})});
    ASSERT_TRUE(view.commitRename(node("Studio/b.txt"), "Name", "e.txt"));
    // The second rename may start only once the utility has been called for the first; otherwise
    // the two could swap their scripted runs.
    ASSERT_TRUE(waitForCondition([this] { return zarn.received().size() == 1; }));
    ASSERT_TRUE(view.commitRename(node("Studio/c.txt"), "Name", "d.txt"));
    EXPECT_EQ(view.mRenameItems(), (QSet<QString>{"/Studio/b.txt", "/Studio/c.txt"}));
    // The rename of c.txt has ended and the hanging one is left, which is the state the next
    // checks need.
    ASSERT_TRUE(waitForCondition([this] { return view.mRenameItems() == QSet<QString>{"/Studio/b.txt"}; }));
    // Lets queued handlers of the finished rename run first, so a label cleared too early would be
    // noticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.mOpLabel()->text(), "Renaming...");
    // Nothing has been reported yet, although one of the two renames is already done.
    EXPECT_TRUE(daemonData("LogReports").isEmpty());
    // The hanging one is stopped: it ends without an item and the view is idle.
    for (OVRenameController *controller : view.findChildren<OVRenameController *>())
        controller->cancel();
    ASSERT_TRUE(waitForCondition([this] { return view.mRenameItems().isEmpty(); }));
    EXPECT_TRUE(view.mOpLabel()->text().isEmpty());
    // Stopping one rename doesn't undo the other, which had already succeeded.
    EXPECT_TRUE(node("Studio/d.txt"));
}

// The form the token service takes, built from plain values.
TEST(ShareRequestBody, Table)
{
    // Needs no fixture: the body is computed from the inputs alone, with no view, account or
    // server involved.
    struct Case {
        const char *name;
        ShareRequest::Inputs inputs;
        QByteArray body;
    };
    // Dots, hyphens and underscores are escaped too, and a space becomes %20 rather than a plus
    // sign. Of a path only the slash put in front stays plain: "Docs/a.txt" becomes
    // "/Docs%2Fa%2Etxt". For the device, "ABCDdev-7WXYZ" loses its first four and last four
    // characters, and the remaining "dev-7" is joined to "Mac Book" with an underscore. With
    // nothing to share, both path fields are left out and no separator trails.
    const QList<Case> cases = {
        {"a file and a folder",
         {"alice", "pw", false, "", "", {{"Docs/a.txt", false}, {"Docs/Pics", true}}},
         "uid=alice&pwd=pw&op_type=share&filePaths=/Docs%2Fa%2Etxt&folderPaths=/Docs%2FPics"},
        {"values escaped",
         {"a&b", "p=w+&", false, "", "", {{"R\xc3\xa9sum\xc3\xa9 & co=1+2.txt", false}}},
         "uid=a%26b&pwd=p%3Dw%2B%26&op_type=share&filePaths=/R%C3%A9sum%C3%A9%20%26%20co%3D1%2B2%2Etxt"},
        {"device of a deduplicated account",
         {"alice", "pw", true, "Mac Book", "ABCDdev-7WXYZ", {{"Docs", true}}},
         "uid=alice&pwd=pw&device_id=Mac%20Book%5Fdev%2D7&op_type=share&folderPaths=/Docs"},
        {"nothing to share", {"alice", "pw", false, "", "", {}}, "uid=alice&pwd=pw&op_type=share"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShareRequest::body(c.inputs), c.body);
    }
}

TEST_F(RestoreFileCommands, ShareOpensTheSignedInPageOnce)
{
    listTree();
    // Sharing is refused without the default key, as the next test shows, so it is set before
    // anything is shared.
    User::sharedUser()->setISDefaultKey(true);
    toggle("Studio/b.txt");
    toggle("Studio/Docs");
    // The reply ends with a newline that must not reach the page's address: the token expected
    // below is just "tok".
    server.setReplies(kGetToken, {WebServiceStandIn::Reply::ok("SUCCESS:tok\n")});
    view.shareFile();
    ASSERT_TRUE(waitForCondition([this] { return !session.openedPages.isEmpty(); }));
    EXPECT_EQ(session.openedPages, QList<QUrl>{HCUtility::desktopAutoSignInPage("tok", true)});
    EXPECT_TRUE(session.openedPages[0].toString().endsWith("/orvane/desktop/Auto?token=tok"));
    const QList<WebServiceStandIn::Request> requests = server.requestsFor(kGetToken);
    // The file and the folder travel in one request, as two separate fields of the same body.
    ASSERT_EQ(requests.size(), 1);
    const QByteArray body = requests[0].body;
    EXPECT_TRUE(body.startsWith("uid=Alice&pwd=pw&op_type=share&")) << body.toStdString();
    EXPECT_TRUE(body.contains("filePaths=/Studio%2Fb%2Etxt")) << body.toStdString();
    EXPECT_TRUE(body.contains("folderPaths=/Studio%2FDocs")) << body.toStdString();
    EXPECT_FALSE(body.endsWith("&"));
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    // The password is sent, never traced.
    EXPECT_FALSE(ServiceTestFiles::appInterfaceTrace().contains("pwd=")) << ServiceTestFiles::appInterfaceTrace().toStdString();
}

TEST_F(RestoreFileCommands, ShareRefusalsAndOtherReplies)
{
    listTree();
    User::sharedUser()->setISDefaultKey(false);
    view.shareFile();
    view.shareFileFromMenu(node("Studio/b.txt"));
    // Both ways to share are refused, each with its own text: the second, from the menu, has a
    // space before the line break. The order of the list is the order of the two calls above.
    EXPECT_EQ(session.clicks.messages(),
              (QStringList{"Your account has been configured with a private encryption key.\n"
                           "File/folder sharing is allowed only for a default key account.",
                           "Your account has been configured with a private encryption key. \n"
                           "File/folder sharing is allowed only for a default key account."}));
    User::sharedUser()->setISDefaultKey(true);
    // Forgets the two refusals, so the next check sees only the new message.
    session.clicks.asked.clear();
    view.shareFile();
    EXPECT_EQ(session.clicks.messages(), QStringList{"Select file(s)/folder(s) to share."});

    // A reply other than success opens nothing.
    server.setReplies(kGetToken, {WebServiceStandIn::Reply::ok("ERROR:tok")});
    // The menu shares the clicked node, so this gets as far as the request though nothing is
    // checked in the tree.
    view.shareFileFromMenu(node("Studio/b.txt"));
    // A page that doesn't open can't be waited for. The connection being gone marks the end of the
    // request instead, and only then is it meaningful that no page was opened.
    ASSERT_TRUE(waitForCondition([this] { return !view.getAccessTokenConnection(); }));
    EXPECT_TRUE(session.openedPages.isEmpty());
    EXPECT_EQ(server.requestsFor(kGetToken).size(), 1);
}

// Refresh of a folder: its own descendants only, the checked ones saved to
// be checked again.
TEST_F(RestoreFileCommands, RefreshOfAFolder)
{
    // Replies in the order of the requests: the top level, Studio, Studio/Docs, "Studio*",
    // "studio", and Studio again after the refresh. The two extra folders are there because a
    // match by bare prefix or without regard to case would wrongly take them for part of Studio.
    server.setReplies(kBrowseFolder,
                      {rows({folderRow("Studio"), folderRow("Studio*"), folderRow("studio")}),
                       rows({folderRow("Docs"), fileRow("b.txt")}), rows({fileRow("x.txt")}),
                       rows({fileRow("z.txt")}), rows({fileRow("y.txt")}), rows({fileRow("b.txt")})});
    Emissions ended(&view, &RemoteViewController::listingEnded);
    view.initializers();
    ASSERT_TRUE(waitForListings(ended, 1));
    Recorded expands(&view, &RemoteViewController::expandItemRequested);
    // Never expanded: only expanded, which lists it.
    view.RefreshRemoteView(node("Studio"));
    EXPECT_EQ(expands.size(), 1);
    ASSERT_TRUE(waitForListings(ended, 2));
    // Two requests in all, the top level and Studio: the expansion does the listing, and the
    // refresh adds none of its own.
    EXPECT_EQ(server.requestsFor(kBrowseFolder).size(), 2);

    // Each listing is awaited before the next is asked for, so every folder gets the reply meant
    // for it.
    for (const char *folder : {"Studio/Docs", "Studio*", "studio"}) {
        view.fetchFilesFromServerAtPath(folder, 0);
        ASSERT_TRUE(waitForListings(ended, ended.count() + 1));
    }
    view.treeViewController()->toggleCheckboxStateforNode(node("Studio/Docs/x.txt"));
    ASSERT_TRUE(node("Studio*/z.txt"));
    ASSERT_TRUE(node("studio/y.txt"));

    view.RefreshRemoteView(node("Studio"));
    // The old rows go at once, before the new listing has arrived, so these checks stand ahead of
    // the wait.
    EXPECT_FALSE(node("Studio/Docs/x.txt"));
    EXPECT_FALSE(node("Studio/b.txt"));
    EXPECT_TRUE(node("Studio*/z.txt"));
    EXPECT_TRUE(node("studio/y.txt"));
    // The node is gone but its path is kept in the saved set, so the check mark isn't lost with
    // the row.
    EXPECT_TRUE(view.treeViewController()->savedSetContains("Studio/Docs/x.txt"));
    // Until the reply arrives the placeholder is the folder's only child.
    EXPECT_EQ(node("Studio")->childList(), QList<TreeViewNodePtr>{view.treeViewController()->mDummyNode()});
    ASSERT_TRUE(waitForListings(ended, ended.count() + 1));
    EXPECT_TRUE(node("Studio/b.txt"));
    EXPECT_EQ(view.sortKey(), 0);
}

TEST_F(RestoreFileCommands, SearchInAFolder)
{
    listTree();
    Recorded field(&view, &RemoteViewController::searchFieldTextRequested);
    Recorded pane(&view, &RemoteViewController::displaySearchViewForMenuRequested);
    Recorded withRoot(&view, &RemoteViewController::displaySearchViewWithRootRequested);
    view.searchFile(node("Studio/Docs"));
    // Online the folder's path starts and ends with a slash; on a drive, further down, the leading
    // slash is missing.
    EXPECT_EQ(field[0].value(0).toString(), "/Studio/Docs/");
    EXPECT_EQ(pane.size(), 1);
    ASSERT_EQ(withRoot.size(), 1);
    EXPECT_EQ(withRoot[0][0].toString(), "*");
    EXPECT_EQ(withRoot[0][1].toString(), "/Studio/Docs/");
    EXPECT_FALSE(search.isLocalSearch());
    EXPECT_FALSE(search.mIsGlobalSearch());
    EXPECT_FALSE(search.contextualMenuLocalSearchFlag());

    // On a drive the search view searches the drive itself.
    QDir().mkpath(env.mountRoot() + "/Drive");
    // The search needs a drive to work on, so the folder made under the mount root is also offered
    // and selected in the pop-up.
    view.selectLocalRestoreDevicePopup()->addItem("Drive");
    view.selectLocalRestoreDevicePopup()->setCurrentIndex(0);
    view.setMIsLocalDiskRestore(true);
    view.searchFile(node("Studio/Docs"));
    EXPECT_EQ(field[1].value(0).toString(), "Studio/Docs/");
    // Still the one request from the online search: on a drive the view with a root isn't asked
    // for again.
    EXPECT_EQ(withRoot.size(), 1);
    EXPECT_TRUE(search.isLocalSearch());
    EXPECT_TRUE(search.contextualMenuLocalSearchFlag());
}

TEST_F(RestoreFileCommands, ViewTrash)
{
    listTree();
    Recorded steps(&view, &RemoteViewController::stepTaken);
    Recorded field(&view, &RemoteViewController::searchFieldTextRequested);
    Recorded withRoot(&view, &RemoteViewController::displayTrashViewWithRootRequested);
    Recorded pane(&view, &RemoteViewController::displayTrashViewRequested);
    view.viewTrash(node("Studio"));
    // The menu command opens the trash at the clicked folder; the button further down opens it
    // without a root and puts "*" in the search field.
    ASSERT_EQ(withRoot.size(), 1);
    EXPECT_EQ(withRoot[0][0].toString(), " ");
    EXPECT_EQ(withRoot[0][1].toString(), "/Studio/");
    view.viewTrashButton();
    EXPECT_EQ(pane.size(), 1);
    EXPECT_EQ(field.last().value(0).toString(), "*");
    HCUtility::setUserTypeWithDedupState(true);
    field.clear();
    view.viewTrashButton();
    EXPECT_EQ(pane.size(), 2);
    // With the deduplicated state set, the pane is asked for again but the search field is left
    // alone.
    EXPECT_TRUE(field.isEmpty());
    // The state is set through a static function and isn't tied to this view, so it is put back
    // before the next part.
    HCUtility::setUserTypeWithDedupState(false);

    // Legacy accounts: the snapshot switch.
    User::sharedUser()->setZarnUser(false);
    view.viewTrash(node("Studio"));
    // Each click asks for the opposite of the current status. It starts off, so the menu command
    // above enables; set to on here, the button disables; set to off again, it enables. That gives
    // the three steps expected at the end.
    HCUtility::SetSnapShotStatusToForUser(true, User::sharedUser()->UserName());
    view.viewTrashButton();
    HCUtility::SetSnapShotStatusToForUser(false, User::sharedUser()->UserName());
    view.viewTrashButton();
    QStringList taken;
    for (const QVariantList &step : steps.calls)
        taken << step.value(0).toString();
    EXPECT_EQ(taken.filter("Snapshots"),
              (QStringList{"remote.enableSnapshots", "remote.disableSnapshots", "remote.enableSnapshots"}));
    // On a legacy account the menu command doesn't open the trash, so the count from the first
    // part stands.
    EXPECT_EQ(withRoot.size(), 1);
}

TEST_F(RestoreFileCommands, RecreateArchiveCleanupDatabase)
{
    for (bool dedup : {false, true}) {
        SCOPED_TRACE(dedup);
        HCUtility::setUserTypeWithDedupState(dedup);
        // Drops the message of the previous round, so the list compared below holds exactly one.
        forgetDaemonMessages();
        view.RecreateArchiveCleanupDB();
        // The command leaves this flag false on disk, for both kinds of account.
        EXPECT_EQ(platform::PropertyList::read(appFile(ApplicationFile::ArchiveCleanupRecreateDBDetails)),
                  QVariant(QVariantMap{{"ShouldRecreateDB", false}}));
        QVariantMap expected{{"ProfileName", HCUtility::currentConsoleUserName()}, {"UserName", "Alice"}, {"isDedup", dedup}};
        if (!dedup)
            expected.insert("MPCName", "/TestMachine");
        // The maps are compared whole, so the machine's name turning up for a deduplicated account
        // would fail just as its absence would for the other kind.
        EXPECT_EQ(daemonData("RecreateArchiveCleanupDB"), QVariantList{expected});
    }
}

TEST_F(RestoreFileCommands, ScheduleTheRestore)
{
    listTree();
    Recorded shown(&view, &RemoteViewController::showSchedulerScreenRequested);
    bool restoreSchedule = true;
    // The query captures the variable by reference, so each case changes the answer by assigning
    // to it, with no need to install a new query.
    session.state().setRestoreScheduleExistsQuery([&] { return restoreSchedule; });
    const QString question = "Would you like to schedule the restore for future date and time?";
    struct Case {
        const char *name;
        bool withSet;
        bool schedule;
        const char *click;
        QStringList asked;
        bool opened;
    };
    // The empty set is checked first and ends the command even when a schedule exists. With files
    // in the set, an existing restore schedule opens the screen without a question, and otherwise
    // the answer decides.
    const QList<Case> cases = {
        {"empty set, schedule exists", false, true, "OK", {"There are no files / folders selected for restore."}, false},
        {"restore schedule exists", true, true, "Yes", {}, true},
        {"none, Yes", true, false, "Yes", {question}, true},
        {"none, No", true, false, "No", {question}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        useRestoreSet(c.withSet ? QVariantMap{{"Studio/b.txt", true}} : QVariantMap());
        restoreSchedule = c.schedule;
        session.clicks.asked.clear();
        session.clicks.script = {c.click};
        // Clears the requests of earlier cases, so the size below is zero or one for this case
        // alone.
        shown.clear();
        view.restoreSchedule();
        EXPECT_EQ(session.clicks.messages(), c.asked);
        EXPECT_EQ(shown.size(), c.opened ? 1 : 0);
    }
}

// The tree's "Delete" item: any clicked row but the placeholder.
TEST(RestoreDeleteMenuItem, EnabledForAClickedRow)
{
    using namespace RestoreOutlineRules;
    struct Case {
        bool clicked;
        bool placeholder;
        bool drive;
        bool enabled;
    };
    // The first two rows differ only in the drive flag, which makes no difference to Delete. The
    // third fails because of the placeholder, the last because no row was clicked.
    for (const Case &c : {Case{true, false, false, true}, Case{true, false, true, true}, Case{true, true, false, false},
                          Case{false, false, false, false}}) {
        RowInputs row;
        row.clickedRow = c.clicked;
        row.isPlaceholder = c.placeholder;
        row.drive = c.drive;
        EXPECT_EQ(validateMenuItem(Action::DelteFile, row).enabled, c.enabled)
            << c.clicked << c.placeholder << c.drive;
    }
}

// The outline's context menu on a clicked row reaches the commands: Delete
// deletes that row through the utility; the placeholder offers no Delete.
TEST_F(RestoreFileCommands, OutlineMenuDeleteDeletesTheClickedRow)
{
    listTree();
    using Action = RestoreOutlineRules::Action;
    RestoreOutlineView *outline = view.outlineView();
    // Both menus are checked for the item here, though only the outline's current one is used from
    // here on.
    for (QMenu *menu : {view.mZarnMenu(), view.mRsyncMenu()})
        ASSERT_TRUE(view.outlineMenuItem(menu, Action::DelteFile)) << "both menus have Delete";
    QMenu *menu = outline->contextMenu();
    QAction *item = view.outlineMenuItem(menu, Action::DelteFile);

    outline->setClickedNode(view.treeViewController()->mDummyNode());
    // Works out the items' state for the node clicked last. The same action object is kept and
    // only its state changes, so this has to run again after each change of the clicked node.
    view.menuWillOpen(menu);
    EXPECT_FALSE(item->isEnabled());

    outline->setClickedNode(node("Studio/c.txt"));
    view.menuWillOpen(menu);
    ASSERT_TRUE(item->isEnabled());
    zarn.script({ZarnStandIn::Run::printing({deleted("/Studio/c.txt")})});
    // The delete asks for confirmation first, so the answer is prepared before the item is
    // triggered.
    session.clicks.script = {"Yes"};
    item->trigger();
    // Both conditions are needed: just after the trigger the delete may not have begun, and "not
    // running" alone could hold too early.
    ASSERT_TRUE(waitForCondition([this] { return !zarn.received().isEmpty() && !view.isDeleteRunning(); }));
    EXPECT_EQ(session.clicks.messages(), QStringList{"Would you like to delete the selected item(s)?"});
    const QStringList args = zarn.received().value(0).effectiveArguments();
    EXPECT_TRUE(args.contains("--delete-items")) << args.join(' ').toStdString();
    EXPECT_FALSE(node("Studio/c.txt"));
    // Only the clicked row is gone; its siblings stay, in their order.
    EXPECT_EQ(childNames("Studio"), (QStringList{"Docs", "b.txt"}));
}

// Rename from the menu opens the row's name editor; the committed name
// starts the rename and the row takes the new name.
TEST_F(RestoreFileCommands, OutlineMenuRenameEditsAndRenamesTheClickedRow)
{
    listTree();
    RestoreOutlineView *outline = view.outlineView();
    outline->resize(600, 400);
    // The editor opens inside the outline, so the outline gets a size and is shown before Rename
    // is triggered.
    outline->show();
    QMenu *menu = outline->contextMenu();
    outline->setClickedNode(node("a.txt"));
    view.menuWillOpen(menu);
    QAction *item = view.outlineMenuItem(menu, RestoreOutlineRules::Action::RenameFile);
    ASSERT_TRUE(item && item->isEnabled());
    item->trigger();
    // Qt's item views create their editors as children of the viewport, so that is where to look
    // for it.
    auto *editor = outline->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), "a.txt");
    EXPECT_TRUE(zarn.received().isEmpty()) << "nothing starts before the edit is committed";

    zarn.script({ZarnStandIn::Run::printing({renamed("Success", "/a.txt", "/d.txt")})});
    editor->setText("d.txt");
    // Moving the current row away makes the view commit and close the open editor, as when a user
    // clicks elsewhere. Studio serves because it isn't the row being edited.
    outline->setCurrentIndex(outline->outlineModel()->indexForNode(node("Studio")));
    // The set of renames is also empty before one starts, so the wait asks for a call to the
    // utility as well.
    ASSERT_TRUE(waitForCondition([this] { return !zarn.received().isEmpty() && view.mRenameItems().isEmpty(); }));
    EXPECT_FALSE(node("a.txt"));
    ASSERT_TRUE(node("d.txt"));
    EXPECT_EQ(node("d.txt")->relativePath(), "d.txt");
    outline->hide();
}

// Rename is no item of a deduplicated account's menu, online or on a
// drive; and while a drive is browsed nothing renames an item online.
TEST_F(RestoreFileCommands, NoRenameOnDeduplicatedAccountsNorFromADrive)
{
    listTree();
    RestoreOutlineView *outline = view.outlineView();
    QMenu *menu = outline->contextMenu();
    QAction *item = view.outlineMenuItem(menu, RestoreOutlineRules::Action::RenameFile);
    ASSERT_TRUE(item);
    outline->setClickedNode(node("Studio/c.txt"));
    view.menuWillOpen(menu);
    // The baseline: the item can be visible, so its absence below is due to the account type.
    EXPECT_TRUE(item->isVisible()) << "a standard account renames online";

    HCUtility::setUserTypeWithDedupState(true);
    // Sets the view up again for the changed account type before the menu is opened.
    view.restoreInitialise();
    for (bool drive : {false, true}) {
        SCOPED_TRACE(drive ? "drive" : "online");
        view.setMIsLocalDiskRestore(drive);
        view.menuWillOpen(menu);
        EXPECT_FALSE(item->isVisible());
    }

    // A drive browsed on any account: neither the editor nor a commit.
    HCUtility::setUserTypeWithDedupState(false);
    Recorded edits(&view, &RemoteViewController::editNameRequested);
    view.setMIsLocalDiskRestore(true);
    // The two ways in are tried separately, since a commit can reach the view without its editor
    // having been requested first.
    view.RenameFile(node("Studio/c.txt"));
    EXPECT_TRUE(edits.isEmpty());
    EXPECT_FALSE(view.commitRename(node("Studio/c.txt"), "Name", "d.txt"));
    EXPECT_TRUE(zarn.received().isEmpty());
    EXPECT_TRUE(node("Studio/c.txt"));
    view.setMIsLocalDiskRestore(false);
}

// Refresh from the menu on a folder never opened: the outline opens it,
// which lists it.
TEST_F(RestoreFileCommands, OutlineMenuRefreshOpensTheClickedFolder)
{
    // The first reply fills the top level; the second is for the listing that opening Studio sets
    // off.
    server.setReplies(kBrowseFolder, {rows({folderRow("Studio")}), rows({fileRow("b.txt")})});
    Emissions ended(&view, &RemoteViewController::listingEnded);
    view.initializers();
    ASSERT_TRUE(waitForListings(ended, 1));
    RestoreOutlineView *outline = view.outlineView();
    QMenu *menu = outline->contextMenu();
    outline->setClickedNode(node("Studio"));
    view.menuWillOpen(menu);
    QAction *item = view.outlineMenuItem(menu, RestoreOutlineRules::Action::RefreshRemoteView);
    ASSERT_TRUE(item && item->isEnabled());
    item->trigger();
    // The folder is open straight after the trigger, before its listing has arrived.
    EXPECT_TRUE(outline->isItemExpanded(node("Studio")));
    ASSERT_TRUE(waitForListings(ended, 2));
    // Refreshing an unopened folder costs a single listing: a second one, on top of that caused by
    // opening, would make three requests.
    EXPECT_EQ(server.requestsFor(kBrowseFolder).size(), 2);
    EXPECT_TRUE(node("Studio/b.txt"));
}

// Show Previous Versions from the menu (a file of more than one version)
// lists the versions of the row the menu opened on, into the view's table.
TEST_F(RestoreFileCommands, OutlineMenuVersionsListTheClickedFile)
{
    listTree();
    VersionViewController table;
    // The view is given a pointer to a local object, so it has to be taken back before the test
    // returns.
    view.setVersionViewController(&table);
    RestoreOutlineView *outline = view.outlineView();
    QMenu *menu = outline->contextMenu();
    outline->setClickedNode(node("Studio/b.txt"));
    view.menuWillOpen(menu);
    QAction *item = view.outlineMenuItem(menu, RestoreOutlineRules::Action::ShowVersionHistory);
    ASSERT_TRUE(item && item->isEnabled());
    zarn.script({ZarnStandIn::Run::printing({"[2024/03/04 05:06:07][  100][ 1]\n"})});
    item->trigger();
    // The progress may be hidden before the listing has begun as well as after it, so a received
    // call is required too.
    ASSERT_TRUE(waitForCondition([&] { return table.isVersionHistoryProgressHidden() && !zarn.received().isEmpty(); }));
    EXPECT_EQ(table.versionFilePath(), "/Studio/b.txt");
    EXPECT_TRUE(view.isVersionViewShown());
    // The utility gets the file as its last argument, and it is the row the menu opened on.
    EXPECT_TRUE(zarn.received().first().effectiveArguments().last().endsWith("/Studio/b.txt"));
    view.removeVersionView();
    // The table is destroyed at the end of this body while the fixture's view lives on, so the
    // pointer is cleared first.
    view.setVersionViewController(nullptr);
}
