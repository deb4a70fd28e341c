/*
 * Checks that application file numbers turn into the right paths. A table entry gives a key and a
 * rule, the key finds a template in the settings, and the rule decides which names or drives fill
 * the template and whether the result is standardised. The first tests check the table against the
 * shipped settings, and the later ones set their own keys, names and drives and compare finished
 * paths. The file manager and the signed-in user are shared objects, so a name or drive set on
 * them is held outside the test that sets it.
 */
#include "TestEnvironment.h"

#include "foundation/config/ApplicationFileTable.h"
#include "foundation/config/ConfigTrace.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextFormat.h"
#include "foundation/config/User.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QMap>

#include <gtest/gtest.h>

namespace {

OVSupportFileManager *files()
{
    return OVSupportFileManager::ovFileManager();
}

} // namespace

// The expected counts add up to 129, which fits number 129 being used further down as one outside
// the table. The two drive rules are checked as a sum; cases 74 and 75 below tell them apart by
// the drive each one fills in.
TEST(ApplicationFileTable, HoldsEachRuleAsOftenAsTheSharedTableDoes)
{
    using R = ApplicationFileRule;
    QMap<R, int> counts;
    for (int n = 0; n < ApplicationFileTable::kCount; ++n)
        ++counts[ApplicationFileTable::entry(n)->rule];
    EXPECT_EQ(counts[R::UserStandardised], 60);
    EXPECT_EQ(counts[R::User], 14);
    EXPECT_EQ(counts[R::Value], 24);
    EXPECT_EQ(counts[R::ValueStandardised], 23);
    EXPECT_EQ(counts[R::AccountUserStandardised], 2);
    EXPECT_EQ(counts[R::DestinationDriveAndUser] + counts[R::RestoreDriveAndUser], 3);
    EXPECT_EQ(counts[R::UserAndCounter], 1);
    EXPECT_EQ(counts[R::Empty], 2);
}

// Every key of the table must be shipped with a value that takes exactly the
// arguments its rule fills, or paths shared with the daemon come out wrong.
TEST(ApplicationFileTable, ShippedKeysExistWithTheRightPlaceholders)
{
    const QVariantMap shipped = TestEnvironment::shippedKeys();
    // An assertion that ends the test here, so an unreadable or empty set of settings is reported
    // once as such and not as a missing key.
    ASSERT_FALSE(shipped.isEmpty());
    for (int n = 0; n < ApplicationFileTable::kCount; ++n) {
        const ApplicationFileEntry *entry = ApplicationFileTable::entry(n);
        // Entries under this rule give an empty path, as cases 96 and 97 show, so they have no
        // template to check.
        if (entry->rule == ApplicationFileRule::Empty)
            continue;
        const QString key = QString::fromLatin1(entry->key);
        ASSERT_TRUE(shipped.contains(key)) << "missing key " << entry->key << " of file " << n;
        const QString value = shipped.value(key).toString();
        EXPECT_FALSE(value.isEmpty()) << entry->key;
        // Both sides must move together: a template such as "%@/OrvaneLocal/%@/LDBNEW/" has two
        // places, for the drive and the user, while one under the plain value rule must have none.
        EXPECT_EQ(TextFormat::placeholderCount(value), ApplicationFileTable::argumentCount(entry->rule))
            << "file " << n << " key " << entry->key << " value " << value.toStdString();
        // The "@" of a "%@" placeholder is legitimate, so the failure depends on the longer
        // marker, which shows that a build-time substitution was not made.
        EXPECT_FALSE(value.contains(QLatin1Char('@')) && value.contains(QStringLiteral("@ORVANE")))
            << entry->key << " was not configured";
    }
}

TEST(ApplicationFileTable, ShippedPathsThatAreNotStandardisedAreAbsolute)
{
    // Under the rules that keep the value as it stands a "~" would never be
    // expanded, so those values must be absolute paths.
    const QVariantMap shipped = TestEnvironment::shippedKeys();
    for (int n = 0; n < ApplicationFileTable::kCount; ++n) {
        const ApplicationFileEntry *entry = ApplicationFileTable::entry(n);
        using R = ApplicationFileRule;
        if (entry->rule != R::Value && entry->rule != R::User)
            continue;
        const QString value = shipped.value(QString::fromLatin1(entry->key)).toString();
        // Values without a separator are let through, and so is a missing key, which reads as an
        // empty string; the test before this one reports missing keys.
        if (value.contains(QLatin1Char('/'))) {
            EXPECT_TRUE(value.startsWith(QLatin1Char('/'))) << entry->key;
        }
    }
}

