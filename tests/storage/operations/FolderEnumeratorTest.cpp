/*
 * Runs a FolderEnumerator over real files in a temporary folder and checks what it measures,
 * reports and deletes. The fixture ties the walker to a delegate that writes its callbacks into
 * one ordered list, so a test can compare the sequence as well as the sizes and the files left on
 * disk. The run flag must be set before a walk, which the set-up does; the delegate can clear it
 * from inside a file callback to stop the walk halfway. Delete mode is switched on by the tests
 * that need it.
 */
#include "storage/operations/FolderEnumerator.h"

#include "TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Records every callback in order; can stop the walk after n files.
class RecordingDelegate : public folderEnumeratorDelegateProtocol {
public:
    void willStartSizeCalculationForFolder(const QString &path) override { calls << "start " + path; }
    void didEndCalculation() override { calls << "end"; }
    void didFoundFile(const QString &path) override
    {
        calls << "file " + path;
        // The count grows only while a limit is set, as the && skips it at 0. With a limit of 1
        // the first file clears the run flag while the walk is still inside its folder.
        if (stopAfterFiles > 0 && ++files >= stopAfterFiles)
            enumerator->shouldEnumerateFolder(false);
    }
    void didCalculateSizeofFolder(const QVariant &size) override
    {
        // Kept as a variant because its shape depends on the call: getFolderSize sends a map from
        // path to bytes, FolderSize a bare number.
        sizes << size;
        calls << "size";
    }
    void didCalculateSizeofFolder(const QVariant &size, const QString &path, FolderEnumerator *) override
    {
        calls << QStringLiteral("sized %1 %2").arg(size.toULongLong()).arg(path);
    }

    // Not owned. It has to be set before a limit is used, because the stop goes through it.
    FolderEnumerator *enumerator = nullptr;
    int stopAfterFiles = 0;
    int files = 0;
    QStringList calls;
    QVariantList sizes;
};

// Replaces the walker's rest with a count, so a test sees how often it would rest and loses no
// time to it.
class CountingEnumerator : public FolderEnumerator {
public:
    int pauses = 0;

protected:
    void pause() override { ++pauses; }
};

class FolderEnumeratorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        delegate.enumerator = &walker;
        walker.setDelegate(&delegate);
        walker.shouldEnumerateFolder(true);
    }
    QString path(const QString &relative) const { return dir.path() + "/" + relative; }
    void file(const QString &relative, int bytes) { writeTestFile(path(relative), QByteArray(bytes, 'x')); }

    QTemporaryDir dir;
    CountingEnumerator walker;
    RecordingDelegate delegate;
};

TEST_F(FolderEnumeratorTest, ClearRunFlagSendsOnlyTheEnd)
{
    file("f/a", 3);
    // Takes back the flag the set-up gave. The folder holds 3 bytes, so the 0 below comes from the
    // flag and not from an empty folder.
    walker.shouldEnumerateFolder(false);
    walker.getFolderSize({path("f")});
    EXPECT_EQ(delegate.calls, QStringList{"end"});
    EXPECT_EQ(walker.fastFolderSizeAtFSRef(path("f")), 0u);
}

TEST_F(FolderEnumeratorTest, SingleFileIsMeasuredAndReported)
{
    file("five", 5);
    walker.getFolderSize({path("five")});
    EXPECT_EQ(delegate.calls,
              (QStringList{"start " + path("five"), "file " + path("five"), "size", "end"}));
    EXPECT_EQ(delegate.sizes.value(0).toMap(), (QVariantMap{{path("five"), quint64(5)}}));
    EXPECT_EQ(walker.fileListWithSize().value(path("five")), 5u);
}

TEST_F(FolderEnumeratorTest, NestedFolderAddsLogicalSizes)
{
    file("t/a", 3);
    file("t/b", 4);
    file("t/sub/c", 10);
    // A link to a big file counts as the link, not its target.
    file("big", 5000);
    ASSERT_TRUE(QFile::link(path("big"), path("t/link")));
    // A symbolic link's own size is the length in bytes of the path it holds, hence UTF-8 bytes
    // and not characters.
    const quint64 linkSize = quint64(QFileInfo(path("big")).absoluteFilePath().toUtf8().size());

    // The 17 is 3 + 4 + 10 from the three files; the 5000 bytes of the target must not appear. The
    // link is reported as a file too, which makes the four file calls below.
    EXPECT_EQ(walker.fastFolderSizeAtFSRef(path("t")), 17u + linkSize);
    EXPECT_EQ(delegate.calls.filter(QRegularExpression("^file ")).size(), 4);
    EXPECT_EQ(walker.fileListWithSize().value(path("t/sub/c")), 10u);
}

