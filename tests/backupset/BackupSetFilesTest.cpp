/*
 * Saves, loads and splits backup sets through two controllers, one for the online tree and one for
 * network drives, and checks the numbered application files they write. A typical test puts paths
 * in a controller with choose(), saves, and reads the files back with array() and dictionary().
 * The owner's kind decides which files are used, and the account state decides whether network
 * paths leave the online list. Both controllers share one owner, one session and a made-up mount
 * table. Files on the drive are measured in the background, so tests wait for those values.
 */
#include "EventLoopWait.h"
#include "FakeSession.h"
#include "LoadingTestSupport.h"
#include "MountTableFixture.h"
#include "QuestionClicks.h"
#include "TestEnvironment.h"

#include "backupset/FileSystemController.h"
#include "backupset/NetworkSystemController.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/system/HCUtilityVolumes.h"
#include "platform/KeyedArchive.h"
#include "platform/MountRoot.h"
#include "platform/PropertyList.h"
#include "platform/StartupVolume.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Keeps the controllers' calls as text, "saved " plus the path or "fda", so a test can look for
// one and clear the list between steps. The kind is a plain field because tests change it while
// the controllers stay connected.
struct RecordingOwner : BackupSetOwner {
    BackupSetOwnerKind kind = BackupSetOwnerKind::OnlineBackupView;
    QStringList calls;
    BackupSetOwnerKind ownerKind() const override { return kind; }
    void BackupSetSavedAtPath(const QString &path) override { calls << QStringLiteral("saved ") + path; }
    void resetFDAControls() override { calls << QStringLiteral("fda"); }
};

QString flagText(int number)
{
    QFile flag(OVSupportFileManager::ovFileManager()->pathForApplicationFile(number));
    return flag.open(QIODevice::ReadOnly) ? QString::fromUtf8(flag.readAll()) : QStringLiteral("<none>");
}

// The mask drops the file type bits. A failed stat gives 0, which cannot pass for one of the
// expected modes.
mode_t fileMode(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

QString file(int number) { return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number); }

// The order of the file is kept, so comparing with a list checks the order as well as the paths.
QStringList array(int number)
{
    QStringList out;
    for (const QVariant &v : platform::PropertyList::readArray(file(number)))
        out << v.toString();
    return out;
}

// The map sorts by key, so comparisons do not depend on the order of entries in the file.
QVariantMap dictionary(int number) { return platform::PropertyList::readDictionary(file(number)); }

class BackupSetFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The volume name and the dedup state are static and outlive the fixture, so they are set
        // here for each test and reset in TearDown().
        platform::StartupVolume::setName(QStringLiteral("Disk"));
        HCUtility::setUserTypeWithDedupState(false);
        // One local disk at the root and one cifs share, so that paths under share lie on a
        // network mount and data does not.
        table.addDisk(QStringLiteral("/"), QStringLiteral("ext4"), MountTableFixture::Bus::Nvme, false);
        table.addNetwork(share, QStringLiteral("cifs"), QStringLiteral("//nas/share"));
        table.install();
        QDir().mkpath(share + QStringLiteral("/docs"));
        QDir().mkpath(data);
        QFile f(textFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("12345");
        f.close();
        // Tests write some of these files themselves before any save, so their folders must
        // already exist.
        for (int number : {20, 21, 22, 57, 80, 121})
            QDir().mkpath(QFileInfo(file(number)).path());
        for (BackupSetFileController *c : std::initializer_list<BackupSetFileController *>{&online, &network}) {
            c->setOwner(&owner);
            c->setMUserName(QStringLiteral("alice"));
            // Without a delay, the tests with a failing write do not sit waiting between tries.
            c->setRetryDelayMs(0);
            c->setSession(&session);
        }
    }
    void TearDown() override
    {
        HCUtility::setUserTypeWithDedupState(false);
        platform::StartupVolume::setName(QString());
    }

    // The parameter hides the member of the same name, hence this->network. Both arms are cast to
    // the base, since two different derived classes have no common type for the conditional.
    BackupSetFileController &twin(bool network)
    {
        return network ? static_cast<BackupSetFileController &>(this->network)
                       : static_cast<BackupSetFileController &>(online);
    }
    // The account type and its enumeration status file (null: none).
    void setAccount(bool dedup, const char *enumerationStatus)
    {
        // Removed first, so that null really means no file even when an earlier row wrote one.
        QFile::remove(file(5));
        QDir().mkpath(QFileInfo(file(5)).path());
        if (enumerationStatus)
            platform::PropertyList::write(file(5), QVariantMap{{QStringLiteral("EnumerationStatus"),
                                                                 QString::fromLatin1(enumerationStatus)}});
        HCUtility::setUserTypeWithDedupState(dedup);
    }
    // Three bytes in a folder of the network drive.
    void makeDriveFile() const
    {
        QFile f(share + QStringLiteral("/docs/a.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("abc");
    }
    // The set in memory holds tree paths and the set files hold real ones: data sits in the set
    // with the startup volume's path in front and is written to the file without it.
    QString tree(const QString &realPath) const { return platform::StartupVolume::treePath(realPath); }
    // Replaces the whole set, so paths from an earlier call do not add up.
    void choose(BackupSetFileController &c, const QStringList &realPaths)
    {
        SavedPathSet set;
        for (const QString &p : realPaths)
            set.insert(tree(p));
        c.mController().setMBackupSet(set);
    }

    // Declared first because the members below take their paths from it while they are being
    // initialized.
    TestEnvironment env;
    MountTableFixture table{env.root() + QStringLiteral("/fixture")};
    QString share = env.mountRoot() + QStringLiteral("/Share");
    QString data = env.root() + QStringLiteral("/data");
    QString textFile = env.root() + QStringLiteral("/f.txt");
    RecordingOwner owner;
    // Answers every question and keeps it.
    FakeSession session;
    // The controllers come after the owner and the session they point to, so they are destroyed
    // before them.
    FileSystemController online;
    NetworkSystemController network;
};

// A dedup account moves network paths from list 20 to list 21, and a standard one keeps them in
// 20. The online sizes are left out in just one row, the dedup account without a status file, and
// status "0" brings them back.
TEST_F(BackupSetFiles, OnlineSaveWritesEachFileByAccountKind)
{
    struct Case {
        const char *name;
        bool dedup;
        const char *enumerationStatus; // null: no status file
        bool splitsNetwork;
        bool writesOnlineSizes;
    };
    for (const Case &c : {Case{"standard", false, nullptr, false, true}, Case{"dedup, status on", true, nullptr, true, false},
                          Case{"dedup, status 0", true, "0", true, true}}) {
        SCOPED_TRACE(c.name);
        // Several checks ask whether a file exists, so what the previous row wrote has to go
        // first.
        for (int number : {20, 21, 80, 81, 82, 83, 88, 121, 127})
            QFile::remove(file(number));
        setAccount(c.dedup, c.enumerationStatus);
        owner.calls.clear();
        choose(online, {QStringLiteral("/"), data, textFile, share + QStringLiteral("/docs")});

        ASSERT_TRUE(online.saveDataToDisk());

        const QString docs = share + QStringLiteral("/docs");
        if (c.splitsNetwork) {
            EXPECT_EQ(array(20), QStringList({QStringLiteral("/"), data, textFile}));
            EXPECT_EQ(array(21), QStringList({docs}));
            // The two flags are opposites: with a network path in the list they are YES and NO,
            // and once the list is empty they become NO and YES.
            EXPECT_EQ(dictionary(121).value(QStringLiteral("IsMappedDriveSelectedForBackup")), QStringLiteral("YES"));
            EXPECT_EQ(dictionary(121).value(QStringLiteral("IsExpanded")), QStringLiteral("NO"));
            EXPECT_EQ(dictionary(81).keys(), QStringList({docs}));
            EXPECT_TRUE(owner.calls.contains(QStringLiteral("fda")));
        } else {
            // The saved list is in sorted order. Where the share's path falls among the others
            // depends on the test folders, so the expected list is sorted too.
            QStringList all = {QStringLiteral("/"), data, docs, textFile};
            all.sort();
            EXPECT_EQ(array(20), all);
            EXPECT_FALSE(QFileInfo::exists(file(21)));
            EXPECT_FALSE(QFileInfo::exists(file(121)));
            // Without a split, the network sizes are still written, as an empty dictionary, while
            // list 21 and the flags are not created.
            EXPECT_TRUE(QFileInfo::exists(file(81)));
            EXPECT_TRUE(dictionary(81).isEmpty());
            EXPECT_FALSE(owner.calls.contains(QStringLiteral("fda")));
        }
        EXPECT_EQ(QFileInfo::exists(file(80)), c.writesOnlineSizes);
        EXPECT_EQ(QFileInfo::exists(file(127)), c.writesOnlineSizes);
        if (c.writesOnlineSizes) {
            const QVariantMap sizes = dictionary(80);
            // The root gets a real figure that differs between machines, so it just has to parse
            // as a number. The other entries get "--", even the text file of five bytes.
            EXPECT_NE(sizes.value(QStringLiteral("/")).toString(), QStringLiteral("--"));
            bool number = false;
            sizes.value(QStringLiteral("/")).toString().toULongLong(&number);
            EXPECT_TRUE(number);
            EXPECT_EQ(sizes.value(data), QStringLiteral("--"));
            EXPECT_EQ(sizes.value(textFile), QStringLiteral("--"));
            // Equal here because both files start out missing. Values already in them are kept
            // separately for each file.
            EXPECT_EQ(dictionary(127), sizes);
        }
        // The dedup lists are written for every account type.
        const QVariantMap order = dictionary(83);
        // The keys are positions written as text, so the last entry is found under size() - 1.
        EXPECT_EQ(order.value(QStringLiteral("0")), QStringLiteral("/"));
        EXPECT_EQ(order.value(QString::number(order.size() - 1)), textFile);
        EXPECT_EQ(dictionary(82).value(textFile).toMap().value(QStringLiteral("IsFile")), QStringLiteral("1"));
        EXPECT_EQ(dictionary(82).value(data).toMap().value(QStringLiteral("IsFile")), QStringLiteral("0"));
        QFile flag(file(88));
        ASSERT_TRUE(flag.open(QIODevice::ReadOnly));
        EXPECT_EQ(flag.readAll(), QByteArray("alice"));
        // The mode is part of the result: others may read the set file, while the history archive
        // is written as 0600.
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(file(20)).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0644u);
        EXPECT_TRUE(owner.calls.contains(QStringLiteral("saved ") + file(20)));
    }
}

