/*
 * Tests how finished temporaries are merged into the main listing "ann.hc". writeTemporary records
 * a batch of changes and closes it, cleanupDatabaseAtPathMainDBNameError replays the batches into
 * the main file, and the tests read that file back with plain SQL. The order of the writeTemporary
 * calls is the order of replay, so most scenarios put the starting rows in one temporary and the
 * change under test in a later one. Folder paths end in a slash because file names are appended to
 * them directly.
 */
#include "DatabaseTestSupport.h"
#include "TestEnvironment.h"

#include "storage/sqlcipher/OVDatabaseWrapper.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace dbtest;

namespace {

const QString kNA = QStringLiteral("NA");

// One complete temporary holding the given change rows (path, date or new
// path, operation, folder flag).
struct Change {
    QString path;
    // DELETE does not use this value, so those changes pass a null string.
    QString second;
    QString operation;
    // Matters for RENAME, where true moves everything under the path. It is not passed on for
    // DELETE; there a trailing backslash on the path marks a folder.
    bool folder = false;
    qint64 size = 1;
};

QString writeTemporary(const QString &folder, const QList<Change> &changes)
{
    OVDatabaseWrapper wrapper;
    if (!wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QString(), false, nullptr))
        return {};
    // All changes of one temporary go in as a single transaction.
    wrapper.beginTransaction();
    for (const Change &c : changes) {
        // The delete call fills the remaining columns itself. The other operations use the raw
        // insert with all nine values, because insertRecord would always write "INSERT" and could
        // not record an UPDATE or RENAME.
        if (c.operation == QStringLiteral("DELETE"))
            wrapper.deleteRecordShouldEncryptListingCGIError(c.path, false, false, nullptr);
        else
            wrapper.insertValuesIntoTableError({c.path, c.second, c.size, kNA, kNA, c.folder, c.operation, kNA, kNA},
                                               OVDatabaseWrapper::kFileTableTemp, nullptr);
    }
    wrapper.commitTransaction();
    // The path is taken while the file is still open, and the nine characters of ".progress" are
    // cut off to get the name it has after closing.
    const QString path = wrapper.tempFilePath().chopped(9);
    wrapper.unInitializeDatabase();
    return path;
}

QStringList listed(const QString &folder)
{
    // SQLite compares text by bytes here, so upper case sorts before lower case; the expected
    // lists below follow that order.
    return column(folder + QStringLiteral("ann.hc"), QStringLiteral("SELECT FILEPATH FROM FILE_TABLE ORDER BY FILEPATH"));
}

} // namespace

TEST(ListingMerge, ReplaysTemporariesOldestFirstAndDeletesEachAfterItsCommit)
{
    TestEnvironment env;
    const QString folder = env.root() + QStringLiteral("/LDB/");
    const QString first = writeTemporary(folder, {{QStringLiteral("\\\\M\\a.txt"), QStringLiteral("d1"), QStringLiteral("INSERT")}});
    // Removes what the first temporary added. Replayed the other way round, a.txt would still be
    // listed at the end.
    const QString second = writeTemporary(folder, {{QStringLiteral("\\\\M\\a.txt"), QString(), QStringLiteral("DELETE")},
                                                   {QStringLiteral("\\\\M\\o''neil"), QStringLiteral("d2"), QStringLiteral("INSERT")}});
    // A temporary still being written and a file of someone else stay.
    OVDatabaseWrapper writing;
    ASSERT_TRUE(writing.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QString(), false, nullptr));
    // The suffix alone does not make a temporary: this name lacks the form that the wrapper gives
    // its own files.
    QFile(folder + QStringLiteral("notes.hct")).open(QIODevice::WriteOnly);

    OVDatabaseWrapper merger;
    QString error;
    // No main file exists yet, so the merge also has to create it.
    EXPECT_TRUE(merger.cleanupDatabaseAtPathMainDBNameError(folder, QStringLiteral("ann"), &error));
    // The apostrophes stay doubled once, as the writer stored them.
    EXPECT_EQ(listed(folder), QStringList{QStringLiteral("\\\\M\\o''neil")});
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(QFile::exists(writing.tempFilePath()));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("notes.hct")));
    // With no finished temporary left the call returns false, so false can also mean that there
    // was nothing to merge.
    EXPECT_FALSE(merger.cleanupDatabaseAtPathMainDBNameError(folder, QStringLiteral("ann"), &error));
}

