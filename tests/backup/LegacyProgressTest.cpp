/*
 * Plays the older dictionary messages into the backup tab and compares what the tab, the panel,
 * the mini progress and the main window show afterwards. The fixture's recorders (panelShown,
 * requests, questions) collect calls across a whole test, so they are cleared right before a
 * message whose effect must be told apart. State builds up from message to message: a run has to
 * be started before a completion can be seen to end it. Further tests cover the bandwidth settings
 * read from files, the summary text, and notifications on the session bus, which arrive
 * asynchronously and are waited for with a listener that subscribed beforehand.
 */
#include "BackupTestSupport.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "NotificationListener.h"

#include "ui/BackupSummary.h"
#include "platform/DistributedNotificationCenter.h"
#include "session/SessionValues.h"

#include <QDBusConnection>
#include <QFile>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::string_literals;

namespace {

// The data is a QVariant rather than a map because its shape depends on the state:
// BandwidthChanged carries a list, and one Success case below carries a bare string. The keys mix
// upper and lower case first letters, and QVariantMap lookups are case-sensitive, so they must
// stay exactly as written.
QVariantMap legacy(const QString &state, const QVariant &data = QVariantMap{},
                   const QString &operation = QStringLiteral("IntBackup"))
{
    return {{"type", "Progress"}, {"data", data}, {"State", state}, {"UserName", "Alice"}, {"operation", operation}};
}

} // namespace

// The older "Progress" messages drive the same flags as the new flow.
TEST_F(BackupTabTest, LegacyStateWordsDriveTheTab)
{
    // The expected job type and the entry in the process list are both the message's operation
    // word, here the default "IntBackup".
    deliver(legacy("Start"));
    EXPECT_EQ(tab->jobType(), "IntBackup");
    EXPECT_TRUE(tab->mBackupRunning());
    EXPECT_FALSE(tab->startBackupImmdtly()->isEnabled());
    EXPECT_EQ(miniPercentage(), "0 %");
    EXPECT_FALSE(settings->mpcNameText()->isEnabled());
    EXPECT_EQ(main.currentProcess(), QStringList{"IntBackup"});

    deliver(legacy("SizeCalculated"));
    EXPECT_TRUE(tab->shouldDisplayBackupPercentage());
    EXPECT_EQ(panelShown.last("status"), "status:Backup progress");

    // Without this, last() could find a call left by Start or SizeCalculated.
    panelShown.calls.clear();
    // The percentage travels as text and comes out unchanged. The file line joins three values:
    // "Upload", "d.txt" and "5 KB" give "Upload d.txt  (5 KB)", with two blanks before the
    // bracket. The Pause entry in the same message sets the paused flag and turns the button to
    // Resume.
    deliver(legacy("InProgress", QVariantMap{{"percentage", "30"}, {"filename", "d.txt"}, {"tansferMode", "Upload"},
                                             {"filesize", "5 KB"}, {"elapsedtime", "00:00:09"}, {"Pause", true}}));
    EXPECT_EQ(panelShown.last("percentage"), "percentage:30");
    EXPECT_EQ(miniPercentage(), "30 %");
    EXPECT_EQ(panelShown.last("file"), "file:Upload d.txt  (5 KB)");
    EXPECT_TRUE(tab->isPaused());
    EXPECT_TRUE(panel->pauseButtonReadsResume());

    deliver(legacy("Resume"));
    EXPECT_FALSE(panel->pauseButtonReadsResume());
    // The flag itself stays until the next pause report.
    EXPECT_TRUE(tab->isPaused());

    deliver(legacy("Retry"));
    EXPECT_EQ(panelShown.last("file"), "file:Retrying...");

    // The list is positional: the setting's key first, its value second.
    deliver(legacy("BandwidthChanged", QVariantList{"BandwidthThrottleForIdleKey", 40}));
    EXPECT_EQ(panelShown.last("bandwidth"), "bandwidth:BandwidthThrottleForIdleKey 40");

    // An unknown state word must not reach the panel, nor be taken for a completion that ends the
    // run.
    panelShown.calls.clear();
    deliver(legacy("Unheard"));
    EXPECT_TRUE(panelShown.calls.isEmpty());
    EXPECT_TRUE(tab->mBackupRunning());

    // Set to false first, so that the true checked below can only come from the Success message.
    tabs()->setMDisplayRefreshGuide(false);
    // The Profile has to be the current console user; with another name the summary stays hidden,
    // as the next test shows.
    deliver(legacy("Success", QVariantMap{{"succesFileCount", 3}, {"Profile", HCUtility::currentConsoleUserName()}, {"StartTime", "07-04-2025 10:15:00"}}));
    EXPECT_FALSE(tab->mBackupRunning());
    EXPECT_TRUE(tab->startBackupImmdtly()->isEnabled());
    EXPECT_TRUE(main.currentProcess().isEmpty());
    EXPECT_TRUE(tabs()->mDisplayRefreshGuide());
    EXPECT_TRUE(tab->mBackupCancelPanel()->isVisible());
}

