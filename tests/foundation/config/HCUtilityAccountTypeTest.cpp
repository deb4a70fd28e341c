/*
 * Checks the account, port and switch queries of HCUtility against property lists and plain files
 * that the tests write themselves. The fixture names the user before each test, and
 * applicationFile turns a file number into a path through the shared OVSupportFileManager. Several
 * tests ask once with the file absent, to pin the default, then write the file and ask again, so
 * an answer must follow the file's present content and not an earlier reading.
 */
#include "TestEnvironment.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

#include <QFile>

#include <gtest/gtest.h>

using platform::PropertyList;

namespace {

QString applicationFile(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

// TEST_F takes the suite name and the fixture class from one word, so renaming this class renames
// the suite.
class HCUtilityAccount : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two spellings matter: PerUserSettingsUseTheSignedInName finds the sync state under
        // "alice" and the hidden-files setting under "Alice".
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("alice"));
        User::sharedUser()->setUserName(QStringLiteral("Alice"));
    }
    // The User object is shared by the whole process, so a name left in it would outlive the
    // fixture.
    void TearDown() override { User::sharedUser()->setUserName(QString()); }

    void writeLoginDetails(const QVariantMap &details)
    {
        // A fatal assertion needs a function that returns void, and on failure it leaves only this
        // helper, not the calling test.
        ASSERT_TRUE(PropertyList::write(applicationFile(ApplicationFile::LoginDetailsFilePath), details));
    }

    // As a member it is built before SetUp runs and destroyed after TearDown, so both work inside
    // the environment.
    TestEnvironment env;
};

} // namespace

TEST_F(HCUtilityAccount, AccountTypeFollowsTheDedupState)
{
    EXPECT_FALSE(HCUtility::isDedupServer());
    EXPECT_EQ(HCUtility::isDedupUser(), 0);
    HCUtility::setUserTypeWithDedupState(true);
    EXPECT_TRUE(HCUtility::isDedupServer());
    // The result is a number and not a flag: 0 without dedup, 2 with it. A comparison with 1 would
    // fail in both states.
    EXPECT_EQ(HCUtility::isDedupUser(), 2);
    HCUtility::setUserTypeWithDedupState(false);
    EXPECT_FALSE(HCUtility::isDedupServer());
    HCUtility::setTabViewPlanType(0);
    EXPECT_EQ(HCUtility::getTabViewPlanType(), 0);
}

TEST_F(HCUtilityAccount, DedupStatusIsOffOnlyForTheTextZero)
{
    // With no status file at all the answer is on.
    EXPECT_TRUE(HCUtility::checkDedupStatusFromPlist()) << "missing file";
    // Only the text "0" switches dedup off; "2" counts as on just as "1" does.
    const struct {
        QVariant value;
        bool expected;
    } cases[] = {
        {QStringLiteral("0"), false}, {QStringLiteral("1"), true}, {QStringLiteral("2"), true},
        {QVariant(), true}, // key missing
    };
    for (const auto &c : cases) {
        QVariantMap status;
        // An invalid value leaves the dictionary empty, which tests a file without the key apart
        // from a missing file.
        if (c.value.isValid())
            status.insert(QStringLiteral("EnumerationStatus"), c.value);
        ASSERT_TRUE(PropertyList::write(applicationFile(ApplicationFile::UserStatusForDedup), status));
        EXPECT_EQ(HCUtility::checkDedupStatusFromPlist(), c.expected) << c.value.toString().toStdString();
    }
    // Content that is no property list gives the same answer as an absent file.
    platform::AtomicFile::write(applicationFile(ApplicationFile::UserStatusForDedup), "garbage");
    EXPECT_TRUE(HCUtility::checkDedupStatusFromPlist());
}

