/*
 * Checks that the backup view, its file trees and the set tables agree on one saved set: a drop on
 * the table reaches the view's tree and the set file, and a tree rebuilt from that file follows
 * what was written to it. The first fixture connects view and table by hand, and its tests compare
 * the table's rows, the tree's set and the saved file. The second starts the main controller and
 * checks the connections it makes by itself before a sign-in. The tests name the set files by
 * number, and the same number is used to write a file and to read it back.
 */
#include "SetTableTestSupport.h"

#include "backup/DedupBackupContainerViewController.h"
#include "ui/ProgressViewController.h"
#include "backupset/LocalTreeViewController.h"
#include "backupset/NetworkSystemController.h"
#include "localbackup/LocalBackupViewController.h"
#include "settings/SchedulerController.h"
#include "shell/OVMainController.h"
#include "shell/OVTabViewController.h"

#include "../foundation_widgets/ScreenshotFolder.h"
#include "WindowFit.h"

#include <QMimeData>
#include <QUrl>

namespace {

// The backup view with its own trees, set up as the main controller sets it
// up: the trees first, then the online set table, then the progress panel.
// The table reaches the view's tree and split view as the shell connects
// them.
class BackupViewTrees : public SetTableTest {
protected:
    void SetUp() override
    {
        SetTableTest::SetUp();
        // The controllers here are made with views as their parent, Qt's way of handing over
        // ownership, so the fixture keeps plain pointers and deletes nothing.
        view = new BackupViewController(&views);
        view->setSession(&session);
        view->loadTreeControllers();
        table = new BackupsetViewController(&views);
        table->setSession(&session);
        backup.listen(table);
        // Asks the view at each call instead of keeping a pointer, so the table gets the tree that
        // the view has at that moment.
        table->setFileSystemControllerQuery([this] { return view->fileSystemController(); });
        // Without a split view the answer is no, so the table can ask before the page is built.
        table->setShouldDragQuery([this] { return view->splitView() && view->splitView()->mShouldDrag(); });
        view->setBackupsetViewController(table);
        view->setProgressViewController(new ProgressViewController(view));
        view->initializers();
    }
    QStringList rows() const
    {
        QStringList out;
        for (const FileSystemNode &row : table->backupSet())
            out << row.fullPath();
        return out;
    }
    // The tree keeps its paths in a form of its own. diskPath turns each into the path on disk, so
    // that the result can be compared with the table and the set file. The order is lost, which
    // suits a comparison of content alone.
    QSet<QString> treeSet() const
    {
        QSet<QString> out;
        for (const QString &path : view->fileSystemController()->mController().mBackupSet())
            out << platform::StartupVolume::diskPath(path);
        return out;
    }

    BackupViewController *view = nullptr;
    BackupsetViewController *table = nullptr;
};

TEST_F(BackupViewTrees, DropsReachTheViewsOwnTreeOnlyWhileTheSplitViewMayBeDragged)
{
    const QString x = make("x.txt", "1"), y = make("Y");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(x), QUrl::fromLocalFile(y)});

    // The table lives in the split view, which the progress panel closed.
    ASSERT_NE(view->splitView(), nullptr);
    EXPECT_EQ(table->view()->parentWidget(), view->splitView());
    EXPECT_TRUE(view->dummyView()->isAncestorOf(view->splitView()));
    // The table can already reach the tree and the split view, so the refusal comes from dragging
    // being switched off.
    EXPECT_FALSE(table->validateDrop(&files));

    // What a sign-in does.
    view->setSplitViewShouldDrag(true);
    ASSERT_TRUE(table->validateDrop(&files));
    ASSERT_TRUE(table->acceptDrop(&files));
    // A drop saves off the main thread.
    ASSERT_TRUE(session.files().flush(kEventWaitMs));
    const QStringList saved = array(20);
    // Compared as sets, since two paths dropped together may be saved and shown in either order.
    // The file, the table and the tree must all hold the same two.
    EXPECT_EQ(QSet<QString>(saved.cbegin(), saved.cend()), (QSet<QString>{x, y}));
    const QStringList shown = rows();
    EXPECT_EQ(QSet<QString>(shown.cbegin(), shown.cend()), (QSet<QString>{x, y}));
    EXPECT_EQ(treeSet(), (QSet<QString>{x, y}));

    // What a sign-out does.
    view->setSplitViewShouldDrag(false);
    EXPECT_FALSE(table->validateDrop(&files));
}

