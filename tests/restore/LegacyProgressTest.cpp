/*
 * Feeds the restore view the daemon's older progress messages and checks what they do to the
 * running flag, the list of running jobs, the labels, the elapsed time, the summary panel and the
 * reactions to a failure. A message is a dictionary followed by a state word, and goes in through
 * didreceiveProgressMessage(); its Profile entry tells whose restore it is. Two tests need no view
 * and call LegacyRestoreProgress directly for the summary text, the time format and the sorting of
 * error texts.
 */
#include "RestoreRequestsFixture.h"

#include "account/OVDeviceController.h"
#include "foundation/system/HCUtilityFiles.h"
#include "restore/LegacyRestoreProgress.h"

#include <QTextEdit>

// The older typed "Progress" messages of a restore.
class LegacyProgress : public RestoreRequests {
protected:
    // In the message the dictionary comes before the state word, the reverse of the order of the
    // parameters here.
    static QVariantList typed(const QString &word, const QVariantMap &progress = {})
    {
        return {progress, word};
    }
    // Marks the message as the console user's own, replacing a Profile that is already in the
    // dictionary. The summary and the key alert depend on it; the job list and the running flag
    // change for a foreign profile too.
    static QVariantMap own(QVariantMap progress = {})
    {
        progress.insert("Profile", HCUtility::currentConsoleUserName());
        return progress;
    }
};

// Each state word reaches its step, and the ending ones first take the
// restore's jobs off the running list.
TEST_F(LegacyProgress, StatesAndTheJobsTheyRemove)
{
    // Each case starts from this list. The end of an interactive restore takes off IntRestore, and
    // IntLocalRestore as well when it ran on a local drive; the end of a scheduled one takes off
    // SchRestore, whatever the drive flag says. IntBackup is no restore and stays in every case.
    const QStringList all{"IntLocalRestore", "IntRestore", "SchRestore", "IntBackup"};
    struct Case {
        const char *word;
        bool interactive;
        bool drive;
        QStringList left;
        bool runningAfter;
    };
    const QList<Case> cases = {
        {"Success", true, false, {"IntLocalRestore", "SchRestore", "IntBackup"}, false},
        {"Success", true, true, {"SchRestore", "IntBackup"}, false},
        {"Cancel", false, false, {"IntLocalRestore", "IntRestore", "IntBackup"}, false},
        {"FailWithError", true, false, {"IntLocalRestore", "SchRestore", "IntBackup"}, false},
        {"FailWithOverQuota", false, true, {"IntLocalRestore", "IntRestore", "IntBackup"}, false},
        {"InProgress", true, false, all, true},
        {"BandwidthChanged", true, false, all, true},
        {"Paused", true, false, all, true},
    };
    view.selectLocalRestoreDevicePopup()->addItem(QStringLiteral("Drive"));
    QDir().mkpath(platform::MountRoot::volumePath(QStringLiteral("Drive")));
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.word << " interactive " << c.interactive << " drive " << c.drive);
        // An ending word changes the job list and the running flag, and Success the interactive
        // flag too, so all of them are set anew for each case.
        session.daemon().setCurrentProcess(all);
        view.setIsInteractive(c.interactive);
        view.setMIsLocalDiskRestore(c.drive);
        view.setIsRestoreRunning(true);
        // The foreign profile keeps the summary closed, so the cases look at the job list and the
        // flags alone.
        view.didreceiveProgressMessage(typed(c.word, {{"Profile", "someone-else"}}));
        EXPECT_EQ(session.daemon().currentProcess(), c.left);
        EXPECT_EQ(view.isRestoreRunning(), c.runningAfter);
        // A scheduled restore that ended leaves the view interactive again.
        if (QString(c.word) == "Success") {
            EXPECT_TRUE(view.isInteractive());
        }
    }
    view.setMIsLocalDiskRestore(false);
}

