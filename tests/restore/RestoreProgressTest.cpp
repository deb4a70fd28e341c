#include "RestoreRequestsFixture.h"
#include "WindowFit.h"

#include <QProgressBar>

// A restore's progress end to end, the summary, pause, resume and stops.

TEST_F(RestoreRequests, ProgressStepsMoveTheViewAndThePanel)
{
    // Enabled by hand first, so the check below shows that the start message disables the button
    // rather than finding it disabled already.
    view.mRestoreButton()->setEnabled(true);
    deliver(progressMessage(0));
    EXPECT_TRUE(view.isRestoreRunning());
    EXPECT_FALSE(view.mRestoreButton()->isEnabled());
    EXPECT_EQ(mini, "0 %");
    EXPECT_FALSE(view.shouldDisplayRestorePercentage());

    // Before the file list is complete no percentage shows.
    const QVariantMap data{{"progressData", QVariantMap{{"elapsedtime", "00:00:05"},
                                                        {"percentage", "40"},
                                                        {"estimatedTime", "00:01:00"},
                                                        {"transferSpeed", "1 MB/s"},
                                                        {"filename", "Docs/a.txt"},
                                                        {"tansferMode", "Sync"},
                                                        {"filesize", "10 KB"},
                                                        {"totalFileCount", 12}}}};
    // The map already carries 40 percent, but no type 2 message has come, so the short text stays
    // at "0 %". The file name and total count are taken over at once; the path gets a leading " /"
    // and the size follows in parentheses.
    deliver(progressMessage(1, data));
    EXPECT_EQ(mini, "0 %");
    EXPECT_EQ(progress.mFilePath()->text(), " /Docs/a.txt  (10 KB)");
    EXPECT_EQ(view.mTotalFileCount(), 12);
    // A file the daemon gives no size for shows no empty parentheses.
    QVariantMap unsized = data.value("progressData").toMap();
    // The copy is changed, so data keeps its size for the later messages. The new file name shows
    // that the label was written again and is not left from the message before.
    unsized.remove("filesize");
    unsized.insert("filename", "Docs/b.txt");
    deliver(progressMessage(1, {{"progressData", unsized}}));
    EXPECT_EQ(progress.mFilePath()->text(), " /Docs/b.txt");
    // The size is not known yet: the bar is busy and says so.
    QProgressBar *bar = progress.mHorizontalProgressIndicator();
    // QProgressBar draws its busy animation when minimum and maximum are both 0, so the maximum is
    // what tells the busy bar from the counting one.
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(progress.mPercentageText()->text(), "Preparing file list...");
    deliver(progressMessage(2));
    EXPECT_TRUE(view.shouldDisplayRestorePercentage());
    // The same map as before the type 2 message. Only that message lies between, so it alone
    // accounts for "40 %" replacing "0 %" and for the range of 100.
    deliver(progressMessage(1, data));
    EXPECT_EQ(mini, "40 %");
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 40);
    EXPECT_EQ(progress.mPercentageText()->text(), "40 %");
    // A percentage of 0 leaves no word of the busy bar behind.
    deliver(progressMessage(0));
    // Sent before type 2 so that the bar goes through its busy phase again; without that the empty
    // text checked below would prove nothing about leftover words.
    deliver(progressMessage(1, data));
    deliver(progressMessage(2));
    QVariantMap none = data.value("progressData").toMap();
    none.insert("percentage", "0");
    deliver(progressMessage(1, {{"progressData", none}}));
    // A known 0 percent is not the same as an unknown one: the range is 100, not the busy 0, while
    // the label is empty instead of reading "0 %".
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(progress.mPercentageText()->text(), "");
    EXPECT_EQ(progress.mProceesStatus()->text(), "Restore progress");
    deliver(progressMessage(3));
    EXPECT_EQ(progress.mFilePath()->text(), "Retrying...");
    // Paused and resumed leave everything as it was.
    for (int type : {4, 5})
        deliver(progressMessage(type));
    // The text still comes from the type 3 message, so a handler that rewrote the label on type 4
    // or 5 would fail here.
    EXPECT_EQ(progress.mFilePath()->text(), "Retrying...");
    EXPECT_TRUE(view.isRestoreRunning());
}

