#include "RestoreRequestsFixture.h"

#include "backupset/ExclusionFilePanel.h"
#include "restore/TrashDeduplicationViewController.h"
#include "restore/TrashOutlineModel.h"
#include "restore/VersionViewController.h"

#include <QTreeView>

namespace {

// Listing lines of the utility: "name/" is a folder.
QByteArray listingLines(const QStringList &names)
{
    // "Docs/" becomes fname "Docs" with restype D and size 0, while "a.txt" becomes restype F with
    // size 10. The lines keep the order of the names, so a test can hand them over unsorted and
    // check the view's own sorting.
    QByteArray out;
    for (const QString &name : names) {
        const bool folder = name.endsWith('/');
        out += "<item fname=\"" + (folder ? name.chopped(1) : name).toUtf8() + "\" file_ver=\"2\" size=\""
               + (folder ? "0" : "10") + "\" restype=\"" + (folder ? "D" : "F")
               + "\" mod_time=\"2024/01/15 10:00:00\" />\n";
    }
    return out;
}

} // namespace

// The trash of a deduplicated account's device, listed through the utility
// stand-in and restoring through the restore view to the daemon stand-in.
class TrashDedupViewTest : public RestoreRequests {
protected:
    void SetUp() override
    {
        RestoreRequests::SetUp();
        // The trusted-device check passes by default, so Restore Now gets as far as the daemon. A
        // test of an abandoned restore replaces this reply.
        server.setReply(kCheck, WebServiceStandIn::Reply::ok(trusted(true)));
        useAccount(TestAccount::Dedup, false);
    }
    void useAccount(TestAccount account, bool newDatabase)
    {
        // Can be called again in the middle of a test: the same dedupTrash object is wired up anew
        // for the other account, not replaced. The new-database flag is set after the sign-in, on
        // the user who is then shared.
        signIn(account, true);
        User::sharedUser()->setIsNewDBZarnUser(newDatabase);
        dedupTrash.setSession(&session);
        dedupTrash.setRemoteView(&view);
        dedupTrash.setRestoresetViewController(&trashPanel);
        dedupTrash.initializers();
    }
    // Runs a step that starts count listings and waits for their ends.
    template <typename Step>
    void listing(Step step, int count = 1)
    {
        // The counter must exist before the step runs, or an end signalled inside the step would
        // be missed. A failed assertion leaves only this helper, so the calling test still runs
        // its next lines.
        Emissions ended(&dedupTrash, &TrashDeduplicationViewController::listingEnded);
        step();
        ASSERT_TRUE(waitForCondition([&] { return ended.count() >= count; }));
    }
    TreeViewNodePtr node(const QString &path) { return dedupTrash.treeViewController()->mMapTable().value(path); }
    qint64 stateOf(const QString &path)
    {
        const TreeViewNodePtr found = node(path);
        // -99 marks a path that is not in the tree, so a missing node cannot pass for an unchecked
        // (0) or checked (1) one.
        return found ? found->checkState() : -99;
    }
    QStringList children(const QString &path = QString())
    {
        QStringList names;
        // An empty path means the root. Any other path must already be in the tree, because the
        // node is used without a null check.
        const TreeViewNodePtr folder = path.isEmpty() ? dedupTrash.treeViewController()->mRootItem() : node(path);
        // The names come in tree order, so comparing the list also checks the sorting.
        for (const TreeViewNodePtr &child : folder->childList())
            names << child->relativePath();
        return names;
    }
    void writeTrashSet(const QVariantMap &set, const QVariantList &sizes)
    {
        // The set maps a path to true for a file and false for a folder, as in "Gone/x.txt" and
        // "Docs". The size list holds one map per item. Writing both before a listing plays the
        // part of a choice saved earlier.
        ASSERT_TRUE(platform::PropertyList::write(appFile(ApplicationFile::RestoresetPathTS), set));
        ASSERT_TRUE(platform::PropertyList::write(appFile(ApplicationFile::RestoreSetSizePathTS), sizes));
    }
    QVariantMap trashSet() { return platform::PropertyList::read(appFile(ApplicationFile::RestoresetPathTS)).toMap(); }
    QStringList lastArguments() { return zarn.received().last().effectiveArguments(); }
    // The tree's toggle is queued; its writer runs on the next turn.
    void toggle(const QString &path)
    {
        // The old set is read before the click, since the wait ends when the file differs from it.
        // Use this only where the click really changes the file; with a blocked write it would run
        // into the timeout.
        const QVariantMap before = trashSet();
        dedupTrash.toggleCheckBoxState(node(path));
        ASSERT_TRUE(waitForCondition([&] { return trashSet() != before; }));
    }

