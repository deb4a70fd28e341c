// The exclusion filter a batch of found paths passes before it is listed.

#include "engines/ZarnBackupManager.h"
#include "engines/ZarnExclusionFilter.h"

#include "HomeUnderHomes.h"
#include "TestEnvironment.h"

#include "foundation/config/ExclusionStore.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fnmatch.h>

// The lists stand in the order default, user, partial, the store's own defaults, and then the flag
// that is true in the rows with hidden items. Each path must end up either passed, in its original
// order, or skipped.
TEST(ZarnExclusionFilterTest, EachListSkipsWhatItNames)
{
    TestEnvironment env;
    const QString folder = env.root() + "/Docs";
    // Only the folder is made on disk; the entry for note.txt matches without the file being
    // there.
    QDir().mkpath(folder);
    const QString file = env.root() + "/note.txt";
    using Lists = ZarnExclusionFilter::Lists;
    struct Case {
        const char *name;
        Lists lists;
        QStringList paths;
        QStringList passed;
    };
    // Folder entries match whole components: "/Library" covers "/Library/Fonts/x.ttf" but not
    // "/LibraryX/y". With no entry in any list nothing is dropped, not even repeats. A single
    // entry, even one that matches none of the paths, is enough to drop repeats, control
    // characters and hidden items.
    const QList<Case> cases = {
        {"no lists: everything, hidden items and repeats too", Lists{{}, {}, {}, {}, true},
         {"/a/.hidden", "/a/.hidden", "/b"}, {"/a/.hidden", "/a/.hidden", "/b"}},
        {"the root in the user list", Lists{{}, {{"/", true}}, {}, {}, false}, {"/Users/a", "/Applications/x"}, {}},
        {"every name in the partial list", Lists{{}, {}, QVariantMap{{"*.*", true}}, {}, false},
         {"/Users/a", "/Volumes/D/x"}, {}},
        {"a default folder, by whole components, never on a volume",
         Lists{QVariantMap{{"/Library", true}}, {}, {}, {}, false},
         {"/Library", "/Library/Fonts/x.ttf", "/LibraryX/y", "/Volumes/Disk/Library/z"},
         {"/LibraryX/y", "/Volumes/Disk/Library/z"}},
        {"the volumes folder itself", Lists{QVariantMap{{"/Volumes", true}}, {}, {}, {}, false},
         {"/Volumes/", "/Volumes/D/x"}, {"/Volumes/D/x"}},
        {"the store's own defaults when the entry has none",
         Lists{std::nullopt, {{"/x", true}}, {}, QVariantMap{{"/Library", true}}, false},
         {"/Library/a", "/b"}, {"/b"}},
        {"a user folder and a user file",
         Lists{{}, {{folder, true}, {file, true}}, {}, {}, false},
         {folder + "/a.txt", folder + "X/b.txt", file, file + ".bak"}, {folder + "X/b.txt", file + ".bak"}},
        {"a partial name, any case", Lists{{}, {}, QVariantMap{{"*.tmp", true}}, {}, false}, {"/a/b.TMP", "/a/c.txt"},
         {"/a/c.txt"}},
        {"repeats, line breaks and hidden items once a list exists",
         Lists{{}, {{"/nothing", true}}, {}, {}, true},
         {"/a", "/a", "/b\rc", "/d\ne", QStringLiteral("/h") + QChar(0) + "i", "/j\x1bk", "/f/.git/x", "/g"}, {"/a", "/g"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new filter for each case, so that skips and paths already seen do not carry over.
        ZarnExclusionFilter filter;
        filter.setLists(c.lists);
        EXPECT_EQ(filter.filter(c.paths), c.passed);
        QStringList expectedSkips = c.paths;
        // removeOne takes out a single occurrence. For "/a" given twice and passed once, the other
        // "/a" stays among the expected skips.
        for (const QString &p : c.passed)
            expectedSkips.removeOne(p);
        QStringList skipped = filter.skipped();
        // Sorted on both sides: the order of the skips is left open, unlike that of the passed
        // paths.
        skipped.sort();
        expectedSkips.sort();
        EXPECT_EQ(skipped, expectedSkips);
    }
}

TEST(ZarnExclusionFilterTest, TheEngineReadsTheAccountsListsAndCountsTheSkips)
{
    TestEnvironment env;
    User::sharedUser()->setUserName("Alice");
    ASSERT_TRUE(ExclusionStore::updateEntry("Alice", [](QVariantMap &entry) {
        entry.insert("Default Exclusion", QVariantMap{{"/Library", true}});
        // The value is a switch: "/Users/a/keep" is listed with 0 and so is not excluded.
        entry.insert("User specified Exclusion", QVariantMap{{"/Users/a/tmp", 1}, {"/Users/a/keep", 0}});
    }));
    ZarnBackupManager manager;
    EXPECT_EQ(manager.getBackupSetAfterFiltration({"/Library/x", "/Users/a/tmp", "/Users/a/keep", "/Users/a/doc"}),
              (QStringList{"/Users/a/keep", "/Users/a/doc"}));
    // The count runs on over calls: two skips from the first batch and one from this make 3.
    manager.getBackupSetAfterFiltration({"/Library/y"});
    EXPECT_EQ(manager.excludedFilesCount(), 3u);
    EXPECT_TRUE(manager.isExcludedFromBackupSet());
    // The user object is shared by the whole process, so the name is cleared for the tests that
    // follow.
    User::sharedUser()->setUserName(QString());
}

// A list seeded before homes were spared: the user's home under "/home" and
// the folders above it are backed up.
TEST(ZarnExclusionFilterTest, TheDefaultsNeverSkipTheUsersHome)
{
    TestEnvironment env;
    HomeUnderHomes home;
    ASSERT_TRUE(home.isValid());
    User::sharedUser()->setUserName("Alice");
    QVariantMap seeded;
    // Every system path is entered, as in an old list, so "/home" and the user's home would be
    // skipped if they were not spared when the list is applied.
    for (const QString &path : TextExtensions::systemPaths())
        seeded.insert(path, true);
    ASSERT_TRUE(ExclusionStore::updateEntry("Alice", [&](QVariantMap &entry) { entry.insert("Default Exclusion", seeded); }));
    const QString document = home.path() + "/Documents/x.txt";
    ZarnBackupManager manager;
    // "/usr/lib/x" and "/etc/hosts" are still skipped, which shows that the home is spared without
    // switching the defaults off.
    EXPECT_EQ(manager.getBackupSetAfterFiltration({document, home.path(), "/usr/lib/x", "/home", "/etc/hosts"}),
              (QStringList{document, home.path(), "/home"}));
    User::sharedUser()->setUserName(QString());
}

// Partial names are matched as fnmatch matches them, case folded, whether
// the filter answers alone (plain text and stars on ASCII paths) or asks
// fnmatch (brackets, other characters).
TEST(ZarnExclusionFilterTest, PartialNamesMatchAsTheShellPatternDoes)
{
    // Every name is tried on every path, 12 by 18. They include characters with a meaning in
    // patterns (brackets, backslash, question mark) and letters whose case folding goes beyond
    // ASCII, such as the Kelvin sign U+212A against "k".
    const QStringList names = {"*.tmp", ".TMP", "a?b", "[ab]x", "back\\slash", "under_score", "pipe|x", "k", "*",
                               "end*", "*.*", "Ä"};
    const QStringList paths = {"/a/b.TMP",     "/a/b.tmp.bak",    "/a/btmp",       "/x/aXb",    "/q/ax",
                               "/q/cx",        "/back\\slash/f",  "/under_score",  "/underXscore",
                               "/p/pipe|x",    "/m/K",            "/m/\u212A",     "/m/\u00e4", "/m/\u00c4.txt",
                               "/end",         "/ENDING",         "/plain",        "/a.b"};
    for (const QString &name : names) {
        ZarnExclusionFilter filter;
        filter.setLists(ZarnExclusionFilter::Lists{{}, {}, QVariantMap{{name, true}}, {}, false});
        // Escaped with the project's own helper, so both sides start from the same reading of the
        // name.
        const QByteArray pattern = TextExtensions::escapedPattern(name).toUtf8();
        for (const QString &path : paths) {
            SCOPED_TRACE((name + " on " + path).toStdString());
            // The expected answer is computed, not written down, because folding of characters
            // outside ASCII can depend on the platform and locale. FNM_PATHNAME is not set, so a
            // star also matches slashes and "*.tmp" covers "/a/b.TMP".
            const bool expected = ::fnmatch(pattern.constData(), path.toUtf8().constData(), FNM_CASEFOLD) == 0;
            EXPECT_EQ(filter.shouldExcludeUserFile(path), expected);
        }
    }
}
