/*
 * Plays local backup jobs against the view and checks its widgets, its flags and the requests it
 * makes of the rest of the window. A job normally opens with firstMessage(), goes on with
 * deliver(progress(type, data)) and ends with deliver(completion(code, stats)), in that order;
 * some tests leave out or repeat a stage to see what the view rebuilds. What the view sends is
 * read back through sentActions() and settled(), which hand over what has come since the previous
 * read. Tests that loop over cases therefore clear the recorded state before each round.
 */
#include "LocalBackupTestSupport.h"
#include "foundation/system/HCUtilityProcesses.h"

#include "session/SessionValues.h"

#include <QProgressBar>

namespace {

// The percentage is a QVariant because the tests pass it both as a number and as text.
// enumCompleted goes in the outer map, beside the nested "progressData" and not inside it.
QVariantMap progressData(const QVariant &percentage, bool enumCompleted = true)
{
    // The keys must stay spelled as they are, "tansferMode" and "elapsedtime" included: the file
    // label checked later, "Copying /Users/tester/a.txt  (2 KB)", is put together from the mode,
    // the name and the size given here.
    QVariantMap data{{"progressData", QVariantMap{{"percentage", percentage},
                                                  {"estimatedTime", "00:10:00"},
                                                  {"elapsedtime", "00:01:05"},
                                                  {"transferSpeed", "3 out of 9 files"},
                                                  {"filename", "/Users/tester/a.txt"},
                                                  {"filesize", "2 KB"},
                                                  {"tansferMode", "Copying"},
                                                  {"totalFileCount", 9}}}};
    // The key is left out rather than set to false, so a job that is still counting is recognised
    // by its absence.
    if (enumCompleted)
        data.insert("enumCompleted", true);
    return data;
}

} // namespace

