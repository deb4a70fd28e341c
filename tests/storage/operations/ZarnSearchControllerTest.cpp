/*
 * Runs ZarnSearchController against an executable scripted through ZarnStandIn, and against
 * databases and file trees built under the test's mount root. A recording view is the controller's
 * delegate; the fixture's run() starts a search, turns the event loop until an ending arrives, and
 * checks that exactly one came. A test that needs certain output scripts it first, starts the
 * search, then reads the view's calls, rows and last error. The view keeps its record between
 * runs, so tests that loop over cases clear it before each start. The overlapping-start test
 * drives the controller itself because it expects two endings.
 */
#include "platform/WorkerThreads.h"
#include "storage/operations/ZarnSearchController.h"
#include "storage/sqlcipher/DriveQueryThread.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"

#include "EventLoopWait.h"
#include "RemoteOperationTestSupport.h"
#include "TestFiles.h"

#include "foundation/config/HCLocalizedString.h"
#include "storage/operations/FileSystemNode.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class SearchingView : public TestRemoteView, public ZarnSearchControllerDelegateProtocol {
public:
    void searchDidStart(ZarnSearchController *) override { calls << "start"; }
    // Appends the elements of the batch, not the batch as one nested value, so the size of rows is
    // the total row count however the controller splits its deliveries.
    void searchDidReceiveDataWithObject(const QVariantList &batch, ZarnSearchController *) override { rows << batch; }
    void searchDidFinishSuccessfully(ZarnSearchController *) override { calls << "finish"; }
    void searchDidFailWithError(const QString &error, ZarnSearchController *) override
    {
        calls << "fail";
        lastError = error;
    }
    void searchDidCancel(ZarnSearchController *) override { calls << "cancel"; }
    // Counts all three outcomes together, so a search that reports both a failure and a cancel
    // shows up as 2 instead of passing as one clean ending.
    int endings() const { return int(calls.count("finish") + calls.count("fail") + calls.count("cancel")); }
    // A row without a FileName gives an empty string, so the list stays as long as rows.
    QStringList names() const
    {
        QStringList list;
        for (const QVariant &row : rows)
            list << row.toMap().value("FileName").toString();
        return list;
    }

    QStringList calls;
    QVariantList rows;
    QString lastError;
};

// Builds utility output of count file items, numbered from 0: a count of 2 gives /Mac/f0.txt with
// ref_id 0 and /Mac/f1.txt with ref_id 1. A count of 0 gives empty text, which stands for a search
// without hits.
QByteArray itemLines(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "<item fname=\"/Mac/f" + QByteArray::number(i) + ".txt\" restype=\"F\" ref_id=\"" + QByteArray::number(i)
            + "\" />\n";
    return text;
}

class ZarnSearchControllerTest : public ::testing::Test {
protected:
    // Gives each test a standard account, a ready controller and drive locations below its own
    // mount root. Tests that need the Restore folder on disk create it themselves with mkpath.
    void SetUp() override
    {
        setUpTestAccount(TestAccount::Standard);
        controller.setDelegate(&view);
        controller.setExecutorPath(ZarnStandIn::executablePath());
        controller.setPathRoot("/Mac/");
        controller.setSearchKey("*.txt");
        // The setters need somewhere to report a change of drive; the fixture has no use for the
        // answer.
        bool changed = false;
        OVSupportFileManager::ovFileManager()->setLocalRestoreDestinationDriveIsChanged(env.mountRoot() + "/Restore",
                                                                                        &changed);
        OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(env.mountRoot() + "/Wifi", &changed);
    }
    // Drive queries run on threads of their own; none may outlive the test's files.
    void TearDown() override { EXPECT_TRUE(platform::WorkerThreads::waitForAll(30000)); }

    template <typename Start>
    void run(Start start)
    {
        start();
        ASSERT_TRUE(waitForCondition([&] { return view.endings() > 0; }));
        // Lets events that are already queued arrive before the count, so a second ending is
        // caught here and not missed.
        QCoreApplication::processEvents();
        EXPECT_EQ(view.endings(), 1) << view.calls.join(',').toStdString();
        EXPECT_EQ(view.calls.value(0), "start");
        EXPECT_FALSE(controller.isRunning());
    }