// The local window uses 22, 86, 128 and 89 where the online view uses 20, 80, 127 and 88, and it
// gets no dedup list 82. Any other kind makes the save return false before a file or an owner call
// comes of it.
TEST_F(BackupSetFiles, OwnerKindsPickTheirFiles)
{
    owner.kind = BackupSetOwnerKind::LocalBackupSetWindow;
    choose(online, {data});
    ASSERT_TRUE(online.saveDataToDisk());
    EXPECT_EQ(array(22), QStringList({data}));
    EXPECT_EQ(dictionary(86).value(data), QStringLiteral("--"));
    EXPECT_EQ(dictionary(128).value(data), QStringLiteral("--"));
    EXPECT_TRUE(QFileInfo::exists(file(89)));
    EXPECT_FALSE(QFileInfo::exists(file(20)));
    EXPECT_FALSE(QFileInfo::exists(file(82)));

    // The controller is not connected again: the save asks the owner for its kind when it runs.
    owner.kind = BackupSetOwnerKind::Other;
    owner.calls.clear();
    EXPECT_FALSE(online.saveDataToDisk());
    EXPECT_TRUE(owner.calls.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file(20)));
}

// A save merges into the size lists. Paths still in the set keep their values, and paths no longer
// in it are dropped.
TEST_F(BackupSetFiles, OthersValuesSurviveAndRemovedPathsLeave)
{
    // These figures must not go back to "--", the value a new path would get.
    platform::PropertyList::write(file(80), QVariantMap{{data, QStringLiteral("555")}});
    platform::PropertyList::write(file(127), QVariantMap{{data, QStringLiteral("777")}, {textFile, QStringLiteral("1")}});
    platform::PropertyList::write(
        file(82), QVariantMap{{data, QVariantMap{{QStringLiteral("IsFile"), QStringLiteral("0")},
                                                 {QStringLiteral("fileCount"), QStringLiteral("9")}}}});
    choose(online, {data});
    ASSERT_TRUE(online.saveDataToDisk());
    EXPECT_EQ(dictionary(80).value(data), QStringLiteral("555"));
    // The whole map is compared, which proves that textFile is gone: it was in the file but is not
    // in the set.
    EXPECT_EQ(dictionary(127), QVariantMap({{data, QStringLiteral("777")}}));
    EXPECT_EQ(dictionary(82).value(data).toMap().value(QStringLiteral("fileCount")), QStringLiteral("9"));
}

