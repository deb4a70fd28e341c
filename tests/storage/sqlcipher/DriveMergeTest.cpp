/*
 * Checks how batches of drive changes, written to temporary database files, are folded into a
 * user's master database. The fixture creates the master, one helper writes a temporary per call,
 * and another runs the merge, which has to apply the temporaries in the order they were written.
 * The tests then read the master's hcfile and hcfolder tables directly. Names are stored there
 * inside single quotes, so the expected strings carry those quotes too. The cases settle which
 * version survives, how far a delete reaches, and what happens to names that differ only by case.
 */
#include "DatabaseTestSupport.h"
#include "TestEnvironment.h"

#include "foundation/config/HCUtilityAccount.h"
#include "storage/sqlcipher/DataBaseWrapper.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace dbtest;

namespace {

// One change for writeTemporary. Only the exact text "DELETE" selects a deletion, for which just
// the path is used; any other operation is written as an insert with all the remaining fields.
struct DriveChange {
    QString path;
    QString operation;
    // A version of 1 does not replace a higher version already stored, so a test about versions
    // has to set this field itself.
    int version = 1;
    // Kept as a QVariant so that a test can pass a null one, which makes the merge leave the row
    // out.
    QVariant folderId = QStringLiteral("F");
    QString date = QStringLiteral("05/01/2024 10:20:30");
};

class DriveMerge : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A static setting that outlives a single test, so it is set here instead of relying on
        // what an earlier test left.
        HCUtility::setUserTypeWithDedupState(false);
        folder = env.mountRoot() + QStringLiteral("/Drive/OrvaneLocal/ann/LDBNEW/");
        LocalOVDatabaseWrapper wrapper;
        // The user name together with 1 opens the master here, while writeTemporary passes an
        // empty name and 0 to get a temporary in the same folder. The ASSERT ends the set-up at
        // once if there is no master to merge into.
        ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QStringLiteral("ann"), 1, nullptr));
        master = folder + QStringLiteral("ann.hcenc");
    }

    // Writes all the changes as one batch through a wrapper of its own, so two calls give two
    // temporaries and their order is the order of the merge. An empty result means that the batch
    // could not be opened.
    QString writeTemporary(const QList<DriveChange> &changes)
    {
        LocalOVDatabaseWrapper wrapper;
        if (!wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QString(), 0, nullptr))
            return {};
        const QString na = QStringLiteral("NA");
        for (const DriveChange &c : changes) {
            if (c.operation == QStringLiteral("DELETE"))
                wrapper.deleteRecordShouldEncryptListingCGIError(c.path, false, 0, nullptr);
            else
                wrapper.insertRecordShouldEncryptListingCGIError({c.path, c.date, 10, na, na, false, na, na, c.version,
                                                                  c.folderId, QStringLiteral("Mac"), QStringLiteral("enc")},
                                                                 false, 0, nullptr);
        }
        // The rows are committed before the wrapper is closed, and the path is read while the
        // wrapper still has the temporary open. The last nine characters of that path are cut off
        // for the result.
        wrapper.commitTransaction();
        const QString path = wrapper.tempFilePath().chopped(9);
        wrapper.unInitializeDatabase();
        return path;
    }

    // Merges what lies in the folder. The result is true when temporaries were merged and false
    // when there were none, as a second call in a row shows.
    bool merge()
    {
        LocalOVDatabaseWrapper wrapper;
        // Zero pacing keeps the merge from pausing, so the tests don't wait on it.
        wrapper.setMergePacing(0, 0);
        return wrapper.cleanupDatabaseAtPathMainDBNameError(folder, QStringLiteral("ann"), nullptr);
    }

    // Lists the merged files as folder, name and version, where the version comes from the
    // FILE_OR_FOLDER column. Both names bring their own quotes, so a.txt in /Mac/ at version 2
    // reads '/Mac/''a.txt' v2. The inner join drops a file whose folder row is gone. The joined
    // text sorts by byte value, which puts capitals before small letters.
    QStringList files() const
    {
        return column(master, QStringLiteral("SELECT hcfolder.NAME || hcfile.NAME || ' v' || FILE_OR_FOLDER FROM hcfile JOIN "
                                             "hcfolder USING (DIRID) ORDER BY 1"),
                      true);
    }

    TestEnvironment env;
    QString folder;
    QString master;
};

} // namespace

