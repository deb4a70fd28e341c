#include "RemoteFileCommandsFixture.h"

#include "restore/RestoresetViewController.h"
#include "restore/TrashDeduplicationViewController.h"
#include "restore/TrashViewController.h"
#include "platform/MainBundle.h"
#include "NotificationListener.h"

#include "storage/operations/ZarnSearchController.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>

// The deduplicated trash's Empty Trash against the utility stand-in, with the
// session record, the day's record and the daemon's log report of the run.
class TrashEmptyTest : public RemoteFileCommandsTest {
protected:
    void SetUp() override
    {
        RemoteFileCommandsTest::SetUp();
        signIn(TestAccount::Dedup, true);
        // The session, the view and the panel are handed over before initializers(), so whatever
        // it sets up from them finds them in place.
        dedupTrash.setSession(&session);
        dedupTrash.setRemoteView(&view);
        dedupTrash.setRestoresetViewController(&trashPanel);
        dedupTrash.initializers();
        dedupTrash.setMRestoreDeviceId("DEV");
    }
    void writeTrashSet(const QVariantMap &set)
    {
        // The keys of the set are the chosen items. The sizes file is there too, but as an empty
        // list.
        ASSERT_TRUE(platform::PropertyList::write(appFile(ApplicationFile::RestoresetPathTS), set));
        ASSERT_TRUE(platform::PropertyList::write(appFile(ApplicationFile::RestoreSetSizePathTS), QVariantList{}));
    }
    // Empties the trash with the utility runs given (a success lists the
    // trash again), answering "Yes".
    void emptyTrash(const QList<ZarnStandIn::Run> &runs)
    {
        zarn.script(runs);
        // Made before the command starts, so its end signal is counted from zero.
        Emissions ended(&dedupTrash, &TrashDeduplicationViewController::emptyTrashEnded);
        session.clicks.script = {"Yes"};
        dedupTrash.performEmptyTrash();
        ASSERT_TRUE(waitForCondition([&] { return ended.count() == 1; }));
        // The trash listed again after a success.
        ASSERT_TRUE(waitForCondition([&] { return dedupTrash.listingsInFlight() == 0; }));
    }
    QStringList reportStatuses()
    {
        // The statuses come back as a list in the order sent, so a comparison with one entry also
        // fails when a report goes out twice.
        QStringList statuses;
        for (const QVariant &report : daemonData("LogReports"))
            statuses << report.toMap().value("operationStatus").toString();
        return statuses;
    }

    RestoresetViewController trashPanel;
};

// An item the utility could not delete: the run ends "Failure" in the
// session log, the day's record and the log report, and the checks stay.
TEST_F(TrashEmptyTest, ItemErrorsEndEmptyTrashAsFailure)
{
    writeTrashSet({{"Docs", false}});
    // The first run deletes one item and reports an error for another; the second answers a
    // listing in which Docs is still in the trash.
    emptyTrash({ZarnStandIn::Run::printing(
                    {deleted("/DEV/a.txt") + "IOERROR [/DEV/Docs/b.txt] Reason: Permission denied\n"}),
                ZarnStandIn::Run::printing({"<item fname=\"Docs\" file_ver=\"2\" size=\"0\" restype=\"D\" "
                                            "mod_time=\"2024/01/15 10:00:00\" />\n"})});
    const QString log = readText(dedupTrash.mDeleteSessionFilePath());
    // The log line drops the leading slash of "/DEV/a.txt", while the error line below keeps its
    // path as it came.
    EXPECT_TRUE(log.contains("Deleted [12-14-2026 10:01:02] File: DEV/a.txt")) << log.toStdString();
    EXPECT_TRUE(log.contains("/DEV/Docs/b.txt")) << log.toStdString();
    EXPECT_FALSE(log.contains("Emptied Trash successfully")) << log.toStdString();
    // The end time is the last line, so no success line follows it.
    EXPECT_TRUE(log.endsWith("\nEnd Time: 12-14-2026 10:01:02 \n")) << log.toStdString();
    EXPECT_EQ(reportStatuses(), QStringList{"Failure"});
    const QString records = dayRecords();
    EXPECT_TRUE(records.contains("<status>Failure</status>")) << records.toStdString();
    EXPECT_EQ(platform::PropertyList::read(appFile(ApplicationFile::RestoresetPathTS)).toMap(),
              (QVariantMap{{"Docs", false}}))
        << "what is left keeps its checks";
    EXPECT_TRUE(dedupTrash.mEmptyTrashBtn()->isEnabled());
    // A run with item errors is still staged for upload, unlike the cancelled run further down.
    EXPECT_EQ(stagedUpload().value("opType"), "Delete");
}

