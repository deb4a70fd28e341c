/*
 * Checks how bandwidth settings are loaded, shown, saved and announced, on two levels. The table
 * tests call BandwidthPreferences on contents built in memory: load returns the values to show
 * and, if needed, content to write back, while save returns the new content and an optional
 * message. The pane tests put a NetworkViewController on the fixture's session and compare its
 * widgets, the preference file and the messages sent. There a load has to come before a click or a
 * save, since both work from what was loaded. The last tests cover the administrator lock and
 * render the panes to images.
 */
#include "SettingsPaneTestSupport.h"

#include "../foundation_widgets/ScreenshotFolder.h"
#include "settings/AdvanceViewController.h"

#include "foundation/config/BandwidthPreferences.h"
#include "settings/NetworkViewController.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableView>

namespace {

using Values = BandwidthPreferences::Values;

// The argument order matches the last three fields of Values: throttle, then the value in use,
// then the idle one; the switch comes first there and last here.
QVariantMap entryOf(qint64 throttle, qint64 inUse, qint64 idle, bool autoPause)
{
    return {{QStringLiteral("BandwidthThrottleKey"), qlonglong(throttle)},
            {QStringLiteral("BandwidthThrottleAutoPauseKey"), qlonglong(inUse)},
            {QStringLiteral("BandwidthThrottleForIdleKey"), qlonglong(idle)},
            {QStringLiteral("EnableBandwidthThrottleKey"), autoPause}};
}

// Describes a preference file without touching the disk; exists = false stands for a file that is
// not there.
BandwidthPreferences::File fileOf(const QVariantMap &content, bool exists = true)
{
    BandwidthPreferences::File file;
    file.exists = exists;
    file.content = content;
    return file;
}

// The pane on the fake session, on the daemon's preference file.
class BandwidthPaneTest : public SettingsPaneTest {
protected:
    void SetUp() override
    {
        // The base comes first, as the pane is given a pointer to the session it prepares.
        SettingsPaneTest::SetUp();
        bandwidth = new NetworkViewController;
        bandwidth->setSession(&session);
    }
    void TearDown() override
    {
        // The pane goes before the base is torn down, because it was given a pointer to the
        // session.
        delete bandwidth;
        SettingsPaneTest::TearDown();
    }
    static QString path() { return BandwidthPreferences::path(); }
    // Collects over the whole test, so a later count includes the messages of earlier saves.
    QList<QVariantMap> throttleMessages() { return sentDataOfType(QStringLiteral("bandwidthThrottleChanged")); }
    NetworkViewController *bandwidth = nullptr;
};

} // namespace

