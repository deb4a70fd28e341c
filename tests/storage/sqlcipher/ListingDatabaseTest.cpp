/*
 * Exercises the SQLite file listing through its wrapper: creating main files and temporaries,
 * writing change rows, querying under a folder, and scanning in pages for files that are gone.
 * Other tests cover the conversion between local paths and the stored backslash form, and the text
 * form of dates. The usual course is to open a wrapper in the folder of a TestEnvironment, write
 * rows, close it, and read the result back with separate SQL or with the wrapper's own queries.
 * Closing a temporary gives it its final name, so the tests take its path before that call.
 * makeMainFile prepares the listing that the query and scan tests read.
 */
#include "DatabaseTestSupport.h"
#include "FakeMainController.h"
#include "TestEnvironment.h"

#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "storage/sqlcipher/LocalDatabaseSupport.h"
#include "storage/sqlcipher/OVDatabaseWrapper.h"
#include "storage/sqlcipher/OrvaneDBManager.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace dbtest;

namespace {

[[maybe_unused]] QStringList filesIn(const QString &folder, const QString &filter)
{
    return QDir(folder).entryList({filter}, QDir::Files, QDir::Name);
}

} // namespace

TEST(OVDatabaseWrapper, NewMainFileAndTemporaryHoldExactlyTheirTablesPrivately)
{
    TestEnvironment env;
    const QString folder = env.root() + QStringLiteral("/LDB/");
    OVDatabaseWrapper wrapper;
    QString error;
    ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QStringLiteral("ann"), true, &error));
    const QString main = folder + QStringLiteral("ann.hc");
    // SQLite lists the automatic index of a text primary key in sqlite_master with a NULL sql, so
    // the filter leaves the statements that were really run. Comparing with a one-element list
    // also shows that no second table was made.
    EXPECT_EQ(column(main, QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL")), QStringList{OVDatabaseWrapper::kCreateFileTable});
    // The schema is spelled out again because the check above compares the file with the constant
    // itself and would still pass if both changed together.
    EXPECT_EQ(OVDatabaseWrapper::kCreateFileTable,
              QStringLiteral("CREATE TABLE FILE_TABLE(FILEPATH char(1024) primary key,FILE_LMD char(256),FILE_SIZE __int64, "
                             "ENC_METHOD char(3), ENC_PSWD char(300), FILE_OR_FOLDER bool, BKSET_LMD char(50), SYNC_DATE char(50))"));
    // Only the owner may read or write the file, and only the owner may enter the folder that the
    // call created.
    EXPECT_EQ(modeOf(main), 0600u);
    EXPECT_EQ(modeOf(folder), 0700u);
    // A second creation finds the table and says so.
    OVDatabaseWrapper again;
    EXPECT_FALSE(again.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QStringLiteral("ann"), true, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("already exists")));

    // With an empty name and the flag false, the same call makes a temporary for change rows
    // instead of a main file.
    ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QString(), false, &error));
    const QString progress = wrapper.tempFilePath();
    EXPECT_TRUE(progress.endsWith(QStringLiteral(".hct.progress")));
    EXPECT_EQ(modeOf(progress), 0600u);
    wrapper.unInitializeDatabase();
    // ".progress" has nine characters, so a name ending in ".hct.progress" is cut back to one
    // ending in ".hct", the name the file carries once the wrapper is closed.
    const QString complete = progress.chopped(9);
    EXPECT_FALSE(QFile::exists(progress));
    // The temporary has nine columns against the eight of the main table: OPERATION_TYPE sits
    // between FILE_OR_FOLDER and BKSET_LMD, which matters to code that inserts by position.
    EXPECT_EQ(column(complete, QStringLiteral("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL")),
              QStringList{QStringLiteral("CREATE TABLE FILE_TABLE_TEMP(FILEPATH char(1024) primary key,FILE_LMD char(256),"
                                         "FILE_SIZE __int64, ENC_METHOD char(3), ENC_PSWD char(300), FILE_OR_FOLDER bool, "
                                         "OPERATION_TYPE char(32),BKSET_LMD char(50), SYNC_DATE char(50))")});
    // The name that closing produces must also pass the check for finished temporaries, so a
    // change to the naming has to be made on both sides.
    EXPECT_TRUE(LocalDatabaseSupport::isCompleteTemporaryName(QFileInfo(complete).fileName()));
}

