#include "platform/WorkerThreads.h"
#include "storage/operations/ZarnListingController.h"
#include "storage/sqlcipher/DriveQueryThread.h"

#include "EventLoopWait.h"
#include "RemoteOperationTestSupport.h"
#include "TestFiles.h"

#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Turns the delegate calls into a list of words. Comparing that list checks both which calls came
// and their order, for example "start" and then "cancel".
class ListingView : public TestRemoteView, public ZarnListingControllerDelegateProtocol {
public:
    void fileListingDidStart(ZarnListingController *) override { calls << "start"; }
    void fileListingDidFinishSuccessfully(ZarnListingController *) override { calls << "finish"; }
    void fileListingDidFailWithError(const QString &error, ZarnListingController *) override
    {
        calls << "fail";
        lastError = error;
    }
    void fileListingDidCancel(ZarnListingController *) override { calls << "cancel"; }
    // The overload without a text is the one a failed drive query uses. It gets a word of its own,
    // so the log shows which source failed.
    void fileListingDidFailWithError(ZarnListingController *) override { calls << "driveFail"; }

    // Counts every logged call except the start. Whole entries are compared, so "driveFail" is not
    // counted a second time as "fail".
    int endings() const
    {
        return int(calls.count("finish") + calls.count("fail") + calls.count("cancel") + calls.count("driveFail"));
    }

    QStringList calls;
    QString lastError;
};

class ZarnListingControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount(TestAccount::Standard);
        controller.setDelegate(&view);
        controller.setExecutorPath(ZarnStandIn::executablePath());
        // This folder is put in front of each name the utility prints: "a.txt" becomes
        // "Mac/Docs/a.txt" in the rows.
        controller.setPathRoot("Mac/Docs");
        bool changed = false;
        // Points the drive database at a folder inside the test environment. The flag is an output
        // the call requires; its value is not used here.
        OVSupportFileManager::ovFileManager()->setLocalRestoreDestinationDriveIsChanged(env.mountRoot() + "/Drive",
                                                                                        &changed);
    }
    // Drive queries run on threads of their own; none may outlive the test's files.
    void TearDown() override { EXPECT_TRUE(platform::WorkerThreads::waitForAll(30000)); }

    // Runs one listing and waits for its ending (and a little beyond, to see
    // that no second ending follows).
    void list(bool isLocal = false, ZarnListingController::Scope scope = ZarnListingController::Scope::Backup)
    {
        controller.startListing(isLocal, scope);
        ASSERT_TRUE(waitForCondition([&] { return view.endings() > 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(view.endings(), 1) << view.calls.join(",").toStdString();
        EXPECT_EQ(view.calls.first(), "start");
        EXPECT_FALSE(controller.isRunning());
    }

    // Looks at the first run noted. With no run at all, value(0) yields a default entry, where
    // at(0) would be out of range.
    QStringList arguments() const { return zarn.received().value(0).effectiveArguments(); }

    TestEnvironment env;
    ZarnStandIn zarn{env};
    ListingView view;
    ZarnListingController controller;
};

TEST_F(ZarnListingControllerTest, RowsFromTheUtilityEndAtTheFirstMissingValue)
{
    // The first line carries all six values and gives a full row, the "sub" line gives two. The
    // plain text line and the summary element add no row and do not turn the listing into a
    // failure.
    zarn.script({ZarnStandIn::Run::printing(
        {"<item fname=\"a.txt\" file_ver=\"2\" size=\"10\" restype=\"F\" mod_time=\"2024/01/02\" thumb=\"1\" />\n"
         "not a listing line\n"
         "<item fname=\"sub\" file_ver=\"1\" />\n"
         "<summary total=\"2\" />\n"})});
    list();
    EXPECT_EQ(view.calls.last(), "finish");
    ASSERT_EQ(controller.fileList().size(), 2);
    EXPECT_EQ(controller.fileList().at(0).toMap(),
              (QVariantMap{{"FileName", "Mac/Docs/a.txt"}, {"VersionInfo", "2"}, {"FileSize", "10"},
                           {"FileType", "F"}, {"FileModificationDate", "2024/01/02"}, {"ThumbnailStatus", "1"}}));
    EXPECT_EQ(controller.fileList().at(1).toMap(), (QVariantMap{{"FileName", "Mac/Docs/sub"}, {"VersionInfo", "1"}}));
    EXPECT_TRUE(arguments().contains("--auth-list2"));
}

// One account, view and snapshot setting with the arguments it must and must not lead to.
// Arguments in neither list are not checked, nor is their order.
struct ChoiceCase {
    const char *name;
    TestAccount account;
    ZarnListingController::Scope scope;
    bool snapshot;
    QStringList expected; // arguments that must be present
    QStringList absent;
};

TEST_F(ZarnListingControllerTest, ChoosesTheListingByAccountAndView)
{
    using Scope = ZarnListingController::Scope;
    // The same view leads to different arguments by account: Device gives --auth-list2 without a
    // device id on a standard account, but --auth-list with one on a deduplicated account. The
    // snapshot flag outranks the view, so the last case asks for Trash and must not send --trash.
    const QList<ChoiceCase> cases = {
        {"standard restore view", TestAccount::Standard, Scope::Device, false, {"--auth-list2"}, {"--device-id=D1"}},
        {"dedup restore view", TestAccount::Dedup, Scope::Device, false, {"--auth-list", "--device-id=D1"}, {}},
        {"dedup trash", TestAccount::Dedup, Scope::Trash, false, {"--trash", "--device-id=D1"}, {}},
        {"new-database trash", TestAccount::NewDatabase, Scope::Trash, false, {"--trash"}, {"--device-id=D1"}},
        {"new-database restore view", TestAccount::NewDatabase, Scope::Device, false, {"--auth-list2"}, {"--trash"}},
        {"snapshot on dedup, any view", TestAccount::Dedup, Scope::Trash, true,
         {"--snap-shot2", "--device-id=D1", "--snapshot-sdate=0"}, {"--trash"}},
    };
    for (const ChoiceCase &c : cases) {
        SCOPED_TRACE(c.name);
        setUpTestAccount(c.account);
        // Without this, value(0) below would still return the run of the first case.
        zarn.clearReceived();
        view.calls.clear();
        // A fresh controller for each case keeps a snapshot flag or device id from carrying over
        // to the next.
        ZarnListingController one;
        one.setDelegate(&view);
        one.setExecutorPath(ZarnStandIn::executablePath());
        one.setPathRoot("p");
        one.setDeviceId("D1");
        one.setIsSnapShotClicked(c.snapshot);
        one.setEndDateOfSnapShot("01/02/2024 10:00:00");
        one.startListing(false, c.scope);
        // No run is scripted and any ending will do, because only the arguments are compared.
        ASSERT_TRUE(waitForCondition([&] { return view.endings() > 0; }));
        const QStringList args = zarn.received().value(0).effectiveArguments();
        // Whole arguments are compared, so --auth-list2 does not satisfy an expected --auth-list.
        for (const QString &expected : c.expected)
            EXPECT_TRUE(args.contains(expected)) << expected.toStdString() << " in " << args.join(' ').toStdString();
        for (const QString &absent : c.absent)
            EXPECT_FALSE(args.contains(absent)) << absent.toStdString();
    }
}

TEST_F(ZarnListingControllerTest, DedupRestoreViewWithoutDeviceFailsWithoutARun)
{
    setUpTestAccount(TestAccount::Dedup);
    // The fixture sets no device id. The listing still reports its start before the failure, so a
    // view that reacts to the start also gets an ending.
    list(false, ZarnListingController::Scope::Device);
    EXPECT_EQ(view.calls, (QStringList{"start", "fail"}));
    EXPECT_EQ(view.lastError, ZarnListingController::kNoDeviceError);
    EXPECT_TRUE(zarn.received().isEmpty());
}

TEST_F(ZarnListingControllerTest, FailureTexts)
{
    // The second case prints a readable row as well: a known failure phrase outweighs it. The last
    // case has no such row, and its unreadable text becomes the error.
    const QList<std::pair<ZarnStandIn::Run, QString>> cases = {
        {ZarnStandIn::Run::failing("ovzarn ERROR: password mismatch\n", 0), "ovzarn ERROR: password mismatch"},
        {ZarnStandIn::Run::printing({"<item fname=\"a\" />\nInvalid device id\n"}), "Invalid device id"},
        {ZarnStandIn::Run::printing({"encryption verification failed\n"}), "encryption verification failed"},
        // Nothing readable at all is not an empty folder.
        {ZarnStandIn::Run::printing({"ovzarn: getaddrinfo failed\n"}), "getaddrinfo failed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.second.toStdString());
        view.calls.clear();
        zarn.script({c.first});
        ZarnListingController one;
        one.setDelegate(&view);
        one.setExecutorPath(ZarnStandIn::executablePath());
        one.startListing(false);
        ASSERT_TRUE(waitForCondition([&] { return view.endings() > 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(view.calls, (QStringList{"start", "fail"}));
        // Only a part is compared because the message can hold more than the phrase, such as the
        // row printed before it.
        EXPECT_TRUE(view.lastError.contains(c.second)) << view.lastError.toStdString();
    }
}

TEST_F(ZarnListingControllerTest, ErrorOnStandardErrorFailsEvenWithRows)
{
    ZarnStandIn::Run run = ZarnStandIn::Run::printing({"<item fname=\"a\" />\n"});
    // The row alone would make a successful listing, so the failure can only come from the error
    // stream. The message is that stream's text without the row.
    run.stderrChunks = {"Error: io timeout after 900 seconds\n"};
    zarn.script({run});
    list();
    EXPECT_EQ(view.calls.last(), "fail");
    EXPECT_EQ(view.lastError.trimmed(), "Error: io timeout after 900 seconds");
}

// The output and then the error text are read as one run of lines, and the
// phrases are looked for in those lines joined by blanks.
TEST_F(ZarnListingControllerTest, BothStreamsAreReadAsTheLinesOfOneText)
{
    // The expected texts can be worked out by splitting at line breaks. In the first case the
    // output gives the element and an empty line, the error stream gives the phrase and an empty
    // line. Joined by blanks, that puts two blanks before the phrase and one after it. An empty
    // error stream still counts as one empty line, hence the two blanks at the end of the second
    // case.
    const struct {
        const char *name;
        // Each entry is a separate write. The split entity "&am" and "p;" shows that the pieces
        // have to be put together before entities are decoded.
        QList<QByteArray> out;
        // Read after the output and never glued to its last line: "Invalid device" and "id" are
        // joined by a blank, although no line break ends the first.
        QList<QByteArray> err;
        QString error; // null: the listing finishes
        // Checked for failed listings too: rows that could be read stay in the controller even
        // when a phrase makes the listing fail.
        QStringList names;
    } cases[] = {
        {"a phrase only on the error stream", {"<item fname=\"a\" />\n"}, {"encryption verification failed\n"},
         "<item fname=\"a\" />  encryption verification failed ", {"Mac/Docs/a"}},
        {"a phrase across a line break", {"<item fname=\"a\" />\nInvalid device\nid\n"}, {},
         "<item fname=\"a\" /> Invalid device id  ", {"Mac/Docs/a"}},
        {"a phrase across the two streams", {"<item fname=\"a\" />\nInvalid device"}, {"id"},
         "<item fname=\"a\" /> Invalid device id", {"Mac/Docs/a"}},
        {"a last line without a line break", {"<item fname=\"a\" />\n<item fname=\"b\" size=\"2\" />"}, {},
         QString(), {"Mac/Docs/a", "Mac/Docs/b"}},
        {"an entity split between two reads", {"<item fname=\"x &am", "p; y\" />\n"}, {}, QString(),
         {"Mac/Docs/x & y"}},
        {"element lines on the error stream", {"<item fname=\"a\" />\n"}, {"<item fname=\"b\" />\n"}, QString(),
         {"Mac/Docs/a", "Mac/Docs/b"}},
        {"nothing readable on either stream", {"no listing\n"}, {"\n  getaddrinfo failed \n"},
         "no listing     getaddrinfo failed", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view.calls.clear();
        ZarnStandIn::Run run = ZarnStandIn::Run::printing(c.out);
        run.stderrChunks = c.err;
        zarn.script({run});
        ZarnListingController one;
        one.setDelegate(&view);
        one.setExecutorPath(ZarnStandIn::executablePath());
        one.setPathRoot("Mac/Docs");
        one.startListing(false);
        ASSERT_TRUE(waitForCondition([&] { return view.endings() > 0; }));
        QCoreApplication::processEvents();
        // A null error stands for success here, so the expected ending is picked by isNull().
        EXPECT_EQ(view.calls, (QStringList{"start", c.error.isNull() ? "finish" : "fail"}));
        if (!c.error.isNull()) {
            // An exact comparison, so the number of blanks counts. When nothing is readable, the
            // joined text is also trimmed at both ends, while the blanks between its parts stay.
            EXPECT_EQ(view.lastError, c.error);
        }
        QStringList names;
        for (const QVariant &row : one.fileList())
            names << row.toMap().value("FileName").toString();
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(ZarnListingControllerTest, RowsTakeTheirLinesValuesUntilTheFirstMissingOne)
{
    // Feeds the parser directly with output text and an empty error text. The values are looked up
    // in a fixed order, whatever their order in the line: name, version, size, type, date,
    // thumbnail.
    controller.parseListingOutput(u"<item fname=\"x &amp; y\" file_ver=\"1\" size=\"\" restype=\"F\" />\n"
                                  // The same values in another order.
                                  "<item restype=\"F\" size=\"5\" file_ver=\"1\" fname=\"x &amp; y\" />\n"
                                  // A key given twice: the later value holds.
                                  "<item fname=\"first\" fname=\"second\" file_ver=\"&lt;2&gt;\" size=\"5\" other=\"o\" />\n"
                                  "<item file_ver=\"1\" size=\"9\" />\n"
                                  "<item fname=\"z\" size=\"9\" mod_time=\"2024/01/02\" />\n",
                                  u"");
    // A second listing keeps the first one's rows and their folder.
    controller.setPathRoot("Other");
    // The only line with all six values after the folder change, and it has no line break at its
    // end; it must still be read.
    controller.parseListingOutput(u"<item fname=\"w\" file_ver=\"3\" size=\"5\" restype=\"D\" "
                                  "mod_time=\"2024/01/02\" thumb=\"0\" />",
                                  u"");
    // Five rows come from six lines, as the line without a name gives none. The "z" line has a
    // size and a date but no version, so its row stops after the name. The "second" line stops
    // after the size, since its type is missing.
    const QVariantList expected = {
        QVariantMap{{"FileName", "Mac/Docs/x & y"}, {"VersionInfo", "1"}, {"FileSize", ""}, {"FileType", "F"}},
        QVariantMap{{"FileName", "Mac/Docs/x & y"}, {"VersionInfo", "1"}, {"FileSize", "5"}, {"FileType", "F"}},
        QVariantMap{{"FileName", "Mac/Docs/second"}, {"VersionInfo", "<2>"}, {"FileSize", "5"}},
        QVariantMap{{"FileName", "Mac/Docs/z"}},
        QVariantMap{{"FileName", "Other/w"}, {"VersionInfo", "3"}, {"FileSize", "5"}, {"FileType", "D"},
                    {"FileModificationDate", "2024/01/02"}, {"ThumbnailStatus", "0"}},
    };
    EXPECT_EQ(controller.fileList(), expected);
    // Asked twice on purpose: reading the rows must neither use them up nor add them again.
    EXPECT_EQ(controller.fileList(), expected);
    // An empty value is a value, not a missing one.
    EXPECT_FALSE(controller.fileList().at(0).toMap().value("FileSize").toString().isNull());

    // A drive listing's rows take the place of every earlier row.
    controller.parseListingOutput(u"<item fname=\"v\" />\n", u"");
    const QVariantList driveRows = {QVariantMap{{"FileName", "d"}}};
    // The rows are taken as they are: "d" gets no folder in front, although a root folder is set.
    controller.queryFinishedWithOutput(driveRows);
    EXPECT_EQ(controller.fileList(), driveRows);
}

TEST_F(ZarnListingControllerTest, EmptyOutputIsAnEmptyFolder)
{
    // No output at all is a folder without entries, in contrast to output that cannot be read,
    // which is a failure.
    zarn.script({ZarnStandIn::Run::printing({})});
    list();
    EXPECT_EQ(view.calls.last(), "finish");
    EXPECT_TRUE(controller.fileList().isEmpty());
}

TEST_F(ZarnListingControllerTest, CancelEndsWithOneCancel)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    controller.startListing(false);
    // Waits until the utility has really been started, so that the cancel meets a running listing.
    ASSERT_TRUE(waitForCondition([&] { return !zarn.received().isEmpty(); }));
    controller.cancelListing();
    ASSERT_TRUE(waitForCondition([&] { return view.endings() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.calls, (QStringList{"start", "cancel"}));
}

TEST(ZarnListingControllerDrivePath, DedupRootsAreQueriedUnderTheDevice)
{
    // An empty path stays empty, and a path that is the device or starts with it is left alone, so
    // the device is never put in front twice. Only "Users/a" changes, to "D1/Users/a".
    const QList<std::pair<QString, QString>> cases = {
        {"", ""}, {"D1/Users/a", "D1/Users/a"}, {"D1", "D1"}, {"Users/a", "D1/Users/a"}};
    for (const auto &c : cases)
        EXPECT_EQ(ZarnListingController::driveQueryPath(c.first, "D1", true), c.second) << c.first.toStdString();
    // With the flag off, even a path outside the device is returned unchanged.
    EXPECT_EQ(ZarnListingController::driveQueryPath("Users/a", "D1", false), "Users/a");
}

TEST_F(ZarnListingControllerTest, DriveListingOfANewDatabaseFinishesEmpty)
{
    // Only the folder is created, with no database in it. The query then has to work on a new,
    // empty database and finish without rows.
    QDir(
        ).mkpath(OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LDBLocalRestoreFolder));
    list(true);
    EXPECT_EQ(view.calls, (QStringList{"start", "finish"}));
    EXPECT_TRUE(controller.fileList().isEmpty());
}

TEST_F(ZarnListingControllerTest, DriveListingThatCannotOpenItsDatabaseFails)
{
    QString folder =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LDBLocalRestoreFolder);
    // The path may end in slashes, and a plain file cannot be created under such a name, so they
    // are removed first.
    while (folder.endsWith('/'))
        folder.chop(1);
    // A file where the database folder should be.
    writeTestFile(folder, "not a folder");
    // A failure on the drive side arrives through the callback without a text, so the log shows
    // "driveFail" and lastError stays untouched.
    list(true);
    EXPECT_EQ(view.calls, (QStringList{"start", "driveFail"}));
}

} // namespace