// The utility names one deleted item, yet the day's record holds "-" for the files; Put Back and
// Delete Forever record a number there.
TEST_F(TrashEmptyTest, ASuccessRecordsSuccessWithDashesForItsCounts)
{
    writeTrashSet({{"Docs", false}});
    // The second run prints nothing: the listing of a trash that is now empty.
    emptyTrash({ZarnStandIn::Run::printing({deleted("/DEV/Docs")}), ZarnStandIn::Run::printing({})});
    const QString log = readText(dedupTrash.mDeleteSessionFilePath());
    EXPECT_TRUE(log.contains("\nEnd Time: 12-14-2026 10:01:02 \nEmptied Trash successfully \n")) << log.toStdString();
    EXPECT_EQ(reportStatuses(), QStringList{"Success"});
    const QString records = dayRecords();
    EXPECT_TRUE(records.contains("<status>Success</status>")) << records.toStdString();
    EXPECT_TRUE(records.contains("<files>-</files>")) << records.toStdString();
    // After a success the set file goes, whereas item errors leave it as it was.
    EXPECT_FALSE(QFileInfo::exists(appFile(ApplicationFile::RestoresetPathTS)));
}

// A sign-out cancels the run: the day's record says "Cancelled", and
// neither the upload nor the log report follows.
TEST_F(TrashEmptyTest, ACancelledEmptyTrashRecordsCancelled)
{
    // This run does not end by itself, so the end signal awaited below has to come from the
    // cancel.
    zarn.script({ZarnStandIn::Run::hanging()});
    Emissions ended(&dedupTrash, &TrashDeduplicationViewController::emptyTrashEnded);
    session.clicks.script = {"Yes"};
    dedupTrash.performEmptyTrash();
    // Cancels only once the utility has received its run, so that a command really under way is
    // stopped.
    ASSERT_TRUE(waitForCondition([&] { return !zarn.received().isEmpty(); }));
    dedupTrash.cancelDelete();
    ASSERT_TRUE(waitForCondition([&] { return ended.count() == 1; }));
    EXPECT_FALSE(dedupTrash.isEmptyTrashInProgress());
    EXPECT_TRUE(dedupTrash.mPutBackBtn()->isEnabled());
    const QString records = dayRecords();
    EXPECT_TRUE(records.contains("<status>Cancelled</status>")) << records.toStdString();
    EXPECT_FALSE(records.contains("<status>Success</status>")) << records.toStdString();
    EXPECT_TRUE(reportStatuses().isEmpty());
    EXPECT_TRUE(stagedUpload().isEmpty());
    EXPECT_TRUE(readText(dedupTrash.mDeleteSessionFilePath()).endsWith("\nEnd Time: 12-14-2026 10:01:02 \n"));
}

