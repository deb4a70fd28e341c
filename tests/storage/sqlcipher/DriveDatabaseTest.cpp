/*
 * Drives LocalOVDatabaseWrapper against real encrypted database files below a test mount root. A
 * test opens a master by user name, fills it between initializeReIndex and concludeReIndex, and
 * then queries, searches or renames. Answers reach a recording delegate before the call returns,
 * so they are read straight afterwards. What is on disk is checked separately through the support
 * helpers, which open the file themselves. The deduplication state and the Wi-Fi disk check are
 * shared by the whole process, so the fixture resets them around each test.
 */
#include "ChildAsUser.h"
#include "DatabaseTestSupport.h"
#include "TestEnvironment.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "storage/sqlcipher/LocalDBQueryDelegate.h"
#include "storage/sqlcipher/LocalDatabaseSupport.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"

#include <QDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace dbtest;

namespace {

// Keeps answers and errors in the order they arrive, so a test can tell an empty answer from a
// failed query.
class RecordingDelegate : public QObject, public LocalDBQueryDelegate {
public:
    void queryFinishedWithOutput(const QVariant &output) override { finished << output; }
    void queryFailedWithError(const QString &error) override { failures << error; }
    void willAddFolderToDelete(const QString &folder) override { foldersToDelete << folder; }
    QVariantList finished;
    QStringList failures;
    QStringList foldersToDelete;

    // Reads one column of the newest answer. With no answer yet, value(-1) gives an empty variant
    // and so an empty list; a test that expects no names therefore needs a look at the failures as
    // well.
    QStringList names(const char *key = "FileName") const
    {
        QStringList result;
        for (const QVariant &row : finished.value(finished.size() - 1).toList())
            result << row.toMap().value(QString::fromLatin1(key)).toString();
        return result;
    }
};

// Holds the paths of a master for the user "ann" and the rows most browsing and search tests
// share.
class DriveDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        HCUtility::setUserTypeWithDedupState(false);
        LocalDatabaseSupport::setWifiDiskCheck({});
        // The trailing slash matters: file names and subfolders are appended directly to this
        // string.
        folder = env.mountRoot() + QStringLiteral("/Drive/OrvaneLocal/ann/LDBNEW/");
        master = folder + QStringLiteral("ann.hcenc");
    }
    void TearDown() override
    {
        // Reset here too, so that a test which switched deduplication or the disk check on leaves
        // nothing behind for other tests of the process.
        HCUtility::setUserTypeWithDedupState(false);
        LocalDatabaseSupport::setWifiDiskCheck({});
    }

    // A master holding the folders and files of the browsing fixture.
    void buildFixture(LocalOVDatabaseWrapper &wrapper)
    {
        // A name with the flag 1 opens the master; the tests of temporaries pass an empty name and
        // 0. A failed ASSERT leaves this function but not the calling test.
        ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QStringLiteral("ann"), 1, nullptr));
        wrapper.initializeReIndex();
        // The first path is nested, so its parents have to be made along with it. "a_b" and "axb"
        // are a pair because an unescaped underscore in a LIKE pattern matches any single
        // character, so a pattern for the first would also find the second.
        for (const char *path : {"/Mac/Users/ann/docs", "/Mac/Users/bob", "/Mac/a_b", "/Mac/axb", "/Other"})
            wrapper.addFolderToDatabase({{QStringLiteral("FilePath"), QString::fromLatin1(path)},
                                         {QStringLiteral("FileModificationTime"), QStringLiteral("05/01/2024 10:00:00")},
                                         {QStringLiteral("FileSize"), QStringLiteral("1024")}});
        // The stored name is "enc-" plus the plain name, so an answer shows at once which row it
        // came from.
        auto file = [](const char *name, const char *date = "05/01/2024 10:20:30", int version = 1) {
            return QVariantMap{{QStringLiteral("FilePath"), QString::fromLatin1(name)},
                               {QStringLiteral("FileModificationTime"), QString::fromLatin1(date)},
                               {QStringLiteral("FileSize"), QStringLiteral("100")},
                               {QStringLiteral("VersionNumber"), version},
                               {QStringLiteral("folderID"), QStringLiteral("F1")},
                               {QStringLiteral("mpcName"), QStringLiteral("Mac")},
                               {QStringLiteral("encFilename"), QStringLiteral("enc-") + QString::fromLatin1(name)}};
        };
        // Photo.JPG alone gets version 3, which the folder version search and the THUMB check rely
        // on.
        wrapper.addFilesToDatabaseWithParent({file("report.pdf"), file("50%_off.txt"), file("Photo.JPG", "05/01/2024 10:20:30", 3)},
                                             QStringLiteral("/Mac/Users/ann"));
        // The same file name under a second folder is a row of its own, as names are unique per
        // folder. The zero date marks the file that listings and searches leave out.
        wrapper.addFilesToDatabaseWithParent({file("report.pdf"), file("hidden.txt", "0000/00/00 00:00:00")},
                                             QStringLiteral("/Mac/Users/bob"));
        wrapper.addFilesToDatabaseWithParent({file("x.txt")}, QStringLiteral("/Mac/a_b"));
        wrapper.addFilesToDatabaseWithParent({file("y.txt")}, QStringLiteral("/Mac/axb"));
        wrapper.addFilesToDatabaseWithParent({file("root.txt")}, QStringLiteral("/"));
        // Incomplete entries and files already there are left alone.
        wrapper.addFilesToDatabaseWithParent({QVariantMap{{QStringLiteral("FilePath"), QStringLiteral("bad.txt")}},
                                              file("report.pdf", "06/01/2024 00:00:00")},
                                             QStringLiteral("/Mac/Users/ann"));
        wrapper.concludeReIndex();
    }

    TestEnvironment env;
    QString folder;
    QString master;
};

} // namespace

