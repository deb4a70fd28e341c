// What the backup view hands to its neighbours: the real tab list, the real
// container, the real exclusion view, the real tree and the main
// controller, with nothing of the backup view itself replaced.

#include "BackupTestSupport.h"

#include "backup/ArchiveCleanupWindow.h"
#include "backupset/FileSystemController.h"
#include "foundation/config/HCUtilityAccount.h"
#include "session/OnlineLogController.h"

#include <QDir>
#include <QLabel>

#include <functional>

namespace {

// Drives a second backup view, plain, which SetUp gives to the main controller along with its own
// progress and set views. The base fixture's tab remains, but this class uses it only to write a
// set and learn the path of its file. Tests play the daemon's part through deliverUntil and read
// the result from the neighbours.
class BackupViewHandOff : public BackupTabTest {
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp only leaves that function, so the check after it
        // keeps the rest from working on a half-built fixture.
        BackupTabTest::SetUp();
        if (HasFatalFailure())
            return;
        plain = new BackupViewController;
        main.setMBackupViewController(plain);
        plain->loadTreeControllers();
        plain->setProgressViewController(new ProgressViewController(plain));
        plain->setBackupsetViewController(new BackupsetViewController(plain));
        // Pages the view would open go nowhere, so a test never starts a browser.
        plain->setPageOpener([](const QUrl &) {});
        embedInContainer(QSize(900, 600), plain);
        // The four-row list with no pages of its own.
        tabs()->setControllersForWindow(QList<OVViewController *>(7, nullptr), nullptr);
        writeLoginDetails();
        QDir().mkpath(OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::SessionLogsNewFolderPath));
    }
    void TearDown() override
    {
        // The plan type is static and outlives the fixture; without this, the case that sets it to
        // 1 would change the row numbers seen by later tests.
        HCUtility::setTabViewPlanType(0);
        BackupTabTest::TearDown();
    }

    // The set is written through the base fixture, then plain is pointed at the same file, since
    // it holds a path of its own. An empty list gives an empty set.
    void savePlainSet(const QStringList &paths)
    {
        writeOnlineSet(paths);
        plain->setMBackupSetFilePath(tab->mBackupSetFilePath());
    }
    // The daemon's message, handled once its effect shows.
    void deliverUntil(const QVariantMap &message, const std::function<bool()> &handled)
    {
        // The condition must be false before the message goes out, or the wait ends before the
        // message has been handled. The assertion leaves only this helper: the caller carries on
        // after a timeout with the failure recorded.
        daemon.send(message);
        ASSERT_TRUE(waitForCondition(handled)) << message.value("type").toString().toStdString();
    }
    void startedByTheDaemon()
    {
        deliverUntil(progress(0), [this] { return plain->mBackupRunning(); });
    }
    void completedByTheDaemon()
    {
        deliverUntil(progress(6, {{"completionStatus", 0}}), [this] { return !plain->mBackupRunning(); });
    }
    ExcludeViewController *exclusions() { return main.mExcludeViewController(); }

    BackupViewController *plain = nullptr;
};

} // namespace