    RestoresetViewController trashPanel;
};

TEST_F(TrashDedupViewTest, TheDevicesTrashIsListedAgainstTheSavedSet)
{
    // "Docs" will be in the listing and "Gone/x.txt" will not, so one listing shows both a kept
    // and a dropped entry.
    writeTrashSet({{"Docs", false}, {"Gone/x.txt", true}},
                  {QVariantMap{{"FileName", "Docs"}, {"FileType", "Folder"}, {"fileSize", "0"}}});
    dedupTrash.setMRestoreDeviceId("DEV");
    zarn.script({ZarnStandIn::Run::printing({listingLines({"Docs/", "a.txt", ".hidden"})})});
    listing([&] { dedupTrash.displayTrashDedupView(); });
    EXPECT_TRUE(lastArguments().contains("--trash"));
    EXPECT_TRUE(lastArguments().contains("--device-id=DEV"));
    // The listing also held ".hidden", which gets no row.
    EXPECT_EQ(children(), (QStringList{"Docs", "a.txt"}));
    EXPECT_EQ(stateOf("Docs"), 1);
    EXPECT_EQ(stateOf("a.txt"), 0);
    // The item that left the trash leaves the set, and both files are rewritten.
    EXPECT_EQ(trashSet(), (QVariantMap{{"Docs", false}}));
    EXPECT_EQ(platform::PropertyList::read(appFile(ApplicationFile::RestoreSetSizePathTS)).toList(),
              (QVariantList{QVariantMap{{"FileName", "Docs"}, {"FileType", "Folder"}, {"fileSize", "0"}}}));
    // Checks taken over from the saved set leave the tree's own backup set empty.
    EXPECT_TRUE(dedupTrash.treeViewController()->mBackupSet().empty());

    // A checked folder's listing checks its children.
    zarn.script({ZarnStandIn::Run::printing({listingLines({"b.txt", "Sub/"})})});
    listing([&] { dedupTrash.outlineViewItemDidExpand(node("Docs")); });
    EXPECT_TRUE(lastArguments().join(' ').contains("Docs"));
    // The utility printed b.txt first; folders are put ahead of files.
    EXPECT_EQ(children("Docs"), (QStringList{"Sub", "b.txt"}));
    EXPECT_EQ(stateOf("Docs/b.txt"), 1);
    EXPECT_EQ(stateOf("Docs/Sub"), 1);
    // Listed once: collapsing and opening again lists nothing.
    const int runs = int(zarn.received().size());
    dedupTrash.outlineViewItemDidExpand(node("Docs"));
    EXPECT_EQ(zarn.received().size(), runs);

    // Unchecking everything deletes both files.
    toggle("Docs");
    EXPECT_FALSE(QFileInfo::exists(appFile(ApplicationFile::RestoresetPathTS)));
    EXPECT_FALSE(QFileInfo::exists(appFile(ApplicationFile::RestoreSetSizePathTS)));
}

