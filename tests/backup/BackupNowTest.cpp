#include "BackupTestSupport.h"
#include "foundation/system/HCUtilityProcesses.h"

#include "backupset/FileSystemController.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/StartupVolume.h"

#include <QFile>

#include <string>

using namespace std::string_literals;

namespace {

// One row of the Backup Now table. It mixes the state to set up, the scripted answers and the
// expected outcome. The rows use designated initializers, which must name fields in declaration
// order, so moving a field here means reordering the rows.
struct ChainCase {
    const char *name;
    // Inverted on use: a legacy row calls setZarnUser(false). The quota rows expect the quota
    // alert for such accounts and none for the others.
    bool legacy = false;
    // Handed to writeQuota together with total. Used 10 of 5 raises the alert, while 5 of 5 does
    // not, so the limit itself still counts as allowed.
    double used = 0;
    double total = 0;
    const char *plan = "";
    bool tabRuns = false;
    // Sets both the tab's network-drive mode and its network-drive running flag, so that row also
    // needs tabRuns for the tab to count as running.
    bool networkDriveRuns = false;
    bool localRuns = false;
    bool scheduledRuns = false;
    bool emptySet = false;
    bool locked = false;
    // The default selection: 0 not saved, 1 saved.
    int defaultSaved = 1;
    // The answers to the questions, in the order they come; "Yes", "No" means the first is
    // accepted and the second declined.
    QStringList clicks = {};
    // The questions asked, each by a piece of its text, in order.
    QStringList asked = {};
    bool sent = false;
    // Whether the start must carry extraOperationSetting, as it does after a "Yes" to stopping a
    // local or scheduled backup.
    bool extraSetting = false;
    int announcements = 0;
};

} // namespace

// The tab with its real set trees, reading its set where the online tree
// saves it; the startup disk named "Disk", the home folder of the test's
// root holding the default folders or not.
class BackupNowDefaultSet : public BackupTabTest {
protected:
    void SetUp() override
    {
        BackupTabTest::SetUp();
        platform::StartupVolume::setName(QStringLiteral("Disk"));
        QDir().mkpath(env.mountRoot());
    }
    // The disk name is set through a static call and outlives the fixture, so it is cleared here
    // before the base class takes its own state down.
    void TearDown() override
    {
        platform::StartupVolume::setName(QString());
        BackupTabTest::TearDown();
    }
    // Builds a fresh tab, so flags left by an earlier table row cannot leak into the next one. The
    // tree controllers are loaded first because setFile is taken from the file system tree's own
    // data path. Call this before writeSet or savedSet, which both use setFile.
    void useTreeTab()
    {
        tab = new BackupViewController;
        adoptTab(tab);
        tab->loadTreeControllers();
        tab->setProgressViewController(new ProgressViewController(tab));
        tab->setPageOpener([this](const QUrl &page) { pages.append(page); });
        setFile = tab->fileSystemController()->pathForDataFile();
        QDir().mkpath(QFileInfo(setFile).absolutePath());
    }
    // Writes the set to disk and then points the tab at that file. An empty list gives a set that
    // exists but holds nothing. It returns void because ASSERT_TRUE leaves the function it stands
    // in with a plain return.
    void writeSet(const QStringList &paths)
    {
        ASSERT_TRUE(platform::PropertyList::write(setFile, QVariantList(paths.cbegin(), paths.cend())));
        tab->setMBackupSetFilePath(setFile);
    }
    // The home folders the default selection takes, on disk or not, beside
    // one it leaves.
    void makeDefaultFolders(bool present)
    {
        QDir(env.home()).mkpath(QStringLiteral("Projects"));
        // Table rows share one home folder, so the absent case has to delete what an earlier row
        // created, not just skip creating it.
        for (const char *folder : {"Desktop", "Documents"}) {
            QDir dir(env.home() + QLatin1Char('/') + QLatin1String(folder));
            if (present)
                dir.mkpath(QStringLiteral("."));
            else
                dir.removeRecursively();
        }
    }
    // Reads the file and not the tab's memory, so it shows what was really saved. Entries put
    // there by writeSet appear too.
    QStringList savedSet() const
    {
        QStringList paths;
        for (const QVariant &path : platform::PropertyList::readArray(setFile))
            paths.append(path.toString());
        return paths;
    }