// Statuses 0, 1 and 2 each end the run with their own panel text. Status 9 stands for one outside
// that set: it leaves the view running with its button disabled, yet the job still leaves the
// daemon's running list.
TEST_F(RestoreRequests, CompletionStatusesReturnToIdleAndRemoveTheJob)
{
    struct Case {
        int status;
        // Null for a status with no expected panel text; the panel, progress view and short text
        // checks are then skipped.
        const char *panelStatus;
        // Expected outcome for three things together: running flag cleared, button enabled again
        // and snapshot flag cleared.
        bool idle;
    } cases[] = {
        {0, "Restore completed successfully", true},
        {1, "Restore failed", true},
        {2, "Restore cancelled", true},
        {9, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // Filled again in each round, because the completion below is expected to empty the list
        // and an already empty one would pass unnoticed.
        session.daemon().setCurrentProcess({"OnlineRestoreOp"});
        deliver(progressMessage(0));
        // Raised after the start message, so that the completion has a snapshot flag to clear;
        // status 9 must leave it raised.
        view.setIsSnapShotRestoreRunning(true);
        deliver(progressMessage(6, {{"completionStatus", c.status}, {"shouldShowDisplaySummary", false}}));
        EXPECT_EQ(!view.isRestoreRunning(), c.idle);
        EXPECT_EQ(view.mRestoreButton()->isEnabled(), c.idle);
        EXPECT_EQ(!view.isSnapShotRestoreRunning(), c.idle);
        if (c.panelStatus) {
            EXPECT_EQ(progress.mProceesStatus()->text(), c.panelStatus);
            EXPECT_FALSE(view.isProgressViewShown());
            EXPECT_EQ(mini, "0 %");
        }
        // Every completion takes the job off the running list.
        EXPECT_TRUE(session.daemon().currentProcess().isEmpty());
        // Status 9 leaves the running flag set, so it is cleared by hand whichever way the round
        // ended.
        view.setIsRestoreRunning(false);
    }
}

// The alert is tied to the error text, not to the failed status: three failures are delivered, and
// only the one naming the encryption verification raises the count, which stays at 1 to the end.
TEST_F(RestoreRequests, FailureSaysWhyAndAsksForTheDeviceCheckOrTheKeyAlert)
{
    Emissions encryption(&view, &RemoteViewController::ShowAlertForEncryptionVerificationRequested);
    deliver(progressMessage(0));
    deliver(progressMessage(6, {{"completionStatus", 1}, {"errorString", "ENCRYPTION VERIFICATION FAILED"}}));
    EXPECT_EQ(encryption.count(), 1);
    EXPECT_EQ(view.mOutputLabel()->text(), "ENCRYPTION VERIFICATION FAILED");
    deliver(progressMessage(0));
    // With no errorString in the message the label falls back to a fixed sentence, so a failure
    // does not end without words.
    deliver(progressMessage(6, {{"completionStatus", 1}}));
    EXPECT_EQ(view.mOutputLabel()->text(), "Restore failed.");
    // Another profile's failure shows nothing here.
    view.DisplayMessage(QString());
    // The label was emptied just before, so text found at the end could only come from this
    // message. "disk full" would show if the profile were ignored.
    QVariantMap other = progressMessage(6, {{"completionStatus", 1}, {"errorString", "disk full"}});
    // insert replaces the value for an existing key, so the current user's name set by
    // progressMessage is gone from this copy.
    other.insert("profileName", "someone-else");
    deliver(progressMessage(0));
    deliver(other);
    EXPECT_TRUE(view.mOutputLabel()->text().isEmpty());
    EXPECT_EQ(encryption.count(), 1);
}

// Each case pairs another starting view with another outcome: status 0 is heard as success, 1 as
// failure and 2 as cancel. Three rounds thus touch the three views and the three words, but not
// each combination of them.
TEST_F(RestoreRequests, TheStartingViewHearsTheEnd)
{
    const struct {
        // Pointer to the setter that marks which view started the restore, so one loop body can
        // serve the three origins.
        void (RemoteViewController::*origin)(bool);
        int status;
        const char *heard;
    } cases[] = {
        {&RemoteViewController::setIsSearchRestore, 0, "search.success"},
        {&RemoteViewController::setIsTrashSearchRestore, 1, "trash.failure"},
        {&RemoteViewController::setIsTrashTreeViewRestoreRunning, 2, "dedupTrash.cancel"},
    };
    for (const auto &c : cases) {
        ends.clear();
        deliver(progressMessage(0));
        (view.*c.origin)(true);
        // The origin flag was raised after the start message and before this one; the end is
        // routed by the flag as it stands when the completion arrives.
        deliver(progressMessage(6, {{"completionStatus", c.status}}));
        // Compares the whole list, so a second view hearing the same end, or one view hearing it
        // twice, fails as well.
        EXPECT_EQ(ends, QStringList{c.heard});
        view.setIsTrashTreeViewRestoreRunning(false);
    }
}

// The first message of a restore this view did not start sets it up.
TEST_F(RestoreRequests, FirstMessageOfAnotherClientsRestoreSetsTheViewUp)
{
    // Must be raised before the first message, since handling that message is what sets the view
    // up and drops the flag again.
    view.setMOtherClient(true);
    // Neither type 0 nor type 2 is sent here. The running state comes from this progress message
    // itself and enumCompleted takes the place of type 2, which is why 55 percent shows at once.
    deliver(progressMessage(1, {{"enumCompleted", true}, {"progressData", QVariantMap{{"percentage", "55"}}}}));
    EXPECT_TRUE(view.isRestoreRunning());
    EXPECT_FALSE(view.mOtherClient());
    EXPECT_TRUE(view.shouldDisplayRestorePercentage());
    EXPECT_EQ(mini, "55 %");
    EXPECT_FALSE(view.mRestoreButton()->isEnabled());
}

// Three successful ends differ only in profile and in the summary wish. The two that must stay
// silent come first, because a summary opened by the accepted one would still be visible and spoil
// their checks.
TEST_F(RestoreRequests, SummaryOnlyForThisProfileWhenAsked)
{
    const QVariantMap stats{{"startTime", "01-01-2026 09:00:00"}, {"endTime", "01-01-2026 09:05:00"},
                            {"fileCountSuccessForEngine", 3}};
    QVariantMap other = progressMessage(6, {{"completionStatus", 0}, {"shouldShowDisplaySummary", true}, {"statsData", stats}});
    other.insert("profileName", "someone-else");
    deliver(progressMessage(0));
    deliver(other);
    EXPECT_FALSE(view.mRestoreSummaryPanel()->isVisible());
    deliver(progressMessage(0));
    deliver(progressMessage(6, {{"completionStatus", 0}, {"shouldShowDisplaySummary", false}, {"statsData", stats}}));
    EXPECT_FALSE(view.mRestoreSummaryPanel()->isVisible());
    deliver(progressMessage(0));
    deliver(progressMessage(6, {{"completionStatus", 0}, {"shouldShowDisplaySummary", true}, {"statsData", stats}}));
    EXPECT_TRUE(view.mRestoreSummaryPanel()->isVisible());
    EXPECT_TRUE(view.mRestoreSummaryPanel()->summaryText().startsWith("Start Time: 01-01-2026 09:00:00 \n"));
    // isVisibleTo asks whether the button would show whenever the panel does, so it looks at the
    // button's own hidden state up to the panel.
    EXPECT_TRUE(view.mRestoreSummaryPanel()->LocateButton()->isVisibleTo(view.mRestoreSummaryPanel()));
    EXPECT_EQ(view.mRestoreSummaryPanel()->windowTitle(), QStringLiteral("Restore Summary"));
}

// Needs no fixture: summaryText is called on the class and works from the statistics map alone, so
// plain maps are enough to pin its wording.
TEST(RestoreSummaryText, LinesFollowTheStatistics)
{
    const QVariantMap base{{"startTime", "Mon 10:00"},
                           {"endTime", "Mon 10:05"},
                           {"fileCountConsideredForEngine", 5},
                           {"fileCountSyncForEngine", 1},
                           {"fileCountSuccessForEngine", 4},
                           {"totalBackedUpFileSizeForEngine", 0}};
    // The start time is expected in capitals, "Mon" becoming "MON", while the end time stays as
    // given. The text stops after "Size: ", which leaves the formatting of the size itself
    // unpinned.
    const QString head = "Start Time: MON 10:00 \nEnd  Time: Mon 10:05 \n\nFiles considered for restore: 5 \n"
                         "Files already present in the restore location: 1 \nFiles restored now: 4, Size: ";
    // Works on a copy of the base map. insert replaces equal keys and adds new ones, so each case
    // states only what differs.
    auto with = [&base](const QVariantMap &more) {
        QVariantMap m = base;
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            m.insert(it.key(), it.value());
        return m;
    };
    // Only the end of the text varies: a failure count adds a line, and an error text follows a
    // blank line whether or not it brings its own leading line break.
    const struct {
        QVariantMap stats;
        QString tail;
    } cases[] = {
        {base, "\n"},
        {with({{"fileCountFailureForEngine", 2}}), "\nFiles failed to restore: 2"},
        {with({{"errorString", "disk full"}}), "\n\ndisk full"},
        {with({{"errorString", "\ndisk full"}}), "\n\ndisk full"},
    };
    for (const auto &c : cases) {
        const QString text = RestoreProgressState::summaryText(c.stats);
        // Head and tail are matched separately, so what lies between them, the formatted size, may
        // change without breaking these cases.
        EXPECT_TRUE(text.startsWith(head)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(c.tail)) << text.toStdString();
    }
}

// A drag-out leaves the drop folder as the next place to open. The first click on Locate uses it
// up, and the second falls back to the destination the fixture set, /restore/here.
TEST_F(RestoreRequests, LocateOpensTheDropFolderOnceThenTheDestination)
{
    server.setReplies(QStringLiteral("/sc/zarn/browseFolder"), {WebServiceStandIn::Reply::ok(restRows({"a.txt"}))});
    Emissions ended(&view, &RemoteViewController::listingEnded);
    view.initializers();
    // The node handed to the drag-out is looked up in the tree's table, which is filled from this
    // listing, so the wait has to come first.
    ASSERT_TRUE(waitForListings(ended, 1));
    // A trusted answer lets the drag-out go ahead without asking for a code.
    server.setReply(kCheck, WebServiceStandIn::Reply::ok(trusted(true)));
    view.restoreFileFrom({view.treeViewController()->mMapTable().value("a.txt")}, "/drop/folder");
    view.LocateClicked();
    view.LocateClicked();
    EXPECT_EQ(session.openedPages, (QList<QUrl>{QUrl::fromLocalFile("/drop/folder"), QUrl::fromLocalFile("/restore/here")}));
}

// Follows a version restore from start to end. The map's versionRestoreType of 1 makes the fixture
// hand these messages to the view's version handler instead of the ordinary one.
TEST_F(RestoreRequests, VersionProgressAndItsViewButton)
{
    // These are the button texts used to answer message boxes. Choosing View after the finished
    // restore is what leads to the opened folder checked below.
    session.clicks.otherwise = {QStringLiteral("View"), QStringLiteral("OK")};
    // Builds a message of kind 6 instead of the default 2, with the profile as a parameter so that
    // a foreign one can be tried.
    auto version = [](int type, const QVariantMap &data, const QString &profile) {
        QVariantMap m = progressMessage(type, data, 6);
        m.insert("profileName", profile);
        return m;
    };
    const QVariantMap data{{"versionRestoreType", 1}, {"restoreLocation", "/versions/here"}, {"operationDetailedType", 6}};
    // Copies data before adding the status, so the shared map stays free of a completionStatus for
    // the messages that are not ends.
    auto withStatus = [&data](int status) {
        QVariantMap d = data;
        d.insert("completionStatus", status);
        return d;
    };
    const QString me = HCUtility::currentConsoleUserName();
    deliver(version(0, data, me));
    EXPECT_TRUE(view.isRestoreRunning());
    EXPECT_EQ(mini, "0 %");
    QVariantMap progressData = data;
    progressData.insert("progressData", QVariantMap{{"percentage", "30"}, {"FileVersionRestore", 1}});
    // No type 2 message has been delivered yet and 30 percent shows all the same; the version path
    // does not hold percentages back as the ordinary restore does.
    deliver(version(1, progressData, me));
    EXPECT_EQ(mini, "30 %");
    deliver(version(2, data, me));
    // Two names are listed so that the end must clear both of them; the list is expected to be
    // empty afterwards.
    session.daemon().setCurrentProcess({"ERestoreVersionOp", "IntRestore"});
    deliver(version(6, withStatus(0), me));
    EXPECT_FALSE(view.isRestoreRunning());
    EXPECT_EQ(session.openedPages, QList<QUrl>{QUrl::fromLocalFile("/versions/here")});
    EXPECT_TRUE(session.daemon().currentProcess().isEmpty());
    // Another profile's, or a failed one: no question.
    const int asked = int(session.clicks.messages().size());
    deliver(version(6, withStatus(0), "someone-else"));
    deliver(version(6, withStatus(1), me));
    deliver(version(9, data, me));
    EXPECT_EQ(session.clicks.messages().size(), asked);
}

// Pause and resume travel as BackupRestore messages, while a stop is a core operation with
// actionType 3. The kind of the stop depends on whether a drive or a snapshot restore is running.
TEST_F(RestoreRequests, PauseResumeAndStops)
{
    view.pauseProcess(&progress);
    view.resumeProcess(&progress);
    QList<QVariantMap> messages;
    bool arrived = false;
    // The fixture's sent cannot be used here, because it keeps only clientCoreOperation messages.
    // The marker is sent behind the two requests, so they have arrived once it is seen.
    for (const QVariantMap &m : daemon.settledMessages(
             [this](const QVariantMap &marker) { session.daemon().sendDataTag(marker, 0); }, &arrived)) {
        if (m.value("type") == "BackupRestore")
            messages << m.value("data").toMap();
    }
    // Fatal on purpose: the lines below index the list and must not run on a shorter one.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0],
              (QVariantMap{{"Profile", HCUtility::currentConsoleUserName()}, {"mpcName", session.mpcName()},
                           {"UserName", User::sharedUser()->UserName()}, {"JobType", "IntRestore"},
                           {"State", "Pause"}, {"isLocalRestore", false}, {"isWifiRestore", false}}));
    EXPECT_EQ(messages[1].value("State"), "Resume");

    // Idle: a stop sends nothing, except on a thin client.
    view.stopProcess();
    EXPECT_TRUE(sent().isEmpty());
    // Inputs first, expected numbers after. A plain restore stops as type 2 kind 2, a drive
    // restore as type 3 kind 10, and a snapshot restore as type 2 kind 5.
    const struct {
        bool drive;
        bool snapshotRunning;
        int type;
        int kind;
    } cases[] = {{false, false, 2, 2}, {true, false, 3, 10}, {false, true, 2, 5}};
    // QComboBox selects the first item added to an empty box, so the drive case has a current
    // drive.
    view.selectLocalRestoreDevicePopup()->addItem(QStringLiteral("Drive"));
    for (const auto &c : cases) {
        HCUtility::setUserTypeWithDedupState(c.snapshotRunning);
        view.setMIsLocalDiskRestore(c.drive);
        view.setIsSnapShotRestoreRunning(c.snapshotRunning);
        // Raised again in each round, since the stop clears it and an idle view would send
        // nothing.
        view.setIsRestoreRunning(true);
        view.stopProcess();
        EXPECT_FALSE(view.isRestoreRunning());
        EXPECT_EQ(progress.mProceesStatus()->text(), "Stopping restore operation...");
        const QList<QVariantMap> stops = sent();
        ASSERT_EQ(stops.size(), 1);
        EXPECT_EQ(stops[0].value("actionType").toInt(), 3);
        EXPECT_EQ(stops[0].value("operationType").toInt(), c.type);
        EXPECT_EQ(stops[0].value("operationDetailedType").toInt(), c.kind);
        // The snapshot's end date belongs to the snapshot stop alone; the plain and drive stops
        // must not carry the key.
        EXPECT_EQ(stops[0].value("operationData").toMap().contains("snapShotEndDate"), c.snapshotRunning);
    }
    HCUtility::setUserTypeWithDedupState(false);
    view.setMIsLocalDiskRestore(false);
    // The view is idle here, as the last round's stop cleared the running flag. The one operation
    // counted below therefore comes from the thin client rule and not from a running restore.
    session.state().flags.isThinClient = true;
    view.stopProcess();
    session.state().flags.isThinClient = false;
    EXPECT_EQ(sent().size(), 1);
}