TEST_F(DriveDatabase, NewMasterHoldsTheExactSchemaAndOneRootRowUnderItsKey)
{
    LocalOVDatabaseWrapper wrapper;
    ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QStringLiteral("ann"), 1, nullptr));
    // Opening the same master again must succeed and add nothing: one root row is expected below.
    ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QStringLiteral("ann"), 1, nullptr));
    // SQLite makes sqlite_sequence itself for autoincrement, and the indexes behind UNIQUE have no
    // SQL text, so both are filtered out. Ordering by rowid gives the order of creation.
    const QStringList schema = column(master, QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name <> "
                                                             "'sqlite_sequence' ORDER BY rowid"),
                                      true);
    // The statements are compared as text, so even a changed space in a CREATE statement fails
    // here.
    EXPECT_EQ(schema,
              (QStringList{QStringLiteral("CREATE TABLE hcfolder (DIRID integer primary key autoincrement, NAME char(1024) not null "
                                          "collate nocase,FILE_LMD char(256),FILE_SIZE __int64,LEVEL_NO integer DEFAULT 0,UNIQUE(NAME))"),
                           QStringLiteral("CREATE INDEX hcfolder_indx ON hcfolder (NAME)"),
                           QStringLiteral("CREATE TABLE hcfile (FILEID integer primary key autoincrement, DIRID integer not null, NAME "
                                          "char(1024) not null collate nocase,FILE_LMD char(256),FILE_SIZE __int64,FILE_OR_FOLDER "
                                          "integer DEFAULT 0,BKSET_LMD char(50), SYNC_DATE char(50),BACKUP_STATUS integer DEFAULT "
                                          "0,BKSET_NAME char(50),HASH_VALUE __int64,THUMB integer DEFAULT 0, FOLDER_ID "
                                          "char(1024),MPC char(50),ENC_NAME char(1024),foreign key (DIRID) references hcfolder "
                                          "(DIRID),UNIQUE(dirid, name))"),
                           QStringLiteral("CREATE INDEX hcfile_indx ON hcfile (NAME)")}));
    // The single quotes are part of the stored name: the root is the three characters '/' with its
    // quotes. It has DIRID 1, level 0, an empty date and size 1024.
    EXPECT_EQ(rows(master, QStringLiteral("SELECT DIRID, NAME, FILE_LMD, FILE_SIZE, LEVEL_NO FROM hcfolder"), true),
              (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("'/'"), QString(""), QStringLiteral("1024"), QStringLiteral("0")}}));
    EXPECT_EQ(column(master, QStringLiteral("PRAGMA journal_mode"), true), QStringList{QStringLiteral("wal")});
    // An unencrypted SQLite file begins with this text.
    EXPECT_NE(head(master), QByteArray("SQLite format 3"));
    // The same helper without its last argument gets no rows from the file, while the query above
    // with true does.
    EXPECT_TRUE(rows(master, QStringLiteral("SELECT * FROM hcfolder")).isEmpty());
    EXPECT_EQ(modeOf(master), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST_F(DriveDatabase, DeduplicatedMasterUsesChecksumsAndWifiDisksNoWriteAheadLog)
{
    HCUtility::setUserTypeWithDedupState(true);
    // Stands in for a drive on a Wi-Fi disk; the journal mode checked at the end depends on it.
    LocalDatabaseSupport::setWifiDiskCheck([] { return true; });
    LocalOVDatabaseWrapper wrapper;
    // A deduplicated master needs a subfolder below LDBNEW. A doubled slash does not count as one,
    // nor does the bare folder, and neither attempt may leave a file behind.
    EXPECT_FALSE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder + u'/', QStringLiteral("ann"), 1, nullptr));
    EXPECT_FALSE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QStringLiteral("ann"), 1, nullptr));
    EXPECT_FALSE(QFile::exists(master));
    const QString rootFolder = folder + QStringLiteral("abc123/");
    ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(rootFolder, QStringLiteral("ann"), 1, nullptr));
    const QString path = rootFolder + QStringLiteral("ann.hcenc");
    // The deduplicated table has a CHECKSUM text column where the plain one has HASH_VALUE.
    EXPECT_TRUE(column(path, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'hcfile'"), true)
                    .value(0)
                    .contains(QStringLiteral("BKSET_NAME char(50),CHECKSUM char(256),THUMB integer DEFAULT 0")));
    // The first test, without a Wi-Fi disk, gets "wal" at this point.
    EXPECT_EQ(column(path, QStringLiteral("PRAGMA journal_mode"), true), QStringList{QStringLiteral("delete")});
}

TEST_F(DriveDatabase, OlderDedupNamedMasterIsMovedAndTheDriveIndexRewritten)
{
    HCUtility::setUserTypeWithDedupState(true);
    const QString rootFolder = folder + QStringLiteral("abc123/");
    QDir().mkpath(rootFolder);
    // The marker table identifies this very file: finding it later under the new name proves a
    // move, not a fresh master.
    ASSERT_TRUE(execute(rootFolder + QStringLiteral("ann_Dedup.hcenc"), QStringLiteral("CREATE TABLE marker(a)"), true));
    // Two levels up from LDBNEW/abc123/ is the user's folder, so the index is ann/dbpaths.xml,
    // beside LDBNEW.
    const QString index = QDir::cleanPath(rootFolder + QStringLiteral("../../dbpaths.xml"));
    QFile xml(index);
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write("<p>/LDBNEW/abc123/ann_Dedup.hcenc</p>");
    // Closed before the wrapper runs, so that the text is flushed to disk when the index is read
    // and rewritten.
    xml.close();
    LocalOVDatabaseWrapper wrapper;
    ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(rootFolder, QStringLiteral("ann"), 1, nullptr));
    EXPECT_FALSE(QFile::exists(rootFolder + QStringLiteral("ann_Dedup.hcenc")));
    EXPECT_EQ(column(rootFolder + QStringLiteral("ann.hcenc"), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='marker'"),
                     true),
              QStringList{QStringLiteral("1")});
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    // The whole file is compared: the name changes and the text around it stays.
    EXPECT_EQ(xml.readAll(), QByteArray("<p>/LDBNEW/abc123/ann.hcenc</p>"));
    // Other programs read the index.
    EXPECT_EQ(modeOf(index), 0644u);
}