TEST_F(DriveMerge, InsertRowsCreateTheFolderChainOnce)
{
    // Two files share /Mac/a/b/, so its chain of three folders must appear once and not twice. The
    // third change has a null folder identifier.
    writeTemporary({{QStringLiteral("/Mac/a/b/c.txt"), QStringLiteral("INSERT")},
                    {QStringLiteral("/Mac/a/b/d.txt"), QStringLiteral("INSERT")},
                    {QStringLiteral("/Mac/e.txt"), QStringLiteral("INSERT"), 1, QVariant()}});
    EXPECT_TRUE(merge());
    // Ordering by DIRID shows the order of creation: the root first, then the chain from the
    // deepest folder up to /Mac/. The root has an empty date, the merged folders a single quote
    // character.
    EXPECT_EQ(rows(master, QStringLiteral("SELECT NAME, FILE_LMD, FILE_SIZE, LEVEL_NO FROM hcfolder ORDER BY DIRID"), true),
              (QList<QStringList>{{QStringLiteral("'/'"), QString(""), QStringLiteral("1024"), QStringLiteral("0")},
                                  {QStringLiteral("'/Mac/a/b/'"), QStringLiteral("'"), QStringLiteral("1024"), QStringLiteral("0")},
                                  {QStringLiteral("'/Mac/a/'"), QStringLiteral("'"), QStringLiteral("1024"), QStringLiteral("0")},
                                  {QStringLiteral("'/Mac/'"), QStringLiteral("'"), QStringLiteral("1024"), QStringLiteral("0")}}));
    // A row without its folder identifier is not merged.
    EXPECT_EQ(files(), (QStringList{QStringLiteral("'/Mac/a/b/''c.txt' v1"), QStringLiteral("'/Mac/a/b/''d.txt' v1")}));
    // A merged temporary must not stay behind, or the next merge would apply it again.
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.hct")}, QDir::Files).isEmpty());
}

TEST_F(DriveMerge, LaterTemporariesWinAndVersionOneKeepsTheStoredVersion)
{
    // a.txt goes from 2 to 1 and stays at 2, since version 1 does not replace the stored one.
    // b.txt goes from 2 to 3 and takes the 3. c.txt is inserted by one temporary and deleted by
    // the next, so it is absent at the end; in the opposite order it would remain.
    writeTemporary({{QStringLiteral("/Mac/a.txt"), QStringLiteral("INSERT"), 2}, {QStringLiteral("/Mac/b.txt"), QStringLiteral("INSERT"), 2}});
    writeTemporary({{QStringLiteral("/Mac/a.txt"), QStringLiteral("INSERT"), 1}, {QStringLiteral("/Mac/b.txt"), QStringLiteral("INSERT"), 3}});
    writeTemporary({{QStringLiteral("/Mac/c.txt"), QStringLiteral("INSERT")}});
    writeTemporary({{QStringLiteral("/Mac/c.txt"), QStringLiteral("DELETE")}});
    EXPECT_TRUE(merge());
    EXPECT_EQ(files(), (QStringList{QStringLiteral("'/Mac/''a.txt' v2"), QStringLiteral("'/Mac/''b.txt' v3")}));
    EXPECT_EQ(column(master, QStringLiteral("SELECT DISTINCT HASH_VALUE FROM hcfile"), true), QStringList{QStringLiteral("1234566")});
    // The first merge used up the temporaries, so there is nothing left to do.
    EXPECT_FALSE(merge());
}

TEST_F(DriveMerge, FolderDeleteTakesItsSubtreeButNotLookalikeSiblings)
{
    // The underscore matches any single character in a LIKE pattern, so an unescaped a_b would
    // also take axb. A prefix compared without its closing slash would take a_bc as well.
    writeTemporary({{QStringLiteral("/Mac/a_b/x.txt"), QStringLiteral("INSERT")},
                    {QStringLiteral("/Mac/a_b/sub/y.txt"), QStringLiteral("INSERT")},
                    {QStringLiteral("/Mac/axb/z.txt"), QStringLiteral("INSERT")},
                    {QStringLiteral("/Mac/a_bc/w.txt"), QStringLiteral("INSERT")}});
    // The second delete names a file in a folder that has no row, which must leave the rest of the
    // batch unaffected.
    writeTemporary({{QStringLiteral("/Mac/a_b/"), QStringLiteral("DELETE")}, {QStringLiteral("/Mac/none/q.txt"), QStringLiteral("DELETE")}});
    merge();
    EXPECT_EQ(files(), (QStringList{QStringLiteral("'/Mac/a_bc/''w.txt' v1"), QStringLiteral("'/Mac/axb/''z.txt' v1")}));
    // The pattern escapes the underscore for the same reason and starts with the stored quote. A
    // count of 0 means that the rows of both a_b and a_b/sub are gone, not only their files.
    EXPECT_EQ(column(master, QStringLiteral("SELECT count(*) FROM hcfolder WHERE NAME LIKE '''/Mac/a!_b/%' ESCAPE '!'"), true),
              QStringList{QStringLiteral("0")});
}

