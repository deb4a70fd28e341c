/*
 * Drives the file-system and network tree controllers through menus, refreshes, reloads, Time
 * Machine lists, folder sizes and volume changes, against temporary folders, a substitute mount
 * table and a counting owner. A typical test makes files, loads their parent so that rows exist,
 * acts on the controller, then compares three places that must agree: the rows, the saved-path set
 * in memory and the property lists on disk. Loads and session notices finish later, so their
 * results are awaited through waitForCondition, while a Gate in the load hook freezes a load
 * halfway for inspection. The account type is shared state outside the controllers and is put back
 * around each test.
 */
#include "EventLoopWait.h"
#include "LoadingTestSupport.h"
#include "MountTableFixture.h"
#include "ServiceTestFiles.h"

#include "backupset/NetworkSystemController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityFiles.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/MountRoot.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"

#include <QStorageInfo>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Stands in for the controllers' owner. It counts the requests to separate network paths instead
// of carrying them out, and answers the backup questions from plain flags that a test can set
// beforehand.
struct VolumeOwner : LoadingOwner {
    int separations = 0;
    bool running = false;
    bool enumerating = false;
    void seprateNetworkDriveData() override { ++separations; }
    bool mBackupRunning() const override { return running; }
    bool isBackupsetEnumerationInProgress() const override { return enumerating; }
};

// Adds the counting owner, a fixed user name and a known account type to the loading fixture, so
// that tests start from a standard account.
class TreeVolumesAndMenu : public LoadingFixture {
protected:
    void SetUp() override
    {
        LoadingFixture::SetUp();
        // The account type is set through HCUtility and not on the controller, so it would carry
        // over from one test to the next. It is therefore reset here and again in TearDown.
        HCUtility::setUserTypeWithDedupState(false);
        controller.setOwner(&volumeOwner);
        controller.setMUserName(QStringLiteral("alice"));
        // Several tests write this list directly, before the controller has saved anything, so its
        // folder has to exist first.
        QDir().mkpath(QFileInfo(file(20)).path());
    }
    void TearDown() override
    {
        HCUtility::setUserTypeWithDedupState(false);
        LoadingFixture::TearDown();
    }
    // Looks a row up in the map by its path below the test root, converted to the tree's own
    // spelling. The result is null when no such row is registered, which tests use both to fetch
    // rows and to prove that rows are gone.
    TreeViewNodePtr node(const QString &relative)
    {
        return controller.mController().mMapTable().value(treePath(root() + QLatin1Char('/') + relative));
    }

    VolumeOwner volumeOwner;
};