// Progress met through another client sets the display up; the file line
// and the percentages follow the dictionary.
TEST_F(LegacyProgress, ProgressOfAnotherClientsRestore)
{
    // This flag works once: the first progress message sets up the display and clears it.
    view.setMOtherClient(true);
    view.mRestoreButton()->setEnabled(true);
    view.didreceiveProgressMessage(typed("InProgress", {{"showPercentage", true},
                                                        {"percentage", "42"},
                                                        {"elapsedtime", "00:00:07"},
                                                        {"filename", "/Docs/a.txt"},
                                                        {"tansferMode", "sync"},
                                                        {"filesize", "1 KB"},
                                                        {"totalFileCount", 9}}));
    EXPECT_TRUE(view.isRestoreRunning());
    EXPECT_FALSE(view.mOtherClient());
    EXPECT_FALSE(view.mRestoreButton()->isEnabled());
    // The daemon sends the percentage as the bare text 42; the sign and the space before it are
    // added for display.
    EXPECT_EQ(mini, "42 %");
    EXPECT_EQ(view.totalFileCount(), 9);
    view.didreceiveProgressMessage(typed("Retry"));
    // The ending comes from a foreign profile and still has to give back the button that the first
    // message disabled.
    view.didreceiveProgressMessage(typed("Cancel", {{"Profile", "x"}}));
    EXPECT_FALSE(view.isRestoreRunning());
    EXPECT_TRUE(view.mRestoreButton()->isEnabled());
}

// A success tells the starting view, puts attributes back and, for the
// console user's own local start only, shows the summary once the message's
// handler has returned.
TEST_F(LegacyProgress, SuccessSummaryOnlyForTheOwnLocalStart)
{
    struct Case {
        const char *name;
        QVariantMap progress;
        bool summary;
    };
    const QList<Case> cases = {
        {"own", own({{"succesFileCount", 3}}), true},
        {"another profile", {{"Profile", "someone-else"}, {"succesFileCount", 3}}, false},
        {"remote start", own({{"isRemoteStart", true}, {"succesFileCount", 3}}), false},
    };
    Emissions refreshHint(&view, &RemoteViewController::setDisplayRefreshGuideRequested);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ends.clear();
        // The "own" case leaves the panel open, and the check for a hidden panel right after the
        // next message would then fail.
        if (view.mRestoreSummaryPanel()->isVisible())
            view.CloseClicked();
        // With this flag set the ending is reported as search.success, so ends shows which
        // starting view was told.
        view.setIsSearchRestore(true);
        view.setIsRestoreRunning(true);
        view.didreceiveProgressMessage(typed("Success", c.progress));
        // Never shown inside the daemon message's handler.
        EXPECT_FALSE(view.mRestoreSummaryPanel()->isVisible());
        EXPECT_EQ(ends, QStringList{"search.success"});
        if (c.summary) {
            // The panel opens from a later turn of the event loop, so it has to be waited for.
            ASSERT_TRUE(waitForCondition([&] { return view.mRestoreSummaryPanel()->isVisible(); }));
        } else {
            // Gives a summary that was queued by mistake the chance to open before the panel is
            // checked.
            QCoreApplication::processEvents();
            EXPECT_FALSE(view.mRestoreSummaryPanel()->isVisible());
        }
        view.setIsSearchRestore(false);
    }
    // One for each case: the hint is sent on every success, also where no summary follows.
    EXPECT_EQ(refreshHint.count(), 3);
    view.CloseClicked();
}