    QString setFile;
};

// Every refusal and question of Backup Now, in the order they come, and
// whether the start reaches the daemon.
TEST_F(BackupNowDefaultSet, BackupNowChecksAskInOrderAndStartOnlyWhenAllowed)
{
    // A start is not sent without the sign-in details, so they must exist for the rows that expect
    // one. One write serves the whole table.
    writeLoginDetails();
    // Neighbouring rows differ in one condition to pin a rule. Used 10 of 5 stops a legacy account
    // but not the other kind, and the same quota with plan "MobileOnly" still asks only
    // "utilized", which shows that the quota is checked before the plan.
    const QList<ChainCase> cases{
        {.name = "legacy over quota", .legacy = true, .used = 10, .total = 5, .clicks = {"Upgrade"}, .asked = {"utilized"}},
        {.name = "legacy quota used up exactly", .legacy = true, .used = 5, .total = 5, .sent = true},
        {.name = "storage account skips quota", .used = 10, .total = 5, .sent = true},
        {.name = "quota alert comes before the plan", .legacy = true, .used = 10, .total = 5, .plan = "MobileOnly",
         .asked = {"utilized"}},
        {.name = "mobile-only plan", .plan = "MobileOnly", .clicks = {"Upgrade"}, .asked = {"mobiles"}},
        {.name = "online backup of this tab runs", .tabRuns = true, .asked = {"underway"}},
        {.name = "local backup, stop it", .localRuns = true, .clicks = {"Yes"}, .asked = {"Local Backup is in progress"},
         .sent = true, .extraSetting = true},
        {.name = "local backup, keep it", .localRuns = true, .clicks = {"No"}, .asked = {"Local Backup is in progress"}},
        {.name = "scheduled backup, stop it", .scheduledRuns = true, .clicks = {"Yes"},
         .asked = {"Online Scheduled Backup"}, .sent = true, .extraSetting = true},
        {.name = "scheduled backup, keep it", .scheduledRuns = true, .clicks = {"No"}, .asked = {"Online Scheduled Backup"}},
        {.name = "network-drive backup runs", .tabRuns = true, .networkDriveRuns = true, .clicks = {"Yes"},
         .asked = {"Network and External drive"}},
        {.name = "empty set, no", .emptySet = true, .clicks = {"No"}, .asked = {"no files / folders selected"}},
        {.name = "empty set, yes then no", .emptySet = true, .clicks = {"Yes", "No"},
         .asked = {"no files / folders selected", "start Backup Now"}, .announcements = 2},
        {.name = "empty set, yes then yes", .emptySet = true, .clicks = {"Yes", "Yes"},
         .asked = {"no files / folders selected", "start Backup Now"}, .sent = true, .announcements = 2},
        {.name = "empty set, default selection not saved", .emptySet = true, .defaultSaved = 0, .clicks = {"Yes"},
         .asked = {"no files / folders selected", "could not be selected"}},
        {.name = "empty set locked by the administrator", .emptySet = true, .locked = true, .sent = true},
    };
    for (const ChainCase &c : cases) {
        SCOPED_TRACE(c.name);
        useTreeTab();
        User::sharedUser()->setZarnUser(!c.legacy);
        User::sharedUser()->setMAccountPlanType(QString::fromLatin1(c.plan));
        writeQuota(c.used, c.total);
        tab->setMBackupRunning(c.tabRuns);
        tab->setIsNetworkDriveBackup(c.networkDriveRuns);
        tab->setIsNetworkDriveBackupRunning(c.networkDriveRuns);
        // The local backup is reported by its own controller, so this flag goes to local and not
        // to the tab.
        local->setMBackupRunning(c.localRuns);
        scheduledBackupRuns = c.scheduledRuns;
        tab->setIsChangeButtonLocked(c.locked);
        // Must follow useTreeTab, which sets the path written here. The non-empty set keeps the
        // empty-set question out of the rows that test something else.
        writeSet(c.emptySet ? QStringList() : QStringList{"/Users/tester/Documents"});
        // With defaultSaved 0 the Desktop and Documents folders are removed, so the default
        // selection finds nothing to save and the row gets "could not be selected".
        makeDefaultFolders(c.defaultSaved);
        questions.clear();
        clicks.script = c.clicks;
        pages.clear();

        tab->backupNow();

        // Reduces each question to the expected piece it contains, so the lists compare by
        // content, order and count. A message containing "utilized" becomes just "utilized"; one
        // that matches nothing stays whole, and the failure then prints the unexpected text.
        QStringList asked;
        for (const Question &question : questions) {
            const auto match = std::find_if(c.asked.begin(), c.asked.end(),
                                            [&](const QString &piece) { return question.message.contains(piece); });
            asked.append(match == c.asked.end() ? question.message : *match);
        }
        EXPECT_EQ(asked, c.asked);
        const QList<QVariantMap> sent = settledMessages("clientCoreOperation");
        // Cleared before the assertions, so the next row counts only its own messages.
        daemon.clearReceived();
        // Fatal on purpose: sent.first() below needs an element.
        ASSERT_EQ(sent.size(), c.sent ? 1 : 0);
        if (c.sent) {
            const QVariantMap data = sent.first().value("data").toMap();
            // Action 0 is the start; the pause and stop tests below expect 1 for pause, 2 for
            // resume and 3 for stop.
            EXPECT_EQ(data.value("actionType").toInt(), 0);
            // The whole operationData is compared, so a start that stopped no other backup must
            // send an empty map and not merely lack a value.
            const QVariantMap extra = c.extraSetting ? QVariantMap{{"extraOperationSetting", QVariantList{0}}} : QVariantMap{};
            EXPECT_EQ(data.value("operationData").toMap(), extra);
            // The request to stop the other backup goes out with this one start and must not stay
            // set for the next operation.
            EXPECT_FALSE(tab->isStopLocalBackup());
        }
        // The default selection is made only after a "Yes" to an empty set
        // (when it finds nothing the question above says so).
        const bool selected = c.emptySet && !c.locked && !c.clicks.isEmpty() && c.clicks.first() == "Yes";
        // Checked in both directions. After "Yes" then "No" the Desktop folder is still expected
        // in the file, because the selection is saved before the second question and declining the
        // start does not undo it. Desktop is used since writeSet never puts it there itself.
        EXPECT_EQ(savedSet().contains(env.home() + "/Desktop"), selected && c.defaultSaved) << savedSet().join('|').toStdString();
    }
}