    // The order of the members matters: zarn is built from env, and destruction runs backwards, so
    // the controller goes first while the view it reports to still exists.
    TestEnvironment env;
    ZarnStandIn zarn{env};
    SearchingView view;
    ZarnSearchController controller;
};

TEST_F(ZarnSearchControllerTest, OneRunSearchBuildsRows)
{
    // Four lines give two rows. The D folder and odd.txt are kept; the X item whose name ends in a
    // slash and the garbage line are dropped without failing the search.
    zarn.script({ZarnStandIn::Run::printing({"<item fname=\"/Mac/Docs/\" restype=\"D\" mod_time=\"t\" in_trash=\"0\" "
                                             "ref_id=\"4\" />\n"
                                             "<item fname=\"/Mac/odd/\" restype=\"X\" />\n"
                                             "<item fname=\"/Mac/odd.txt\" restype=\"X\" file_ver=\"2\" />\n"
                                             "garbage\n"})});
    run([&] { controller.startSearch(); });
    EXPECT_EQ(view.calls.last(), "finish");
    ASSERT_EQ(view.rows.size(), 2);
    // The whole map is compared, so an added or missing key fails the test too. The D row shows
    // "-" for the version and size its line lacks, while the X row below holds nothing but its
    // name and version.
    EXPECT_EQ(view.rows.at(0).toMap(),
              (QVariantMap{{"FileName", "/Mac/Docs/"}, {"VersionInfo", "-"}, {"FileSize", "-"},
                           {"FileModificationDate", "t"}, {"ThumbnailStatus", "0"}, {"InTrash", "0"},
                           {"RefId", "4"}, {"FileType", "D"}}));
    EXPECT_EQ(view.rows.at(1).toMap(), (QVariantMap{{"FileName", "/Mac/odd.txt"}, {"VersionInfo", "2"}}));
    EXPECT_TRUE(zarn.received().value(0).effectiveArguments().contains("--search"));
    // The rows went out through the delegate; the controller's own list is empty after a one-run
    // search.
    EXPECT_TRUE(controller.fileList().isEmpty());
}

