/*
 * Checks how the backup tab reacts to the numbered progress messages and to the daemon's
 * running-jobs file. A message of type 0 starts a run, types 1 to 5 change what the panel shows,
 * and type 6 ends the run with a completion status and statistics that decide between a summary, a
 * request and a question. The fixture's recorders and the tab keep their state through a test, so
 * the loops start a new run or clear the recorders before the message they examine. The last test
 * compares the finished summary text without a tab.
 */
#include "BackupTestSupport.h"
#include "foundation/system/HCUtilityProcesses.h"

#include "ui/BackupSummary.h"
#include "ui/SwatchButton.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "session/SessionValues.h"

#include <QFile>
#include <QFrame>

#include <string>

using namespace std::string_literals;

namespace {

// Builds one entry of the running-jobs file. In the cases below type 0 with kind 0 is an online
// backup, and start 0, 1 or 2 means interactive, scheduled or continuous. The default profile is
// evaluated at each call, so it follows the console user of that moment.
QVariantMap job(int type, int kind, int start, const QString &profile = HCUtility::currentConsoleUserName())
{
    return {{"operationType", type}, {"operationDetailedType", kind}, {"operationStartType", start},
            {"profileName", profile}};
}

// Flushes the logger first, since lines it still holds would be missing from the file. An
// unreadable file gives an empty text, which makes the contains() checks fail rather than pass.
QString traceText(const TestEnvironment &env)
{
    HCBackupProgressLogger::progressLogger()->flushAll();
    QFile trace(env.keys().value("AppInterfaceTraceFilePath").toString());
    return trace.open(QIODevice::ReadOnly) ? QString::fromUtf8(trace.readAll()) : QString();
}

} // namespace

// The busy queries read the daemon's running-jobs file afresh each time.
TEST_F(BackupTabTest, BusyQueriesFollowTheRunningJobsFile)
{
    struct BusyCase {
        const char *name;
        QVariantList jobs;
        bool writeFile;
        bool dedupEnabled;
        bool dedupUser;
        bool anyBackup;
        bool cdpOfDedup;
        bool cdpOfNonDedup;
    };
    // A continuous backup (start 2) is the case that depends on deduplication. With the setting on
    // it counts as a running backup and as CDP of dedup; with the setting off, a deduplicated
    // account makes it CDP of non-dedup; with neither, all three queries say no. A different kind,
    // type or profile is ignored, and the last case shows that the search goes on past an entry
    // that does not match.
    const QList<BusyCase> cases{
        {"no file", {}, false, true, true, false, false, false},
        {"no jobs of the account", {}, true, true, true, false, false, false},
        {"interactive online backup", {job(0, 0, 0)}, true, false, false, true, false, false},
        {"scheduled online backup", {job(0, 0, 1)}, true, false, false, true, false, false},
        {"continuous backup without deduplication", {job(0, 0, 2)}, true, false, false, false, false, false},
        {"continuous backup with deduplication", {job(0, 0, 2)}, true, true, false, true, true, false},
        {"continuous backup of a deduplicated account", {job(0, 0, 2)}, true, false, true, false, false, true},
        {"network-drive backup", {job(0, 1, 0)}, true, true, false, false, false, false},
        {"another macOS user's backup", {job(0, 0, 0, "someone")}, true, true, false, false, false, false},
        {"a local backup", {job(1, 8, 0)}, true, true, false, false, false, false},
        {"other jobs first, then ours", {job(1, 8, 0), job(0, 0, 1)}, true, false, false, true, false, false},
    };
    const QString jobsPath = env.keys().value("CurrentJobs").toString();
    const QString dedupPath = SessionValues::keyPath("DeduplicationSettingFilePath", "Alice");
    QDir().mkpath(QFileInfo(jobsPath).absolutePath());
    QDir().mkpath(QFileInfo(dedupPath).absolutePath());
    for (const BusyCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case, because "no file" needs it to be missing and not merely empty.
        QFile::remove(jobsPath);
        if (c.writeFile) {
            // Bob's interactive backup is in every file written here, so a query that looked
            // beyond the account's own list would answer yes in the cases that expect no.
            ASSERT_TRUE(platform::PropertyList::write(jobsPath, QVariantMap{{"Alice", c.jobs}, {"Bob", QVariantList{job(0, 0, 0)}}}));
        }
        ASSERT_TRUE(platform::PropertyList::write(dedupPath, QVariantMap{{"deduplicationEnabled", c.dedupEnabled ? 1 : 0}}));
        // The account type is held by HCUtility and not by the tab, so it would carry over from
        // the case before if it were not set again.
        HCUtility::setUserTypeWithDedupState(c.dedupUser);
        EXPECT_EQ(tab->isAnyBackupRinning(), c.anyBackup);
        EXPECT_EQ(tab->isCDPOfDedup(), c.cdpOfDedup);
        EXPECT_EQ(tab->isCDPOfNonDedup(), c.cdpOfNonDedup);
    }
}

