/*
 * Checks how the computer's id and names are found and turned into folder names for the account.
 * MachineFixture points platform::MachineIdentity at a directory of its own, where tests write
 * files such as etc/machine-id and etc/machine-info to play a given computer. Answers follow those
 * files as they change, so each test starts with nothing and adds sources one by one to show which
 * wins. The results also depend on the shared user and the dedup state, which outlive a test and
 * are therefore put back.
 */
#include "TestEnvironment.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityMachine.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "platform/MachineIdentity.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class MachineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nothing is written below this directory yet, so a test that adds no files sees a
        // computer without id or name.
        machineRoot = env.root() + QStringLiteral("/machine");
        QDir().mkpath(env.appRoot() + QStringLiteral("/Logs"));
        platform::MachineIdentity::setRoot(machineRoot);
        // machineName() gives an empty string for other users, so the fixture starts with this
        // flag set.
        User::sharedUser()->setZarnUser(true);
    }
    void TearDown() override
    {
        // The root and the user flag belong to the whole process; left as they are, later tests
        // would look in this test's directory.
        platform::MachineIdentity::setRoot(QString());
        User::sharedUser()->setZarnUser(false);
    }

    void writeMachineFile(const QString &relative, const QString &content)
    {
        const QString path = machineRoot + QLatin1Char('/') + relative;
        // Opening a file does not create its folders, so the path without its last part is made
        // first.
        QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
        QFile file(path);
        // A failed ASSERT leaves only this helper; the calling test goes on and then fails on the
        // missing content.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content.toUtf8());
    }

    TestEnvironment env;
    QString machineRoot;
};

} // namespace

TEST_F(MachineFixture, RemoteFolderNamesByAccountKind)
{
    // Both forms drop blanks, apostrophes and slashes. The legacy form also drops a bracketed
    // group at the end, so "(2)" vanishes, while one in the middle loses just its brackets. It
    // trims punctuation at the ends but keeps it inside, so "--Büro, 3.--" gives "Büro,3". The
    // dedup form keeps hyphens everywhere and removes commas and dots, which gives "--Büro3--".
    struct Case {
        const char *computerName;
        const char *legacy;
        const char *dedup;
    };
    const Case cases[] = {
        {"Lab's MacBook Pro (2)", "LabsMacBookPro", "LabsMacBookPro2"},
        {"Mac-mini_2", "Mac-mini_2", "Mac-mini_2"},
        {"(Office)", "", "Office"},
        {"Anna’s iMac", "AnnasiMac", "AnnasiMac"},
        {"--Büro, 3.--", "Büro,3", "--Büro3--"},
        {"ab (c) d", "abcd", "abcd"},
        {"", "", ""},
        // One folder of the account, never a nested path or a climb.
        {"Work/Home", "WorkHome", "WorkHome"},
        {"Lab/../Office", "Lab..Office", "LabOffice"},
        {"..", "", ""},
        {"a\tb\001c", "abc", "abc"},
    };
    for (const Case &c : cases) {
        // Names such as "Büro" are UTF-8 in the table; reading them as Latin-1 would split each
        // such letter in two.
        const QString name = QString::fromUtf8(c.computerName);
        // The state is set before each call because it is shared and getRemoteFolderName() picks
        // its rule by it.
        HCUtility::setUserTypeWithDedupState(false);
        EXPECT_EQ(HCUtility::getRemoteFolderName(name), QString::fromUtf8(c.legacy)) << c.computerName;
        HCUtility::setUserTypeWithDedupState(true);
        EXPECT_EQ(HCUtility::getRemoteFolderName(name), QString::fromUtf8(c.dedup)) << c.computerName;
    }
    HCUtility::setUserTypeWithDedupState(false);
    // The en dash survives although it is not ASCII, while the blank goes; text made only of
    // punctuation ends up empty.
    EXPECT_EQ(HCUtility::validateText(QStringLiteral("a\u2013b c")), QStringLiteral("a\u2013bc"));
    EXPECT_EQ(HCUtility::validateText(QStringLiteral("!!")), QStringLiteral(""));
}

TEST_F(MachineFixture, MachineIdPrefersTheInformationFile)
{
    // With no source at all the answer is the text "null", not an empty string, so callers cannot
    // test for emptiness.
    EXPECT_EQ(HCUtility::machineID(), QStringLiteral("null"));
    writeMachineFile(QStringLiteral("etc/machine-id"), QStringLiteral("5e1a1\n"));
    // The newline that ends the file is not part of the id.
    EXPECT_EQ(HCUtility::machineID(), QStringLiteral("5e1a1"));
    platform::PropertyList::write(env.keys().value(QStringLiteral("RootMachineInfoPath")).toString(),
                                  QVariantMap{{QStringLiteral("machineId"), QStringLiteral("FROM-FILE")}});
    // etc/machine-id is still in place, so this shows the order of the two sources and not just a
    // fallback.
    EXPECT_EQ(HCUtility::machineID(), QStringLiteral("FROM-FILE"));
}

