/*
 * Builds small folder trees with attribute lists and checks that the lists turn back into extended
 * attributes. A list is a property list at the path OVXattrBackupManager::listPathFor gives, and
 * it maps entry names to their attributes. The walk looks for backup folders below a start folder,
 * their lists are applied, and a list that has done its work is deleted, so tests look both for
 * the attribute and for the missing list. The first tests call the mapping, the walk and the
 * manager directly. The last two go through RemoteViewController and wait for attributeWalkEnded,
 * because there the end arrives through the event loop.
 */
#include "RestoreRequestsFixture.h"

#include "foundation/system/OVXattrBackupManager.h"
#include "foundation/system/OVXattrWrapper.h"
#include "platform/ExtendedAttributes.h"
#include "restore/TimeMachineAttributeWalk.h"

#include <QFile>

#include <functional>

// Restored Time Machine folders get their attributes back from the lists
// beside them, on a fixture tree under a temporary destination.
class TimeMachineAttributes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        destination = scratch.path() + QStringLiteral("/dest");
        ASSERT_TRUE(QDir().mkpath(destination));
        // Asked of the destination itself, after it has been made, because support depends on the
        // file system that holds it. A skip in SetUp keeps the test body from running.
        if (!platform::ExtendedAttributes::supported(destination))
            GTEST_SKIP() << "the file system of " << destination.toStdString() << " keeps no user attributes";
    }
    QString make(const QString &relative)
    {
        const QString path = destination + QLatin1Char('/') + relative;
        // EXPECT_TRUE and not ASSERT_TRUE, which cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }
    // A machine folder Mac with one snapshot, and its list.
    QString backupFolder(const QString &relative)
    {
        const QString folder = make(relative);
        make(relative + QStringLiteral("/Mac/2024-01-01-000000"));
        // One list serves two levels: it names Mac and also the snapshot folder that lies inside
        // Mac.
        writeList(folder, QStringLiteral("Mac"),
                  {{"Mac", QVariantMap{{"com.apple.backupd.BackupMachineAddress", QByteArray("aa:bb")}}},
                   {"2024-01-01-000000", QVariantMap{{"com.apple.backupd.SnapshotState", QByteArray("4")}}}});
        return folder;
    }
    static void writeList(const QString &folder, const QString &entry, const QVariantMap &list)
    {
        ASSERT_TRUE(platform::PropertyList::write(OVXattrBackupManager::listPathFor(folder, entry), list));
    }
    static QString attribute(const QString &path, const QString &name)
    {
        return QString::fromUtf8(OVXattrWrapper::dataForKey(name, path, false).value_or(QByteArray("<none>")));
    }
    static bool restored(const QString &folder)
    {
        // True needs all three: both attributes read back and the list gone. A half-done folder
        // therefore counts as not restored.
        return attribute(folder + "/Mac", "com.apple.backupd.BackupMachineAddress") == "aa:bb"
               && attribute(folder + "/Mac/2024-01-01-000000", "com.apple.backupd.SnapshotState") == "4"
               && !QFileInfo::exists(OVXattrBackupManager::listPathFor(folder, "Mac"));
    }

    QTemporaryDir scratch;
    QString destination;
};

TEST_F(TimeMachineAttributes, NameMapping)
{
    // A plain name gets the "user." prefix in its stored form, and a name that already has it
    // stays as it is.
    EXPECT_EQ(platform::ExtendedAttributes::storedName("com.apple.x"), QByteArray("user.com.apple.x"));
    EXPECT_EQ(platform::ExtendedAttributes::storedName("user.x"), QByteArray("user.x"));
    // The other Linux attribute namespaces and the empty name have no stored form; the result is
    // an empty optional.
    for (const char *refused : {"security.selinux", "system.posix_acl_access", "trusted.x", ""})
        EXPECT_FALSE(platform::ExtendedAttributes::storedName(refused)) << refused;
    const QString file = make("plain");
    // A round trip under the outer name: callers set, list, read and remove "com.apple.x" and do
    // not see the prefix.
    ASSERT_EQ(OVXattrWrapper::setData("v", "com.apple.x", file, false), 0);
    EXPECT_TRUE(OVXattrWrapper::allKeysAtPath(file, false).contains("com.apple.x"));
    EXPECT_EQ(OVXattrWrapper::allXattributes(file, false).value("com.apple.x"), QByteArray("v"));
    EXPECT_EQ(OVXattrWrapper::removeXAttribute("com.apple.x", file, false), 0);
    EXPECT_FALSE(OVXattrWrapper::dataForKey("com.apple.x", file, false));
}