TEST(LegacyRestoreProgressRules, SummaryAndElapsedTime)
{
    const QDateTime end(QDate(2024, 12, 1), QTime(14, 5, 9));
    // The start comes on the 12-hour clock, and 02:00:00 pm has to be printed as 14:00:00 to match
    // the end time.
    const QVariantMap progress{{"StartTime", "12-01-2024 02:00:00 pm"},
                               {"incSuccessFileCount", 2},
                               {"succesFileCount", 3},
                               {"restoreSize", 2048},
                               {"failureFileCount", 1}};
    // The number of files considered is the argument 6 and not an entry of the dictionary. Here it
    // equals the 2 files already present, the 3 restored and the 1 that failed.
    EXPECT_EQ(LegacyRestoreProgress::summaryText(progress, 6, end),
              "Start Time: 12-01-2024 14:00:00 \nEnd  Time: 12-01-2024 14:05:09 \n"
              "Files considered for restore: 6 \nFiles already present in the restore location: 2 \n"
              "Files restored now: 3, Size: "
                  + HCUtility::formatedFileSizeAsString(2048) + "\nFiles failed to Restore: 1\n");
    QVariantMap none = progress;
    none.insert("failureFileCount", 0);
    // Without failures the last line is left out altogether; it does not appear with a 0.
    EXPECT_FALSE(LegacyRestoreProgress::summaryText(none, 6, end).contains("failed"));
    // The daemon's start on the 24-hour clock reads as it came, in the end time's style.
    none.insert("StartTime", "12-01-2024 14:00:00");
    EXPECT_TRUE(LegacyRestoreProgress::summaryText(none, 6, end)
                    .startsWith("Start Time: 12-01-2024 14:00:00 \nEnd  Time: 12-01-2024 14:05:09 \n"));

    // 3725 seconds are 3600 + 120 + 5, so 01:02:05. Hours do not roll over into days: 360000 /
    // 3600 gives 100, and the field grows to three digits.
    const struct {
        qint64 seconds;
        const char *text;
    } times[] = {{0, "00:00:00"}, {59, "00:00:59"}, {3725, "01:02:05"}, {360000, "100:00:00"}};
    for (const auto &t : times)
        EXPECT_EQ(LegacyRestoreProgress::elapsedText(t.seconds), t.text);
}

