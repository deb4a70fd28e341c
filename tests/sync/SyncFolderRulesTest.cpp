/*
 * Table-driven checks of the sync rule functions, followed by a run of the sidebar bookmark
 * helpers on a real file. The rule functions get the folder map, the chosen place, the mount root
 * or the plan as arguments, so each row states a whole situation and its answer. The bookmark test
 * instead writes a file below the test's own root, removes the application's entries, inserts a
 * new one and compares the resulting bytes. Its order of calls matters, because the removal also
 * matches an entry that was just inserted.
 */
#include "TestEnvironment.h"

#include "platform/SidebarBookmarks.h"
#include "sync/SyncFolderRules.h"
#include "sync/SyncPaneRules.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <gtest/gtest.h>

// The rules of the Cloud Drive folder's place, the location panel, the
// move's refusals, the pane's looks and the sidebar file.

namespace {

// With an empty location the expected paths start here; a chosen location takes its place.
const QString kHome = QStringLiteral("/h");

} // namespace

// The account's own entry wins when no location is given or when the location holds it. Otherwise
// the plain folder name is used below the location or home, with "_alice" added when that place is
// another account's or its owner cannot be told. The account is passed as "Alice" while keys and
// suffix are lower case, so the rule has to fold the case.
TEST(SyncFolderRules, ThePathRuleForEachMapAndLocation)
{
    struct Case {
        const char *name;
        // An empty map means that no account is recorded, so a folder found on disk is taken as
        // the account's own. nullopt means the map could not be read: the same folder may belong
        // to someone else, and /h/Doved-Ezura on disk gives /h/Doved-Ezura_alice.
        std::optional<QVariantMap> map;
        QString location;
        QSet<QString> onDisk;
        QString expected;
    } cases[] = {
        {"first account", QVariantMap(), {}, {}, "/h/Doved-Ezura"},
        {"empty map, own underscored folder on disk", QVariantMap(), {}, {"/h/Doved-Ezura_alice"},
         "/h/Doved-Ezura_alice"},
        {"empty map, plain folder on disk", QVariantMap(), {}, {"/h/Doved-Ezura"}, "/h/Doved-Ezura"},
        {"own entry", QVariantMap{{"alice", "/data/Doved-Ezura"}}, {}, {}, "/data/Doved-Ezura"},
        {"home folder is another account's", QVariantMap{{"bob", "/h/Doved-Ezura"}}, {}, {}, "/h/Doved-Ezura_alice"},
        {"another account elsewhere", QVariantMap{{"bob", "/x/Doved-Ezura"}}, {}, {}, "/h/Doved-Ezura"},
        {"location holding the own entry", QVariantMap{{"alice", "/v/Doved-Ezura"}}, "/v", {}, "/v/Doved-Ezura"},
        {"location elsewhere", QVariantMap{{"alice", "/v/Doved-Ezura"}}, "/w", {}, "/w/Doved-Ezura"},
        {"location with an unlisted folder on disk", QVariantMap{{"bob", "/x/Doved-Ezura"}}, "/w",
         {"/w/Doved-Ezura"}, "/w/Doved-Ezura_alice"},
        {"location with another account's folder", QVariantMap{{"bob", "/w/Doved-Ezura"}}, "/w/", {},
         "/w/Doved-Ezura_alice"},
        {"empty map with a location", QVariantMap(), "/w", {"/w/Doved-Ezura"}, "/w/Doved-Ezura"},
        {"unreadable map, nothing on disk", std::nullopt, {}, {}, "/h/Doved-Ezura"},
        {"unreadable map, a folder on disk", std::nullopt, {}, {"/h/Doved-Ezura"}, "/h/Doved-Ezura_alice"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QSet<QString> disk = c.onDisk;
        // The set plays the disk, so a folder exists exactly when its row lists the path.
        EXPECT_EQ(SyncFolderRules::syncContainerPath(kHome, c.map, c.location, QStringLiteral("Alice"),
                                                     [&](const QString &path) { return disk.contains(path); }),
                  c.expected);
    }
}

// A folder moved to /h would land on /h/Doved-Ezura, where it already is, so the parent of the
// current folder is refused like the folder itself. The parent of another account's folder, /x, is
// allowed. /h/Doved-Ezura2 shares the beginning of the text but not the folder, so the comparison
// must end at a path separator.
TEST(SyncFolderRules, TheMoveRefusesTheCurrentFolderItsParentRecordedFoldersAndWhatLiesInside)
{
    const QString old = QStringLiteral("/h/Doved-Ezura");
    const QVariantMap map{{"alice", old}, {"bob", "/x/Doved-Ezura_bob"}};
    using R = SyncFolderRules::Refusal;
    struct Case {
        const char *chosen;
        R expected;
    } cases[] = {
        {"/h/Doved-Ezura", R::ExistingFolder}, {"/h/Doved-Ezura/", R::ExistingFolder},
        {"/h", R::ExistingFolder},             {"/x/Doved-Ezura_bob", R::ExistingFolder},
        {"/h/Doved-Ezura/sub", R::InsideCurrent}, {"/h/Doved-Ezura2", R::None},
        {"/h/other", R::None},                 {"/x", R::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SyncFolderRules::refusalFor(QString::fromLatin1(c.chosen), old, map), c.expected) << c.chosen;
}

// Paths outside the mount root are offered; below it a path needs a local volume at or above it.
// /m/USB2 and /mx/other guard against comparing bare text: the first is not inside /m/USB, the
// second is not below /m.
TEST(SyncFolderRules, ThePanelOffersLocalVolumesOnlyUnderTheMountRoot)
{
    const QStringList local{QStringLiteral("/m/USB")};
    struct Case {
        const char *path;
        bool offered;
    } cases[] = {
        {"/home/alice/Documents", true}, {"/m/USB", true}, {"/m/USB/deep", true},
        {"/m/Network", false},           {"/m/USB2", false}, {"/mx/other", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SyncFolderRules::shouldEnablePath(QString::fromLatin1(c.path), QStringLiteral("/m"),
                                                    QStringLiteral("/home/alice"), local),
                  c.offered)
            << c.path;
    // This path lies below a listed local volume, as /m/USB/deep does above, and is still refused.
    EXPECT_FALSE(SyncFolderRules::shouldEnablePath(QStringLiteral("/m/.Trash/x"), QStringLiteral("/m"),
                                                   QStringLiteral("/m"), {QStringLiteral("/m")}));
}

// Without an entry, plan 0 leads to activation and plan 1 to the switched-off state, and the path
// is shown. A recorded "on" counts only with details or a folder behind it; without them the pane
// shows sync off and a trace text says why.
TEST(SyncPaneRules, TheStateChosenWhenTheTabIsShown)
{
    using S = SyncPaneRules::State;
    struct Case {
        std::optional<bool> entry;
        bool detailsOrFolder;
        int plan;
        S state;
        bool traced;
        bool showsPath;
    } cases[] = {
        {std::nullopt, false, 0, S::Activate, false, true}, {std::nullopt, true, 1, S::Disable, false, true},
        {true, true, 0, S::Enable, false, false},           {true, false, 0, S::Disable, true, false},
        {false, true, 0, S::Disable, false, false},
    };
    for (const Case &c : cases) {
        const SyncPaneRules::TabChoice choice = SyncPaneRules::choiceOnTabShown(c.entry, c.detailsOrFolder, c.plan);
        EXPECT_EQ(choice.state, c.state);
        EXPECT_EQ(!choice.trace.isEmpty(), c.traced);
        EXPECT_EQ(choice.showsPath, c.showsPath);
    }
    // A state name that is not known falls back to Disable.
    EXPECT_EQ(SyncPaneRules::stateOf(QStringLiteral("anything")), S::Disable);
    // 33 of 99 is 33.3 percent, given as the whole number 33.
    EXPECT_EQ(SyncPaneRules::quotaLook(33, 99, false).percentage, 33);
    // A negative used figure hides the quota even though a total is there.
    EXPECT_EQ(SyncPaneRules::quotaLook(-1, 99, false).kind, SyncPaneRules::QuotaLook::Kind::Hidden);
}

TEST(SidebarBookmarks, OursAreReplacedAndEveryOtherLineKeptByteForByte)
{
    TestEnvironment env;
    // Set before path() is first asked, so that the bookmarks file lies below the test's root and
    // not in the user's own configuration.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(env.root() + QStringLiteral("/config")));
    const QByteArray others = "file:///srv/Work%20files Work\n"
                              "sftp://host/odd  two  blanks\n"
                              "file:///srv/Orvane-Sync-old\n";
    // Opening a file for writing does not create its parent folders.
    QDir().mkpath(env.root() + QStringLiteral("/config/gtk-3.0"));
    {
        // The inner scope closes the file, which flushes it before the helpers read it.
        QFile file(platform::SidebarBookmarks::path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("file:///old/Doved-Ezura\n" + others + "file:///x/y Doved-Ezura of old\n");
    }
    // The name is the last path part with its percent escapes decoded: Work%20files becomes "Work
    // files".
    EXPECT_EQ(platform::SidebarBookmarks::displayName(QStringLiteral("file:///srv/Work%20files")),
              QStringLiteral("Work files"));
    // Removal comes before insertion: the new entry ends in Doved-Ezura as well and would be
    // removed with the old ones.
    ASSERT_TRUE(platform::SidebarBookmarks::removeEntries(SyncFolderRules::sidebarPrefixes(QStringLiteral("Orvane"))));
    ASSERT_TRUE(platform::SidebarBookmarks::insertFirst(QStringLiteral("/new place/Doved-Ezura")));
    QFile file(platform::SidebarBookmarks::path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The new path's blank is written as %20, while the double blanks of the sftp line stay as
    // they were.
    EXPECT_EQ(file.readAll(), "file:///new%20place/Doved-Ezura\nfile:///srv/Work%20files Work\n"
                              "sftp://host/odd  two  blanks\n");
    qunsetenv("XDG_CONFIG_HOME");
}