TEST_F(BackupViewHandOff, TheTabListTheContainerAndTheMainControllerHearFromTheBackupView)
{
    // Each case captures the fixture and runs inside the loop below, after the shared state has
    // been reset.
    struct HandOffCase {
        const char *name;
        std::function<void()> run;
    };
    const QList<HandOffCase> cases{
        {"45 % reaches the tab list",
         [this] {
             // Any row but Backup keeps the mini box in view. The order of the messages matters: 0
             // starts the backup, 2 turns the percentage display on, and only then does 1 carry
             // the 45.
             tabs()->selectRow(1);
             startedByTheDaemon();
             deliverUntil(progress(2), [this] { return plain->shouldDisplayBackupPercentage(); });
             deliverUntil(progress(1, {{"progressData", QVariantMap{{"percentage", "45"}}}}),
                          [this] { return plain->progressViewController()->mPercentageText()->text().contains("45"); });
             EXPECT_EQ(miniPercentage(), "45 %");
             EXPECT_FALSE(tabs()->mBackupMiniPercentage()->isHidden());
             EXPECT_FALSE(miniHidden());
         }},
        {"the Backup row selected hides the mini box",
         [this] {
             tabs()->selectRow(0);
             container->updateRadioButtonSelection(0);
             // The loop leaves the box hidden, so it is shown first; otherwise the check would
             // pass even if the start did nothing.
             tabs()->setBackupMiniProgressHidden(false);
             startedByTheDaemon();
             EXPECT_TRUE(miniHidden());
         }},
        {"another row selected shows it",
         [this] {
             tabs()->selectRow(2);
             startedByTheDaemon();
             EXPECT_FALSE(miniHidden());
         }},
        {"the Backup row with the local pane shown shows it",
         [this] {
             tabs()->selectRow(0);
             // Row 0 alone does not hide the box: with the local pane in front, the online
             // progress is out of sight although the Backup row is selected.
             container->updateRadioButtonSelection(1);
             startedByTheDaemon();
             EXPECT_FALSE(miniHidden());
         }},
        {"a start selects the backup row of plan type 1",
         [this] {
             // Must be set before the start, which picks the row from it: the selection moves from
             // 0 to 1.
             HCUtility::setTabViewPlanType(1);
             tabs()->selectRow(0);
             startedByTheDaemon();
             EXPECT_EQ(tabs()->selectedRow(), 1);
         }},
        {"a running backup sets the main controller's flag, and its end leaves a quota job's",
         [this] {
             savePlainSet({"/Users/tester/Documents"});
             // Two separate flags are at play. The quota job's is raised first, the backup's is
             // already up before the daemon reports a start, and the completion may clear only the
             // backup's.
             main.setIsJobInProgress(true);
             plain->backupNow();
             EXPECT_EQ(nextCoreOperation().value("actionType").toInt(), 0);
             EXPECT_TRUE(main.isBackupOrDeleteInProgress());
             startedByTheDaemon();
             completedByTheDaemon();
             EXPECT_FALSE(main.isBackupOrDeleteInProgress());
             EXPECT_TRUE(main.isJobInProgress());
             main.setIsJobInProgress(false);
             EXPECT_FALSE(main.isJobInProgress());
         }},
        {"the end of a backup asks the restore view and the refresh guide",
         [this] {
             // Both flags start false, so finding them true afterwards is the work of the
             // completion.
             tabs()->setMFirstLoginRefresh(false);
             tabs()->setMDisplayRefreshGuide(false);
             startedByTheDaemon();
             // Sent directly because completedByTheDaemon has no place for the summary keys.
             deliverUntil(progress(6, {{"completionStatus", 0},
                                       {"shouldShowDisplaySummary", true},
                                       {"statsData", QVariantMap{{"fileCountSyncForEngine", 0}}}}),
                          [this] { return !plain->mBackupRunning(); });
             EXPECT_TRUE(tabs()->mFirstLoginRefresh());
             EXPECT_TRUE(tabs()->mDisplayRefreshGuide());
             plain->mBackupCancelPanel()->hide();
         }},
    };
    for (const HandOffCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one set of views, so each begins with plan type 0, the online pane and a
        // hidden box. The "9 %" is a leftover that must give way to "45 %" in the first case.
        plain->resetView();
        HCUtility::setTabViewPlanType(0);
        container->updateRadioButtonSelection(0);
        tabs()->setBackupMiniPercentage("9 %");
        tabs()->setBackupMiniProgressHidden(true);
        // Drops requests of earlier cases, so that nextCoreOperation reads one made by this case.
        daemon.clearReceived();
        c.run();
        // Ends what a case left running. Otherwise startedByTheDaemon in the next case would find
        // its condition already true and not wait for its own message.
        if (plain->mBackupRunning())
            completedByTheDaemon();
    }
}