// The same stop is sent for both account kinds and differs only in serverType, 1 with dedup and 0
// without. Without the sign-in file that the fixture wrote, the call sends nothing.
TEST_F(RestoreRequests, ScheduledStopGoesWholeOrIsDroppedWithoutTheSignInFile)
{
    for (bool dedup : {false, true}) {
        HCUtility::setUserTypeWithDedupState(dedup);
        view.sendScheduleStopForUser(QStringLiteral("bob"));
        const QList<QVariantMap> stops = sent();
        ASSERT_EQ(stops.size(), 1);
        // Compares the full map, so an added or missing key fails too. operationData is present
        // but empty, and "bob" goes into userName while profileName remains the console user.
        EXPECT_EQ(stops[0], (QVariantMap{{"operationType", 2}, {"operationDetailedType", 2}, {"actionType", 3},
                                         {"operationData", QVariantMap()},
                                         {"profileName", HCUtility::currentConsoleUserName()},
                                         {"userName", "bob"}, {"operationStartType", 0}, {"serverType", dedup ? 1 : 0}}));
    }
    QFile::remove(OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LoginDetailsFilePath));
    view.sendScheduleStopForUser(QStringLiteral("bob"));
    EXPECT_TRUE(sent().isEmpty());
}

TEST(RestoreCellName, RefusedCharactersKeepThePreviousName)
{
    for (const char *name : {"a:b", "a/b", "a\\b", "a*b", "a<b", "a>b", "a|b"})
        EXPECT_EQ(RemoteViewController::cellNameAfterEdit(name, "old"), "old") << name;
    EXPECT_EQ(RemoteViewController::cellNameAfterEdit("plain name.txt", "old"), "plain name.txt");
    // A bare view without the fixture is enough, since editing a name needs neither the daemon nor
    // a listing.
    RemoteViewController view;
    view.controlTextDidBeginEditing("Docs");
    // Begin remembers "Docs" as the name to fall back on. An accepted change replaces it: after
    // "Docs2" the refused "Docs2|" returns "Docs2", not the name editing began with.
    EXPECT_EQ(view.controlTextDidChange("Docs:"), "Docs");
    EXPECT_EQ(view.controlTextDidChange("Docs2"), "Docs2");
    EXPECT_EQ(view.controlTextDidChange("Docs2|"), "Docs2");
}