// Loading: the defaults for what is missing, the older layout whose keys
// stood at the top level (five entries of a legacy account exchange two
// values), and never a nest of other accounts' entries.
TEST(BandwidthPreferencesTable, LoadsDefaultsAndTheOlderLayout)
{
    const QVariantMap olderFour = entryOf(70, 20, 90, true);
    // The extra key brings the top level to five entries, the count at which a legacy account has
    // its values exchanged.
    QVariantMap olderFive = olderFour;
    olderFive.insert(QStringLiteral("SKeyL"), true);
    // Four accounts make four top-level entries, as many as the older layout has keys, so the
    // count alone must not pass for that layout.
    QVariantMap fourAccounts;
    for (const char *name : {"bob", "carol", "dave", "erin"})
        fourAccounts.insert(QString::fromLatin1(name), entryOf(50, 10, 60, false));
    struct Case {
        const char *name;
        BandwidthPreferences::File file;
        bool storageAccount;
        Values shown;
        std::optional<QVariantMap> aliceWritten; // nothing: the file is not written
    };
    // An empty entry shows the defaults but gets only SKeyL written, whereas a missing file or
    // entry gets the default values themselves.
    const QList<Case> cases{
        {"no file", fileOf({}, false), true, {false, 100, 25, 100}, entryOf(100, 25, 100, false)},
        {"no entry", fileOf({{"bob", entryOf(50, 10, 60, false)}}), true, {false, 100, 25, 100},
         entryOf(100, 25, 100, false)},
        {"stored", fileOf({{"alice", entryOf(40, 15, 80, true)}}), true, {true, 40, 15, 80}, std::nullopt},
        {"empty entry", fileOf({{"alice", QVariantMap()}}), true, {false, 100, 25, 100},
         QVariantMap{{QStringLiteral("SKeyL"), true}}},
        {"older four keys", fileOf(olderFour), true, {true, 70, 20, 90}, olderFour},
        {"older five keys, legacy account", fileOf(olderFive), false, {true, 90, 90, 70}, [&] {
             // Stored are throttle 70, in use 20 and idle 90. Idle takes the 70 and throttle the
             // 90, and the in-use value becomes 90 as well, so the 20 is not kept.
             QVariantMap exchanged = olderFive;
             exchanged.insert(QStringLiteral("BandwidthThrottleForIdleKey"), qlonglong(70));
             exchanged.insert(QStringLiteral("BandwidthThrottleKey"), qlonglong(90));
             exchanged.insert(QStringLiteral("BandwidthThrottleAutoPauseKey"), qlonglong(90));
             return exchanged;
         }()},
        {"four other accounts", fileOf(fourAccounts), true, {false, 100, 25, 100}, entryOf(100, 25, 100, false)},
    };
    for (const Case &c : cases) {
        const BandwidthPreferences::Loaded loaded = BandwidthPreferences::load(c.file, QStringLiteral("alice"), c.storageAccount);
        EXPECT_EQ(loaded.values.autoPause, c.shown.autoPause) << c.name;
        // Only the values of the mode in force are compared: throttle with the switch off, in use
        // and idle with it on. For "stored" that means 15 and 80, and the 40 is not looked at.
        EXPECT_EQ(c.shown.autoPause ? loaded.values.inUse : loaded.values.throttle,
                  c.shown.autoPause ? c.shown.inUse : c.shown.throttle)
            << c.name;
        if (c.shown.autoPause) {
            EXPECT_EQ(loaded.values.idle, c.shown.idle) << c.name;
        }
        // Stops on a mismatch, so that past the check below both optionals hold a value and can be
        // dereferenced.
        ASSERT_EQ(loaded.rewrite.has_value(), c.aliceWritten.has_value()) << c.name;
        if (!loaded.rewrite)
            continue;
        EXPECT_EQ(loaded.rewrite->value(QStringLiteral("alice")).toMap(), *c.aliceWritten) << c.name;
        // Every entry that was there stays, the older top-level keys too.
        for (auto it = c.file.content.cbegin(); it != c.file.content.cend(); ++it) {
            // Alice's entry was compared above and may differ from the input; the others have to
            // match it exactly.
            if (it.key() == QLatin1String("alice"))
                continue;
            EXPECT_EQ(loaded.rewrite->value(it.key()), it.value()) << c.name << " " << it.key().toStdString();
        }
    }
}

// Saving: the mode shown decides which values are written; the daemon is
// told once, only of a change, with "Changed" when the switch flipped.
TEST(BandwidthPreferencesTable, SavesTheShownModeAndTellsOfChanges)
{
    const QVariantMap stored = entryOf(60, 20, 80, false);
    struct Case {
        const char *name;
        // The zeros belong to the mode not shown and must not reach the file: {false, 45, 0, 0}
        // turns 60, 20, 80 into 45, 20, 80.
        Values shown;
        QVariantMap written;
        bool told;
        bool switched;
    };
    const QList<Case> cases{
        {"nothing changed", {false, 60, 0, 0}, entryOf(60, 20, 80, false), false, false},
        {"the slider", {false, 45, 0, 0}, entryOf(45, 20, 80, false), true, false},
        {"switched on", {true, 0, 30, 90}, entryOf(60, 30, 90, true), true, true},
    };
    for (const Case &c : cases) {
        const BandwidthPreferences::Saved saved =
            BandwidthPreferences::save(fileOf({{"alice", stored}, {"bob", entryOf(1, 2, 3, true)}}), "alice", "tester", c.shown);
        // Content comes back even when nothing changed; only the message is left out then.
        ASSERT_TRUE(saved.file) << c.name;
        EXPECT_EQ(saved.file->value("alice").toMap(), c.written) << c.name;
        EXPECT_EQ(saved.file->value("bob").toMap(), entryOf(1, 2, 3, true)) << c.name;
        ASSERT_EQ(saved.message.has_value(), c.told) << c.name;
        if (c.told) {
            // The key is there only when the switch flipped; a moved slider alone gives a message
            // without it.
            EXPECT_EQ(saved.message->contains("IsBandwidthThrottleChanged"), c.switched) << c.name;
        }
    }
    BandwidthPreferences::File unreadable = fileOf({});
    // The file exists but could not be read, so no content is returned: writing some would replace
    // entries nobody has seen.
    unreadable.readable = false;
    EXPECT_FALSE(BandwidthPreferences::save(unreadable, "alice", "tester", {}).file);
}

