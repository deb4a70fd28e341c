/*
 * Checks how ZarnVersionHistoryController picks its operation, options and key for each kind of
 * source, and how it turns the utility's bracketed version lines into FileSystemNode rows or an
 * error. Tests script the utility's output, call StartVersionHistory(), wait in finish() for the
 * delegate to record an ending, and then read the recorded result and the arguments of the run.
 * The delegate's count falls only in reset(), so a second start within one test needs a reset
 * first; otherwise finish() returns at once with the old result.
 */
#include "ZarnControllerTestSupport.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityFiles.h"

#include "storage/operations/ZarnVersionHistoryController.h"
#include "storage/operations/ZarnVersionHistoryControllerDelegateProtocol.h"

namespace {

// Each callback raises the same counter, so a count of 1 shows a single ending of whatever kind,
// and the flags tell which one it was. The versions are copied because the tests read them after
// the callback has returned.
class VersionTable : public QObject, public ZarnVersionHistoryControllerDelegateProtocol {
public:
    void ZarnVersionHistoryDidFinishSuccessfullyWithOutput(ZarnVersionHistoryController *,
                                                           const QList<FileSystemNode> &v) override
    {
        ++terminal;
        versions = v;
        succeeded = true;
    }
    void ZarnVersionHistoryDidFailWithError(const QString &e, ZarnVersionHistoryController *) override
    {
        ++terminal;
        error = e;
    }
    void ZarnVersionHistoryDidCancel(ZarnVersionHistoryController *) override
    {
        ++terminal;
        cancelled = true;
    }

    void reset()
    {
        terminal = 0;
        succeeded = cancelled = false;
        versions.clear();
        error.clear();
    }

    int terminal = 0;
    bool succeeded = false;
    bool cancelled = false;
    QList<FileSystemNode> versions;
    QString error;
};

class ZarnVersionHistoryControllerTest : public ZarnControllerTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, as the calls below rely on what it prepares, such as the
        // path from utility().
        ZarnControllerTest::SetUp();
        controller.setExecutorPath(utility());
        controller.setDelegate(&table);
        controller.setFilePath(QStringLiteral("/Docs/report.pdf"));
    }
    // Returns after the first ending. A timeout ends only this helper, so the checks that follow
    // in the test still run.
    void finish() { ASSERT_TRUE(waitForCondition([&] { return table.terminal > 0; })); }

    // Declared before the controller and so destroyed after it, which keeps the delegate pointer
    // valid for the controller's whole life.
    VersionTable table;
    ZarnVersionHistoryController controller;
};