// One lookup with its template and the path it must give. A null key means that no setting is
// replaced, and the value is then not read.
struct FillCase {
    int number;
    const char *key;
    const char *value;
    const char *expected; // "$HOME" stands for the home folder
};

class ApplicationFilePaths : public ::testing::TestWithParam<FillCase> {};

TEST_P(ApplicationFilePaths, FillByTheEntryRule)
{
    TestEnvironment env;
    const FillCase c = GetParam();
    if (c.key)
        env.setKey(QString::fromLatin1(c.key), QString::fromUtf8(c.value));
    // Each source gets a different text, so an argument taken from the wrong place shows in the
    // path: "alice" against "Account" for the names, "Backup" against "Restore" for the drives.
    files()->setOrvaneUserName(QStringLiteral("alice"));
    files()->setDestinationDriveIsChanged(QStringLiteral("/Volumes/Backup"), nullptr);
    files()->setLocalRestoreDestinationDriveIsChanged(QStringLiteral("/Volumes/Restore"), nullptr);
    User::sharedUser()->setUserName(QStringLiteral("Account"));
    QString expected = QString::fromUtf8(c.expected);
    // The home folder is known only at run time, so the constant cases carry a marker that is
    // replaced here.
    expected.replace(QStringLiteral("$HOME"), env.home());
    EXPECT_EQ(files()->pathForApplicationFile(c.number), expected);
    // The account object outlives this test, so its name is cleared. The check above is an EXPECT,
    // which lets a failing case still reach this line.
    User::sharedUser()->setUserName(QString());
}

// In case 0, "/r/%@/../x/" becomes "/r/alice/../x/" once filled, and standardising folds that to
// "/r/x", dropping the last separator too. Case 70 goes through filling alone and so keeps its
// "~", its "//" and its closing "/".
INSTANTIATE_TEST_SUITE_P(
    Rules, ApplicationFilePaths,
    ::testing::Values(
        // user, standardised
        FillCase{94, "TempFile", "~/.orvane//%@/./Temp.txt", "$HOME/.orvane/alice/Temp.txt"},
        FillCase{0, "RestoresetPathTS", "/r/%@/../x/", "/r/x"},
        // user: as it stands, "~" and doubled separators included
        FillCase{70, "LDBFolder", "~/ldb//%@/", "~/ldb//alice/"},
        // value and value, standardised
        FillCase{28, "AppInterfaceTraceFilePath", "~/logs//trace.log", "~/logs//trace.log"},
        FillCase{69, "RemoteEnumerationFileListPath", "~/enum//list.txt/", "$HOME/enum/list.txt"},
        // account user, standardised: the account's name, not the path user
        FillCase{120, "EnumerationVerifySelectionSettings", "/s/%@//v.plist", "/s/Account/v.plist"},
        // drive and user: two arguments, not standardised
        FillCase{74, "LDBLocalFolder", "%@/OrvaneLocal/%@/LDBNEW/", "/Volumes/Backup/OrvaneLocal/alice/LDBNEW/"},
        FillCase{75, "LDBLocalFolder", "%@/OrvaneLocal/%@/LDBNEW/", "/Volumes/Restore/OrvaneLocal/alice/LDBNEW/"},
        FillCase{76, "WifiLDBLocalFolder", "%@//W/%@", "/Volumes/Backup//W/alice"},
        // user and counter: "%d" left for the caller
        FillCase{44, "InteractiveBackupProgressFilePath", "/p//%@/Progress%@.plist", "/p/alice/Progress%d.plist"},
        // empty entries and numbers outside the table
        FillCase{96, nullptr, nullptr, ""}, FillCase{97, nullptr, nullptr, ""},
        FillCase{129, nullptr, nullptr, ""}, FillCase{1000, nullptr, nullptr, ""},
        FillCase{-1, nullptr, nullptr, ""}),
    [](const auto &info) {
        // Test names may not hold a minus sign, so -1 becomes "Minus1" and 94 becomes "File94".
        // The name is built from the number alone, so a file number can appear in just one case of
        // this suite.
        const int n = info.param.number;
        return (n < 0 ? std::string("Minus") : std::string("File")) + std::to_string(n < 0 ? -n : n);
    });