TEST_F(TrashDedupViewTest, RefreshingAFolderKeepsItsChecks)
{
    dedupTrash.setMRestoreDeviceId("DEV");
    // Read as a wildcard, "Docs*" would also match "Docs". The two folders side by side show
    // whether paths are compared literally.
    zarn.script({ZarnStandIn::Run::printing({listingLines({"Docs/", "Docs*/"})})});
    listing([&] { dedupTrash.refresh(); });
    zarn.script({ZarnStandIn::Run::printing({listingLines({"a.txt", "b.txt"})})});
    listing([&] { dedupTrash.outlineViewItemDidExpand(node("Docs")); });
    zarn.script({ZarnStandIn::Run::printing({listingLines({"c.txt", "d.txt"})})});
    listing([&] { dedupTrash.outlineViewItemDidExpand(node("Docs*")); });
    toggle("Docs/a.txt");
    toggle("Docs*/c.txt");
    // With one of two children checked, the set names the child's own path and not the folder.
    EXPECT_EQ(trashSet(), (QVariantMap{{"Docs/a.txt", true}, {"Docs*/c.txt", true}}));

    // The new rows of "Docs*" bear the same names as those in "Docs", where a.txt is checked. That
    // check must not spill over, and c.txt, checked before, is no longer listed.
    zarn.script({ZarnStandIn::Run::printing({listingLines({"a.txt", "b.txt"})})});
    listing([&] { dedupTrash.refreshTrashPath(node("Docs*")); });
    EXPECT_EQ(stateOf("Docs/a.txt"), 1) << "a folder whose name is a pattern takes only its own rows";
    EXPECT_EQ(stateOf("Docs*/a.txt"), 0);
    EXPECT_TRUE(dedupTrash.treeViewController()->mBackupSet().empty());
    EXPECT_EQ(trashSet(), (QVariantMap{{"Docs/a.txt", true}})) << "c.txt has left the trash";

    zarn.script({ZarnStandIn::Run::printing({listingLines({"a.txt", "b.txt"})})});
    // Docs gets new rows here, and a.txt is checked again because the set still holds
    // "Docs/a.txt"; b.txt has no entry and stays at 0.
    listing([&] { dedupTrash.refreshTrashPath(node("Docs")); });
    EXPECT_EQ(stateOf("Docs/a.txt"), 1);
    EXPECT_EQ(stateOf("Docs/b.txt"), 0);
    EXPECT_EQ(dedupTrash.sortKey(), 0);
}

TEST_F(TrashDedupViewTest, NewDatabaseAccountsListWithoutADeviceAndADeviceChangeListsTheOtherDevice)
{
    // SetUp has already signed in the deduplicated account; this switches to a new-database one. A
    // device is set all the same, to show that it stays out of the arguments.
    useAccount(TestAccount::Standard, true);
    dedupTrash.setMRestoreDeviceId("DEV");
    zarn.script({ZarnStandIn::Run::printing({listingLines({"a.txt"})})});
    listing([&] { dedupTrash.displayTrashDedupView(); });
    EXPECT_TRUE(lastArguments().contains("--trash"));
    EXPECT_FALSE(lastArguments().join(' ').contains("--device-id"));

    useAccount(TestAccount::Dedup, false);
    dedupTrash.setMRestoreDeviceId("A");
    zarn.script({ZarnStandIn::Run::printing({listingLines({"a.txt"})})});
    listing([&] { dedupTrash.displayTrashDedupView(); });
    EXPECT_TRUE(lastArguments().contains("--device-id=A"));
    // Only the device changes between the two displays. The view must run the utility again and
    // replace the rows of A, so a.txt may not remain beside b.txt.
    dedupTrash.setMRestoreDeviceId("B");
    zarn.script({ZarnStandIn::Run::printing({listingLines({"b.txt"})})});
    listing([&] { dedupTrash.displayTrashDedupView(); });
    EXPECT_TRUE(lastArguments().contains("--device-id=B"));
    EXPECT_EQ(children(), QStringList{"b.txt"});
}

TEST_F(TrashDedupViewTest, AFailedListingEmptiesItsFolderAndCancelledAnswersAreDropped)
{
    dedupTrash.setMRestoreDeviceId("DEV");
    zarn.script({ZarnStandIn::Run::hanging(), ZarnStandIn::Run::printing({listingLines({"new.txt"})})});
    // The refresh cancels the first listing; only the second one's rows count.
    listing(
        [&] {
            // The caller waits for two ends because the cancelled listing also signals its end.
            dedupTrash.refresh();
            // The first process must have started before the second refresh. Otherwise the refresh
            // that should print new.txt might be the one to meet the hanging run.
            ASSERT_TRUE(waitForCondition([&] { return !zarn.received().isEmpty(); }));
            dedupTrash.refresh();
        },
        2);
    EXPECT_EQ(children(), QStringList{"new.txt"});
    // A cancelled listing has to be counted out as well, or this number would stay at 1.
    EXPECT_EQ(dedupTrash.listingsInFlight(), 0);

    Emissions key(&dedupTrash, &TrashDeduplicationViewController::ShowAlertForEncryptionVerificationRequested);
    // This error text makes the view ask for the encryption key, once, besides clearing new.txt
    // from the tree and showing the empty-list placeholder.
    zarn.script({ZarnStandIn::Run::failing("Encryption verification failed")});
    listing([&] { dedupTrash.refresh(); });
    EXPECT_TRUE(children().isEmpty()) << "the placeholder goes";
    EXPECT_FALSE(dedupTrash.itemsPlaceHolder()->isHidden());
    EXPECT_EQ(key.count(), 1);
}