TEST_F(BackupSetFiles, EarlierDedupListsMoveAndTheGivenPathsFollowInTheSameSave)
{
    // Lists 84 and 85 are the earlier places of 82 and 83. The save moves data with its fileSize
    // of 42, drops "/gone" because it is not in the set, and then adds textFile at position "1".
    platform::PropertyList::write(
        file(84), QVariantMap{{data, QVariantMap{{QStringLiteral("fileSize"), QStringLiteral("42")}}},
                              {QStringLiteral("/gone"), QVariantMap()}});
    platform::PropertyList::write(file(85), QVariantMap{{QStringLiteral("0"), data}});
    choose(online, {data, textFile});
    ASSERT_TRUE(online.saveDataToDisk());
    EXPECT_FALSE(QFileInfo::exists(file(84)));
    EXPECT_FALSE(QFileInfo::exists(file(85)));
    const QVariantMap sizes = dictionary(82);
    EXPECT_EQ(sizes.value(data).toMap().value(QStringLiteral("fileSize")), QStringLiteral("42"));
    EXPECT_TRUE(sizes.contains(textFile));
    EXPECT_FALSE(sizes.contains(QStringLiteral("/gone")));
    EXPECT_EQ(dictionary(83), QVariantMap({{QStringLiteral("0"), data}, {QStringLiteral("1"), textFile}}));
}

TEST_F(BackupSetFiles, NetworkListKeepsItsPathsAndTheEmptyListFlags)
{
    HCUtility::setUserTypeWithDedupState(true);
    // This path is neither on the disk nor in the mount table, yet as an entry of list 21 it has
    // to stay there when the set is saved.
    const QString unplugged = env.mountRoot() + QStringLiteral("/Old/x");
    platform::PropertyList::write(file(21), QVariantList{unplugged});
    // The flags file is updated key by key, so a key the save does not know must still be there
    // afterwards.
    platform::PropertyList::write(file(121), QVariantMap{{QStringLiteral("Other"), QStringLiteral("kept")}});
    choose(online, {data, unplugged});
    ASSERT_TRUE(online.saveDataToDisk());
    EXPECT_EQ(array(21), QStringList({unplugged}));
    EXPECT_EQ(dictionary(121).value(QStringLiteral("Other")), QStringLiteral("kept"));

    // Dropping the last network path writes an empty list instead of leaving the old one, and
    // turns both flags around.
    choose(online, {data});
    ASSERT_TRUE(online.saveDataToDisk());
    EXPECT_TRUE(array(21).isEmpty());
    EXPECT_EQ(dictionary(121).value(QStringLiteral("IsMappedDriveSelectedForBackup")), QStringLiteral("NO"));
    EXPECT_EQ(dictionary(121).value(QStringLiteral("IsExpanded")), QStringLiteral("YES"));
}

// The lists that go with a set are written after the set itself. If that write fails they must
// stay away, or they would describe a set that is not on disk.
TEST_F(BackupSetFiles, AFailedSetWriteIsAskedOnceAndWritesNothingElse)
{
    struct Case {
        const char *name;
        bool networkTwin;
        int setFile;
    };
    for (const Case &c : {Case{"online tree", false, 20}, Case{"network-drive tree", true, 21}}) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(file(c.setFile)); // a folder where the file goes
        session.clicks.asked.clear();
        owner.calls.clear();
        BackupSetFileController &controller = twin(c.networkTwin);
        choose(controller, {data, share + QStringLiteral("/docs")});
        EXPECT_FALSE(controller.saveDataToDisk());
        // The user is asked once for the whole save, and the message names the file.
        ASSERT_EQ(session.clicks.asked.size(), 1);
        EXPECT_TRUE(session.clicks.messages().first().contains(file(c.setFile)));
        EXPECT_FALSE(owner.calls.contains(QStringLiteral("saved ") + file(c.setFile)));
        EXPECT_FALSE(QFileInfo::exists(file(80)));
        EXPECT_FALSE(QFileInfo::exists(file(81)));
        EXPECT_FALSE(QFileInfo::exists(file(82)));
        // The path must be free again, or the save at the end of the test would fail as well.
        QDir(file(c.setFile)).removeRecursively();
    }
    // A save that works asks nothing.
    session.clicks.asked.clear();
    // The online controller still holds the set from the first row, since the second row changed
    // the other controller, so nothing has to be chosen again.
    EXPECT_TRUE(online.saveDataToDisk());
    EXPECT_TRUE(session.clicks.asked.isEmpty());
}

