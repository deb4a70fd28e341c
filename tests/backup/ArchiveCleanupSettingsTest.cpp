// The archive-cleanup settings in the shared settings file, and what the
// list window shows of a candidate list.

#include "foundation/config/ArchiveCleanupPreferences.h"
#include "backup/CleanupListText.h"

#include "TestAccount.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// The path is looked up on every call instead of being kept in a static, so each test gets the one
// that is valid for its own environment.
QString settingsFile()
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::AppDefaultSettings);
}

} // namespace

class ArchiveCleanupPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount();
        // The tests write the settings file directly, so its folder has to exist first; mkpath
        // also succeeds when the folder is already there.
        QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
    }
    // As a member it is built before SetUp runs and outlives the test body, and each test gets a
    // new one.
    TestEnvironment env;
};

TEST_F(ArchiveCleanupPreferencesTest, MissingOrZeroNumbersTakeTheirDefaults)
{
    // Each row pairs Alice's stored dictionary with the expected days, percentage and total
    // percentage. A stored 0 counts as missing, while the last row shows that other numbers come
    // back as stored: a total of 40 is not turned into 100 on loading.
    const QList<std::pair<QVariantMap, std::array<qint64, 3>>> cases = {
        {{}, {30, 5, 100}},
        {{{"mNumberOfDays", 0}, {"mPercentageOfFiles", 0}, {"mTotalPercentageOfFiles", 0}}, {30, 5, 100}},
        {{{"AutomaticSync", true}, {"mNumberOfDays", 7}, {"mPercentageOfFiles", 20}, {"mTotalPercentageOfFiles", 40}},
         {7, 20, 40}},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(platform::PropertyList::write(settingsFile(), QVariantMap{{"Alice", c.first}}));
        ArchiveCleanupPreferences::Values values;
        ASSERT_TRUE(ArchiveCleanupPreferences::load("Alice", &values));
        EXPECT_EQ(values.numberOfDays, c.second[0]);
        EXPECT_EQ(values.percentageOfFiles, c.second[1]);
        EXPECT_EQ(values.totalPercentageOfFiles, c.second[2]);
        // A missing key gives an invalid QVariant, whose toBool is false, so the first two rows
        // expect the automatic cleanup to be off.
        EXPECT_EQ(values.automaticSync, c.first.value("AutomaticSync").toBool());
    }
    // No file at all is not an error: load still returns true. The fresh Values object keeps the
    // 40 of the last row from being mistaken for a loaded result.
    QFile::remove(settingsFile());
    ArchiveCleanupPreferences::Values values;
    EXPECT_TRUE(ArchiveCleanupPreferences::load("Alice", &values));
    EXPECT_EQ(values.totalPercentageOfFiles, 100);
}

TEST_F(ArchiveCleanupPreferencesTest, SaveKeepsOtherKeysAndStoresTheLimitAs100)
{
    // The trailing space belongs to the key, and saving must carry such foreign keys over
    // unchanged. Bob's entry shows that other accounts survive too.
    ASSERT_TRUE(platform::PropertyList::write(
        settingsFile(), QVariantMap{{"Alice", QVariantMap{{"ShowHiddenFilesKey ", true}, {"mTotalPercentageOfFiles", 40}}},
                                    {"Bob", QVariantMap{{"AutomaticSync", true}}}}));
    ArchiveCleanupPreferences::Values values;
    values.automaticSync = true;
    values.numberOfDays = 12;
    values.percentageOfFiles = 9;
    // 25 differs from both the stored 40 and the expected 100, so the comparison below can tell
    // which of the three ended up in the file.
    values.totalPercentageOfFiles = 25;
    ASSERT_TRUE(ArchiveCleanupPreferences::save("Alice", values));
    const QVariantMap stored = platform::PropertyList::readDictionary(settingsFile());
    // The whole dictionary is compared, so a lost key or an unexpected extra one fails as well as
    // a wrong number.
    EXPECT_EQ(stored.value("Alice").toMap(),
              (QVariantMap{{"ShowHiddenFilesKey ", true}, {"AutomaticSync", true}, {"mNumberOfDays", 12},
                           {"mPercentageOfFiles", 9}, {"mTotalPercentageOfFiles", 100}}));
    EXPECT_EQ(stored.value("Bob").toMap(), (QVariantMap{{"AutomaticSync", true}}));
}