// A check whose write failed leaves the files of an earlier choice: Restore
// Now writes them again, and sends nothing while it cannot.
TEST_F(TrashDedupViewTest, RestoreNowSendsNothingWhileTheSetCannotBeWritten)
{
    dedupTrash.setMRestoreDeviceId("DEV");
    zarn.script({ZarnStandIn::Run::printing({listingLines({"a.txt", "b.txt"})})});
    listing([&] { dedupTrash.refresh(); });
    toggle("a.txt");
    const QString setFile = appFile(ApplicationFile::RestoresetPathTS);
    ASSERT_TRUE(QFile::remove(setFile));
    // A folder with something inside now stands at the set file's path, so the file can neither be
    // written nor be replaced by removing an empty folder.
    ASSERT_TRUE(QDir().mkpath(setFile + "/held"));
    // The toggle helper would wait for a changed file, which cannot come here. The clicks go
    // straight to the view, and the wait is for the unsaved mark and the state of b.txt.
    dedupTrash.toggleCheckBoxState(node("a.txt"));
    dedupTrash.toggleCheckBoxState(node("b.txt"));
    ASSERT_TRUE(waitForCondition([&] { return dedupTrash.isRestoreSetUnsaved() && stateOf("b.txt") == 1; }));

    dedupTrash.startTrashRestore();
    EXPECT_TRUE(sent().isEmpty());
    ASSERT_EQ(session.clicks.messages().size(), 1);
    EXPECT_TRUE(session.clicks.messages().first().startsWith("The restore was not started"));
    EXPECT_FALSE(view.isRestoreRunning());
    EXPECT_TRUE(dedupTrash.mRestoreNowBtn()->isEnabled());

    // With the path free again, the same button writes the current choice first. The file then
    // holds b.txt alone, not the a.txt saved before the write failed.
    ASSERT_TRUE(QDir(setFile).removeRecursively());
    dedupTrash.startTrashRestore();
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(trashSet(), (QVariantMap{{"b.txt", true}}));
    // No end of the restore is played here, so the view is reset by hand.
    dedupTrash.resetDedupTrashUI();
}