TEST_F(TrashEmptyTest, FailuresLogTheirReasonAndAskForTheirSteps)
{
    QStringList asked;
    QObject::connect(&dedupTrash, &TrashDeduplicationViewController::ShowAlertForEncryptionVerificationRequested,
                     &context, [&] { asked << "key"; });
    QObject::connect(&dedupTrash, &TrashDeduplicationViewController::logoutOnMachineAdoptRequested, &context,
                     [&] { asked << "replaced"; });
    QObject::connect(&dedupTrash, &TrashDeduplicationViewController::performLogoutOnComputerDeleteRequested, &context,
                     [&] { asked << "deleted"; });
    // The error is what the utility fails with, logged is the reason expected in the session log,
    // and steps lists the signals expected, by the short words the lambdas above note down.
    struct Case {
        QByteArray error;
        QString logged;
        QStringList steps;
    };
    // The first two reasons are logged as the utility gave them, the third gets "Unable to proceed
    // as" in front, and the last turns into "Unexpected error" and asks for no step.
    const QList<Case> cases = {
        {"encryption verification failed", "Reason: encryption verification failed", {"key"}},
        {"failed to get the device information", "Reason: failed to get the device information", {"replaced"}},
        {"device is deleted/removed\n", "Reason: Unable to proceed as device is deleted/removed", {"deleted"}},
        {"unauthorized user", "Reason: Unexpected error", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        asked.clear();
        // The reports of the case before would otherwise add to the one "Failure" expected here.
        forgetDaemonMessages();
        // Every case's log has the same name under the fixed clock.
        QFile::remove(dedupTrash.mDeleteSessionFilePath());
        emptyTrash({ZarnStandIn::Run::failing(c.error)});
        const QString log = readText(dedupTrash.mDeleteSessionFilePath());
        EXPECT_TRUE(log.contains("Unable to perform delete operation.\n" + c.logged)) << log.toStdString();
        EXPECT_EQ(asked, c.steps);
        EXPECT_EQ(reportStatuses(), QStringList{"Failure"});
        EXPECT_FALSE(dedupTrash.isEmptyTrashInProgress());
        EXPECT_TRUE(dedupTrash.mEmptyTrashBtn()->isEnabled());
    }
}

// Put Back of the trash restore set: the moved items leave the tree and the
// set; a second Put Back or an Empty Trash while one runs starts nothing.
TEST_F(TrashEmptyTest, PutBackMovesTheSetAndRefusesASecondCommandWhileItRuns)
{
    // No set exists yet, so the view asks for a choice and opens no session log, which the empty
    // path shows.
    dedupTrash.performPutBackOperation();
    EXPECT_EQ(session.clicks.messages().last(), "Please select a file/folder that you wish to putback.");
    EXPECT_TRUE(dedupTrash.mPutBackSessionFilePath().isEmpty());

    // The value differs by kind: the folder Docs stands with false and the file a.txt with true,
    // matching restype "D" and "F" in the listing below.
    writeTrashSet({{"Docs", false}, {"a.txt", true}});
    ZarnStandIn::Run slow = ZarnStandIn::Run::printing({"<item op=\"moved\" fname=\"/DEV/a.txt\" />\n"});
    // The pause keeps the first Put Back running while the second command is tried; with an
    // instant answer there might be nothing left to refuse.
    slow.pauseMs = 300;
    zarn.script({ZarnStandIn::Run::printing({"<item fname=\"Docs\" file_ver=\"2\" size=\"0\" restype=\"D\" "
                                             "mod_time=\"2024/01/15 10:00:00\" />\n<item fname=\"a.txt\" file_ver=\"2\" "
                                             "size=\"10\" restype=\"F\" mod_time=\"2024/01/15 10:00:00\" />\n"}),
                 slow});
    Emissions listed(&dedupTrash, &TrashDeduplicationViewController::listingEnded);
    // Lists the trash first, using up the first scripted run, so that the tree holds an a.txt that
    // can be seen to leave it.
    dedupTrash.refresh();
    ASSERT_TRUE(waitForCondition([&] { return listed.count() == 1; }));
    ASSERT_TRUE(dedupTrash.treeViewController()->mMapTable().value("a.txt"));

    NotificationListener listener;
    Emissions ended(&dedupTrash, &TrashDeduplicationViewController::putBackEnded);
    dedupTrash.performPutBackOperation();
    // Kept for comparison: a second command that got through would open a session log of its own.
    const QString first = dedupTrash.mPutBackSessionFilePath();
    EXPECT_FALSE(dedupTrash.mPutBackBtn()->isEnabled());
    EXPECT_FALSE(dedupTrash.mEmptyTrashBtn()->isEnabled());
    // Empty Trash normally asks for a confirmation, so an unchanged number of messages shows that
    // it stopped before its question.
    const qsizetype asked = session.clicks.messages().size();
    dedupTrash.performPutBackOperation();
    dedupTrash.performEmptyTrash();
    EXPECT_EQ(session.clicks.messages().size(), asked) << "Empty Trash asks nothing";
    EXPECT_EQ(dedupTrash.mPutBackSessionFilePath(), first) << "the first keeps its session log";
    ASSERT_TRUE(waitForCondition([&] { return ended.count() == 1; }));
    // The session upload runs the utility as well, so it has to be over before the runs are
    // counted and the staged upload is read.
    SessionUpload::shared()->waitForDone(kEventWaitMs);
    int putBacks = 0;
    for (const ZarnStandIn::Received &received : zarn.received())
        putBacks += received.effectiveArguments().contains("--moveto-original") ? 1 : 0;
    EXPECT_EQ(putBacks, 1);
    // Run 0 was the listing from refresh(), so run 1 is the Put Back. value() gives a default
    // entry when there is no such run, and the check then fails instead of reading past the end.
    EXPECT_TRUE(zarn.received().value(1).effectiveArguments().contains("--device-id=DEV"));

    // "/DEV/a.txt" names the tree's "a.txt".
    EXPECT_FALSE(dedupTrash.treeViewController()->mMapTable().value("a.txt"));
    // The moved a.txt has left the set; Docs, which the utility did not report as moved, keeps its
    // place.
    EXPECT_EQ(platform::PropertyList::read(appFile(ApplicationFile::RestoresetPathTS)).toMap(),
              (QVariantMap{{"Docs", false}}));
    const QString log = readText(first);
    EXPECT_TRUE(log.contains("PutBack Operation \n")) << log.toStdString();
    EXPECT_TRUE(log.contains("Moved file a.txt \nEnd time: 12-14-2026 10:01:02 \nMoved successfully \n")) << log.toStdString();
    EXPECT_EQ(reportStatuses(), QStringList{"Success"});
    // Counts what was moved: one item, although two were chosen. The notice checked below carries
    // the chosen number, 2.
    EXPECT_TRUE(dayRecords().contains("<files>1</files>"));
    EXPECT_EQ(stagedUpload().value("opType"), "Move to Original");
    EXPECT_TRUE(dedupTrash.mPutBackBtn()->isEnabled());
    const QString name = env.keys().value("logNotification").toString();
    // Two notices are awaited, and the last one tells how the command ended.
    ASSERT_TRUE(waitForCondition([&] { return listener.seenNamed(name, "PutbackOperationDidFail").size() == 2; }));
    // The same notice name serves for a success too; the outcome is in its Status.
    const QVariantMap done = listener.seenNamed(name, "PutbackOperationDidFail").last().info;
    EXPECT_EQ(done.value("Status").toString(), "Success");
    EXPECT_EQ(done.value("logFilePath").toString(), first);
    EXPECT_EQ(done.value("TotalFileCount").toString(), "2") << "the count of the items chosen";
}

// A deletion in the restore view has the trash show its refresh guide once,
// for 10 s.
TEST_F(TrashEmptyTest, TheRefreshGuideShowsOnceAfterADeletionInTheRestoreView)
{
    // Puts the view in the state a deletion there leaves behind, without running one.
    view.setShouldDisplayDedupTrashRfreshGuide(true);
    zarn.script({ZarnStandIn::Run::printing({})});
    Emissions listed(&dedupTrash, &TrashDeduplicationViewController::listingEnded);
    dedupTrash.displayTrashDedupView();
    EXPECT_FALSE(dedupTrash.trashRefreshGuide()->isHidden());
    // Showing the guide takes the flag down, which is why the second display at the end of this
    // test does not show it again.
    EXPECT_FALSE(view.shouldDisplayDedupTrashRfreshGuide());
    ASSERT_FALSE(session.requestedDelays.isEmpty());
    // The delay is read from what the session was asked for, 10000 ms, and not measured by
    // waiting.
    EXPECT_EQ(session.requestedDelays.last(), 10000);
    ASSERT_TRUE(waitForCondition([&] { return dedupTrash.trashRefreshGuide()->isHidden(); }));
    // The listing that the first display started must have ended before the view is displayed a
    // second time.
    ASSERT_TRUE(waitForCondition([&] { return listed.count() == 1; }));
    dedupTrash.displayTrashDedupView();
    EXPECT_TRUE(dedupTrash.trashRefreshGuide()->isHidden()) << "shown once";
}

// --- The standard trash's Put Back and Delete Forever

namespace {

QByteArray trashRows(const QStringList &names)
{
    // The names become search lines marked as lying in the trash, with file version "1".
    return searchLines(names, 0, {.inTrash = true, .fileVersion = "1"});
}
} // namespace

// The trash of a storage-service account listed through the utility
// stand-in; what its two commands write, record, report and post.
class TrashCommandTest : public RemoteFileCommandsTest {
protected:
    void SetUp() override
    {
        RemoteFileCommandsTest::SetUp();
        trash.setSession(&session);
        trash.setRemoteView(&view);
        trash.initializers();
        // Plain counters that run through the whole test. The helpers note a value before they act
        // and wait for it to grow, so earlier pages and commands do not disturb them.
        QObject::connect(&trash, &TrashViewController::searchEnded, &context, [this] { ++pages; });
        QObject::connect(&trash, &TrashViewController::trashCommandEnded, &context, [this] { ++commands; });
    }
    // The stand-in plays run n as the n-th of the script: the runs given
    // come next (the last one repeats).
    void scriptNext(const QList<ZarnStandIn::Run> &runs)
    {
        // A session upload runs the utility too: let it end first.
        SessionUpload::shared()->waitForDone(kEventWaitMs);
        // Fills the places of runs already played with blanks. After three runs, three blanks go
        // in front and the first run given answers the fourth call.
        QList<ZarnStandIn::Run> all(zarn.received().size(), ZarnStandIn::Run::printing({}));
        zarn.script(all + runs);
    }
    // Lists rows a page and checks the rows given.
    void listAndCheck(const QStringList &names, const QList<int> &checked)
    {
        scriptNext({ZarnStandIn::Run::printing({trashRows(names)})});
        const int before = pages;
        trash.searchforPathWithRoot("*", "/");
        ASSERT_TRUE(waitForCondition([&] { return pages > before; }));
        // Toggling flips a row, so a row named twice in checked would end up unchecked.
        for (int row : checked)
            trash.toggleCheckBoxState(row);
    }
    // Runs a command with the utility runs given; waits for its end and, when
    // the page is fetched again, for that page.
    template <typename Step>
    void run(const QList<ZarnStandIn::Run> &runs, Step step, bool reloads = false)
    {
        // Scripted before the counters are read, because scriptNext may first wait for an upload.
        scriptNext(runs);
        const int before = commands;
        // Read before the step as well, so a page that arrives ahead of the command's end signal
        // still counts.
        const int pagesBefore = pages;
        step();
        ASSERT_TRUE(waitForCondition([&] { return commands > before; }));
        // Pass reloads only when a page will be fetched; otherwise this wait has nothing to wait
        // for and fails.
        if (reloads) {
            ASSERT_TRUE(waitForCondition([&] { return pages > pagesBefore; }));
        }
    }
    QStringList reports(const char *type)
    {
        QStringList out;
        for (const QVariant &report : daemonData("LogReports")) {
            // Put Back and Delete Forever both report under "LogReports", so the type keeps their
            // results apart.
            if (report.toMap().value("operationType") == QLatin1String(type))
                out << report.toMap().value("operationStatus").toString();
        }
        return out;
    }
    QList<NotificationListener::Seen> putBackNotices()
    {
        return listener.seenNamed(env.keys().value("logNotification").toString(), "PutbackOperationDidFail");
    }
    // The progress bar's own hidden state is the sign of being busy; the window need not be on
    // screen for it.
    bool busy() { return !trash.mContinuousProgress()->isHidden(); }
    // The utility runs with an argument.
    int commandRuns(const char *argument)
    {
        // Waits for the upload, which may still be adding runs. The count then covers the whole
        // test and not just the last command.
        SessionUpload::shared()->waitForDone(kEventWaitMs);
        int count = 0;
        for (const ZarnStandIn::Received &received : zarn.received())
            count += received.effectiveArguments().contains(QLatin1String(argument)) ? 1 : 0;
        return count;
    }

    NotificationListener listener;
    int pages = 0;
    int commands = 0;
};

TEST_F(TrashCommandTest, PutBackMovesTheCheckedRowsAndFetchesThePageAgain)
{
    // Rows 0 and 2 are a.txt and c.txt. The unchecked b.txt between them is what the fetched page
    // shows afterwards.
    listAndCheck({"/Mac/a.txt", "/Mac/b.txt", "/Mac/c.txt"}, {0, 2});
    run({ZarnStandIn::Run::printing({moved("/Mac/a.txt") + moved("/Mac/c.txt")}),
         ZarnStandIn::Run::printing({trashRows({"/Mac/b.txt"})})},
        [&] { trash.putBack(); }, true);
    // Run 0 was the listing in listAndCheck, so run 1 is the command.
    const QStringList args = zarn.received().value(1).effectiveArguments();
    EXPECT_TRUE(args.contains("--moveto-original")) << args.join(' ').toStdString();
    // Compared as a whole, so spaces and blank lines count too. The list of chosen items keeps its
    // leading slashes, while the "Moved file" lines drop them. The version comes from the bundle,
    // so a new version does not break the text.
    EXPECT_EQ(readText(trash.mPutBackSessionFilePath()),
              QStringLiteral("Orvane Version: %1 \n"
                             "PutBack Operation \n"
                             "Username: Alice \n"
                             "Start Time: 12-14-2026 10:01:02 \n"
                             "\nMoved Content:\n(\n    \"/Mac/a.txt\",\n    \"/Mac/c.txt\"\n)\n \n"
                             "Moved file Mac/a.txt \n"
                             "Moved file Mac/c.txt \n"
                             "End time: 12-14-2026 10:01:02 \n"
                             "Moved successfully \n"
                             "--------------------------------------------------\n \n")
                  .arg(platform::MainBundle::bundleVersion()));
    // The log's name is the start time, with dashes for the space and the colons.
    EXPECT_TRUE(trash.mPutBackSessionFilePath().endsWith("/PutBack/12-14-2026-10-01-02"));
    EXPECT_EQ(reports("PutBack"), QStringList{"Success"});
    const QString records = dayRecords();
    EXPECT_TRUE(records.contains("<status>Success</status>")) << records.toStdString();
    EXPECT_TRUE(records.contains("<files>2</files>")) << records.toStdString();
    EXPECT_EQ(stagedUpload().value("opType"), "Move to Original");
    // The page as the server now has it; busy ends with it.
    EXPECT_EQ(trash.mSearchResult().size(), 1);
    EXPECT_FALSE(busy());
    EXPECT_TRUE(trash.mPutbackFileBtn()->isEnabled());
    EXPECT_TRUE(trash.mDeleteForeverBtn()->isEnabled());

    // The notices are waited for instead of read at once. There are two: one when the command
    // starts and one when it ends.
    ASSERT_TRUE(waitForCondition([&] { return putBackNotices().size() == 2; }));
    const QList<NotificationListener::Seen> seen = putBackNotices();
    EXPECT_EQ(seen[0].info.value("Status").toString(), "Inprogress");
    const QVariantMap done = seen[1].info;
    EXPECT_EQ(done.value("Status").toString(), "Success");
    EXPECT_EQ(done.value("opType").toString(), "PutBack");
    EXPECT_EQ(done.value("logFilePath").toString(), trash.mPutBackSessionFilePath());
    // Holds just the day, whereas logFilePath holds the full path of this run's log.
    EXPECT_EQ(done.value("logfile").toString(), "12-14-2026");
    EXPECT_EQ(done.value("TotalFileCount").toString(), "2");
    EXPECT_EQ(done.value("StartTime").toString(), "12-14-2026 10:01:02");
    EXPECT_EQ(done.value("username").toString(), "Alice");
}

// Nothing moved: the end lines and reports, no upload, no page fetched,
// and the busy state ends all the same.
TEST_F(TrashCommandTest, APutBackThatMovesNothingFetchesNoPageButEndsBusy)
{
    listAndCheck({"/Mac/a.txt"}, {0});
    // The answer says "moved" but names no file, so nothing is counted. The reloads argument is
    // left out because no page follows.
    run({ZarnStandIn::Run::printing({"<item op=\"moved\" />\n"})}, [&] { trash.putBack(); });
    // The one search is the listing made by listAndCheck.
    EXPECT_EQ(commandRuns("--search"), 1) << "no page fetched";
    EXPECT_FALSE(busy());
    EXPECT_EQ(trash.mOpLabel()->text(), "0 item moved successfully");
    EXPECT_TRUE(readText(trash.mPutBackSessionFilePath()).contains("Moved successfully"));
    // Moving nothing still counts as a success, since the utility gave no error.
    EXPECT_EQ(reports("PutBack"), QStringList{"Success"});
    EXPECT_TRUE(stagedUpload().isEmpty());
    EXPECT_TRUE(trash.mPutbackFileBtn()->isEnabled());
}

// One command at a time: while a put back runs, a second one and Delete
// Forever start nothing, and the first keeps its session log.
TEST_F(TrashCommandTest, ASecondCommandWhileAPutBackRunsIsRefused)
{
    listAndCheck({"/Mac/a.txt", "/Mac/b.txt"}, {0});
    ZarnStandIn::Run slow = ZarnStandIn::Run::printing({moved("/Mac/a.txt")});
    slow.pauseMs = 300;
    // Scripted and started by hand, not through run(), which would wait for the end and leave no
    // time to try the second command.
    scriptNext({slow, ZarnStandIn::Run::printing({trashRows({"/Mac/b.txt"})})});
    const int before = commands;
    trash.putBack();
    const QString first = trash.mPutBackSessionFilePath();
    EXPECT_TRUE(trash.isTrashCommandRunning());
    EXPECT_FALSE(trash.mPutbackFileBtn()->isEnabled());
    EXPECT_FALSE(trash.mDeleteForeverBtn()->isEnabled());
    // A further row is checked, so the commands below have something to work on and an empty
    // choice cannot be why they start nothing.
    trash.toggleCheckBoxState(1);
    trash.putBack();
    trash.deleteForever();
    EXPECT_TRUE(session.clicks.messages().isEmpty()) << "Delete Forever asks nothing";
    EXPECT_EQ(trash.mPutBackSessionFilePath(), first);
    ASSERT_TRUE(waitForCondition([&] { return commands > before; }));
    // The page fetched after the command may still be loading when its end signal comes, so the
    // search has to finish before the runs are counted.
    ASSERT_TRUE(waitForCondition([&] { return !trash.mTrashSearchController()->isRunning(); }));
    EXPECT_EQ(commandRuns("--moveto-original"), 1);
    EXPECT_EQ(readText(first).count("Moved file"), 1);
}

TEST_F(TrashCommandTest, PutBackFailures)
{
    int keyAlerts = 0;
    QObject::connect(&trash, &TrashViewController::ShowAlertForEncryptionVerificationRequested, &context,
                     [&] { ++keyAlerts; });
    // The error is the utility's text, logged the reason in the session log, and shown belongs to
    // the label, which is not looked at in the case that raises the key alert.
    struct Case {
        QByteArray error;
        QString logged;
        QString shown;
        bool keyAlert;
    };
    // The log keeps "ERROR: quota: disk full" whole, while the label shows just its tail, "disk
    // full". The encryption case raises the key alert.
    const QList<Case> cases = {
        {"ERROR: quota: disk full", "Reason: ERROR: quota: disk full", "disk full", false},
        {"ERROR: unauthorized user", "Reason: Unexpected error", "unauthorized user", false},
        {"ERROR: encryption verification failed", "Reason: ERROR: encryption verification failed", "", true},
    };
    listAndCheck({"/Mac/a.txt"}, {0});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        keyAlerts = 0;
        forgetDaemonMessages();
        QFile::remove(trash.mPutBackSessionFilePath());
        // Blanks the label, so that the text of the case before cannot satisfy this one.
        trash.DisplayMessage(QString());
        // Lists again when the page is empty; otherwise the row left by the failed command is used
        // once more.
        if (trash.mSearchResult().isEmpty())
            listAndCheck({"/Mac/a.txt"}, {0});
        run({ZarnStandIn::Run::failing(c.error)}, [&] { trash.putBack(); });
        const QString log = readText(trash.mPutBackSessionFilePath());
        EXPECT_TRUE(log.contains("Unable to perform putback operation.\n" + c.logged + "\nEnd Time:12-14-2026 10:01:02\n"))
            << log.toStdString();
        EXPECT_EQ(reports("PutBack"), QStringList{"Failure"});
        EXPECT_TRUE(dayRecords().contains("<status>Failure</status>"));
        EXPECT_EQ(keyAlerts, c.keyAlert ? 1 : 0);
        if (!c.keyAlert) {
            // For the unauthorized user the text in the table is not the one expected: the label
            // reads "Unexpected error", as the log does.
            EXPECT_EQ(trash.mOpLabel()->text(), c.shown == "unauthorized user" ? "Unexpected error" : c.shown);
        }
        EXPECT_FALSE(busy());
        EXPECT_TRUE(trash.mPutbackFileBtn()->isEnabled());
        ASSERT_TRUE(waitForCondition([&] {
            const auto seen = putBackNotices();
            return !seen.isEmpty() && seen.last().info.value("Status") == "Failed";
        }));
    }
    EXPECT_TRUE(stagedUpload().isEmpty()) << "a failed put back is not uploaded";
}