TEST_F(DriveDatabase, TemporaryRowsCheckTheirShapeAndCaseInsensitivePaths)
{
    LocalOVDatabaseWrapper wrapper;
    // An empty name and 0 open a temporary database in the folder instead of the master.
    ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QString(), 0, nullptr));
    const QString na = QStringLiteral("NA");
    // Twelve values in the order insertRecord takes them. The path is in capitals for the case
    // check below.
    const QVariantList row{QStringLiteral("/Mac/A.TXT"), QStringLiteral("d"), 1, na, na, false, na, na, 1,
                           QStringLiteral("F"), QStringLiteral("Mac"), QStringLiteral("e")};
    // The row is refused when given straight to the table insert, although the next call accepts
    // the same values.
    EXPECT_FALSE(wrapper.insertValuesIntoTableError(row, QStringLiteral("FILE_TABLE_TEMP"), nullptr));
    EXPECT_TRUE(wrapper.insertRecordShouldEncryptListingCGIError(row, false, 0, nullptr));
    QString error;
    // A delete is recorded as a row in the same table as an insert. "/Mac/a.txt" collides with
    // "/Mac/A.TXT" because the paths are unique without regard to case.
    EXPECT_FALSE(wrapper.deleteRecordShouldEncryptListingCGIError(QStringLiteral("/Mac/a.txt"), false, 0, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("UNIQUE")));
    wrapper.commitTransaction();
    // Taken while the database is open; this is the name the file has during writing.
    const QString progress = wrapper.tempFilePath();
    wrapper.unInitializeDatabase();
    // Once the database is closed, the file is found under the same name less its last nine
    // characters. Reading the schema there shows both the rename and the exact table.
    EXPECT_EQ(column(progress.chopped(9), QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL"), true),
              QStringList{LocalOVDatabaseWrapper::kCreateFileTableTemp});
    // On deduplicated drives the daemon takes temporaries under their first name.
    HCUtility::setUserTypeWithDedupState(true);
    // Needs the extra subfolder, since deduplication is on from here.
    ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder + QStringLiteral("abc/"), QString(), 0, nullptr));
    const QString dedupProgress = wrapper.tempFilePath();
    wrapper.commitTransaction();
    wrapper.unInitializeDatabase();
    // Still there after the close, so no rename took place.
    EXPECT_TRUE(QFile::exists(dedupProgress));
}

TEST_F(DriveDatabase, ListingShowsOneLevelAndHidesZeroDates)
{
    LocalOVDatabaseWrapper wrapper;
    buildFixture(wrapper);
    RecordingDelegate delegate;
    // Never opened by hand: fetchChildrenForPath finds the master from the folder and user name in
    // its request.
    LocalOVDatabaseWrapper lister;
    lister.setDelegate(&delegate);
    const QVariantMap request{{QStringLiteral("LDBFolderPath"), folder}, {QStringLiteral("UserName"), QStringLiteral("ann")}};
    QVariantMap top = request;
    top[QStringLiteral("RootPath")] = QStringLiteral("");
    lister.fetchChildrenForPath(top);
    QStringList names = delegate.names();
    // Folders come back as full paths with a trailing slash, files as bare names. Nothing from
    // below /Mac appears.
    EXPECT_EQ(names, (QStringList{QStringLiteral("/Mac/"), QStringLiteral("/Other/"), QStringLiteral("root.txt")}));
    QVariantMap users = request;
    users[QStringLiteral("RootPath")] = QStringLiteral("Mac/Users/bob");
    lister.fetchChildrenForPath(users);
    // Bob's folder also holds hidden.txt, which its zero date keeps out.
    EXPECT_EQ(delegate.names(), QStringList{QStringLiteral("report.pdf")});
    users[QStringLiteral("RootPath")] = QStringLiteral("Mac/Users");
    lister.fetchChildrenForPath(users);
    // The docs folder inside ann lies one level further down and is not listed.
    EXPECT_EQ(delegate.names(), (QStringList{QStringLiteral("/Mac/Users/ann/"), QStringLiteral("/Mac/Users/bob/")}));
    users[QStringLiteral("RootPath")] = QStringLiteral("Mac/a_b");
    lister.fetchChildrenForPath(users);
    // y.txt would appear here if the underscore were taken as a wildcard, since it lies in
    // /Mac/axb.
    EXPECT_EQ(delegate.names(), QStringList{QStringLiteral("x.txt")});
    QVariantMap missing = request;
    missing[QStringLiteral("UserName")] = QStringLiteral("nobody");
    lister.fetchChildrenForPath(missing);
    // There is no master for this user. The list is compared whole, so it also shows that the
    // earlier requests reported no failure.
    EXPECT_EQ(delegate.failures, QStringList{QStringLiteral("unable to open database")});
}