// Backup Now on an empty set: Yes to the default selection and Yes to the
// start select the home folders through the real tree and start.
TEST_F(BackupViewHandOff, AnEmptySetAnsweredYesYesSelectsTheDefaultAndStarts)
{
    // The default selection needs home folders that exist on disk.
    for (const char *folder : {"Desktop", "Documents", "Music", "Pictures"})
        QDir().mkpath(QDir::homePath() + QLatin1Char('/') + QLatin1String(folder));
    savePlainSet({});
    // The answers are used in order: the first accepts the default selection, the second the
    // start.
    clicks.script = {"Yes", "Yes"};
    plain->backupNow();
    const QStringList asked = questionTexts();
    // Fatal, because the next lines index the first two questions.
    ASSERT_GE(asked.size(), 2);
    EXPECT_TRUE(asked.at(0).contains("no files / folders selected"));
    EXPECT_TRUE(asked.at(1).contains("start Backup Now"));
    EXPECT_EQ(nextCoreOperation().value("actionType").toInt(), 0);
    EXPECT_FALSE(plain->backupSet().isEmpty());
}

// The exclusion view's Save is off while a backup runs, and the end of the
// backup does not lift the administrator's lock of the pattern pane.
TEST_F(BackupViewHandOff, ABackupTurnsTheExclusionSaveOffAndItsEndKeepsTheLock)
{
    const QString lockFile = OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::lockDetailsPath);
    QDir().mkpath(QFileInfo(lockFile).absolutePath());
    // Unlocked, Save goes on, off, on; locked, it goes off, off, off. The second pass is the one
    // that catches a completion that simply enables the buttons.
    for (const bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked" : "not locked");
        ASSERT_TRUE(platform::PropertyList::write(lockFile, QVariantMap{{"exclude", locked}}));
        exclusions()->changePathView(ExcludeViewController::PatternPane);
        exclusions()->dismissSaveChanges();
        // Called after the file is written, so that the view takes up this pass's lock value
        // before the backup starts.
        exclusions()->lockExcludeDetails();
        ASSERT_EQ(exclusions()->ExcludeSaveSettings()->isEnabled(), !locked);

        startedByTheDaemon();
        EXPECT_FALSE(exclusions()->ExcludeSaveSettings()->isEnabled());
        EXPECT_FALSE(exclusions()->addToPartialExclusionListButton()->isEnabled());
        completedByTheDaemon();
        EXPECT_EQ(exclusions()->ExcludeSaveSettings()->isEnabled(), !locked);
        EXPECT_EQ(exclusions()->addToPartialExclusionListButton()->isEnabled(), !locked);
    }
}

// The log notification of a running operation carries its duration from
// the session record's start time.
TEST_F(BackupViewHandOff, LogNotificationCarriesTheDurationFromTheSessionRecord)
{
    savePlainSet({"/Users/tester/Documents"});
    plain->backupNow();
    nextCoreOperation();
    ASSERT_FALSE(plain->backupSessionFilePath().isEmpty());
    // With no start time there is nothing to subtract from, and the key is left out altogether
    // rather than sent empty.
    OnlineLogController::SharedOnlineLogController()->setOperationStartTime(QString());
    EXPECT_FALSE(plain->logNotificationUserInfo("Backup", "Success", "s", "07-04-2025 10:16:05").contains("duration"));
    // From 10:15:00 to 10:16:05 is 65 seconds, written as 00:01:05.
    OnlineLogController::SharedOnlineLogController()->setOperationStartTime("07-04-2025 10:15:00");
    EXPECT_EQ(plain->logNotificationUserInfo("Backup", "Success", "s", "07-04-2025 10:16:05").value("duration").toString(),
              "00:01:05");
}

// Opening the cleanup window titles the panel's Know More, and the window's
// link opens the panel.
TEST_F(BackupViewHandOff, TheCleanupWindowsKnowMoreLinkIsTitledAndOpensThePanel)
{
    // Empty beforehand, so the title found later comes from onSync.
    ASSERT_TRUE(plain->mKnowMoreButton()->text().isEmpty());
    savePlainSet({});
    plain->onSync();
    EXPECT_EQ(plain->mKnowMoreButton()->text(), "[Know more]");
    QLabel *link = plain->otlSyncMsgWindow()->knowMoreLink;
    EXPECT_TRUE(link->text().contains("[Know more]"));
    EXPECT_FALSE(plain->mKnowMorePanel()->isVisible());
    // Emits the label's signal directly, which tests the connection without having to hit the
    // link's text with a mouse click.
    emit link->linkActivated("knowMore");
    EXPECT_TRUE(plain->mKnowMorePanel()->isVisible());
    plain->mKnowMorePanel()->hide();
}