TEST(OVDatabaseWrapper, TemporariesMadeInTheSameMomentGetDistinctNamesInCreationOrder)
{
    TestEnvironment env;
    QStringList made;
    for (int i = 0; i < 5; ++i) {
        OVDatabaseWrapper wrapper;
        ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(env.root(), QString(), false, nullptr));
        made << wrapper.tempFilePath().chopped(9);
        wrapper.unInitializeDatabase();
    }
    // The set drops duplicates, so a size of 5 means that no two names were equal.
    EXPECT_EQ(QSet<QString>(made.begin(), made.end()).size(), 5);
    // This compares lists and not sets: completeTemporaries has to return full paths in the order
    // of creation. Replaying changes depends on that order.
    EXPECT_EQ(LocalDatabaseSupport::completeTemporaries(env.root(), false), made);
}

TEST(OVDatabaseWrapper, RecordWritesCheckTheirShapeAndThePrimaryKey)
{
    TestEnvironment env;
    OVDatabaseWrapper wrapper;
    ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(env.root(), QString(), false, nullptr));
    const QString na = QStringLiteral("NA");
    // Eight values in the column order of the main table, with no operation among them.
    const QVariantList row{QStringLiteral("\\\\Mac\\a.txt"), QStringLiteral("d"), 5, na, na, false, na, na};
    // A raw insert takes the row as it stands, and eight values do not fit the nine columns of the
    // temporary table. insertRecord, used below, accepts the same row because it adds the
    // operation "INSERT" itself.
    EXPECT_FALSE(wrapper.insertValuesIntoTableError(row, OVDatabaseWrapper::kFileTableTemp, nullptr));
    // The last flag set to true addresses the main table, but this wrapper has only a temporary
    // open.
    EXPECT_FALSE(wrapper.deleteRecordShouldEncryptListingCGIError(QStringLiteral("x"), false, true, nullptr));
    EXPECT_TRUE(wrapper.insertRecordShouldEncryptListingCGIError(row, false, false, nullptr));
    QString error;
    // A delete does not remove anything from a temporary; it adds a row marked "DELETE". The path
    // already has its "INSERT" row, so the primary key refuses a second one: a temporary holds at
    // most one change for a path.
    EXPECT_FALSE(wrapper.deleteRecordShouldEncryptListingCGIError(row.at(0).toString(), false, false, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("UNIQUE")));
    // The apostrophe must neither break the statement nor be altered; the row read back below has
    // the path with its single apostrophe.
    EXPECT_TRUE(wrapper.deleteRecordShouldEncryptListingCGIError(QStringLiteral("\\\\Mac\\b'c"), false, false, nullptr));
    const QString path = wrapper.tempFilePath();
    wrapper.unInitializeDatabase();
    // Ordering by rowid gives the order of writing, and the two rows show that the refused calls
    // left nothing behind. The delete row has "NA" as its date, 0 for size and folder flag, and
    // empty text in the other columns.
    EXPECT_EQ(rows(path.chopped(9), QStringLiteral("SELECT * FROM FILE_TABLE_TEMP ORDER BY rowid")),
              (QList<QStringList>{
                  {QStringLiteral("\\\\Mac\\a.txt"), QStringLiteral("d"), QStringLiteral("5"), na, na, QStringLiteral("0"),
                   QStringLiteral("INSERT"), na, na},
                  {QStringLiteral("\\\\Mac\\b'c"), na, QStringLiteral("0"), QString(""), QString(""), QStringLiteral("0"),
                   QStringLiteral("DELETE"), QString(""), QString("")}}));
}

TEST(OVDatabaseWrapper, PathScrambleKeepsSeparatorsAndRoundTrips)
{
    const QString path = QStringLiteral("/Users/o'neil\\x/é.txt");
    const QString scrambled = OVDatabaseWrapper::encryptPath(path);
    EXPECT_EQ(scrambled.size(), path.size());
    EXPECT_NE(scrambled, path);
    // Positions 0, 6 and 15 are slashes, 8 is the apostrophe and 13 the backslash. These stay in
    // place, so a scrambled path still splits into the same components.
    for (int i : {0, 6, 8, 13, 15})
        EXPECT_EQ(scrambled.at(i), path.at(i)) << i;
    EXPECT_EQ(OVDatabaseWrapper::decryptPath(scrambled), path);
}