// The announcements of the default selection reach the daemon: two
// "RemoteManage" for "OnlineBackupSet", and no start after "No".
TEST_F(BackupNowDefaultSet, DefaultSelectionIsAnnouncedTwiceAndTheRerunReadsTheSavedSet)
{
    writeLoginDetails();
    // Needed for the "Enumeration" message expected further down, which depends on the account
    // being deduplicated.
    HCUtility::setUserTypeWithDedupState(true);
    useTreeTab();
    writeSet({});
    makeDefaultFolders(true);
    // "Yes" accepts the default selection, "No" then declines the start.
    clicks.script = {"Yes", "No"};
    tab->backupNow();
    // The marker is sent after everything backupNow sent. Once it has arrived, earlier messages
    // are taken to have arrived too, so the count of two and the absence of a start can be checked
    // without guessing a delay.
    main.sendDataTag({{"type", "Marker"}, {"data", QVariantMap{}}}, 0);
    ASSERT_TRUE(waitForCondition([this] { return !daemon.receivedOfType("Marker").isEmpty(); }));
    const QList<QVariantMap> announced = daemon.receivedOfType("RemoteManage");
    ASSERT_EQ(announced.size(), 2);
    for (const QVariantMap &message : announced)
        EXPECT_EQ(message.value("data").toMap().value("ChannelType").toString(), "OnlineBackupSet");
    EXPECT_TRUE(daemon.receivedOfType("clientCoreOperation").isEmpty());
    // A deduplicated account with enumeration on asks the daemon to count the new set.
    EXPECT_FALSE(daemon.receivedOfType("Enumeration").isEmpty());
    daemon.clearReceived();

    // Now the set is saved: Backup Now starts without a question.
    questions.clear();
    // The same tab is pressed again with its set file now filled by the first press. A question
    // here would mean that the tab still worked from the empty set.
    tab->backupNow();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(nextCoreOperation().value("actionType").toInt(), 0);
}