// A save with no file starts a new one with the account's entry: never an
// empty file for the daemon.
TEST_F(BandwidthPaneTest, ASaveWithoutAFileWritesTheEntry)
{
    bandwidth->loadPrefrences();
    // The load can itself write the defaults, so the file is removed to let the save start from
    // none.
    QFile::remove(path());
    bandwidth->savePreferences();
    // With the switch off only the throttle and the switch are written; the in-use and idle keys
    // stay out of the new entry.
    EXPECT_EQ(read(path()), (QVariantMap{{QStringLiteral("alice"),
                                          QVariantMap{{QStringLiteral("BandwidthThrottleKey"), qlonglong(100)},
                                                      {QStringLiteral("EnableBandwidthThrottleKey"), false}}}}));
}

// The pane: loads the file, flips the mode with the stored values of the
// mode chosen, saves with one message, and stays untouched where it must.
TEST_F(BandwidthPaneTest, ThePaneLoadsFlipsAndSaves)
{
    write(path(), {{QStringLiteral("alice"), entryOf(60, 20, 80, false)}, {QStringLiteral("bob"), entryOf(1, 2, 3, true)}});
    int dirtied = 0;
    // Connected before the load, so the count of 1 after the click also shows that loading does
    // not mark the pane as changed.
    QObject::connect(bandwidth, &NetworkViewController::dirtied, [&dirtied] { ++dirtied; });
    bandwidth->loadPrefrences();
    EXPECT_FALSE(bandwidth->mEnableAutopauseCheckbox()->isChecked());
    EXPECT_EQ(bandwidth->bandwidthThrottingValue()->text(), QStringLiteral("60"));
    // isHidden() reads the widget's own flag and works without the pane on screen, where
    // isVisible() would be false either way.
    EXPECT_TRUE(bandwidth->mBandwidthThrottlingIdleSlider()->isHidden());

    bandwidth->savePreferences();
    EXPECT_TRUE(throttleMessages().isEmpty()) << "nothing changed";

    bandwidth->mEnableAutopauseCheckbox()->click();
    EXPECT_EQ(dirtied, 1);
    // The label goes from the stored throttle, 60, to the stored in-use value, 20.
    EXPECT_EQ(bandwidth->bandwidthThrottingValue()->text(), QStringLiteral("20"));
    EXPECT_EQ(bandwidth->mBandwidthThrottlingIdleSlider()->value(), 80);
    EXPECT_EQ(bandwidth->mMacIsInUseText()->text(), QStringLiteral("Computer in use"));
    bandwidth->savePreferences();
    const QList<QVariantMap> told = throttleMessages();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first(), (QVariantMap{{QStringLiteral("profileName"), console},
                                          {QStringLiteral("userName"), QStringLiteral("alice")},
                                          {QStringLiteral("IsBandwidthThrottleChanged"), QStringLiteral("Changed")}}));
    // The 60 of the other mode survives the flip, ready for switching back.
    EXPECT_EQ(read(path()).value(QStringLiteral("alice")).toMap(), entryOf(60, 20, 80, true));
    EXPECT_EQ(read(path()).value(QStringLiteral("bob")).toMap(), entryOf(1, 2, 3, true));

    bandwidth->mBandwidthThrottlingIdleSlider()->setValue(50);
    EXPECT_EQ(dirtied, 2);
    bandwidth->savePreferences();
    // The idle value went from 80 to 50 and reaches the file, but the count stays at the one
    // message of the save before.
    ASSERT_EQ(throttleMessages().size(), 1) << "a slider alone";
    EXPECT_EQ(read(path()).value(QStringLiteral("alice")).toMap(), entryOf(60, 20, 50, true));
}