// Takes every case through its own Start and completion. The end of the run is expected in all of
// them, while reaction and summary vary independently: a cancelled account gives both, a removed
// device only the reaction, a plain failure only the summary.
TEST_F(BackupTabTest, LegacyCompletionsShowTheirSummaryOrReaction)
{
    struct LegacyCase {
        const char *name;
        const char *state;
        QVariant data;
        const char *reaction;  // a recorded call, "quota", or nothing
        bool summary;
        // Only the end of the text is compared, and only when a summary is expected, because the
        // times and counts before it are not what the case is about.
        const char *summaryEnd;
    };
    const QVariantMap mine{{"Profile", HCUtility::currentConsoleUserName()}, {"StartTime", "s"}};
    // Adds a case's own entries to a message that belongs to this user, so that the profile check
    // does not decide the result.
    auto with = [&mine](const QVariantMap &more) { return merged(mine, more); };
    // The error text selects the outcome. "Disk is full" is appended as a reason, but the
    // three-letter "Err" is not, so that summary still ends with its size line, "bytes \n". The
    // quota question is held back when isTimerBackup is set, and a cancel that carries
    // IsBackupSetChange shows no summary although the profile matches.
    const QList<LegacyCase> cases{
        {"success of another macOS user", "Success", QVariantMap{{"Profile", "someone"}}, "", false, ""},
        {"success that is not a dictionary", "Success", QVariant("done"), "", false, ""},
        {"success started from the web", "Success", with({{"isRemoteStart", true}}), "", false, ""},
        {"failure with a reason", "FailWithError", with({{"ErrorString", "Disk is full"}}), "", true,
         "\nUnable to continue the operation. \nReason: Disk is full."},
        {"failure with a short text", "FailWithError", with({{"ErrorString", "Err"}}), "", true, "bytes \n"},
        {"failure, invalid device id", "FailWithError", with({{"ErrorString", "invalid Device ID given"}}), "deviceCheck",
         false, ""},
        {"failure, device removed", "FailWithError", with({{"ErrorString", "This Device is deleted/removed."}}),
         "deviceCheck", false, ""},
        {"failure, encryption", "FailWithError", with({{"ErrorString", "encryption verification failed"}}),
         "encryptionAlert", false, ""},
        {"failure, account cancelled", "FailWithError", with({{"ErrorString", "Account has been cancelled"}}),
         "accountStatus:C", true, "Reason: Account has been cancelled."},
        {"failure of another macOS user", "FailWithError",
         QVariantMap{{"Profile", "someone"}, {"ErrorString", "invalid device id"}}, "", false, ""},
        {"cancel", "Cancel", mine, "", true, "Reason: Backup operation cancelled by the user."},
        {"cancel for a set change", "Cancel", with({{"IsBackupSetChange", true}}), "", false, ""},
        {"over quota", "FailWithOverQuota", mine, "quota", false, ""},
        {"over quota of a timer backup", "FailWithOverQuota", with({{"isTimerBackup", true}}), "", false, ""},
    };
    for (const LegacyCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A panel left open by the case before would pass for this case's summary.
        tab->mBackupCancelPanel()->hide();
        deliver(legacy("Start"));
        ASSERT_TRUE(tab->mBackupRunning());
        // Cleared after Start, so that requests made while starting do not count as a reaction to
        // the completion.
        requests.calls.clear();
        questions.clear();
        // Disabled by hand, so that finding it enabled afterwards proves that the completion did
        // it, also for another user's message.
        tab->backupLocationButton()->setEnabled(false);
        deliver(legacy(QString::fromLatin1(c.state), c.data));
        EXPECT_FALSE(tab->mBackupRunning());
        EXPECT_TRUE(main.currentProcess().isEmpty());
        EXPECT_TRUE(tab->backupLocationButton()->isEnabled());
        const QString reaction = QString::fromLatin1(c.reaction);
        // The quota reaction is a question to the user and not a recorded request, so it is looked
        // up in a different recorder. The size is asserted first because first() must not be
        // called on an empty list.
        if (reaction == "quota") {
            ASSERT_EQ(questions.size(), 1);
            EXPECT_EQ(questions.first().title, "Quota Exceeded");
        } else {
            EXPECT_TRUE(questions.isEmpty());
            // Checks both directions: the expected call must be there and the other two must not.
            // An empty reaction equals none of the three, so then all must be missing.
            for (const QString &call : QStringList{"deviceCheck", "encryptionAlert", "accountStatus:C"})
                EXPECT_EQ(requests.called(call), call == reaction) << call.toStdString();
        }
        EXPECT_EQ(tab->mBackupCancelPanel()->isVisible(), c.summary);
        if (c.summary) {
            EXPECT_TRUE(tab->mBackupCancelPanel()->summaryText().endsWith(QString::fromLatin1(c.summaryEnd)))
                << tab->mBackupCancelPanel()->summaryText().toStdString();
        }
        // Holds after the set-change cancel too: the mark does not outlive the completion that
        // brought it.
        EXPECT_FALSE(tab->isBackupSetChange());
    }
}

