/*
 * Checks the deletion of backed-up files from the restore view, from the question put to the user
 * to the traces left behind: tree nodes, queued database deletes, the list file, daemon messages,
 * the session log and the day's records. The account tests list a tree, write the restore set,
 * script the utility's output and run the deletion; what the utility reports decides what is
 * removed and how the run ends. The listing queue's worker is stopped beforehand, so queued
 * deletes stay readable. The RestoreDeletionSets tests call the helpers alone, and the drive test
 * calls the completion handler without a run.
 */
#include "RemoteFileCommandsFixture.h"

#include "platform/MainBundle.h"
#include "restore/RestoreDeletion.h"
#include "storage/sqlcipher/LocalOrvaneDBManager.h"

#include <QPushButton>

#include <sys/stat.h>

namespace {

// Keeps only the nine permission bits. A path that cannot be examined gives -1, which no mode can
// equal, so a comparison with 0644 also proves that the file exists.
int modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// An account deletion leaves one of two files for the user: this plain text list on deduplicated
// accounts, or the property list below on standard ones. The tests check that the other one is
// absent.
QString deletedList() { return RestoreDeletion::deletedPathsFile("RestoreDeletedFilesList", "Alice"); }
QString deletedProductionList()
{
    return RestoreDeletion::deletedPathsFile("RestoreDeletedFilesProductionList", "Alice");
}

} // namespace

using RestoreDelete = RemoteFileCommandsTest;

// The Delete button on a standard storage-service account, from the
// question to the last record.
TEST_F(RestoreDelete, AccountDeletionEndToEnd)
{
    listTree();
    // The second path lies in folders that were never listed, so it has no node in the tree. Its
    // deletion must still reach the queue, the list file and the log.
    useRestoreSet({{"Studio/b.txt", true}, {"Studio/Users/ann/a.txt", true}});
    zarn.script({ZarnStandIn::Run::printing({deleted("/Studio/b.txt") + deleted("/Studio/Users/ann/a.txt")})});
    deleteSet();

    const QStringList args = zarn.received().value(0).effectiveArguments();
    EXPECT_TRUE(args.contains("--delete-items")) << args.join(' ').toStdString();
    EXPECT_EQ(session.clicks.messages(), QStringList{"Would you like to delete the selected item(s)?"});
    // The reported file leaves the tree; its folder keeps its other children.
    EXPECT_FALSE(node("Studio/b.txt"));
    EXPECT_EQ(childNames("Studio"), (QStringList{"Docs", "c.txt"}));
    // The utility reports b.txt first, but the queue is expected in character order, where the
    // capital U of Users comes before the small b.
    EXPECT_EQ(listingQueue.queuedDeletes(), (QStringList{"/Studio/Users/ann/a.txt", "/Studio/b.txt"}));

    // Paths are grouped by their first component: /Studio/b.txt becomes the key Studio with the
    // value /b.txt. Inside the group the order is that of the reports, unlike the queue's.
    EXPECT_EQ(platform::PropertyList::read(deletedProductionList()),
              QVariant(QVariantMap{{"Studio", QVariantList{"/b.txt", "/Users/ann/a.txt"}}}));
    EXPECT_EQ(modeOf(deletedProductionList()), 0644);
    EXPECT_FALSE(QFileInfo::exists(deletedList()));
    // The message carries no paths. It names the profile, the user and the location, while the
    // paths are in the list file.
    const QVariantMap told{{"Profile", HCUtility::currentConsoleUserName()}, {"UserName", "Alice"}, {"Location", "Online"}};
    EXPECT_EQ(daemonData("DeleteFilesFromDB"), QVariantList{told});
    const QVariantList reports = daemonData("LogReports");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].toMap().value("operationType"), "Delete");
    EXPECT_EQ(reports[0].toMap().value("operationStatus"), "Success");

    // The log has two orders: the content block is sorted like the restore set's map, with Users
    // first, while the Deleted lines follow the utility's reports. Start and end times agree
    // because the clock stands still, and the same time names the file.
    EXPECT_EQ(readText(view.mDeleteSessionFilePath()),
              QStringLiteral("Orvane Version: %1 \n"
                             "Delete Operation \n"
                             "Username: Alice \n"
                             "Start Time: 12-14-2026 10:01:02 \n"
                             "\nDelete Content:\n(\n    \"Studio/Users/ann/a.txt\",\n    \"Studio/b.txt\"\n)\n \n"
                             "Deleted [12-14-2026 10:01:02] File: Studio/b.txt \n"
                             "Deleted [12-14-2026 10:01:02] File: Studio/Users/ann/a.txt \n"
                             "\nEnd Time: 12-14-2026 10:01:02 \n"
                             "\nDeleted successfully \n"
                             "--------------------------------------------------\n \n")
                  .arg(platform::MainBundle::bundleVersion()));
    EXPECT_TRUE(view.mDeleteSessionFilePath().endsWith("/Delete/12-14-2026-10-01-02"));
    EXPECT_EQ(stagedUpload().value("opType"), "Delete");
    const QString records = dayRecords();
    EXPECT_TRUE(records.contains("<status>Success</status>")) << records.toStdString();
    EXPECT_TRUE(records.contains("<files>2</files>")) << records.toStdString();

    EXPECT_TRUE(view.mDeleteFileFromServerButton()->isEnabled());
    EXPECT_FALSE(session.state().isBackupOrDeleteInProgress());
    EXPECT_EQ(view.mTotalDeleteFileCount(), 2u);
}

