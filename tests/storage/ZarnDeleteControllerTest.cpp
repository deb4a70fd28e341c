#include "storage/ZarnDeleteController.h"

#include "EventLoopWait.h"
#include "RemoteOperationTestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// One object is both the remote view and the delegate. Items go to lists of their own, so calls
// holds nothing but starts and endings and can be compared as a whole.
class DeletingView : public TestRemoteView, public ZarnDeleteControllerDelegateProtocol {
public:
    void deleteDidStart(ZarnDeleteController *) override { calls << "start"; }
    void deleteDidReceiveData(const QString &item) override { deleted << item; }
    void deleteDidReceiveErrors(const QString &item) override { errors << item; }
    void deleteDidFinishSuccessfully(ZarnDeleteController *) override { calls << "finish"; }
    void deleteDidFailWithError(const QString &message, ZarnDeleteController *) override
    {
        calls << "fail";
        lastError = message;
    }
    void deleteDidCancel(ZarnDeleteController *) override { calls << "cancel"; }
    void deleteFilesFromCleanupTablesForFilePath(const QString &path) override
    {
        // The base class records the path in cleanedBatches, which the batch test uses to check
        // that the files are gone.
        TestRemoteView::deleteFilesFromCleanupTablesForFilePath(path);
        QFile file(path);
        // The file is read during the call because it is expected to be gone after the run. split
        // gives one piece more than there are newlines, so 4999 means that many joined paths with
        // no newline at the end; -1 means the file could not be opened.
        batchSizes << (file.open(QIODevice::ReadOnly) ? int(file.readAll().split('\n').size()) : -1);
    }

    // Adds up all three kinds, so a run that fails and then also finishes counts as 2 and is
    // caught in runDelete.
    int endings() const
    {
        return int(calls.count("finish") + calls.count("fail") + calls.count("cancel"));
    }

    QStringList calls;
    QStringList deleted;
    QStringList errors;
    QString lastError;
    QList<int> batchSizes;
};

QStringList manyPaths(int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QStringLiteral("/Mac/file%1.txt").arg(i);
    return paths;
}

class ZarnDeleteControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount(TestAccount::Standard);
        controller.setDelegate(&view);
        controller.setExecutorPath(ZarnStandIn::executablePath());
        controller.setDestinationPath("Mac");
    }

    void runDelete(const QStringList &items)
    {
        controller.startDelete(items);
        ASSERT_TRUE(waitForCondition([&] { return view.endings() > 0; }, 15000));
        // Delivers events that are still queued, so that a late second ending is counted by the
        // check below.
        QCoreApplication::processEvents();
        EXPECT_EQ(view.endings(), 1) << view.calls.join(',').toStdString();
        EXPECT_FALSE(controller.isRunning());
    }

    // The order matters: zarn is built from env, and members are destroyed in reverse, so the
    // controller goes before the view it was given as delegate.
    TestEnvironment env;
    ZarnStandIn zarn{env};
    DeletingView view;
    ZarnDeleteController controller;
};

TEST_F(ZarnDeleteControllerTest, ServerDeleteReportsEachItem)
{
    zarn.script({ZarnStandIn::Run::printing({"<item op=\"deleted\" fname=\"/Mac/a.txt\" />\n"
                                             "<item op=\"deleted\" fname=\"/Mac/a.txt_THSML\" />\n"
                                             "IOERROR [/Mac/gone.txt] Reason: No such file or directory\n"
                                             "IOERROR [/Mac/locked.txt] Reason: Permission denied\n"
                                             "<summary tot_items_deleted=\"2\" />\n"})});
    runDelete({"/Mac/a.txt", "/Mac/gone.txt", "/Mac/locked.txt", "/Mac/bad\nline"});
    EXPECT_EQ(view.calls, (QStringList{"start", "finish"}));
    // The _THSML entry is not reported, and a file that was already missing counts as deleted.
    EXPECT_EQ(view.deleted, (QStringList{"/Mac/a.txt", "/Mac/gone.txt"}));
    // The item that would break the list file is refused, not sent.
    EXPECT_EQ(view.errors, (QStringList{"/Mac/bad\nline", "/Mac/locked.txt"}));
    const QStringList args = zarn.received().value(0).effectiveArguments();
    EXPECT_TRUE(args.contains("--delete-items"));
    const QString listArg = args.filter("--files-from=").value(0);
    ASSERT_FALSE(listArg.isEmpty());
    // The list file is a temporary of the run: the path after the equals sign must no longer
    // exist.
    EXPECT_FALSE(QFileInfo::exists(listArg.mid(QStringLiteral("--files-from=").size())));
}