// A legacy account over its quota is offered an upgrade, and the page opened must carry the user
// name and used quota intact. The name holds characters that have a meaning of their own in a
// query: left bare, "&" would end the value and "#" would start the fragment.
TEST_F(BackupTabTest, LegacyQuotaUpgradePageEscapesTheUserNameAndScalesTheQuota)
{
    User::sharedUser()->setZarnUser(false);
    User::sharedUser()->setUserName(QStringLiteral("a+b&c=d#e%f"));
    // 3000.5 is the used amount and 2048 the total, so the account is over. The page gets the used
    // amount: 3000.5 × 1048576 = 3146252288, which is above the signed 32-bit maximum of
    // 2147483647.
    writeQuota(3000.5, 2048);
    clicks.script = {"Upgrade"};
    tab->backupNow();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first().title, "Quota Exceeded");
    EXPECT_EQ(questions.first().buttons, (QStringList{"Upgrade", "Cancel"}));
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages.first().scheme(), "https");
    // The expected host comes from the test's configuration, so the check holds whatever host is
    // configured there.
    EXPECT_EQ(pages.first().host(), QUrl(env.keys().value("WebApplicationHostURL").toString()).host());
    EXPECT_EQ(pages.first().path(), "/rozudar/jsp/OVEUpgradeApp.jsp");
    // 3000.5 MB in bytes of a 64-bit count, cut to an integer.
    EXPECT_EQ(pages.first().query(QUrl::FullyEncoded), "username=a%2Bb%26c%3Dd%23e%25f&quota=3146252288");

    // "Cancel" opens nothing.
    clicks.script = {"Cancel"};
    // The pages list is not cleared after the first press, so a size still at 1 means that this
    // press added nothing.
    tab->backupNow();
    EXPECT_EQ(pages.size(), 1);
}