TEST(BackupSummaryText, LegacySummaryVariants)
{
    TestEnvironment env;
    // The two success counts feed different lines: incSuccessFileCount (2) is the number already
    // present, succesFileCount (3) the number backed up now. The lower-case "am" of the start time
    // is missing from the expected text.
    const QVariantMap data{{"StartTime", "07-04-2025 10:15:00 am"}, {"filesConsideredForBackup", 6},
                           {"incSuccessFileCount", 2}, {"succesFileCount", 3}, {"failureFileCount", 1},
                           {"TotalBackedupSize", 0}};
    // With both account flags false and two files already present, the star and its Trash note
    // appear, and the reason follows after them. The end time keeps its suffix in upper case: "pm"
    // becomes "PM".
    EXPECT_EQ(BackupSummary::legacySummary(data, "\nReason: late.", "07-04-2025 10:20:00 pm", {false, false}).toStdString(),
              "Start Time: 07-04-2025 10:15:00 \nEnd  Time: 07-04-2025 10:20:00 PM \n"
              "Files considered for backup: 6 \nFiles already present* in your account: 2 \n"
              "Files backed up now: 3, Size: 0 bytes \nFiles failed to backup: 1"
              "\n\n* If files are in Trash, they may be restored directly to the account if the files match your "
              "backup set items during backup. These files will be included in the 'Files already present' count.\n"
              "\nReason: late."s);
    // Zero failures drop the "Files failed" line altogether, and with both flags true the star and
    // the note go as well. The one-letter end time "e" shows the upper-casing by itself, as "E".
    QVariantMap clean = data;
    clean.insert("failureFileCount", 0);
    EXPECT_EQ(BackupSummary::legacySummary(clean, "", "e", {true, true}).toStdString(),
              "Start Time: 07-04-2025 10:15:00 \nEnd  Time: E \n"
              "Files considered for backup: 6 \nFiles already present in your account: 2 \n"
              "Files backed up now: 3, Size: 0 bytes \n"s);
}