TEST_F(TrashDedupViewTest, RestoreNowSendsType5AndRefusesAnEmptySetUnlessAVersionRowIsChosen)
{
    VersionViewController versions;
    dedupTrash.setVersionView(&versions);
    dedupTrash.setMRestoreDeviceId("DEV");
    zarn.script({ZarnStandIn::Run::printing({listingLines({"a.txt"})})});
    listing([&] { dedupTrash.refresh(); });

    // Nothing is checked and no version pane is attached, so the press ends in a message.
    dedupTrash.startTrashRestore();
    EXPECT_EQ(session.clicks.messages().last(), "Please select a file/folder that you wish to restore.");
    // "Versions" of the trashed file: the utility's answer fills the table.
    zarn.script({ZarnStandIn::Run::printing({"[2024/03/04 05:06:07][  10][ 2]\n"})});
    dedupTrash.showVersionHistory(node("a.txt"));
    ASSERT_TRUE(waitForCondition([&] { return versions.versionsArray().size() == 1; }));
    EXPECT_TRUE(versions.isVersionHistoryProgressHidden());
    // The tree knows the file as "a.txt"; the version pane shows and keeps it with a leading
    // slash.
    EXPECT_EQ(versions.fileLabel(), "Versions of file: /a.txt");
    EXPECT_EQ(versions.versionFilePath(), "/a.txt");
    EXPECT_TRUE(lastArguments().contains("--version-info"));
    EXPECT_TRUE(lastArguments().contains("--device-id=DEV"));
    // With the version pane up but no version row, an empty set is still refused.
    dedupTrash.startTrashRestore();
    // Two messages in all: the refusal before the pane was attached and this one.
    EXPECT_EQ(session.clicks.messages().size(), 2);
    EXPECT_TRUE(sent().isEmpty());
    // A chosen version row stands in for the set, which is still empty.
    versions.setSelectedVersionRow(0);
    dedupTrash.startTrashRestore();
    EXPECT_TRUE(view.isTrashTreeViewRestoreRunning());
    // The version goes out with the plain version kind.
    QList<QVariantMap> operations;
    // The request may arrive after startTrashRestore has returned. Polling stops at the first
    // non-empty answer, so no request is gathered twice.
    ASSERT_TRUE(waitForCondition([&] {
        operations += sent();
        return !operations.isEmpty();
    }));
    ASSERT_EQ(operations.size(), 1);
    // A version goes out as detailed type 6, while the set restores further down carry 3.
    EXPECT_EQ(operations.first().value("operationDetailedType").toInt(), 6);
    dedupTrash.resetDedupTrashUI();
    EXPECT_FALSE(view.isRestoreRunning());
    EXPECT_TRUE(dedupTrash.mRestoreNowBtn()->isEnabled());
    // The pane with its selected row has to go, so that the cases below restore from the set and
    // not from that version.
    dedupTrash.removeVersionView();

    struct Case {
        TestAccount account;
        bool newDatabase;
        // An invalid QVariant here means that the key must be absent, because value() of a map
        // returns the same for a missing key.
        QVariant newDBZarn;
    };
    for (const Case &c : {Case{TestAccount::Dedup, false, QVariant()}, Case{TestAccount::Standard, true, "1"}}) {
        SCOPED_TRACE(c.newDatabase ? "new database" : "deduplicated");
        useAccount(c.account, c.newDatabase);
        // The choice is written to the files without any click in the tree; Restore Now works from
        // what is saved.
        writeTrashSet({{"Docs", false}}, {QVariantMap{{"FileName", "Docs"}, {"FileType", "Folder"}, {"fileSize", "0"}}});
        dedupTrash.startTrashRestore();
        const QList<QVariantMap> operations = sent();
        ASSERT_EQ(operations.size(), 1);
        EXPECT_EQ(operations.first().value("operationType").toInt(), 2);
        EXPECT_EQ(operations.first().value("operationDetailedType").toInt(), 3);
        EXPECT_EQ(operations.first().value("operationData").toMap().value("newDBZarn"), c.newDBZarn);
        EXPECT_TRUE(view.isTrashTreeViewRestoreRunning());
        EXPECT_FALSE(dedupTrash.mRestoreNowBtn()->isEnabled());
        // A second press while the first restore runs brings up a notice only.
        dedupTrash.startTrashRestore();
        EXPECT_EQ(session.titles.last(), "Restore in progress");

        dedupTrash.showProgressView();
        EXPECT_TRUE(dedupTrash.isProgressViewShown());
        EXPECT_TRUE(dedupTrash.mRestoreDestinationLabel()->isHidden());
        ends.clear();
        // The finish is called directly instead of coming from the daemon. It must end the restore
        // in this view and in the restore view, and enable the button again.
        dedupTrash.operationDidFinishSuccessfully({});
        EXPECT_EQ(ends, QStringList{"dedupTrash.success"});
        EXPECT_FALSE(view.isTrashTreeViewRestoreRunning());
        EXPECT_FALSE(view.isRestoreRunning());
        EXPECT_FALSE(dedupTrash.isProgressViewShown());
        EXPECT_TRUE(dedupTrash.mRestoreNowBtn()->isEnabled());
        // The next case expects exactly one request, so those of this case must be gone.
        daemon.clearReceived();
    }
}