// Backup Now to the daemon and its progress back, through to the summary.
TEST_F(BackupTabTest, BackupNowEndToEndFromTheStartToTheSummary)
{
    // An account kind with the server type its start must report: 0 for a standard account, 1 for
    // a deduplicated one and 3 when setZarnUser is false.
    struct ServerCase {
        TestAccount account;
        bool zarn;
        int serverType;
    };
    for (const ServerCase &server : {ServerCase{TestAccount::Standard, true, 0}, ServerCase{TestAccount::Dedup, true, 1},
                                     ServerCase{TestAccount::Standard, false, 3}}) {
        SCOPED_TRACE(server.serverType);
        setUpTestAccount(server.account);
        QDir().mkpath(OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::SessionLogsNewFolderPath));
        User::sharedUser()->setZarnUser(server.zarn);
        writeLoginDetails();
        // A set with an entry, so the start is not held up by the empty-set question.
        writeOnlineSet({"/Users/tester/Documents"});
        tab->backupNow();
        const QVariantMap data = nextCoreOperation();
        // Compares the complete message, so a key that is missing or added fails as well as a
        // wrong value. Only serverType changes between the rounds.
        EXPECT_EQ(data, (QVariantMap{{"operationType", 0},
                                     {"operationDetailedType", 0},
                                     {"actionType", 0},
                                     {"operationData", QVariantMap{}},
                                     {"profileName", HCUtility::currentConsoleUserName()},
                                     {"userName", "Alice"},
                                     {"operationStartType", 0},
                                     {"serverType", server.serverType}}));
    }
    // The starting look: spinner, panel shown, session log named by the time.
    EXPECT_EQ(panelShown.callsNamed("spinner").first(), "spinner:start");
    EXPECT_EQ(panelShown.last("percentage"), "percentage:0");
    EXPECT_TRUE(main.isBackupOrDeleteInProgress());
    EXPECT_TRUE(QFileInfo(tab->backupSessionFilePath()).dir().exists());
    EXPECT_EQ(tab->backupSessionErrorsFilePath(), tab->backupSessionFilePath() + "_info");
    // Sending the start does not make the tab count as running, although main already reports an
    // operation in progress. The flag turns on with the daemon's progress(0) below.
    EXPECT_FALSE(tab->mBackupRunning());

    // Started.
    panelShown.calls.clear();
    // A stale value put in on purpose: the "0 %" expected below can then only come from the start
    // resetting it.
    tabs()->setBackupMiniPercentage("9 %");
    deliver(progress(0));
    EXPECT_TRUE(tab->mBackupRunning());
    // Percentages stay held back until the daemon reports the enumeration complete with
    // progress(2).
    EXPECT_FALSE(tab->shouldDisplayBackupPercentage());
    EXPECT_FALSE(tab->startBackupImmdtly()->isEnabled());
    EXPECT_FALSE(tab->backupLocationButton()->isEnabled());
    EXPECT_FALSE(settings->mpcNameText()->isEnabled());
    EXPECT_EQ(miniPercentage(), "0 %");
    EXPECT_EQ(main.currentProcess(), QStringList{"OnlineBackupOp"});

    // Progress before the enumeration completes: no percentages yet.
    panelShown.calls.clear();
    // Carries a percentage of 40 that must not show yet, while elapsed time, file, speed and file
    // count are passed on at once.
    const QVariantMap early{{"elapsedtime", "00:00:05"},
                            {"percentage", "40"},
                            {"filename", "/Users/tester/a.txt"},
                            {"tansferMode", "Sync"},
                            {"filesize", "1.00 KB"},
                            {"totalFileCount", 12},
                            {"transferSpeed", "3 out of 12"}};
    deliver(progress(1, {{"progressData", early}}));
    EXPECT_EQ(panelShown.last("elapsed"), "elapsed:00:00:05");
    // The file line is the mode, a space, the name and the size in brackets. Here the place of the
    // mode is empty, hence the leading space; the later "Upload" report gives "Upload b.txt  (2
    // KB)".
    EXPECT_EQ(panelShown.last("file"), "file: /Users/tester/a.txt  (1.00 KB)");
    EXPECT_EQ(panelShown.last("speed"), "speed:3 out of 12");
    EXPECT_EQ(panelShown.last("percentage"), "<none>");
    EXPECT_EQ(miniPercentage(), "0 %");
    EXPECT_EQ(tab->totalFileCount(), 12);
    EXPECT_EQ(panelShown.last("status"), "status:Backup progress");

    // Enumeration complete, then percentages.
    deliver(progress(2));
    EXPECT_TRUE(tab->shouldDisplayBackupPercentage());
    panelShown.calls.clear();
    deliver(progress(1, {{"progressData", QVariantMap{{"percentage", "45"}, {"filename", "b.txt"}, {"tansferMode", "Upload"},
                                                       {"filesize", "2 KB"}, {"estimatedTime", "00:01:00"},
                                                       {"dedupCompletedFiles", "5"}, {"dedupRemainingFiles", "7"}}}}));
    EXPECT_EQ(panelShown.last("percentage"), "percentage:45");
    EXPECT_EQ(miniPercentage(), "45 %");
    // The online ring shows the percentage.
    EXPECT_FALSE(tab->customProgressBtn()->isHidden());
    EXPECT_EQ(tab->customProgressBtn()->progress(), 45);
    EXPECT_EQ(panelShown.last("file"), "file:Upload b.txt  (2 KB)");
    EXPECT_EQ(panelShown.last("estimated"), "estimated:00:01:00");
    EXPECT_EQ(panelShown.last("completed"), "completed:5");
    EXPECT_EQ(panelShown.last("remaining"), "remaining:7");

    // A percentage of 0 leaves the ring and the panel alone.
    panelShown.calls.clear();
    deliver(progress(1, {{"progressData", QVariantMap{{"percentage", "0"}}}}));
    EXPECT_EQ(panelShown.last("percentage"), "<none>");
    // Unlike the panel, the tab list's label does follow a 0, dropping from "45 %" to "0 %".
    EXPECT_EQ(miniPercentage(), "0 %");

    // Paused and resumed by the daemon.
    deliver(progress(4));
    EXPECT_TRUE(tab->isPaused());
    EXPECT_TRUE(panel->pauseButtonReadsResume());
    deliver(progress(5));
    EXPECT_FALSE(tab->isPaused());
    EXPECT_FALSE(panel->pauseButtonReadsResume());

    // Completed with success: the idle look and the summary.
    requests.calls.clear();
    // Both flags start as false, so finding them true after completion shows that the completion
    // set them.
    tabs()->setMFirstLoginRefresh(false);
    tabs()->setMDisplayRefreshGuide(false);
    // Chosen for the summary's formatting: the start time has an "am" that the text drops, and
    // 2560000 bytes become 2.56 MB, counted in units of 1000000 and not 1048576.
    const QVariantMap stats{{"startTime", "07-04-2025 10:15:00 am"},
                            {"endTime", "07-04-2025 10:20:00"},
                            {"fileCountConsideredForEngine", 12},
                            {"fileCountSyncForEngine", 2},
                            {"fileCountSuccessForEngine", 9},
                            {"fileCountFailureForEngine", 1},
                            {"totalBackedUpFileSizeForEngine", 2560000},
                            {"errorString", "Some files were locked"}};
    deliver(progress(6, {{"completionStatus", 0}, {"shouldShowDisplaySummary", true}, {"statsData", stats}}));
    EXPECT_FALSE(tab->mBackupRunning());
    EXPECT_TRUE(tab->startBackupImmdtly()->isEnabled());
    EXPECT_TRUE(settings->mpcNameText()->isEnabled());
    EXPECT_TRUE(miniHidden());
    EXPECT_FALSE(main.isBackupOrDeleteInProgress());
    EXPECT_TRUE(tabs()->mFirstLoginRefresh());
    EXPECT_TRUE(tabs()->mDisplayRefreshGuide());
    EXPECT_TRUE(main.currentProcess().isEmpty());
    EXPECT_TRUE(tab->mBackupCancelPanel()->isVisible());
    // The text is compared exactly, trailing spaces and blank lines included. The daemon's
    // errorString comes between the failure count and the footnote. Both sides are std::string, so
    // a mismatch prints readably.
    EXPECT_EQ(tab->mBackupCancelPanel()->summaryText().toStdString(),
              "Start Time: 07-04-2025 10:15:00 \n"
              "End  Time: 07-04-2025 10:20:00 \n\n"
              "Files considered for backup: 12 \n"
              "Files already present* in your account: 2 \n"
              "Files backed up now: 9, Size: 2.56 MB \n"
              "Files failed to backup: 1\n"
              "Some files were locked"
              "\n\n* If files are in Trash, they may be restored directly to the account if the files match your "
              "backup set items during backup. These files will be included in the 'Files already present' count.\n"s);
}