// Deduplicated accounts report the device in front of each path: it is no
// part of the tree path nor of the list the daemon reads.
TEST_F(RestoreDelete, DeduplicatedAccountWritesTheDeletedPathsText)
{
    listTree();
    HCUtility::setUserTypeWithDedupState(true);
    view.setMRestoreDeviceId("ABCDdev1WXYZ");
    useRestoreSet({{"Studio/b.txt", true}, {"Studio/Docs", true}});
    zarn.script({ZarnStandIn::Run::printing({deleted("/ABCDdev1WXYZ/Studio/b.txt") + deleted("/ABCDdev1WXYZ/Studio/Docs")})});
    deleteSet();
    EXPECT_FALSE(node("Studio/b.txt"));
    EXPECT_FALSE(node("Studio/Docs"));
    // The device component is cut off, the leading slash stays, and the lines are joined without a
    // final line end. The deleted folder is one entry, without anything it held.
    EXPECT_EQ(readText(deletedList()), "/Studio/b.txt\n/Studio/Docs");
    EXPECT_EQ(modeOf(deletedList()), 0644);
    EXPECT_FALSE(QFileInfo::exists(deletedProductionList()));
    EXPECT_EQ(daemonData("DeleteFilesFromDB").size(), 1);
}

// An item the utility could not delete: the run goes on and ends
// "Failure", without the success lines, and Delete stays off until then.
TEST_F(RestoreDelete, ItemErrorsEndTheDeletionAsFailure)
{
    listTree();
    useRestoreSet({{"Studio/b.txt", true}, {"Studio/c.txt", true}});
    // Nothing but the IOERROR line marks this run as failed; no error exit is scripted. The
    // deletion of b.txt in the same output still counts, so the tree and the daemon see it
    // although the run ends as a failure.
    zarn.script({ZarnStandIn::Run::printing(
        {deleted("/Studio/b.txt") + "IOERROR [/Studio/c.txt] Reason: Permission denied\n"})});
    session.clicks.script = {"Yes"};
    view.deleteFileFromServer();
    ASSERT_TRUE(waitForCondition([this] { return !view.isDeleteRunning(); }));
    const QString log = readText(view.mDeleteSessionFilePath());
    EXPECT_TRUE(log.contains("/Studio/c.txt")) << log.toStdString();
    EXPECT_FALSE(log.contains("Deleted successfully")) << log.toStdString();
    // The log stops at the end time, so it has neither the success line nor the row of dashes that
    // follow it after a successful run.
    EXPECT_TRUE(log.endsWith("\nEnd Time: 12-14-2026 10:01:02 \n")) << log.toStdString();
    const QVariantList reports = daemonData("LogReports");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].toMap().value("operationStatus"), "Failure");
    EXPECT_TRUE(dayRecords().contains("<status>Failure</status>"));
    EXPECT_EQ(view.mOutputLabel()->text(), "Unable to delete. Try later.");
    // What was deleted is still told to the daemon.
    EXPECT_FALSE(node("Studio/b.txt"));
    EXPECT_TRUE(node("Studio/c.txt"));
    EXPECT_EQ(daemonData("DeleteFilesFromDB").size(), 1);
}