// One conversion in both directions. The path read back is compared with its own column because it
// often differs from the local one: it has no leading slash and may carry the machine folder.
struct PathCase {
    const char *local;
    // When true, the machine folder is put in front unless the path already starts with it.
    bool forBackup;
    // When true, a backslash inside a name is stored as "!%" and restored on the way back. When
    // false it is stored unchanged and comes back as a slash, so "a\b" returns as "a/b".
    bool zarn;
    const char *stored;
    const char *back;
};

TEST(OVDatabaseWrapper, PathConversionsBothWays)
{
    TestEnvironment env;
    FakeMainController controller;
    OrvaneDBManager manager;
    manager.stopDBOperationImmediately();
    // The manager takes the machine folder from this controller, which is why clearing it further
    // down changes the result.
    manager.setMainController(&controller);
    const PathCase cases[] = {
        {"/Users/ann/a.txt", true, false, "\\\\MyMac\\Users\\ann\\a.txt", "MyMac/Users/ann/a.txt"},
        {"/Users/ann/a.txt", false, false, "\\\\Users\\ann\\a.txt", "Users/ann/a.txt"},
        {"/MyMac/Users/a.txt", true, false, "\\\\MyMac\\Users\\a.txt", "MyMac/Users/a.txt"},
        // Only a whole first component counts as the machine folder.
        {"/MyMacBook/a.txt", true, false, "\\\\MyMac\\MyMacBook\\a.txt", "MyMac/MyMacBook/a.txt"},
        {"/Users/o'neil/x", true, false, "\\\\MyMac\\Users\\o''neil\\x", "MyMac/Users/o'neil/x"},
        {"/dir/a\\b", true, true, "\\\\MyMac\\dir\\a!%b", "MyMac/dir/a\\b"},
        {"/dir/a\\b", true, false, "\\\\MyMac\\dir\\a\\b", "MyMac/dir/a/b"},
        {"/Users/ann/", true, false, "\\\\MyMac\\Users\\ann\\", "MyMac/Users/ann"},
    };
    for (const PathCase &c : cases) {
        User::sharedUser()->setZarnUser(c.zarn);
        // For "/Users/o'neil/x" this gives "\\MyMac\Users\o''neil\x": two leading backslashes, the
        // machine folder, and the apostrophe doubled. The way back halves it again. A trailing
        // slash is kept in the stored form but dropped on the way back.
        const QString stored = manager.ldbWindowsPathWithStringForBackup(QString::fromUtf8(c.local), c.forBackup);
        EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.local;
        EXPECT_EQ(OVDatabaseWrapper::ldbMacPathForStringIsUserZarn(stored, c.zarn), QString::fromUtf8(c.back)) << c.local;
    }
    // The flag lives in the shared User and outlasts this test, so it is put back.
    User::sharedUser()->setZarnUser(false);
    // An empty path yields the machine folder even though the backup flag is false, unlike the
    // second case in the table.
    EXPECT_EQ(manager.ldbWindowsPathWithStringForBackup(QString(), false), QStringLiteral("\\\\MyMac"));
    // The two leading backslashes are removed, not turned into slashes; with nothing after them,
    // or with a null string, the result is empty.
    EXPECT_EQ(OVDatabaseWrapper::ldbMacPathForStringIsUserZarn(QStringLiteral("\\\\a"), false), QStringLiteral("a"));
    EXPECT_EQ(OVDatabaseWrapper::ldbMacPathForStringIsUserZarn(QStringLiteral("\\\\"), false), QStringLiteral(""));
    EXPECT_EQ(OVDatabaseWrapper::ldbMacPathForStringIsUserZarn(QString(), false), QStringLiteral(""));
    controller.machineFolder.clear();
    // Without a machine folder an empty path stays empty and does not become two bare backslashes.
    EXPECT_EQ(manager.ldbWindowsPathWithStringForBackup(QString(), true), QStringLiteral(""));
}