TEST_F(BackupSetFiles, SaveEmptyDataWritesAnEmptySetAndClearsTheSavedPaths)
{
    choose(online, {data});
    online.saveEmptyDataToDisk();
    EXPECT_TRUE(online.mController().mBackupSet().empty());
    // The file has to be there with an empty list in it, not be deleted.
    EXPECT_TRUE(QFileInfo::exists(file(20)));
    EXPECT_TRUE(array(20).isEmpty());
}

TEST_F(BackupSetFiles, LoadConvertsSavedPathsForEachTwin)
{
    const QString unplugged = env.mountRoot() + QStringLiteral("/Gone/x");
    const QStringList saved = {QStringLiteral("/"), QStringLiteral("/Library"), unplugged, QStringLiteral("rel"), data};
    const QString startup = platform::StartupVolume::path();
    struct Case {
        const char *name;
        bool networkTwin;
        bool remote;
        SavedPathSet expected;
    };
    // "/" becomes the startup volume, paths below it get the volume in front, and the unplugged
    // path stays as it is. The relative path is where the loads differ: the local online load
    // makes it "/rel", while two others append it to the volume without a slash. The network
    // twin's remote load drops it, along with the unplugged path.
    const QList<Case> cases = {
        {"local load", false, false, {startup, startup + QStringLiteral("/Library"), unplugged, QStringLiteral("/rel"), startup + data}},
        {"remote load", false, true, {startup, startup + QStringLiteral("/Library"), unplugged, startup + QStringLiteral("rel"), startup + data}},
        {"network twin load", true, false, {startup, startup + QStringLiteral("/Library"), unplugged, startup + QStringLiteral("rel"), startup + data}},
        // Only what exists on disk.
        {"network twin remote load", true, true, {startup, startup + data}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With list 21 gone, the network twin takes its paths from list 20. That list is written
        // anew for each row, because a load can be followed by a save that changes it.
        QFile::remove(file(21));
        platform::PropertyList::write(file(20), QVariantList(saved.cbegin(), saved.cend()));
        BackupSetFileController &controller = twin(c.networkTwin);
        if (c.networkTwin)
            c.remote ? network.remoteLoadDataFromDisk() : network.loadDataFromDisk();
        else
            c.remote ? online.remoteLoadDataFromDisk() : online.loadDataFromDisk();
        SavedPathSet got = controller.mController().mBackupSet();
        if (c.networkTwin && c.remote)
            got.erase(startup + QStringLiteral("/Library")); // present on some machines
        EXPECT_EQ(got, c.expected);
    }
    // The unplugged path survives the save that follows a load.
    online.loadDataFromDisk();
    EXPECT_TRUE(array(20).contains(unplugged));
}

TEST_F(BackupSetFiles, AMalformedSetFileLeavesTheSavedSetUnchanged)
{
    // Puts a set in memory before the load, so that the check can tell "left alone" from
    // "emptied".
    choose(online, {data});
    QFile broken(file(20));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Cut off in the middle of a string, so the file opens but cannot be parsed.
    broken.write("<plist><array><string>x");
    broken.close();
    online.loadDataFromDisk();
    EXPECT_EQ(online.mController().mBackupSet(), SavedPathSet({tree(data)}));
}

// Shows the set's notice as the outline would.
struct NoticeOutline : TreeOutline {
    // The last text the controller passed on. It is empty again once the notice is taken back.
    QString notice;
    void reloadData() override {}
    void resetData() override {}
    void expandItem(const TreeViewNodePtr &) override {}
    bool isItemExpanded(const TreeViewNodePtr &) const override { return false; }
    void showSetNotice(const QString &text) override { notice = text; }
};

// After a failed read the file on disk is the one copy of the user's set. Until the user changes
// the set, each of the three ways to save must leave its bytes alone.
TEST_F(BackupSetFiles, AnUnreadableSetFileIsWrittenOnlyOnceTheUserChangesTheSet)
{
    const QByteArray damaged = "<plist><array><string>x";
    struct Case {
        const char *name;
        bool network;
        int number;
    };
    for (const Case &c : {Case{"online set", false, 20}, Case{"network-drive set", true, 21}}) {
        SCOPED_TRACE(c.name);
        BackupSetFileController &tree = twin(c.network);
        NoticeOutline outline;
        tree.setOutline(&outline);
        // The other list is valid and empty, so the notice can come from the damaged file alone.
        platform::PropertyList::write(file(c.number == 20 ? 21 : 20), QVariantList{});
        QFile broken(file(c.number));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write(damaged);
        broken.close();
        // Reads the file anew at each call. A missing file gives no bytes, which does not match
        // the damaged content either.
        const auto onDisk = [&] {
            QFile f(file(c.number));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };

        tree.loadDataFromDisk();
        EXPECT_EQ(outline.notice, "The backup set could not be read. It is left as it is until you choose what to back up.");
        // Saves nobody asked for by changing the set write nothing, and ask nothing.
        EXPECT_FALSE(tree.saveDataToDisk());
        tree.saveDataToDiskInBackground();
        // Waits for the session's file work to finish, so a write from the background save would
        // be on disk before the bytes are compared.
        EXPECT_TRUE(session.files().flush(kEventWaitMs));
        // With a readable set this call writes an empty list. Here that would wipe what is left of
        // the damaged file.
        tree.saveEmptyDataToDisk();
        EXPECT_EQ(onDisk(), damaged);
        EXPECT_TRUE(session.clicks.messages().isEmpty()) << session.clicks.messages().join('|').toStdString();

        // The user's choice is the set from now on.
        const QString chosen = c.network ? share + QStringLiteral("/docs") : data;
        // The drop is the user's own change to the set. choose() then makes the set exactly this
        // one path, so the file can be compared in full.
        EXPECT_TRUE(tree.acceptDrop({chosen}));
        choose(tree, {chosen});
        EXPECT_TRUE(tree.saveDataToDisk());
        EXPECT_EQ(array(c.number), QStringList{chosen});
        EXPECT_EQ(outline.notice, QString());
        // The outline lives for one turn of the loop, so the controller must let go of it first.
        tree.setOutline(nullptr);
    }
}

// A read of a hung mount holds its own thread: the saves and the outline's
// questions answer at once, and the lists follow when the read ends.
TEST_F(BackupSetFiles, AHungNetworkMountNeverHoldsTheMainThread)
{
    const QString shared = share + QStringLiteral("/docs");
    makeDriveFile();
    Gate gate;
    // The hook stops reads at the gate until release(), which stands in for a mount that does not
    // answer.
    for (BackupSetFileController *c : std::initializer_list<BackupSetFileController *>{&online, &network})
        c->diskProbe().setReadHook([&](const QString &) { gate.hold(); });

    choose(network, {shared + QStringLiteral("/a.bin")});
    ASSERT_TRUE(network.saveDataToDisk());
    // Makes sure a read is really stuck before the steps below claim to work in spite of it.
    ASSERT_TRUE(waitForCondition([&] { return gate.held(); }));
    // The save does not wait for the size. It writes "--", and the measured value replaces it
    // later.
    EXPECT_EQ(dictionary(81).value(shared + QStringLiteral("/a.bin")), QStringLiteral("--"));
    // A standard account: the online set's lists hold the drive's folder.
    choose(online, {data, shared});
    ASSERT_TRUE(online.saveDataToDisk());
    // Sets up the tree first, because the node below needs its root item.
    network.RefreshWithinitialize();
    const TreeViewNodePtr gone = TreeViewNode::create(share + QStringLiteral("/gone"), network.mController().mRootItem(),
                                                      0, true, QStringLiteral("-"), QString(), QVariant(),
                                                      &network.mController().mMapTable());
    // The folder does not exist, but while the read hangs the answer has to come without it, and
    // then it is yes. Once the read ends, the same question gives no.
    EXPECT_TRUE(network.isItemExpandable(gone));

    gate.release();
    EXPECT_TRUE(waitForCondition(
        [&] { return dictionary(81).value(shared + QStringLiteral("/a.bin")) == QStringLiteral("3"); }));
    // Whether the path is a file or a folder also comes from the disk, so IsFile appears in list
    // 82 after the gate opens.
    EXPECT_TRUE(waitForCondition([&] {
        return dictionary(82).value(shared) == QVariantMap{{QStringLiteral("IsFile"), QStringLiteral("0")}};
    }));
    EXPECT_TRUE(waitForCondition([&] { return !network.isItemExpandable(gone); }));
    // The hooks refer to the local gate, so they are removed before it goes out of scope.
    for (BackupSetFileController *c : std::initializer_list<BackupSetFileController *>{&online, &network})
        c->diskProbe().setReadHook({});
}

// Splitting rewrites both lists, so both must be readable before either is touched. Otherwise
// paths could leave one list without arriving in the other.
TEST_F(BackupSetFiles, SeparatingLeavesADamagedSetFileAsItIs)
{
    const QString docs = share + QStringLiteral("/docs");
    const QByteArray damaged = "<plist><array><string>x";
    struct Case {
        const char *name;
        int damagedFile;
        int otherFile;
    };
    for (const Case &c : {Case{"online set", 20, 21}, Case{"network-drive set", 21, 20}}) {
        SCOPED_TRACE(c.name);
        // The list holds a network path as well as a local one, so there are paths to sort and the
        // call cannot pass just for lack of work.
        platform::PropertyList::write(file(c.otherFile), QVariantList{data, docs});
        // The bytes are read back from the file, because their exact form is up to the property
        // list writer.
        const QByteArray other = [&] {
            QFile f(file(c.otherFile));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QFile broken(file(c.damagedFile));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write(damaged);
        broken.close();

        EXPECT_FALSE(online.seprateNetworkDriveBackupSet());
        for (const auto &[number, bytes] : {std::pair{c.damagedFile, damaged}, std::pair{c.otherFile, other}}) {
            QFile f(file(number));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), bytes) << number;
        }
    }
}