// An error on stderr ends the search as failed, but rows printed in the same run still reach the
// view: two in the password case, none in the name lookup case, whose run prints nothing.
TEST_F(ZarnSearchControllerTest, FailuresDeliverRowsFirst)
{
    const QList<std::pair<QByteArray, QString>> cases = {
        {"ovzarn error: password mismatch\n", "password mismatch"},
        {"ovzarn: getaddrinfo failed: Name or service not known\n", "getaddrinfo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        view.calls.clear();
        view.rows.clear();
        // Both branches spell out the list type because the conditional operator needs a common
        // type, which bare braces could not supply.
        ZarnStandIn::Run runScript =
            ZarnStandIn::Run::printing(c.second == "password mismatch" ? QList<QByteArray>{itemLines(2)}
                                                                        : QList<QByteArray>{});
        runScript.stderrChunks = {c.first};
        zarn.script({runScript});
        run([&] { controller.startSearch(); });
        EXPECT_EQ(view.calls.last(), "fail");
        // Looks for a part of the message only, which leaves the controller free to word the text
        // around it.
        EXPECT_TRUE(view.lastError.contains(c.second)) << view.lastError.toStdString();
        EXPECT_EQ(view.rows.size(), c.second == "password mismatch" ? 2 : 0);
    }
}

TEST_F(ZarnSearchControllerTest, ACrashedRunFailsEvenWithRows)
{
    ZarnStandIn::Run crash = ZarnStandIn::Run::crashing();
    // With two good rows on stdout, the failure can't be put down to missing output; the crash
    // alone must decide the ending.
    crash.stdoutChunks = {itemLines(2)};
    zarn.script({crash});
    run([&] { controller.startSearch(); });
    EXPECT_EQ(view.calls.last(), "fail");
    EXPECT_FALSE(view.lastError.isEmpty());
}

// On a deduplicated account the type of the last row received picks the option that carries the
// row number: 250 after a "D" row becomes --fld-rowid=250, after an "F" row --rowid=250. The other
// option must be absent.
TEST_F(ZarnSearchControllerTest, PagedSearchRowNumbersOnDedup)
{
    // Replaces the standard account chosen in SetUp; the device id set on the view next is
    // expected back as --device-id=DEV.
    setUpTestAccount(TestAccount::Dedup);
    view.deviceId = "DEV";
    struct Case {
        QString lastType;
        int row;
        QStringList expected;
    };
    const QList<Case> cases = {{"D", 250, {"--fld-rowid=250"}}, {"F", 250, {"--rowid=250"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lastType.toStdString());
        // Without this, value(0) below would still return the arguments of the first case's run.
        zarn.clearReceived();
        view.calls.clear();
        // Has to come before searchRow(), which reads the type when it builds the arguments.
        controller.setMLastFileType(c.lastType);
        run([&] { controller.searchRow(c.row); });
        const QStringList args = zarn.received().value(0).effectiveArguments();
        for (const QString &e : c.expected)
            EXPECT_TRUE(args.contains(e)) << args.join(' ').toStdString();
        EXPECT_TRUE(args.contains("--device-id=DEV"));
        EXPECT_TRUE(args.contains("--limit=1000"));
        EXPECT_FALSE(args.contains(c.lastType == "D" ? "--rowid=250" : "--fld-rowid=250"));
    }
}

TEST_F(ZarnSearchControllerTest, PagesOf1000And999And0RowsAreArchivedAndReadBack)
{
    // A full page at the limit of 1000 that paged searches pass to the utility, a page one row
    // short of it, and an empty one.
    for (int count : {1000, 999, 0}) {
        SCOPED_TRACE(count);
        view.calls.clear();
        view.rows.clear();
        zarn.script({ZarnStandIn::Run::printing({itemLines(count)})});
        run([&] { controller.startPaginationSearch(); });
        EXPECT_EQ(view.rows.size(), count);
        // The reference id given here, 0, becomes the key "0" under which the rows are found again
        // after loading. The page index is still at its initial value, so the file is that of page
        // 0.
        ASSERT_TRUE(controller.dumpSearchInfoFileWithRefId(view.rows, 0));
        const QString page = controller.getAbsFileNameFromIndex(0);
        struct stat info {};
        ASSERT_EQ(stat(page.toUtf8().constData(), &info), 0);
        // The mask removes the file type bits from st_mode; what remains must be read and write
        // for the owner and nothing for others.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        const auto loaded = controller.loadArchivedFile(0);
        ASSERT_TRUE(loaded.has_value());
        // For a count of 0 this shows that an empty page is archived as an empty list, which
        // differs from a page that does not exist.
        EXPECT_EQ(loaded->value("0").toList().size(), count);
    }
    // A page that was not written gives an empty optional, so callers must check before they use
    // the value.
    EXPECT_FALSE(controller.loadArchivedFile(7).has_value());
}

TEST_F(ZarnSearchControllerTest, GoingBackToAnArchivedPageAndDeletingPages)
{
    // No search runs in this test, so the folder for the pages is made by hand.
    controller.createTempSearchFolder();
    const QVariantList rows{QVariant::fromValue(FileSystemNode("/Mac/a.txt", "1 KB", "", true, "1").encodeWithCoder())};
    for (int i = 0; i < 3; ++i) {
        // dumpSearchInfoFileWithRefId() takes no page number: it writes to the current page's
        // file, so the index must be set before each call.
        controller.setMCurrentPageIndex(i);
        controller.setMMaxPageIndex(i);
        ASSERT_TRUE(controller.dumpSearchInfoFileWithRefId(rows, 1000 * i));
    }
    const auto back = controller.loadArchivedFile(1);
    ASSERT_TRUE(back.has_value());
    // Page 1 was saved with reference id 1000 * 1, so its only key is "1000". The key is the
    // reference id, not the page index.
    EXPECT_EQ(back->keys(), QStringList{"1000"});
    // An index past the last page, 2, must leave the existing pages alone.
    controller.deletePageFromIndex(5);
    EXPECT_TRUE(QFileInfo::exists(controller.getAbsFileNameFromIndex(2)));
    controller.deletePageFromIndex(2);
    EXPECT_FALSE(QFileInfo::exists(controller.getAbsFileNameFromIndex(2)));
    EXPECT_TRUE(QFileInfo::exists(controller.getAbsFileNameFromIndex(1)));
}

TEST_F(ZarnSearchControllerTest, CancelEndsWithOneCancel)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    controller.startSearch();
    // Waits until the utility has really been started, so that the cancel has a running child to
    // stop.
    ASSERT_TRUE(waitForCondition([&] { return !zarn.received().isEmpty(); }));
    controller.cancelSearch();
    ASSERT_TRUE(waitForCondition([&] { return view.endings() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.calls, (QStringList{"start", "cancel"}));
}

// The runner serves one run at a time: a second start is refused with its
// own ending, and the first still ends once.
TEST_F(ZarnSearchControllerTest, ASecondStartWhileRunningIsRefused)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    controller.startSearch();
    ASSERT_TRUE(waitForCondition([&] { return !zarn.received().isEmpty(); }));
    controller.startSearch();
    ASSERT_TRUE(waitForCondition([&] { return view.endings() > 0; }));
    EXPECT_EQ(view.lastError, ZarnUtilityOperation::kAlreadyRunningMessage);
    controller.cancelSearch();
    ASSERT_TRUE(waitForCondition([&] { return view.endings() > 1; }));
    QCoreApplication::processEvents();
    // The refused start adds a "fail" but no "start" of its own, and the hanging run still ends
    // with its own "cancel".
    EXPECT_EQ(view.calls, (QStringList{"start", "fail", "cancel"}));
    EXPECT_EQ(zarn.received().size(), 1);
}

TEST_F(ZarnSearchControllerTest, MissingRestoreDriveFails)
{
    run([&] { controller.startLocalSearch(); });
    // The search is announced before the drive is found missing, so the view hears a start even
    // for a search that can't begin.
    EXPECT_EQ(view.calls, (QStringList{"start", "fail"}));
    EXPECT_EQ(view.lastError, ZarnSearchController::kDriveMissingError);
}

TEST_F(ZarnSearchControllerTest, LocalKeyTurnsStarsIntoPercent)
{
    controller.setLocalSearchKey("*.doc");
    EXPECT_EQ(controller.searchKey(), "%.doc");
}

// Only the user's "*" is a wildcard in a drive search; "%" and "_" are
// matched as typed.
TEST_F(ZarnSearchControllerTest, DriveSearchKeysMatchWithTheUsersWildcardOnly)
{
    QDir().mkpath(env.mountRoot() + "/Restore");
    const QString folder =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LDBLocalRestoreFolder);
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        // The inner scope ends the wrapper's life, after an explicit close, before any search
        // opens the same database.
        LocalOVDatabaseWrapper wrapper;
        ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, "Alice", 1, nullptr));
        wrapper.initializeReIndex();
        // The folder goes in before the files, which name it as their parent.
        wrapper.addFolderToDatabase({{"FilePath", "/Mac/Docs"}, {"FileModificationTime", "05/01/2024 10:00:00"},
                                     {"FileSize", "1024"}});
        QVariantList files;
        for (const char *name : {"report.doc", "100%.doc", "notes.txt"})
            files << QVariantMap{{"FilePath", name}, {"FileModificationTime", "05/01/2024 10:20:30"},
                                 {"FileSize", "100"}, {"VersionNumber", 1}, {"folderID", "F1"},
                                 {"mpcName", "Mac"}, {"encFilename", QString("enc-") + name}};
        wrapper.addFilesToDatabaseWithParent(files, "/Mac/Docs");
        wrapper.concludeReIndex();
        wrapper.closeDatabase();
    }
    // The last two keys tell literal from wildcard: as LIKE wildcards "r_port" would find
    // report.doc and "%.doc" would find both documents. As typed, the first finds nothing and the
    // second only 100%.doc. "re*rt" finds report.doc although the name goes on after "rt", so a
    // key may match a part of the name.
    const QList<std::pair<QString, QStringList>> cases = {
        {"*.doc", {"/Mac/Docs/100%.doc", "/Mac/Docs/report.doc"}},
        {"re*rt", {"/Mac/Docs/report.doc"}},
        {"100%*", {"/Mac/Docs/100%.doc"}},
        {"r_port", {}},
        {"%.doc", {"/Mac/Docs/100%.doc"}},
    };
    for (const auto &[key, expected] : cases) {
        SCOPED_TRACE(key.toStdString());
        view.calls.clear();
        view.rows.clear();
        controller.setLocalSearchKey(key);
        run([&] { controller.startLocalSearch(); });
        EXPECT_EQ(view.calls.last(), "finish");
        // filter() keeps the names that contain a dot, so a folder row such as /Mac/Docs does not
        // enter the comparison.
        QStringList names = view.names().filter(".");
        names.sort();
        EXPECT_EQ(names, expected);
    }
}