TEST_F(TrashDedupViewTest, MenusAndTheOutlineModel)
{
    dedupTrash.setMRestoreDeviceId("DEV");
    zarn.script({ZarnStandIn::Run::printing({listingLines({"Docs/", "a.txt"})})});
    listing([&] { dedupTrash.refresh(); });
    // A null node is a menu opened on no row. Refresh is offered for a folder, Versions for a file
    // and not for a folder.
    EXPECT_FALSE(dedupTrash.validateMenuItems(nullptr).refreshEnabled);
    EXPECT_TRUE(dedupTrash.validateMenuItems(node("Docs")).refreshEnabled);
    EXPECT_FALSE(dedupTrash.validateMenuItems(node("Docs")).versionsShown);
    EXPECT_TRUE(dedupTrash.validateMenuItems(node("a.txt")).versionsShown);

    TrashOutlineModel *model = dedupTrash.outlineModel();
    ASSERT_EQ(model->rowCount(), 2);
    const QModelIndex docs = model->index(0, TrashOutlineModel::NameColumn);
    EXPECT_EQ(model->data(docs).toString(), "Docs");
    // In Qt models children hang below column 0, hence the sibling. The folder reports children
    // before it is listed so that it can be opened, while its row count stays 0.
    EXPECT_TRUE(model->hasChildren(docs.siblingAtColumn(0))) << "an unlisted folder opens";
    EXPECT_EQ(model->rowCount(docs.siblingAtColumn(0)), 0);
    EXPECT_FALSE(model->hasChildren(model->index(1, 0)));
    // Clicking the check box goes through the tree and its writer.
    ASSERT_TRUE(model->setData(model->index(1, TrashOutlineModel::CheckColumn), Qt::Checked, Qt::CheckStateRole));
    // setData returns before the set is on disk, so the file has to be waited for.
    ASSERT_TRUE(waitForCondition([&] { return trashSet() == QVariantMap{{"a.txt", true}}; }));
    EXPECT_EQ(model->data(model->index(1, TrashOutlineModel::CheckColumn), Qt::CheckStateRole).toInt(), Qt::Checked);

    // "Versions" while a drive is re-indexed asks nothing.
    session.state().flags.mIsReIndexInProgress = true;
    // The number of runs before and after shows that no process was started, beyond the message
    // that the user sees.
    const int runs = int(zarn.received().size());
    dedupTrash.showVersionHistory(node("a.txt"));
    EXPECT_EQ(session.clicks.messages().last(), "Unable to proceed as database re-indexing is underway.");
    EXPECT_EQ(zarn.received().size(), runs);
    session.state().flags.mIsReIndexInProgress = false;
}

namespace {

// Answers the folder question without a dialog: an empty folder means cancel, a set one is the
// choice. startedIn keeps the directory the view asked to start in.
struct ChoosingPanel : ExclusionFilePanel {
    std::optional<QString> folder;
    QString startedIn;
    std::optional<QStringList> choosePaths(QWidget *) override { return std::nullopt; }
    std::optional<QString> chooseFolder(QWidget *, const FolderChoice &choice) override
    {
        startedIn = choice.directory;
        return folder;
    }
};

} // namespace