TEST_F(BackupSetFiles, AFailedWriteOfADeduplicatedSetStillResetsTheAccessControls)
{
    // This account type splits its set on saving. The reset of the access controls belongs to that
    // split and must come even when list 20 cannot be written.
    setAccount(true, "0");
    QDir().mkpath(file(20)); // a folder where the file goes
    choose(online, {data});
    EXPECT_FALSE(online.saveDataToDisk());
    EXPECT_TRUE(owner.calls.contains(QStringLiteral("fda")));
    QDir(file(20)).removeRecursively();
}

TEST_F(BackupSetFiles, HistoryArchiveOfTextsIsMergedForTheLocalWindowOnly)
{
    owner.kind = BackupSetOwnerKind::LocalBackupSetWindow;
    // The saved set is empty, so whatever the load brings in comes from the history archive.
    platform::PropertyList::write(file(22), QVariantList{});
    const QString history = online.pathForHistoryFile();
    ASSERT_TRUE(history.startsWith(file(57) + QLatin1Char('/')));
    ASSERT_TRUE(platform::KeyedArchive::archiveToFile(history, QVariantList{data}));
    online.loadDataFromDisk();
    EXPECT_EQ(online.mController().mBackupSet(), SavedPathSet({tree(data)}));

    // The archive can be read, but it holds a number instead of texts, and nothing of it may reach
    // the set.
    ASSERT_TRUE(platform::KeyedArchive::archiveToFile(history, QVariantList{QVariant(qlonglong(3))}));
    // The path merged by the first load must be gone from memory and from file 22, or the check
    // would find it again.
    online.mController().setMBackupSet({});
    platform::PropertyList::write(file(22), QVariantList{});
    online.loadDataFromDisk();
    EXPECT_TRUE(online.mController().mBackupSet().empty());
}