// The key "a*b" is split at the star and each part is looked up on its own: a1.txt matches "a",
// b/x.txt matches "b", ab.txt matches both and so appears twice, and c.txt matches neither. The
// file below LDBNEW gives no row, and the folder 6D8E774E749 is left out of the reported paths.
TEST_F(ZarnSearchControllerTest, DatabaseFailureFallsBackToTheStructureTreeForTheSearchView)
{
    QDir().mkpath(env.mountRoot() + "/Restore");
    const QString base = env.mountRoot() + "/Wifi/" + HCLocalizedString("ApplicationName") + "Local/WIFI/Alice";
    writeTestFile(base + "/MAC1/6D8E774E749/Users/a1.txt", "1");
    writeTestFile(base + "/MAC1/6D8E774E749/Users/ab.txt", "1");
    writeTestFile(base + "/MAC1/6D8E774E749/Users/b/x.txt", "1");
    writeTestFile(base + "/MAC1/6D8E774E749/Users/c.txt", "1");
    writeTestFile(base + "/LDBNEW/skip/a.txt", "1");

    controller.setMIsGlobalSearch(true);
    controller.setLocalSearchKey("a*b");
    // The database's failure, as the query thread hands it to the main thread.
    run([&] {
        controller.startLocalSearch(ZarnSearchController::DriveFallback::StructureTree);
        controller.queryFailedWithError("unable to open database");
    });
    EXPECT_EQ(view.calls.last(), "finish");
    // The view is told of the database failure even though the search itself goes on to finish.
    EXPECT_TRUE(view.viewCalls.contains("dbFailed 1"));
    QStringList names = view.names();
    names.sort();
    // A path that holds both parts is reported once per part; the drive's
    // own location does not count.
    EXPECT_EQ(names, (QStringList{"/MAC1/Users/a1.txt", "/MAC1/Users/ab.txt", "/MAC1/Users/ab.txt", "/MAC1/Users/b/x.txt"}));

    // Any other caller hears a failure instead.
    SearchingView other;
    // Declared after the view it reports to, so it is destroyed first. The wait below is written
    // out because run() watches the fixture's own view and controller.
    ZarnSearchController second;
    second.setDelegate(&other);
    second.startLocalSearch();
    second.queryFailedWithError("unable to open database");
    ASSERT_TRUE(waitForCondition([&] { return other.endings() > 0; }));
    EXPECT_EQ(other.calls, (QStringList{"start", "fail"}));
}

} // namespace