TEST_F(DriveDatabase, SearchTakesWildcardsLiterallyIgnoresCaseAndStaysInsideItsRoot)
{
    LocalOVDatabaseWrapper wrapper;
    buildFixture(wrapper);
    RecordingDelegate delegate;
    wrapper.setDelegate(&delegate);
    // As LIKE wildcards these two characters would match any name that is not empty; taken
    // literally they occur in one file name.
    wrapper.searchForKeyInsidePath({{QStringLiteral("SearchKey"), QStringLiteral("%_")}});
    EXPECT_EQ(delegate.names(), QStringList{QStringLiteral("/Mac/Users/ann/50%_off.txt")});
    wrapper.searchForKeyInsidePath({{QStringLiteral("SearchKey"), QStringLiteral("photo")}});
    EXPECT_EQ(delegate.names(), QStringList{QStringLiteral("/Mac/Users/ann/Photo.JPG")});
    wrapper.searchForKeyInsidePath({{QStringLiteral("SearchKey"), QStringLiteral("a_b")}});
    // A folder can be a hit as well, and /Mac/axb must not be.
    EXPECT_EQ(delegate.names(), (QStringList{QStringLiteral("/Mac/a_b/")}));
    // Bob has a report.pdf too, but it lies outside the given root.
    wrapper.searchForKeyInsidePath({{QStringLiteral("SearchKey"), QStringLiteral("report")},
                                    {QStringLiteral("PathRootForSearch"), QStringLiteral("/Mac/Users/ann")},
                                    {QStringLiteral("isContextualMenuSearch"), true}});
    EXPECT_EQ(delegate.names(), QStringList{QStringLiteral("/Mac/Users/ann/report.pdf")});
    wrapper.searchForKeyInsidePath({{QStringLiteral("SearchKey"), QStringLiteral("hidden")}});
    // The zero date hides a file from searches as it does from listings. The failure check at the
    // end of the test shows that this was an empty answer and not an error.
    EXPECT_TRUE(delegate.names().isEmpty());

    wrapper.searchEncryptedNameInsidePath(QStringLiteral("/Mac/a_b"));
    EXPECT_EQ(delegate.names("encFilename"), QStringList{QStringLiteral("enc-x.txt")});
    // The folder itself is not among the encrypted names; it is announced through
    // willAddFolderToDelete.
    EXPECT_EQ(delegate.foldersToDelete, QStringList{QStringLiteral("/Mac/a_b/")});
    wrapper.searchEncryptedNameForPath(QStringLiteral("root.txt"));
    EXPECT_EQ(delegate.names("encFilename"), QStringList{QStringLiteral("enc-root.txt")});
    // A name given twice is answered once. The third name contains a quote and must be matched as
    // plain text, finding nothing and causing no SQL error.
    wrapper.searchEncryptedNameForPaths({{QStringLiteral("Mac/Users/ann"),
                                          QStringList{QStringLiteral("report.pdf"), QStringLiteral("report.pdf"), QStringLiteral("x')--")}}});
    EXPECT_EQ(delegate.names("encFilename"), QStringList{QStringLiteral("enc-report.pdf")});
    wrapper.searchEncryptedNameInsidePaths({QStringLiteral("Mac/Users/bob"), QStringLiteral("Mac/axb")});
    // One file from each folder: report.pdf and y.txt. Bob's hidden.txt would make it three.
    EXPECT_EQ(delegate.names("encFilename").size(), 2);
    wrapper.searchEncryptedNameInsidePathForFolderVersion({{QStringLiteral("RootPath"), QStringLiteral("/Mac/Users")},
                                                           {QStringLiteral("folderVersionInfo"), QStringLiteral("2")}});
    // Below /Mac/Users the visible files have version 1 apart from Photo.JPG with version 3, so
    // asking with 2 leaves that one.
    EXPECT_EQ(delegate.names("encFilename"), QStringList{QStringLiteral("enc-Photo.JPG")});
    EXPECT_TRUE(delegate.failures.isEmpty());
}

TEST_F(DriveDatabase, PresenceSubtreesAndPropertiesUseFolderAndName)
{
    LocalOVDatabaseWrapper wrapper;
    buildFixture(wrapper);
    EXPECT_TRUE(wrapper.doesFileExistOnPortable(QStringLiteral("/root.txt")));
    EXPECT_TRUE(wrapper.doesFileExistOnPortable(QStringLiteral("/Mac/Users/bob/report.pdf")));
    // The row exists, but a zero date counts as not being on the drive.
    EXPECT_FALSE(wrapper.doesFileExistOnPortable(QStringLiteral("/Mac/Users/bob/hidden.txt")));
    // Both subfolders hold a report.pdf, yet the folder named here does not: the folder must
    // match, not merely the file name.
    EXPECT_FALSE(wrapper.doesFileExistOnPortable(QStringLiteral("/Mac/Users/report.pdf")));
    const std::optional<QStringList> inside = wrapper.getAllFilesInside(QStringLiteral("/Mac/a_b"));
    // The optional separates a failed lookup from an empty folder, and it has to hold a value
    // before it is read below.
    ASSERT_TRUE(inside.has_value());
    // The files come first and the folder itself last.
    EXPECT_EQ(*inside, (QStringList{QStringLiteral("/Mac/a_b/x.txt"), QStringLiteral("/Mac/a_b/")}));

    RecordingDelegate delegate;
    wrapper.setDelegate(&delegate);
    // For this call isFolder is true when a file is asked about and false for a folder, as the
    // request for /Mac/Users below shows.
    wrapper.getProperties({{QStringLiteral("pathForInfo"), QStringLiteral("/Mac/Users/ann/report.pdf")}, {QStringLiteral("isFolder"), true}});
    QVariantMap info = delegate.finished.last().toMap();
    EXPECT_EQ(info.value(QStringLiteral("lastModifiedDate")).toString(), QStringLiteral("05/01/2024 10:20:30"));
    EXPECT_EQ(info.value(QStringLiteral("Status")).toString(), QStringLiteral("Success"));
    wrapper.getProperties({{QStringLiteral("pathForInfo"), QStringLiteral("/Mac/Users")}, {QStringLiteral("isFolder"), false}});
    info = delegate.finished.last().toMap();
    // Three files of ann and one of bob at 100 each make 400.0. The hidden file is left out, and
    // the 1024 of each folder row is not added.
    EXPECT_EQ(info.value(QStringLiteral("fileSize")).toString(), QStringLiteral("400.0"));
    EXPECT_EQ(info.value(QStringLiteral("FileCount")).toString(), QStringLiteral("4"));
    wrapper.getProperties({{QStringLiteral("pathForInfo"), QStringLiteral("/Mac/none.txt")}, {QStringLiteral("isFolder"), true}});
    // A missing path is still an answer: it arrives through queryFinishedWithOutput with the
    // status "Failure", not as an error.
    EXPECT_EQ(delegate.finished.last().toMap().value(QStringLiteral("Status")).toString(), QStringLiteral("Failure"));
}

