/*
 * Runs the exclude action on an online tree and a network tree while a settings view listens for
 * their notices. Each test toggles a node or posts a settings edit, then checks the same action in
 * several places: the store on disk, the marks on loaded nodes, the notices and the messages the
 * daemon received. Both trees share one session and hold the same nodes, so a difference in
 * outcome comes from the controller. SetUp builds the nodes first, because the marks are read from
 * nodes that are already loaded.
 */
#include "EventLoopWait.h"
#include "ExclusionViewTestSupport.h"
#include "TreeTestSupport.h"

#include "backupset/ExcludeViewController.h"
#include "backupset/ExclusionNotices.h"
#include "backupset/FileSystemController.h"
#include "backupset/NetworkSystemController.h"

#include <QDir>

namespace {

using namespace ExclusionKeys;

// Both trees over the same volumes: the startup disk with
// ~/.cache and /Users/ann/Movies/clip, and another volume "Backup".
struct LoadedTree {
    TreeViewNodePtr disk, caches, movies, clip, backupMovies;
    void build(BackupSetFileController &c, const QString &mountRoot)
    {
        TreeViewController &tree = c.mController();
        tree.setRootNodeWithPath(mountRoot);
        TreeBuilder b{tree};
        const TreeViewNodePtr root = tree.mRootItem();
        disk = b.add(root, QStringLiteral("Disk"), 0);
        // The leading slash of the home path is dropped because addPath goes down from the disk:
        // "/home/ann" becomes "home/ann/.cache".
        caches = b.addPath(disk, QDir::homePath().mid(1) + QStringLiteral("/.cache"), 0);
        movies = b.addPath(disk, QStringLiteral("Users/ann/Movies"), 0);
        clip = b.add(movies, QStringLiteral("clip"), 0, false);
        // The same folder path as movies but on the other volume, so a test can tell whether a
        // match respects the volume.
        backupMovies = b.addPath(b.add(root, QStringLiteral("Backup"), 0), QStringLiteral("Users/ann/Movies"), 0);
    }
};

class ExcludeAction : public LinkedExclusionTest {
protected:
    void SetUp() override
    {
        LinkedExclusionTest::SetUp();
        settingsView = new ExcludeViewController(&session);
        place(settingsView);
        // Loads are counted from here on; one made while the view is constructed is not included.
        QObject::connect(settingsView, &ExcludeViewController::excludePreferenceLoaded, settingsView, [this] { ++loads; });
        // The element type is spelled out because the two controllers have different types, and a
        // plain braced list of their addresses would not deduce a common base.
        for (BackupSetFileController *c : std::initializer_list<BackupSetFileController *>{&online, &network}) {
            c->setMUserName(QStringLiteral("Alice"));
            c->setSession(&session);
        }
        onlineTree.build(online, env.mountRoot());
        networkTree.build(network, env.mountRoot());
        observation = platform::NotificationCenter::defaultCenter()->addObserver(
            ExclusionNotices::settingsViewNoticeName(),
            [this](const platform::Notification &n) { notices << n.userInfo; });
        link();
    }