// The summary window and the view with its progress panel, rendered
// offscreen so that a person can look at them. Set ORVANE_SCREENSHOT_DIR to
// keep the pictures (scripts/screenshot-restore).
TEST_F(RestoreRequests, SummaryAndProgressRenderOffscreen)
{
    // Deleted with its contents when the test ends, so pictures last only if the environment
    // variable names a folder.
    QTemporaryDir scratch;
    const QString keep = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    const QDir folder(keep.isEmpty() ? scratch.path() : keep);
    // QImage::save does not create folders, so a named folder that does not exist yet has to be
    // made first.
    QDir().mkpath(folder.path());

    deliver(progressMessage(0));
    // Sent before the progress data; otherwise the bar would be pictured in its busy state instead
    // of at 63 percent.
    deliver(progressMessage(2));
    deliver(progressMessage(1, {{"progressData", QVariantMap{{"elapsedtime", "00:00:42"},
                                                             {"percentage", "63"},
                                                             {"estimatedTime", "00:00:25"},
                                                             {"transferSpeed", "2.1 MB/s"},
                                                             {"filename", "Documents/report.pdf"},
                                                             {"tansferMode", "Restoring"},
                                                             {"filesize", "1.2 MB"}}}}));
    view.showProgressView();
    QWidget *shown = view.view();
    // A fixed size keeps the layout checks and the picture independent of the size the window
    // would choose for itself.
    shown->resize(760, 460);
    shown->show();
    // Each line of the panel shows its text or is not there.
    const QStringList blanks = WindowFit::blanks(shown);
    EXPECT_TRUE(blanks.isEmpty()) << blanks.join(QLatin1Char('\n')).toStdString();
    const QStringList apartAndWhole = WindowFit::apartAndWhole(shown);
    EXPECT_TRUE(apartAndWhole.isEmpty()) << apartAndWhole.join(QLatin1Char('\n')).toStdString();
    const QImage running = shown->grab().toImage();
    ASSERT_FALSE(running.isNull());
    EXPECT_TRUE(view.isProgressViewShown());
    EXPECT_TRUE(running.save(folder.filePath(QStringLiteral("restore-progress.png"))));

    // The counts agree with each other, 12 considered being 2 already present plus 10 restored, so
    // the pictured summary reads like a real one.
    deliver(progressMessage(6, {{"completionStatus", 0},
                                {"shouldShowDisplaySummary", true},
                                {"statsData", QVariantMap{{"startTime", "Jan 15 10:00:00"},
                                                          {"endTime", "Jan 15 10:01:07"},
                                                          {"fileCountConsideredForEngine", 12},
                                                          {"fileCountSyncForEngine", 2},
                                                          {"fileCountSuccessForEngine", 10},
                                                          {"totalBackedUpFileSizeForEngine", 1234567}}}}));
    BackupSummaryPanel *summary = view.mRestoreSummaryPanel();
    ASSERT_TRUE(summary->isVisible());
    const QImage picture = summary->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(folder.filePath(QStringLiteral("restore-summary.png"))));
    // The summary opened as a result of the message, not of a local object, so it is closed here
    // explicitly.
    summary->close();
}