namespace {

// A main file "ann.hc" in folder with the given stored paths.
QString makeMainFile(const QString &folder, const QStringList &paths, qint64 size = 10)
{
    OVDatabaseWrapper wrapper;
    wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QStringLiteral("ann"), true, nullptr);
    const QString na = QStringLiteral("NA");
    // The last flag set to true writes to the main table. Paths go in exactly as given, so a
    // caller that wants the stored form of an apostrophe has to double it first.
    for (const QString &path : paths)
        wrapper.insertRecordShouldEncryptListingCGIError({path, QStringLiteral("d"), size, na, na, false, na, na}, false,
                                                         true, nullptr);
    wrapper.closeDatabase();
    return folder + QStringLiteral("/ann.hc");
}

} // namespace

TEST(OVDatabaseWrapper, QueriesUnderAFolderCompareWholeComponentsAndTakeWildcardsLiterally)
{
    TestEnvironment env;
    const QString folder = env.root() + QStringLiteral("/LDB/");
    // The rows are near misses for the folder a_b: "_" is a LIKE wildcard that would also match
    // axb, and a plain prefix test would take in a_bc.
    makeMainFile(folder, {QStringLiteral("\\\\Mac\\a_b\\1"), QStringLiteral("\\\\Mac\\axb\\2"), QStringLiteral("\\\\Mac\\a_bc\\3"),
                          QStringLiteral("\\\\Mac\\o''neil\\4"), QStringLiteral("\\\\Other\\5")});
    OVDatabaseWrapper wrapper;
    QStringList under = wrapper.SelectAllFilesForRsyncUserWithPathLike(folder, QStringLiteral("ann"), QStringLiteral("\\\\Mac\\a_b"));
    EXPECT_EQ(under, QStringList{QStringLiteral("Mac/a_b/1")});
    // A folder higher up takes all four rows below \\Mac and leaves out \\Other. The result is
    // sorted because the test does not rely on its order. The doubled apostrophe comes back as
    // stored.
    under = wrapper.SelectAllFilesUserForMPC(folder, QStringLiteral("ann"), QStringLiteral("\\\\Mac"));
    under.sort();
    EXPECT_EQ(under, (QStringList{QStringLiteral("Mac/a_b/1"), QStringLiteral("Mac/a_bc/3"), QStringLiteral("Mac/axb/2"),
                                  QStringLiteral("Mac/o''neil/4")}));
    EXPECT_EQ(wrapper.SelectAllFilesUser(folder, QStringLiteral("ann")).size(), 5);
    qint64 count = 0;
    // The folder may also be given with a trailing backslash. One row of the default size 10 lies
    // under it, hence a total of 10 and a count of 1.
    EXPECT_EQ(wrapper.getFolderSizeFolderPathFilesCountMainDBNameShouldEncryptError(folder, QStringLiteral("\\\\Mac\\a_b\\"),
                                                                                   &count, QStringLiteral("ann"), false, nullptr),
              10.0);
    EXPECT_EQ(count, 1);
    // An empty root path covers the whole table: five rows of 10 make 50.
    EXPECT_EQ(wrapper.usedQuotaForUserMasterDBPathMainDBNameRootPathShouldEncryptError(QString(), folder, QStringLiteral("ann"),
                                                                                      QString(), false, nullptr),
              50.0);
    // A name without a main file gives an empty list.
    EXPECT_TRUE(wrapper.SelectAllFilesUser(folder, QStringLiteral("nobody")).isEmpty());
}

