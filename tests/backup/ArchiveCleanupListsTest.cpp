// The archive-cleanup lists: in-process merge and count, the limit, the
// candidates of a legacy search and the preparation of a storage-service
// account's lists against a real listing database.

#include "backup/ArchiveCleanupCandidates.h"
#include "backup/ArchiveCleanupLimit.h"
#include "backup/ArchiveCleanupListMerge.h"
#include "backup/ArchiveCleanupPreparation.h"

#include "TestEnvironment.h"
#include "TestFiles.h"

#include "storage/sqlcipher/OVDatabaseWrapper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace {

// An empty mode leaves the permissions that writeTestFile gave the file. Any other mode is set
// after the content is written, so it cannot hinder the write itself.
void writeFile(const QString &path, const QByteArray &content, QFileDevice::Permissions mode = {})
{
    writeTestFile(path, content);
    if (mode)
        QFile::setPermissions(path, mode);
}

// A file that cannot be opened reads as "<missing>", so a comparison tells an absent list from an
// empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Follows links and keeps the permission bits together with set-id and sticky bits. A failed stat
// also gives 0, so compare the result with a nonzero mode.
unsigned modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Mode 0666. The tests give it to a list to have it refused, whatever its content.
constexpr auto kOthersMayWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
    | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;

} // namespace

// The files are rewritten for each case, so from the second case on the merge also has to replace
// an existing destination. In the unterminated case "/a\n/b" and "/b\n/c" must not run together as
// "/b/b": the result is /a, /b, /c, each with its newline, and counts 3.
TEST(ArchiveCleanupListMerge, KeepsEachLineOnceInOrderFirstListFirst)
{
    struct Case {
        const char *name;
        QByteArray first;
        QByteArray second;
        QByteArray merged;
        qint64 lines;
    };
    const QList<Case> cases = {
        {"overlapping", "/a\n/b\n", "/b\n/c\n", "/a\n/b\n/c\n", 3},
        {"unterminated last lines", "/a\n/b", "/b\n/c", "/a\n/b\n/c\n", 3},
        {"repeats inside one list", "/a\n/a\n/b\n", "", "/a\n/b\n", 2},
        {"both empty", "", "", "", 0},
        {"a path with blanks and quotes", "/x y/\"q\"\n", "/x y/'s\n", "/x y/\"q\"\n/x y/'s\n", 2},
    };
    TestEnvironment env;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString first = env.root() + "/first.txt", second = env.root() + "/second.txt";
        const QString merged = env.root() + "/merged.txt";
        writeFile(first, c.first);
        writeFile(second, c.second);
        QString error;
        ASSERT_TRUE(ArchiveCleanupListMerge::removeDuplicateRecords(first, second, merged, &error))
            << error.toStdString();
        EXPECT_EQ(readFile(merged), c.merged);
        EXPECT_EQ(ArchiveCleanupListMerge::calculateCountOfLinesInFile(merged), c.lines);
    }
}

// Lists of millions of paths are read in chunks: a first line longer than a
// chunk, lines across chunk boundaries and far more lines than the start of
// the first list suggests.
TEST(ArchiveCleanupListMerge, ListsLargerThanOneReadKeepEveryLineOnce)
{
    TestEnvironment env;
    // A single line of 3 MiB comes first, so an estimate of the number of lines taken from the
    // start of this list would be far too low.
    QByteArray first = QByteArray(3 << 20, 'x') + '\n';
    QByteArray second;
    QByteArray expected = first;
    for (int i = 0; i < 100000; ++i) {
        const QByteArray line = "/p" + QByteArray::number(i) + '\n';
        // The first list gets /p0 to /p59999 and the second /p40000 to /p99999, so 20000 lines are
        // in both. With the long line that leaves 1 + 100000 = 100001 distinct lines, already in
        // the expected order.
        if (i < 60000)
            first += line;
        if (i >= 40000)
            second += line;
        expected += line;
    }
    // Drops the last newline. Both the merge and the copy below have to put it back.
    second.chop(1);
    const QString firstPath = env.root() + "/first.txt", secondPath = env.root() + "/second.txt";
    const QString merged = env.root() + "/merged.txt", copied = env.root() + "/copied.txt";
    writeFile(firstPath, first);
    writeFile(secondPath, second);
    QString error;
    ASSERT_TRUE(ArchiveCleanupListMerge::removeDuplicateRecords(firstPath, secondPath, merged, &error))
        << error.toStdString();
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of paths.
    EXPECT_TRUE(readFile(merged) == expected);
    EXPECT_EQ(ArchiveCleanupListMerge::calculateCountOfLinesInFile(merged), 100001);
    ASSERT_TRUE(ArchiveCleanupListMerge::copyList(secondPath, copied, &error)) << error.toStdString();
    EXPECT_TRUE(readFile(copied) == second + '\n');
}