// An item refused before the run starts (a path with a line break cannot
// go into the utility's list) keeps the run failed, even though the other
// item is deleted. Its name stays one entry of the log's content: it cannot
// write lines of its own that read as a success.
TEST_F(RestoreDelete, AnItemRefusedBeforeTheStartKeepsTheRunFailed)
{
    listTree();
    const QString forged = "Studio/x\nDeleted successfully\r\nDeleted successfully\x1b[2Ky.txt";
    useRestoreSet({{"Studio/b.txt", true}, {forged, true}});
    zarn.script({ZarnStandIn::Run::printing({deleted("/Studio/b.txt")})});
    deleteSet();
    const QString log = readText(view.mDeleteSessionFilePath());
    // The raw string compares the backslashes themselves: the log spells the line breaks, the
    // carriage return and the escape character of the name as backslash sequences, which keeps the
    // name on one line.
    EXPECT_TRUE(log.contains(R"("Studio/x\nDeleted successfully\r\nDeleted successfully\U001b[2Ky.txt")"))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QChar(0x1b))) << log.toStdString();
    // Trimming comes first because a carriage return or blanks in front of the words would
    // otherwise hide a forged line from startsWith.
    for (const QString &line : log.split('\n'))
        EXPECT_FALSE(line.trimmed().startsWith("Deleted successfully")) << log.toStdString();
    const QVariantList reports = daemonData("LogReports");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].toMap().value("operationStatus"), "Failure");
    EXPECT_TRUE(dayRecords().contains("<status>Failure</status>")) << dayRecords().toStdString();
    EXPECT_FALSE(node("Studio/b.txt"));
}

// Nothing is asked of the utility when a deletion is refused.
TEST_F(RestoreDelete, Refusals)
{
    listTree();
    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *click;
        QStringList asked;
        QString message;
    };
    const QString question = "Would you like to delete the selected item(s)?";
    const QList<Case> cases = {
        {"empty set", [this] { useRestoreSet({}); }, "Yes", {}, "No items selected"},
        {"legacy snapshot items",
         [this] {
             User::sharedUser()->setZarnUser(false);
             useRestoreSet({{"BackUp_nightly.1/Users/a.txt", true}});
         },
         "OK", {"The snapshot files selected cannot be deleted."}, ""},
        {"No", [this] { useRestoreSet({{"Studio/b.txt", true}}); }, "No", {question}, ""},
        {"ejected drive",
         [this] {
             useRestoreSet({{"Studio/b.txt", true}});
             // No drive has been chosen, which counts as an ejected one.
             view.setMIsLocalDiskRestore(true);
         },
         "OK", {"Unable to proceed as destination volume ejected."}, ""},
        {"re-index",
         [this] {
             useRestoreSet({{"Studio/b.txt", true}});
             view.changeRestoreSet(1);
             session.state().flags.mIsReIndexInProgress = true;
         },
         "OK", {"Unable to proceed as database re-indexing is underway."}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one view and session, so what an earlier arrange switched is put back
        // before the next one runs. The recorded questions are cleared after arrange, which leaves
        // only those that the click caused.
        User::sharedUser()->setZarnUser(true);
        view.setMIsLocalDiskRestore(false);
        session.state().flags.mIsReIndexInProgress = false;
        view.DisplayMessage(QString());
        c.arrange();
        session.clicks.asked.clear();
        session.clicks.script = {c.click};
        // The Delete button.
        view.mDeleteFileFromServerButton()->click();
        // A refusal is settled before the click returns, so there is nothing to wait for. In the
        // case named No the question does appear, and the answer is what stops the deletion.
        EXPECT_FALSE(view.isDeleteRunning());
        EXPECT_EQ(session.clicks.messages(), c.asked);
        EXPECT_EQ(view.mOutputLabel()->text(), c.message);
        EXPECT_TRUE(zarn.received().isEmpty());
    }
}