TEST(LegacyRestoreProgressRules, ErrorClasses)
{
    using Kind = LegacyRestoreProgress::ErrorKind;
    // Two different error texts lead to this one message, which replaces the daemon's own wording.
    const QString device = "\nUnable to perform backup operation.\nReason: Failed to get the device information";
    // The empty text and abcde give the general message without a reason, while "disk full" is
    // quoted with a full stop added. A device phrase is found inside a longer text and in another
    // letter case, as in "Error: FAILED TO GET THE DEVICE INFORMATION".
    const struct {
        const char *error;
        Kind kind;
        QString message;
    } cases[] = {
        {"", Kind::Ordinary, "Unable to continue operation."},
        {"abcde", Kind::Ordinary, "Unable to continue operation."},
        {"disk full", Kind::Ordinary, "\nUnable to continue the operation. \nReason: disk full."},
        {"Error: FAILED TO GET THE DEVICE INFORMATION", Kind::Device, device},
        {"Invalid Device ID given", Kind::Device, device},
        {"encryption verification failed", Kind::Encryption,
         "\nUnable to continue the operation. \nReason: encryption verification failed."},
        // The letter case of this one counts.
        {"Encryption Verification Failed", Kind::Ordinary,
         "\nUnable to continue the operation. \nReason: Encryption Verification Failed."},
        {"the Device is Deleted/Removed", Kind::Device,
         "\nUnable to perform restore operation.\nReason: Device is deleted/removed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        const LegacyRestoreProgress::Failure failure = LegacyRestoreProgress::classify(c.error);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.message, c.message);
    }
}

// Reactions to a failure: only the console user's own local start asks for
// the key alert or the device check; a device error ends snapshot browsing.
TEST_F(LegacyProgress, FailureReactions)
{
    // Three messages carry the same error text. The first has a foreign profile and the second is
    // a remote start, so the count stays at 0 until the third, which is the user's own local
    // start.
    Emissions encryption(&view, &RemoteViewController::ShowAlertForEncryptionVerificationRequested);
    view.didreceiveProgressMessage(typed("FailWithError", {{"Profile", "someone-else"},
                                                           {"ErrorString", "encryption verification failed"}}));
    EXPECT_EQ(encryption.count(), 0);
    view.didreceiveProgressMessage(
        typed("FailWithError", own({{"isRemoteStart", true}, {"ErrorString", "encryption verification failed"}})));
    EXPECT_EQ(encryption.count(), 0);
    view.didreceiveProgressMessage(
        typed("FailWithError", own({{"ErrorString", "encryption verification failed"}, {"filesConsideredForBackup", 4}})));
    EXPECT_EQ(encryption.count(), 1);
    // A failure brings its file count as filesConsideredForBackup, a progress message as
    // totalFileCount; both end up in the same field of the view.
    EXPECT_EQ(view.totalFileCount(), 4);

    // A snapshot restore failing for its device leaves snapshot mode.
    ends.clear();
    view.mRestoreButton();
    view.setIsSnapShotForDedup(true);
    view.setIsSnapShotRestoreRunning(true);
    view.setIsTrashSearchRestore(true);
    // This text counts as a device error in lower case too, and the device error is what ends
    // snapshot mode here.
    view.didreceiveProgressMessage(typed("FailWithError", own({{"ErrorString", "invalid device id"}})));
    EXPECT_FALSE(view.isSnapShotForDedup());
    EXPECT_FALSE(view.isSnapShotRestoreRunning());
    // The trash search flag decides which starting view hears of the failure.
    EXPECT_EQ(ends, QStringList{"trash.failure"});
    view.setIsTrashSearchRestore(false);
}

// Each "Elapsedtime" counts again from 0 on one timer, which stops once no
// restore runs.
TEST_F(LegacyProgress, ElapsedTimeHasOneTimer)
{
    view.didreceiveProgressMessage(typed("InProgress"));
    // The timers are counted from outside, as active children of the view with an interval of one
    // second. Others may match as well, so the count is compared with the one taken before the
    // messages.
    const auto activeSecondTimers = [this] {
        int count = 0;
        for (QTimer *timer : view.findChildren<QTimer *>())
            if (timer->isActive() && timer->interval() == 1000)
                ++count;
        return count;
    };
    const int before = activeSecondTimers();
    view.didreceiveProgressMessage(typed("Elapsedtime"));
    view.didreceiveProgressMessage(typed("Elapsedtime"));
    EXPECT_EQ(activeSecondTimers(), before + 1);
    ASSERT_TRUE(waitForCondition([&] { return view.timeElapsedSeconds() > 0; }));
    // The wait ends at the first tick, so the value is exactly 1. A second timer still running, or
    // a count that went on from an older value, would show here.
    EXPECT_EQ(view.timeElapsedSeconds(), 1.0);
    EXPECT_TRUE(progress.mElapsedTime()->text().endsWith("00:00:01")) << progress.mElapsedTime()->text().toStdString();
    view.setIsRestoreRunning(false);
    // The timer need not stop in the setter itself, so its end is waited for.
    ASSERT_TRUE(waitForCondition([&] { return !view.isElapsedTimerRunning(); }));
}

// The summary of a legacy restore, rendered offscreen (scripts/screenshot-restore).
TEST_F(LegacyProgress, SummaryRendersOffscreen)
{
    // The summary takes its end time from the view's clock; a fixed one gives the same text and
    // picture on every run.
    view.setClock([] { return QDateTime(QDate(2024, 12, 1), QTime(14, 5, 9)); });
    view.setIsRestoreRunning(true);
    // The Success message below has no file count, so the 12 files in the summary come from this
    // one.
    view.didreceiveProgressMessage(typed("InProgress", {{"filename", "/a"}, {"totalFileCount", 12}}));
    view.didreceiveProgressMessage(typed("Success", own({{"StartTime", "12-01-2024 02:00:00 pm"},
                                                         {"incSuccessFileCount", 4},
                                                         {"succesFileCount", 7},
                                                         {"restoreSize", 7340032},
                                                         {"failureFileCount", 1}})));
    BackupSummaryPanel *panel = view.mRestoreSummaryPanel();
    ASSERT_TRUE(waitForCondition([&] { return panel->isVisible(); }));
    EXPECT_TRUE(panel->summaryText().startsWith("Start Time: 12-01-2024 14:00:00 \nEnd  Time: 12-01-2024 14:05:09 \n"
                                                "Files considered for restore: 12 \n"));
    const QImage picture = panel->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(keepScreenshot(picture, QStringLiteral("legacy-restore-summary.png")));
    view.CloseClicked();
}