TEST(OVDatabaseWrapper, ArchiveCleanupScanPagesByPathAndListsOnlyFilesReallyGone)
{
    TestEnvironment env;
    TraceCapture traces;
    const QString home = env.root() + QStringLiteral("/data");
    QDir().mkpath(home + QStringLiteral("/kept"));
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(home + QStringLiteral("/kept/a.txt")).open(QIODevice::WriteOnly);
    // Only Present exists under the mount root. Unplugged is left out on purpose and plays a
    // volume that is not mounted.
    QDir().mkpath(env.mountRoot() + QStringLiteral("/Present"));
    // Builds the stored form by hand: "/a/b" becomes "/MyMac/a/b", then "\MyMac\a\b", and one more
    // backslash goes in front.
    auto stored = [](const QString &local) {
        QString text = QStringLiteral("/MyMac") + local;
        text.replace(u'/', u'\\');
        return u'\\' + text;
    };
    const QStringList paths{stored(home + QStringLiteral("/kept/a.txt")), stored(home + QStringLiteral("/gone.jpg")),
                            stored(home + QStringLiteral("/kept/b.txt")),
                            stored(env.mountRoot() + QStringLiteral("/Present/x.txt")),
                            stored(env.mountRoot() + QStringLiteral("/Unplugged/y.txt"))};
    const QString folder = env.root() + QStringLiteral("/LDB/");
    makeMainFile(folder, paths);

    OVDatabaseWrapper wrapper;
    // The case differs from the stored "MyMac", so the scan has to recognise the machine folder
    // regardless of case before it can look for the local file.
    wrapper.setMpcName(QStringLiteral("/mymac"));
    // Two rows a page, so that five rows need several pages.
    wrapper.setScanPaging(2, 0);
    wrapper.SelectAllFilesUserWithPathLike(folder, QStringLiteral("ann"), QStringLiteral("\\\\MyMac"));

    auto readList = [](const QString &path) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    };
    EXPECT_EQ(readList(wrapper.oldDbConsideredFilePath()).size(), 5);
    // kept/a.txt is missing here because it exists. Unplugged/y.txt is missing because its whole
    // volume is absent, which says nothing about the file; Present/x.txt counts as gone because
    // its volume is there.
    QStringList gone{home + QStringLiteral("/gone.jpg"), home + QStringLiteral("/kept/b.txt"),
                     env.mountRoot() + QStringLiteral("/Present/x.txt")};
    gone.sort();
    EXPECT_EQ(readList(wrapper.oldDbCleanupFilePath()), gone);
    // Of the files that are gone only the .jpg brings thumbnail names, one for each of three
    // suffixes; the two .txt files bring none.
    EXPECT_EQ(readList(wrapper.thumbNailFilePath()),
              (QStringList{home + QStringLiteral("/gone.jpg_THINT"), home + QStringLiteral("/gone.jpg_THSML"),
                           home + QStringLiteral("/gone.jpg_THTIN")}));
    const QStringList lines = traces.lines();
    // Five rows at two a page fill three pages. The fourth line fits the empty read that ends the
    // scan, as an empty table also logs one such line.
    EXPECT_EQ(lines.filter(QStringLiteral("Record count for old DB")).size(), 4);
    EXPECT_TRUE(lines.contains(QStringLiteral("RowOffset for old DB: 5")));
    EXPECT_EQ(lines.last(), QStringLiteral("Fetch completed from old db"));
}

// The scan of one set path reads its own row and what lies under it, page by
// page, and nothing of a sibling whose name extends it.
TEST(OVDatabaseWrapper, ArchiveCleanupScanOfAFolderLeavesOutSiblingsThatExtendItsName)
{
    TestEnvironment env;
    auto stored = [](const QString &local) {
        QString text = QStringLiteral("/MyMac") + local;
        text.replace(u'/', u'\\');
        return u'\\' + text;
    };
    const QStringList under{QStringLiteral("/gone/set"), QStringLiteral("/gone/set/a"), QStringLiteral("/gone/set/b/c"),
                            QStringLiteral("/gone/set/d"), QStringLiteral("/gone/set/e")};
    // A space, "!" and "2" sort before the backslash and "z" after it. In path order "set 2",
    // "set!" and "set2" therefore fall between the row of the folder and the rows under it, so a
    // page that continues from the last path must step over them.
    const QStringList siblings{QStringLiteral("/gone/se"), QStringLiteral("/gone/set 2/x"), QStringLiteral("/gone/set!"),
                               QStringLiteral("/gone/set2"), QStringLiteral("/gone/setz/y")};
    QStringList rows;
    for (const QString &path : under + siblings)
        rows << stored(path);
    const QString folder = env.root() + QStringLiteral("/LDB/");
    makeMainFile(folder, rows);
    // A set folder, and a set file (its own row alone).
    const QList<std::pair<QString, QStringList>> sets{{QStringLiteral("/gone/set/"), under},
                                                      {QStringLiteral("/gone/se"), {QStringLiteral("/gone/se")}}};
    for (const auto &[setPath, expected] : sets) {
        // Pages of 1, 2 and 3 rows put the page break at different places among the five expected
        // rows, while 100 takes them all at once.
        for (const int perPage : {1, 2, 3, 100}) {
            SCOPED_TRACE(setPath.toStdString() + " " + std::to_string(perPage));
            OVDatabaseWrapper wrapper;
            wrapper.setMpcName(QStringLiteral("/MyMac"));
            wrapper.setScanPaging(perPage, 0);
            wrapper.SelectAllFilesUserWithPathLike(folder, QStringLiteral("ann"), stored(setPath));
            QFile file(wrapper.oldDbConsideredFilePath());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The lines are not sorted first, so this also checks that the scan writes them in
            // path order without repeating or losing a row at a page break.
            EXPECT_EQ(QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts), expected);
            file.close();
            // Both lists are removed after each round so that a later one cannot pick up earlier
            // lines.
            file.remove();
            QFile::remove(wrapper.oldDbCleanupFilePath());
        }
    }
}