// Which bandwidth setting the panel shows, and its value.
TEST_F(BackupTabTest, BandwidthKeyAndValueFollowTheDaemonPreferences)
{
    struct BandwidthCase {
        const char *name;
        QVariantMap settings;
        bool idle;
        const char *key;
        const char *value;
    };
    // The key is chosen first, then its value. With throttling off or unset the plain key is used,
    // even while idle. With it on, the idle marker decides between the idle key and the auto-pause
    // key. A chosen key with no stored value reads as "100".
    const QList<BandwidthCase> cases{
        {"throttling off", {{"EnableBandwidthThrottleKey", false}, {"BandwidthThrottleKey", 70}}, true,
         "BandwidthThrottleKey", "70"},
        {"on and idle", {{"EnableBandwidthThrottleKey", true}, {"BandwidthThrottleForIdleKey", 90}}, true,
         "BandwidthThrottleForIdleKey", "90"},
        {"on and busy", {{"EnableBandwidthThrottleKey", true}, {"BandwidthThrottleAutoPauseKey", 20}}, false,
         "BandwidthThrottleAutoPauseKey", "20"},
        {"on, nothing stored", {{"EnableBandwidthThrottleKey", true}}, false, "BandwidthThrottleAutoPauseKey", "100"},
        {"no entry", {}, false, "BandwidthThrottleKey", "100"},
    };
    const QString preferences = SessionValues::keyPath("DeamonPreferencePath");
    const QString idleMarker = SessionValues::keyPath("SystemIdleStateFilePath");
    QDir().mkpath(QFileInfo(preferences).absolutePath());
    for (const BandwidthCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are stored per account name, so Alice's entry is the one that counts. The file
        // is rewritten for each case while the tab stays the same, so a value kept from an earlier
        // call would show up as a failure.
        ASSERT_TRUE(platform::PropertyList::write(preferences, QVariantMap{{"Alice", c.settings}, {"Bob", QVariantMap{}}}));
        QFile::remove(idleMarker);
        // The marker's existence alone means idle. Opening it for writing creates it empty, and
        // the QFile closes it at the end of the block.
        if (c.idle) {
            QFile marker(idleMarker);
            ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(tab->getCurrentBandwidthThrottleValKey(), c.key);
        EXPECT_EQ(tab->getBandwidthThrottleVal(), c.value);
    }
}

TEST_F(BackupTabTest, BandwidthSliderTellsTheDaemon)
{
    tab->sendBandwidthchaged(35);
    const QList<QVariantMap> sent = settledMessages("BackupRestore");
    ASSERT_EQ(sent.size(), 1);
    // The whole map is compared, so an extra key fails the test just as a missing or changed one
    // does.
    EXPECT_EQ(sent.first().value("data").toMap(), (QVariantMap{{"Profile", HCUtility::currentConsoleUserName()},
                                                               {"mpcName", main.mpcName()},
                                                               {"UserName", "Alice"},
                                                               {"JobType", "IntBackup"},
                                                               {"State", "BandwidthChanged"},
                                                               {"Bandwidthvalue", 35}}));
}

// The log notification reaches the session bus with the session's day.
TEST_F(BackupTabTest, LogNotificationCarriesTheSessionDayAndIsSkippedWithoutASession)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus of the test's own";
    // Has to exist before the first post: the bus does not keep signals for those who subscribe
    // later.
    NotificationListener listener;
    const QString logName = env.keys().value("logNotification").toString();
    // Unique to this run: other test programs share the bus.
    const QString object = QFileInfo(env.root()).fileName();
    // Posted while the tab has no session. Its status, "Retry", differs from the "Error" used
    // below, so the two could be told apart if both arrived.
    tab->postLogNotification("Delete", object, "Retry", "07-04-2025 10:15:00", "07-04-2025 10:16:00");
    // The login details and an online set are in place before backupNow(), which then leaves the
    // tab with a session path.
    writeLoginDetails();
    writeOnlineSet({"/Users/tester/Documents"});
    tab->backupNow();
    const QString session = tab->backupSessionFilePath();
    ASSERT_FALSE(session.isEmpty());
    tab->postLogNotification("Delete", object, "Error", "07-04-2025 10:15:00", "07-04-2025 10:16:00");
    ASSERT_TRUE(waitForCondition([&] { return !listener.seenNamed(logName, object).isEmpty(); }));
    // A marker posted after both has arrived: only the second one was posted.
    platform::DistributedNotificationCenter::post("Marker", object);
    // Relies on the bus delivering one connection's messages in order: once the marker is here, an
    // earlier notification can no longer turn up late.
    ASSERT_TRUE(waitForCondition([&] { return !listener.seenNamed("Marker", object).isEmpty(); }));
    const QList<NotificationListener::Seen> seen = listener.seenNamed(logName, object);
    ASSERT_EQ(seen.size(), 1);
    const QVariantMap info = seen.first().info;
    EXPECT_EQ(info.value("opType").toString(), "Delete");
    EXPECT_EQ(info.value("Status").toString(), "Error");
    EXPECT_EQ(info.value("SyncFileCount").toString(), "0");
    EXPECT_EQ(info.value("TotalFileCount").toString(), "0");
    EXPECT_EQ(info.value("logFilePath").toString(), session);
    EXPECT_EQ(info.value("StartTime").toString(), "07-04-2025 10:15:00");
    EXPECT_EQ(info.value("username").toString(), "Alice");
    // The session file is named by day and time joined with dashes, so the first three parts are
    // the day: "07-04-2025-10-15-00" gives "07-04-2025".
    const QStringList parts = QFileInfo(session).fileName().split('-');
    EXPECT_EQ(info.value("logfile").toString(), parts.mid(0, 3).join('-'));
    // No session record has started: no duration.
    EXPECT_FALSE(info.contains("duration"));
}