TEST_F(TreeVolumesAndMenu, MenuTitlesAndEnablingFollowTheRowAndTheAccount)
{
    makeFolder(QStringLiteral("m/folder"));
    makeFile(QStringLiteral("m/file.txt"));
    // Rows come from loading the parent folder; without this the lookups in the loop would give
    // null.
    loadFolder(treePath(root() + QStringLiteral("/m")), 0);
    struct Case {
        const char *name;
        QString row;
        bool excluded;
        bool running;
        bool dedup;
        QString title; // empty: the item stays as it is
        bool enabled;
    };
    // The cases vary one thing at a time around the plain folder and file. An excluded row turns
    // the wording round, a running backup keeps the title but disables the item, and a
    // deduplicated account yields no item.
    const QList<Case> cases = {
        {"folder", "folder", false, false, false, "Exclude this folder from backup", true},
        {"file", "file.txt", false, false, false, "Exclude this file from backup", true},
        {"excluded folder", "folder", true, false, false, "Remove this folder from exclude", true},
        {"excluded file during a backup", "file.txt", true, true, false, "Remove this file from exclude", false},
        {"deduplicated account", "folder", false, false, true, QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HCUtility::setUserTypeWithDedupState(c.dedup);
        volumeOwner.running = c.running;
        const TreeViewNodePtr row = node(QStringLiteral("m/") + c.row);
        ASSERT_TRUE(row);
        // The cases share two rows, so the flag is written each time. The folder row, for example,
        // is excluded in the third case and must be cleared again for the fifth.
        row->setIsExcluded(c.excluded);
        const auto item = controller.menuNeedsUpdate(QString(), row);
        // An empty expected title means that no item may come back. A mismatch ends the test here.
        ASSERT_EQ(item.has_value(), !c.title.isEmpty());
        if (item) {
            EXPECT_EQ(item->title, c.title);
            EXPECT_EQ(item->enabled, c.enabled);
        }
    }
    EXPECT_FALSE(controller.menuNeedsUpdate(QStringLiteral("LocalMenu"), node(QStringLiteral("m/folder"))));
    using Item = BackupSetFileController::MenuItem;
    // Refresh applies to a folder or to no row at all, but not to a file, whereas Exclude needs a
    // row.
    EXPECT_FALSE(controller.validateMenuItem(Item::Refresh, node(QStringLiteral("m/file.txt")), true));
    EXPECT_TRUE(controller.validateMenuItem(Item::Refresh, node(QStringLiteral("m/folder")), true));
    EXPECT_TRUE(controller.validateMenuItem(Item::Refresh, nullptr, true));
    EXPECT_FALSE(controller.validateMenuItem(Item::Exclude, nullptr, true));
    // Starts as true so that the false seen afterwards must have been written by the call.
    bool visible = true;
    EXPECT_FALSE(controller.validateMenuItem(Item::Refresh, nullptr, false, &visible));
    EXPECT_FALSE(visible);
}

TEST_F(TreeVolumesAndMenu, RefreshingAFolderKeepsACheckedGrandchildAndSparesASiblingNamedWithAWildcard)
{
    makeFolder(QStringLiteral("r/a/sub/deep"));
    // The star is a literal part of this folder's name. Read as a pattern, a* would also match a,
    // and as bare text its path begins with the path of a, so careless matching in either
    // direction would mix up the two subtrees.
    makeFolder(QStringLiteral("r/a*/other"));
    const TreeViewNodePtr r = loadFolder(treePath(root() + QStringLiteral("/r")), 0);
    const TreeViewNodePtr a = node(QStringLiteral("r/a"));
    const TreeViewNodePtr star = node(QStringLiteral("r/a*"));
    ASSERT_TRUE(a && star);
    // Open both as the outline would, then tick a grandchild.
    for (const TreeViewNodePtr &folder : {a, star}) {
        // Taken before the fetch, so that the wait sees this folder's reload and not an earlier
        // one.
        const int reloads = outline.reloads;
        folder->children();
        // The dummy row is the placeholder child of a folder whose listing is still to come; the
        // held refresh further down expects to find it again.
        folder->appendChild(controller.mController().mDummyNode());
        controller.fetchchildrenForItem(folder);
        ASSERT_TRUE(waitForCondition([&] { return outline.reloads > reloads; }));
    }
    // One tick goes into each subtree: the first must survive its row being replaced, the second
    // must not be touched at all.
    node(QStringLiteral("r/a/sub"))->setCheckBoxState(1);
    node(QStringLiteral("r/a*/other"))->setCheckBoxState(1);

    Gate gate;
    const QString aPath = a->fullPath();
    // Only the load of a is held; other folders pass straight through the hook.
    controller.setLoadHook([&](const QString &folder) {
        if (folder == aPath)
            gate.hold();
    });
    const int reloads = outline.reloads;
    controller.refreshNode(a);
    ASSERT_TRUE(waitForCondition([&] { return gate.held(); }));
    // Held before listing: the old rows are gone, the tick is a saved path.
    EXPECT_FALSE(node(QStringLiteral("r/a/sub")));
    // While its row is missing, the tick lives on as a path in the saved set, from which the new
    // row can take it up again.
    EXPECT_TRUE(controller.mController().savedSetContains(aPath + QStringLiteral("/sub")));
    EXPECT_EQ(a->childList(), QList<TreeViewNodePtr>({controller.mController().mDummyNode()}));
    EXPECT_TRUE(node(QStringLiteral("r/a*/other"))); // the sibling's subtree stays
    gate.release();
    // Needs at least two further reloads: with the counter at 5 before the refresh, the wait ends
    // at 7, not at 6. Requiring no running load as well means that the new rows are complete
    // before they are checked.
    ASSERT_TRUE(waitForCondition([&] { return controller.isThreadRunning() == 0 && outline.reloads > reloads + 1; }));
    const TreeViewNodePtr sub = node(QStringLiteral("r/a/sub"));
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->checkState(), 1);
    // Once the row is back it carries the tick itself, and the path must have left the saved set,
    // so that the choice is not kept in two places.
    EXPECT_FALSE(controller.mController().savedSetContains(sub->fullPath()));
    EXPECT_EQ(node(QStringLiteral("r/a*/other"))->checkState(), 1);
    // The sibling was never refreshed, so its tick has no reason to appear as a saved path.
    EXPECT_FALSE(controller.mController().savedSetContains(r->fullPath() + QStringLiteral("/a*/other")));
}