    FileSystemController online;
    NetworkSystemController network;
    LoadedTree onlineTree, networkTree;
    ExcludeViewController *settingsView = nullptr;
    int loads = 0;
    QList<QVariantMap> notices;
    platform::NotificationCenter::Observation observation;
};

TEST_F(ExcludeAction, ExcludingAndUnExcludingRows)
{
    ASSERT_FALSE(QFileInfo::exists(ExclusionStore::path()));
    // The startup disk is stored as "/" and marks everything below it.
    online.excludefilePath(onlineTree.disk);
    EXPECT_EQ(list(kUserSpecifiedExclusion), (QVariantMap{{"/", 1}}));
    EXPECT_TRUE(onlineTree.disk->isExcluded());
    // Only "/" is stored, so clip gets its mark from the nodes above it.
    EXPECT_TRUE(onlineTree.clip->isExcluded());
    EXPECT_EQ(notices, (QList<QVariantMap>{{{"add", "/"}}}));
    EXPECT_EQ(loads, 2); // the notice and the direct reload
    EXPECT_NE(settingsView->rows().mExcludeFileDataSource().indexOf(SourceListNode("/", 1, false)), -1);
    EXPECT_EQ(typesUpToSentinel(), QStringList{"ExcludeChanged"});

    // Un-excluding writes 0 into both lists and clears the marks below.
    daemon.clearReceived();
    // The same call works as a toggle: the disk is excluded by now, so this click un-excludes it.
    online.excludefilePath(onlineTree.disk);
    EXPECT_EQ(list(kUserSpecifiedExclusion), (QVariantMap{{"/", 0}}));
    EXPECT_EQ(list(kUserProfileDefaultExclusion), (QVariantMap{{"/", 0}}));
    EXPECT_FALSE(onlineTree.clip->isExcluded());
    EXPECT_EQ(notices.last(), (QVariantMap{{"remove", "/"}}));
    // The stored 0 does not count as an exclusion, so the list in memory is empty although the key
    // is still in the store.
    EXPECT_TRUE(online.exclusions().mUserSpecifiedExclusion().isEmpty());
    EXPECT_EQ(typesUpToSentinel(), QStringList{"ExcludeChanged"});

    // A profile path goes to the profile list.
    const QString caches = QDir::homePath() + "/.cache";
    online.excludefilePath(onlineTree.caches);
    EXPECT_EQ(list(kUserProfileDefaultExclusion).value(caches), QVariant(1));
    // An absent key yields an invalid QVariant, so this proves that there is no entry at all, not
    // merely a 0.
    EXPECT_EQ(list(kUserSpecifiedExclusion).value(caches), QVariant());
    EXPECT_EQ(online.exclusions().mDefaultUserProfileExcludeFilesArray(), QStringList{caches});
    EXPECT_TRUE(online.exclusions().mUserSpecifiedExclusion().isEmpty());
}

TEST_F(ExcludeAction, TheNetworkTreeDoesNotTellTheDaemonButAsksForEnumeration)
{
    HCUtility::setUserTypeWithDedupState(true);
    network.excludefilePath(networkTree.backupMovies);
    // On another volume the stored path keeps its volume prefix, unlike the startup disk, which
    // becomes "/".
    EXPECT_EQ(list(kUserSpecifiedExclusion), (QVariantMap{{otherVolume("/Users/ann/Movies"), 1}}));
    EXPECT_EQ(notices.size(), 1);
    // value(2) yields an empty string if there are fewer than three calls, so a missing
    // enumeration fails the check without reading out of range.
    EXPECT_EQ(backup.calls.value(2), "enumerate ExcludeSettings after write");
    EXPECT_EQ(typesUpToSentinel(), QStringList{});

    backup.calls.clear();
    daemon.clearReceived();
    online.excludefilePath(onlineTree.movies);
    EXPECT_EQ(backup.calls.size(), 3);
    // The online tree makes as many backup calls as the network tree; the daemon message is what
    // it adds.
    EXPECT_EQ(typesUpToSentinel(), QStringList{"ExcludeChanged"});
}

TEST_F(ExcludeAction, AStoreThatCannotBeReadChangesNothing)
{
    const QByteArray corrupt = writeCorruptStore();
    online.excludefilePath(onlineTree.movies);
    EXPECT_EQ(storeBytes(), corrupt);
    // The mark must follow the failed write, or the tree would show an exclusion that the store
    // does not hold.
    EXPECT_FALSE(onlineTree.movies->isExcluded());
    EXPECT_TRUE(online.exclusions().mUserSpecifiedExclusion().isEmpty());
    EXPECT_TRUE(notices.isEmpty());
    // Told once the step has ended.
    EXPECT_TRUE(waitForCondition([this] { return session.clicks.asked.size() == 1; }));
    EXPECT_EQ(typesUpToSentinel(), QStringList{});
    // A null node is ignored before the store matters: the store is still corrupt, yet the count
    // of messages stays at 1.
    online.excludefilePath(nullptr);
    EXPECT_EQ(session.clicks.asked.size(), 1);
}

TEST_F(ExcludeAction, SettingsViewEditsReachLoadedNodesOfBothTrees)
{
    ExclusionNotices::postToTrees("add", {{"add", QVariantList{otherVolume("/Users/ann/Movies")}}});
    EXPECT_TRUE(onlineTree.backupMovies->isExcluded());
    EXPECT_TRUE(networkTree.backupMovies->isExcluded());
    // The volume prefix in the posted path keeps the startup disk's folder of the same name
    // unmarked.
    EXPECT_FALSE(onlineTree.movies->isExcluded());

    // The operation name is also the key of its value. "add" carries a list, while "Remove"
    // carries a single string.
    ExclusionNotices::postToTrees("Remove", {{"Remove", otherVolume("/Users/ann/Movies")}});
    EXPECT_FALSE(onlineTree.backupMovies->isExcluded());
    EXPECT_FALSE(networkTree.backupMovies->isExcluded());

    ExclusionNotices::postToTrees("PartialExcludeSet", {{"PartialExcludeSet", QVariantList{"*clip*"}}});
    EXPECT_TRUE(online.exclusions().shouldExcludeFile(onlineTree.clip->fullPath()));
    EXPECT_TRUE(network.exclusions().shouldExcludeFile(onlineTree.clip->fullPath()));
}

} // namespace