// Backup Now, then the daemon's reports of the whole job: after each, the
// running state, the areas shown, the labels, the ring and the mini progress.
TEST_F(LocalBackupTest, AJobFromBackupNowToItsSummary)
{
    view->backupNow();
    // Action 0 is the start. ASSERT ends the test here if it was not sent, since the rest would
    // then describe a job that was never requested.
    ASSERT_EQ(sentActions(), QList<int>{0});
    firstMessage();

    // Type 0 is the start display: the animated indicator stands in for the level bar while there
    // is no figure to show, and Backup Now, the computer name and the online location are switched
    // off for the length of the job.
    deliver(progress(0));
    EXPECT_TRUE(view->mBackupRunning());
    EXPECT_FALSE(view->mOtherClient());
    EXPECT_EQ(view->mProcessStatusLabel()->text(), "Local backup is in progress...");
    EXPECT_TRUE(view->mLevelIndicator()->isHidden());
    EXPECT_FALSE(view->mProgressIndicator()->isHidden());
    EXPECT_TRUE(view->isProgressAnimating());
    EXPECT_FALSE(view->localStartBackupImmdtly()->isEnabled());
    EXPECT_FALSE(mpcNameEnabled);
    EXPECT_FALSE(onlineLocationEnabled);

    // Counting: no percentage yet.
    deliver(progress(1, {{"progressData", QVariantMap{{"percentage", 30}, {"elapsedtime", "00:00:05"}}}}));
    // The report does carry a percentage of 30, but it has no enumCompleted and no type 2 has come
    // yet, so the figure is ignored and just the elapsed time is taken over.
    EXPECT_FALSE(view->shouldDisplayBackupPercentage());
    EXPECT_FALSE(view->mProgressIndicator()->isHidden());
    EXPECT_TRUE(view->mLevelIndicator()->isHidden());
    EXPECT_TRUE(view->mPercentageLabel()->isHidden());
    EXPECT_TRUE(view->customProgressBtn()->isHidden());
    EXPECT_EQ(view->mElapsedTime()->text(), "Elapsed Time: 00:00:05");

    // Type 2 ends the counting and swaps the animated indicator for the level bar. The view
    // remembers this, which is why the type 1 reports in the loop below show their percentages
    // without carrying enumCompleted.
    deliver(progress(2));
    EXPECT_TRUE(view->shouldDisplayBackupPercentage());
    EXPECT_FALSE(view->mLevelIndicator()->isHidden());
    EXPECT_TRUE(view->mProgressIndicator()->isHidden());
    EXPECT_FALSE(view->mEstimatedTime()->isHidden());

    // One percentage report and its display: ring covers both customProgressBtn and
    // mPercentageLabel, level is the value of the bar, and mini is the text of the mini progress,
    // which the label shares.
    struct Step {
        QVariant percentage;
        bool ring;
        int level;
        const char *mini;
    };
    // At 0 the bar and the mini progress already show "0 %" while the ring stays hidden; from 1 on
    // the ring appears too. The "1" given as text must end up as the number 1 on the bar.
    for (const Step &step : {Step{0, false, 0, "0 %"}, Step{"1", true, 1, "1 %"}, Step{45, true, 45, "45 %"}}) {
        SCOPED_TRACE(step.mini);
        deliver(progress(1, progressData(step.percentage, false)));
        EXPECT_FALSE(view->isProgressAnimating());
        EXPECT_EQ(view->mLevelIndicator()->value(), step.level);
        EXPECT_EQ(miniPercentage, step.mini);
        EXPECT_EQ(view->customProgressBtn()->isHidden(), !step.ring);
        EXPECT_EQ(view->mPercentageLabel()->isHidden(), !step.ring);
        if (step.ring) {
            EXPECT_EQ(view->customProgressBtn()->progress(), step.level);
            EXPECT_EQ(view->mPercentageLabel()->text(), step.mini);
        }
    }
    // These labels come from the last report of the loop. The estimated time gets a prefix, while
    // the speed text is shown exactly as the daemon sent it.
    EXPECT_EQ(view->mEstimatedTime()->text(), "Estimated Time: 00:10:00");
    EXPECT_EQ(view->mSpeedTextLabel()->text(), "3 out of 9 files");
    EXPECT_EQ(view->mFilePathLabel()->text(), "Copying /Users/tester/a.txt  (2 KB)");
    EXPECT_EQ(view->totalFileCount(), 9);
    // The flag lives in the session state, not in the view; it is up during the job, and the
    // completion below has to take it down again.
    EXPECT_TRUE(session.state().flags.mBackupOrRestoreOperationIsActive);

    // Types 4 and 5 report a pause and a resume. The view follows them without its own button
    // being pressed, so a pause made elsewhere shows here as well.
    deliver(progress(4));
    EXPECT_TRUE(view->isPaused());
    EXPECT_EQ(view->mPauseButton()->text(), "Resume");
    deliver(progress(5));
    EXPECT_FALSE(view->isPaused());
    EXPECT_EQ(view->mPauseButton()->text(), "Pause");

    // The counts add up: 9 files considered are 2 in sync, 7 copied and 0 failed. The 2 is what
    // the summary later gives as files already present.
    const QVariantMap stats{{"startTime", "07-04-2025 10:15:00 am"}, {"endTime", "07-04-2025 10:42:10"},
                            {"fileCountConsideredForEngine", 9}, {"fileCountSyncForEngine", 2},
                            {"fileCountSuccessForEngine", 7}, {"fileCountFailureForEngine", 0},
                            {"totalBackedUpFileSizeForEngine", 2048}};
    deliver(completion(0, stats));
    // Code 0 undoes what type 0 set up: the progress boxes and the mini progress go, the start box
    // returns, and the controls switched off at the start are usable again.
    EXPECT_FALSE(view->mBackupRunning());
    EXPECT_TRUE(view->LocalbackupViewPath()->isHidden());
    EXPECT_FALSE(view->startBackupView()->isHidden());
    EXPECT_TRUE(view->mBoxFour()->isHidden());
    EXPECT_TRUE(view->localStartBackupImmdtly()->isEnabled());
    EXPECT_TRUE(miniHidden);
    EXPECT_TRUE(mpcNameEnabled);
    EXPECT_TRUE(onlineLocationEnabled);
    EXPECT_FALSE(session.state().flags.mBackupOrRestoreOperationIsActive);
    EXPECT_TRUE(summaryShown());
    EXPECT_TRUE(summaryText().contains("Files already present in your device: 2 \n"));
    // The guide is refreshed once the job is over, and the flag that noted a running job for it is
    // cleared. The job must also leave the daemon's list of running processes.
    EXPECT_TRUE(requests.contains("refreshGuide:1"));
    EXPECT_FALSE(view->isLocalBackupRunningChkForRefreshGuide());
    EXPECT_FALSE(session.daemon().currentProcess().contains("LocalBackupOp"));
}

