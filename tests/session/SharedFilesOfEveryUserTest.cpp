// The files every user of the computer shares, as two users of the shared
// group and one outside it meet them: each is a process of its own account
// against one shared folder, laid out by the installation's own script.

#include "OtherAccounts.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>

namespace {

const QString kGroup = QStringLiteral("orvaneshare");

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

struct stat statusOf(const QString &path)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

class SharedFilesOfEveryUser : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!OtherAccounts::unavailable().isEmpty())
            GTEST_SKIP() << OtherAccounts::unavailable().toStdString();
        ann = OtherAccounts::ensure(QStringLiteral("orvaneshare1"), kGroup, true);
        bob = OtherAccounts::ensure(QStringLiteral("orvaneshare2"), kGroup, true);
        eve = OtherAccounts::ensure(QStringLiteral("orvaneshare3"), kGroup, false);
        ASSERT_TRUE(ann && bob && eve);
        env.setKey(QStringLiteral("SharedGroupName"), kGroup);
        // The accounts reach the test's root and the resources in it.
        ASSERT_EQ(::chmod(QFile::encodeName(env.root()).constData(), 0755), 0);
        ASSERT_EQ(QProcess::execute(QStringLiteral(ORVANE_SCRIPTS_DIR "/lay-out-shared-root"),
                                    {env.appRoot(), QStringLiteral("root"), kGroup}),
                  0);
        program = env.root() + QStringLiteral("/orvane-shared-files-user");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANE_STANDINS_DIR "/orvane-shared-files-user"), program));
        ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOther | QFile::ReadOther));
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        environment.insert(QStringLiteral("HOME"), env.root() + QStringLiteral("/nohome"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("ORVANE_RESOURCES_DIR"), env.resourcesDir());
    }

    OtherAccounts::Run as(const OtherAccounts::Account &account, const QStringList &arguments)
    {
        return OtherAccounts::run(account, program, arguments, environment);
    }

    TestEnvironment env;
    std::optional<OtherAccounts::Account> ann, bob, eve;
    QString program;
    QProcessEnvironment environment;
    QString archive() const { return env.appRoot() + QStringLiteral("/Schedules.archive"); }
};

} // namespace

TEST_F(SharedFilesOfEveryUser, TwoUsersOfTheGroupKeepEachOthersJobsAndNobodyElseReachesThem)
{
    // The folder as the installation leaves it.
    const struct stat folder = statusOf(env.appRoot());
    EXPECT_EQ(folder.st_mode & 07777, 02770u);
    EXPECT_EQ(folder.st_uid, 0u);
    EXPECT_EQ(folder.st_gid, ::getgrnam("orvaneshare")->gr_gid);

    EXPECT_EQ(as(*ann, {"save-job", "ann: orvaneshare1"}).exitCode, 0);
    EXPECT_EQ(as(*bob, {"save-job", "bob: orvaneshare2"}).exitCode, 0);
    EXPECT_EQ(as(*ann, {"save-job", "ann2: orvaneshare1"}).exitCode, 0);
    const OtherAccounts::Run read = as(*bob, {"read-jobs"});
    EXPECT_EQ(read.exitCode, 0) << read.standardError.toStdString();
    EXPECT_EQ(read.standardOutput, "ann: orvaneshare1\nbob: orvaneshare2\nann2: orvaneshare1\n");
    const struct stat written = statusOf(archive());
    EXPECT_EQ(written.st_mode & 07777, 0660u);
    EXPECT_EQ(written.st_gid, folder.st_gid);
    EXPECT_EQ(written.st_uid, ann->uid);

    // Outside the group: no job to read, nowhere to write.
    const QByteArray before = readAll(archive());
    EXPECT_EQ(as(*eve, {"read-jobs"}).standardOutput, QString());
    EXPECT_EQ(as(*eve, {"save-job", "eve: orvaneshare3"}).exitCode, 3);
    EXPECT_EQ(as(*eve, {"plant"}).exitCode, 3);
    EXPECT_EQ(readAll(archive()), before);
    EXPECT_EQ(QDir(env.appRoot()).entryList(QDir::Files), QStringList{"Schedules.archive"});
}

TEST_F(SharedFilesOfEveryUser, AnArchiveOthersCouldChangeIsNeitherReadNorRewritten)
{
    ASSERT_EQ(as(*bob, {"save-job", "bob: orvaneshare2"}).exitCode, 0);
    // Bob, who wrote it last, opens it to every user of the computer.
    ASSERT_EQ(OtherAccounts::run(*bob, QStringLiteral("/bin/chmod"), {"0666", archive()}, environment).exitCode, 0);
    const QByteArray planted = readAll(archive());

    EXPECT_EQ(as(*ann, {"read-jobs"}).exitCode, 2);
    EXPECT_EQ(as(*ann, {"save-job", "ann: orvaneshare1"}).exitCode, 2);
    EXPECT_EQ(readAll(archive()), planted);
    EXPECT_EQ(statusOf(archive()).st_mode & 07777, 0666u);
    EXPECT_EQ(statusOf(archive()).st_uid, bob->uid);
    const QByteArray trace = readAll(env.appRoot() + QStringLiteral("/Logs/AppInterfaceTrace.log"));
    EXPECT_TRUE(trace.contains("Schedules.archive is not used and left as it is: every user can change it"))
        << trace.toStdString();
}