TEST_F(HCUtilityAccount, ServerPortsComeFromTheLoginDetails)
{
    // Without login details the port falls back to 443, the web port is null and a host name is
    // returned as it was given.
    EXPECT_EQ(HCUtility::getZarnSrvPort(), QStringLiteral("443"));
    EXPECT_FALSE(HCUtility::isPrivateCloud());
    EXPECT_TRUE(HCUtility::getZarnWebSrvPort().isNull());
    EXPECT_EQ(HCUtility::getWebSvrIP(QStringLiteral("web.example")), QStringLiteral("web.example"));

    // The last entry has the host name itself as its key: getWebSvrIP looks up the name it is
    // given and returns that name when there is no entry, as "other" shows below.
    writeLoginDetails({{QStringLiteral("zarnsrvrport"), QStringLiteral("8443")},
                       {QStringLiteral("zarnwebsrvrport"), QStringLiteral("8080")},
                       {QStringLiteral("web.example"), QStringLiteral("10.0.0.9")}});
    EXPECT_EQ(HCUtility::getZarnSrvPort(), QStringLiteral("8443"));
    EXPECT_TRUE(HCUtility::isPrivateCloud());
    EXPECT_EQ(HCUtility::getZarnWebSrvPort(), QStringLiteral("8080"));
    EXPECT_EQ(HCUtility::getWebSvrIP(QStringLiteral("web.example")), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(HCUtility::getWebSvrIP(QStringLiteral("other")), QStringLiteral("other"));
}

TEST_F(HCUtilityAccount, PortArgumentPrefersThePortFile)
{
    // The argument has three sources in order: the port file, then the login details, then 443.
    // Each step here adds the next stronger source while the weaker one stays in place.
    EXPECT_EQ(HCUtility::portParam(), QStringLiteral("--port=443"));
    writeLoginDetails({{QStringLiteral("zarnsrvrport"), QStringLiteral("8443")}});
    EXPECT_EQ(HCUtility::portParam(), QStringLiteral("--port=8443"));
    HCUtility::writePort(QStringLiteral("9000"));
    EXPECT_EQ(HCUtility::portParam(), QStringLiteral("--port=9000"));
    // The file's line end and blanks are not part of the port; anything that
    // is not a port gives the server's.
    const QString portFile = env.keys().value(QStringLiteral("PortFilePath")).toString();
    // A port is accepted from 1 to 65535 once blanks and line ends are trimmed, so "0" and "65536"
    // lie just outside. The login details still hold 8443, which is why every refused content
    // gives that port and not 443.
    const struct {
        QByteArray content;
        const char *argument;
    } cases[] = {
        {"9001\n", "--port=9001"}, {" 9002 \r\n", "--port=9002"}, {"\x01junk", "--port=8443"},
        {"0", "--port=8443"},        {"65536", "--port=8443"},       {"", "--port=8443"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content.toStdString());
        platform::AtomicFile::write(portFile, c.content);
        EXPECT_EQ(HCUtility::portParam(), QString::fromLatin1(c.argument));
    }
}

TEST_F(HCUtilityAccount, UserAgentUsesTheBundleVersion)
{
    env.setBundleVersion(QStringLiteral("1.0"));
    EXPECT_EQ(HCUtility::getUserAgent(), QStringLiteral("Orvane Mac:1.0"));
}

TEST_F(HCUtilityAccount, EditionTests)
{
    env.setKey(QStringLiteral("ApplicationName"), QStringLiteral("Orvane"));
    EXPECT_TRUE(HCUtility::isOrvaneApplication());
    // This name begins with the accepted one, so comparing only the start would wrongly pass it.
    env.setKey(QStringLiteral("ApplicationName"), QStringLiteral("Orvane Lite"));
    EXPECT_FALSE(HCUtility::isOrvaneApplication());

    EXPECT_FALSE(HCUtility::isThinClient());
    ASSERT_TRUE(
        PropertyList::write(applicationFile(ApplicationFile::ThinClientFilePath), QVariantMap{{QStringLiteral("IsThinClient"), true}}));
    EXPECT_TRUE(HCUtility::isThinClient());
    // A file that exists but lacks the key must read as false, like a missing file.
    ASSERT_TRUE(PropertyList::write(applicationFile(ApplicationFile::ThinClientFilePath), QVariantMap{}));
    EXPECT_FALSE(HCUtility::isThinClient());
}

TEST_F(HCUtilityAccount, InstallationSwitches)
{
    // This path comes from the key dictionary, as do those of the next two switches; the
    // hidden-files switch at the end uses an application file number instead.
    const QString retain = env.keys().value(QStringLiteral("RetainDetailsFile")).toString();
    EXPECT_FALSE(HCUtility::shouldRetainLogs());
    ASSERT_TRUE(PropertyList::write(retain, QVariantMap{{QStringLiteral("ShouldRetainLogs"), QStringLiteral("1")}}));
    EXPECT_TRUE(HCUtility::shouldRetainLogs());
    // The value is text, so it has to be read for its meaning: "0" is off although the text is not
    // empty.
    ASSERT_TRUE(PropertyList::write(retain, QVariantMap{{QStringLiteral("ShouldRetainLogs"), QStringLiteral("0")}}));
    EXPECT_FALSE(HCUtility::shouldRetainLogs());

    const QString clu = env.keys().value(QStringLiteral("RunCLUCommand")).toString();
    EXPECT_FALSE(HCUtility::shouldRunCLUCommand());
    ASSERT_TRUE(PropertyList::write(clu, QVariantMap{{QStringLiteral("shouldRunCLUCommand"), 1}}));
    EXPECT_TRUE(HCUtility::shouldRunCLUCommand());

    EXPECT_TRUE(HCUtility::shouldExcludeSystemFiles());
    // Here the file's existence is the switch, and it works in reverse: exclusion is on without
    // the file and off once it exists, even with nothing in it.
    platform::AtomicFile::write(env.keys().value(QStringLiteral("ExcludeSystemFilePath")).toString(), "");
    EXPECT_FALSE(HCUtility::shouldExcludeSystemFiles());

    EXPECT_FALSE(HCUtility::EnableExcludeHiddenFiles());
    ASSERT_TRUE(PropertyList::write(applicationFile(ApplicationFile::MonitorPreferenceFile),
                                    QVariantMap{{QStringLiteral("enableExcludeHiddenFilesKey"), true}}));
    EXPECT_TRUE(HCUtility::EnableExcludeHiddenFiles());
}

TEST_F(HCUtilityAccount, PerUserSettingsUseTheSignedInName)
{
    EXPECT_FALSE(HCUtility::isSyncActivatedForUser());
    // The key is the lower-case name, while the User object holds "Alice".
    ASSERT_TRUE(
        PropertyList::write(applicationFile(ApplicationFile::SyncEnableStateFilePath), QVariantMap{{QStringLiteral("alice"), 1}}));
    EXPECT_TRUE(HCUtility::isSyncActivatedForUser()) << "lower-cased user name";

    EXPECT_FALSE(HCUtility::ShowHiddenFilesKey());
    // The setting lies two levels deep, under the name as spelled in User. The inner key ends in a
    // blank that belongs to it, so trimming the key would lose the setting.
    ASSERT_TRUE(PropertyList::write(
        applicationFile(ApplicationFile::AppDefaultSettings),
        QVariantMap{{QStringLiteral("Alice"), QVariantMap{{QStringLiteral("ShowHiddenFilesKey "), true}}}}));
    EXPECT_TRUE(HCUtility::ShowHiddenFilesKey());
}

TEST_F(HCUtilityAccount, LegacySettingsAreHandedOverUntilTakenOver)
{
    const QString path = env.home() + QStringLiteral("/.orvane/ApplicationPreferences.plist");
    // The stored path starts with a tilde while the test writes below env.home(), so the lookup
    // has to expand the tilde to the home folder.
    env.setKey(QStringLiteral("ApplicationPreferenceFile"), QStringLiteral("~/.orvane/ApplicationPreferences.plist"));
    EXPECT_TRUE(HCUtility::GetUserDefaultsForRsyncUser(QStringLiteral("alice")).isEmpty());
    const QVariantMap all{{QStringLiteral("alice"), QVariantMap{{QStringLiteral("x"), 1}}},
                          {QStringLiteral("bob"), QVariantMap{{QStringLiteral("y"), 2}}}};
    ASSERT_TRUE(PropertyList::write(path, all));
    // A known user gets the whole dictionary, bob's entry included, and not just the part under
    // the own name.
    EXPECT_EQ(HCUtility::GetUserDefaultsForRsyncUser(QStringLiteral("alice")), all);
    EXPECT_TRUE(HCUtility::GetUserDefaultsForRsyncUser(QStringLiteral("carol")).isEmpty());
    EXPECT_TRUE(HCUtility::GetUserDefaultsForRsyncUser(QString()).isEmpty());
    QVariantMap taken = all;
    // Alice's entry now holds only this key, and nothing is handed over any more even though its
    // value is false.
    taken.insert(QStringLiteral("alice"), QVariantMap{{QStringLiteral("RsyncSettingsRetrieved"), false}});
    ASSERT_TRUE(PropertyList::write(path, taken));
    EXPECT_TRUE(HCUtility::GetUserDefaultsForRsyncUser(QStringLiteral("alice")).isEmpty());
}

TEST_F(HCUtilityAccount, SnapshotStatusReplacesOnlyThatUsersEntry)
{
    const QString path = env.keys().value(QStringLiteral("snapShotStatusDetails")).toString();
    EXPECT_FALSE(HCUtility::FetchSnapshotStatusForUser(QStringLiteral("alice")));
    // The "extra" key shows that setting the status replaces alice's whole entry: afterwards only
    // the status is left in it. Bob's entry is there to prove that the rewrite keeps other users.
    // The status key ends in a blank here too.
    ASSERT_TRUE(PropertyList::write(
        path, QVariantMap{{QStringLiteral("alice"), QVariantMap{{QStringLiteral("ShowSnapshotsKey "), true},
                                                                {QStringLiteral("extra"), 1}}},
                          {QStringLiteral("bob"), QVariantMap{{QStringLiteral("ShowSnapshotsKey "), true}}}}));
    EXPECT_TRUE(HCUtility::FetchSnapshotStatusForUser(QStringLiteral("alice")));
    HCUtility::SetSnapShotStatusToForUser(false, QStringLiteral("alice"));
    // Reading the file directly checks what was stored, independently of
    // FetchSnapshotStatusForUser.
    const QVariantMap after = PropertyList::readDictionary(path);
    EXPECT_EQ(after.value(QStringLiteral("alice")).toMap(),
              (QVariantMap{{QStringLiteral("ShowSnapshotsKey "), false}}));
    EXPECT_TRUE(after.value(QStringLiteral("bob")).toMap().value(QStringLiteral("ShowSnapshotsKey ")).toBool());
    EXPECT_FALSE(HCUtility::FetchSnapshotStatusForUser(QStringLiteral("alice")));
}