TEST_F(BackupTabTest, PauseResumeAndStopSendTheirActionsAndProgressAfterStopChangesNothing)
{
    writeLoginDetails();
    // The same button is pressed twice per round, sending pause and then resume. The rounds differ
    // in operationDetailedType, which is 1 for a network-drive backup and 0 for an online one.
    for (bool networkDrive : {false, true}) {
        SCOPED_TRACE(networkDrive);
        tab->setIsNetworkDriveBackup(networkDrive);
        panel->pause();
        QVariantMap data = nextCoreOperation();
        EXPECT_EQ(data.value("actionType").toInt(), 1);
        EXPECT_EQ(data.value("operationDetailedType").toInt(), networkDrive ? 1 : 0);
        EXPECT_TRUE(tab->isPaused());
        panel->pause();
        data = nextCoreOperation();
        EXPECT_EQ(data.value("actionType").toInt(), 2);
        EXPECT_EQ(data.value("operationDetailedType").toInt(), networkDrive ? 1 : 0);
        EXPECT_FALSE(tab->isPaused());
    }
    tab->setIsNetworkDriveBackup(false);

    deliver(progress(0));
    ASSERT_TRUE(tab->mBackupRunning());
    const QString tracePath = env.keys().value("AppInterfaceTraceFilePath").toString();
    // The folder is made before the stop, because the trace lines read below are written as part
    // of it.
    QDir().mkpath(QFileInfo(tracePath).absolutePath());
    panel->stop();
    const QVariantMap stop = nextCoreOperation();
    EXPECT_EQ(stop.value("actionType").toInt(), 3);
    EXPECT_EQ(panelShown.last("status"), "status:Stopping backup operation...");
    // Idle at once, though the daemon has not confirmed yet.
    EXPECT_TRUE(tab->startBackupImmdtly()->isEnabled());
    EXPECT_TRUE(miniHidden());
    // The idle look and the running flag are separate: the stop resets the controls at once, but
    // the flag stays on until the daemon's progress(6).
    EXPECT_TRUE(tab->mBackupRunning());
    // Flushed before the file is opened, so lines the logger still holds are on disk when they are
    // read.
    HCBackupProgressLogger::progressLogger()->flushAll();
    QFile trace(tracePath);
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QByteArray lines = trace.readAll();
    EXPECT_TRUE(lines.contains("Stop online backup process Alice"));
    EXPECT_TRUE(lines.contains("Stop online backup process Call Stack: "));

    panelShown.calls.clear();
    tabs()->setBackupMiniPercentage("unchanged");
    // A late report, as can arrive between the stop and its confirmation. It has a percentage and
    // a completed enumeration, so it would show 60 if the tab did not drop it; the empty call list
    // and the "unchanged" label prove that it does.
    deliver(progress(1, {{"enumCompleted", true}, {"progressData", QVariantMap{{"percentage", "60"}, {"filename", "c"}}}}));
    EXPECT_TRUE(panelShown.calls.isEmpty());
    EXPECT_EQ(miniPercentage(), "unchanged");
    EXPECT_TRUE(tab->startBackupImmdtly()->isEnabled());

    // The daemon confirms with a cancellation.
    deliver(progress(6, {{"completionStatus", 2}}));
    EXPECT_FALSE(tab->mBackupRunning());
}

