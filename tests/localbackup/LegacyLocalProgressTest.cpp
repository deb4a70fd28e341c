#include "LocalBackupTestSupport.h"
#include "foundation/system/HCUtilityProcesses.h"

#include <QProgressBar>

namespace {

// The position carries the meaning: data first, the word second.
QVariantList typed(const QString &word, const QVariantMap &data = {})
{
    return {data, word};
}

// Completion data for this program's own profile. Entries in more replace defaults of the same
// name, so passing a Profile of someone changes only whose job it is.
QVariantMap ended(const QVariantMap &more = {})
{
    QVariantMap data{{"Profile", HCUtility::currentConsoleUserName()},  {"StartTime", "07-04-2025 10:15:00 am"},
                     {"succesFileCount", 4}, {"incSuccessFileCount", 1},
                     {"failureFileCount", 0}, {"TotalBackedupSize", 4000}};
    for (auto it = more.begin(); it != more.end(); ++it)
        data.insert(it.key(), it.value());
    return data;
}

} // namespace

// The typed path's state words reach their callbacks: a job met first in
// its data rebuilds the start display, the count turns the spinner into the
// level bar, and its data fills the same labels as the other path.
TEST_F(LocalBackupTest, TypedProgressFollowsAJob)
{
    session.daemon().setCurrentProcess({"IntLocalBackup"});
    view->setProgressValueWithJobType("IntLocalBackup");
    // Set so that the first message has something to clear: mOtherClient() is expected to be false
    // afterwards.
    view->setMOtherClient(true);
    view->didreceiveProgressMessage(typed("InProgress", {{"elapsedtime", "00:00:03"}}));
    EXPECT_TRUE(view->mBackupRunning());
    EXPECT_FALSE(view->mOtherClient());
    EXPECT_FALSE(view->mProgressIndicator()->isHidden());
    EXPECT_EQ(view->mProcessStatusLabel()->text(), "Local backup is in progress...");
    EXPECT_EQ(view->mElapsedTime()->text(), "Elapsed Time: 00:00:03");

    view->didreceiveProgressMessage(typed("SizeCalculated"));
    EXPECT_TRUE(view->shouldDisplayBackupPercentage());
    EXPECT_FALSE(view->mLevelIndicator()->isHidden());
    EXPECT_TRUE(view->mProgressIndicator()->isHidden());

    view->didreceiveProgressMessage(typed("InProgress", {{"percentage", "12.5"}, {"filename", "/a"}, {"filesize", "1 KB"},
                                                         {"tansferMode", "Synced"}, {"totalFileCount", 40},
                                                         {"Pause", true}}));
    EXPECT_EQ(miniPercentage, "12.5 %");
    // The button holds whole percents, so 12.5 becomes 12 while the mini text keeps the fraction.
    EXPECT_EQ(view->customProgressBtn()->progress(), 12);
    EXPECT_EQ(view->mFilePathLabel()->text(), " /a  (1 KB)");
    EXPECT_EQ(view->totalFileCount(), 40);
    EXPECT_TRUE(view->isPaused());
    EXPECT_EQ(view->mPauseButton()->toolTip(), "Resume");

    // "Resume" clears the flag and the tip, not the title.
    const QString title = view->mPauseButton()->text();
    view->didreceiveProgressMessage(typed("Resume"));
    EXPECT_FALSE(view->isPaused());
    EXPECT_EQ(view->mPauseButton()->toolTip(), "Pause");
    EXPECT_EQ(view->mPauseButton()->text(), title);

    // Neither a bandwidth change nor a made-up word may end the running job.
    for (const char *word : {"BandwidthChanged", "Whatever"}) {
        view->didreceiveProgressMessage(typed(word));
        EXPECT_TRUE(view->mBackupRunning());
    }

    view->didreceiveProgressMessage(typed("Success", ended()));
    EXPECT_FALSE(view->mBackupRunning());
    EXPECT_TRUE(view->LocalbackupViewPath()->isHidden());
    EXPECT_FALSE(session.daemon().currentProcess().contains("IntLocalBackup"));
    ASSERT_TRUE(summaryShown());
    // The files considered are the last count of the progress data.
    EXPECT_TRUE(summaryText().startsWith("Start Time: 07-04-2025 10:15:00 \nEnd  Time: "));
    // The 1 is incSuccessFileCount, the 4 is succesFileCount, and a size of 4000 reads as 4 KB, so
    // a KB is a thousand here.
    EXPECT_TRUE(summaryText().contains("Files considered for backup: 40 \n"
                                       "Files already present in your device: 1 \n"
                                       "Files backed up now: 4, Size: 4 KB"));
    EXPECT_TRUE(requests.contains("refreshGuide:1"));
}