TEST_F(FolderEnumeratorTest, PausesEveryHundredEntriesOfABatch)
{
    for (int i = 0; i < 250; ++i)
        file(QStringLiteral("many/%1").arg(i), 1);
    EXPECT_EQ(walker.fastFolderSizeAtFSRef(path("many")), 250u);
    // 250 entries are two full hundreds and one of 50. Expecting 3 and not 2 means that the
    // unfinished hundred counts as well.
    EXPECT_EQ(walker.pauses, 3);
}

TEST_F(FolderEnumeratorTest, DeleteModeRemovesItemsAfterMeasuringThem)
{
    file("d/a", 2);
    file("d/sub/b", 3);
    file("single", 4);
    walker.setMIsWifiDeviceDelete(true);
    walker.getFolderSize({path("d"), path("single")});
    EXPECT_FALSE(QFileInfo::exists(path("d")));
    EXPECT_FALSE(QFileInfo::exists(path("single")));
    // The 5 is 2 + 3, subfolder included. It can be right only if the sizes are taken before the
    // files go.
    EXPECT_EQ(delegate.sizes, (QVariantList{QVariantMap{{path("d"), quint64(5)}},
                                            QVariantMap{{path("single"), quint64(4)}}}));
    EXPECT_EQ(delegate.calls.last(), "end");
}

TEST_F(FolderEnumeratorTest, StoppedDeleteWalkRemovesNothingAndStillEnds)
{
    file("d/a", 2);
    file("d/b", 2);
    file("e/c", 2);
    walker.setMIsWifiDeviceDelete(true);
    // Stops at the first file found. Folder d must then stay whole, its found file included, and e
    // must not even be started, but the end is still told.
    delegate.stopAfterFiles = 1;
    walker.getFolderSize({path("d"), path("e")});
    EXPECT_TRUE(QFileInfo::exists(path("d/a")));
    EXPECT_TRUE(QFileInfo::exists(path("e/c")));
    EXPECT_EQ(delegate.calls.last(), "end");
    EXPECT_FALSE(delegate.calls.contains("start " + path("e")));
}

TEST_F(FolderEnumeratorTest, DeleteModeDoesNotFollowLinkedFolders)
{
    file("outside/keep", 1);
    QDir().mkpath(path("d"));
    // Deleting d has to remove the link itself and leave what it points to.
    ASSERT_TRUE(QFile::link(path("outside"), path("d/link")));
    walker.setMIsWifiDeviceDelete(true);
    walker.getFolderSize({path("d")});
    EXPECT_FALSE(QFileInfo::exists(path("d")));
    EXPECT_TRUE(QFileInfo::exists(path("outside/keep")));
}

TEST_F(FolderEnumeratorTest, FolderSizeWithNumbers)
{
    file("n/a", 6);
    walker.FolderSize({path("n")});
    // Unlike getFolderSize, this sends a second size callback that carries the path, after the one
    // with the bare number.
    EXPECT_EQ(delegate.calls, (QStringList{"start " + path("n"), "file " + path("n/a"), "size",
                                           "sized 6 " + path("n"), "end"}));
    EXPECT_EQ(delegate.sizes.value(0).toULongLong(), 6u);
}

TEST_F(FolderEnumeratorTest, FolderSizeStoppedDuringFirstItemHasNoEnd)
{
    file("n/a", 1);
    file("n/b", 1);
    delegate.stopAfterFiles = 1;
    walker.FolderSize({path("n"), path("m")});
    // The filter matches parts of texts, so a "sized ..." entry would count too: one hit means
    // that the callback with the path did not follow. A stop here also leaves out the end, which
    // getFolderSize still sends.
    EXPECT_EQ(delegate.calls.filter("size").size(), 1);
    EXPECT_FALSE(delegate.calls.contains("end"));
}

TEST_F(FolderEnumeratorTest, StopEnumerationEmptiesTheList)
{
    file("s/a", 1);
    walker.fastFolderSizeAtFSRef(path("s"));
    // Makes sure that there is something to empty, or the check after the stop would prove
    // nothing.
    ASSERT_FALSE(walker.fileListWithSize().isEmpty());
    walker.stopEnumeration();
    EXPECT_TRUE(walker.fileListWithSize().isEmpty());
    EXPECT_FALSE(walker.isEnumerating());
}

} // namespace