// With the setting gone the key itself serves as the template, and having no placeholder it comes
// back unchanged.
TEST(ApplicationFilePaths, AMissingKeyGivesTheKeyNameAsTemplate)
{
    TestEnvironment env;
    env.removeKey(QStringLiteral("SchedulerState"));
    EXPECT_EQ(files()->pathForApplicationFile(ApplicationFile::SchedulerState), QStringLiteral("SchedulerState"));
}

// No user name is set here, so the test relies on starting with an empty one. Both templates fill
// to a doubled separator, "/d//", and just the standardised one folds it to "/d/". An unset name
// thus still gives a path, unlike a refused one.
TEST(ApplicationFilePaths, EmptyUserNamesLeaveDoubledSeparatorsOnlyWhereNotStandardised)
{
    TestEnvironment env;
    env.setKey(QStringLiteral("DeviceInfoPath"), QStringLiteral("/d/%@/DeviceInfo.plist"));
    env.setKey(QStringLiteral("BackupsetPath"), QStringLiteral("/d/%@/Backupset.plist"));
    EXPECT_EQ(files()->pathForApplicationFile(ApplicationFile::DeviceInfoPath), QStringLiteral("/d//DeviceInfo.plist"));
    EXPECT_EQ(files()->pathForApplicationFile(ApplicationFile::BackupsetPath), QStringLiteral("/d/Backupset.plist"));
}

// The two files differ in which drive they take, so they coincide while both drives are the same
// and part as soon as the restore drive moves. Passing null means the caller does not ask whether
// the drive changed.
TEST(ApplicationFilePaths, DrivesEqualAndDifferent)
{
    TestEnvironment env;
    files()->setOrvaneUserName(QStringLiteral("bob"));
    files()->setDestinationDriveIsChanged(QStringLiteral("/Volumes/One"), nullptr);
    files()->setLocalRestoreDestinationDriveIsChanged(QStringLiteral("/Volumes/One"), nullptr);
    EXPECT_EQ(files()->pathForApplicationFile(ApplicationFile::LDBLocalFolder),
              files()->pathForApplicationFile(ApplicationFile::LDBLocalRestoreFolder));
    files()->setLocalRestoreDestinationDriveIsChanged(QStringLiteral("/Volumes/Two"), nullptr);
    EXPECT_NE(files()->pathForApplicationFile(ApplicationFile::LDBLocalFolder),
              files()->pathForApplicationFile(ApplicationFile::LDBLocalRestoreFolder));
}