TEST_F(ZarnSearchControllerTest, ClosingTheDriveQueryEndsASearchStillRunningAsCancelled)
{
    QDir().mkpath(env.mountRoot() + "/Restore");
    const QString base = env.mountRoot() + "/Wifi/" + HCLocalizedString("ApplicationName") + "Local/WIFI/Alice";
    writeTestFile(base + "/MAC1/6D8E774E749/Users/a1.txt", "1");
    controller.setMIsGlobalSearch(true);
    controller.setLocalSearchKey("a");
    // The three calls follow one another without a turn of the event loop in this test, so the
    // close comes before run() starts waiting for an ending.
    run([&] {
        controller.startLocalSearch(ZarnSearchController::DriveFallback::StructureTree);
        controller.queryFailedWithError("unable to open database");
        // The structure walk is under way: the caller is done with the drive.
        controller.closeFileSearchDBQuery();
    });
    EXPECT_EQ(view.calls, (QStringList{"start", "cancel"}));
    // The key "a" would match a1.txt, so the empty list shows that a closed search delivers no
    // rows from its walk.
    EXPECT_TRUE(view.rows.isEmpty());
    // Closing what has ended changes nothing.
    controller.closeFileSearchDBQuery();
    // Delivers whatever the second close may have queued, so that an extra ending would show in
    // the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.endings(), 1);
}
