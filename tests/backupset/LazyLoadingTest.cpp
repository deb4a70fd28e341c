/*
 * Loads single folders of a backup tree from real directories and checks what each load leaves
 * behind. A test creates the entries, puts saved paths into the controller, loads a folder with a
 * given tick state, then reads the node's children, the map from tree path to node, what remains
 * in the saved set, and the calls recorded by the outline. Saved paths go in before the load,
 * because a load takes the ones it matches out of the set. Listing runs beside the test's own
 * thread, so results are waited for by turning the event loop, and a load that must be caught
 * midway is held in the load hook by a gate.
 */
#include "EventLoopWait.h"
#include "HomeUnderHomes.h"
#include "LoadingTestSupport.h"
#include "MountTableFixture.h"

#include "backupset/NetworkSystemController.h"
#include "foundation/config/OVSupportFileManager.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class LazyLoading : public LoadingFixture {};

// Takes the last path component of each node in list order, so an expected listing can be written
// as bare names. The order is kept because several tests check sorting through it.
QStringList names(const QList<TreeViewNodePtr> &nodes)
{
    QStringList out;
    for (const TreeViewNodePtr &node : nodes)
        out << node->relativePath().section(QLatin1Char('/'), -1);
    return out;
}

TEST_F(LazyLoading, ChildrenTakeTheirStateFromTheSavedSetAndTheHistoryList)
{
    // Docs2 begins with the name of Docs, whose file is saved, to show that a saved path counts
    // for a folder only where a slash follows the folder's name. The hidden file must not turn up
    // in the listing.
    const QString f = makeFolder(QStringLiteral("f"));
    makeFolder(QStringLiteral("f/Docs"));
    makeFile(QStringLiteral("f/Docs/a.txt"));
    makeFolder(QStringLiteral("f/Docs2"));
    makeFile(QStringLiteral("f/file.txt"));
    makeFile(QStringLiteral("f/.hidden"));
    makeFolder(QStringLiteral("f/Photos"));
    const QString tf = treePath(f);
    // The history list is written before the load, under f as it is on disk, while the saved set
    // below uses the tree path tf. Its three entries differ: a file directly in the folder, a path
    // two levels down in a folder that does not exist, and a path below Photos.lib, a name that
    // continues that of the real folder Photos and is expected to add no row.
    QDir().mkpath(QFileInfo(file(82)).path());
    platform::PropertyList::write(
        file(82), QVariantMap{{f + QStringLiteral("/gone.txt"), QVariantMap{{QStringLiteral("IsFile"), QStringLiteral("1")}}},
                              {f + QStringLiteral("/Missing/sub/x.txt"), QVariantMap()},
                              {f + QStringLiteral("/Photos.lib/y.txt"), QVariantMap()}});
    controller.mController().setMBackupSet({tf + QStringLiteral("/Docs/a.txt"), tf + QStringLiteral("/file.txt")});

    const TreeViewNodePtr folder = loadFolder(tf, 0);

    const QList<TreeViewNodePtr> children = folder->childList();
    // Folders first, each group by name.
    ASSERT_EQ(names(children).join(QLatin1Char(',')), QStringLiteral("Docs,Docs2,Missing,Photos,file.txt,gone.txt"));
    const auto child = [&](const QString &name) { return controller.mController().mMapTable().value(tf + '/' + name); };
    // The state follows from the saved set: Docs is mixed (-1) because Docs/a.txt lies below it,
    // Docs2 is off (0) because nothing saved is at or below it, and file.txt is on (1) because its
    // own path is saved.
    EXPECT_EQ(child(QStringLiteral("Docs"))->checkState(), -1);
    EXPECT_EQ(child(QStringLiteral("Docs2"))->checkState(), 0);
    EXPECT_EQ(child(QStringLiteral("file.txt"))->checkState(), 1);
    EXPECT_TRUE(child(QStringLiteral("file.txt"))->isAFile());
    EXPECT_FALSE(child(QStringLiteral("Docs"))->isAFile());
    // The matched path left the saved set; the one below Docs waits for Docs.
    EXPECT_EQ(controller.mController().mBackupSet(), SavedPathSet({tf + QStringLiteral("/Docs/a.txt")}));
    // An entry known only from the history list still gets a ticked row, although nothing on disk
    // has that name. Its IsFile value of "1" makes it a file.
    const TreeViewNodePtr gone = child(QStringLiteral("gone.txt"));
    EXPECT_TRUE(gone->isHistorySet());
    EXPECT_TRUE(gone->isAFile());
    EXPECT_EQ(gone->checkState(), 1);
    // Of the history path Missing/sub/x.txt only the first component below the loaded folder
    // becomes a row. It is a folder, already marked expanded, and the full path gets no node in
    // the map.
    const TreeViewNodePtr missing = child(QStringLiteral("Missing"));
    EXPECT_TRUE(missing->isHistorySet());
    EXPECT_TRUE(missing->isExpanded());
    EXPECT_FALSE(missing->isAFile());
    EXPECT_FALSE(controller.mController().mMapTable().contains(tf + QStringLiteral("/Missing/sub/x.txt")));
    EXPECT_TRUE(folder->isExpanded());
    EXPECT_EQ(controller.isThreadRunning(), 0);
    // The whole load asks for one reload, however many children it adds.
    EXPECT_EQ(outline.reloads, 1);
}