TEST(OVSupportFileManager, DriveSettersTellWhetherTheDriveChanged)
{
    TestEnvironment env;
    bool changed = false;
    // The flag starts false, so the setter must write true here, and must write false on the
    // repeat below instead of leaving the old answer.
    files()->setDestinationDriveIsChanged(QStringLiteral("/Volumes/A"), &changed);
    EXPECT_TRUE(changed);
    files()->setDestinationDriveIsChanged(QStringLiteral("/Volumes/A"), &changed);
    EXPECT_FALSE(changed);
    files()->setLocalRestoreDestinationDriveIsChanged(QStringLiteral("/Volumes/B"), &changed);
    EXPECT_TRUE(changed);
    files()->setLocalRestoreDestinationDriveIsChanged(QStringLiteral("/Volumes/B"), &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(files()->destinationDrive(), QStringLiteral("/Volumes/A"));
    EXPECT_EQ(files()->restoreDestinationDrive(), QStringLiteral("/Volumes/B"));
}

// A null name is ignored and "carol" stays. The first setter changes both names, while the second
// changes the plain user name and leaves the other alone.
TEST(OVSupportFileManager, UserNameSettersAndNullNames)
{
    TestEnvironment env;
    files()->setOrvaneUserName(QStringLiteral("carol"));
    files()->setOrvaneUserName(QString());
    EXPECT_EQ(files()->orvaneUserName(), QStringLiteral("carol"));
    EXPECT_EQ(files()->userName(), QStringLiteral("carol"));
    files()->setUserName(QStringLiteral("dave"));
    EXPECT_EQ(files()->orvaneUserName(), QStringLiteral("carol"));
    EXPECT_EQ(files()->userName(), QStringLiteral("dave"));
}

// A user name goes into paths of files shared with the daemon: one that is
// not a single plain component must not move them, nor leave the previous
// account's files in use.
TEST(OVSupportFileManager, RefusesUserNamesThatAreNotOnePathComponent)
{
    TestEnvironment env;
    QStringList traced;
    // The sink appends to a local list, so the earlier sink is kept and put back at the end,
    // before that list goes away.
    const ConfigTrace::Sink previous = ConfigTrace::setSink([&](const QString &text) { traced << text; });
    const QString names[] = {"../x", "a/b", ".", "..", "ali\nce", QStringLiteral("ali") + QChar(0x1b) + "ce"};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        traced.clear();
        // A good name is set before each bad one, so the empty results below must come from the
        // refusal. It adds no trace line, or the count of one below would fail.
        files()->setOrvaneUserName(QStringLiteral("alice"));
        ASSERT_TRUE(files()->pathForApplicationFile(ApplicationFile::TempFile).contains("alice"));
        files()->setOrvaneUserName(name);
        EXPECT_EQ(files()->orvaneUserName(), QString());
        EXPECT_EQ(files()->userName(), QString());
        // These files cover filling by user, by either drive with the user, and by user with a
        // counter. Each must give no path at all, since a path with the name left out would point
        // somewhere else.
        for (const ApplicationFile::Number number :
             {ApplicationFile::TempFile, ApplicationFile::LDBFolder, ApplicationFile::LDBLocalFolder,
              ApplicationFile::LDBLocalRestoreFolder, ApplicationFile::InteractiveBackupProgressFilePath})
            EXPECT_EQ(files()->pathForApplicationFile(number), QString()) << number;
        // A file whose path does not depend on the name stays available after the refusal.
        EXPECT_FALSE(files()->pathForApplicationFile(ApplicationFile::LogsFolderPath).isEmpty());
        // Five paths were asked for, yet one line is expected: the refusal is traced once per
        // name, not once per lookup.
        ASSERT_EQ(traced.size(), 1);
        EXPECT_TRUE(traced.first().contains("refused")) << traced.first().toStdString();
        EXPECT_FALSE(traced.first().contains(QLatin1Char('\n'))) << "one line, whatever the name holds";
    }
    // The refusal is not lasting; the next acceptable name brings the paths back.
    files()->setOrvaneUserName(QStringLiteral("bob"));
    EXPECT_TRUE(files()->pathForApplicationFile(ApplicationFile::TempFile).contains("bob"));

    // The signed-in account's name, for the files kept per account.
    traced.clear();
    User::sharedUser()->setUserName(QStringLiteral("../../etc"));
    EXPECT_EQ(files()->pathForApplicationFile(ApplicationFile::EnumerationVerifySelectionSettings), QString());
    EXPECT_EQ(files()->pathForApplicationFile(ApplicationFile::ExpendCollapse), QString());
    // Two lookups under the same refused account name also leave a single line.
    EXPECT_EQ(traced.size(), 1);
    User::sharedUser()->setUserName(QString());
    ConfigTrace::setSink(previous);
}

TEST(OVSupportFileManager, LoginDetailsComeFromTheLastSignInFile)
{
    TestEnvironment env;
    // Asked before the file is written, this must give an empty string. The same question succeeds
    // after the write, so the first miss must not be remembered.
    EXPECT_EQ(files()->loginDetailForKey(QStringLiteral("user")), QString());
    ASSERT_TRUE(platform::PropertyList::write(files()->pathForApplicationFile(ApplicationFile::LastUserLoginDetailsFilePath),
                                              QVariantMap{{QStringLiteral("user"), QStringLiteral("erin")}}));
    EXPECT_EQ(files()->loginDetailForKey(QStringLiteral("user")), QStringLiteral("erin"));
    EXPECT_EQ(files()->loginDetailForKey(QStringLiteral("other")), QString());
    env.setKey(QStringLiteral("ApplicationFullName"), QStringLiteral("Orvane Backup"));
    EXPECT_EQ(files()->applicationName(), QStringLiteral("Orvane Backup"));
    EXPECT_TRUE(files()->isOrvaneApplication());
}