TEST_F(BackupSetFiles, NetworkTwinKeepsOnlyDrivePathsWithFileSizes)
{
    const QString shared = share + QStringLiteral("/docs");
    makeDriveFile();
    // Shows that saving a network path leaves IsExpanded at NO.
    platform::PropertyList::write(file(121), QVariantMap{{QStringLiteral("IsExpanded"), QStringLiteral("NO")}});
    choose(network, {data, shared, shared + QStringLiteral("/a.bin")});
    ASSERT_TRUE(network.saveDataToDisk());
    // The local path data is dropped, since this list takes just what lies on the drive.
    EXPECT_EQ(array(21), QStringList({shared, shared + QStringLiteral("/a.bin")}));
    // The drive's files are measured off the main thread.
    EXPECT_TRUE(waitForCondition(
        [&] { return dictionary(81).value(shared + QStringLiteral("/a.bin")) == QStringLiteral("3"); }));
    // Folders are not measured, so the drive's folder keeps "--" after its file has got its 3
    // bytes.
    EXPECT_EQ(dictionary(81).value(shared), QStringLiteral("--"));

    // A file that went away has no size now, whatever the list said.
    QVariantMap sizes = dictionary(81);
    sizes.insert(shared + QStringLiteral("/a.bin"), QStringLiteral("3"));
    // No such file exists on the share, so the 99 is a stale value that the next measurement has
    // to replace with "--".
    sizes.insert(shared + QStringLiteral("/gone.bin"), QStringLiteral("99"));
    platform::PropertyList::write(file(81), sizes);
    // With an age limit of 0, the probe may not answer from what it read before.
    network.diskProbe().setMaxAgeMs(0);
    network.saveBackupSetForSizeCalculation({shared + QStringLiteral("/gone.bin")});
    EXPECT_TRUE(waitForCondition(
        [&] { return dictionary(81).value(shared + QStringLiteral("/gone.bin")) == QStringLiteral("--"); }));
    EXPECT_EQ(dictionary(121).value(QStringLiteral("IsMappedDriveSelectedForBackup")), QStringLiteral("YES"));
    EXPECT_EQ(dictionary(121).value(QStringLiteral("IsExpanded")), QStringLiteral("NO"));
    EXPECT_TRUE(owner.calls.contains(QStringLiteral("fda")));
}