TEST_F(LazyLoading, EachListedEntryShowsItsSizeInTheOutlinesUnits)
{
    const QString f = makeFolder(QStringLiteral("sizes"));
    makeFolder(QStringLiteral("sizes/folder"));
    // The units are powers of 1000, not 1024: 999 still reads in bytes, 1000 turns into 1.00 KB,
    // and 2500000 is 2.5 times 1000 squared, so 2.50 MB.
    const QList<std::pair<qint64, QString>> files = {{0, QStringLiteral("0 bytes")},
                                                     {999, QStringLiteral("999 bytes")},
                                                     {1000, QStringLiteral("1.00 KB")},
                                                     {1505, QStringLiteral("1.50 KB")},
                                                     {2500000, QStringLiteral("2.50 MB")}};
    for (const auto &[bytes, text] : files) {
        QFile out(f + QStringLiteral("/f%1").arg(bytes));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Setting the length is enough, since the size expected below is the file's length; no
        // content has to be written, even for the largest file.
        ASSERT_TRUE(out.resize(bytes));
    }

    const QString tf = treePath(f);
    loadFolder(tf, 0);

    // A missing node answers "(none)", so that the comparison fails with a readable text instead
    // of going through a null pointer.
    const auto size = [&](const QString &name) {
        const TreeViewNodePtr node = controller.mController().mMapTable().value(tf + '/' + name);
        return node ? controller.objectValueForColumn(QStringLiteral("Size"), node).toString() : QStringLiteral("(none)");
    };
    for (const auto &[bytes, text] : files) {
        EXPECT_EQ(size(QStringLiteral("f%1").arg(bytes)), text) << bytes;
        EXPECT_EQ(controller.mController().mMapTable().value(tf + QStringLiteral("/f%1").arg(bytes))->mSize(), bytes);
    }
    // A folder shows a dash in place of a size.
    EXPECT_EQ(size(QStringLiteral("folder")), QStringLiteral("-"));
}

