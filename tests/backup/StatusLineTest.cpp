/*
 * Feeds daemon-style updates to the editing view and checks the status text on two labels, the
 * tab's and the container's. The flag in the ExpendCollapse file picks the label, and
 * mappedDriveAdded() reads it, so a test writes the file, calls mappedDriveAdded() and then sends
 * the update. Countdown tests either set a day-long interval and call tick() by hand, or let the
 * real timer run at 1 ms. The table tests run their rows on one fixture, so each row sets its
 * state again before it checks anything.
 */
#include "SetEditingTestSupport.h"

#include <thread>

namespace {

// The defaults describe an idle view with no network drive, so a row names just what differs from
// that.
struct CountdownCase {
    const char *name;
    QVariantMap details;
    bool onlineRuns = false;
    // Set together with onlineRuns in the table: the online backup alone keeps the last minute
    // from starting, and this flag lets it start again, though still without text.
    bool networkDriveRuns = false;
    bool localRuns = false;
    bool mappedDrive = false;
    // The text of the label that shows it; empty: nothing shown.
    QString text = {};
    // Whether the seconds timer has to be running right after the update.
    bool lastMinute = false;
};

} // namespace

// The daemon's countdown: its text, where it goes, and when the last minute
// starts counting in seconds.
TEST_F(SetEditingTest, CountdownUpdatesShowTextAndStartTheLastMinuteOnlyWhenAllowed)
{
    // A row with the key inSeconds counts in seconds even when its value is 0. Without the key,
    // timerCount 1 is a minute and starts the timer, while 0 already reads "within a second" and
    // starts nothing.
    const QList<CountdownCase> cases{
        {.name = "minutes", .details = {{"timerCount", 5}}, .text = "Your Backup will start within 5 minutes"},
        {.name = "seconds", .details = {{"timerCount", 30}, {"inSeconds", 0}},
         .text = "Your Backup will start within 30 seconds"},
        {.name = "one second", .details = {{"timerCount", 1}, {"inSeconds", 1}},
         .text = "Your Backup will start within a second"},
        {.name = "zero", .details = {{"timerCount", 0}}, .text = "Your Backup will start within a second"},
        {.name = "last minute", .details = {{"timerCount", 1}}, .text = "Your Backup will start within a minute",
         .lastMinute = true},
        {.name = "last minute during an online backup", .details = {{"timerCount", 1}}, .onlineRuns = true},
        {.name = "last minute during a network-drive backup", .details = {{"timerCount", 1}}, .onlineRuns = true,
         .networkDriveRuns = true, .lastMinute = true},
        {.name = "last minute during a local backup", .details = {{"timerCount", 1}}, .localRuns = true},
        {.name = "network drive in the backup", .details = {{"timerCount", 3}}, .mappedDrive = true,
         .text = "Your Backup will start within 3 minutes"},
    };
    for (const CountdownCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The "last minute" rows leave the timer running, and without this stop the next row could
        // see it in isRunning().
        editing->invalidateSecondsTimer();
        editing->setMBackupRunning(c.onlineRuns);
        editing->setIsNetworkDriveBackup(c.networkDriveRuns);
        local->setMBackupRunning(c.localRuns);
        writeApplicationFile(ApplicationFile::ExpendCollapse,
                             QVariantMap{{"IsMappedDriveSelectedForBackup", c.mappedDrive ? "YES" : "NO"}});
        // Reads the flag just written. It has to run before the update, which picks its label by
        // the result.
        editing->mappedDriveAdded();
        editing->updateTimerDetails(c.details);
        EXPECT_EQ(editing->backupTimer()->isRunning(), c.lastMinute);
        QLabel *showing = c.mappedDrive ? containerLabel() : tabLabel();
        QLabel *other = c.mappedDrive ? tabLabel() : containerLabel();
        // The rows without text all have mappedDrive false, so the tab label is the one to look
        // at.
        if (c.text.isEmpty()) {
            // The online backup hides the line; the local backup leaves it blank.
            EXPECT_TRUE(tabLabel()->isHidden() || shown(tabLabel()).isEmpty());
        } else {
            EXPECT_EQ(shown(showing), c.text);
            EXPECT_FALSE(showing->isHidden());
            EXPECT_TRUE(other->isHidden());
        }
    }
    editing->invalidateSecondsTimer();
}