// The shared controller runs for another view: a start would replace its
// job without a word.
TEST_F(RestoreDelete, NoStartWhileTheSharedControllerRunsForAnotherView)
{
    listTree();
    useRestoreSet({{"Studio/b.txt", true}});
    zarn.script({ZarnStandIn::Run::hanging()});
    // Starts the controller without the view, which therefore has no deletion of its own. The
    // hanging run keeps the controller busy until cancelDelete, and the wait makes sure that the
    // utility has started.
    deleter.startDelete({"/Other/x.txt"});
    ASSERT_TRUE(waitForCondition([this] { return !zarn.received().isEmpty(); }));
    session.clicks.script = {"Yes"};
    view.deleteFileFromServer();
    EXPECT_EQ(view.mOutputLabel()->text(), "Unable to delete. Try later.");
    // The refusal comes before the question, so the scripted Yes stays unused.
    EXPECT_TRUE(session.clicks.asked.isEmpty());
    EXPECT_FALSE(view.isDeleteRunning());
    deleter.cancelDelete();
    ASSERT_TRUE(waitForCondition([this] { return !deleter.isRunning(); }));
    EXPECT_EQ(zarn.received().size(), 1);
}

// The clicked row takes the Delete button's way: header, mode and flags.
TEST_F(RestoreDelete, ClickedRowDeletesThatRowOnly)
{
    listTree();
    useRestoreSet({{"Studio/b.txt", true}});
    zarn.script({ZarnStandIn::Run::printing({deleted("/Studio/c.txt")})});
    session.clicks.script = {"Yes"};
    // The restore set holds b.txt but the clicked node is c.txt, so a deletion that still took the
    // set would show in the count and in the log's content.
    view.delteFile(node("Studio/c.txt"));
    ASSERT_TRUE(waitForCondition([this] { return !view.isDeleteRunning(); }));
    EXPECT_FALSE(node("Studio/c.txt"));
    EXPECT_TRUE(node("Studio/b.txt"));
    EXPECT_EQ(view.mTotalDeleteFileCount(), 1u);
    EXPECT_TRUE(readText(view.mDeleteSessionFilePath()).contains("\nDelete Content:\n(\n    \"Studio/c.txt\"\n)\n"));
    // The placeholder row and no row start nothing.
    ASSERT_TRUE(SessionUpload::shared()->waitForDone(kEventWaitMs));
    // Runs are counted after the session upload has ended, so that a late run from it cannot be
    // taken for one that the next two calls started.
    const qsizetype runs = zarn.received().size();
    view.delteFile(view.treeViewController()->mDummyNode());
    view.delteFile(nullptr);
    EXPECT_EQ(zarn.received().size(), runs);
    EXPECT_FALSE(view.isDeleteRunning());
}