// The administrator lock: "chk_autopause" true locks everything and dims
// the title; false or missing leaves everything enabled; the answer is
// whether the locks file exists.
TEST_F(BandwidthPaneTest, TheLockFollowsTheLocksFile)
{
    QWidget settingsPane;
    auto *settingsIcon = new QLabel(&settingsPane);
    bandwidth->setSettingsLockIcon(settingsIcon);
    const QString locks = applicationFile(ApplicationFile::lockDetailsPath);
    struct Case {
        const char *name;
        std::optional<QVariantMap> file;
        // The answer and the lock are separate: a file with another key, or with false, answers
        // true and locks nothing.
        bool answer;
        bool locked;
    };
    const QList<Case> cases{
        {"no file", std::nullopt, false, false},
        {"another key", QVariantMap{{QStringLiteral("chk_wake"), true}}, true, false},
        {"false", QVariantMap{{QStringLiteral("chk_autopause"), false}}, true, false},
        {"locked", QVariantMap{{QStringLiteral("chk_autopause"), true}}, true, true},
    };
    for (const Case &c : cases) {
        // Removes the file of the case before, so that "no file" really has none and the others
        // start afresh.
        QFile::remove(locks);
        if (c.file)
            write(locks, *c.file);
        // The call both applies the lock to the widgets checked below and returns its answer, so
        // it has to come first.
        EXPECT_EQ(bandwidth->lockbandWidth(), c.answer) << c.name;
        EXPECT_EQ(bandwidth->mEnableAutopauseCheckbox()->isEnabled(), !c.locked) << c.name;
        EXPECT_EQ(bandwidth->bandwidthThrottingSlider()->isEnabled(), !c.locked) << c.name;
        EXPECT_EQ(bandwidth->BandwidthSaveSettings()->isEnabled(), !c.locked) << c.name;
        EXPECT_EQ(bandwidth->BandwidthSaveSettings()->property("image").toString(),
                  c.locked ? QStringLiteral("lock_button.png") : QStringLiteral("button.png"))
            << c.name;
        EXPECT_EQ(bandwidth->bandwidthLockIcon()->isHidden(), !c.locked) << c.name;
        EXPECT_EQ(settingsIcon->isHidden(), !c.locked) << c.name;
    }
}

// Renders the bandwidth pane switched off, on and locked, and the advanced
// settings with two Time Machine folders on the volumes (which this system
// does not offer), offscreen to PNGs a person can look at (kept in
// ORVANE_SCREENSHOT_DIR when it is set).
TEST_F(BandwidthPaneTest, RendersThePaneAndTheAdvancedSettings)
{
    const ScreenshotFolder folder;
    const auto save = [&](QWidget *view, const QString &name) {
        // Sets a lower bound only: a view of 400 by 300 becomes 520 by 300.
        view->resize(std::max(view->width(), 520), std::max(view->height(), 260));
        view->show();
        // Lets pending layout and paint events run before the picture is taken.
        QApplication::processEvents();
        const QString file = folder.filePath(name);
        // A failure here leaves only this lambda, not the test, so the remaining pictures are
        // still tried.
        ASSERT_TRUE(view->grab().save(file, "PNG")) << file.toStdString();
        view->hide();
    };
    write(path(), {{QStringLiteral("alice"), entryOf(60, 20, 80, false)}});
    bandwidth->loadPrefrences();
    bandwidth->BandwidthSaveSettings()->show();
    save(bandwidth->view(), QStringLiteral("bandwidth-off.png"));
    bandwidth->mEnableAutopauseCheckbox()->click();
    save(bandwidth->view(), QStringLiteral("bandwidth-on.png"));
    write(applicationFile(ApplicationFile::lockDetailsPath), {{QStringLiteral("chk_autopause"), true}});
    // Writing the locks file changes nothing in the pane by itself; this call reads it and locks
    // the widgets.
    bandwidth->lockbandWidth();
    save(bandwidth->view(), QStringLiteral("bandwidth-locked.png"));

    for (const char *volume : {"Archive", "Studio"})
        QDir().mkpath(env.mountRoot() + QLatin1Char('/') + QString::fromLatin1(volume) + QStringLiteral("/Backups.backupdb"));
    AdvanceViewController advanced;
    advanced.setSession(&session);
    advanced.initialize();
    advanced.loadPrefrences();
    // Row 1 exists because two volumes with a folder were made before the load.
    advanced.toggleCheckBoxSate(1);
    save(advanced.view(), QStringLiteral("advanced-settings.png"));
    // The view is hidden again after its picture, so the question is whether the table would show
    // if the view did.
    EXPECT_FALSE(advanced.mTableView()->isVisibleTo(advanced.view()));
    // This platform has no note for the other platform's Time Machine.
    for (const QLabel *label : advanced.view()->findChildren<QLabel *>()) {
        EXPECT_FALSE(label->isVisibleTo(advanced.view()) && label->text().contains(QStringLiteral("Time Machine Note")))
            << label->text().toStdString();
    }
}