// The last minute with a clock the test drives: 58 seconds down to 2, "a
// second", then nothing; a repeated minute neither restarts nor doubles it,
// and a late tick after the end changes nothing.
TEST_F(SetEditingTest, LastMinuteCountsDownInSecondsToAnEmptyLine)
{
    // 86,400,000 ms is one day, so the timer does not fire by itself during the test and the ticks
    // come from the calls below. The interval is set before the update that starts the timer.
    editing->backupTimer()->setIntervalMs(24 * 3600 * 1000);
    editing->updateTimerDetails(QVariantMap{{"timerCount", 1}});
    ASSERT_TRUE(editing->backupTimer()->isRunning());
    EXPECT_EQ(shown(tabLabel()), "Your Backup will start within a minute");
    QStringList seen;
    // Tick n shows 59 - n: the first shows 58 seconds, the 57th shows 2 and the 58th "a second".
    for (int tick = 1; tick <= 58; ++tick) {
        editing->backupTimer()->tick();
        // Taken before the repeated update below, so the minute text written at tick 20 does not
        // get into the list.
        seen.append(shown(tabLabel()));
        // The repeat puts the minute text back on the label but leaves the count at 59 - 20 = 39,
        // so the next tick goes on with 38.
        if (tick == 20) {
            editing->updateTimerDetails(QVariantMap{{"timerCount", 1}});
            EXPECT_EQ(shown(tabLabel()), "Your Backup will start within a minute");
            EXPECT_EQ(editing->backupTimer()->count(), 39);
        }
    }
    QStringList expected;
    // 58 down to 2 gives 57 lines. The "a second" line makes it 58, one for each tick.
    for (int left = 58; left >= 2; --left)
        expected.append(QStringLiteral("Your Backup will start within %1 seconds").arg(left));
    expected.append("Your Backup will start within a second");
    EXPECT_EQ(seen, expected);
    // The 59th tick has no second left to show: it empties the line and stops the timer.
    editing->backupTimer()->tick();
    EXPECT_EQ(shown(tabLabel()), "");
    EXPECT_FALSE(editing->backupTimer()->isRunning());
    EXPECT_TRUE(editing->timerInfoButton()->isHidden());
    editing->backupTimer()->tick();
    EXPECT_EQ(shown(tabLabel()), "");
}

// The real timer drives the same countdown to its end.
TEST_F(SetEditingTest, LastMinuteEndsOnItsOwnTimer)
{
    // The minute takes 59 ticks to end, so at 1 ms each it is over well within a short wait.
    editing->backupTimer()->setIntervalMs(1);
    editing->updateTimerDetails(QVariantMap{{"timerCount", 1}});
    ASSERT_TRUE(waitForCondition([this] { return !editing->backupTimer()->isRunning(); }));
    EXPECT_EQ(shown(tabLabel()), "");
}

// A stop in the middle of the minute, from the main thread, from another
// thread and by a local backup: no later tick writes the line again.
TEST_F(SetEditingTest, LastMinuteStoppedMidwayStaysStopped)
{
    editing->backupTimer()->setIntervalMs(24 * 3600 * 1000);
    // The last entry, an update without details, has to end the minute as well. The thread is
    // joined inside its entry, so the stop has been called in full before the checks begin.
    const std::function<void()> stops[] = {
        [this] { editing->invalidateSecondsTimer(); },
        [this] { std::thread([this] { editing->invalidateSecondsTimer(); }).join(); },
        [this] {
            // The countdown learns of the local backup at its next tick, hence the tick while the
            // flag is set. The flag is then taken back, because a running local backup would keep
            // the next entry's minute from starting.
            local->setMBackupRunning(true);
            editing->backupTimer()->tick();
            local->setMBackupRunning(false);
        },
        [this] { editing->updateTimerDetails(QVariant()); },
    };
    int which = 0;
    for (const auto &stop : stops) {
        SCOPED_TRACE(which++);
        editing->updateTimerDetails(QVariantMap{{"timerCount", 1}});
        // Ten ticks lead to 59 - 10 = 49 seconds, so a countdown that was still alive would write
        // 48 next.
        for (int tick = 0; tick < 10; ++tick)
            editing->backupTimer()->tick();
        ASSERT_EQ(shown(tabLabel()), "Your Backup will start within 49 seconds");
        stop();
        EXPECT_FALSE(editing->backupTimer()->isRunning());
        editing->backupTimer()->tick();
        EXPECT_NE(shown(tabLabel()), "Your Backup will start within 48 seconds");
        // The timer must have stopped as soon as stop() returns, but the text is given time to
        // clear.
        ASSERT_TRUE(waitForCondition([this] { return shown(tabLabel()).isEmpty(); }));
        editing->backupTimer()->tick();
        EXPECT_EQ(shown(tabLabel()), "");
    }
}