TEST_F(ZarnDeleteControllerTest, ErrorTextsMapToMessages)
{
    // err is what the utility writes to standard error, out what it writes to standard output.
    struct Case {
        QByteArray err;
        QByteArray out;
        QString message;
    };
    // The first row holds two known texts and expects the maintenance message to win. An unknown
    // text gets the general message, while the _THVID row must fail with an empty one.
    const QList<Case> cases = {
        {"account is under maintenance; Invalid device id\n", "", "Your account is under maintenance. Try later."},
        {"", "Invalid device id\n", "failed to get the device information"},
        {"ovzarn: password mismatch\n", "", "password mismatch"},
        {"", "account has been cancelled\n", "Your account has been cancelled."},
        {"CONNECTION TIMED OUT\n", "", "Unable to continue the delete operation. Reason : Unable to connect to server."},
        {"device is deleted/removed\n", "", "Unable to proceed as device is deleted/removed"},
        {"something odd\n", "", "Unable to perform the delete operation."},
        {"failed for /a_THVID\n", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.err.toStdString() + c.out.toStdString());
        // The view is shared by all cases. With an old ending left in calls, the wait in runDelete
        // would return at once.
        view.calls.clear();
        // An empty out becomes no chunk at all, not one empty chunk.
        ZarnStandIn::Run run = ZarnStandIn::Run::printing(c.out.isEmpty() ? QList<QByteArray>() : QList{c.out});
        if (!c.err.isEmpty())
            run.stderrChunks = {c.err};
        zarn.script({run});
        runDelete({"/Mac/x"});
        EXPECT_EQ(view.calls.last(), "fail");
        EXPECT_EQ(view.lastError, c.message);
    }
}

TEST_F(ZarnDeleteControllerTest, MissingFilesOnStandardErrorCountAsDeleted)
{
    // The missing-file line is the only output, and the run must still finish and report the path
    // as deleted.
    zarn.script({ZarnStandIn::Run::failing("IOERROR [/Mac/x] Reason: No such file or directory\n")});
    runDelete({"/Mac/x"});
    EXPECT_EQ(view.calls.last(), "finish");
    EXPECT_EQ(view.deleted, QStringList{"/Mac/x"});
}

TEST_F(ZarnDeleteControllerTest, TrashDeleteOnDedupSendsTheDevice)
{
    // Replaces the standard account from SetUp, and has to happen before the delete starts.
    setUpTestAccount(TestAccount::Dedup);
    view.role = RemoteOperationView::Role::DeduplicatedTrashView;
    view.deviceId = "D7";
    controller.setmDeleteFromTrash(true);
    runDelete({"/Mac/x"});
    const QStringList args = zarn.received().value(0).effectiveArguments();
    EXPECT_TRUE(args.contains("--empty-trash"));
    EXPECT_TRUE(args.contains("--device-id=D7"));
}

TEST_F(ZarnDeleteControllerTest, ArchiveCleanupRunsBatchesInOrder)
{
    view.role = RemoteOperationView::Role::BackupView;
    // The sizes follow one rule: up to 5000 items go as one batch, and while more remain 4999 are
    // taken. 12000 leaves 7001, then 2002, which go together; 5001 leaves 2.
    const QList<std::pair<int, QList<int>>> cases = {
        {12000, {4999, 4999, 2002}}, {5000, {5000}}, {5001, {4999, 2}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        view.calls.clear();
        view.batchSizes.clear();
        view.cleanedBatches.clear();
        // The runs are counted for each case, so those of the case before must go.
        zarn.clearReceived();
        runDelete(manyPaths(c.first));
        EXPECT_EQ(view.calls.last(), "finish");
        EXPECT_EQ(view.batchSizes, c.second);
        EXPECT_EQ(zarn.received().size(), c.second.size());
        // A start is reported for each batch, but runDelete has checked that the whole set ends
        // once.
        EXPECT_EQ(view.calls.count("start"), c.second.size());
        for (const QString &batch : view.cleanedBatches)
            EXPECT_FALSE(QFileInfo::exists(batch));
    }
}

TEST_F(ZarnDeleteControllerTest, WatchdogStopsAHungUtility)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    // Far below the 15 seconds runDelete waits, so the watchdog has to end the run before the test
    // gives up.
    controller.setWatchdogIntervalMs(300);
    runDelete({"/Mac/x"});
    EXPECT_EQ(view.calls, (QStringList{"start", "fail"}));
    EXPECT_EQ(view.lastError, "Unable to continue the delete operation.Try later");
}

TEST_F(ZarnDeleteControllerTest, CancelEndsWithOneCancel)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    controller.startDelete({"/Mac/x"});
    ASSERT_TRUE(waitForCondition([&] { return !zarn.received().isEmpty(); }));
    controller.cancelDelete();
    ASSERT_TRUE(waitForCondition([&] { return view.endings() > 0; }));
    // Gives a second ending the chance to arrive before the calls are compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(view.calls, (QStringList{"start", "cancel"}));
}

} // namespace