TEST_F(LazyLoading, ParentsInheritOnOrOffAndNothingBelowStopsTheSavedSetTest)
{
    const QString f = makeFolder(QStringLiteral("g"));
    makeFolder(QStringLiteral("g/a"));
    makeFolder(QStringLiteral("g/b"));
    const QString tf = treePath(f);
    // The saved path ends in the same name as the child g/b but lies in another folder. Were paths
    // matched by name alone, g/b would come out ticked and this path would leave the set.
    const QString elsewhere = treePath(root() + QStringLiteral("/other/b"));
    controller.mController().setMBackupSet({elsewhere});
    struct Case {
        const char *name;
        qint64 folderState;
        qint64 childState;
    };
    // Only a fully ticked folder hands its state down. A mixed one (-1) gives its children 0,
    // because their ticks have to come from the saved set, and nothing saved lies below this
    // folder.
    for (const Case &c : {Case{"checked", 1, 1}, Case{"mixed", -1, 0}, Case{"unchecked", 0, 0}}) {
        SCOPED_TRACE(c.name);
        const TreeViewNodePtr folder = loadFolder(tf, c.folderState);
        for (const TreeViewNodePtr &node : folder->childList())
            EXPECT_EQ(node->checkState(), c.childState);
    }
    // Checked after all three loads: a load leaves alone the saved paths that are not its own
    // children.
    EXPECT_EQ(controller.mController().mBackupSet(), SavedPathSet({elsewhere}));
}

// Names alike up to a character that sorts next to "/" take only their own
// saved paths; names out of ASCII sort without case as the ASCII ones do.
TEST_F(LazyLoading, EntriesSortWithoutCaseAndTakeOnlyTheirOwnSavedPaths)
{
    const QString f = makeFolder(QStringLiteral("h"));
    // In character order "!" (0x21) comes before "/" (0x2F) and "0" (0x30) after it. The saved
    // path a/deep/x therefore sorts between the siblings a! and a0, which is where a search by
    // neighbouring paths could give it to the wrong entry.
    for (const char *folder : {"a", "a!", "A b", "a0", "ab"})
        makeFolder(QStringLiteral("h/") + QString::fromUtf8(folder));
    for (const QString &name : {QStringLiteral("\u00e9mile2.txt"), QStringLiteral("Zeta.txt"),
                                QStringLiteral("\u00c9mile.txt"), QStringLiteral("alpha.txt"),
                                QStringLiteral("\u00e9clair.txt")})
        makeFile(QStringLiteral("h/") + name);
    const QString tf = treePath(f);
    controller.mController().setMBackupSet(
        {tf + QStringLiteral("/a/deep/x"), tf + QStringLiteral("/a0"), tf + QStringLiteral("/ab/y")});

    const TreeViewNodePtr folder = loadFolder(tf, 0);

    EXPECT_EQ(names(folder->childList()).join(QLatin1Char(',')),
              QStringLiteral("a,A b,a!,a0,ab,alpha.txt,Zeta.txt,\u00e9clair.txt,\u00c9mile.txt,\u00e9mile2.txt"));
    const auto state = [&](const char *name) {
        return controller.mController().mMapTable().value(tf + QLatin1Char('/') + QString::fromUtf8(name))->checkState();
    };
    // Each state comes from one saved path at most: a is mixed through a/deep/x, ab through ab/y,
    // and a0 is on because it is saved itself. A b and a! stay off although they sort next to a.
    EXPECT_EQ(state("a"), -1);
    EXPECT_EQ(state("A b"), 0);
    EXPECT_EQ(state("a!"), 0);
    EXPECT_EQ(state("a0"), 1);
    EXPECT_EQ(state("ab"), -1);
    EXPECT_EQ(state("alpha.txt"), 0);
    // Only a0 was matched exactly, so only it left the set. The two deeper paths stay until the
    // folders above them are loaded.
    EXPECT_EQ(controller.mController().mBackupSet(),
              SavedPathSet({tf + QStringLiteral("/a/deep/x"), tf + QStringLiteral("/ab/y")}));
}