namespace {

// The defaults are a running enumeration seen on the backup tab with the online pane shown. The
// expected values default to empty texts and a hidden tab label.
struct ScanningCase {
    const char *name;
    QVariant details;
    // Passed along with the details. With null details, 1 means that a scan has started and 0 that
    // it has stopped.
    int running = 1;
    bool enumerating = true;
    int item = 0;
    bool onlineRadio = true;
    bool mappedDrive = false;
    bool onlineRuns = false;
    QString tabText = {};
    // 1 shown, 0 hidden, -1 left as it was.
    int tabShown = 0;
    QString containerText = {};
};

} // namespace

// The file the daemon scans: where it goes, and when the line is cleared or
// hidden instead.
TEST_F(SetEditingTest, ScanningStatusShowsTheFileOnlyWhileEnumeratingOnTheBackupTab)
{
    const QVariantMap file{{"fileName", "/Users/alice/Documents/report.pdf"}};
    const QString scanning = "Scanning : /Users/alice/Documents/report.pdf";
    // Text and visibility are separate results: "not enumerating" leaves a visible but empty line,
    // while "local pane shown" writes the text on a hidden label. "another tab" follows a row that
    // ends with an empty text, so a line left untouched reads as empty too.
    const QList<ScanningCase> cases{
        {.name = "scanning", .details = file, .tabText = scanning, .tabShown = 1},
        {.name = "not enumerating", .details = file, .enumerating = false, .tabShown = 1},
        {.name = "another tab", .details = file, .item = 3, .tabShown = -1},
        {.name = "local pane shown", .details = file, .onlineRadio = false, .tabText = scanning},
        {.name = "network drive in the backup", .details = file, .mappedDrive = true, .containerText = scanning},
        {.name = "scan started", .details = QVariant(), .tabShown = 1},
        {.name = "scan started during an online backup", .details = QVariant(), .onlineRuns = true},
        {.name = "scan stopped", .details = QVariant(), .running = 0},
    };
    for (const ScanningCase &c : cases) {
        SCOPED_TRACE(c.name);
        writeApplicationFile(ApplicationFile::ExpendCollapse,
                             QVariantMap{{"IsMappedDriveSelectedForBackup", c.mappedDrive ? "YES" : "NO"}});
        editing->mappedDriveAdded();
        // The call below gets just the details and the running flag, so the tab, the pane and the
        // backup state must be in place before it.
        listItem = c.item;
        showOnlinePane(c.onlineRadio);
        editing->setMBackupRunning(c.onlineRuns);
        editing->setIsBackupsetEnumerationInProgress(c.enumerating);
        editing->showEnumerationProgressWithDetails(c.details, c.running);
        EXPECT_EQ(shown(tabLabel()), c.tabText);
        if (c.tabShown >= 0) {
            EXPECT_EQ(!tabLabel()->isHidden(), c.tabShown == 1);
        }
        EXPECT_EQ(shown(containerLabel()), c.containerText);
        // The tooltip holds the bare path, without the "Scanning : " in front.
        if (!c.tabText.isEmpty()) {
            EXPECT_EQ(tabLabel()->toolTip(), file.value("fileName").toString());
        }
    }
}