TEST_F(DriveDatabase, RebuildAddsFolderChainsOnceAndRenamesMoveOnlyTheirPrefix)
{
    LocalOVDatabaseWrapper wrapper;
    buildFixture(wrapper);
    // Ordered by DIRID, the nested folder comes before the parents made for it. Those parents have
    // an empty date and size 1024, while bob has the date of its own entry. The level counts path
    // parts, so /Mac/Users/ann/docs is 4. The tripled quote in the pattern is the literal's own
    // quote plus an escaped one, because stored names begin with a quote.
    EXPECT_EQ(rows(master, QStringLiteral("SELECT NAME, FILE_LMD, FILE_SIZE, LEVEL_NO FROM hcfolder WHERE NAME LIKE '''/Mac/Users%' ORDER BY DIRID"), true),
              (QList<QStringList>{{QStringLiteral("'/Mac/Users/ann/docs/'"), QStringLiteral("05/01/2024 10:00:00"), QStringLiteral("1024"), QStringLiteral("4")},
                                  {QStringLiteral("'/Mac/Users/ann/'"), QString(""), QStringLiteral("1024"), QStringLiteral("3")},
                                  {QStringLiteral("'/Mac/Users/'"), QString(""), QStringLiteral("1024"), QStringLiteral("2")},
                                  {QStringLiteral("'/Mac/Users/bob/'"), QStringLiteral("05/01/2024 10:00:00"), QStringLiteral("1024"), QStringLiteral("3")}}));
    // Two rows, one for ann and one for bob, both with the May date: the June entry of the fixture
    // replaced nothing.
    EXPECT_EQ(column(master, QStringLiteral("SELECT FILE_LMD FROM hcfile WHERE NAME = '''report.pdf''' ORDER BY FILEID"), true),
              (QStringList{QStringLiteral("05/01/2024 10:20:30"), QStringLiteral("05/01/2024 10:20:30")}));
    EXPECT_EQ(column(master, QStringLiteral("SELECT THUMB FROM hcfile WHERE NAME = '''Photo.JPG'''"), true), QStringList{QStringLiteral("1")});

    RecordingDelegate delegate;
    wrapper.setDelegate(&delegate);
    wrapper.initializeReIndex();
    // "/Mac/AB" shares its first characters with "/Mac/A" but is not inside it, so the rename
    // below must pass it by. "/Mac/A" itself comes into being as the parent of "/Mac/A/x".
    wrapper.addFolderToDatabase({{QStringLiteral("FilePath"), QStringLiteral("/Mac/AB")}});
    wrapper.addFolderToDatabase({{QStringLiteral("FilePath"), QStringLiteral("/Mac/A/x")}});
    wrapper.concludeReIndex();
    wrapper.renameFolder({{QStringLiteral("OriginalPath"), QStringLiteral("/Mac/A")}, {QStringLiteral("RenamedPath"), QStringLiteral("/Mac/B")}});
    wrapper.renameFile({{QStringLiteral("OriginalPath"), QStringLiteral("/root.txt")}, {QStringLiteral("RenamedPath"), QStringLiteral("/top.txt")}});
    // This is the answer of renameFile; the folder rename is judged by the rows read below.
    EXPECT_EQ(delegate.finished.last().toMap().value(QStringLiteral("Status")).toString(), QStringLiteral("Success"));
    wrapper.closeDatabase();
    // LIKE ignores the case of ASCII letters, so a_b and axb match as well. The column's nocase
    // order puts a_b before AB, as the underscore sorts before a small b.
    EXPECT_EQ(column(master, QStringLiteral("SELECT NAME FROM hcfolder WHERE NAME LIKE '''/Mac/A%' OR NAME LIKE '''/Mac/B%' ORDER BY NAME"), true),
              (QStringList{QStringLiteral("'/Mac/a_b/'"), QStringLiteral("'/Mac/AB/'"), QStringLiteral("'/Mac/axb/'"),
                           QStringLiteral("'/Mac/B/'"), QStringLiteral("'/Mac/B/x/'")}));
    // DIRID 1 is the root row, so the renamed file is still in the root folder.
    EXPECT_EQ(column(master, QStringLiteral("SELECT NAME FROM hcfile WHERE DIRID = 1"), true), QStringList{QStringLiteral("'top.txt'")});
}