TEST_F(LazyLoading, EveryFiveThousandShownEntriesPause)
{
    const QString f = makeFolder(QStringLiteral("many"));
    // The numbers tell shown entries from hidden ones: 12000 shown entries make two full groups of
    // 5000, whereas counting the 3000 hidden ones too would give 15000 and a third pause.
    for (int i = 0; i < 12000; ++i)
        makeFile(QStringLiteral("many/f%1").arg(i));
    for (int i = 0; i < 3000; ++i)
        makeFile(QStringLiteral("many/.h%1").arg(i));
    // Atomic because the pause is called from the loading side while the test's thread waits.
    std::atomic<int> pauses{0};
    controller.setPacingPause([&] { ++pauses; });
    const TreeViewNodePtr folder = loadFolder(treePath(f), 0);
    EXPECT_EQ(pauses.load(), 2);
    EXPECT_EQ(folder->numberOfChildren(), 12000);
}

TEST_F(LazyLoading, ASingleCheckedEntryChecksTheFolderAndItsOnlyChildAncestors)
{
    const QString f = makeFolder(QStringLiteral("one"));
    makeFile(QStringLiteral("one/only.txt"));
    const QString tf = treePath(f);
    controller.mController().setMBackupSet({tf + QStringLiteral("/only.txt")});
    // The folder is loaded as mixed and has to end as ticked: its one child takes the saved tick,
    // so nothing in it is left unticked, and the same then holds for the parent.
    const TreeViewNodePtr folder = loadFolder(tf, -1);
    EXPECT_EQ(folder->checkState(), 1);
    // The folder is its parent's only child in the fixture.
    EXPECT_EQ(folder->parent()->checkState(), 1);
}

TEST_F(LazyLoading, ACancelledLoadKeepsThePlaceholderAndReloadsNothing)
{
    const QString f = makeFolder(QStringLiteral("c"));
    makeFile(QStringLiteral("c/x"));
    Gate gate;
    // The hook blocks the load inside the gate, which leaves the test's thread free to act while
    // the load is under way.
    controller.setLoadHook([&](const QString &) { gate.hold(); });
    const TreeViewNodePtr folder = startLoad(treePath(f), 0);
    // Without this wait the cancel flag could be set before the load had reached the hook, and the
    // test would no longer cover a cancel in the middle of a load.
    ASSERT_TRUE(waitForCondition([&] { return gate.held(); }));
    controller.setmCancelOperation(true);
    gate.release();
    ASSERT_TRUE(waitForCondition([&] { return controller.isThreadRunning() == 0; }));
    // A reload queued by any load would reach the outline before this one.
    controller.setmCancelOperation(false);
    // The hook and the cancel flag are both cleared before the next load, which has to run to its
    // end without being held.
    controller.setLoadHook({});
    const TreeViewNodePtr other = loadFolder(treePath(makeFolder(QStringLiteral("d"))), 0);
    // The cancelled folder still holds just its placeholder, so it can be told from a folder that
    // was listed and found empty. The single reload belongs to the second load.
    EXPECT_EQ(folder->childList(), QList<TreeViewNodePtr>({controller.mController().mDummyNode()}));
    EXPECT_EQ(outline.reloads, 1);
}

TEST_F(LazyLoading, ARootRefusedWithPermissionDeniedShowsTheStartupDiskAlone)
{
    // The error text decides the outcome: a refusal for lack of permission falls back to the
    // startup disk, while the input/output error further down leaves the root empty.
    refuseListing = QStringLiteral("Permission denied");
    controller.refreshLocalView();
    // A refresh replaces the root item, so the root has to be fetched after it. A pointer kept
    // from before would belong to the discarded tree.
    const TreeViewNodePtr root = controller.mController().mRootItem();
    root->children();
    root->appendChild(controller.mController().mDummyNode());
    controller.fetchchildrenForItem(root);
    ASSERT_TRUE(waitForCondition([&] { return outline.reloads > 0; }));
    EXPECT_EQ(names(root->childList()), QStringList({QStringLiteral("Disk")}));

    refuseListing = QStringLiteral("Input/output error");
    controller.refreshLocalView();
    const TreeViewNodePtr newRoot = controller.mController().mRootItem();
    newRoot->children();
    controller.fetchchildrenForItem(newRoot);
    // The reload arrives even though the listing failed, which makes it possible to wait for the
    // end of a failed load.
    ASSERT_TRUE(waitForCondition([&] { return outline.reloads > 1; }));
    EXPECT_TRUE(newRoot->childList().isEmpty());
}