// How each failure the controller reports ends: the session-log line, the
// sign-outs, the message line, the alert and the report.
TEST_F(RestoreDelete, FailureTexts)
{
    struct Case {
        const char *name;
        QByteArray stderrText;
        QByteArray stdoutText;
        QString line; // empty: no failure line in the session log
        QString signOut;
        bool messageLine;
        bool report;
        bool keyAlert;
    };
    // Text on stderr comes with exit code 1, text on stdout does not. The two failures told on
    // stdout sign the user out and write no failure line. The deleted computer does write its line
    // and signs out, but shows no message and sends no report. Only the key failure raises the
    // alert.
    const QList<Case> cases = {
        {"unauthorized", "unauthorized user\n", "",
         "\nUnable to continue the delete operation.\n Reason : Unexpected error.", "", true, true, false},
        {"other", "something odd\n", "", "\nDelete operation failed with error: Unable to perform the delete operation.",
         "", true, true, false},
        {"key", "encryption verification failed\n", "", "\nDelete operation failed with error: encryption verification failed",
         "", true, true, true},
        {"cancelled account", "", "account has been cancelled\n", "", "cancelled", true, true, false},
        {"replaced computer", "", "Invalid device id\n", "", "adopt", true, true, false},
        {"deleted computer", "device is deleted/removed\n", "",
         "\nDelete operation failed with error: Unable to proceed as device is deleted/removed", "deleted", false, false,
         false},
    };
    listTree();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList signOuts;
        int keyAlerts = 0;
        // Holds the connections of one round. When it is destroyed they end with it; otherwise the
        // handlers of earlier rounds would fire again and write to a signOuts and keyAlerts that
        // no longer exist.
        QObject context;
        QObject::connect(&view, &RemoteViewController::performLogOutOnAccountCancelRequested, &context,
                         [&] { signOuts << "cancelled"; });
        QObject::connect(&view, &RemoteViewController::logoutOnMachineAdoptRequested, &context,
                         [&](bool replaced) { signOuts << (replaced ? "adopt" : "adopt:no"); });
        QObject::connect(&view, &RemoteViewController::performLogoutOnComputerDeleteRequested, &context,
                         [&] { signOuts << "deleted"; });
        QObject::connect(&view, &RemoteViewController::ShowAlertForEncryptionVerificationRequested, &context,
                         [&] { ++keyAlerts; });
        forgetDaemonMessages();
        // Every case's log has the same name under the fixed clock.
        QFile::remove(view.mDeleteSessionFilePath());
        view.DisplayMessage(QString());
        useRestoreSet({{"Studio/b.txt", true}});
        ZarnStandIn::Run run = ZarnStandIn::Run::printing(c.stdoutText.isEmpty() ? QList<QByteArray>() : QList{c.stdoutText});
        if (!c.stderrText.isEmpty()) {
            run.stderrChunks = {c.stderrText};
            run.exitCode = 1;
        }
        zarn.script({run});
        deleteSet();
        const QString log = readText(view.mDeleteSessionFilePath());
        if (c.line.isEmpty()) {
            EXPECT_FALSE(log.contains("failed with error")) << log.toStdString();
            EXPECT_FALSE(log.contains("Unexpected error")) << log.toStdString();
        } else {
            // The expected line is tied to the end time that must follow directly, so a success
            // line in between would fail the test as well.
            EXPECT_TRUE(log.contains(c.line + " \n\nEnd Time: 12-14-2026 10:01:02 \n")) << log.toStdString();
        }
        EXPECT_EQ(signOuts, c.signOut.isEmpty() ? QStringList() : QStringList{c.signOut});
        EXPECT_EQ(view.mOutputLabel()->text(), c.messageLine ? "Unable to delete. Try later." : "");
        const QVariantList reports = daemonData("LogReports");
        EXPECT_EQ(reports.size(), c.report ? 1 : 0);
        if (!reports.isEmpty()) {
            EXPECT_EQ(reports[0].toMap().value("operationStatus"), "Failure");
        }
        EXPECT_EQ(keyAlerts, c.keyAlert ? 1 : 0);
        // Back to idle whatever the ending.
        EXPECT_TRUE(view.mDeleteFileFromServerButton()->isEnabled());
        EXPECT_FALSE(session.state().isBackupOrDeleteInProgress());
    }
}

// A deletion cancelled at sign-out goes back to idle.
TEST_F(RestoreDelete, CancelledDeletionReturnsToIdle)
{
    listTree();
    useRestoreSet({{"Studio/b.txt", true}});
    zarn.script({ZarnStandIn::Run::hanging()});
    session.clicks.script = {"Yes"};
    view.deleteFileFromServer();
    // The checks of the busy state need a utility that has really started, and the hanging run
    // does not end before cancelDelete.
    ASSERT_TRUE(waitForCondition([this] { return !zarn.received().isEmpty(); }));
    EXPECT_TRUE(session.state().isBackupOrDeleteInProgress());
    EXPECT_FALSE(view.mDeleteFileFromServerButton()->isEnabled());
    deleter.cancelDelete();
    ASSERT_TRUE(waitForCondition([this] { return !view.isDeleteRunning(); }));
    EXPECT_TRUE(view.mDeleteFileFromServerButton()->isEnabled());
    EXPECT_FALSE(session.state().isBackupOrDeleteInProgress());
    EXPECT_TRUE(readText(view.mDeleteSessionFilePath()).endsWith("\nEnd Time: 12-14-2026 10:01:02 \n"));
}