TEST_F(BackupViewTrees, RefreshRebuildsTheTreeFromTheSetFileAndDetachingStopsItsLoads)
{
    const QString a = make("A"), b = make("B");
    // Written straight to the file, past the tree, which takes the change in when it is refreshed.
    writeSet(20, {a});
    view->refreshFileSystemTree();
    EXPECT_EQ(treeSet(), QSet<QString>{a});

    // The daemon rewrote the set: the tree follows, and rewrites the files.
    writeSet(20, {b});
    view->refreshFileSystemTree();
    EXPECT_EQ(treeSet(), QSet<QString>{b});
    // The old path must be gone from the file too: a rebuild that kept the earlier ticks would
    // have written A back beside B.
    EXPECT_EQ(array(20), QStringList{b});

    view->detachFileSystemTree();
    // Detaching raises the flag that cancels loads, and setting the tree up again lowers it, so a
    // detached view can be put back to use.
    EXPECT_TRUE(view->fileSystemController()->mCancelAllOperation());
    view->initializeFileSystemTree();
    EXPECT_FALSE(view->fileSystemController()->mCancelAllOperation());
    // Setting up the tree does not by itself bring back a chosen path, whereas the refresh above
    // came back with what the file held.
    EXPECT_TRUE(treeSet().isEmpty());
}

TEST_F(BackupViewTrees, TheNetworkDriveTreeSavesItsOwnFileAndTheTableReadsTheOnlineOne)
{
    // The saved network-drive set reaches the view, which points its table
    // at the online set file that the daemon reads with it.
    const QString drive = env.mountRoot() + QStringLiteral("/Share");
    QDir().mkpath(drive + QStringLiteral("/Photos"));
    const QString docs = make("Docs");
    // 20 is the online set file and 21 the network-drive one. They get different paths, so the
    // checks at the end can tell which file was read.
    writeSet(20, {docs});
    write(80, QVariantMap{{docs, "5"}});
    writeSet(21, {drive + QStringLiteral("/Photos")});
    NetworkSystemController *network = view->networkSystemController();
    ASSERT_NE(network, nullptr);
    network->setMUserName(QStringLiteral("Alice"));
    // No pause between tries, so that a retry would not hold the test up.
    network->setRetryDelayMs(0);
    network->mController().addSavedPath(drive + QStringLiteral("/Photos"));
    ASSERT_TRUE(network->saveDataToDisk());
    EXPECT_EQ(array(21), QStringList{drive + QStringLiteral("/Photos")});
    // The table must show Docs from file 20 and not Photos from file 21, although it was the
    // network-drive tree that saved.
    EXPECT_EQ(rows(), QStringList{docs});
}

TEST_F(BackupViewTrees, BackupNowOnAnEmptySetSelectsTheDefaultFolders)
{
    const QString home = QDir::homePath();
    // Projects is there to be left out: it exists like the other three but is not among the
    // folders chosen below.
    for (const char *folder : {"Desktop", "Documents", "Pictures", "Projects"})
        QDir().mkpath(home + QLatin1Char('/') + QLatin1String(folder));
    writeSet(20, {});
    view->fileSystemController()->setRetryDelayMs(0);
    // Select automatically: Yes; start now: No.
    session.clicks.script = {"Yes", "No"};
    view->backupNow();
    EXPECT_EQ(session.clicks.asked.size(), 2);
    // The No stops only the start of the backup, and the chosen folders are saved all the same.
    // This compares lists, so the order in the file counts as well.
    EXPECT_EQ(array(20), QStringList({home + QStringLiteral("/Desktop"), home + QStringLiteral("/Documents"),
                                      home + QStringLiteral("/Pictures")}));
    EXPECT_FALSE(session.clicks.messages().join(QLatin1Char('\n')).contains(QLatin1String("could not be selected")));
}