TEST_F(LazyLoading, RefreshNeverWaitsAndDropsWhatAnOlderTreeLoads)
{
    const QString f = makeFolder(QStringLiteral("slow"));
    makeFile(QStringLiteral("slow/x"));
    Gate gate;
    // Holds the one folder by its name, so that the loads of the new roots pass through the hook
    // freely.
    controller.setLoadHook([&](const QString &folder) {
        if (folder.endsWith(QLatin1String("/slow")))
            gate.hold();
    });
    const TreeViewNodePtr folder = startLoad(treePath(f), 0);
    ASSERT_TRUE(waitForCondition([&] { return gate.held(); }));
    // Requests the children of whichever root is current at the time of the call and returns that
    // root, since each refresh puts a new one in place.
    const auto askForRoot = [&] {
        const TreeViewNodePtr root = controller.mController().mRootItem();
        root->children();
        root->appendChild(controller.mController().mDummyNode());
        controller.fetchchildrenForItem(root);
        return root;
    };

    controller.refreshLocalView(); // returns while the old load is held
    EXPECT_EQ(outline.resets, 1);
    EXPECT_FALSE(controller.mController().mMapTable().contains(treePath(f)));
    // The first new root waits for the held load; a second refresh throws
    // it away while it waits.
    const TreeViewNodePtr firstRoot = askForRoot();
    controller.refreshLocalView();
    const TreeViewNodePtr root = askForRoot();
    ASSERT_NE(root, firstRoot);
    gate.release();
    ASSERT_TRUE(waitForCondition([&] { return outline.reloads > 0; }));
    // The old load's nodes never enter the new map.
    EXPECT_FALSE(controller.mController().mMapTable().contains(treePath(f) + QStringLiteral("/x")));
    // The held folder belongs to the discarded tree. Its load ran on after the release, but the
    // result was dropped and the placeholder is still there.
    EXPECT_EQ(folder->childList(), QList<TreeViewNodePtr>({controller.mController().mDummyNode()}));
    EXPECT_TRUE(names(root->childList()).contains(QStringLiteral("Disk")));
    // The root thrown away while waiting was given a placeholder by askForRoot, yet ends with no
    // children at all, neither that placeholder nor a listing.
    EXPECT_TRUE(firstRoot->childList().isEmpty());
    // Dropped loads must still be counted down, or the controller would go on reporting a running
    // thread.
    EXPECT_TRUE(waitForCondition([&] { return controller.isThreadRunning() == 0; }));
}