// The drive's folder set and file groups: every run of files with one
// parent is a group, so a parent can make two.
TEST(RestoreDeletionSets, DriveGroups)
{
    const auto file = [](const char *name) { return QVariantMap{{"FileName", name}, {"FileType", "File"}}; };
    const auto folder = [](const char *name) { return QVariantMap{{"FileName", name}, {"FileType", "Folder"}}; };
    struct Case {
        const char *name;
        QVariantList rows;
        bool dedup;
        QStringList folders;
        QVariantList groups;
    };
    // Rows are sorted before they are grouped. The first case becomes /a/b/c.txt, /a/b/d/e.txt,
    // /a/b/f.txt, and the parent changes from /a/b to /a/b/d and back, which gives three groups,
    // two of them for /a/b. Merging groups by parent would break this expectation.
    const QList<Case> cases = {
        {"one parent twice",
         {file("/a/b/f.txt"), file("/a/b/c.txt"), file("/a/b/d/e.txt")},
         false,
         {},
         {QVariantMap{{"/a/b", QVariantList{"c.txt"}}}, QVariantMap{{"/a/b/d", QVariantList{"e.txt"}}},
          QVariantMap{{"/a/b", QVariantList{"f.txt"}}}}},
        {"folders apart", {folder("Docs"), file("Docs/x"), file("Docs/y")}, false, {"Docs"},
         {QVariantMap{{"Docs", QVariantList{"x", "y"}}}}},
        {"device prefix", {folder("Docs"), file("DEV/Pics/p.jpg")}, true, {"DEV/Docs"},
         {QVariantMap{{"DEV/Pics", QVariantList{"p.jpg"}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // In the deduplicated case the device is put in front of the folder, so Docs becomes
        // DEV/Docs, whereas the file row already names it and must not get it twice.
        const RestoreDeletion::DriveSets sets = RestoreDeletion::driveSets(c.rows, c.dedup, "DEV");
        EXPECT_EQ(sets.folders, c.folders);
        EXPECT_EQ(sets.fileGroups, c.groups);
    }
}

// The end of a drive deletion: the tree and the drive database change from
// the folder and file sets the deletion was given (on deduplicated accounts
// without the device), not from what was reported on the way.
TEST_F(RestoreDelete, DriveCompletionUsesTheSets)
{
    LocalOrvaneDBManager driveQueue;
    driveQueue.stopDBOperationImmediately();
    ASSERT_TRUE(driveQueue.waitForWorker(kEventWaitMs));
    // Switched on so that the check below can see the completion turn it off.
    driveQueue.setMIsWifiDevice(true);
    session.state().setLocalDbManagerQuery([&] { return &driveQueue; });
    listTree();
    int usedSpaceUpdates = 0;
    QObject context;
    QObject::connect(&view, &RemoteViewController::updateLocalBackupUsedSapceRequested, &context,
                     [&] { ++usedSpaceUpdates; });
    view.setMIsLocalDiskRestore(true);
    HCUtility::setUserTypeWithDedupState(true);
    // The sets are put in by hand and the completion is called directly, so no utility run reports
    // anything. DEV/Studio/Docs and b.txt under DEV/Studio must lead to the nodes Studio/Docs and
    // Studio/b.txt, which works only once the device is cut off.
    deleter.setMFolderSetFordelete({"DEV/Studio/Docs"});
    deleter.setMFileSetForDelete({QVariantMap{{"DEV/Studio", QVariantList{"b.txt"}}}});
    view.deleteDidFinishSuccessfully();
    EXPECT_FALSE(node("Studio/Docs"));
    EXPECT_FALSE(node("Studio/b.txt"));
    EXPECT_TRUE(node("Studio/c.txt"));
    // One entry is for the folder and one for the file.
    EXPECT_EQ(driveQueue.queuedDeleteCount(), 2);
    EXPECT_FALSE(driveQueue.mIsWifiDevice());
    EXPECT_EQ(usedSpaceUpdates, 1);
    // Nothing was reported deleted from the account.
    EXPECT_TRUE(daemonData("DeleteFilesFromDB").isEmpty());
    EXPECT_TRUE(listingQueue.queuedDeletes().isEmpty());
}

// A path is split at its first slash: Studio/b.txt goes to the key Studio as /b.txt. A path
// without a slash, such as Top, becomes its own key with a single slash as the value. Further
// paths of a key are appended, so /Users/ann/a.txt stays before /b.txt.
TEST(RestoreDeletionSets, DeletedPathsByFirstComponent)
{
    QVariantMap byFirst;
    for (const char *path : {"Studio/Users/ann/a.txt", "Studio/b.txt", "Top", "Other/x"})
        RestoreDeletion::addDeletedPath(byFirst, path);
    EXPECT_EQ(byFirst, (QVariantMap{{"Studio", QVariantList{"/Users/ann/a.txt", "/b.txt"}},
                                    {"Top", QVariantList{"/"}},
                                    {"Other", QVariantList{"/x"}}}));
}
