/*
 * Checks the exclusion lists without any view: how they are read from the store, matched against
 * paths, written back and applied to a loaded tree. A path is held in two forms, a stored one
 * without the startup volume's mount path and a node key with it, and much of the code depends on
 * converting between them. Full paths are matched exactly or through an excluded parent, while
 * name patterns match anywhere in the path. The tree tests apply the lists to nodes, and there the
 * result also depends on which nodes are expanded.
 */
#include "ExclusionTestSupport.h"
#include "TreeTestSupport.h"

#include "backupset/ExclusionLists.h"
#include "foundation/core/TextExtensions.h"

#include <QDir>

namespace {

using namespace ExclusionKeys;

// GoogleTest builds a new fixture for each test, so the lists start empty every time. Tests of the
// static methods do not use the member.
class ExclusionLists_ : public ExclusionStoreTest {
protected:
    ExclusionLists lists;
};

TEST_F(ExclusionLists_, RebuildsTakeActiveItemsAndTheProfileListOnlyItsOnes)
{
    // "/p4" has the value 2 and is left out of the profile list, which accepts only 1 and true.
    writeEntry({{kUserSpecifiedExclusion, QVariantMap{{"/a", 1}, {"/b", 0}, {"/c", true}, {"/d", false}}},
                {kUserProfileDefaultExclusion, QVariantMap{{"/p1", 1}, {"/p2", true}, {"/p3", 0}, {"/p4", 2}}},
                {kPartialFileExclusion, QVariantMap{{"report", 1}, {"off", 0}, {"my_file", true}}}});
    lists.initializeUserExlusion(QStringLiteral("Alice"));
    lists.populateProfileSpecificDefaultExcludeArrary(QStringLiteral("Alice"));
    lists.initializePartialExlusion(QStringLiteral("Alice"));
    EXPECT_EQ(lists.mUserSpecifiedExclusion(), (QStringList{"/a", "/c"}));
    EXPECT_EQ(lists.mDefaultUserProfileExcludeFilesArray(), (QStringList{"/p1", "/p2"}));
    // Each name is wrapped in stars, and an underscore gets a backslash so that it stands for
    // itself: "my_file" becomes "*my\_file*".
    EXPECT_EQ(lists.mPartialExclusion(), (QSet<QString>{"*report*", "*my\\_file*"}));

    // Another account's entry, a missing entry and a corrupt store give empty lists.
    for (const QString &user : {QStringLiteral("Bob"), QStringLiteral("Alice")}) {
        // Bob comes first, with the store intact and the lists still full from Alice, so his pass
        // also shows that a rebuild drops old items. The store is damaged only for the second
        // pass.
        if (user == QLatin1String("Alice"))
            writeCorruptStore();
        lists.initializeUserExlusion(user);
        lists.populateProfileSpecificDefaultExcludeArrary(user);
        lists.initializePartialExlusion(user);
        EXPECT_TRUE(lists.mUserSpecifiedExclusion().isEmpty()) << user.toStdString();
        EXPECT_TRUE(lists.mDefaultUserProfileExcludeFilesArray().isEmpty());
        EXPECT_TRUE(lists.mPartialExclusion().isEmpty());
    }
}

TEST_F(ExclusionLists_, FullPathRulesInOrder)
{
    struct Case {
        const char *name;
        QString path;
        bool parentExcluded;
        QStringList user;
        QStringList profile;
        bool excluded;
    };
    const QString home = QDir::homePath();
    // An entry without a volume matches the same path on either volume, so "/Users/ann/Movies"
    // hits both. "/Movies" misses "/Users/ann/MyMovies" because the slash is part of the entry.
    // "/" matches the startup disk itself; rows below it are excluded only through parentExcluded.
    const QList<Case> cases = {
        {"parent excluded", startup() + "/x/y", true, {}, {}, true},
        {"user entry on the startup disk", startup() + "/Users/ann/Movies", false, {"/Users/ann/Movies"}, {}, true},
        {"user entry on another volume", otherVolume("/Users/ann/Movies"), false, {"/Users/ann/Movies"}, {}, true},
        {"compared case-sensitively", startup() + "/Users/ann/movies", false, {"/Users/ann/Movies"}, {}, false},
        {"a child of an entry is not the entry", startup() + "/Users/ann/Movies/a", false, {"/Users/ann/Movies"}, {}, false},
        {"a longer name is not the entry", startup() + "/Users/ann/MyMovies", false, {"/Movies"}, {}, false},
        {"startup disk and / in the user list", startup(), false, {"/"}, {}, true},
        {"/ marks no other row", startup() + "/a", false, {"/"}, {}, false},
        {"profile entry", startup() + home + "/.cache", false, {}, {home + "/.cache"}, true},
        {"startup disk and / in the profile list", startup(), false, {}, {"/"}, true},
        {"nothing listed", startup() + "/a", false, {}, {}, false},
    };
    for (const Case &c : cases) {
        lists.SetUserSpecifiedExclusion(c.user);
        // The profile list has to go through the store, while the user list is set directly. A
        // case without profile paths still writes an empty map, which replaces the list of the
        // case before.
        writeEntry({{kUserProfileDefaultExclusion, [&] {
                         QVariantMap m;
                         for (const QString &p : c.profile)
                             m.insert(p, 1);
                         return m;
                     }()}});
        lists.populateProfileSpecificDefaultExcludeArrary(QStringLiteral("Alice"));
        EXPECT_EQ(lists.isExcluded(c.path, c.parentExcluded), c.excluded) << c.name;
    }
}

TEST_F(ExclusionLists_, NamePatternsFoldCaseAndMatchAnywhere)
{
    struct Case {
        QString typed;
        QString path;
        bool matches;
    };
    // "?" stands for a run of any length and crosses slashes: in "/xa/long/run/c.txt" it covers
    // "/long/run/". The order still counts, so "/c/a" does not match "a?c".
    const QList<Case> cases = {
        {"report", startup() + "/Users/ann/Q1 Report.pdf", true},
        {"report", startup() + "/Users/ann/reports/x", true},
        {"report", otherVolume("/REPORT"), true},
        {"report", startup() + "/Users/ann/repo", false},
        {"a?c", startup() + "/xa/long/run/c.txt", true},
        {"a?c", startup() + "/c/a", false},
        {"my_file", startup() + "/my_file.txt", true},
        {"my_file", startup() + "/myXfile.txt", false},
        // The startup volume path is not part of what is matched.
        {"Disk", startup() + "/Users/ann", false},
        {"Disk", otherVolume("/Disk"), true},
    };
    for (const Case &c : cases) {
        // The list expects finished patterns, so the typed text is escaped first. Each pass
        // replaces the whole set, which keeps an earlier pattern from matching a later path.
        lists.setPartialExclusion({TextExtensions::escapedPattern(c.typed)});
        EXPECT_EQ(lists.shouldExcludeFile(c.path), c.matches) << c.typed.toStdString() << " " << c.path.toStdString();
    }
}

TEST_F(ExclusionLists_, ProfilePathsAreRecognisedByTheirEnd)
{
    const QString home = QDir::homePath();
    EXPECT_TRUE(ExclusionLists::isPartOfUserSpecificDefaultExclusion(home + "/.cache"));
    EXPECT_TRUE(ExclusionLists::isPartOfUserSpecificDefaultExclusion("/var/log"));
    // The volume prefix does no harm, because only the end of the path is compared.
    EXPECT_TRUE(ExclusionLists::isPartOfUserSpecificDefaultExclusion(otherVolume("/var/log")));
    // A path below a profile path ends differently, so it is not a profile path itself.
    EXPECT_FALSE(ExclusionLists::isPartOfUserSpecificDefaultExclusion(home + "/.cache/app"));
    EXPECT_FALSE(ExclusionLists::isPartOfUserSpecificDefaultExclusion("/"));
}

TEST_F(ExclusionLists_, StoredPathsAndNodeKeys)
{
    // Without the mount path nothing is left of the startup disk, and that empty rest is stored as
    // "/".
    EXPECT_EQ(ExclusionLists::storedPath(startup()), "/");
    EXPECT_EQ(ExclusionLists::storedPath(startup() + "/Users/ann"), "/Users/ann");
    EXPECT_EQ(ExclusionLists::storedPath(otherVolume("/x")), otherVolume("/x"));
    // The way back: "/" becomes the bare mount path with no slash at its end, which is how the
    // node map names the disk. Paths on other volumes stay the same in both directions.
    EXPECT_EQ(ExclusionLists::nodeKey("/"), startup());
    EXPECT_EQ(ExclusionLists::nodeKey("/Users/ann"), startup() + "/Users/ann");
    EXPECT_EQ(ExclusionLists::nodeKey(otherVolume("/x")), otherVolume("/x"));
}

TEST_F(ExclusionLists_, WriteSetsOneItemAndKeepsEverythingElse)
{
    // The space at the end of "ShowHiddenFilesKey " is part of the key, and the lookup below has
    // to repeat it.
    writeStore({{"Alice", QVariantMap{{"ShowHiddenFilesKey ", true},
                                      {"AutomaticSync", "1"},
                                      {kUserSpecifiedExclusion, QVariantMap{{"/old", 1}}}}},
                {"Bob", QVariantMap{{kUserSpecifiedExclusion, QVariantMap{{"/bob", 1}}}}}});
    ASSERT_TRUE(ExclusionLists::writeFilePathToExcludePreferences("Alice", "/new", 1, false));
    // An existing item is overwritten with 0 and stays in the list; it is not removed.
    ASSERT_TRUE(ExclusionLists::writeFilePathToExcludePreferences("Alice", "/old", 0, false));
    // The last argument picks the list: true for the profile list, which does not exist yet and is
    // created here, false for the user's list.
    ASSERT_TRUE(ExclusionLists::writeFilePathToExcludePreferences("Alice", "/prof", 1, true));
    EXPECT_EQ(list(kUserSpecifiedExclusion), (QVariantMap{{"/new", 1}, {"/old", 0}}));
    // QVariant compares numbers by value across integer types, so the map comparison above would
    // accept a plain int. The stored type needs its own check.
    EXPECT_EQ(list(kUserSpecifiedExclusion).value("/new").typeId(), QMetaType::LongLong);
    EXPECT_EQ(list(kUserProfileDefaultExclusion), (QVariantMap{{"/prof", 1}}));
    EXPECT_EQ(entry().value("ShowHiddenFilesKey "), QVariant(true));
    EXPECT_EQ(entry().value("AutomaticSync"), QVariant("1"));
    // The store holds all accounts in one map, so a write for Alice has to carry Bob's entry over
    // unchanged.
    EXPECT_EQ(store().value("Bob").toMap().value(kUserSpecifiedExclusion).toMap(), (QVariantMap{{"/bob", 1}}));
}

TEST_F(ExclusionLists_, WriteCreatesAMissingStoreAndLeavesACorruptOneAlone)
{
    ASSERT_FALSE(QFileInfo::exists(ExclusionStore::path()));
    // A missing file counts as an empty store and is created by the write.
    ASSERT_TRUE(ExclusionLists::writeFilePathToExcludePreferences("Alice", "/", 1, false));
    EXPECT_EQ(list(kUserSpecifiedExclusion), (QVariantMap{{"/", 1}}));

    const QByteArray corrupt = writeCorruptStore();
    QString error;
    // A store that cannot be read must not be replaced, since that would lose the entries of every
    // account. The error argument is optional; the calls above leave it out.
    EXPECT_FALSE(ExclusionLists::writeFilePathToExcludePreferences("Alice", "/x", 1, false, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(storeBytes(), corrupt);
}

TEST_F(ExclusionLists_, LockFollowsTheLockFile)
{
    const QString lockFile = file(ApplicationFile::lockDetailsPath);
    EXPECT_FALSE(ExclusionLists::lockExcludeDetail());
    // The file exists now but has no "exclude" key, and that still means unlocked.
    ASSERT_TRUE(platform::PropertyList::write(lockFile, QVariantMap{{"Default BackupSet", true}}));
    EXPECT_FALSE(ExclusionLists::lockExcludeDetail());
    ASSERT_TRUE(platform::PropertyList::write(lockFile, QVariantMap{{"exclude", true}}));
    EXPECT_TRUE(ExclusionLists::lockExcludeDetail());
    // The key alone does not lock; its value has to be true. Each result follows the write just
    // before it, so the file's current content decides.
    ASSERT_TRUE(platform::PropertyList::write(lockFile, QVariantMap{{"exclude", false}}));
    EXPECT_FALSE(ExclusionLists::lockExcludeDetail());
}

// A loaded tree: the startup disk with /Users/ann/{Movies/clip, Docs} and
// another volume with /Users/ann/Movies.
class ExclusionListsTree : public ExclusionLists_ {
protected:
    void SetUp() override
    {
        ExclusionLists_::SetUp();
        tree.setRootNodeWithPath(env.mountRoot());
        root = tree.mRootItem();
        root->setIsExpanded(true);
        TreeBuilder b{tree};
        disk = b.add(root, QStringLiteral("Disk"), 0);
        movies = b.addPath(disk, QStringLiteral("Users/ann/Movies"), 0);
        clip = b.add(movies, QStringLiteral("clip"), 0, false);
        // The map is keyed by full path including the mount path. The "ann" node exists only
        // because addPath created it on the way to Movies, so this line has to come after that
        // one.
        docs = b.add(tree.mMapTable().value(startup() + "/Users/ann"), QStringLiteral("Docs"), 0);
        backupMovies = b.addPath(b.add(root, QStringLiteral("Backup"), 0), QStringLiteral("Users/ann/Movies"), 0);
        for (const TreeViewNodePtr &n : {disk, movies, backupMovies})
            n->setIsExpanded(true);
        // The folders between the disk and Movies have to be expanded as well, or a walk from the
        // disk would stop at "Users" and never reach Movies.
        tree.mMapTable().value(startup() + "/Users")->setIsExpanded(true);
        tree.mMapTable().value(startup() + "/Users/ann")->setIsExpanded(true);
    }
    TreeViewController tree;
    TreeViewNodePtr root, disk, movies, clip, docs, backupMovies;
};

TEST_F(ExclusionListsTree, ExcludeNodeMarksLoadedDescendantsOfExpandedNodes)
{
    lists.SetUserSpecifiedExclusion({"/Users/ann/Movies"});
    // The walk goes from the disk through Users and ann to Movies and Docs. Only Movies is listed;
    // clip is reached last and takes the mark of its parent.
    lists.excludeNode(disk);
    EXPECT_TRUE(movies->isExcluded());
    EXPECT_TRUE(clip->isExcluded()); // by its parent
    EXPECT_FALSE(docs->isExcluded());

    // A folder that is not expanded keeps its children as they are.
    lists.SetUserSpecifiedExclusion({});
    movies->setIsExpanded(false);
    lists.excludeNode(disk);
    // The collapsed folder itself is worked out again; only the nodes below it are skipped.
    EXPECT_FALSE(movies->isExcluded());
    // Still true from the first walk, although no entry covers clip any more.
    EXPECT_TRUE(clip->isExcluded());
}

TEST_F(ExclusionListsTree, SettingsMessagesReachLoadedNodesOfEveryVolume)
{
    // "/Users/ann/Gone" has no loaded node. It marks nothing but is still kept in the list, as the
    // check below shows.
    lists.ExlucdeFiles("add", {{"add", QVariantList{otherVolume("/Users/ann/Movies"), "/Users/ann/Gone"}}},
                       tree.mMapTable());
    EXPECT_TRUE(backupMovies->isExcluded());
    EXPECT_FALSE(movies->isExcluded());
    EXPECT_EQ(lists.mUserSpecifiedExclusion(), (QStringList{otherVolume("/Users/ann/Movies"), "/Users/ann/Gone"}));

    lists.ExlucdeFiles("add", {{"add", QVariantList{"/Users/ann/Movies"}}}, tree.mMapTable());
    EXPECT_TRUE(movies->isExcluded());
    // clip is not in the message; it gets its mark because Movies is expanded.
    EXPECT_TRUE(clip->isExcluded());

    // "Remove" carries one plain string where "add" carries a list. It takes the entry out of the
    // lists and clears the marks below it.
    lists.ExlucdeFiles("Remove", {{"Remove", "/Users/ann/Movies"}}, tree.mMapTable());
    EXPECT_FALSE(movies->isExcluded());
    EXPECT_FALSE(clip->isExcluded());
    EXPECT_FALSE(lists.listsContain("/Users/ann/Movies"));

    const QString caches = QDir::homePath() + "/.cache";
    // This tree has no node for the path, yet it is still recognised as a profile path and put
    // into the profile list, not the user's.
    lists.ExlucdeFiles("add", {{"add", QVariantList{caches}}}, tree.mMapTable());
    EXPECT_EQ(lists.mDefaultUserProfileExcludeFilesArray(), QStringList{caches});

    // The patterns arrive finished, with their stars, and are kept as they are; no escaping is
    // applied to them here.
    lists.ExlucdeFiles("PartialExcludeSet", {{"PartialExcludeSet", QVariantList{"*clip*"}}}, tree.mMapTable());
    EXPECT_EQ(lists.mPartialExclusion(), QSet<QString>{"*clip*"});
    EXPECT_TRUE(lists.shouldExcludeFile(clip->fullPath()));
}

} // namespace