// Completions of the typed path: who sees a summary and what it ends with.
TEST_F(LocalBackupTest, TypedCompletionsAndTheirSummaries)
{
    struct Case {
        const char *name;
        const char *word;
        QVariantMap data;
        bool scheduled;
        bool ejected;
        // The summary's end, or nothing for no summary.
        QString ending;
        bool encryptionAlert;
    };
    const QString cancelled = "\nUnable to continue the operation. \nReason: Backup operation cancelled by the user.";
    // A summary is expected for an interactive job of this console user started here. A scheduled
    // job, a remote start, another profile, a set change and going over quota end without one, and
    // an encryption failure raises its alert instead.
    const QList<Case> cases{
        {"scheduled success", "Success", ended(), true, false, "", false},
        {"success from elsewhere", "Success", ended({{"isRemoteStart", true}}), false, false, "", false},
        {"cancel", "Cancel", ended(), false, false, cancelled, false},
        {"cancel, disk ejected", "Cancel", ended(), false, true,
         "\nBackup operation cancelled.\nReason: selected disk for local backup was ejected.\n", false},
        {"cancel for a set change", "Cancel", ended({{"IsBackupSetChange", true}}), false, false, "", false},
        {"failure", "FailWithError", ended({{"ErrorString", "disk full"}, {"failureFileCount", 2}}), false, false,
         "Files failed to backup: 2\nUnable to continue the operation. \nReason: disk full.", false},
        {"failure of another console user", "FailWithError", ended({{"Profile", "someone"}}), false, false, "", false},
        {"encryption failure", "FailWithError", ended({{"ErrorString", "encryption verification failed"}}), false,
         false, "", true},
        {"over quota", "FailWithOverQuota", ended(), false, false, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        closeSummary();
        requests.clear();
        view->setProgressValueWithJobType(c.scheduled ? "SchLocalBackup" : "IntLocalBackup");
        view->setMInteractiveOperation(!c.scheduled);
        view->setMOtherClient(true);
        // Each row needs a running job of its own, because the row before has ended the last one.
        view->didreceiveProgressMessage(typed("InProgress", {{"percentage", 50}, {"showPercentage", true}}));
        ASSERT_TRUE(view->mBackupRunning());
        // Only this flag tells an ejected disk from a user's cancel; both rows send the same word
        // and data.
        session.state().flags.mIsDiskEjectedWhileBackupIsInprogress = c.ejected;
        view->didreceiveProgressMessage(typed(c.word, c.data));

        EXPECT_FALSE(view->mBackupRunning());
        // The scheduled row set this to false above, so its completion has to turn it back on.
        EXPECT_TRUE(view->mInteractiveOperation());
        EXPECT_TRUE(view->mBoxFour()->isHidden());
        EXPECT_TRUE(view->volumesPopUpButton()->isEnabled());
        EXPECT_TRUE(view->localStartBackupImmdtly()->isEnabled());
        EXPECT_TRUE(miniHidden);
        EXPECT_EQ(summaryShown(), !c.ending.isEmpty());
        if (!c.ending.isEmpty()) {
            EXPECT_TRUE(summaryText().endsWith(c.ending)) << summaryText().toStdString();
        }
        EXPECT_EQ(requests.contains("encryptionAlert"), c.encryptionAlert);
        // The set-change row must not leave its mark for the next job.
        EXPECT_FALSE(view->isBackupSetChange());
    }
}