// A last line without a newline counts, and so does an empty line: "/a\n/b" and "\n\n" both give
// 2. A missing file is an ordinary 0, while something that exists but cannot be read gives no
// count at all, so the two are not confused.
TEST(ArchiveCleanupListMerge, CountsLinesOfWhatIsThereAndFailsOnWhatCannotBeRead)
{
    TestEnvironment env;
    const QString file = env.root() + "/list.txt";
    const QList<std::pair<QByteArray, qint64>> cases = {
        {"", 0}, {"/a\n", 1}, {"/a", 1}, {"/a\n/b", 2}, {"\n\n", 2}, {QByteArray(3 << 20, 'x') + "\n/y", 2}};
    for (const auto &c : cases) {
        writeFile(file, c.first);
        // Ten bytes are enough to name the case; the last one is over 3 MiB long.
        EXPECT_EQ(ArchiveCleanupListMerge::calculateCountOfLinesInFile(file), c.second) << c.first.left(10).constData();
    }
    EXPECT_EQ(ArchiveCleanupListMerge::calculateCountOfLinesInFile(env.root() + "/missing.txt"), 0);
    QString error;
    // A folder stands in for a file that is there but cannot be read as a list.
    EXPECT_EQ(ArchiveCleanupListMerge::calculateCountOfLinesInFile(env.root(), &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
}

// A list others could have written is not taken, and a failed write leaves
// the destination as it was.
TEST(ArchiveCleanupListMerge, RefusesListsOthersCouldChangeAndKeepsTheDestinationOnFailure)
{
    TestEnvironment env;
    const QString ours = env.root() + "/ours.txt", theirs = env.root() + "/theirs.txt";
    const QString destination = env.root() + "/merged.txt";
    writeFile(ours, "/a\n");
    writeFile(theirs, "/b\n", kOthersMayWrite);
    writeFile(destination, "before\n");
    QString error;
    // One unacceptable input is enough: the first list is fine, yet nothing of it may reach the
    // destination.
    EXPECT_FALSE(ArchiveCleanupListMerge::removeDuplicateRecords(ours, theirs, destination, &error));
    EXPECT_TRUE(error.contains("writable by others")) << error.toStdString();
    EXPECT_FALSE(ArchiveCleanupListMerge::copyList(theirs, destination));
    EXPECT_EQ(readFile(destination), "before\n");

    // The link leads to a list that copyList accepts further down when named directly, so it is
    // being a link that gets it refused.
    const QString link = env.root() + "/link.txt";
    QFile::link(ours, link);
    EXPECT_FALSE(ArchiveCleanupListMerge::copyList(link, destination));

    // With a plain file in the place of the parent folder the destination cannot be created, so
    // this copy fails on the writing side although its source is good.
    writeFile(env.root() + "/plain", "a file where a folder should be");
    EXPECT_FALSE(ArchiveCleanupListMerge::copyList(ours, env.root() + "/plain/merged.txt", &error));
    EXPECT_TRUE(ArchiveCleanupListMerge::copyList(ours, destination));
    EXPECT_EQ(readFile(destination), "/a\n");
}

// The limit is a percentage and is inclusive: 3 of 4 is 75, which passes at 75 and aborts at 50.
// Fractions are dropped, so 1 of 3 passes at 33. Candidates without a total, or more candidates
// than the total, abort even at 100, since such counts cannot be right. Zero candidates give
// NoItems whatever the total is.
TEST(ArchiveCleanupLimit, GoesOnOnlyWithinTheLimitAndWithSoundCounts)
{
    using V = ArchiveCleanupLimit::Verdict;
    struct Case {
        qint64 candidates, total, limit;
        V verdict;
    };
    const QList<Case> cases = {
        {3, 4, 100, V::GoOn},   {3, 4, 50, V::Abort},   {3, 4, 75, V::GoOn},  {1, 3, 33, V::GoOn},
        {10, 0, 100, V::Abort}, {150, 100, 100, V::Abort}, {101, 100, 100, V::Abort}, {100, 100, 100, V::GoOn},
        {0, 10, 100, V::NoItems}, {0, 0, 100, V::NoItems},
        // Counts beyond 32 bits keep their share.
        {qint64(3) << 32, qint64(4) << 32, 74, V::Abort}, {qint64(3) << 32, qint64(4) << 32, 75, V::GoOn},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ArchiveCleanupLimit::verdict(c.candidates, c.total, c.limit), c.verdict)
            << c.candidates << "/" << c.total << " limit " << c.limit;
    // The total comes first here, the reverse of the order verdict takes.
    const QString text = ArchiveCleanupLimit::abortText(4, 3);
    EXPECT_TRUE(text.startsWith(QStringLiteral("\u2018Cleanup Now\u2019 operation has been aborted")));
    EXPECT_TRUE(text.endsWith("100% by default.\n\nTotal files in your backup set: 4\nTotal files listed for deletion: 3"));
    EXPECT_EQ(ArchiveCleanupLimit::noItemsText(), "There are no items to delete.");
}

// The map's value marks a folder, and 1 serves as well as true. Folders get one trailing slash, so
// "/Users/ann/Docs" with and without it become a single entry, while "/" stays as it is. The
// result follows the map's key order, in which "Docs" sorts before "a.txt".
TEST(ArchiveCleanupCandidates, SetPathsMarkFoldersOnceAndKeepFiles)
{
    const QVariantMap set{{"/", true}, {"/Users/ann/Docs", true}, {"/Users/ann/Docs/", true},
                          {"/Users/ann/a.txt", false}, {"/Volumes/Disk", 1}};
    EXPECT_EQ(ArchiveCleanupCandidates::setPaths(set),
              (QStringList{"/", "/Users/ann/Docs/", "/Users/ann/a.txt", "/Volumes/Disk/"}));
    // The computer's folder goes in front of the local path. An empty folder or "/" adds nothing,
    // which avoids a doubled slash.
    EXPECT_EQ(ArchiveCleanupCandidates::queryPath("/Mac", "/x/"), "/Mac/x/");
    EXPECT_EQ(ArchiveCleanupCandidates::queryPath("/", "/x/"), "/x/");
    EXPECT_EQ(ArchiveCleanupCandidates::queryPath("", "/x/"), "/x/");
}

class LegacyCandidatesTest : public ::testing::Test {
protected:
    // The probe is shared by the whole process. Left in place, it would go on answering for later
    // tests.
    void TearDown() override { OVDatabaseWrapper::setStatusProbe({}); }
    TestEnvironment env;
    std::atomic<bool> cancel{false};
};

// Gone means gone: a dangling link is, a path behind a permission error and
// a path on a volume that is not mounted are not; the computer's folder is
// never a candidate.
TEST_F(LegacyCandidatesTest, OnlyPathsReallyGoneBecomeServerPaths)
{
    const QString data = env.root() + "/data";
    writeFile(data + "/kept.txt", "x");
    // The target does not exist, so stat, which follows links, reports the link itself as gone.
    QFile::link(data + "/nowhere", data + "/dangling");
    QDir().mkpath(env.mountRoot() + "/Present");
    const QString hidden = data + "/locked/secret.txt";
    // Imitates a folder that may not be entered, independent of the user running the tests. The
    // hidden file was not created, so a plain stat would say ENOENT and make it a candidate.
    OVDatabaseWrapper::setStatusProbe([hidden](const QString &path) {
        if (path == hidden)
            return EACCES;
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? 0 : errno;
    });
    // The computer's folder is recognised without its leading slash and in another case, and comes
    // back as "/Mac". It must match as a whole component: "/Macintosh..." is taken as a local path
    // and gets "/Mac" put in front. Under the mount root, z.txt counts as gone because its volume
    // folder "Present" exists, while "Unplugged" does not.
    const QStringList entries{"Mac" + data + "/kept.txt", "/Mac" + data + "/gone.txt", "/mac" + data + "/dangling",
                              "/Mac" + hidden, "/Mac" + env.mountRoot() + "/Unplugged/y.txt",
                              "/Mac" + env.mountRoot() + "/Present/z.txt", "/Mac", "/Macintosh" + data + "/other.txt"};
    EXPECT_EQ(ArchiveCleanupCandidates::getFilesToDeleteForSync(entries, "/Mac", cancel),
              (QStringList{"/Mac" + data + "/gone.txt", "/Mac" + data + "/dangling",
                           "/Mac" + env.mountRoot() + "/Present/z.txt", "/Mac/Macintosh" + data + "/other.txt"}));
    // Without the computer's folder nothing is sent for deletion.
    EXPECT_TRUE(ArchiveCleanupCandidates::getFilesToDeleteForSync(entries, "", cancel).isEmpty());
    cancel = true;
    EXPECT_TRUE(ArchiveCleanupCandidates::getFilesToDeleteForSync(entries, "/Mac", cancel).isEmpty());
}

TEST_F(LegacyCandidatesTest, SearchStopsBetweenSetPathsOnceCancelled)
{
    QStringList asked;
    const auto entries = ArchiveCleanupCandidates::entriesOfSet({"/a/", "/b", "/c/"}, "/Mac", [&](const QString &query) {
        asked << query;
        // Cancelling during the second query keeps that query's result and prevents the third.
        if (asked.size() == 2)
            cancel = true;
        return QStringList{query + "1"};
    }, cancel);
    EXPECT_EQ(asked, (QStringList{"/Mac/a/", "/Mac/b"}));
    EXPECT_EQ(entries, (QStringList{"/Mac/a/1", "/Mac/b1"}));
}

// The storage-service lists: the older listing database searched for real,
// the daemon's lists beside it.
class PreparationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lists = ArchiveCleanupPreparation::Lists::forUser("Alice");
        QDir().mkpath(QFileInfo(lists.cleanupList).absolutePath());
        // makeOlderDatabase and realSearch both use this folder, so the search meets the rows
        // stored by the test.
        folder = env.root() + "/LDB/";
    }
    // The older listing database "Alice.hc" with these local paths under
    // the computer's folder "/Mac".
    void makeOlderDatabase(const QStringList &localPaths)
    {
        OVDatabaseWrapper wrapper;
        wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, "Alice", true, nullptr);
        const QString na = "NA";
        for (const QString &local : localPaths) {
            // The database holds backslashes with one more in front: "/d/a.txt" becomes
            // "\Mac\d\a.txt" here and "\\Mac\d\a.txt" when inserted. realSearch has to build the
            // same form or nothing matches.
            QString stored = "/Mac" + local;
            stored.replace(u'/', u'\\');
            wrapper.insertRecordShouldEncryptListingCGIError({u'\\' + stored, "d", 1, na, na, false, na, na}, false,
                                                             true, nullptr);
        }
        // The search opens the database through a wrapper of its own, so this one is finished
        // first.
        wrapper.closeDatabase();
    }
    // The callback notes each path it is asked for before searching, which lets a test check the
    // queries and their order, or that there were none. It captures the fixture and must not
    // outlive it.
    ArchiveCleanupPreparation::OlderSearch realSearch()
    {
        return [this](const QString &queryPath) {
            searched << queryPath;
            OVDatabaseWrapper wrapper;
            wrapper.setMpcName("/Mac");
            wrapper.setScanPaging(2, 0);
            QString stored = queryPath;
            stored.replace(u'/', u'\\');
            wrapper.SelectAllFilesUserWithPathLike(folder, "Alice", u'\\' + stored);
        };
    }
    // Uses a new preparation each time, so repeated calls within a test share nothing but the
    // files on disk and the fixture's cancel flag. "/Mac" has to agree with the folder used in the
    // database helpers.
    ArchiveCleanupPreparation::Outcome prepare(const QStringList &setPaths)
    {
        ArchiveCleanupPreparation preparation(lists);
        return preparation.prepare(setPaths, "/Mac", realSearch(), cancel);
    }

    TestEnvironment env;
    ArchiveCleanupPreparation::Lists lists;
    QString folder;
    QStringList searched;
    std::atomic<bool> cancel{false};
};