TEST(ListingMerge, DeleteThenInsertOfOnePathLeavesItListed)
{
    TestEnvironment env;
    const QString folder = env.root() + QStringLiteral("/LDB/");
    // The two changes need separate temporaries, since the primary key allows one row for a path
    // in each.
    writeTemporary(folder, {{QStringLiteral("\\\\M\\a.txt"), QString(), QStringLiteral("DELETE")}});
    writeTemporary(folder, {{QStringLiteral("\\\\M\\a.txt"), QStringLiteral("d"), QStringLiteral("INSERT")}});
    OVDatabaseWrapper merger;
    EXPECT_TRUE(merger.cleanupDatabaseAtPathMainDBNameError(folder, QStringLiteral("ann"), nullptr));
    EXPECT_EQ(listed(folder), QStringList{QStringLiteral("\\\\M\\a.txt")});
}

TEST(ListingMerge, FolderDeleteTakesItsSubtreeOnly)
{
    TestEnvironment env;
    const QString folder = env.root() + QStringLiteral("/LDB/");
    // Three rows belong to the folder a_b. The others differ by a character that "_" would match
    // as a wildcard, by a longer name, and by case.
    writeTemporary(folder, {{QStringLiteral("\\\\M\\a_b"), QStringLiteral("d"), QStringLiteral("INSERT"), true},
                            {QStringLiteral("\\\\M\\a_b\\x"), QStringLiteral("d"), QStringLiteral("INSERT")},
                            {QStringLiteral("\\\\M\\a_b\\y\\z"), QStringLiteral("d"), QStringLiteral("INSERT")},
                            {QStringLiteral("\\\\M\\axb\\x"), QStringLiteral("d"), QStringLiteral("INSERT")},
                            {QStringLiteral("\\\\M\\a_bc"), QStringLiteral("d"), QStringLiteral("INSERT")},
                            {QStringLiteral("\\\\M\\A_B\\x"), QStringLiteral("d"), QStringLiteral("INSERT")}});
    // The trailing backslash asks for the folder with all that lies under it, yet the folder's own
    // row, stored without the backslash, goes too. a_bc has only such a row and is removed by the
    // second delete.
    writeTemporary(folder, {{QStringLiteral("\\\\M\\a_b\\"), QString(), QStringLiteral("DELETE")},
                            {QStringLiteral("\\\\M\\a_bc\\"), QString(), QStringLiteral("DELETE")}});
    OVDatabaseWrapper merger;
    merger.cleanupDatabaseAtPathMainDBNameError(folder, QStringLiteral("ann"), nullptr);
    EXPECT_EQ(listed(folder), (QStringList{QStringLiteral("\\\\M\\A_B\\x"), QStringLiteral("\\\\M\\axb\\x")}));
}

TEST(ListingMerge, InsertUpdatesAListedPathAndUpdateOfAnUnlistedPathChangesNothing)
{
    TestEnvironment env;
    const QString folder = env.root() + QStringLiteral("/LDB/");
    writeTemporary(folder, {{QStringLiteral("\\\\M\\a"), QStringLiteral("old"), QStringLiteral("INSERT"), false, 1}});
    // The path is already listed, so this INSERT replaces date and size instead of failing on the
    // primary key. The UPDATE names a path that is not listed and must not add it.
    writeTemporary(folder, {{QStringLiteral("\\\\M\\a"), QStringLiteral("new"), QStringLiteral("INSERT"), false, 7},
                            {QStringLiteral("\\\\M\\b"), QStringLiteral("u"), QStringLiteral("UPDATE"), false, 3}});
    OVDatabaseWrapper merger;
    merger.cleanupDatabaseAtPathMainDBNameError(folder, QStringLiteral("ann"), nullptr);
    EXPECT_EQ(rows(folder + QStringLiteral("ann.hc"), QStringLiteral("SELECT FILEPATH, FILE_LMD, FILE_SIZE FROM FILE_TABLE")),
              (QList<QStringList>{{QStringLiteral("\\\\M\\a"), QStringLiteral("new"), QStringLiteral("7")}}));
}