TEST_F(TrashCommandTest, DeleteForeverAsksDeletesAndFetchesThePageAgain)
{
    // Nothing is checked at first, so Delete Forever shows its label and does not ask.
    listAndCheck({"/Mac/a.txt", "/Mac/b.txt"}, {});
    trash.deleteForever();
    EXPECT_FALSE(trash.noItemSelectedLbl()->isHidden());
    EXPECT_EQ(trash.noItemSelectedLbl()->text(), "No items selected");
    trash.toggleCheckBoxState(0);
    session.clicks.script = {"No"};
    trash.deleteForever();
    // One message in all: the call without a choice added none, and the No answered this one.
    EXPECT_EQ(session.clicks.messages(), QStringList{"Would you like to delete the selected item(s)?"});
    EXPECT_TRUE(trash.mDeleteSessionFilePath().isEmpty()) << "no session log after No";
    EXPECT_EQ(commandRuns("--deletefrom-trash"), 0);

    session.clicks.script = {"Yes"};
    // Row 0 is still checked after the No, so the Yes now deletes the item that was asked about.
    run({ZarnStandIn::Run::printing({deleted("/Mac/a.txt")}), ZarnStandIn::Run::printing({trashRows({"/Mac/b.txt"})})},
        [&] { trash.deleteForever(); }, true);
    EXPECT_EQ(commandRuns("--deletefrom-trash"), 1);
    // Compared whole, like the Put Back log, but the wording differs: "End Time" here against "End
    // time" there, with a blank line before it.
    EXPECT_EQ(readText(trash.mDeleteSessionFilePath()),
              QStringLiteral("Orvane Version: %1 \n"
                             "Delete Operation \n"
                             "Username: Alice \n"
                             "Start Time: 12-14-2026 10:01:02 \n"
                             "\nDelete Content:\n(\n    \"/Mac/a.txt\"\n)\n \n"
                             "Deleted [12-14-2026 10:01:02] File: Mac/a.txt \n"
                             "\nEnd Time: 12-14-2026 10:01:02 \n"
                             "Deleted successfully \n"
                             "-------------------------------------------------- \n")
                  .arg(platform::MainBundle::bundleVersion()));
    EXPECT_EQ(reports("Delete"), QStringList{"Success"});
    EXPECT_TRUE(dayRecords().contains("<files>1</files>"));
    EXPECT_EQ(stagedUpload().value("opType"), "Delete");
    // The fetched page holds b.txt alone.
    EXPECT_EQ(trash.mSearchResult().size(), 1);
    EXPECT_FALSE(busy());
    EXPECT_TRUE(trash.mDeleteForeverBtn()->isEnabled());
    EXPECT_TRUE(trash.mEmptyTrashResult().isEmpty());

    // "LogReports" goes out only for sub-accounts and administrator accounts.
    session.state().flags.isSuperAccount = false;
    // The "Success" of the first deletion would otherwise still be in the list that has to be
    // empty below.
    forgetDaemonMessages();
    // On the fetched page row 0 is b.txt.
    trash.toggleCheckBoxState(0);
    session.clicks.script = {"Yes"};
    run({ZarnStandIn::Run::printing({deleted("/Mac/b.txt")}), ZarnStandIn::Run::printing({})},
        [&] { trash.deleteForever(); }, true);
    EXPECT_TRUE(reports("Delete").isEmpty());
}