// Each progress type has its one effect; unknown ones are only traced.
TEST_F(BackupTabTest, ProgressTypesHaveTheirEffectAndUnknownOnesAreTraced)
{
    QDir().mkpath(QFileInfo(env.keys().value("AppInterfaceTraceFilePath").toString()).absolutePath());
    deliver(progress(0));
    ASSERT_TRUE(tab->mBackupRunning());
    struct TypeCase {
        QVariant type;
        const char *panelCall;
    };
    // Sent within a single run: none of these types ends it, so one start before the loop is
    // enough.
    for (const TypeCase &c : {TypeCase{3, "file:Retrying..."}, TypeCase{4, "ongoingpause:yes"},
                              TypeCase{5, "ongoingpause:no"}, TypeCase{2, "status:Backup progress"}}) {
        SCOPED_TRACE(c.type.toString().toStdString());
        panelShown.calls.clear();
        QVariantMap message = progress(0);
        // insert() replaces the type of a complete start message, so the rest of the message stays
        // valid and only the number differs.
        message.insert("progressType", c.type);
        deliver(message);
        EXPECT_TRUE(panelShown.calls.contains(QString::fromLatin1(c.panelCall))) << panelShown.calls.join(", ").toStdString();
    }
    // Covers a number too high, a negative one and a text. QVariant("started").toInt() yields 0,
    // which is the start type, so a plain conversion would take the text for a new start.
    for (const QVariant &unknown : {QVariant(7), QVariant(-1), QVariant("started")}) {
        SCOPED_TRACE(unknown.toString().toStdString());
        panelShown.calls.clear();
        requests.calls.clear();
        QVariantMap message = progress(0);
        message.insert("progressType", unknown);
        deliver(message);
        EXPECT_TRUE(panelShown.calls.isEmpty());
        EXPECT_TRUE(requests.calls.isEmpty());
        EXPECT_TRUE(tab->mBackupRunning());
        // The trace carries the value as it was received, for instance "started" and not a
        // converted number.
        EXPECT_TRUE(traceText(env).contains("ProgressIssue Couldn't recognize progressType " + unknown.toString()));
    }
}

// The first data of a run ends the "preparing" spinner and gives the panel
// its heading at once.
TEST_F(BackupTabTest, TheFirstDataOfARunShowsThePanelsHeading)
{
    deliver(progress(0));
    ASSERT_TRUE(panel->isPreparingFileList());
    // The data holds no percentage; a file name and transfer mode are enough to end the preparing
    // state and set the heading.
    deliver(progress(1, {{"progressData", QVariantMap{{"filename", "/Users/tester/a.txt"}, {"tansferMode", "Upload"}}}}));
    EXPECT_FALSE(panel->isPreparingFileList());
    EXPECT_EQ(panel->mProceesStatus()->text(), "Backup progress");
}