TEST_F(BackupTabTest, LogFileIsTheDayOfTheSessionName)
{
    struct DayCase {
        const char *session;
        const char *logfile;
    };
    // Blanks around the parts are dropped. The second name splits into " 07 ", "04", " 2025 " and
    // "10", and the first three, trimmed and joined again, give the same day as the first name.
    for (const DayCase &c : {DayCase{"/x/Backup/07-04-2025-10-15-00", "07-04-2025"},
                             DayCase{"/x/Backup/ 07 -04- 2025 -10", "07-04-2025"}}) {
        SCOPED_TRACE(c.session);
        // A new controller per case, with the path set directly, so no backup has to run.
        BackupViewController withSession;
        withSession.setBackupSessionFilePath(QString::fromLatin1(c.session));
        EXPECT_EQ(withSession.logNotificationUserInfo("Archive Cleanup", "Retry", "s", "e").value("logfile").toString(),
                  c.logfile);
    }
}

// View Log: the monitor is asked through a file when it does not run, and
// through the notification when it does.
TEST_F(BackupTabTest, ViewLogAsksTheMonitorAndClosesTheSummary)
{
    QDir().mkpath(SessionValues::keyPath("ApplicationRootFolderPath"));
    NotificationListener listener;
    // A name that no process bears, which sends the request by way of the file.
    env.setKey("MonitorName", "no-such-monitor");
    tab->mBackupCancelPanel()->present();
    tab->mBackupCancelPanel()->ViewLogButton()->click();
    EXPECT_FALSE(tab->mBackupCancelPanel()->isVisible());
    const QString marker = SessionValues::keyPath("ApplicationRootFolderPath") + "/viewLogs";
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "ViewLogs");
    struct stat info {};
    ASSERT_EQ(stat(marker.toLocal8Bit().constData(), &info), 0);
    // The mask strips the file type from st_mode and leaves the permission bits: read and write
    // for owner and group, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0660u) << "the monitor reads it as a member of the shared group";

    // This test program plays the running monitor.
    QFile::remove(marker);
    env.setKey("MonitorName", QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    // Makes the console user the same as the user this process runs as, so that the test program
    // can stand for that user's monitor.
    platform::ConsoleUser::setOverride(platform::ConsoleUser::nameForUid(geteuid()));
    tab->mBackupCancelPanel()->present();
    tab->mBackupCancelPanel()->ViewLogButton()->click();
    const QString viewLogs = env.keys().value("ViewLogs").toString();
    ASSERT_TRUE(waitForCondition([&] { return !listener.seenNamed(viewLogs).isEmpty(); }));
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_FALSE(tab->mBackupCancelPanel()->isVisible());

    // The Close button hides the panel just as View Log does.
    tab->mBackupCancelPanel()->present();
    tab->mBackupCancelPanel()->CloseButton()->click();
    EXPECT_FALSE(tab->mBackupCancelPanel()->isVisible());
}