TEST_F(BackupSetFiles, SeparatingNetworkPaths)
{
    const QString docs = share + QStringLiteral("/docs");
    platform::PropertyList::write(file(20), QVariantList{data, docs});
    // Already in the network list, so it stays there although it is not on the share. The moved
    // path joins it instead of replacing the list.
    platform::PropertyList::write(file(21), QVariantList{QStringLiteral("/earlier")});
    EXPECT_TRUE(online.seprateNetworkDriveBackupSet());
    EXPECT_EQ(array(20), QStringList({data}));
    EXPECT_EQ(array(21), QStringList({docs, QStringLiteral("/earlier")}));

    // With no network path left in list 20 there is nothing to move, so the call returns false.
    // The flag stays YES because list 21 still has entries.
    EXPECT_FALSE(online.seprateNetworkDriveBackupSet());
    EXPECT_EQ(array(20), QStringList({data}));
    EXPECT_EQ(dictionary(121).value(QStringLiteral("IsMappedDriveSelectedForBackup")), QStringLiteral("YES"));
}

} // namespace

namespace {

// For the local window the flag goes to 89 and not to 88, and the network twin follows the same
// rule. Its content is the user name as it stands.
TEST_F(BackupSetFiles, LocalOwnersFlagFileHoldsTheUserName)
{
    owner.kind = BackupSetOwnerKind::LocalBackupSetWindow;
    struct Case {
        const char *name;
        bool networkTwin;
        QString userName;
        QString expectedFlag;
    };
    const QList<Case> cases = {
        {"file tree", false, QStringLiteral("alice"), QStringLiteral("alice")},
        {"network twin", true, QStringLiteral("bob"), QStringLiteral("bob")},
        {"no user name: no flag", false, QString(), QStringLiteral("<none>")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (int number : {86, 88, 89})
            QFile::remove(file(number));
        BackupSetFileController &controller = twin(c.networkTwin);
        controller.setMUserName(c.userName);
        if (c.networkTwin)
            network.saveBackupSetForSizeCalculation({data});
        else
            online.saveBackupSetForSizeCalculation({data}, false);
        // Without a user name no flag file may appear, not even an empty one. The sizes in 86 are
        // written all the same.
        EXPECT_EQ(flagText(89), c.expectedFlag);
        EXPECT_FALSE(QFileInfo::exists(file(88)));
        EXPECT_EQ(dictionary(86).value(data), QStringLiteral("--"));
    }
}

// The archive follows the same rule as the online sizes: it is skipped for a dedup account without
// a status file, and written for a standard account or with status "0".
TEST_F(BackupSetFiles, HistoryArchiveIsWrittenPrivatelyUnlessTheDaemonEnumerates)
{
    const QString history = online.pathForHistoryFile();
    struct Case {
        const char *name;
        bool dedup;
        const char *enumerationStatus; // null: no status file
        bool written;
    };
    for (const Case &c : {Case{"standard", false, nullptr, true}, Case{"dedup, status on", true, nullptr, false},
                          Case{"dedup, status 0", true, "0", true}}) {
        SCOPED_TRACE(c.name);
        // The first row writes the archive and the second expects none, so the old one has to go.
        QFile::remove(history);
        setAccount(c.dedup, c.enumerationStatus);
        // The history set is separate from the backup set. It is archived as tree paths, unlike
        // the set files, so tree(data) comes back unchanged.
        online.mController().setHistorySet({tree(data)});
        online.saveHistoryDataToDisk();
        ASSERT_EQ(QFileInfo::exists(history), c.written);
        if (!c.written)
            continue;
        // The archive may be read and written by its owner and by nobody else.
        EXPECT_EQ(fileMode(history), 0600u);
        EXPECT_EQ(platform::KeyedArchive::unarchiveFile(history, {}).toList(), QVariantList({tree(data)}));
    }
}

} // namespace