// A panel handed in place of another takes its place in the tab, with the
// rows of the account's type: the one before leaves it and hears no more of
// the run.
TEST_F(BackupTabTest, APanelHandedInPlaceOfAnotherTakesItsPlace)
{
    // Set before the view is made and before the second panel exists, because the account type
    // decides which status rows are shown.
    HCUtility::setUserTypeWithDedupState(true);
    tab->view();
    deliver(progress(0));
    auto *second = new ProgressViewController(tab);
    tab->setProgressViewController(second);
    // findChildren() searches the whole subtree by object name, so a size of one proves that the
    // first panel's frame has left the box and was not just covered.
    const QList<QFrame *> shown = tab->backupPathViewBox()->findChildren<QFrame *>("ProgressView");
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), second->progressViewBox());
    EXPECT_EQ(panel->delegate(), nullptr);
    // isHidden() reports the widget's own state. isVisible() would also be false as long as a
    // parent window is not shown.
    EXPECT_FALSE(second->mProgressStatusView_Dedup()->isHidden());
    EXPECT_TRUE(second->mProgressStatusView()->isHidden());
    panelShown.calls.clear();
    // A pause report (type 4) serves as the probe: the recorder must stay empty, while the second
    // panel's button changes to Resume.
    deliver(progress(4));
    EXPECT_TRUE(panelShown.calls.isEmpty()) << panelShown.calls.join(", ").toStdString();
    EXPECT_EQ(second->mPauseButton()->text(), "Resume");
}

// Completion: the handler of each status, and an unknown status that only
// ends the running state.
TEST_F(BackupTabTest, CompletionStatusChoosesTheHandlerAndAlwaysEndsTheRun)
{
    QDir().mkpath(QFileInfo(env.keys().value("AppInterfaceTraceFilePath").toString()).absolutePath());
    struct StatusCase {
        QVariant status;
        // The idle look means that the mini progress is hidden and the start button enabled again.
        // Statuses 0, 1 and 2 restore it; status 5 does not, although it ends the run as well.
        bool idleLook;
        bool summary;
    };
    const QVariantMap stats{{"startTime", "s"}, {"endTime", "e"}};
    // The Scheduler row in front: the mini progress shows while the backup runs.
    tabs()->setControllersForWindow(QList<OVViewController *>(7, nullptr), nullptr);
    tabs()->selectRow(2);
    for (const StatusCase &c : {StatusCase{0, true, true}, StatusCase{1, true, true}, StatusCase{2, true, true},
                                StatusCase{5, false, false}}) {
        SCOPED_TRACE(c.status.toString().toStdString());
        tab->mBackupCancelPanel()->hide();
        deliver(progress(0));
        ASSERT_TRUE(tab->mBackupRunning());
        ASSERT_EQ(main.currentProcess(), QStringList{"OnlineBackupOp"});
        requests.calls.clear();
        // Reset for each case, since otherwise the true left by the case before would satisfy the
        // check after the completion.
        tabs()->setMFirstLoginRefresh(false);
        deliver(progress(6, {{"completionStatus", c.status}, {"shouldShowDisplaySummary", true}, {"statsData", stats}}));
        EXPECT_FALSE(tab->mBackupRunning());
        EXPECT_TRUE(main.currentProcess().isEmpty());
        EXPECT_TRUE(tabs()->mFirstLoginRefresh());
        EXPECT_EQ(miniHidden(), c.idleLook);
        EXPECT_EQ(tab->startBackupImmdtly()->isEnabled(), c.idleLook);
        EXPECT_EQ(tab->mBackupCancelPanel()->isVisible(), c.summary);
        // Left shown for the unknown status; the next start sets it up again.
        tab->resetView();
    }
    // Checked once after the loop, as the unknown status is its last case and the trace is read
    // from the file as a whole.
    EXPECT_TRUE(traceText(env).contains("ProgressIssue Couldn't recognize completionCode 5"));
}