TEST_F(DriveMerge, FacadeMergesTheFolderAndLeavesForeignTemporaries)
{
    writeTemporary({{QStringLiteral("/Mac/a.txt"), QStringLiteral("INSERT")}});
    // This file has the temporaries' extension but a table of only two columns. The merge has to
    // succeed around it and leave it on disk.
    const QString foreign = folder + QStringLiteral("2024-05-01 10:20:30 +0000.hct");
    ASSERT_TRUE(execute(foreign, QStringLiteral("CREATE TABLE FILE_TABLE_TEMP(FILEPATH, OPERATION_TYPE)"), true));
    DataBaseWrapper facade;
    // Ten null values are refused, whereas the records written by writeTemporary have twelve.
    EXPECT_FALSE(facade.insert(QVariantList(10)));
    EXPECT_TRUE(facade.updateMasterDataBaseUser(folder, QStringLiteral("ann")));
    EXPECT_EQ(files(), QStringList{QStringLiteral("'/Mac/''a.txt' v1")});
    EXPECT_TRUE(QFile::exists(foreign));
    // The two conversions are not exact inverses: /a/b becomes \\a\b with a doubled leading
    // backslash, and the way back gives a/b without a leading slash.
    EXPECT_EQ(DataBaseWrapper::ldbWindowsPathWithStringForBackup(QStringLiteral("/a/b"), true), QStringLiteral("\\\\a\\b"));
    EXPECT_EQ(DataBaseWrapper::ldbMacPathForString(QStringLiteral("\\\\a\\b")), QStringLiteral("a/b"));
}

// The database's names ignore case (a schema the daemon shares), so of two
// names that differ only by case the second cannot have a row: in one batch,
// across batches and for two folders alike it is traced and counted, and the
// first one's record is never overwritten with the second's.
TEST_F(DriveMerge, NamesThatDifferOnlyByCaseAreTracedAndCountedNotOverwritten)
{
    // The folder of the trace file is created first, because opening a file for writing does not
    // create its parent folders.
    const QString trace = env.keys().value(QStringLiteral("AppInterfaceTraceFilePath")).toString();
    QDir().mkpath(QFileInfo(trace).absolutePath());
    {
        LocalOVDatabaseWrapper batch;
        ASSERT_TRUE(batch.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QString(), 0, nullptr));
        const QString na = QStringLiteral("NA");
        for (const QString &path : {QStringLiteral("/Mac/Notes.txt"), QStringLiteral("/Mac/notes.txt")})
            batch.insertRecordShouldEncryptListingCGIError({path, QStringLiteral("05/01/2024 10:20:30"), 10, na, na, false,
                                                            na, na, 1, QStringLiteral("F"), QStringLiteral("Mac"),
                                                            QStringLiteral("enc")},
                                                           false, 0, nullptr);
        // Within a single batch the clash already shows at insertion: notes.txt finds Notes.txt
        // there and is counted before any merge.
        EXPECT_EQ(batch.unrecordedNames(), 1);
        batch.commitTransaction();
        batch.unInitializeDatabase();
    }
    // These two batches hold no clash in themselves, so theirs can only come up in the merge:
    // report.txt against Report.txt, and the folder /Mac/b/ against /Mac/B/.
    writeTemporary({{QStringLiteral("/Mac/Report.txt"), QStringLiteral("INSERT"), 2},
                    {QStringLiteral("/Mac/B/x.txt"), QStringLiteral("INSERT")}});
    writeTemporary({{QStringLiteral("/Mac/report.txt"), QStringLiteral("INSERT"), 3, QStringLiteral("F"),
                     QStringLiteral("06/06/2025 11:11:11")},
                    {QStringLiteral("/Mac/b/y.txt"), QStringLiteral("INSERT")}});
    LocalOVDatabaseWrapper wrapper;
    wrapper.setMergePacing(0, 0);
    EXPECT_TRUE(wrapper.cleanupDatabaseAtPathMainDBNameError(folder, QStringLiteral("ann"), nullptr));
    // The two names refused by this merge. The one from the earlier batch was counted by that
    // batch's own wrapper and never reached a temporary.
    EXPECT_EQ(wrapper.unrecordedNames(), 2);
    EXPECT_EQ(files(), (QStringList{QStringLiteral("'/Mac/''Notes.txt' v1"), QStringLiteral("'/Mac/''Report.txt' v2"),
                                    QStringLiteral("'/Mac/B/''x.txt' v1")}));
    // report.txt came with version 3 and a date in 2025. Both the version 2 above and this older
    // date show that no field of it leaked into the kept record.
    EXPECT_EQ(column(master, QStringLiteral("SELECT FILE_LMD FROM hcfile WHERE NAME = '''Report.txt'''"), true),
              QStringList{QStringLiteral("05/01/2024 10:20:30")});
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // One name comes from the batch and two from the merge, so both paths must write the trace.
    for (const char *path : {"/Mac/notes.txt", "/Mac/report.txt", "/Mac/b/y.txt"})
        EXPECT_TRUE(text.contains(QStringLiteral("Not recorded in the drive database: ") + QLatin1String(path)))
            << path << text.toStdString();
}