// The daemon makes the drive-database folder as its own user, open to every
// user; the client, running as another user, cannot change its mode.
TEST_F(DriveDatabase, QueriesAndTemporariesWorkInAFolderAnotherUserMade)
{
    // Taking another user's ids in the child needs root, so other runs skip the test instead of
    // failing it.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to own the folder and to run the queries as another user";
    LocalOVDatabaseWrapper wrapper;
    buildFixture(wrapper);
    // Another user needs search permission on each directory down to the database. The loop also
    // sets the database folder itself to 0755, which is why its wider mode is set afterwards.
    for (QString path = folder; path.size() > env.root().size(); path = QFileInfo(path).path())
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(env.root()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    // A new master is readable by its owner alone, so the other user could not open it without
    // this.
    ASSERT_EQ(::chmod(QFile::encodeName(master).constData(), 0666), 0);

    // The work runs in a forked child, and the returned map is what comes back to the parent.
    // Results are therefore collected here and asserted on after the call.
    const std::optional<QVariantMap> answer = runAsUser("nobody", [this] {
        RecordingDelegate delegate;
        LocalOVDatabaseWrapper reader;
        reader.setDelegate(&delegate);
        QVariantMap result;
        result[QStringLiteral("opened")] = reader.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QStringLiteral("ann"), 1, nullptr);
        // What a drive delete looks up, a search and the file information.
        reader.searchEncryptedNameInsidePath(QStringLiteral("/Mac/Users/bob"));
        reader.searchForKeyInsidePath({{QStringLiteral("SearchKey"), QStringLiteral("photo")}});
        reader.getProperties({{QStringLiteral("pathForInfo"), QStringLiteral("/Mac/Users/ann/report.pdf")}, {QStringLiteral("isFolder"), true}});
        // The three queries above are answered in call order, and the parent relies on that order
        // when it reads them by index.
        reader.closeDatabase();
        result[QStringLiteral("finished")] = delegate.finished;
        result[QStringLiteral("failures")] = delegate.failures;

        // A batch of the drive writer queue.
        LocalOVDatabaseWrapper writer;
        const QString na = QStringLiteral("NA");
        // The chain stops at the first step that fails, so "written" is true only when the open,
        // the insert and the commit all succeeded.
        result[QStringLiteral("written")] = writer.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QString(), 0, nullptr)
            && writer.insertRecordShouldEncryptListingCGIError({QStringLiteral("/Mac/new.txt"), QStringLiteral("d"), 1, na, na, false,
                                                                na, na, 1, QStringLiteral("F"), QStringLiteral("Mac"), QStringLiteral("e")},
                                                               false, 0, nullptr)
            && writer.commitTransaction();
        // Closing completes the temporary, so that the parent can find it among the complete ones.
        writer.unInitializeDatabase();
        return result;
    });
    // There is no value when the user does not exist, the ids could not be taken, or the child
    // failed or ran out of time.
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->value(QStringLiteral("opened")).toBool());
    EXPECT_TRUE(answer->value(QStringLiteral("failures")).toStringList().isEmpty());
    const QVariantList finished = answer->value(QStringLiteral("finished")).toList();
    ASSERT_EQ(finished.size(), 3);
    // Does for a given answer what RecordingDelegate::names does for the newest one; the delegate
    // itself stayed in the child.
    auto values = [](const QVariant &rows, const char *key) {
        QStringList result;
        for (const QVariant &row : rows.toList())
            result << row.toMap().value(QString::fromLatin1(key)).toString();
        return result;
    };
    EXPECT_EQ(values(finished.at(0), "encFilename"), QStringList{QStringLiteral("enc-report.pdf")});
    EXPECT_EQ(values(finished.at(1), "FileName"), QStringList{QStringLiteral("/Mac/Users/ann/Photo.JPG")});
    EXPECT_EQ(finished.at(2).toMap().value(QStringLiteral("Status")).toString(), QStringLiteral("Success"));
    EXPECT_TRUE(answer->value(QStringLiteral("written")).toBool());
    // One complete temporary is expected, from the child's single batch; the master in the same
    // folder is not counted.
    const QStringList temporaries = LocalDatabaseSupport::completeTemporaries(folder, false);
    ASSERT_EQ(temporaries.size(), 1);
    EXPECT_EQ(column(temporaries.first(), QStringLiteral("SELECT FILEPATH FROM FILE_TABLE_TEMP"), true),
              QStringList{QStringLiteral("/Mac/new.txt")});
    // The daemon's folder keeps the mode it was given.
    EXPECT_EQ(modeOf(folder), 0777u);
}