// Follows the stop-local-backup flag through three messages. The schedule stop sends the extra
// setting and leaves the flag on, the next pause sends it again and clears it, and the press after
// that sends an empty operationData.
TEST_F(BackupTabTest, StopOfAnotherLocalBackupIsCarriedOnceAndTheScheduleStopOnlyReadsIt)
{
    writeLoginDetails();
    tab->setIsStopLocalBackup(true);
    tab->sendScheduleStopForUser("Alice");
    QVariantMap data = nextCoreOperation();
    EXPECT_EQ(data, (QVariantMap{{"operationType", 0},
                                 {"operationDetailedType", 0},
                                 {"actionType", 3},
                                 {"operationData", QVariantMap{{"extraOperationSetting", QVariantList{0}}}},
                                 {"profileName", HCUtility::currentConsoleUserName()},
                                 {"userName", "Alice"},
                                 {"operationStartType", 0},
                                 {"serverType", 0}}));
    EXPECT_TRUE(tab->isStopLocalBackup());
    panel->pause();
    EXPECT_EQ(nextCoreOperation().value("operationData").toMap(),
              (QVariantMap{{"extraOperationSetting", QVariantList{0}}}));
    EXPECT_FALSE(tab->isStopLocalBackup());
    panel->pause();
    EXPECT_EQ(nextCoreOperation().value("operationData").toMap(), QVariantMap{});
}

// Without the sign-in details file the daemon is never asked: each press
// is undone and said.
TEST_F(BackupTabTest, OperationsThatCannotBeSentAreUndoneAndSaid)
{
    // This set and the network-drive set below both hold an entry, so the single question counted
    // is the failed send and not the one about an empty set.
    writeOnlineSet({"/Users/tester/Documents"});
    // A network-drive start that is not sent leaves the next Backup Now an online one.
    tab->setIsNetworkDriveBackup(true);
    QFile::remove(OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LoginDetailsFilePath));
    ASSERT_TRUE(platform::PropertyList::write(
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::networkDriveBackupSetPath),
        QVariantList{"/Volumes/Share/Projects"}));
    tab->backupNow();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.first().message.startsWith("The backup could not be started."));
    EXPECT_FALSE(tab->isNetworkDriveBackup());
    EXPECT_TRUE(tab->startBackupImmdtly()->isEnabled());
    EXPECT_TRUE(miniHidden());

    // Pause: the panel offers Pause again.
    questions.clear();
    // A press flips the panel and the tab to paused. When the message cannot be sent both must
    // flip back, or the button would offer Resume for a backup that is still running.
    panel->pause();
    EXPECT_FALSE(tab->isPaused());
    EXPECT_FALSE(panel->pauseButtonReadsResume());
    EXPECT_TRUE(questions.first().message.startsWith("The backup could not be paused."));
    // Resume: it offers Resume again.
    tab->setIsPaused(true);
    // Sets the panel's label to match the tab's paused flag, so the next press is a resume.
    panel->ongoingpause(true);
    panel->pause();
    EXPECT_TRUE(tab->isPaused());
    EXPECT_TRUE(panel->pauseButtonReadsResume());

    // Stop: the backup goes on and its progress shows again.
    tab->setMBackupRunning(true);
    panel->stop();
    EXPECT_FALSE(panel->isStopped());
    // Takes the last question because those of the pause and resume presses are still in the list.
    EXPECT_TRUE(questions.last().message.startsWith("The backup could not be stopped."));
    // Covers the whole test: none of the four presses may have reached the daemon.
    EXPECT_TRUE(settledMessages("clientCoreOperation").isEmpty());
}