TEST_F(TreeVolumesAndMenu, TheTimeMachineListHoldsEachCheckedFolderOnceAndEveryChangeIsAnnounced)
{
    // The announcements seen on the session bus, under a name of this test's
    // own; counted once a marker posted after them has come back.
    const QString notice = QStringLiteral("TimeMachineChanged-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Gives the controller a different name to announce under. The count then ignores notices that
    // other programs on the same session bus post under the usual name.
    env.setKey(QStringLiteral("MonitorTimeMachineFileBackup"), notice);
    QStringList seen;
    // Declared after the list it feeds, so it is destroyed first and ends the connection while the
    // list still exists.
    QObject context;
    QObject::connect(platform::DistributedNotificationCenter::defaultCenter(),
                     &platform::DistributedNotificationCenter::notificationPosted, &context,
                     [&seen](const QString &name) { seen << name; });
    int markers = 0;
    const auto notices = [&] {
        // Each call uses a fresh marker number. A repeated name would already be in the list, and
        // the wait would end before the newest notices had arrived.
        const QString marker = notice + QStringLiteral("-marker%1").arg(++markers);
        platform::DistributedNotificationCenter::post(marker);
        EXPECT_TRUE(waitForCondition([&] { return seen.contains(marker); }));
        // This is a running total since the start of the test, not the number since the last call.
        return int(seen.count(notice));
    };
    makeFolder(QStringLiteral("tm/Backups.backupdb"));
    loadFolder(treePath(root() + QStringLiteral("/tm")), 0);
    const TreeViewNodePtr backups = node(QStringLiteral("tm/Backups.backupdb"));
    ASSERT_TRUE(backups);
    const QString realPath = root() + QStringLiteral("/tm/Backups.backupdb");
    const QString list = controller.timeMachineListPath();
    ASSERT_FALSE(list.isEmpty());
    QDir().mkpath(QFileInfo(list).path());
    // Reads the file afresh on each call, so the checks see what is on disk and not what the
    // controller remembers.
    const auto entries = [&] {
        QStringList out;
        for (const QVariant &entry : platform::PropertyList::readArray(list))
            out << entry.toString();
        return out;
    };
    platform::PropertyList::write(list, QVariantList{realPath, QStringLiteral("/other/Backups.backupdb")});
    controller.toggleCheckBoxState(backups); // on: already listed, not added again
    EXPECT_EQ(backups->checkState(), 1);
    EXPECT_EQ(entries(), QStringList({realPath, QStringLiteral("/other/Backups.backupdb")}));
    // The duplicate sits on both sides of the foreign entry, so removing only the first match
    // would leave one behind.
    platform::PropertyList::write(list, QVariantList{realPath, QStringLiteral("/other/Backups.backupdb"), realPath});
    controller.toggleCheckBoxState(backups); // off: every copy goes
    EXPECT_EQ(entries(), QStringList({QStringLiteral("/other/Backups.backupdb")}));
    // A path that is on the list is taken off, which here leaves the list empty.
    controller.handleTimeMachinePath(QStringLiteral("/other/Backups.backupdb"));
    EXPECT_TRUE(entries().isEmpty());
    controller.handleTimeMachine(); // empty list: nothing, no notice
    // The three are the tick, the untick and the removed path.
    EXPECT_EQ(notices(), 3);
    // A plain folder is no Time Machine folder.
    makeFolder(QStringLiteral("tm/plain"));
    controller.handleTimeMachinePath(root() + QStringLiteral("/tm/plain"));
    controller.toggleCheckBoxState(backups);
    // Only the new tick adds to the total, taking it from 3 to 4; the plain folder adds nothing.
    EXPECT_EQ(notices(), 4);
    EXPECT_EQ(entries(), QStringList({realPath}));
}

TEST_F(TreeVolumesAndMenu, AnUnreadableTimeMachineListIsTracedAndNeverWrittenOver)
{
    // Prepared before the first failed read, so that the message looked for at the end has
    // somewhere to go.
    ServiceTestFiles::prepareTraceFolder();
    makeFolder(QStringLiteral("tm/Backups.backupdb"));
    loadFolder(treePath(root() + QStringLiteral("/tm")), 0);
    const TreeViewNodePtr backups = node(QStringLiteral("tm/Backups.backupdb"));
    ASSERT_TRUE(backups);
    const QString list = controller.timeMachineListPath();
    QDir().mkpath(QFileInfo(list).path());
    // Breaks off in the middle of a string element, so the text is not well-formed XML and cannot
    // be read as a list.
    const QByteArray torn = QByteArrayLiteral("<?xml version=\"1.0\"?><plist><array><string>/Vol");
    // Gives empty bytes if the file cannot be opened, so a deleted list fails the comparison just
    // as a rewritten one does.
    const auto bytes = [&] {
        QFile f(list);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // These are the ways of changing the list that the controller offers here. The first two are
    // the same call, so they depend on running in this order.
    const struct {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"tick", [&] { controller.toggleCheckBoxState(backups); }},
        {"untick", [&] { controller.toggleCheckBoxState(backups); }},
        {"removed path", [&] { controller.handleTimeMachinePath(root() + QStringLiteral("/tm/Backups.backupdb")); }},
        {"emptied", [&] { controller.handleTimeMachine(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(torn);
        // Closing flushes the buffered bytes, so the controller meets the torn file and not an
        // empty one.
        f.close();
        c.change();
        EXPECT_EQ(bytes(), torn);
    }
    // No value means unreadable, which must stay distinct from an empty list: treating the two
    // alike would let the next change replace the user's entries.
    EXPECT_FALSE(controller.readTimeMachineList().has_value());
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains(QStringLiteral("Could not read %1").arg(list)));
}

TEST_F(TreeVolumesAndMenu, FolderSizesAreMeasuredAndVolumesShowUsedBytesAtOnce)
{
    makeFolder(QStringLiteral("s/in"));
    QFile data(root() + QStringLiteral("/s/in/data.bin"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    // The data lies one level below the measured folder, so a total of 1500 bytes is reached only
    // if subfolders are counted.
    data.write(QByteArray(1500, 'x'));
    data.close();
    loadFolder(treePath(root()), 0);
    const TreeViewNodePtr folder = node(QStringLiteral("s"));
    ASSERT_TRUE(folder);
    controller.getFolderSize(folder);
    // The placeholder is set before the call returns; the measured size replaces it later, which
    // is why the next step waits.
    EXPECT_EQ(folder->fileSize(), QStringLiteral("Calculating..."));
    ASSERT_TRUE(waitForCondition([&] { return folder->fileSize() != QLatin1String("Calculating..."); }));
    EXPECT_EQ(folder->fileSize(), HCUtility::formatedFileSizeForOutlineView(QVariant(qulonglong(1500))));

    const TreeViewNodePtr disk = TreeViewNode::create(platform::StartupVolume::path(),
                                                      controller.mController().mRootItem(), 0, true, QStringLiteral("-"),
                                                      QString(), QVariant(), &controller.mController().mMapTable());
    controller.getFolderSize(disk);
    // Checked without waiting, because a volume's figure comes from the file system and needs no
    // walk through its folders.
    EXPECT_NE(disk->fileSize(), QStringLiteral("Calculating..."));

    // Used as the file system counts it: the blocks kept for root are free,
    // not used. Other programs write to the disk between the readings.
    const QStorageInfo startup(QStringLiteral("/"));
    const double used = double(startup.bytesTotal() - startup.bytesFree());
    // Allows 134,217,728 bytes of difference. This also has to absorb the rounding in the
    // displayed text, which is compared with the same limit below.
    const double slack = 128.0 * 1024 * 1024;
    EXPECT_NEAR(BackupSetFileController::usedBytesText(QStringLiteral("/")).toDouble(), used, slack);
    const QStringList shown = disk->fileSize().split(QLatin1Char(' '));
    // The units are decimal. A display of 100 GB is turned back into 100,000,000,000 bytes; with
    // steps of 1024 it would become about 107.4 billion, far outside the allowed difference.
    const QHash<QString, double> units{{"bytes", 1}, {"KB", 1e3}, {"MB", 1e6}, {"GB", 1e9}};
    // Both parts must be present before the unit is looked up by its position.
    ASSERT_EQ(shown.size(), 2) << disk->fileSize().toStdString();
    ASSERT_TRUE(units.contains(shown.at(1))) << disk->fileSize().toStdString();
    EXPECT_NEAR(shown.at(0).toDouble() * units.value(shown.at(1)), used, slack) << disk->fileSize().toStdString();
}

TEST_F(TreeVolumesAndMenu, AVolumeHoldingASavedPathSeparatesNetworkPathsOnDeduplicatedAccountsOnly)
{
    const QString volume = env.mountRoot() + QStringLiteral("/Share");
    // The two lists hold Share2/x and Share/docs. Only the second lies on the volume Share; the
    // first merely begins with the same letters.
    platform::PropertyList::write(file(20), QVariantList{volume + QStringLiteral("2/x")});
    platform::PropertyList::write(file(21), QVariantList{volume + QStringLiteral("/docs")});
    struct Case {
        const char *name;
        bool dedup;
        QString device;
        int separations;
    };
    // In the last case both saved paths start with the text of the device path ending in Sha, yet
    // neither lies below it as a folder, so nothing may be separated.
    const QList<Case> cases = {
        {"standard account", false, volume, 0},
        {"deduplicated, holds a saved path", true, volume, 1},
        {"deduplicated, only a longer name", true, env.mountRoot() + QStringLiteral("/Sha"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HCUtility::setUserTypeWithDedupState(c.dedup);
        // Cleared for each case, so the expected numbers do not build on one another.
        volumeOwner.separations = 0;
        controller.volumesChanged(c.device, false);
        EXPECT_EQ(volumeOwner.separations, c.separations);
    }
}

TEST_F(TreeVolumesAndMenu, TheNetworkTreeDropsAnUnmountedVolume)
{
    MountTableFixture table(env.root() + QStringLiteral("/fixture"));
    const QString share = env.mountRoot() + QStringLiteral("/Share");
    table.addNetwork(share, QStringLiteral("cifs"), QStringLiteral("//nas/share"));
    table.install();
    const QString docs = share + QStringLiteral("/docs");
    const QString elsewhere = env.mountRoot() + QStringLiteral("/Other/x");
    platform::PropertyList::write(file(21), QVariantList{docs, elsewhere});
    NetworkSystemController network;
    network.setOwner(&volumeOwner);
    network.RefreshWithinitialize();
    TreeViewController &tree = network.mController();
    // Narrows the set in memory to the unrelated path. If docs is in the set at the end, it was
    // put there from the ticked row when the volume was dropped.
    tree.setMBackupSet({elsewhere});
    const TreeViewNodePtr volumeNode = TreeViewNode::create(share, tree.mRootItem(), -1, true, QStringLiteral("-"),
                                                            QString(), QVariant(), &tree.mMapTable());
    tree.mRootItem()->children();
    tree.mRootItem()->setChildren({volumeNode});
    volumeNode->children();
    // The child is created in the ticked state, 1, which is the choice that must outlive its row.
    volumeNode->setChildren({TreeViewNode::create(docs, volumeNode, 1, true, QStringLiteral("-"), QString(),
                                                  QVariant(), &tree.mMapTable())});
    // A mount must leave the existing row alone; only the following call, with false, reports the
    // volume as gone.
    network.volumesChanged(share, true);
    EXPECT_TRUE(tree.mMapTable().contains(share));
    network.volumesChanged(share, false);
    EXPECT_FALSE(tree.mMapTable().contains(share));
    // The child has to leave the map along with its parent, or a lookup by path would still find a
    // row that is no longer in the tree.
    EXPECT_FALSE(tree.mMapTable().contains(docs));
    EXPECT_TRUE(tree.mRootItem()->childList().isEmpty());
    // The rows went, the set did not: the tick waits for the volume.
    EXPECT_EQ(tree.mBackupSet(), SavedPathSet({docs, elsewhere}));
    QStringList stored;
    for (const QVariant &entry : platform::PropertyList::readArray(file(21)))
        stored << entry.toString();
    // The stored list keeps both paths in their original order, so dropping the rows did not cost
    // the user a saved choice.
    EXPECT_EQ(stored, QStringList({docs, elsewhere}));
}

TEST_F(TreeVolumesAndMenu, WatchedMountsAndUnmountsReachBothTrees)
{
    MountTableFixture table(env.root() + QStringLiteral("/fixture"));
    // The first table holds only the system disk, so the share added later shows up as a change.
    table.addDisk(QStringLiteral("/"), QStringLiteral("ext4"), MountTableFixture::Bus::Nvme, false);
    table.install();
    const QString share = env.mountRoot() + QStringLiteral("/Share");
    platform::PropertyList::write(file(21), QVariantList{share + QStringLiteral("/docs")});
    // Deduplicated, not yet enumerated: both trees react.
    HCUtility::setUserTypeWithDedupState(true);
    platform::PropertyList::write(file(ApplicationFile::UserStatusForDedup),
                                  QVariantMap{{QStringLiteral("EnumerationStatus"), QStringLiteral("0")}});
    controller.monitorVolumes();
    controller.monitorVolumes(); // once: one watcher, one reaction per change
    NetworkSystemController network;
    // Both controllers report to the same owner, so the counts awaited below cover the two of them
    // together.
    network.setOwner(&volumeOwner);
    network.RefreshWithinitialize();
    network.monitorVolumes();
    TreeViewController &tree = network.mController();

    table.addNetwork(share, QStringLiteral("cifs"), QStringLiteral("//nas/share"));
    table.install();
    ASSERT_TRUE(waitForCondition([&] { return volumeOwner.separations == 1; }));
    // The row is built by hand after the mount, to give the unmount something to remove.
    const TreeViewNodePtr volumeNode = TreeViewNode::create(share, tree.mRootItem(), 0, true, QStringLiteral("-"),
                                                            QString(), QVariant(), &tree.mMapTable());
    tree.mRootItem()->children();
    tree.mRootItem()->setChildren({volumeNode});

    table.remove(share);
    table.install();
    // The owner's count and the removed row are awaited together, because they come from two
    // controllers and neither is bound to finish first.
    ASSERT_TRUE(waitForCondition([&] { return volumeOwner.separations == 2 && !tree.mMapTable().contains(share); }));
}

TEST_F(TreeVolumesAndMenu, SessionAndInProcessNoticesReachTheTree)
{
    // "gotPermissionInfo" from another program empties the set.
    controller.awakeFromNib();
    makeFolder(QStringLiteral("p/kept"));
    loadFolder(treePath(root() + QStringLiteral("/p")), 0);
    const TreeViewNodePtr kept = node(QStringLiteral("p/kept"));
    ASSERT_TRUE(kept);
    controller.toggleCheckBoxState(kept);
    ASSERT_TRUE(controller.saveDataToDisk());
    // The list must be seen to hold something first; otherwise the wait for an empty one would
    // succeed at once.
    ASSERT_FALSE(platform::PropertyList::readArray(file(20)).isEmpty());
    ASSERT_TRUE(platform::DistributedNotificationCenter::post(QStringLiteral("gotPermissionInfo")));
    // This notice travels over the session bus, so its effect needs the event loop. The in-process
    // notices below are checked straight after posting.
    ASSERT_TRUE(waitForCondition([&] { return platform::PropertyList::readArray(file(20)).isEmpty(); }));
    EXPECT_EQ(kept->checkState(), 0);

    // "TimeMachineFileBackup" ticks a folder and clears it.
    const QString folder = makeFolder(QStringLiteral("p/Backups.backupdb"));
    platform::NotificationCenter *center = platform::NotificationCenter::defaultCenter();
    // The same word names the action and serves as the key under which the folder's path is
    // passed.
    center->postNotificationName(QStringLiteral("TimeMachineFileBackup"), QStringLiteral("add"),
                                 {{QStringLiteral("add"), folder}});
    // The folder was made after its parent had been loaded, so that load gave it no row; the
    // notice has to lead to one as well as tick it.
    const TreeViewNodePtr added = node(QStringLiteral("p/Backups.backupdb"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->checkState(), 1);
    center->postNotificationName(QStringLiteral("TimeMachineFileBackup"), QStringLiteral("Remove"),
                                 {{QStringLiteral("Remove"), folder}});
    EXPECT_EQ(added->checkState(), 0);

    // A change of the Time Machine list is told to the session.
    QStringList heard;
    QObject listener;
    QObject::connect(platform::DistributedNotificationCenter::defaultCenter(),
                     &platform::DistributedNotificationCenter::notificationPosted, &listener,
                     [&heard](const QString &name, const QVariantMap &) { heard << name; });
    // A second controller without an owner shows that the announcement does not depend on one. No
    // name is configured in this test, so the usual one is expected.
    FileSystemController plain;
    plain.setMUserName(QStringLiteral("alice"));
    plain.handleTimeMachinePath(QStringLiteral("/elsewhere/Backups.backupdb"));
    EXPECT_TRUE(waitForCondition([&] { return heard.contains(QStringLiteral("MonitorTimeMachineFileBackup")); }));
}

TEST_F(TreeVolumesAndMenu, AReloadWaitsForLoadsAndSavesTheSetBeforeDroppingTheTree)
{
    makeFolder(QStringLiteral("rl/keep"));
    makeFolder(QStringLiteral("rl/slow"));
    loadFolder(treePath(root() + QStringLiteral("/rl")), 0);
    const TreeViewNodePtr keep = node(QStringLiteral("rl/keep"));
    const TreeViewNodePtr slow = node(QStringLiteral("rl/slow"));
    ASSERT_TRUE(keep && slow);
    controller.toggleCheckBoxState(keep);

    // While a folder loads, a reload does nothing.
    Gate gate;
    // Set only after the first load, and without a path filter, so whichever folder loads next is
    // held.
    controller.setLoadHook([&](const QString &) { gate.hold(); });
    slow->children();
    slow->appendChild(controller.mController().mDummyNode());
    controller.fetchchildrenForItem(slow);
    ASSERT_TRUE(waitForCondition([&] { return gate.held(); }));
    controller.reload();
    EXPECT_TRUE(node(QStringLiteral("rl/keep")));
    // The refused reload must not save either: the tick exists so far only in memory.
    EXPECT_FALSE(QFileInfo::exists(file(20)));
    gate.release();
    // The reload is refused while any load is running, so the count has to reach zero before the
    // second attempt.
    ASSERT_TRUE(waitForCondition([&] { return controller.isThreadRunning() == 0; }));

    // Then the set is written before the tree goes.
    controller.reload();
    EXPECT_FALSE(node(QStringLiteral("rl/keep")));
    // The reload does not wait for its write to reach the disk, so pending writes are flushed
    // before the file is read.
    ASSERT_TRUE(AccountFiles::of(controller.session()).flush(5000));
    EXPECT_EQ(platform::PropertyList::readArray(file(20)), QVariantList({root() + QStringLiteral("/rl/keep")}));
    // The choice stays in memory for the next loads and the next save.
    EXPECT_EQ(controller.mController().mBackupSet(), SavedPathSet({treePath(root() + QStringLiteral("/rl/keep"))}));
    // No row is left to read ticks from, so this save has to work from the set in memory;
    // rebuilding it from the empty tree would wipe the list.
    ASSERT_TRUE(controller.saveDataToDisk());
    EXPECT_EQ(platform::PropertyList::readArray(file(20)), QVariantList({root() + QStringLiteral("/rl/keep")}));
}

} // namespace