// A database that cannot be opened answers every query with a failure, never
// with an empty result that a delete would take for "nothing to delete".
TEST_F(DriveDatabase, EveryQueryOfAnUnopenableDatabaseFails)
{
    // A file where the database folder should be.
    QDir().mkpath(QFileInfo(folder.chopped(1)).path());
    // Without its trailing slash the path names a plain file, so the folder can neither be made
    // nor entered, even by root.
    QFile blocker(folder.chopped(1));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Each entry pairs a label for the failure output with one query, so that a query which stays
    // silent is easy to name.
    const QList<QPair<const char *, std::function<void(LocalOVDatabaseWrapper &)>>> queries{
        {"stored name", [](LocalOVDatabaseWrapper &db) { db.searchEncryptedNameForPath(QStringLiteral("Mac/a.txt")); }},
        {"stored names by folder",
         [](LocalOVDatabaseWrapper &db) { db.searchEncryptedNameForPaths({{QStringLiteral("Mac"), QStringList{QStringLiteral("a.txt")}}}); }},
        {"inside folders", [](LocalOVDatabaseWrapper &db) { db.searchEncryptedNameInsidePaths({QStringLiteral("Mac")}); }},
        {"inside a folder", [](LocalOVDatabaseWrapper &db) { db.searchEncryptedNameInsidePath(QStringLiteral("/Mac")); }},
        {"folder version",
         [](LocalOVDatabaseWrapper &db) {
             db.searchEncryptedNameInsidePathForFolderVersion({{QStringLiteral("RootPath"), QStringLiteral("/Mac")},
                                                               {QStringLiteral("folderVersionInfo"), QStringLiteral("1")}});
         }},
        {"key search", [](LocalOVDatabaseWrapper &db) { db.searchForKeyInsidePath({{QStringLiteral("SearchKey"), QStringLiteral("a")}}); }},
    };
    for (const auto &[name, query] : queries) {
        // A new delegate and wrapper for each query, so the one failure counted below belongs to
        // this query.
        RecordingDelegate delegate;
        LocalOVDatabaseWrapper wrapper;
        wrapper.setDelegate(&delegate);
        // The query is still called after the refused open, as it has to report the failure itself
        // through the delegate.
        EXPECT_FALSE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QStringLiteral("ann"), 1, nullptr)) << name;
        query(wrapper);
        EXPECT_TRUE(delegate.finished.isEmpty()) << name;
        EXPECT_EQ(delegate.failures.size(), 1) << name;
    }
}

// A master that is no drive database is refused and left exactly as it was.
TEST_F(DriveDatabase, MasterThatIsNoDriveDatabaseIsRefusedUntouched)
{
    TraceCapture traces;
    // The callback gets the name to open and a label for the output. Each open uses its own
    // wrapper, so no state carries over from the file before.
    expectEachLeftUntouched(folder, true, QStringLiteral(".hcenc"), [this](const QString &name, const char *what) {
        LocalOVDatabaseWrapper wrapper;
        EXPECT_FALSE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, name, 1, nullptr)) << what;
    });
}