TEST_F(BackupViewTrees, FullDiskAccessControlsStayWhileEitherTableAsksForThem)
{
    auto *drives = new NetworkDriveBackupSetViewController(&views);
    drives->setSession(&session);
    view->setNetworkDriveBackupSetViewController(drives);
    const struct {
        bool online, network, expected;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    // The view's answer is the two flags joined by or: one table asking is enough, and only false
    // with false gives false. Each case sets both flags, so nothing carries over from the one
    // before.
    for (const auto &c : cases) {
        table->setShowFDAControls(c.online);
        drives->setShowFDAControls(c.network);
        EXPECT_EQ(view->setTablesShowFDAControls(), c.expected) << c.online << c.network;
    }
}

TEST_F(BackupViewTrees, RendersOffscreenInTheBackupTabWithBothSetTables)
{
    auto *drives = new NetworkDriveBackupSetViewController(&views);
    drives->setSession(&session);
    view->setNetworkDriveBackupSetViewController(drives);
    auto *local = new LocalBackupViewController(&views);
    local->setSession(&session);
    auto *scheduler = new SchedulerController(&views);
    scheduler->setSession(&session);
    auto *container = new DedupBackupContainerViewController(&views);
    container->setSession(&session);
    container->setBackupViewController(view);
    // These are static functions of the main controller, so the parts can be handed over without a
    // main controller being started.
    OVMainController::handLocalBackupView(container, local);
    OVMainController::handScheduler(container, scheduler);
    BackupViewController::Neighbours neighbours;
    neighbours.dedupBackupContainer = [container] { return container; };
    // The view finds its container through a function it is given. The struct is moved into the
    // view, so do not use it after this line.
    view->setNeighbours(std::move(neighbours));
    container->view()->resize(900, 680);

    const QString docs = make("Documents"), photos = make("Photos"), notes = make("notes.txt", "hello");
    const QString share = make("NAS Share");
    writeSet(20, {docs, photos, notes});
    write(80, QVariantMap{{docs, "1534000"}, {photos, "25165824"}, {notes, "5"}});
    writeSet(21, {share});
    write(81, QVariantMap{{share, "2048000"}});
    write(121, QVariantMap{{"IsMappedDriveSelectedForBackup", "YES"}, {"IsExpanded", "YES"}});
    // The storage account's layout, with the network-drive part expanded.
    HCUtility::setUserTypeWithDedupState(true);
    view->backupInitialise();
    drives->readBackupSetFromFile();
    QWidget *tab = container->view();
    // Posts a call to the container and waits until it has run. Qt handles posted events of equal
    // priority in order, so work queued before the call is done by then.
    const auto settle = [container] {
        bool settled = false;
        QMetaObject::invokeMethod(container, [&settled] { settled = true; }, Qt::QueuedConnection);
        return waitForCondition([&settled] { return settled; });
    };
    container->setMainUI();
    tab->show();
    container->viewWillAppear();
    ASSERT_TRUE(settle());
    container->expendCollapseBtn()->click();
    // The click may queue work of its own, so the tab is settled once more before anything in it
    // is looked at.
    ASSERT_TRUE(settle());
    // The rows of a standard set: the deduplicated account shows its own.
    HCUtility::setUserTypeWithDedupState(false);
    table->readBackupSetFromFile();

    for (QWidget *shown : {table->view(), drives->view()}) {
        EXPECT_TRUE(tab->isAncestorOf(shown)) << shown->objectName().toStdString();
        // isVisibleTo finds a hidden widget anywhere between the table and the tab, so a table
        // inside a collapsed part would fail here.
        EXPECT_TRUE(shown->isVisibleTo(tab)) << shown->objectName().toStdString();
    }
    // The two folders and the file from the online set; the share belongs to the other table and
    // is not counted.
    EXPECT_EQ(rows().size(), 3);
    const ScreenshotFolder folder;
    const QImage image = tab->grab().toImage();
    ASSERT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(folder.filePath("backup-tab-set-tables.png"), "PNG"));
    EXPECT_EQ(WindowFit::misdrawnRows(tab).join(QLatin1Char('\n')).toStdString(), "");
}

// The started application: the backup view and the local backup view own
// real trees before anyone signs in.
class StartedApplication : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment belongs to the whole process, so the old value is kept and TearDown puts
        // it back. Settings go under the test's home in the meantime.
        mOldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(env.home() + QStringLiteral("/.config")));
        // Gives the main controller a fixed user id, whoever runs the tests.
        OVMainController::setEffectiveUserIdOverride(65534);
        User::sharedUser()->setZarnUser(false);
    }
    void TearDown() override
    {
        OVMainController::setEffectiveUserIdOverride(std::nullopt);
        // A variable that was unset before comes back empty, which the XDG rules treat in the same
        // way.
        qputenv("XDG_CONFIG_HOME", mOldConfig);
    }

    TestEnvironment env;
    QByteArray mOldConfig;
};

TEST_F(StartedApplication, TheViewsOwnTheirTreesAndTheSetTableWaitsForASignIn)
{
    OVMainController controller;
    // Stops the test on failure, because the rest uses the controllers that this call sets up.
    ASSERT_TRUE(controller.awakeFromNib());
    BackupViewController *backup = controller.mBackupViewController();
    ASSERT_NE(backup->fileSystemController(), nullptr);
    ASSERT_NE(backup->networkSystemController(), nullptr);
    // The casts to the shared base give the braced list a single element type, without which the
    // loop would not compile.
    for (BackupSetFileController *tree : {static_cast<BackupSetFileController *>(backup->fileSystemController()),
                                          static_cast<BackupSetFileController *>(backup->networkSystemController())}) {
        ASSERT_NE(tree->owner(), nullptr);
        EXPECT_EQ(tree->owner()->ownerKind(), BackupSetOwnerKind::OnlineBackupView);
        EXPECT_EQ(tree->session(), static_cast<Session *>(&controller));
    }
    FileSystemController *local = controller.mLocalBackupViewController()->fileSystemController();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->owner()->ownerKind(), BackupSetOwnerKind::LocalBackupSetWindow);
    // The context menu test expects a menu with this title to keep its exclusion item on an
    // enumerated account.
    EXPECT_EQ(local->contextMenuTitle(), "LocalMenu");

    // The page is built when its tab is first shown; the set table goes in
    // then.
    BackupsetViewController *table = controller.mBackupsetViewController();
    // Has to come before any call of view(), because that call builds the page.
    EXPECT_FALSE(backup->isViewLoaded());
    EXPECT_FALSE(table->isViewLoaded());
    // Called for its effect alone: it stands for the first showing of the tab.
    backup->view();
    ASSERT_NE(backup->splitView(), nullptr);
    EXPECT_EQ(table->view()->parentWidget(), backup->splitView());
    // Nobody has signed in, so dragging stays off even though the table is in place.
    EXPECT_FALSE(backup->splitView()->mShouldDrag());
}

} // namespace