TEST_F(MachineFixture, MachineNamesFallBackToTheHostName)
{
    // currentMachineName() does not fall back to the host name; it gives the text "(null)", and
    // getMachineName() below makes up for it.
    EXPECT_EQ(HCUtility::currentMachineName(), QStringLiteral("(null)"));
    writeMachineFile(QStringLiteral("proc/sys/kernel/hostname"), QStringLiteral("lab-host"));
    EXPECT_EQ(HCUtility::getMachineName(), QStringLiteral("lab-host"));
    // This name loses the hyphen that getMachineName() keeps, so the two can differ for the same
    // computer.
    EXPECT_EQ(HCUtility::remoteManageComputereName(), QStringLiteral("labhost"));
    QFile trace(env.keys().value(QStringLiteral("AppInterfaceTraceFilePath")).toString());
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    // The fallback leaves a trace line with the name looked up, the host name and the name chosen.
    EXPECT_TRUE(trace.readAll().contains("Computer name is empty computername:(null) lHostname:lab-host nName:lab-host"));

    // The quoted value holds an apostrophe of its own. Only the outer pair is taken off, which
    // gives "Lab's iMac".
    writeMachineFile(QStringLiteral("etc/machine-info"), QStringLiteral("PRETTY_HOSTNAME='Lab's iMac'\n"));
    EXPECT_EQ(HCUtility::currentMachineName(), QStringLiteral("Lab's iMac"));
    EXPECT_EQ(HCUtility::getMachineName(), QStringLiteral("LabsiMac"));
    EXPECT_EQ(HCUtility::remoteManageComputereName(), QStringLiteral("LabsiMac"));
    EXPECT_EQ(HCUtility::machineName(), QStringLiteral("LabsiMac"));
    User::sharedUser()->setZarnUser(false);
    // Without the flag there is no machine name, and mpcName() is left with the bare "/".
    EXPECT_EQ(HCUtility::machineName(), QStringLiteral(""));
    EXPECT_EQ(HCUtility::mpcName(), QStringLiteral("/"));

    User::sharedUser()->setUserName(QStringLiteral("anna"));
    platform::PropertyList::write(
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::MultiplePCStateFilePath),
        QVariantMap{{QStringLiteral("anna"), QVariantMap{{QStringLiteral("MultipleMacFolderName"), QStringLiteral("Studio")}}}});
    // A stored folder name is used even though the flag is still off.
    EXPECT_EQ(HCUtility::mpcName(), QStringLiteral("/Studio"));
    User::sharedUser()->setUserName(QString());
}

// The shared file's folder name is one folder of the account, as the
// computer's own name is: an empty name, or anything but one folder name,
// gives way to the computer's name, as the main controller reads it.
TEST_F(MachineFixture, SharedComputerFolderNameIsOneFolder)
{
    writeMachineFile(QStringLiteral("etc/machine-info"), QStringLiteral("PRETTY_HOSTNAME='Lab's iMac'\n"));
    User::sharedUser()->setUserName(QStringLiteral("anna"));
    const QString statePath =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::MultiplePCStateFilePath);
    // Apart from "Studio", each stored value is empty, holds a slash or a line break, or is a "."
    // or ".." step. All of these give the computer's name, cleaned to "LabsiMac".
    const struct {
        const char *stored;
        const char *mpc;
    } cases[] = {
        {"Studio", "/Studio"}, {"", "/LabsiMac"}, {"Work/Home", "/LabsiMac"}, {"..", "/LabsiMac"},
        {".", "/LabsiMac"},    {"../x", "/LabsiMac"}, {"a\nb", "/LabsiMac"},
    };
    for (const auto &c : cases) {
        // The file is written anew on each pass, so mpcName() has to read it at every call.
        platform::PropertyList::write(
            statePath,
            QVariantMap{{QStringLiteral("anna"),
                         QVariantMap{{QStringLiteral("MultipleMacFolderName"), QString::fromUtf8(c.stored)}}}});
        EXPECT_EQ(HCUtility::mpcName(), QString::fromUtf8(c.mpc)) << c.stored;
    }
    User::sharedUser()->setUserName(QString());
}

TEST_F(MachineFixture, RemoteManagementInformationOfAProfile)
{
    // The "%@" stands for a slash and the profile name: "/rm%@.plist" with "root" becomes
    // "/rm/root.plist".
    env.setKey(QStringLiteral("RemoteManageInfoPath"), env.root() + QStringLiteral("/rm%@.plist"));
    const QString path = env.root() + QStringLiteral("/rm/root.plist");
    EXPECT_FALSE(HCUtility::isAnyUserDeletedForProfile(QStringLiteral("root")).isValid());
    // When the file holds a list, the last entry is the answer; with no file the result is an
    // invalid QVariant.
    platform::PropertyList::write(path, QVariantList{QStringLiteral("first"), QStringLiteral("last")});
    EXPECT_EQ(HCUtility::isAnyUserDeletedForProfile(QStringLiteral("root")).toString(), QStringLiteral("last"));

    writeMachineFile(QStringLiteral("etc/machine-id"), QStringLiteral("m1"));
    writeMachineFile(QStringLiteral("etc/hostname"), QStringLiteral("lab"));
    // The same file now holds a dictionary keyed by user. The entry for anna carries both the id
    // and the host name written just above, so this computer counts as deleted for her; bob has no
    // entry and gets false.
    platform::PropertyList::write(path, QVariantMap{{QStringLiteral("anna"), QVariantMap{{QStringLiteral("mid"), QStringLiteral("m1")},
                                                                                           {QStringLiteral("hname"), QStringLiteral("lab")}}}});
    EXPECT_TRUE(HCUtility::isMachineDeletedForUserAndProfile(QStringLiteral("anna"), QStringLiteral("root")));
    EXPECT_FALSE(HCUtility::isMachineDeletedForUserAndProfile(QStringLiteral("bob"), QStringLiteral("root")));
}
