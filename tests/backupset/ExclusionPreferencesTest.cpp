/*
 * Checks how exclusion lists travel between the property-list store and the rows shown to the
 * user. Tests lay out store, monitor or legacy preference files, then call ExclusionPreferences:
 * fetchPreferenceValuesFromFile prepares an account's entry, the two load calls turn its lists
 * into rows, and saveExcludePreference sorts rows back into lists. Preparing must come first where
 * a test relies on seeded or completed lists; other tests skip it to load an entry as written.
 * Loading can itself change the store, so some tests read the store back after a load.
 */
#include "ExclusionTestSupport.h"
#include "HomeUnderHomes.h"

#include "backupset/ExclusionDefaults.h"
#include "backupset/ExclusionLists.h"
#include "backupset/ExclusionPreferences.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"

#include <QDir>

namespace {

using namespace ExclusionKeys;

// Keeps the row order, so comparing the result with a list checks the order as well as the names.
QStringList names(const QList<SourceListNode> &rows)
{
    QStringList out;
    for (const SourceListNode &row : rows)
        out << row.name();
    return out;
}

// Gives the state of the first row with exactly this name. Rows in these tests have state 0 or 1,
// so -1 means that no row has the name, and tests use it to assert absence.
qint64 stateOf(const QList<SourceListNode> &rows, const QString &name)
{
    for (const SourceListNode &row : rows) {
        if (row.name() == name)
            return row.state();
    }
    return -1;
}

// Builds a list in its stored form, a map from path to state; a key given twice collapses into one
// item.
QVariantMap withValue(const QStringList &keys, const QVariant &value)
{
    QVariantMap m;
    for (const QString &k : keys)
        m.insert(k, value);
    return m;
}

class ExclusionPreferences_ : public ExclusionStoreTest {
protected:
    QString keyPath(const char *key) const
    {
        return TextFormat::standardizedPath(env.keys().value(QString::fromLatin1(key)).toString());
    }
    // An empty marker file is enough. While it exists, system rows load with their stored states;
    // without it they load as switched on, which FullPathRowsFromTheEntry shows by deleting it.
    void includeSystemFiles()
    {
        const QString marker = keyPath("ExcludeSystemFilePath");
        QDir().mkpath(QFileInfo(marker).path());
        QFile f(marker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Prepares the entry and loads both tables, as the view's reload does.
    void prepareAndLoad(bool isZarnUser = true)
    {
        // A failed ASSERT leaves only this helper, not the calling test, and the tables then keep
        // their earlier contents. Passing false makes both loads read the legacy preference file.
        ASSERT_TRUE(ExclusionPreferences::fetchPreferenceValuesFromFile("Alice"));
        full = ExclusionPreferences::loadExcludePreference("Alice", isZarnUser);
        patterns = ExclusionPreferences::loadPartialExcludePreference("Alice", isZarnUser);
    }
    ExclusionPreferences::FullPathRows full;
    QList<SourceListNode> patterns;
    // Read once, when the fixture is built. Tests that set up a HomeUnderHomes use its path()
    // instead.
    const QString home = QDir::homePath();
};

// The store starts with an entry for Bob alone, so preparing must create Alice's and leave his as
// it was.
TEST_F(ExclusionPreferences_, NewAccountIsSeededAndShowsEveryDefault)
{
    writeStore({{"Bob", QVariantMap{{"AutomaticSync", "1"}}}});
    prepareAndLoad();
    EXPECT_EQ(list(kDefaultExclusion), withValue(ExclusionDefaults::systemList(), true));
    EXPECT_EQ(list(kUserProfileDefaultExclusion), withValue(ExclusionDefaults::profileList(), true));
    // QVariant compares booleans and integers by value, so the map comparison above would accept a
    // stored 1 as well. This pins the type, and would also fail if "/System" were missing.
    EXPECT_EQ(list(kDefaultExclusion).value("/System").typeId(), QMetaType::Bool);
    EXPECT_EQ(store().value("Bob"), QVariant(QVariantMap{{"AutomaticSync", "1"}}));
    // A path dropped, or one shared by both lists and merged into a single row, would break this
    // sum.
    ASSERT_EQ(full.rows.size(), ExclusionDefaults::systemList().size() + ExclusionDefaults::profileList().size());
    for (const SourceListNode &row : full.rows)
        EXPECT_EQ(row.state(), 1) << row.name().toStdString();
    EXPECT_TRUE(full.excludeHidden);
    EXPECT_EQ(names(patterns), ExclusionDefaults::appendedPatterns());
    for (const SourceListNode &row : patterns)
        EXPECT_EQ(row.state(), 1);
}

// Each case pairs an entry and a monitor entry with the three lists expected after preparing. The
// rule differs by list: a missing default list is taken from the monitor or else seeded, while an
// existing one such as {"/usr": 0} is not filled up. The profile list gains the paths it lacks,
// and those it holds keep their state.
TEST_F(ExclusionPreferences_, PreparingTakesOverAndCompletesOlderEntries)
{
    // Needs a profile list of at least three paths; the cases use this one as a default that was
    // switched off.
    const QString logs = ExclusionDefaults::profileList().at(2);
    // A list seeded with the other platform's folders, which never exist here.
    const QString otherPlatformLogs = home + "/Library/Logs";
    struct Case {
        const char *name;
        QVariantMap entry;
        QVariantMap monitor;
        QVariantMap expectDefault;
        QVariantMap expectProfile;
        QVariantMap expectUser; // empty: no user list expected
    };
    const QVariantMap seededDefault = withValue(ExclusionDefaults::systemList(), true);
    QVariantMap seededProfile = withValue(ExclusionDefaults::profileList(), true);
    QVariantMap profileWithLogsOff = seededProfile;
    // The key is already in the map, so this replaces its true with 0 and adds no item.
    profileWithLogsOff.insert(logs, 0);
    const QList<Case> cases = {
        {"a profile path in the user list moves with its 0",
         {{kUserSpecifiedExclusion, QVariantMap{{logs, 0}, {"/mine", 1}}}},
         {},
         seededDefault,
         profileWithLogsOff,
         {{"/mine", 1}}},
        {"a profile list of the other platform gains this system's paths",
         {{kUserProfileDefaultExclusion, QVariantMap{{otherPlatformLogs, 0}}},
          {kDefaultExclusion, QVariantMap{{"/usr", 0}}}},
         {},
         {{"/usr", 0}},
         [&] {
             // The foreign path stays with its 0 and this system's paths join it as true, so the
             // result has one item more than the seeded list.
             QVariantMap expected = seededProfile;
             expected.insert(otherPlatformLogs, 0);
             return expected;
         }(),
         {}},
        {"a listed path keeps its state",
         {{kUserProfileDefaultExclusion, QVariantMap{{logs, 0}}}},
         {},
         seededDefault,
         profileWithLogsOff,
         {}},
        {"the monitor's default list is taken over",
         {{"AutomaticSync", "1"}},
         {{kDefaultExclusion, QVariantMap{{"/usr", 0}, {"/var", 1}}}},
         {{"/usr", 0}, {"/var", 1}},
         seededProfile,
         {}},
    };
    const QString monitorFile = keyPath("MonitorPreferenceFile");
    for (const Case &c : cases) {
        // Replaces the whole store, and the next line the monitor file, so no list from the
        // previous case survives. Cases without monitor data still write an empty map for Alice
        // for that reason.
        writeEntry(c.entry);
        ASSERT_TRUE(platform::PropertyList::write(monitorFile, QVariantMap{{"Alice", c.monitor}}));
        ASSERT_TRUE(ExclusionPreferences::fetchPreferenceValuesFromFile("Alice")) << c.name;
        EXPECT_EQ(list(kDefaultExclusion), c.expectDefault) << c.name;
        EXPECT_EQ(list(kUserProfileDefaultExclusion), c.expectProfile) << c.name;
        // list() gives an empty map for an absent key as well as for an empty list, so a case
        // expecting {} accepts either.
        EXPECT_EQ(list(kUserSpecifiedExclusion), c.expectUser) << c.name;
        for (auto it = c.entry.cbegin(); it != c.entry.cend(); ++it) {
            if (!it.key().contains("Exclusion")) {
                EXPECT_EQ(entry().value(it.key()), it.value()) << c.name;
            }
        }
    }
}

// Loads without preparing, so the lists stay as written. They hold five paths, yet six rows are
// expected: "/System" is in none of them and must still appear, switched on.
TEST_F(ExclusionPreferences_, FullPathRowsFromTheEntry)
{
    includeSystemFiles(); // states as stored
    writeEntry({{kDefaultExclusion, QVariantMap{{"/mach", 0}, {"/cores", 1}}},
                {kUserProfileDefaultExclusion, QVariantMap{{"/Library/Logs", 1}}},
                {kUserSpecifiedExclusion, QVariantMap{{env.root(), 1}, {"/gone/file", 0}}}});
    full = ExclusionPreferences::loadExcludePreference("Alice", true);
    // Folders first: of these only the test root exists, as a folder.
    ASSERT_EQ(full.rows.size(), 6);
    // The root comes from the user list but leads the rows of the other two, so folders go ahead
    // of files across all lists.
    EXPECT_EQ(full.rows.first().name(), env.root());
    EXPECT_FALSE(full.rows.first().isAFile());
    for (qsizetype i = 1; i < full.rows.size(); ++i)
        EXPECT_TRUE(full.rows.at(i).isAFile()) << full.rows.at(i).name().toStdString();
    EXPECT_EQ(stateOf(full.rows, "/System"), 1);
    EXPECT_EQ(stateOf(full.rows, "/mach"), 0);
    EXPECT_EQ(stateOf(full.rows, "/gone/file"), 0);

    // System files excluded: every system row shows on, the store unchanged.
    QFile::remove(keyPath("ExcludeSystemFilePath"));
    // The rows in full still hold the stored states, so a new load is needed to see the effect of
    // removing the marker.
    full = ExclusionPreferences::loadExcludePreference("Alice", true);
    EXPECT_EQ(stateOf(full.rows, "/mach"), 1);
    // The 1 shown for "/mach" exists only in the row. If loading wrote it back, the user's 0 would
    // be lost for the time when the marker returns.
    EXPECT_EQ(list(kDefaultExclusion).value("/mach"), QVariant(0));
}

// In the first part the two sources disagree, false in the entry and true at the top level, and
// the entry must win.
TEST_F(ExclusionPreferences_, HiddenFilesFlagComesFromTheEntryThenTheTopLevel)
{
    writeStore({{"Alice", QVariantMap{{kEnableExcludeHiddenFiles, false}}}, {kEnableExcludeHiddenFiles, true}});
    EXPECT_FALSE(ExclusionPreferences::loadExcludePreference("Alice", true).excludeHidden);

    // A flag at the top level only moves into the entry, keeping its value.
    writeStore({{"Alice", QVariantMap{{"AutomaticSync", "1"}}}, {kEnableExcludeHiddenFiles, false}});
    // This load also writes: it moves the flag into the entry and deletes the top-level key, which
    // the next two checks read back.
    EXPECT_FALSE(ExclusionPreferences::loadExcludePreference("Alice", true).excludeHidden);
    EXPECT_FALSE(store().contains(kEnableExcludeHiddenFiles));
    EXPECT_EQ(entry(), (QVariantMap{{"AutomaticSync", "1"}, {kEnableExcludeHiddenFiles, false}}));
    // The top-level key is gone by now, so this false has to come from the entry.
    EXPECT_FALSE(ExclusionPreferences::loadExcludePreference("Alice", true).excludeHidden);
}

TEST_F(ExclusionPreferences_, PatternRowsAddWhatOlderListsLack)
{
    writeEntry({{kPartialFileExclusion, QVariantMap{{"report", 1}, {"draft", 0}}}});
    patterns = ExclusionPreferences::loadPartialExcludePreference("Alice", true);
    // No row for the other platform's Time Machine store.
    QStringList expected{"Doved-Ezura", ".previous", "draft", "report"};
    // A QVariantMap iterates by key, so "draft" precedes "report" although it was written second.
    // The two names in front of them are not in the stored list and must be added by the load.
    expected += ExclusionDefaults::appendedPatterns();
    EXPECT_EQ(names(patterns), expected);
    EXPECT_EQ(patterns.at(0).state(), 1);
    // Index 2 is "draft", behind the two added names; its stored 0 must not be raised to 1.
    EXPECT_EQ(patterns.at(2).state(), 0);

    // A list with the product's own patterns gets nothing appended; a name
    // it holds stays as stored.
    writeEntry({{kPartialFileExclusion, QVariantMap{{"Doved-Ezura", 0}, {"Backups.backupdb", 1}, {".previous", 1}}}});
    patterns = ExclusionPreferences::loadPartialExcludePreference("Alice", true);
    // All three names are stored, so none is put in front. What remains is plain key order, where
    // "." sorts before "B" and "B" before "D".
    EXPECT_EQ(names(patterns), (QStringList{".previous", "Backups.backupdb", "Doved-Ezura"}));
    EXPECT_EQ(stateOf(patterns, "Doved-Ezura"), 0);
}

// The preference file holds "/legacy" and the store holds "/store", so the rows reveal which
// source was read.
TEST_F(ExclusionPreferences_, LegacyAccountLoadsFromThePreferenceFileAndSavesToTheStore)
{
    const QString legacy = keyPath("ApplicationPreferenceFile");
    QDir().mkpath(QFileInfo(legacy).path());
    ASSERT_TRUE(platform::PropertyList::write(
        legacy, QVariantMap{{"Alice", QVariantMap{{kUserSpecifiedExclusion, QVariantMap{{"/legacy", 1}}},
                                                  {kPartialFileExclusion, QVariantMap{{"Doved-Ezura", 1}}}}}}));
    writeEntry({{kUserSpecifiedExclusion, QVariantMap{{"/store", 1}}}});
    prepareAndLoad(false);
    EXPECT_EQ(stateOf(full.rows, "/legacy"), 1);
    EXPECT_EQ(stateOf(full.rows, "/store"), -1);
    EXPECT_EQ(stateOf(patterns, "Doved-Ezura"), 1);

    // The rows go from load to save unedited, so what reaches the store is the legacy data itself.
    ExclusionRows rows;
    rows.mExcludeFileDataSource() = full.rows;
    rows.partialExcludeTagValueArr() = patterns;
    ASSERT_TRUE(ExclusionPreferences::saveExcludePreference("Alice", rows, true));
    // The save replaces the list instead of merging: "/store" was not among the rows and
    // disappears. "/legacy" is now in the store, which is why the load below finds it with the
    // flag set to true.
    EXPECT_EQ(list(kUserSpecifiedExclusion), (QVariantMap{{"/legacy", 1}}));
    // A storage-service account ignores the legacy file.
    EXPECT_EQ(stateOf(ExclusionPreferences::loadExcludePreference("Alice", true).rows, "/legacy"), 1);
    // Bob has no entry, and loading without preparing seeds nothing, so there are no rows, not
    // even "/System".
    EXPECT_EQ(ExclusionPreferences::loadExcludePreference("Bob", true).rows.size(), 0);
}

// The path decides the list. "/usr" is a system path and ".cache" in the home a profile path,
// while "/var/log" on another volume goes to the user list even though the entry kept it under the
// profile key. "/dropped" has no row and so is not saved.
TEST_F(ExclusionPreferences_, SaveSortsRowsIntoTheirListsAndKeepsOtherKeys)
{
    writeEntry({{"ShowHiddenFilesKey ", true},
                {kUserSpecifiedExclusion, QVariantMap{{"/dropped", 1}}},
                {kUserProfileDefaultExclusion, QVariantMap{{otherVolume("/var/log"), 1}}}});
    ExclusionRows rows;
    rows.mExcludeFileDataSource() = {SourceListNode("/usr", 0), SourceListNode(home + "/.cache", 1),
                                     SourceListNode(otherVolume("/var/log"), 1), SourceListNode("/mine", 0)};
    // Patterns are stored as typed; turning "a?c" into "*a*c*" belongs to
    // partialExcludeSetNotice(), not to the store.
    rows.partialExcludeTagValueArr() = {SourceListNode("report", 1), SourceListNode("a?c", 0)};
    ASSERT_TRUE(ExclusionPreferences::saveExcludePreference("Alice", rows, false));
    // Comparing the entire entry also shows that no further key was added. The blank at the end of
    // the first key is part of it and must survive.
    EXPECT_EQ(entry(), (QVariantMap{{"ShowHiddenFilesKey ", true},
                                    {kEnableExcludeHiddenFiles, false},
                                    {kDefaultExclusion, QVariantMap{{"/usr", 0}}},
                                    {kUserProfileDefaultExclusion, QVariantMap{{home + "/.cache", 1}}},
                                    {kUserSpecifiedExclusion, QVariantMap{{otherVolume("/var/log"), 1}, {"/mine", 0}}},
                                    {kPartialFileExclusion, QVariantMap{{"report", 1}, {"a?c", 0}}}}));
    // Saved states are 64-bit integers, unlike the booleans of a seeded list. The comparison above
    // cannot tell, since equal numbers of different types compare equal.
    EXPECT_EQ(list(kUserSpecifiedExclusion).value("/mine").typeId(), QMetaType::LongLong);
}

// With the home inside "/home", excluding "/home" would cover the user's own files too. It must
// therefore vanish whichever way it arrives: seeded, already stored, or taken over from the
// monitor.
TEST_F(ExclusionPreferences_, AHomeUnderHomesIsNeverADefaultExclusion)
{
    HomeUnderHomes homes;
    ASSERT_TRUE(homes.isValid());
    const QString mine = homes.path();
    const QVariantMap monitor{{kDefaultExclusion, QVariantMap{{"/home", true}, {"/usr", 0}}}};
    struct Case {
        const char *name;
        QVariantMap entry;   // the store's entry before
        QVariantMap monitor; // the monitor's entry
        QVariantMap expected;
    };
    // The stored case covers three spellings to remove: "/home", the same with a trailing slash,
    // and the home folder itself. "/usr" keeps its 0 and "/tmp" its true.
    const QList<Case> cases = {
        {"seeded for a new account", {{"AutomaticSync", "1"}}, {}, {}},
        {"kept by an earlier version, the rest as it was",
         {{kDefaultExclusion, QVariantMap{{"/home", true}, {"/home/", 1}, {mine, 1}, {"/usr", 0}, {"/tmp", true}}}},
         {},
         {{"/usr", 0}, {"/tmp", true}}},
        {"taken over from the monitor", {{"AutomaticSync", "1"}}, monitor, {{"/usr", 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeEntry(c.entry);
        ASSERT_TRUE(platform::PropertyList::write(keyPath("MonitorPreferenceFile"), QVariantMap{{"Alice", c.monitor}}));
        prepareAndLoad();
        QVariantMap expected = c.expected;
        // An empty expectation stands for the full seeded list, which is worked out at run time:
        // the system paths without "/home".
        if (expected.isEmpty()) {
            expected = withValue(TextExtensions::systemPaths(), true);
            expected.remove("/home");
        }
        EXPECT_EQ(list(kDefaultExclusion), expected);
        EXPECT_EQ(stateOf(full.rows, "/home"), -1);
        EXPECT_EQ(stateOf(full.rows, mine), -1);

        // Saved back, the rows put it in no list.
        ExclusionRows rows;
        rows.mExcludeFileDataSource() = full.rows;
        rows.partialExcludeTagValueArr() = patterns;
        ASSERT_TRUE(ExclusionPreferences::saveExcludePreference("Alice", rows, true));
        // Saving sorts rows by path, so a leftover "/home" row could end up in another list than
        // the one it came from; hence the check of all three.
        for (const QString &key : {kDefaultExclusion, kUserSpecifiedExclusion, kUserProfileDefaultExclusion})
            EXPECT_FALSE(list(key).contains("/home")) << key.toStdString();
    }
}

// A new account's profile defaults name this system's own folders: the
// user's cache folder (where the desktop moves it too) and the trash, each
// of which exists in a home under "/home"; nothing of the other platform.
TEST_F(ExclusionPreferences_, ProfileDefaultsAreThisSystemsCachesAndTrash)
{
    HomeUnderHomes homes;
    ASSERT_TRUE(homes.isValid());
    const QString mine = homes.path();
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    for (const QString &cache : {mine + "/.cache", mine + "/var/cache-of-mine"}) {
        SCOPED_TRACE(cache.toStdString());
        // With the variable unset, the cache folder falls back to ".cache" in the home. The first
        // round tests that fallback, the second a folder moved elsewhere.
        if (cache.endsWith("/.cache"))
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        // Drops Alice's entry from the previous round, so the second cache folder is also tested
        // on a freshly seeded list.
        writeStore({{"Bob", QVariantMap{{"AutomaticSync", "1"}}}});
        prepareAndLoad();
        const QVariantMap profile = list(kUserProfileDefaultExclusion);
        EXPECT_EQ(profile.value(cache), QVariant(true));
        EXPECT_EQ(profile.value(mine + "/.local/share/Trash"), QVariant(true));
        for (auto it = profile.cbegin(); it != profile.cend(); ++it)
            EXPECT_FALSE(it.key().contains("/Library")) << it.key().toStdString();
        // An excluded cache row is a profile row, stored as one.
        EXPECT_EQ(stateOf(full.rows, cache), 1);
        EXPECT_TRUE(ExclusionLists::isPartOfUserSpecificDefaultExclusion(cache));
    }
    // The variable belongs to the whole process, so later tests would see the change. A null array
    // means it was unset before; writing that back would leave it set to an empty value instead.
    if (oldCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", oldCache);
}

// A store that fails to parse must not be taken for an empty one, or seeding and saving would
// overwrite the entries of every account in it. Preparing and saving report failure, while loading
// just gives no rows.
TEST_F(ExclusionPreferences_, NoWriterReplacesAStoreThatCannotBeParsed)
{
    const QByteArray corrupt = writeCorruptStore();
    QString error;
    EXPECT_FALSE(ExclusionPreferences::fetchPreferenceValuesFromFile("Alice", &error));
    EXPECT_FALSE(error.isEmpty());
    ExclusionRows rows;
    rows.mExcludeFileDataSource() = {SourceListNode("/mine", 1)};
    EXPECT_FALSE(ExclusionPreferences::saveExcludePreference("Alice", rows, true));
    EXPECT_TRUE(ExclusionPreferences::loadExcludePreference("Alice", true).rows.isEmpty());
    // Compared as raw bytes, because a store that cannot be parsed cannot be checked through its
    // entries.
    EXPECT_EQ(storeBytes(), corrupt);
}

} // namespace