// The names ignore case in the stored schema, so "/Mac/B/" and "/Mac/b/" are
// one folder row and "Report.txt" and "report.txt" one file row of a folder.
// Here names compare exactly: a folder's subtree, a file looked up for a
// delete or a restore, a rename and a re-index reach only the name as given,
// never the record of another spelling.
TEST_F(DriveDatabase, NamesThatDifferOnlyByCaseReachOnlyTheirOwnRecords)
{
    LocalOVDatabaseWrapper wrapper;
    ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QStringLiteral("ann"), 1, nullptr));
    wrapper.initializeReIndex();
    // "/Mac/b" cannot get a row beside "/Mac/B"; "/Mac/b/new" can.
    for (const char *path : {"/Mac/B", "/Mac/b/new"})
        wrapper.addFolderToDatabase({{QStringLiteral("FilePath"), QString::fromLatin1(path)},
                                     {QStringLiteral("FileModificationTime"), QStringLiteral("05/01/2024 10:00:00")},
                                     {QStringLiteral("FileSize"), QStringLiteral("1024")}});
    // Each file has version 2, so the folder version lookup with 1 below finds them.
    auto file = [](const char *name) {
        return QVariantMap{{QStringLiteral("FilePath"), QString::fromLatin1(name)},
                           {QStringLiteral("FileModificationTime"), QStringLiteral("05/01/2024 10:20:30")},
                           {QStringLiteral("FileSize"), QStringLiteral("100")},
                           {QStringLiteral("VersionNumber"), 2},
                           {QStringLiteral("folderID"), QStringLiteral("F1")},
                           {QStringLiteral("mpcName"), QStringLiteral("Mac")},
                           {QStringLiteral("encFilename"), QStringLiteral("enc-") + QString::fromLatin1(name)}};
    };
    wrapper.addFilesToDatabaseWithParent({file("Report.txt"), file("x.txt")}, QStringLiteral("/Mac/B"));
    wrapper.addFilesToDatabaseWithParent({file("z.txt")}, QStringLiteral("/Mac/b/new"));
    // The re-index of "/Mac/b", which has no row of its own, records nothing
    // in "/Mac/B".
    wrapper.addFilesToDatabaseWithParent({file("y.txt")}, QStringLiteral("/Mac/b"));
    wrapper.concludeReIndex();
    // Joins the stored folder and file names. Each carries its own quotes, so the two quotes in
    // the middle of a result are the end of one name and the start of the next.
    const QString stored = QStringLiteral("SELECT hcfolder.NAME || hcfile.NAME FROM hcfile JOIN hcfolder USING (DIRID) ORDER BY 1");
    // y.txt is absent because its folder has no row. The joined text sorts by byte value, which
    // puts the capital B before the small b.
    const QStringList everything{QStringLiteral("'/Mac/B/''Report.txt'"), QStringLiteral("'/Mac/B/''x.txt'"),
                                 QStringLiteral("'/Mac/b/new/''z.txt'")};
    EXPECT_EQ(column(master, stored, true), everything);

    RecordingDelegate delegate;
    wrapper.setDelegate(&delegate);
    // An empty list of names means that the query must answer with no rows, not that it may fail.
    struct Lookup {
        const char *name;
        std::function<void()> query;
        QStringList encryptedNames;
    };
    const QList<Lookup> lookups{
        {"a file of another spelling", [&] { wrapper.searchEncryptedNameForPath(QStringLiteral("Mac/B/report.txt")); }, {}},
        {"a file in a folder of another spelling",
         [&] { wrapper.searchEncryptedNameForPath(QStringLiteral("Mac/b/x.txt")); }, {}},
        {"the file as stored", [&] { wrapper.searchEncryptedNameForPath(QStringLiteral("Mac/B/Report.txt")); },
         {QStringLiteral("enc-Report.txt")}},
        {"files by folder",
         [&] {
             // Three names are asked for and one matches: report.txt has the wrong case, and the
             // second x.txt is asked for in a folder of the wrong case.
             wrapper.searchEncryptedNameForPaths({{QStringLiteral("Mac/B"), QStringList{QStringLiteral("report.txt"), QStringLiteral("x.txt")}},
                                                  {QStringLiteral("Mac/b"), QStringList{QStringLiteral("x.txt")}}});
         },
         {QStringLiteral("enc-x.txt")}},
        {"a folder's subtree", [&] { wrapper.searchEncryptedNameInsidePath(QStringLiteral("/Mac/B")); },
         {QStringLiteral("enc-Report.txt"), QStringLiteral("enc-x.txt")}},
        {"folders", [&] { wrapper.searchEncryptedNameInsidePaths({QStringLiteral("Mac/b")}); }, {}},
        {"a folder's versions",
         [&] {
             wrapper.searchEncryptedNameInsidePathForFolderVersion({{QStringLiteral("RootPath"), QStringLiteral("/Mac/B")},
                                                                    {QStringLiteral("folderVersionInfo"), QStringLiteral("1")}});
         },
         {QStringLiteral("enc-Report.txt"), QStringLiteral("enc-x.txt")}},
    };
    for (const Lookup &lookup : lookups) {
        // Folders pile up in the delegate, so they are dropped before each lookup. The version
        // lookup at the end adds none, which leaves the list empty for the check after the loop.
        delegate.foldersToDelete.clear();
        lookup.query();
        QStringList names = delegate.names("encFilename");
        // The order of the rows is not part of this check.
        names.sort();
        EXPECT_EQ(names, lookup.encryptedNames) << lookup.name;
    }
    EXPECT_TRUE(delegate.failures.isEmpty());
    wrapper.searchEncryptedNameInsidePath(QStringLiteral("/Mac/B"));
    EXPECT_EQ(delegate.foldersToDelete, QStringList{QStringLiteral("/Mac/B/")});

    // The drive's restore view: the folder's children and its information.
    RecordingDelegate listed;
    LocalOVDatabaseWrapper lister;
    lister.setDelegate(&listed);
    lister.fetchChildrenForPath({{QStringLiteral("LDBFolderPath"), folder}, {QStringLiteral("UserName"), QStringLiteral("ann")},
                                 {QStringLiteral("RootPath"), QStringLiteral("Mac/B")}});
    EXPECT_EQ(listed.names(), (QStringList{QStringLiteral("Report.txt"), QStringLiteral("x.txt")}));
    wrapper.getProperties({{QStringLiteral("pathForInfo"), QStringLiteral("/Mac/B")}, {QStringLiteral("isFolder"), false}});
    // Report.txt and x.txt; z.txt below "/Mac/b/new" would make it three if the prefix were
    // compared without case.
    EXPECT_EQ(delegate.finished.last().toMap().value(QStringLiteral("FileCount")).toString(), QStringLiteral("2"));
    wrapper.getProperties({{QStringLiteral("pathForInfo"), QStringLiteral("/Mac/B/report.txt")}, {QStringLiteral("isFolder"), true}});
    EXPECT_EQ(delegate.finished.last().toMap().value(QStringLiteral("Status")).toString(), QStringLiteral("Failure"));
    EXPECT_FALSE(wrapper.doesFileExistOnPortable(QStringLiteral("/Mac/B/report.txt")));
    EXPECT_TRUE(wrapper.doesFileExistOnPortable(QStringLiteral("/Mac/B/Report.txt")));
    // value_or turns a failed lookup into an empty list, which then differs from the three
    // expected paths.
    EXPECT_EQ(wrapper.getAllFilesInside(QStringLiteral("/Mac/B")).value_or(QStringList()),
              (QStringList{QStringLiteral("/Mac/B/Report.txt"), QStringLiteral("/Mac/B/x.txt"), QStringLiteral("/Mac/B/")}));
    // Only "/Mac/B" has a row, and it must not be handed out for the other spelling.
    EXPECT_TRUE(wrapper.searchTimeMachineFolderForPath(QStringLiteral("/Mac/b")).isNull());
    // z.txt exists, but below "/Mac/b/new", so a root of "/Mac/B" must not reach it.
    wrapper.searchForKeyInsidePath({{QStringLiteral("SearchKey"), QStringLiteral("z")},
                                    {QStringLiteral("PathRootForSearch"), QStringLiteral("/Mac/B")},
                                    {QStringLiteral("isContextualMenuSearch"), true}});
    EXPECT_TRUE(delegate.names().isEmpty()) << delegate.names().join(u',').toStdString();

    // Renames move only the spelling named.
    wrapper.renameFile({{QStringLiteral("OriginalPath"), QStringLiteral("/Mac/B/report.txt")},
                        {QStringLiteral("RenamedPath"), QStringLiteral("/Mac/B/renamed.txt")}});
    // Moves the folder row that holds both files, while "/Mac/b/new" keeps its path although it
    // matches the old prefix without case.
    wrapper.renameFolder({{QStringLiteral("OriginalPath"), QStringLiteral("/Mac/B")}, {QStringLiteral("RenamedPath"), QStringLiteral("/Mac/C")}});
    wrapper.closeDatabase();
    EXPECT_EQ(column(master, stored, true),
              (QStringList{QStringLiteral("'/Mac/C/''Report.txt'"), QStringLiteral("'/Mac/C/''x.txt'"),
                           QStringLiteral("'/Mac/b/new/''z.txt'")}));
}