// The reactions to a failure's error text, and a start type that keeps the
// quota alert away.
TEST_F(BackupTabTest, FailureErrorTextsChooseTheirReaction)
{
    struct FailureCase {
        const char *error;
        int startType;
        const char *reaction;  // a recorded call, "quota", or nothing
        bool summary;
    };
    // The texts are matched as part of a longer message and without regard to case: "Invalid
    // DEVICE Id for bucket" still leads to the device check. The same quota text appears twice:
    // with start type 0 it raises the question and no summary, with start type 3 it raises no
    // question and the summary is shown instead.
    const QList<FailureCase> cases{
        {"Account has been cancelled", 0, "accountStatus:C", true},
        {"Invalid DEVICE Id for bucket", 0, "deviceCheck", false},
        {"Failed to get the device information", 0, "deviceCheck", false},
        {"Encryption Verification Failed", 0, "encryptionAlert", false},
        {"Quota Exceeded for the account", 0, "quota", false},
        {"Quota Exceeded for the account", 3, "", true},
        {"", 0, "", true},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.error);
        tab->mBackupCancelPanel()->hide();
        deliver(progress(0));
        requests.calls.clear();
        questions.clear();
        QVariantMap stats{{"startTime", "s"}, {"endTime", "e"}};
        // An empty text stands for a failure without an errorString entry, so the key is left out
        // and not stored empty.
        if (*c.error)
            stats.insert("errorString", QString::fromLatin1(c.error));
        QVariantMap message = progress(6, {{"completionStatus", 1}, {"shouldShowDisplaySummary", true}, {"statsData", stats}});
        // The start type belongs to the message itself, beside the progress type, and not to the
        // statistics.
        message.insert("operationStartType", c.startType);
        deliver(message);
        const QString reaction = QString::fromLatin1(c.reaction);
        if (reaction == "quota") {
            ASSERT_EQ(questions.size(), 1);
            EXPECT_EQ(questions.first().title, "Quota Exceeded");
            EXPECT_EQ(questions.first().buttons, (QStringList{"Upgrade", "Continue"}));
        } else {
            EXPECT_TRUE(questions.isEmpty());
            if (!reaction.isEmpty()) {
                EXPECT_TRUE(requests.called(reaction)) << requests.calls.join(", ").toStdString();
            }
        }
        EXPECT_EQ(tab->mBackupCancelPanel()->isVisible(), c.summary);
        // With no error text there is no ending to compare, so the visible panel is the whole
        // check in that case.
        if (c.summary && *c.error) {
            EXPECT_TRUE(tab->mBackupCancelPanel()->summaryText().endsWith("\n" + QString::fromLatin1(c.error)));
        }
        EXPECT_FALSE(tab->mBackupRunning());
    }
}

// Whose completion shows a summary.
TEST_F(BackupTabTest, SummaryShowsOnlyForThisUsersBackupAndNotForASetChange)
{
    const QVariantMap stats{{"startTime", "s"}, {"endTime", "e"}};
    // Another macOS user's backup: no summary, the location button enabled.
    deliver(progress(0));
    // Disabled by hand, so that the enabled state below must come from the completion, even though
    // the backup belongs to someone else.
    tab->backupLocationButton()->setEnabled(false);
    QVariantMap other = progress(6, {{"completionStatus", 0}, {"shouldShowDisplaySummary", true}, {"statsData", stats}});
    other.insert("profileName", "someone");
    deliver(other);
    EXPECT_FALSE(tab->mBackupCancelPanel()->isVisible());
    EXPECT_TRUE(tab->backupLocationButton()->isEnabled());

    // A summary the daemon does not want shown.
    deliver(progress(0));
    deliver(progress(6, {{"completionStatus", 0}, {"shouldShowDisplaySummary", false}, {"statsData", stats}}));
    EXPECT_FALSE(tab->mBackupCancelPanel()->isVisible());

    // A cancellation for a set change: none, and the next completion shows its own.
    deliver(progress(0));
    QVariantMap setChange = progress(6, {{"completionStatus", 2}, {"shouldShowDisplaySummary", true}, {"statsData", stats}});
    // The mark sits on the message itself, not in its statistics, and holds back the summary
    // although status 2 and shouldShowDisplaySummary would give one.
    setChange.insert("IsBackupSetChange", true);
    deliver(setChange);
    EXPECT_FALSE(tab->mBackupCancelPanel()->isVisible());
    EXPECT_FALSE(tab->isBackupSetChange());
    deliver(progress(0));
    // The same cancellation without the mark. If the tab still remembered the set change, this
    // summary would be missing too.
    deliver(progress(6, {{"completionStatus", 2}, {"shouldShowDisplaySummary", true}, {"statsData", stats}}));
    EXPECT_TRUE(tab->mBackupCancelPanel()->isVisible());
}

