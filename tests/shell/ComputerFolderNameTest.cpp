// This computer's folder name on the account, as another member of the
// computer's group can write it into the shared multi-computer state: every
// user of the name takes it only as one folder of the account.

#include "OtherAccounts.h"
#include "ServiceTestFiles.h"
#include "ShellTestSupport.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/NicknameFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/system/HCUtilityMachine.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/PropertyList.h"
#include "session/DeviceDBPathsWriter.h"
#include "session/DeviceNickname.h"
#include "storage/sqlcipher/LocalOrvaneDBManager.h"

#include <QFile>

#include <sys/stat.h>

namespace {

const QString kGroup = QStringLiteral("orvaneshare");

} // namespace

class ComputerFolderNameTest : public LinkedControllerTest {
protected:
    void SetUp() override
    {
        if (!OtherAccounts::unavailable().isEmpty())
            GTEST_SKIP() << OtherAccounts::unavailable().toStdString();
        LinkedControllerTest::SetUp();
        bob = OtherAccounts::ensure(QStringLiteral("orvaneshare2"), kGroup, true);
        ASSERT_TRUE(bob);
        QString problem;
        program = OtherAccounts::layOutSharedFolder(env, kGroup, &problem);
        ASSERT_FALSE(program.isEmpty()) << problem.toStdString();
        environment = OtherAccounts::sharedFilesUserEnvironment(env);
        machine = HCUtility::machineName();
        ASSERT_FALSE(machine.isEmpty());
    }

    // Bob, a member of the group, names alice's computer folder.
    void bobNamesAlicesComputer(const QString &name)
    {
        const OtherAccounts::Run run =
            OtherAccounts::run(*bob, program, {QStringLiteral("name-computer"), QStringLiteral("alice"), name}, environment);
        ASSERT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(NicknameFile::path()).constData(), &info), 0);
        ASSERT_EQ(info.st_uid, bob->uid);
    }

    // The folder name in the daemon's stop of alice's running backup.
    QString mpcNameInTheDaemonsStop()
    {
        daemon.clearReceived();
        controller.stopOngoingOperationsforUser(QStringLiteral("alice"));
        if (!daemon.waitForMessages(1))
            return QStringLiteral("<nothing sent>");
        return daemon.receivedOfType(QStringLiteral("BackupRestore")).value(0).value(QStringLiteral("data")).toMap()
            .value(QStringLiteral("mpcName")).toString();
    }

    std::optional<OtherAccounts::Account> bob;
    QString program;
    QProcessEnvironment environment;
    QString machine;
};

TEST_F(ComputerFolderNameTest, AnotherMembersNameIsOneFolderWhereverItIsUsed)
{
    const QString user = HCUtility::currentConsoleUserName();
    ASSERT_TRUE(platform::PropertyList::write(
        env.keys().value(QStringLiteral("CurrentJobs")).toString(),
        QVariantMap{{QStringLiteral("alice"),
                     QVariantList{QVariantMap{{QStringLiteral("profileName"), user}, {QStringLiteral("operationType"), 0},
                                              {QStringLiteral("operationDetailedType"), 0},
                                              {QStringLiteral("operationStartType"), 0}}}}}));
    link();
    LocalOrvaneDBManager drive;
    drive.setMainController(&controller);

    const struct {
        const char *stored;
        bool taken;
    } cases[] = {
        {"Desk", true}, {"Work/Home", false}, {"../bob", false}, {"..", false}, {".", false}, {"a\nb", false},
    };
    for (const auto &c : cases) {
        const QString stored = QString::fromUtf8(c.stored);
        SCOPED_TRACE(stored.toStdString());
        bobNamesAlicesComputer(stored);
        const QString name = c.taken ? stored : machine;
        EXPECT_EQ(controller.mpcName(), QLatin1Char('/') + name);
        EXPECT_EQ(mpcNameInTheDaemonsStop(), QLatin1Char('/') + name);
        EXPECT_EQ(drive.ldbWindowsPathWithStringForBackup(QStringLiteral("/home/alice/a.txt"), true),
                  QLatin1Char('/') + name + QStringLiteral("/home/alice/a.txt"));
        EXPECT_EQ(DeviceDBPathsWriter::entryFor(QStringLiteral("wrapped-id"), QStringLiteral("root"),
                                                QStringLiteral("alice"), controller.mpcName())
                      .nickname,
                  name);
        // The new device's nickname and the pane's field.
        EXPECT_EQ(DeviceNickname::current(), name);
        // What bob wrote stays his: the name is refused, not rewritten.
        EXPECT_EQ(NicknameFile::storedName(QStringLiteral("alice")), stored);
    }
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains(
        QStringLiteral("The computer folder name \"../bob\" in the multi-computer state is not one folder name")));
}

// A legacy account has no computer name of its own: a refused name leaves it
// the account's top, as no name does.
TEST_F(ComputerFolderNameTest, ALegacyAccountKeepsTheTopForARefusedName)
{
    User::sharedUser()->setZarnUser(false);
    bobNamesAlicesComputer(QStringLiteral("../bob"));
    EXPECT_EQ(controller.mpcName(), QStringLiteral("/"));
    EXPECT_EQ(DeviceNickname::current(), QString());
    EXPECT_EQ(NicknameFile::storedName(QStringLiteral("alice")), QStringLiteral("../bob"));
}