// Whether the tab list's mini progress shows while the panel is in the tab:
// not when the backup tab itself is selected and shows the online pane.
TEST_F(BackupTabTest, MiniProgressHidesOnlyWhereThePanelItselfIsSeen)
{
    struct MiniCase {
        const char *name;
        int row;
        // Decides which row is the backup tab: row 0 for plan type 0 and row 1 for plan type 1.
        // The same selected row can therefore hide the mini progress under one plan and show it
        // under the other.
        int planType;
        bool localRadio;
        bool networkDrive;
        bool collapsed;
        // The expected result. Hidden means that the panel itself is in view, so the mini progress
        // would only repeat it.
        bool hidden;
    };
    const QList<MiniCase> cases{
        {"backup row selected", 0, 0, false, false, false, true},
        {"restore row selected", 1, 0, false, false, false, false},
        {"backup is row 1 for plan type 1", 1, 1, false, false, false, true},
        {"row 0 is another tab for plan type 1", 0, 1, false, false, false, false},
        {"local pane shown", 0, 0, true, false, false, false},
        {"network drive with both boxes collapsed", 0, 0, false, true, true, false},
        {"network drive with a box expanded", 0, 0, false, true, false, true},
    };
    const QString expansion =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ExpendCollapse);
    QDir().mkpath(QFileInfo(expansion).absolutePath());
    // The real tab list (the four-row one, no pages of its own) and container.
    embedInContainer(QSize(900, 600));
    tabs()->setControllersForWindow(QList<OVViewController *>(7, nullptr), nullptr);
    for (const MiniCase &c : cases) {
        SCOPED_TRACE(c.name);
        tabs()->selectRow(c.row);
        // Confirms that the list took the row; otherwise the case would be judging another
        // selection.
        ASSERT_EQ(tabs()->selectedItemIndex(), c.row);
        HCUtility::setTabViewPlanType(c.planType);
        container->updateRadioButtonSelection(c.localRadio ? 1 : 0);
        tab->setIsNetworkDriveBackup(c.networkDrive);
        // The expansion file keeps its flags as the texts "YES" and "NO", not as booleans. With
        // IsMappedDriveSelectedForBackup at "NO" too, a collapsed case has both boxes closed.
        const QString state = c.collapsed ? "NO" : "YES";
        ASSERT_TRUE(platform::PropertyList::write(
            expansion, QVariantMap{{"IsExpanded", state}, {"IsMappedDriveSelectedForBackup", "NO"}}));
        // Starts from the opposite of the expected state, so a showProgressView that did nothing
        // would fail every row.
        tabs()->setBackupMiniProgressHidden(!c.hidden);
        tab->showProgressView();
        EXPECT_EQ(miniHidden(), c.hidden);
        EXPECT_FALSE(tab->bandwidthThrottleButton()->isEnabled());
        EXPECT_TRUE(tab->backupLocationButton()->isHidden());
    }
    // The plan type is set through a static call, so it is put back to keep it from reaching later
    // tests.
    HCUtility::setTabViewPlanType(0);

    // Back to the set view: the location row names this computer's folder.
    tab->setMBackupRunning(false);
    tab->toggleProgressView(panel, true);
    // The label is the computer's name without its first character, which mid(1) drops.
    EXPECT_EQ(tab->mOpLabel()->text(), main.mpcName().mid(1));
    EXPECT_FALSE(tab->backupLocationButton()->isHidden());
    EXPECT_TRUE(tab->backupLocationButton()->isEnabled());
    EXPECT_FALSE(miniHidden());
}