TEST_F(LazyLoading, ASecondLoadOfAFolderStillLoadingKeepsItsSavedTicks)
{
    // A listing takes the paths it matches out of the saved set. A second listing of the same
    // folder would then no longer find kept.txt there and would replace the ticked row with an
    // unticked one.
    const QString f = makeFolder(QStringLiteral("twice"));
    makeFile(QStringLiteral("twice/kept.txt"));
    makeFile(QStringLiteral("twice/other.txt"));
    const QString tf = treePath(f);
    const QString kept = tf + QStringLiteral("/kept.txt");
    struct Case {
        const char *name;
        std::function<void(const TreeViewNodePtr &)> again;
    };
    const QList<Case> cases = {
        {"refresh of the folder", [&](const TreeViewNodePtr &folder) { controller.refreshNode(folder); }},
        {"a second request", [&](const TreeViewNodePtr &folder) { controller.fetchchildrenForItem(folder); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, because the load of the case before has used the path up.
        controller.mController().setMBackupSet({kept});
        Gate gate;
        std::atomic<int> listings{0};
        controller.setLoadHook([&](const QString &folder) {
            // Only the first listing of the folder is held. A second one would run straight
            // through and finish ahead of it, and the counter would show that it took place.
            if (folder == tf && ++listings == 1)
                gate.hold();
        });
        const TreeViewNodePtr folder = startLoad(tf, -1);
        ASSERT_TRUE(waitForCondition([&] { return gate.held(); }));
        c.again(folder);
        // Any second load ends before the first goes on.
        ASSERT_TRUE(waitForCondition([&] { return controller.isThreadRunning() == 1; }));
        gate.release();
        ASSERT_TRUE(waitForCondition([&] {
            return controller.isThreadRunning() == 0 && folder->childList().size() == 2;
        }));
        // Delivers what is still queued for this thread, so that a late second result would be in
        // place before the checks.
        QCoreApplication::processEvents();
        controller.setLoadHook({});
        const TreeViewNodePtr node = controller.mController().mMapTable().value(kept);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->checkState(), 1);
        // The node in the map and the one in the folder's list have to be the same object; a
        // repeated load could leave the map pointing at a node that is no longer shown.
        EXPECT_TRUE(folder->childList().contains(node));
        // The masked set is looked up with f, the path on disk, not with the tree path that the
        // saved set uses.
        EXPECT_TRUE(controller.mController().getMaskedBackupSet().contains(f + QStringLiteral("/kept.txt")));
        EXPECT_EQ(listings.load(), 1);
    }
}

TEST_F(LazyLoading, TheWorkerOpensMixedFoldersBelowAnExpandedOneExceptInsideTheHomeFolders)
{
    const QString home = QDir::homePath();
    QDir().mkpath(home + QStringLiteral("/Documents/in/deep"));
    QDir().mkpath(home + QStringLiteral("/Projects/in/deep"));
    const QString homeTree = treePath(home);
    const QString startup = platform::StartupVolume::path();
    // loaded is a path relative to the home folder, expanded is the tree path reported as opened
    // by the user, and opened lists the rows the worker is expected to expand in turn.
    struct Case {
        const char *name;
        QString loaded;
        QString expanded;
        QStringList opened;
    };
    // Each case saves in/deep below the loaded folder, which makes "in" mixed and a candidate for
    // opening. Below Documents it is opened only when Documents itself is expanded; an expanded
    // home folder or startup disk above it is not enough. Projects, an ordinary folder, needs no
    // more than the expanded home.
    const QList<Case> cases = {
        {"home folder expanded, Documents loaded", QStringLiteral("/Documents"), homeTree, {}},
        {"startup disk expanded, Documents loaded", QStringLiteral("/Documents"), startup, {}},
        {"Documents expanded itself", QStringLiteral("/Documents"), homeTree + QStringLiteral("/Documents"),
         {homeTree + QStringLiteral("/Documents/in")}},
        {"home folder expanded, another folder loaded", QStringLiteral("/Projects"), homeTree,
         {homeTree + QStringLiteral("/Projects/in")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outline.expanded.clear();
        controller.mController().setMBackupSet({homeTree + c.loaded + QStringLiteral("/in/deep")});
        controller.setMExpandItem({c.expanded});
        loadFolder(homeTree + c.loaded, -1);
        // The worker must have finished before the reload is queued, or its requests to expand
        // could arrive after the checks.
        controller.waitForSerialQueue();
        // The worker's requests reach the main thread before this reload.
        controller.reloadData();
        // The count is taken before the event loop turns again, so the rise waited for is that of
        // the reload just queued.
        const int reloads = outline.reloads;
        ASSERT_TRUE(waitForCondition([&] { return outline.reloads > reloads; }));
        EXPECT_EQ(outline.expanded, c.opened);
    }
}

// The standard folders stand at the top; "Library" is none here and stays
// in the home's list.
TEST_F(LazyLoading, TheHomeFolderListsItsStandardFoldersOnlyInTheMap)
{
    const QString home = QDir::homePath();
    for (const char *name : {"Desktop", "Library", "Music", "Documents", "Pictures", "Projects"})
        QDir().mkpath(home + QLatin1Char('/') + QLatin1String(name));
    const QString homeTree = treePath(home);
    const TreeViewNodePtr folder = loadFolder(homeTree, 0);
    // Desktop, Music, Documents and Pictures exist on disk but are left out of the home's
    // children, while the map still holds them, so a lookup by path finds them.
    EXPECT_EQ(names(folder->childList()), QStringList({QStringLiteral("Library"), QStringLiteral("Projects")}));
    for (const char *name : {"Desktop", "Library", "Music", "Documents", "Pictures"})
        EXPECT_TRUE(controller.mController().mMapTable().contains(homeTree + QLatin1Char('/') + QLatin1String(name)));
}

TEST_F(LazyLoading, TheNetworkTreeListsOnlyDrivesAndNothingWithoutAny)
{
    MountTableFixture table(env.root() + QStringLiteral("/fixture"));
    // The only mount is a local disk, so at first there is no network drive to list. A change to
    // the table counts only once install() is called, which is why it is called again after the
    // share is added.
    table.addDisk(QStringLiteral("/"), QStringLiteral("ext4"), MountTableFixture::Bus::Nvme, false);
    table.install();
    const QString share = env.mountRoot() + QStringLiteral("/Share");
    QDir().mkpath(share + QStringLiteral("/reports"));
    // Plain is a directory beside the share without a mount of its own, and must not be taken for
    // a drive.
    QDir().mkpath(env.mountRoot() + QStringLiteral("/Plain"));
    NetworkSystemController network;
    RecordingOutline networkOutline;
    network.setOwner(&owner);
    network.setOutline(&networkOutline);
    // Asking for the child count of a null item, which stands for the root, is what starts the
    // listing. The wait also ends at once if no load was started, as in the first call.
    const auto loadRoot = [&] {
        network.RefreshWithinitialize();
        const TreeViewNodePtr root = network.mController().mRootItem();
        network.numberOfChildrenOfItem(nullptr);
        EXPECT_TRUE(waitForCondition([&] { return network.isThreadRunning() == 0; }));
        return root;
    };

    // No drive and no saved path: the root is never listed.
    const TreeViewNodePtr unlisted = loadRoot();
    EXPECT_EQ(unlisted->childList(), QList<TreeViewNodePtr>({network.mController().mDummyNode()}));

    table.addNetwork(share, QStringLiteral("cifs"), QStringLiteral("//nas/share"));
    table.install();
    network.RefreshWithoutinitialize();
    const TreeViewNodePtr root = loadRoot();
    ASSERT_TRUE(waitForCondition([&] { return networkOutline.reloads > 0; }));
    EXPECT_EQ(names(root->childList()), QStringList({QStringLiteral("Share")}));
    const TreeViewNodePtr shareNode = root->childAtIndex(0);
    // Read before the request, so that the next reload can only be counted for the share's own
    // load.
    const int reloads = networkOutline.reloads;
    shareNode->children();
    shareNode->appendChild(network.mController().mDummyNode());
    network.fetchchildrenForItem(shareNode);
    ASSERT_TRUE(waitForCondition([&] { return networkOutline.reloads > reloads; }));
    EXPECT_EQ(names(shareNode->childList()), QStringList({QStringLiteral("reports")}));
}

TEST_F(LazyLoading, AHomeUnderHomesStaysInTheTree)
{
    HomeUnderHomes home;
    ASSERT_TRUE(home.isValid());
    // The default lists are taken again, for this home.
    controller.RefreshWithinitialize();
    // The path is followed one level at a time: the startup disk has to list "home", and /home in
    // turn has to list the folder of this home.
    const TreeViewNodePtr disk = loadFolder(platform::StartupVolume::path(), 0);
    const QStringList top = names(disk->childList());
    EXPECT_TRUE(top.contains(QStringLiteral("home"))) << top.join(QLatin1Char(' ')).toStdString();
    const TreeViewNodePtr homes = loadFolder(treePath(QStringLiteral("/home")), 0);
    EXPECT_TRUE(names(homes->childList()).contains(QFileInfo(home.path()).fileName()));
}

// A folder named in Latin-1 (as a disk written by an older system names it)
// shows under a name decoded as well as it can be; opened, it lists what it
// holds, read by the folder's own bytes, and so does a folder below it.
TEST_F(LazyLoading, AFolderWhoseNameIsNotTextListsItsEntries)
{
    // The byte 0xE9 is an accented e in Latin-1 but not valid UTF-8 here. The entries are made
    // with system calls on raw bytes, because a QString could not carry such a name to the disk
    // unchanged.
    const QByteArray cafe = QFile::encodeName(QDir::homePath()) + "/Caf\xe9";
    ASSERT_EQ(::mkdir(cafe.constData(), 0700), 0);
    ASSERT_EQ(::mkdir((cafe + "/inner").constData(), 0700), 0);
    ASSERT_EQ(::mkdir((cafe + "/M\xfcnchen").constData(), 0700), 0);
    for (const QByteArray &file : {cafe + "/notes.txt", cafe + "/M\xfcnchen/deep.txt"}) {
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // Three bytes, so that the size read back below shows that the file itself was reached.
        ASSERT_EQ(::write(fd, "abc", 3), 3);
        ::close(fd);
    }
    const auto childNamed = [](const TreeViewNodePtr &folder, const QString &name) {
        for (const TreeViewNodePtr &child : folder->childList()) {
            if (child->relativePath().section(QLatin1Char('/'), -1) == name)
                return child;
        }
        return TreeViewNodePtr();
    };
    // Opens a listed folder as the outline does and waits for its entries.
    const auto open = [this](const TreeViewNodePtr &folder) {
        const int before = outline.reloads;
        folder->children();
        // The placeholder is put in place as the only child, and the listing then replaces it.
        folder->setChildren({controller.mController().mDummyNode()});
        controller.fetchchildrenForItem(folder);
        EXPECT_TRUE(waitForCondition([&] { return outline.reloads > before; }));
    };

    const TreeViewNodePtr home = loadFolder(treePath(QDir::homePath()), 0);
    // The undecodable byte is shown as U+FFFD. No folder of that displayed name exists on disk, so
    // a load that went by the shown path would find nothing.
    const TreeViewNodePtr shown = childNamed(home, QStringLiteral("Caf\uFFFD"));
    ASSERT_TRUE(shown) << names(home->childList()).join(QLatin1Char(' ')).toStdString();
    ASSERT_FALSE(shown->isAFile());
    open(shown);
    EXPECT_EQ(names(shown->childList()),
              QStringList({QStringLiteral("inner"), QStringLiteral("M\uFFFDnchen"), QStringLiteral("notes.txt")}));
    const TreeViewNodePtr notes = childNamed(shown, QStringLiteral("notes.txt"));
    ASSERT_TRUE(notes);
    EXPECT_TRUE(notes->isAFile());
    EXPECT_EQ(notes->mSize(), 3);
    EXPECT_FALSE(childNamed(shown, QStringLiteral("inner"))->isAFile());

    // Here both the folder and its parent have names that are not text, so the raw bytes have to
    // be carried down from level to level for deep.txt to be found.
    const TreeViewNodePtr below = childNamed(shown, QStringLiteral("M\uFFFDnchen"));
    ASSERT_TRUE(below);
    open(below);
    EXPECT_EQ(names(below->childList()), QStringList{QStringLiteral("deep.txt")});
}

} // namespace