// A settings file that cannot be read is the settings panes' and the
// daemon's too: it is never replaced by ours.
TEST_F(ArchiveCleanupPreferencesTest, AnUnreadableSettingsFileIsLeftAsItIs)
{
    writeTestFile(settingsFile(), "<plist>broken");
    ArchiveCleanupPreferences::Values values;
    QString error;
    EXPECT_FALSE(ArchiveCleanupPreferences::load("Alice", &values, &error));
    EXPECT_FALSE(error.isEmpty());
    // A failed load still leaves the default of 30 days in the values.
    EXPECT_EQ(values.numberOfDays, 30);
    // Saving has to merge into what is stored, so it must fail here instead of starting from an
    // empty dictionary, which would drop the other accounts.
    EXPECT_FALSE(ArchiveCleanupPreferences::save("Alice", values, &error));
    QFile file(settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "<plist>broken");
}

TEST_F(ArchiveCleanupPreferencesTest, TheLockFileLocksTheAutomaticCleanup)
{
    const QString locks = OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::lockDetailsPath);
    EXPECT_FALSE(ArchiveCleanupPreferences::isAutomaticCleanupLocked());
    QDir().mkpath(QFileInfo(locks).absolutePath());
    // "exclude" stays true in both rounds, so the answer has to come from "arch_cleanup" alone.
    // Going from true to false also shows that the file is read again on each call.
    for (const bool locked : {true, false}) {
        ASSERT_TRUE(platform::PropertyList::write(locks, QVariantMap{{"arch_cleanup", locked}, {"exclude", true}}));
        EXPECT_EQ(ArchiveCleanupPreferences::isAutomaticCleanupLocked(), locked);
    }
}

TEST(CleanupListText, ShowsTheWholeListUpToTheClipSizeAndWholeLinesBeyondIt)
{
    TestEnvironment env;
    const QString path = env.root() + "/list.txt";
    const qint64 clip = CleanupListText::kClipBytes;
    // Lines of 100 bytes: "/" and 98 characters, then "\n".
    const QByteArray line = "/" + QByteArray(98, 'a') + "\n";
    QByteArray exact;
    // The loop stops at the first multiple of 100 that reaches the clip size; cutting to one byte
    // less and adding a newline then gives exactly the clip size. With a clip of 250 the lengths
    // would be 300, 249 and 250.
    while (exact.size() < clip)
        exact += line;
    exact.truncate(clip - 1);
    exact += "\n";

    writeTestFile(path, exact);
    CleanupListText::Shown shown = CleanupListText::forListFile(path);
    EXPECT_TRUE(shown.read);
    // The limit is inclusive: a file of exactly the clip size is shown whole and without a link.
    EXPECT_FALSE(shown.clipped);
    EXPECT_FALSE(shown.html.contains("<a "));

    // One byte more is enough to clip the list and add the single link to the full file.
    writeTestFile(path, exact + "x");
    shown = CleanupListText::forListFile(path);
    EXPECT_TRUE(shown.clipped);
    EXPECT_TRUE(shown.html.contains("[File List clipped]"));
    EXPECT_EQ(shown.html.count("<a "), 1);
    EXPECT_TRUE(shown.html.contains(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)));
    EXPECT_TRUE(shown.html.contains(">View entire File List</a>"));
    EXPECT_EQ(shown.digest, CleanupListText::digestOfFile(path));

    // A two-byte character across the clip: the lines before it are shown.
    QByteArray cut = QByteArray(clip - 2, 'b') + "\n" + "\xC3\xA9" + "\n/more\n";
    // The b's and their newline take clip - 1 bytes, so the first byte of the two-byte character
    // is the last one inside the clip and its second byte falls outside. The text must go back to
    // the last newline, not end in half a character.
    writeTestFile(path, cut);
    shown = CleanupListText::forListFile(path);
    EXPECT_TRUE(shown.clipped);
    EXPECT_TRUE(shown.html.contains(QString(clip - 2, 'b')));
    EXPECT_FALSE(shown.html.contains(QStringLiteral("\u00e9")));

    EXPECT_FALSE(CleanupListText::forListFile(env.root() + "/missing.txt").read);
}

TEST(CleanupListText, PathsThatLookLikeMarkupStayText)
{
    TestEnvironment env;
    const QString path = env.root() + "/list.txt";
    // The list is far too short to be clipped, so a link in the html could only come from the path
    // itself. The second line already holds an entity, whose ampersand must be escaped again to be
    // displayed literally.
    writeTestFile(path, "/x/<a href=\"https://example.com\">y</a>\n/x/&amp;\n");
    const CleanupListText::Shown shown = CleanupListText::forListFile(path);
    EXPECT_FALSE(shown.html.contains("<a "));
    EXPECT_TRUE(shown.html.contains("&lt;a href="));
    EXPECT_TRUE(shown.html.contains("&amp;amp;"));
}