// Where the walk finds backup folders, from the restored item's start folder.
TEST_F(TimeMachineAttributes, WalkFindsBackupFoldersWithinSixComponents)
{
    struct Case {
        const char *name;
        QString folder;
        QString start;
        bool found;
    };
    // Components are counted from the start folder, which is itself the first: a, b, c, d, e and
    // Backups.backupdb make six and are found, while the row starting at g has seven and is not.
    // The cases share one destination, so each has a top folder of its own.
    const QList<Case> cases = {
        {"the restored item itself", "Backups.backupdb", "Backups.backupdb", true},
        {"two levels down", "Vol/Sub/Backups.backupdb", "Vol", true},
        {"six components down", "a/b/c/d/e/Backups.backupdb", "a", true},
        {"seven components down", "g/b/c/d/e/f/Backups.backupdb", "g", false},
        {"in a dot folder", "Dot/.hidden/Backups.backupdb", "Dot", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = backupFolder(c.folder);
        TimeMachineAttributeWalk::walk(destination + "/" + c.start, destination);
        EXPECT_EQ(restored(folder), c.found);
        // restored() is already false when one part is missing, so the list is checked by itself:
        // for a folder the walk does not reach it must still be there.
        EXPECT_EQ(QFileInfo::exists(OVXattrBackupManager::listPathFor(folder, "Mac")), !c.found);
    }
}

// What the manager keeps: a list without its entry, an unreadable list, a
// list whose attributes could not all be set; a dot-named entry's list is read.
TEST_F(TimeMachineAttributes, ListsGoOnlyOnceEverythingTheyNameIsSet)
{
    // Five lists end up in this one folder, for Mac, Gone, .Dotted, Broken and Other, and a single
    // call of the manager meets them all. One that cannot be applied must not stop the rest.
    const QString folder = backupFolder("Backups.backupdb");
    // No folder Gone is made, so this list has nothing to set its attribute on.
    writeList(folder, "Gone", {{"Gone", QVariantMap{{"a", QByteArray("1")}}}});
    make("Backups.backupdb/.Dotted");
    writeList(folder, ".Dotted", {{".Dotted", QVariantMap{{"com.apple.d", QByteArray("d")}}}});
    make("Backups.backupdb/Broken");
    QFile broken(OVXattrBackupManager::listPathFor(folder, "Broken"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Written as raw bytes, because PropertyList::write would produce a readable list; this one
    // breaks off inside a key.
    broken.write("<plist><dict><key>Broken");
    broken.close();
    make("Backups.backupdb/Other");
    // Names of another namespace are never written, and do not hold the list.
    writeList(folder, "Other", {{"Other", QVariantMap{{"security.selinux", QByteArray("x")}, {"ok", QByteArray("y")}}}});

    const OVXattrBackupManager::Result result =
        OVXattrBackupManager::SharedOVXattrBackupManager().resetXattributesForTimeMachine(folder);
    EXPECT_TRUE(restored(folder));
    EXPECT_TRUE(QFileInfo::exists(OVXattrBackupManager::listPathFor(folder, "Gone")));
    EXPECT_TRUE(QFileInfo::exists(OVXattrBackupManager::listPathFor(folder, "Broken")));
    // For Broken the result has to name the list as kept; for Gone the file on disk is what
    // counts.
    EXPECT_TRUE(result.listsKept.contains(OVXattrBackupManager::listPathFor(folder, "Broken")));
    EXPECT_EQ(attribute(folder + "/.Dotted", "com.apple.d"), "d");
    EXPECT_FALSE(QFileInfo::exists(OVXattrBackupManager::listPathFor(folder, ".Dotted")));
    // The allowed name of the same list is still set, so a refused name does not stop its
    // neighbours.
    EXPECT_EQ(attribute(folder + "/Other", "ok"), "y");
    EXPECT_FALSE(OVXattrWrapper::allKeysAtPath(folder + "/Other", false).contains("security.selinux"));
}

// The walk neither follows a symbolic link nor leaves the destination.
TEST_F(TimeMachineAttributes, SymlinksAreNotFollowed)
{
    const QString outside = scratch.path() + "/outside";
    ASSERT_TRUE(QDir().mkpath(outside + "/Backups.backupdb/Mac"));
    writeList(outside + "/Backups.backupdb", "Mac", {{"Mac", QVariantMap{{"x", QByteArray("1")}}}});
    make("Vol");
    ASSERT_TRUE(QFile::link(outside, destination + "/Vol/link"));
    // The second kind of link: this one bears the backup folder's name itself, while the one above
    // hides a backup folder behind an ordinary name.
    ASSERT_TRUE(QFile::link(outside + "/Backups.backupdb", destination + "/Vol/Backups.backupdb"));
    EXPECT_TRUE(TimeMachineAttributeWalk::walk(destination + "/Vol", destination).isEmpty());
    // Starting at the link makes no difference; it is not followed there either.
    EXPECT_TRUE(TimeMachineAttributeWalk::walk(destination + "/Vol/Backups.backupdb", destination).isEmpty());
    // Applying a list deletes it, so the list still lying outside shows that nothing was applied
    // there.
    EXPECT_TRUE(QFileInfo::exists(OVXattrBackupManager::listPathFor(outside + "/Backups.backupdb", "Mac")));
}

TEST(TimeMachineAttributeWalkStarts, StartFolderByAccountKind)
{
    // From "Users/ann/Vol" the two flags choose the first component (/d/Users), the last (/d/Vol)
    // or the whole path. The empty path and "/" add no start folder, so each result has one entry.
    // No file system is touched, and /d need not exist.
    const QStringList paths{"Users/ann/Vol", "", "/"};
    EXPECT_EQ(TimeMachineAttributeWalk::startFolders(paths, "/d", {false, false}), QStringList{"/d/Users"});
    EXPECT_EQ(TimeMachineAttributeWalk::startFolders(paths, "/d", {true, false}), QStringList{"/d/Vol"});
    EXPECT_EQ(TimeMachineAttributeWalk::startFolders(paths, "/d", {true, true}), QStringList{"/d/Users/ann/Vol"});
}

// Only the older progress path puts attributes back, after a success.
TEST_F(RestoreRequests, LegacySuccessPutsTimeMachineAttributesBack)
{
    QTemporaryDir scratch;
    const QString destination = scratch.path() + "/dest";
    const QString folder = destination + "/Vol/Backups.backupdb";
    ASSERT_TRUE(QDir().mkpath(folder + "/Mac"));
    if (!platform::ExtendedAttributes::supported(destination))
        GTEST_SKIP() << "no user attributes on this file system";
    ASSERT_TRUE(platform::PropertyList::write(OVXattrBackupManager::listPathFor(folder, "Mac"),
                                              QVariantMap{{"Mac", QVariantMap{{"com.apple.m", QByteArray("1")}}}}));
    view.setRestoreDestination(destination);
    // The last component, Vol, is the folder made under the destination above.
    view.setMRestoreFilesList({"Data/Vol"});
    view.setIsRestoreRunning(true);
    QStringList found;
    bool ended = false;
    // Connected before the message is sent, so the signal cannot be missed. The lambda writes to
    // locals of this test, which stay alive while it waits below.
    QObject::connect(&view, &RemoteViewController::attributeWalkEnded, &context, [&](const QStringList &folders) {
        found = folders;
        ended = true;
    });
    view.didreceiveProgressMessage({QVariantMap{{"Profile", "someone-else"}}, "Success"});
    ASSERT_TRUE(waitForCondition([&] { return ended; }));
    EXPECT_EQ(found, QStringList{folder});
    EXPECT_EQ(OVXattrWrapper::dataForKey("com.apple.m", folder + "/Mac", false), QByteArray("1"));
    EXPECT_FALSE(QFileInfo::exists(OVXattrBackupManager::listPathFor(folder, "Mac")));
}

// The walk of a large restored drive folder runs off the main thread: the
// restore's end returns at once, the main thread serves what comes in
// meanwhile, and the view hears the walk's end with what it found.
TEST_F(RestoreRequests, AWalkOfManyRestoredFoldersKeepsTheMainThreadServing)
{
    QTemporaryDir scratch;
    const QString destination = scratch.path() + "/dest";
    // 8 x 8 x 8 x 8 folders below the restored item, the backup folder deep inside.
    const QString item = destination + "/Drive";
    // A std::function, because the lambda has to call itself by name. Depth 4 makes its folder and
    // stops, which gives 8 + 64 + 512 + 4096 = 4680 folders below the item.
    std::function<void(const QString &, int)> grow = [&](const QString &folder, int depth) {
        ASSERT_TRUE(QDir().mkpath(folder));
        if (depth == 4)
            return;
        for (int i = 0; i < 8; ++i)
            grow(folder + "/f" + QString::number(i), depth + 1);
    };
    grow(item, 0);
    // Drive, three times f7 and Backups.backupdb are five components, within the six the walk
    // covers.
    const QString backup = item + "/f7/f7/f7/Backups.backupdb";
    ASSERT_TRUE(QDir().mkpath(backup + "/Mac"));
    if (!platform::ExtendedAttributes::supported(destination))
        GTEST_SKIP() << "no user attributes on this file system";
    ASSERT_TRUE(platform::PropertyList::write(OVXattrBackupManager::listPathFor(backup, "Mac"),
                                              QVariantMap{{"Mac", QVariantMap{{"com.apple.m", QByteArray("1")}}}}));
    view.setRestoreDestination(destination);
    view.setMIsLocalDiskRestore(true);
    QStringList found;
    int ends = 0;
    bool servedBeforeTheEnd = false;
    QObject::connect(&view, &RemoteViewController::attributeWalkEnded, &context, [&](const QStringList &folders) {
        found = folders;
        ++ends;
    });
    view.searchXattributesIn({"Drive"});
    EXPECT_EQ(ends, 0) << "the walk's end comes through the event loop";
    // A zero timer runs when the main loop next gets its turn. It notes whether the walk was still
    // going, so the flag stays false if the loop was blocked until the end.
    QTimer::singleShot(0, &context, [&] { servedBeforeTheEnd = ends == 0; });
    ASSERT_TRUE(waitForCondition([&] { return ends == 1; }));
    EXPECT_TRUE(servedBeforeTheEnd);
    EXPECT_EQ(found, QStringList{backup});
    EXPECT_EQ(OVXattrWrapper::dataForKey("com.apple.m", backup + "/Mac", false), QByteArray("1"));
    view.setMIsLocalDiskRestore(false);
}