TEST(ListingMerge, FolderRenameMovesOnlyTheLeadingFolderOfEachPath)
{
    TestEnvironment env;
    const QString folder = env.root() + QStringLiteral("/LDB/");
    // The first path contains the folder name twice, and AB merely begins with it. Replacing text
    // anywhere in the path would damage both.
    writeTemporary(folder, {{QStringLiteral("\\\\M\\A\\x\\A\\y"), QStringLiteral("d"), QStringLiteral("INSERT")},
                            {QStringLiteral("\\\\M\\AB\\z"), QStringLiteral("d"), QStringLiteral("INSERT")},
                            {QStringLiteral("\\\\M\\f.txt"), QStringLiteral("d"), QStringLiteral("INSERT")}});
    // \\M\A has no row of its own, yet the rows under it move: \\M\A\x\A\y becomes \\M\B\x\A\y.
    // Without the folder flag the second rename moves just the one file.
    writeTemporary(folder, {{QStringLiteral("\\\\M\\A"), QStringLiteral("\\\\M\\B"), QStringLiteral("RENAME"), true},
                            {QStringLiteral("\\\\M\\f.txt"), QStringLiteral("\\\\M\\g.txt"), QStringLiteral("RENAME")}});
    OVDatabaseWrapper merger;
    merger.cleanupDatabaseAtPathMainDBNameError(folder, QStringLiteral("ann"), nullptr);
    EXPECT_EQ(listed(folder), (QStringList{QStringLiteral("\\\\M\\AB\\z"), QStringLiteral("\\\\M\\B\\x\\A\\y"),
                                           QStringLiteral("\\\\M\\g.txt")}));
}

TEST(ListingMerge, OlderSixColumnMainFileIsWidenedAndKeepsItsRows)
{
    TestEnvironment env;
    const QString folder = env.root() + QStringLiteral("/LDB/");
    QDir().mkpath(folder);
    const QString main = folder + QStringLiteral("ann.hc");
    // This table lacks BKSET_LMD and SYNC_DATE, which the merge must add before it can write rows
    // of eight values.
    ASSERT_TRUE(execute(main, QStringLiteral("CREATE TABLE FILE_TABLE(FILEPATH char(1024) primary key,FILE_LMD char(256),"
                                             "FILE_SIZE __int64, ENC_METHOD char(3), ENC_PSWD char(300), FILE_OR_FOLDER bool)")));
    // Without a column list the six values fit only the narrow table, so the row has to go in
    // before the merge.
    ASSERT_TRUE(execute(main, QStringLiteral("INSERT INTO FILE_TABLE VALUES('\\\\M\\old','d',1,'NA','NA',0)")));
    writeTemporary(folder, {{QStringLiteral("\\\\M\\new"), QStringLiteral("d"), QStringLiteral("INSERT")}});
    OVDatabaseWrapper merger;
    EXPECT_TRUE(merger.cleanupDatabaseAtPathMainDBNameError(folder, QStringLiteral("ann"), nullptr));
    // The old row must read "NA" in the added columns, not NULL, just like a newly written row.
    EXPECT_EQ(rows(main, QStringLiteral("SELECT FILEPATH, BKSET_LMD, SYNC_DATE FROM FILE_TABLE ORDER BY 1")),
              (QList<QStringList>{{QStringLiteral("\\\\M\\new"), kNA, kNA}, {QStringLiteral("\\\\M\\old"), kNA, kNA}}));
}

TEST(ListingMerge, TemporaryIsKeptWhenTheMainFileCannotTakeIt)
{
    TestEnvironment env;
    const QString folder = env.root() + QStringLiteral("/LDB/");
    const QString temporary = writeTemporary(folder, {{QStringLiteral("\\\\M\\a"), QStringLiteral("d"), QStringLiteral("INSERT")}});
    // A directory under the name of the main file makes it impossible for SQLite to open it.
    QDir().mkpath(folder + QStringLiteral("ann.hc"));
    OVDatabaseWrapper merger;
    QString error;
    EXPECT_FALSE(merger.cleanupDatabaseAtPathMainDBNameError(folder, QStringLiteral("ann"), &error));
    EXPECT_FALSE(error.isEmpty());
    // The temporary is the only record of its changes until they are committed, so a failed merge
    // must leave it for a later attempt.
    EXPECT_TRUE(QFile::exists(temporary));
}