// Both trash views choose the destination the same way: a cancel writes the
// shown folder again, an unwritable folder is refused, a usable one goes to
// the label, the restore view and the file.
TEST_F(TrashDedupViewTest, TheDestinationChooserOfBothTrashViews)
{
    // useAccount wires up only dedupTrash, so the plain trash view gets its session and restore
    // view here.
    trash.setSession(&session);
    trash.setRemoteView(&view);
    trash.initializers();
    const QString file = appFile(ApplicationFile::UserFolder) + "/RestorePath";
    const auto readFile = [&file] {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
    };
    // Wraps the calls of each view in functions, so that the same steps run against both classes.
    struct Host {
        const char *name;
        std::function<void(std::shared_ptr<ExclusionFilePanel>, std::function<bool(const QString &)>)> attach;
        std::function<void(const QString &)> show;
        std::function<void()> open;
        std::function<QString()> shown;
    };
    const QList<Host> hosts = {
        {"trash", [&](auto panel, auto test) { trash.setFolderPanel(panel); trash.setWritabilityTest(test); },
         [&](const QString &path) { trash.setRestoreDestination(path); }, [&] { trash.openPanel(); },
         [&] { return trash.restoreDestination(); }},
        {"deduplicated trash",
         [&](auto panel, auto test) { dedupTrash.setFolderPanel(panel); dedupTrash.setWritabilityTest(test); },
         [&](const QString &path) { dedupTrash.setRestoreDestination(path); }, [&] { dedupTrash.openPanel(); },
         [&] { return dedupTrash.restoreDestination(); }},
    };
    for (const Host &host : hosts) {
        SCOPED_TRACE(host.name);
        auto panel = std::make_shared<ChoosingPanel>();
        // The writability test is replaced by a look at the name: a path containing "ReadOnly"
        // counts as unwritable, and no real folder permissions are involved.
        host.attach(panel, [](const QString &path) { return !path.contains("ReadOnly"); });
        host.show(env.root() + "/Shown");
        // With the file removed, its content after the cancel can only come from the cancel
        // itself.
        QFile::remove(file);
        host.open();
        EXPECT_EQ(panel->startedIn, env.root() + "/Shown");
        EXPECT_EQ(readFile(), env.root() + "/Shown") << "a cancel writes the shown folder again";

        // A refused folder must leave the label on the folder shown before.
        panel->folder = env.root() + "/ReadOnly";
        host.open();
        EXPECT_EQ(session.clicks.messages().last(), "The destination folder selected does not have write permission");
        EXPECT_EQ(session.titles.last(), "Permission denied!");
        EXPECT_EQ(host.shown(), env.root() + "/Shown");

        panel->folder = env.root() + "/Chosen";
        host.open();
        EXPECT_EQ(host.shown(), env.root() + "/Chosen");
        EXPECT_EQ(view.restoreDestination(), env.root() + "/Chosen");
        EXPECT_EQ(readFile(), env.root() + "/Chosen");
    }
}

// Empty Trash: "No" changes nothing; a run keeps Put Back and Empty Trash
// disabled and a second press does nothing; success deletes the set, writes
// the session log and lists the trash again.
TEST_F(TrashDedupViewTest, EmptyTrashRunsOnceDeletesTheSetAndListsAgain)
{
    dedupTrash.setMRestoreDeviceId("DEV");
    session.clicks.script = {"No"};
    dedupTrash.performEmptyTrash();
    EXPECT_TRUE(zarn.received().isEmpty());

    writeTrashSet({{"Docs", false}}, {QVariantMap{{"FileName", "Docs"}, {"FileType", "Folder"}, {"fileSize", "0"}}});
    ZarnStandIn::Run slow = ZarnStandIn::Run::printing({"<item op=\"deleted\" fname=\"/Docs\" />\n"});
    // The pause keeps the run going long enough to look at the buttons and press a second time.
    slow.pauseMs = 300;
    // The second run answers the listing that follows the emptying by itself.
    zarn.script({slow, ZarnStandIn::Run::printing({listingLines({"left.txt"})})});
    Emissions ended(&dedupTrash, &TrashDeduplicationViewController::emptyTrashEnded);
    session.clicks.script = {"Yes"};
    dedupTrash.performEmptyTrash();
    EXPECT_TRUE(dedupTrash.isEmptyTrashInProgress());
    EXPECT_FALSE(dedupTrash.mPutBackBtn()->isEnabled());
    EXPECT_FALSE(dedupTrash.mEmptyTrashBtn()->isEnabled());
    const int asked = int(session.clicks.messages().size());
    dedupTrash.performEmptyTrash();
    EXPECT_EQ(session.clicks.messages().size(), asked) << "a second press does nothing";
    ASSERT_TRUE(waitForCondition([&] { return ended.count() == 1; }));
    // The first run is looked at, not the last, because the new listing may have started by now.
    EXPECT_TRUE(zarn.received().first().effectiveArguments().contains("--empty-trash"));
    EXPECT_TRUE(zarn.received().first().effectiveArguments().contains("--device-id=DEV"));
    EXPECT_FALSE(QFileInfo::exists(appFile(ApplicationFile::RestoresetPathTS)));
    EXPECT_TRUE(dedupTrash.mEmptyTrashBtn()->isEnabled());
    QFile log(dedupTrash.mDeleteSessionFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("Delete Operation"));
    EXPECT_TRUE(text.contains("Emptied Trash successfully"));
    ASSERT_TRUE(waitForCondition([&] { return children() == QStringList{"left.txt"}; })) << "listed again";

}