TEST(OVDatabaseWrapper, ScanOfAnEmptyTableWritesNoListAndTwoTraceLines)
{
    TestEnvironment env;
    TraceCapture traces;
    const QString folder = env.root() + QStringLiteral("/LDB/");
    makeMainFile(folder, {});
    OVDatabaseWrapper wrapper;
    wrapper.SelectAllFilesUserWithPathLike(folder, QStringLiteral("ann"), QStringLiteral("\\\\MyMac"));
    // The lists come into being only when there is a path to write, so a reader has to expect that
    // they are absent.
    EXPECT_FALSE(QFile::exists(wrapper.oldDbConsideredFilePath()));
    EXPECT_FALSE(QFile::exists(wrapper.oldDbCleanupFilePath()));
    EXPECT_EQ(traces.lines(), (QStringList{QStringLiteral("Record count for old DB: 0 | Deleted file count: 0"),
                                           QStringLiteral("Fetch completed from old db")}));
    EXPECT_EQ(wrapper.getFileToDelete(env.root()), QStringLiteral(""));
}

// A main file that is no listing database is refused, with or without an
// error slot, and left exactly as it was.
TEST(OVDatabaseWrapper, MainFileThatIsNoListingDatabaseIsRefusedUntouched)
{
    TestEnvironment env;
    const QString folder = env.root() + QStringLiteral("/LDB");
    // The callback receives the name without its suffix, as the wrapper appends ".hc" itself.
    expectEachLeftUntouched(folder, false, QStringLiteral(".hc"), [&folder](const QString &name, const char *what) {
        OVDatabaseWrapper wrapper;
        EXPECT_FALSE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, name, true, nullptr)) << what;
        QString error;
        // The second attempt uses the same wrapper, so a refusal must not leave it in a state in
        // which the next call succeeds.
        EXPECT_FALSE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, name, true, &error)) << what;
        EXPECT_FALSE(error.isEmpty()) << what;
    });
}

TEST(LocalDatabaseSupport, DateTextOfSecondsIsTheDateFormOfThatMoment)
{
    // The fixed text pins the format, on the leap day of a century year. The loop below can then
    // compare the seconds overload with the QDateTime one at the edges: one second before the
    // epoch, the start of year 0, the last second of 9999 and the first of 10000.
    EXPECT_EQ(LocalDatabaseSupport::defaultDateText(qint64(951827696)), QStringLiteral("2000-02-29 12:34:56 +0000"));
    // Before the epoch, far ahead, and beyond four-digit years (the slow form).
    for (const qint64 seconds : {qint64(0), qint64(-1), qint64(951827696), qint64(4102444799), qint64(-62167219200),
                                 qint64(253402300799), qint64(253402300800)})
        EXPECT_EQ(LocalDatabaseSupport::defaultDateText(seconds),
                  LocalDatabaseSupport::defaultDateText(QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC)))
            << seconds;
}