TEST_F(ZarnVersionHistoryControllerTest, OperationTypeOptionsAndKeyOfEachKind)
{
    struct Case {
        const char *name;
        bool dedup, dedupTrash, zarnTrash, local, defaultKey;
        int type;
        QStringList optionKeys;
        bool key;
    };
    // The default key alone does not decide whether the private key is added: both trash cases
    // with the default key go without it, while the local drive case with the default key still
    // adds it.
    const QList<Case> cases = {
        {"current backup", false, false, false, false, false, 26, {"filepath", "proxyargument"}, true},
        {"trash", false, false, true, false, true, 27, {"filepath", "proxyargument"}, false},
        {"deduplicated", true, false, false, false, false, 24, {"deviceid", "filepath", "proxyargument"}, true},
        {"deduplicated trash, default key", true, true, false, false, true, 25,
         {"deviceid", "filepath", "proxyargument"}, false},
        {"local drive, default key", false, false, false, true, true, 28,
         {"filepath", "poratbleDest", "proxyargument"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All five switches are set for each case because the controller and the shared user carry
        // over from one case to the next.
        HCUtility::setUserTypeWithDedupState(c.dedup);
        User::sharedUser()->setISDefaultKey(c.defaultKey);
        controller.setIsDedupTrash(c.dedupTrash);
        controller.setIsZarnTrash(c.zarnTrash);
        controller.setMIsLocalDiskOperation(c.local);
        EXPECT_EQ(controller.operationType(), c.type);
        // The order counts in this comparison, so the expected names are listed alphabetically,
        // and they must match the controller's spelling exactly, as in poratbleDest.
        EXPECT_EQ(controller.operationOptions().keys(), c.optionKeys);
        EXPECT_EQ(controller.addsPrivateKey(), c.key);
    }
}

TEST_F(ZarnVersionHistoryControllerTest, RowsFromVersionLines)
{
    // The blank line and "[x]" give no row and do not fail the run. The line with an unreadable
    // date is kept, with an invalid date, so three rows come out.
    zarn.script({ZarnStandIn::Run::printing({"[2024/03/04 05:06:07][  1536][ 3]\n",
                                             "\n[2024/03/05 05:06:07][  10.9][ 2]\n",
                                             "[not a date][  0][ 1]\n", "[x]\n"})});
    controller.StartVersionHistory();
    finish();
    EXPECT_EQ(table.terminal, 1);
    ASSERT_TRUE(table.succeeded);
    ASSERT_EQ(table.versions.size(), 3);
    const FileSystemNode &first = table.versions.at(0);
    EXPECT_EQ(first.fullPath(), "/Docs/report.pdf");
    EXPECT_EQ(first.sizeInBytes().toULongLong(), 1536u);
    // Trimmed because the version field is padded in the output, as in "[ 3]".
    EXPECT_EQ(first.fileVersion().trimmed(), "3");
    EXPECT_EQ(first.fileSize(), HCUtility::formatedFileSizeAsString(QVariant::fromValue(quint64(1536))));
    EXPECT_EQ(first.modificationDate().toString(), "03/04/2024 05:06:07");
    EXPECT_TRUE(first.isAFile());
    // The fraction is cut off, not rounded: 10.9 becomes 10.
    EXPECT_EQ(table.versions.at(1).sizeInBytes().toULongLong(), 10u);
    EXPECT_FALSE(table.versions.at(2).modificationDate().isValid());
    const QStringList arguments = ranWith();
    EXPECT_TRUE(arguments.contains("--version-info"));
    // The file path begins with its own slash, hence the two slashes after "home".
    EXPECT_EQ(arguments.last(), "alice@srv.example.com::home//Docs/report.pdf");
}

TEST_F(ZarnVersionHistoryControllerTest, LocalDriveRowsCarryTheMachineFolder)
{
    zarn.script({ZarnStandIn::Run::printing({"[2024/03/04 05:06:07][  7][ 1]\n"})});
    // Destination and machine folder must be set before the start: the first goes into the run's
    // --portable-dest argument, the second is expected on the resulting row.
    controller.setMIsLocalDiskOperation(true);
    controller.setDestination(env.mountRoot() + QStringLiteral("/Drive"));
    controller.setMpcName(QStringLiteral("/MyMac"));
    controller.StartVersionHistory();
    finish();
    ASSERT_EQ(table.versions.size(), 1);
    EXPECT_EQ(table.versions.at(0).mpcName(), "/MyMac");
    EXPECT_TRUE(ranWith().contains("--portable-dest=" + env.mountRoot() + "/Drive"));
}

TEST_F(ZarnVersionHistoryControllerTest, NoVersionWithAnErrorOrNoOutputIsAFailure)
{
    struct Case {
        const char *name;
        ZarnStandIn::Run run;
        QString error;
    };
    const QList<Case> cases = {
        {"error text", ZarnStandIn::Run::failing("ovzarn error: file not found\n"), "ovzarn error: file not found\n"},
        {"rejected lines and an error", [] {
             // Fills both streams: the text on stderr is reported, unchanged down to its newline,
             // and the rejected line is not.
             ZarnStandIn::Run run = ZarnStandIn::Run::printing({"junk\n"});
             run.stderrChunks = {"connection reset\n"};
             return run;
         }(), "connection reset\n"},
        {"nothing at all", ZarnStandIn::Run::printing({}), ZarnUtilityOperation::kNoOutputMessage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        table.reset();
        zarn.script({c.run});
        controller.StartVersionHistory();
        finish();
        EXPECT_EQ(table.terminal, 1);
        EXPECT_FALSE(table.succeeded);
        EXPECT_EQ(table.error, c.error);
    }
}

// A stored file has a version at least: an answer without one answered
// something else, and says what.
TEST_F(ZarnVersionHistoryControllerTest, RejectedLinesWithoutErrorAreAFailure)
{
    zarn.script({ZarnStandIn::Run::printing({"junk\n"})});
    controller.StartVersionHistory();
    finish();
    EXPECT_FALSE(table.succeeded);
    // With nothing on stderr the rejected line itself becomes the error, here without its newline.
    EXPECT_EQ(table.error, QStringLiteral("junk"));
}

TEST_F(ZarnVersionHistoryControllerTest, CancelEndsOnceAsCancelled)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    controller.StartVersionHistory();
    // The cancel should meet a running utility, so the test first waits for its one run to be
    // recorded.
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1; }));
    controller.cancel();
    finish();
    // Gives a late second ending the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(table.terminal, 1);
    EXPECT_TRUE(table.cancelled);
}

} // namespace