// Pause, resume and stop send actions 1, 2 and 3; the title turns first.
// The user's stop hides the progress; the scheduler's keeps it.
TEST_F(LocalBackupTest, PauseResumeAndTheTwoStops)
{
    view->backupNow();
    firstMessage();
    deliver(progress(0));
    // Reading the list here also takes the start out of it, so the next check finds 1 and 2 alone.
    ASSERT_EQ(sentActions(), QList<int>{0});

    // pauseLocalBackup() is a toggle: the first call sends 1 and the second sends 2. No report is
    // delivered in between, so the title and isPaused() must change with the call itself.
    view->pauseLocalBackup();
    EXPECT_EQ(view->mPauseButton()->text(), "Resume");
    EXPECT_TRUE(view->isPaused());
    view->pauseLocalBackup();
    EXPECT_EQ(view->mPauseButton()->text(), "Pause");
    EXPECT_FALSE(view->isPaused());
    EXPECT_EQ(sentActions(), (QList<int>{1, 2}));

    // The stop comes while the job is paused, so it also has to clear the paused state; otherwise
    // the button would still read "Resume" during the stop.
    view->pauseLocalBackup();
    view->stopProcess();
    EXPECT_EQ(view->mPauseButton()->text(), "Pause");
    EXPECT_FALSE(view->isPaused());
    EXPECT_EQ(view->mProcessStatusLabel()->text(), "Stopping local backup operation...");
    EXPECT_FALSE(view->LocalbackupViewPath()->isHidden());
    EXPECT_EQ(sentActions(), (QList<int>{1, 3}));

    // The user's stop sends its own 3, although stopProcess() has sent one before, and hides the
    // progress and the ring without waiting for an answer.
    view->stopLocalBackup();
    EXPECT_EQ(sentActions(), QList<int>{3});
    EXPECT_TRUE(view->LocalbackupViewPath()->isHidden());
    EXPECT_TRUE(view->customProgressBtn()->isHidden());
    // Running until the daemon reports the end.
    EXPECT_TRUE(view->mBackupRunning());
    EXPECT_TRUE(traceText().contains("Stop local backup process Call Stack: "));
}

// The schedule's stop: built whole with the schedule's account, never
// "serverType" 3, and not sent without the sign-in details file.
TEST_F(LocalBackupTest, ScheduleStopCarriesTheSchedulesAccount)
{
    // The two rounds give the two permitted values of "serverType": 1 for a deduplicated server
    // and 0 for the other.
    for (const bool dedup : {false, true}) {
        SCOPED_TRACE(dedup);
        HCUtility::setUserTypeWithDedupState(dedup);
        // Both stops are sent for comparison. The first carries the signed-in account, Alice; the
        // second must carry the account it was given, Bob, without changing who is signed in.
        view->stopProcess();
        view->sendScheduleStopForUser("Bob");
        const QList<QVariantMap> sent = settled("clientCoreOperation");
        ASSERT_EQ(sent.size(), 2);
        EXPECT_EQ(sent.at(0).value("data").toMap().value("userName").toString(), "Alice");
        const QVariantMap data = sent.at(1).value("data").toMap();
        EXPECT_EQ(data.value("userName").toString(), "Bob");
        // Just the account name is the schedule's. The profile remains that of the console user,
        // and the action is 3, as for the other stops.
        EXPECT_EQ(data.value("profileName").toString(), HCUtility::currentConsoleUserName());
        EXPECT_EQ(data.value("actionType").toInt(), 3);
        EXPECT_EQ(data.value("operationType").toInt(), 1);
        EXPECT_EQ(data.value("operationDetailedType").toInt(), 8);
        EXPECT_EQ(data.value("operationStartType").toInt(), 0);
        EXPECT_EQ(data.value("serverType").toInt(), dedup ? 1 : 0);
        EXPECT_EQ(data.value("operationData").toMap().value("localBackupDestination").toString(), drive);
    }
    // A legacy account still gets 0 from the schedule's stop.
    HCUtility::setUserTypeWithDedupState(false);
    // The flag belongs to the shared user and not to the view, so it is set back to true before
    // the last check.
    User::sharedUser()->setZarnUser(false);
    view->sendScheduleStopForUser("Bob");
    ASSERT_EQ(settled("clientCoreOperation").size(), 1);
    User::sharedUser()->setZarnUser(true);

    // The sign-in details go last, because the sends above need them. Without the file the stop is
    // dropped and nothing reaches the daemon.
    QFile::remove(file(ApplicationFile::LoginDetailsFilePath));
    view->sendScheduleStopForUser("Bob");
    EXPECT_TRUE(settled("clientCoreOperation").isEmpty());
}