TEST_F(TrashCommandTest, DeleteForeverEndingsItemErrorsFailuresAndASignOut)
{
    QStringList asked;
    QObject::connect(&trash, &TrashViewController::ShowAlertForEncryptionVerificationRequested, &context,
                     [&] { asked << "key"; });
    QObject::connect(&trash, &TrashViewController::performLogoutOnComputerDeleteRequested, &context,
                     [&] { asked << "deleted"; });
    listAndCheck({"/Mac/a.txt", "/Mac/b.txt"}, {0, 1});
    // One answer for each command to come: the item errors, the two failures in the loop and the
    // run that is cancelled.
    session.clicks.script = {"Yes", "Yes", "Yes", "Yes"};

    // An item error: the run ends "Failure", without the success lines.
    run({ZarnStandIn::Run::printing({deleted("/Mac/a.txt") + "IOERROR [/Mac/b.txt] Reason: Permission denied\n"}),
         ZarnStandIn::Run::printing({trashRows({"/Mac/b.txt"})})},
        [&] { trash.deleteForever(); }, true);
    QString log = readText(trash.mDeleteSessionFilePath());
    EXPECT_FALSE(log.contains("Deleted successfully")) << log.toStdString();
    // Nothing follows the end time, which is how a run with item errors differs from a success.
    EXPECT_TRUE(log.endsWith("\nEnd Time: 12-14-2026 10:01:02 \n")) << log.toStdString();
    EXPECT_EQ(reports("Delete"), QStringList{"Failure"});
    EXPECT_TRUE(dayRecords().contains("<status>Failure</status>"));
    EXPECT_FALSE(busy());

    struct Case {
        QByteArray error;
        QString logged;
        QStringList steps;
    };
    // The first reason is logged as it came, without its line break; the second gets "Unable to
    // proceed as" in front. Each asks for a different step.
    const QList<Case> cases = {
        {"encryption verification failed\n", "Reason: encryption verification failed", {"key"}},
        {"device is deleted/removed\n", "Reason: Unable to proceed as device is deleted/removed", {"deleted"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        asked.clear();
        forgetDaemonMessages();
        QFile::remove(trash.mDeleteSessionFilePath());
        // The page was fetched anew after the first run, so its row needs a check. Setting the box
        // in code is not a click, hence the handler is called by hand.
        trash.checkAllButton()->setCheckState(Qt::Checked);
        trash.checkUncheckAllNodes();
        // Nothing is deleted by a failing run, so no page is waited for and the row stays for the
        // next case.
        run({ZarnStandIn::Run::failing(c.error)}, [&] { trash.deleteForever(); });
        log = readText(trash.mDeleteSessionFilePath());
        EXPECT_TRUE(log.contains("Unable to perform delete operation.\n" + c.logged)) << log.toStdString();
        EXPECT_EQ(asked, c.steps);
        EXPECT_EQ(reports("Delete"), QStringList{"Failure"});
        EXPECT_FALSE(busy());
        EXPECT_TRUE(trash.mDeleteForeverBtn()->isEnabled());
    }

    // A sign-out cancels a running Delete Forever: recorded "Cancelled",
    // neither uploaded nor reported, and back to idle.
    forgetDaemonMessages();
    QFile::remove(trash.mDeleteSessionFilePath());
    // Removed together with the log, so that what the earlier runs staged is not taken for an
    // upload of the cancelled one.
    QFile::remove(SessionValues::applicationFile(ApplicationFile::RootUserFolder)
                  + "/SessionUpload/TestMachine/FileCountInfo.plist");
    scriptNext({ZarnStandIn::Run::hanging()});
    const int before = commands;
    // Noted before the start, so that the wait below sees the utility receive this very run before
    // the cancel comes.
    const qsizetype runsBefore = zarn.received().size();
    // The row checked for the last case is still checked, so there is something to delete, and the
    // fourth "Yes" answers the question.
    trash.deleteForever();
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() > runsBefore; }));
    trash.cancelDelete();
    ASSERT_TRUE(waitForCondition([&] { return commands > before; }));
    const QString records = dayRecords();
    EXPECT_TRUE(records.contains("<status>Cancelled</status>")) << records.toStdString();
    EXPECT_TRUE(reports("Delete").isEmpty());
    EXPECT_TRUE(stagedUpload().isEmpty());
    EXPECT_FALSE(busy());
    EXPECT_TRUE(trash.mDeleteForeverBtn()->isEnabled());
    // A cancelled run closes its log with the end time as well, without a success line after it.
    EXPECT_TRUE(readText(trash.mDeleteSessionFilePath()).endsWith("\nEnd Time: 12-14-2026 10:01:02 \n"));
}