// A delete names one spelling: the record of a name that differs only by
// case (the one the database kept), a file in a folder of another spelling
// and a folder whose name starts like the deleted one's in another case all
// stay. The drive's restore view would otherwise lose files still on it.
TEST_F(DriveMerge, DeletesReachOnlyTheNameAsSpelled)
{
    writeTemporary({{QStringLiteral("/Mac/Report.txt"), QStringLiteral("INSERT")},
                    {QStringLiteral("/Mac/B/x.txt"), QStringLiteral("INSERT")},
                    {QStringLiteral("/Mac/B/w.txt"), QStringLiteral("INSERT")},
                    {QStringLiteral("/Mac/Docs/a.txt"), QStringLiteral("INSERT")}});
    // A later batch: "/Mac/b" cannot have a row of its own, "/Mac/b/new" can.
    writeTemporary({{QStringLiteral("/Mac/b/new/z.txt"), QStringLiteral("INSERT")}});
    ASSERT_TRUE(merge());
    ASSERT_EQ(files(), (QStringList{QStringLiteral("'/Mac/''Report.txt' v1"), QStringLiteral("'/Mac/B/''w.txt' v1"),
                                    QStringLiteral("'/Mac/B/''x.txt' v1"), QStringLiteral("'/Mac/Docs/''a.txt' v1"),
                                    QStringLiteral("'/Mac/b/new/''z.txt' v1")}));

    // Each delete differs from a stored name only by case: in the file name, in the folder of a
    // file, and in a whole folder. The list afterwards must equal the one before, though the merge
    // still returns true because it had a temporary to process.
    writeTemporary({{QStringLiteral("/Mac/report.txt"), QStringLiteral("DELETE")},
                    {QStringLiteral("/Mac/b/x.txt"), QStringLiteral("DELETE")},
                    {QStringLiteral("/Mac/docs/"), QStringLiteral("DELETE")}});
    ASSERT_TRUE(merge());
    EXPECT_EQ(files(), (QStringList{QStringLiteral("'/Mac/''Report.txt' v1"), QStringLiteral("'/Mac/B/''w.txt' v1"),
                                    QStringLiteral("'/Mac/B/''x.txt' v1"), QStringLiteral("'/Mac/Docs/''a.txt' v1"),
                                    QStringLiteral("'/Mac/b/new/''z.txt' v1")}));

    // The same deletes in the stored spelling do work. /Mac/B/ takes w.txt and x.txt with it, but
    // not /Mac/b/new/, which a prefix test that ignores case would also match.
    writeTemporary({{QStringLiteral("/Mac/B/"), QStringLiteral("DELETE")}, {QStringLiteral("/Mac/Report.txt"), QStringLiteral("DELETE")}});
    ASSERT_TRUE(merge());
    EXPECT_EQ(files(), (QStringList{QStringLiteral("'/Mac/Docs/''a.txt' v1"), QStringLiteral("'/Mac/b/new/''z.txt' v1")}));
    // COLLATE BINARY overrides the column's case-blind order, under which b/new would come before
    // Docs. /Mac/ keeps its row although no file is left directly in it.
    EXPECT_EQ(column(master, QStringLiteral("SELECT NAME FROM hcfolder ORDER BY NAME COLLATE BINARY"), true),
              (QStringList{QStringLiteral("'/'"), QStringLiteral("'/Mac/'"), QStringLiteral("'/Mac/Docs/'"),
                           QStringLiteral("'/Mac/b/new/'")}));
}