// A job met first at a progress report (started elsewhere or by a
// schedule) rebuilds the start display; plan type 1 puts the Backup tab on
// row 1, which only a user's job selects.
TEST_F(LocalBackupTest, AJobMetFirstInItsProgressRebuildsTheStartDisplay)
{
    // type and enumCompleted make up the report and scheduled goes into the job's first message.
    // spinner says which indicator must show, with the level bar as its opposite, and tabRequests
    // lists the expected requests to the tab list.
    struct Case {
        const char *name;
        int type;
        bool enumCompleted;
        bool scheduled;
        bool planOne;
        bool spinner;
        QStringList tabRequests;
    };
    // Type 1 without enumCompleted means still counting, so the spinner shows; with it, or with
    // type 2, the bar shows at once. Under plan type 1 both jobs ask for backup type 1, but the
    // scheduled one must not pull the user to another row.
    const QList<Case> cases{
        {"type 1 counting", 1, false, false, false, true, {}},
        {"type 1 counted", 1, true, false, false, false, {}},
        {"type 2", 2, false, false, false, false, {}},
        {"plan 1, a user's job", 1, true, false, true, false, {"selectRow:1", "changeBackupType:1"}},
        {"plan 1, a scheduled job", 1, true, true, true, false, {"changeBackupType:1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reset makes the view forget the previous case, so that the job is met anew without a
        // type 0 report. Requests are cleared after it, which keeps those of the reset itself out
        // of the comparison.
        view->resetView();
        requests.clear();
        selectedRow = 0;
        localPaneOnScreen = false;
        HCUtility::setTabViewPlanType(c.planOne ? 1 : 0);
        firstMessage(c.scheduled);
        QVariantMap data = progressData(45, c.enumCompleted);
        // With the figures taken out, the start display has to come from the type and
        // enumCompleted alone. For an uncounted case the map is then empty.
        data.remove("progressData");
        deliver(progress(c.type, data));
        EXPECT_TRUE(view->mBackupRunning());
        EXPECT_FALSE(view->mOtherClient());
        EXPECT_EQ(view->mProgressIndicator()->isHidden(), !c.spinner);
        EXPECT_EQ(view->mLevelIndicator()->isHidden(), c.spinner);
        EXPECT_FALSE(view->LocalbackupViewPath()->isHidden());
        // The selectRow entries are put first whatever order the requests came in, and the table
        // above lists them the same way.
        EXPECT_EQ(requestsNamed("selectRow") + requestsNamed("changeBackupType"), c.tabRequests);
    }
    // The plan type is not part of the view, so resetView() would not bring it back.
    HCUtility::setTabViewPlanType(0);
}

// Retrying and unknown types change nothing and are traced; unknown
// completions too, but the job leaves the running list.
TEST_F(LocalBackupTest, UnknownReportsAreTracedAndChangeNothing)
{
    firstMessage();
    deliver(progress(0));
    for (int type : {3, -1, 9}) {
        deliver(progress(type));
        EXPECT_TRUE(traceText().contains(QString("ProgressIssue Couldn't recognize progressType %1").arg(type)));
    }
    // Three unrecognised reports later, the display set up by type 0 still stands.
    EXPECT_TRUE(view->mBackupRunning());
    EXPECT_FALSE(view->LocalbackupViewPath()->isHidden());
    deliver(completion(7));
    EXPECT_TRUE(traceText().contains("ProgressIssue Couldn't recognize completionCode 7"));
    // An unknown code does not make the view idle, so the job still counts as running here, while
    // its entry in the daemon's list is removed whatever the code.
    EXPECT_TRUE(view->mBackupRunning());
    EXPECT_FALSE(session.daemon().currentProcess().contains("LocalBackupOp"));
}

// Completions: the summary only for this profile's job when asked for; a
// set change cancels silently; an encryption failure raises the key alert.
// A skipped summary never hides the next job's.
TEST_F(LocalBackupTest, CompletionsDecideTheSummary)
{
    const QVariantMap stats{{"fileCountConsideredForEngine", 3}, {"fileCountSuccessForEngine", 3}};
    // summary and encryptionAlert are the two visible outcomes of a completion; both are false
    // where the job must end silently.
    struct Case {
        const char *name;
        QVariantMap message;
        bool summary;
        bool encryptionAlert;
    };
    // The set-change mark is added at the top level of a cancelled completion, code 2. The two
    // variants after it change one thing each, the profile or the wish for a summary, to show that
    // the mark is also cleared when another rule already hides the summary.
    QVariantMap setChange = completion(2, stats);
    setChange.insert("IsBackupSetChange", true);
    QVariantMap setChangeOfAnotherProfile = completion(2, stats, true, "someone");
    setChangeOfAnotherProfile.insert("IsBackupSetChange", true);
    QVariantMap setChangeWithoutSummary = completion(2, stats, false);
    setChangeWithoutSummary.insert("IsBackupSetChange", true);
    // An encryption failure has the same code 1 as a plain failure. Its "errorString" makes the
    // difference: the alert appears in place of the summary.
    const QList<Case> cases{
        {"success", completion(0, stats), true, false},
        {"failure", completion(1, stats), true, false},
        {"cancelled", completion(2, stats), true, false},
        {"cancelled for a set change", setChange, false, false},
        {"set change of another profile", setChangeOfAnotherProfile, false, false},
        {"set change without a summary asked for", setChangeWithoutSummary, false, false},
        {"another profile", completion(0, stats, true, "someone"), false, false},
        {"summary not asked for", completion(0, stats, false), false, false},
        {"encryption failure", completion(1, {{"errorString", "encryption verification failed"}}), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A summary left open by the previous case would pass for this one's, and so would an old
        // alert request; both go before the job starts.
        closeSummary();
        requests.clear();
        firstMessage();
        deliver(progress(0));
        deliver(c.message);
        // The view returns to idle in all these cases, even for a job of another profile. What
        // differs is what the user is told.
        EXPECT_FALSE(view->mBackupRunning());
        EXPECT_TRUE(view->LocalbackupViewPath()->isHidden());
        EXPECT_EQ(summaryShown(), c.summary);
        EXPECT_EQ(requests.contains("encryptionAlert"), c.encryptionAlert);
        // If the mark survived its own completion, the next job's summary would be suppressed. The
        // plain successful job below tests the same thing from the outside.
        EXPECT_FALSE(view->isBackupSetChange());

        // The next job's summary shows whatever this one did.
        closeSummary();
        firstMessage();
        deliver(progress(0));
        deliver(completion(0, stats));
        EXPECT_TRUE(summaryShown());
    }
}

// The set-change flag of one path does not hide the other path's summary.
TEST_F(LocalBackupTest, ASkippedLegacySummaryDoesNotHideTheNextOne)
{
    // This path names the job by its type and passes a list of a map and a result word, "Cancel"
    // or "Success", where the other path uses completion codes.
    view->setProgressValueWithJobType("SchLocalBackup");
    view->setMInteractiveOperation(false);
    view->didreceiveProgressMessage({QVariantMap{{"IsBackupSetChange", true}, {"Profile", HCUtility::currentConsoleUserName()}}, "Cancel"});
    EXPECT_FALSE(summaryShown());
    // The scheduled job had turned this off; its end must turn it on again, ready for a job the
    // user starts.
    EXPECT_TRUE(view->mInteractiveOperation());

    // This message has no "IsBackupSetChange", so a summary that stays away could only be the
    // effect of the cancelled job before it.
    view->setProgressValueWithJobType("IntLocalBackup");
    view->didreceiveProgressMessage({QVariantMap{{"Profile", HCUtility::currentConsoleUserName()}, {"StartTime", "x"}}, "Success"});
    EXPECT_TRUE(summaryShown());
}

// After a job: the used space in 40 s; the restore view lists its drive
// again after 20 s (deduplicated servers) or 40 s, never while it shows
// the online account.
TEST_F(LocalBackupTest, AfterAJobTheRestoreViewIsRefreshedLater)
{
    // delays are the waits requested after the job, in milliseconds and in order: the used space
    // first, then the restore view if it is to be listed again. refresh is the exact request
    // expected, empty for none.
    struct Case {
        const char *name;
        bool onlineAccount;
        bool dedup;
        QList<int> delays;
        QString refresh;
    };
    const QList<Case> cases{
        {"online account shown", true, false, {40000}, ""},
        {"drive shown", false, false, {40000, 40000}, "remoteRefresh"},
        {"drive shown, deduplicated server", false, true, {40000, 20000}, "remoteRefresh:text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        restoreShowsOnlineAccount = c.onlineAccount;
        HCUtility::setUserTypeWithDedupState(c.dedup);
        User::sharedUser()->setZarnUser(true);
        // Only the delays requested by this completion may remain for the comparison, so the list
        // is emptied before the job.
        session.requestedDelays.clear();
        requests.clear();
        firstMessage();
        deliver(progress(0));
        // No summary is asked for, as this test is about the delayed work alone.
        deliver(completion(0, {}, false));
        EXPECT_EQ(session.requestedDelays, c.delays);
        // With an empty refresh the condition holds at once; otherwise the request arrives later
        // and has to be waited for before it is counted. The count of 1 also rules out a second
        // listing.
        ASSERT_TRUE(waitForCondition([&] { return c.refresh.isEmpty() || requests.contains(c.refresh); }));
        EXPECT_EQ(requestsNamed("remoteRefresh").size(), c.refresh.isEmpty() ? 0 : 1);
    }
}

// The reset after sign-in and a lost link: idle, and Backup Now stays off
// for an account that was signed out.
TEST_F(LocalBackupTest, ResetViewFollowsTheDisconnectFile)
{
    firstMessage();
    deliver(progress(0));
    // The path depends on the account name, so the file speaks for one account. Its folder is made
    // first, because QFile does not create missing folders.
    const QString path = SessionValues::keyPath("DisconnectFilePath", User::sharedUser()->UserName());
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Just the content "1" keeps Backup Now off; "0" and an empty file leave it on. Opening with
    // WriteOnly truncates the file, so nothing of the previous round remains.
    for (const QByteArray &content : {QByteArray("1"), QByteArray("0"), QByteArray()}) {
        SCOPED_TRACE(content.toStdString());
        QFile marker(path);
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write(content);
        marker.close();
        view->resetView();
        EXPECT_FALSE(view->mBackupRunning());
        EXPECT_TRUE(view->mInteractiveOperation());
        EXPECT_TRUE(view->LocalbackupViewPath()->isHidden());
        EXPECT_EQ(view->localStartBackupImmdtly()->isEnabled(), content != "1");
    }
}

// A request that never reached the daemon: a start goes back to idle, a
// pause or resume puts the button back, a stop shows the progress again;
// each says so.
TEST_F(LocalBackupTest, ARequestNotSentPutsTheViewBack)
{
    // The test makes this connection itself; through it the view learns that a request was not
    // sent.
    QObject::connect(&session.daemon(), &DaemonClient::coreOperationNotSent, view,
            &LocalBackupViewController::didFailToSendCoreOperation);
    // Taking the sign-in details away is how the test makes a send fail.
    QFile::remove(file(ApplicationFile::LoginDetailsFilePath));
    view->backupNow();
    EXPECT_TRUE(view->LocalbackupViewPath()->isHidden());
    ASSERT_EQ(session.clicks.asked.size(), 1);
    EXPECT_TRUE(session.clicks.asked.last().message.startsWith("The local backup could not be started."));

    // The file is back while the job starts and goes again once it runs, so that the pause and the
    // stop are what fail.
    writeLoginDetails();
    firstMessage();
    deliver(progress(0));
    QFile::remove(file(ApplicationFile::LoginDetailsFilePath));
    // The title turns to "Resume" before the send is known to have failed, so the failure has to
    // turn it back along with the paused state.
    view->pauseLocalBackup();
    EXPECT_EQ(view->mPauseButton()->text(), "Pause");
    EXPECT_FALSE(view->isPaused());
    EXPECT_TRUE(session.clicks.asked.last().message.startsWith("The local backup could not be paused."));

    // A user's stop hides the progress at once. As the job goes on, the failure must bring back
    // both the box and its usual text.
    view->stopLocalBackup();
    EXPECT_FALSE(view->LocalbackupViewPath()->isHidden());
    EXPECT_EQ(view->mProcessStatusLabel()->text(), "Local backup is in progress...");
    EXPECT_TRUE(session.clicks.asked.last().message.startsWith("The local backup could not be stopped."));
    // None of the three requests may have slipped through to the daemon.
    EXPECT_TRUE(sentActions().isEmpty());
}

// The tab list's calls: the mini progress takes over when the user leaves
// the pane, the ring opens it again, and sign-out collapses it.
TEST_F(LocalBackupTest, TabListCallsMoveTheProgress)
{
    firstMessage();
    deliver(progress(0));
    // The mark is set by hand to show that leaving the pane, false, keeps it and that coming back,
    // true, clears it.
    view->setIsCustomBtnTap(true);
    view->hideAndShowProgressBar(false);
    EXPECT_TRUE(view->isCustomBtnTap());
    EXPECT_TRUE(view->LocalbackupViewPath()->isHidden());
    EXPECT_TRUE(view->mBoxFour()->isHidden());
    EXPECT_FALSE(miniHidden);
    view->hideAndShowProgressBar(true);
    EXPECT_FALSE(view->isCustomBtnTap());

    // A press on the ring sets the mark again and swaps the mini progress for the full boxes.
    view->customProgressBtnAction();
    EXPECT_TRUE(view->isCustomBtnTap());
    EXPECT_FALSE(view->LocalbackupViewPath()->isHidden());
    EXPECT_FALSE(view->mBoxFour()->isHidden());
    EXPECT_TRUE(miniHidden);

    view->selectLocalBackupStateCell(1);
    EXPECT_EQ(view->localBackupStateButton()->checkedId(), 1);
    view->selectLocalBackupStateCell(0);
    EXPECT_EQ(view->localBackupStateButton()->checkedId(), 0);

    // Sign-out brings the start box back although no completion has been delivered for the job.
    view->collapseProgressBox();
    EXPECT_TRUE(view->LocalbackupViewPath()->isHidden());
    EXPECT_TRUE(view->mBoxFour()->isHidden());
    EXPECT_FALSE(view->startBackupView()->isHidden());

    // Here true hides and false shows, the reverse of hideAndShowProgressBar() above, where false
    // hides the boxes.
    view->hideAndShowVisualHelp(false);
    for (QWidget *help : view->visualHelps())
        EXPECT_FALSE(help->isHidden());
    view->hideAndShowVisualHelp(true);
    for (QWidget *help : view->visualHelps())
        EXPECT_TRUE(help->isHidden());
}