// A header click sorts the whole tree, and folders listed later come in that
// order; a double click on an open folder closes it with the folders below.
TEST_F(TrashDedupViewTest, HeaderSortsTheTreeAndDoubleClickClosesAFolderWithItsChildren)
{
    dedupTrash.setMRestoreDeviceId("DEV");
    zarn.script({ZarnStandIn::Run::printing({listingLines({"a.txt", "Docs/", "z.txt"})})});
    listing([&] { dedupTrash.refresh(); });
    EXPECT_EQ(children(), (QStringList{"Docs", "a.txt", "z.txt"}));
    // Rows already in the tree are reordered at once, without another run of the utility.
    dedupTrash.outlineView()->sortByColumn(TrashOutlineModel::NameColumn, Qt::DescendingOrder);
    EXPECT_EQ(children(), (QStringList{"Docs", "z.txt", "a.txt"})) << "folders first, then by name descending";
    zarn.script({ZarnStandIn::Run::printing({listingLines({"b.txt", "Sub/", "y.txt"})})});
    // On a closed folder this call lists and opens it; the same call on the open folder further
    // down closes it.
    listing([&] { dedupTrash.expandeNode(node("Docs")); });
    EXPECT_EQ(children("Docs"), (QStringList{"Sub", "y.txt", "b.txt"}));

    QTreeView *outline = dedupTrash.outlineView();
    zarn.script({ZarnStandIn::Run::printing({listingLines({"c.txt"})})});
    listing([&] { dedupTrash.expandeNode(node("Docs/Sub")); });
    TrashOutlineModel *model = dedupTrash.outlineModel();
    // Sub has to be open at this point, or finding it closed afterwards would prove nothing.
    ASSERT_TRUE(outline->isExpanded(model->indexForNode(node("Docs/Sub"))));
    dedupTrash.expandeNode(node("Docs"));
    EXPECT_FALSE(outline->isExpanded(model->indexForNode(node("Docs"))));
    EXPECT_FALSE(outline->isExpanded(model->indexForNode(node("Docs/Sub"))));
}

// Leaving the trash lists the restore tree again: what was put back shows
// without Refresh.
TEST_F(TrashDedupViewTest, LeavingTheTrashListsTheRestoreTreeAgain)
{
    session.state().flags.isLoginCompleted = true;
    QWidget *trashView = dedupTrash.view();
    trashView->show();
    // The counter starts after show(), so only the hiding is counted. There is no wait, so the
    // rebuild must be signalled within hide().
    Emissions rebuilt(&view, &RemoteViewController::treeRebuilt);
    trashView->hide();
    EXPECT_EQ(rebuilt.count(), 1);
    session.state().flags.isLoginCompleted = false;
}

// Restore Now clears the previous restore's progress texts; a restore
// abandoned at the trusted-device step frees the drive's operations again.
TEST_F(TrashDedupViewTest, RestoreNowClearsTheOldProgressAndAnAbandonedOneFreesTheDrive)
{
    // No listing is needed, since the saved set alone is enough to start a restore.
    writeTrashSet({{"Docs", false}}, {QVariantMap{{"FileName", "Docs"}, {"FileType", "Folder"}, {"fileSize", "0"}}});
    progress.setFilePath(QStringLiteral("/old/restore/file.txt"));
    mini = QStringLiteral("73 %");
    // The check now fails with a server error instead of the reply from SetUp. The restore stops
    // before the daemon hears of it.
    server.setReply(kCheck, WebServiceStandIn::Reply::withStatus(500));
    dedupTrash.startTrashRestore();
    EXPECT_EQ(mini, "0 %");
    EXPECT_TRUE(progress.mFilePath()->text().isEmpty()) << progress.mFilePath()->text().toStdString();
    EXPECT_TRUE(sent().isEmpty());
    // Start had claimed the drive. If the claim outlived the abandoned restore, later operations
    // would find the drive busy.
    EXPECT_FALSE(session.state().flags.mBackupOrRestoreOperationIsActive);
    EXPECT_FALSE(view.isRestoreRunning());
    EXPECT_TRUE(dedupTrash.mRestoreNowBtn()->isEnabled());
}