// Compares complete texts, so blanks before line ends and the number of empty lines count as much
// as the words.
TEST(BackupSummaryText, EngineSummaryVariants)
{
    TestEnvironment env;
    struct SummaryCase {
        const char *name;
        QVariantMap stats;
        BackupSummary::Account account;
        std::string expected;
    };
    // The size of 999 is printed as plain bytes. There is no count of files already present, which
    // the text shows as 0.
    const QVariantMap base{{"startTime", "07-04-2025 10:15:00 am"}, {"endTime", "07-04-2025 10:20:00"},
                           {"fileCountConsideredForEngine", 4}, {"fileCountSuccessForEngine", 4},
                           {"totalBackedUpFileSizeForEngine", 999}};
    // Shared by all cases, which keep these times and the count of 4. The "am" after the start
    // time does not appear in the text.
    const std::string head = "Start Time: 07-04-2025 10:15:00 \nEnd  Time: 07-04-2025 10:20:00 \n\n"
                             "Files considered for backup: 4 \n";
    auto with = [&base](const QVariantMap &more) { return merged(base, more); };
    // The star needs files already present and a false second flag: "plain" has both flags false
    // but a count of 0, so it gets none, while a count of 3 with {true, false} does. The Trash
    // note stays away there because the first flag is true. An error text gets a line break in
    // front unless it brings one, so "Disk busy" and "\nDisk busy" end alike. The failure count
    // and the mismatch sentence come last, with no line break after them.
    const QList<SummaryCase> cases{
        {"plain", base, {false, false},
         head + "Files already present in your account: 0 \nFiles backed up now: 4, Size: 999 bytes \n"},
        {"error text gets its own line", with({{"errorString", "Disk busy"}}), {true, true},
         head + "Files already present in your account: 0 \nFiles backed up now: 4, Size: 999 bytes \n\nDisk busy"},
        {"error text that starts a line", with({{"errorString", "\nDisk busy"}}), {true, true},
         head + "Files already present in your account: 0 \nFiles backed up now: 4, Size: 999 bytes \n\nDisk busy"},
        {"deduplicated with enumeration: no star, no Trash note", with({{"fileCountSyncForEngine", 3}}), {true, true},
         head + "Files already present in your account: 3 \nFiles backed up now: 4, Size: 999 bytes \n"},
        {"deduplicated without enumeration: star, no Trash note", with({{"fileCountSyncForEngine", 3}}), {true, false},
         head + "Files already present* in your account: 3 \nFiles backed up now: 4, Size: 999 bytes \n"},
        {"failures and a count mismatch", with({{"fileCountFailureForEngine", 2}, {"DidFailureCountMismatchOccur", true}}),
         {true, true},
         head + "Files already present in your account: 0 \nFiles backed up now: 4, Size: 999 bytes \n"
                "Files failed to backup: 2\nSome files / folders could not be backed up due to an unexpected error."},
    };
    for (const SummaryCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BackupSummary::engineSummary(c.stats, c.account).toStdString(), c.expected);
    }
}