TEST_F(PreparationTest, MergesOlderAndDaemonListsCountsThemAndLocksTheShownList)
{
    const QString data = env.root() + "/data";
    writeFile(data + "/a_b/kept.txt", "x");
    // The older search should consider kept.txt, a_b/gone.txt and a.txt. If "_" matched any
    // character or a.txt matched as a prefix, axb/gone.txt and a.txt.bak would come in too and the
    // total would be 6, not 4.
    writeFile(data + "/a.txt", "x");
    // "_" is no wildcard, and the set file has no siblings.
    makeOlderDatabase({data + "/a_b/kept.txt", data + "/a_b/gone.txt", data + "/axb/gone.txt", data + "/a.txt",
                       data + "/a.txt.bak"});
    // The daemon's lists are given owner-only permissions because a list writable by others fails
    // the preparation.
    writeFile(lists.daemonConsidered, (data + "/a_b/gone.txt\n" + data + "/new.txt\n").toUtf8(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The order is reversed on purpose: the merged list below starts with a_b/gone.txt, which
    // shows that the older search's list goes first.
    writeFile(lists.daemonDeleted, (data + "/new.txt\n" + data + "/a_b/gone.txt\n").toUtf8(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A list from an earlier run must be replaced, not added to.
    writeFile(lists.cleanupList, "left over\n");

    const ArchiveCleanupPreparation::Outcome outcome = prepare({data + "/a_b/", data + "/a.txt"});
    ASSERT_TRUE(outcome.prepared) << outcome.failure.toStdString();
    EXPECT_EQ(searched, (QStringList{"/Mac" + data + "/a_b/", "/Mac" + data + "/a.txt"}));
    // Three paths from the older search and two from the daemon share a_b/gone.txt, which makes 4.
    // The candidates are that file and new.txt.
    EXPECT_EQ(outcome.total, 4);
    EXPECT_EQ(outcome.candidates, 2);
    EXPECT_EQ(readFile(lists.cleanupList), (data + "/a_b/gone.txt\n" + data + "/new.txt\n").toUtf8());
    // Read-only for everyone, the owner included.
    EXPECT_EQ(modeOf(lists.cleanupList), 0444u);
    // The working lists must be gone afterwards, or the next preparation would count them again.
    for (const QString &gone : {lists.totalFiles, lists.daemonConsidered, lists.daemonDeleted, lists.olderConsidered,
                                lists.olderDeleted})
        EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
}

// The cases run in one environment and build on each other: "none" gets a total of 0 and no
// cleanup list only if the preparation before it used up the daemon's lists and this one removes
// the list left behind.
TEST_F(PreparationTest, OneListNoneOrAnUnterminatedOneCountWhatTheyHold)
{
    struct Case {
        const char *name;
        QByteArray considered;
        QByteArray deleted;
        qint64 total, candidates;
    };
    const QList<Case> cases = {{"daemon lists only", "/a\n/b\n/c\n", "/c\n", 3, 1},
                               {"unterminated", "/a\n/b", "/b", 2, 1},
                               {"none", QByteArray(), QByteArray(), 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A null array means the daemon left no such list, which differs from an empty file.
        if (!c.considered.isNull())
            writeFile(lists.daemonConsidered, c.considered, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!c.deleted.isNull())
            writeFile(lists.daemonDeleted, c.deleted, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const ArchiveCleanupPreparation::Outcome outcome = prepare({"/nothing/"});
        ASSERT_TRUE(outcome.prepared);
        EXPECT_EQ(outcome.total, c.total);
        EXPECT_EQ(outcome.candidates, c.candidates);
        // Without any list of deletions the preparation still succeeds, but there is no list to
        // show.
        EXPECT_EQ(QFileInfo::exists(lists.cleanupList), !c.deleted.isNull());
    }
}

// The considered list is acceptable here, so the failure comes from the deleted list alone. It
// must not leave a partial cleanup list behind.
TEST_F(PreparationTest, ADaemonListOthersCouldChangeFailsThePreparation)
{
    writeFile(lists.daemonConsidered, "/a\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    writeFile(lists.daemonDeleted, "/a\n", kOthersMayWrite);
    const ArchiveCleanupPreparation::Outcome outcome = prepare({"/nothing/"});
    EXPECT_FALSE(outcome.prepared);
    EXPECT_TRUE(outcome.failure.contains("writable by others")) << outcome.failure.toStdString();
    EXPECT_FALSE(QFileInfo::exists(lists.cleanupList));
}

TEST_F(PreparationTest, CancelSkipsTheOlderSearchButStillMergesTheDaemonLists)
{
    // This file would be a candidate if the search ran, so its absence from the final list shows
    // that the search was skipped.
    makeOlderDatabase({"/gone/a.txt"});
    writeFile(lists.daemonDeleted, "/b\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    writeFile(lists.daemonConsidered, "/b\n", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    cancel = true;
    const ArchiveCleanupPreparation::Outcome outcome = prepare({"/gone/"});
    EXPECT_TRUE(searched.isEmpty());
    EXPECT_EQ(outcome.candidates, 1);
    EXPECT_EQ(readFile(lists.cleanupList), "/b\n");
}

TEST_F(PreparationTest, EachCandidateAndThumbnailIsListedOnceAndOnlyThumbnailsOfListedFiles)
{
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The repeated /d/a counts once, giving a total of 4. Thumbnails listed separately below add
    // nothing to it.
    writeFile(lists.daemonConsidered, "/d/a\n/d/b\n/d/x_THINT\n/d/pic\n/d/a\n", ownerOnly);
    // /d/c is dropped because the considered list does not have it, which leaves /d/a and /d/b as
    // the 2 candidates.
    writeFile(lists.daemonDeleted, "/d/a\n/d/c\n/d/a\n/d/b\n/d/c\n", ownerOnly);
    // Repeats of a listed file or thumbnail are skipped; a thumbnail of a
    // file only considered, of a thumbnail, or of nothing listed is not
    // listed.
    writeFile(lists.daemonThumbnails,
              "/d/a_THSML\n/d/a\n/d/a_THSML\n/d/c_THINT\n/d/pic_THINT\n/d/a_THSML_THINT\n/d/x_THINT_THSML\n/d/b_THVID",
              ownerOnly);
    const ArchiveCleanupPreparation::Outcome outcome = prepare({"/nothing/"});
    ASSERT_TRUE(outcome.prepared) << outcome.failure.toStdString();
    EXPECT_EQ(outcome.total, 4);
    EXPECT_EQ(outcome.candidates, 2);
    EXPECT_EQ(outcome.thumbnails, 2);
    // Thumbnails follow all the files and have their own count. /d/b_THVID came from an
    // unterminated last line and still gets its newline.
    EXPECT_EQ(readFile(lists.cleanupList), "/d/a\n/d/b\n/d/a_THSML\n/d/b_THVID\n");
}