// A scanned name is data: markup in it is shown as text, and a long one is
// shortened in the middle.
TEST_F(SetEditingTest, ScannedNameIsEscapedAndElidedInTheMiddle)
{
    // Without a running enumeration the file name would not be shown at all.
    editing->setIsBackupsetEnumerationInProgress(true);
    // Holds a closed tag pair, a bare ampersand and a tag that is never closed.
    const QString odd = "/Users/a/<b>bold</b> & <i>it";
    editing->showEnumerationProgressWithDetails(QVariantMap{{"fileName", odd}}, 1);
    EXPECT_EQ(shown(tabLabel()), "Scanning : " + odd);

    const QString longName = "/Users/alice/" + QString(400, 'x') + "/end-of-the-path.txt";
    editing->showEnumerationProgressWithDetails(QVariantMap{{"fileName", longName}}, 1);
    const QString text = shown(tabLabel());
    EXPECT_TRUE(text.startsWith("Scanning : /Users/alice/")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("end-of-the-path.txt")) << text.toStdString();
    // U+2026 is the single ellipsis character, not three dots. It marks the cut between the start
    // and the end of the path, which both have to survive.
    EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
    EXPECT_EQ(tabLabel()->toolTip(), longName);
}

// "Initializing..." while the daemon cleans its database, on the line in use.
TEST_F(SetEditingTest, InitializingGoesToTheLineInUseUnlessAnOnlineBackupRuns)
{
    editing->setInitializingDBStatus();
    EXPECT_EQ(shown(tabLabel()), "Initializing...");
    EXPECT_FALSE(tabLabel()->isHidden());

    // From here the container label is the line in use, and the tab label must not keep the text
    // written above.
    writeApplicationFile(ApplicationFile::ExpendCollapse, QVariantMap{{"IsMappedDriveSelectedForBackup", "YES"}});
    editing->mappedDriveAdded();
    editing->setInitializingDBStatus();
    EXPECT_EQ(shown(containerLabel()), "Initializing...");
    EXPECT_EQ(shown(tabLabel()), "");

    // A running online backup hides the tab label and also empties the container label, which
    // still held "Initializing...".
    editing->setMBackupRunning(true);
    editing->setInitializingDBStatus();
    EXPECT_TRUE(tabLabel()->isHidden());
    EXPECT_EQ(shown(containerLabel()), "");
}

// Whether a network drive is part of the online backup, from the expand
// flags; only "YES" says so.
TEST_F(SetEditingTest, MappedDriveAddedReadsTheExpandFlags)
{
    const struct {
        const char *name;
        QVariant flags;
        bool added;
    } cases[] = {
        {"no file", QVariant(), false},
        {"selected", QVariantMap{{"IsMappedDriveSelectedForBackup", "YES"}}, true},
        {"lower case", QVariantMap{{"IsMappedDriveSelectedForBackup", "yes"}}, false},
        {"not selected", QVariantMap{{"IsMappedDriveSelectedForBackup", "NO"}}, false},
        {"no key", QVariantMap{{"IsExpanded", "YES"}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Flags written for one row would otherwise still be there for a row that expects no file.
        removeApplicationFile(ApplicationFile::ExpendCollapse);
        if (c.flags.isValid())
            writeApplicationFile(ApplicationFile::ExpendCollapse, c.flags);
        // Each row starts with a visible line, so a hidden label is the work of mappedDriveAdded()
        // and not a leftover of the "selected" row.
        tabLabel()->setText("Your Backup will start within 5 minutes");
        tabLabel()->setHidden(false);
        editing->mappedDriveAdded();
        EXPECT_EQ(editing->mMappedDriveAdded(), c.added);
        EXPECT_EQ(tabLabel()->isHidden(), c.added);
    }
}

// A reset (sign-in, lost daemon link) ends the enumeration and, after the
// current event, clears a scan line that is still shown.
TEST_F(SetEditingTest, AResetClearsTheScanLineAfterTheCurrentEvent)
{
    editing->setIsBackupsetEnumerationInProgress(true);
    editing->showEnumerationProgressWithDetails(QVariantMap{{"fileName", "/Users/alice/report.pdf"}}, 1);
    ASSERT_EQ(shown(tabLabel()), "Scanning : /Users/alice/report.pdf");

    editing->resetView();

    EXPECT_FALSE(editing->isBackupsetEnumerationInProgress());
    EXPECT_TRUE(tabLabel()->isHidden());
    EXPECT_TRUE(tabLabel()->toolTip().isEmpty());
    // Hiding and the empty tooltip are immediate, while the text follows later. The label is
    // checked once more afterwards, since clearing the text must not show it again.
    EXPECT_TRUE(waitForCondition([this] { return shown(tabLabel()).isEmpty(); }));
    EXPECT_TRUE(tabLabel()->isHidden());
}
