// The files every user of the computer shares, as two users of the shared
// group and one outside it meet them: each is a process of its own account
// against one shared folder, laid out by the installation's own script.

#include "OtherAccounts.h"
#include "TestCertificates.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <iostream>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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
        QString problem;
        program = OtherAccounts::layOutSharedFolder(env, kGroup, &problem);
        ASSERT_FALSE(program.isEmpty()) << problem.toStdString();
        environment = OtherAccounts::sharedFilesUserEnvironment(env);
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

    // The application itself, started as the account with a home of its
    // own, showing its window and leaving at once.
    OtherAccounts::Run startApplication(const OtherAccounts::Account &account)
    {
        const QString app = env.root() + QStringLiteral("/orvane");
        if (!QFileInfo::exists(app)) {
            // A link costs no space; the executable is large.
            if (::link(ORVANE_APPLICATION_PATH, QFile::encodeName(app).constData()) != 0) {
                EXPECT_TRUE(QFile::copy(QStringLiteral(ORVANE_APPLICATION_PATH), app));
            }
            EXPECT_TRUE(QFile::setPermissions(app, QFile::permissions(app) | QFile::ExeOther | QFile::ReadOther));
        }
        const QString home = homeOf(account);
        QDir().mkpath(home);
        EXPECT_EQ(::chown(QFile::encodeName(home).constData(), account.uid, account.gid), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
        QProcessEnvironment own = environment;
        own.insert(QStringLiteral("HOME"), home);
        own.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        own.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
        return OtherAccounts::run(account, app, {QStringLiteral("--startup-check")}, own);
    }
    QString homeOf(const OtherAccounts::Account &account) const
    {
        return env.root() + QStringLiteral("/home-") + account.name;
    }
};

QString nameOfUser(uid_t uid)
{
    const passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

QString nameOfGroup(gid_t gid)
{
    const group *entry = ::getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

// Every entry under the folder: mode, owner, group and name.
QStringList listing(const QString &folder)
{
    QStringList lines;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const struct stat info = statusOf(path);
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(QString::number(info.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0')),
                          nameOfUser(info.st_uid), nameOfGroup(info.st_gid), QDir(folder).relativeFilePath(path));
    }
    lines.sort();
    return lines;
}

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

TEST_F(SharedFilesOfEveryUser, TheDaemonsOwnTraceKeepsItsHistoryAndOwnerWhateverTheMembersTrace)
{
    // The daemon (root) keeps its trace readable by the group and writes it alone.
    const QString daemonTrace = env.appRoot() + QStringLiteral("/Logs/DaemonTrace.log");
    const QByteArray history("the daemon's history\n");
    {
        QFile file(daemonTrace);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(history), history.size());
    }
    const gid_t shared = ::getgrnam("orvaneshare")->gr_gid;
    ASSERT_EQ(::chown(QFile::encodeName(daemonTrace).constData(), 0, shared), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(daemonTrace).constData(), 0644), 0);

    const QString note = QStringLiteral("The trace %1 could not be added to").arg(daemonTrace);
    for (const OtherAccounts::Account *member : {&*ann, &*bob}) {
        SCOPED_TRACE(member->name.toStdString());
        const OtherAccounts::Run run = as(*member, {"daemon-trace", "first line", "second line"});
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        // Said once a run, however many lines did not go in.
        EXPECT_EQ(run.standardError.count(note), 1) << run.standardError.toStdString();
        EXPECT_EQ(readAll(daemonTrace), history);
        const struct stat kept = statusOf(daemonTrace);
        EXPECT_EQ(kept.st_uid, 0u);
        EXPECT_EQ(kept.st_mode & 07777, 0644u);
    }
    // Each run's own trace says so.
    const QByteArray own = readAll(env.appRoot() + QStringLiteral("/Logs/AppInterfaceTrace.log"));
    EXPECT_EQ(own.count(note.toUtf8()), 2) << own.toStdString();

    // A trace the group may write is added to, its history kept.
    ASSERT_EQ(::chmod(QFile::encodeName(daemonTrace).constData(), 0664), 0);
    EXPECT_EQ(as(*ann, {"daemon-trace", "third line"}).exitCode, 0);
    const QByteArray added = readAll(daemonTrace);
    EXPECT_TRUE(added.startsWith(history)) << added.toStdString();
    EXPECT_TRUE(added.contains("third line")) << added.toStdString();
    EXPECT_EQ(statusOf(daemonTrace).st_uid, 0u);
}

// The application interface trace is emptied past its size limit, but only
// by the user who owns it: another writer's (root's, another member's) keeps
// every byte, its owner and its mode, and the run says so once.
TEST_F(SharedFilesOfEveryUser, AnotherWritersTraceOverItsLimitIsLeftWholeAndSaidOnce)
{
    const QString trace = env.appRoot() + QStringLiteral("/Logs/AppInterfaceTrace.log");
    const gid_t shared = ::getgrnam("orvaneshare")->gr_gid;
    const QByteArray history(600000, 'h');
    const auto plant = [&](uid_t owner, mode_t mode) {
        QFile::remove(trace);
        QFile file(trace);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(history), history.size());
        file.close();
        ASSERT_EQ(::chown(QFile::encodeName(trace).constData(), owner, shared), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(trace).constData(), mode), 0);
    };
    const QString said = QStringLiteral("The trace %1 ").arg(trace);
    struct Case {
        const char *name;
        uid_t owner;
        mode_t mode;
        bool addedTo;
    };
    const Case cases[] = {
        {"root's, which members may read", 0, 0644, false},
        {"root's, which members may add to", 0, 0660, true},
        {"another member's", ann->uid, 0660, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        plant(c.owner, c.mode);
        const OtherAccounts::Run run = as(*bob, {"app-trace", "first line", "second line"});
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_EQ(run.standardError.count(said), 1) << run.standardError.toStdString();
        EXPECT_FALSE(run.standardError.contains(QStringLiteral("The shared file"))) << run.standardError.toStdString();
        const QByteArray kept = readAll(trace);
        EXPECT_TRUE(kept.startsWith(history)) << kept.size();
        EXPECT_EQ(kept.contains("second line"), c.addedTo) << kept.size();
        const struct stat status = statusOf(trace);
        EXPECT_EQ(status.st_uid, c.owner);
        EXPECT_EQ(status.st_mode & 07777, c.mode);
    }

    // Its owner's run empties it, and it stays his.
    const OtherAccounts::Run own = as(*ann, {"app-trace", "third line"});
    EXPECT_EQ(own.exitCode, 0) << own.standardError.toStdString();
    EXPECT_FALSE(own.standardError.contains(said)) << own.standardError.toStdString();
    EXPECT_EQ(QFileInfo(trace).size(), 0);
    EXPECT_EQ(statusOf(trace).st_uid, ann->uid);
    EXPECT_EQ(statusOf(trace).st_mode & 07777, 0660u);
}

TEST_F(SharedFilesOfEveryUser, TheServicesRootIsOneNoMemberCanReplace)
{
    // The installation puts the service's root where the peers read it, as root's own.
    const QString folder = env.appRoot() + QStringLiteral("/Certificates");
    const QString pem = folder + QStringLiteral("/ServiceRoot.pem");
    ASSERT_TRUE(TestCertificates::shared().writeRootPem(pem));
    ASSERT_EQ(::chmod(QFile::encodeName(pem).constData(), 0644), 0);
    env.setKey(QStringLiteral("PinnedRootCertificatePath"), pem);
    EXPECT_EQ(statusOf(folder).st_mode & 07777, 02750u);
    const auto pinnedRoot = [&](const OtherAccounts::Account &account) {
        return as(account, {"pinned-root"}).standardOutput.trimmed();
    };
    EXPECT_EQ(pinnedRoot(*ann), QStringLiteral("trusted"));
    EXPECT_EQ(pinnedRoot(*bob), QStringLiteral("trusted"));
    const auto asBob = [&](const char *program, const QStringList &arguments) {
        return OtherAccounts::run(*bob, QString::fromLatin1(program), arguments, environment).exitCode;
    };
    // A member can neither move it aside nor put his own beside it.
    EXPECT_NE(asBob("/bin/mv", {pem, pem + QStringLiteral(".old")}), 0);
    EXPECT_NE(asBob("/bin/cp", {pem, folder + QStringLiteral("/Other.pem")}), 0);
    EXPECT_EQ(pinnedRoot(*ann), QStringLiteral("trusted"));

    // Laid out before, the folder was the group's: a member's replacement
    // there is refused by the other members.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
    EXPECT_EQ(pinnedRoot(*ann), QStringLiteral("refused: the folder %1 can be changed by users other than its owner")
                                    .arg(folder));
    ASSERT_EQ(asBob("/bin/mv", {pem, pem + QStringLiteral(".old")}), 0);
    ASSERT_EQ(asBob("/bin/cp", {pem + QStringLiteral(".old"), pem}), 0);
    EXPECT_EQ(pinnedRoot(*ann), QStringLiteral("refused: it belongs to another user"));

    // Outside the group, told why it cannot be used.
    EXPECT_EQ(pinnedRoot(*eve), QStringLiteral("refused: this user may not read the folder %1").arg(env.appRoot()));

    // Laying the folder out again closes it to the members.
    ASSERT_EQ(QProcess::execute(QStringLiteral(ORVANE_SCRIPTS_DIR "/lay-out-shared-root"),
                                {env.appRoot(), QStringLiteral("root"), kGroup}),
              0);
    EXPECT_EQ(statusOf(folder).st_mode & 07777, 02750u);
}

TEST_F(SharedFilesOfEveryUser, AViewLogsMarkerIsTakenOnlyByTheUserItWasLeftFor)
{
    // Bob's monitor leaves the marker for Bob's application.
    const QString marker = env.appRoot() + QStringLiteral("/ViewLogsInOrvane");
    ASSERT_EQ(OtherAccounts::run(*bob, QStringLiteral("/usr/bin/touch"), {marker}, environment).exitCode, 0);

    // Ann's application starts first: its own window, and the marker stays.
    const OtherAccounts::Run annsRun = startApplication(*ann);
    EXPECT_EQ(annsRun.exitCode, 0) << annsRun.standardError.toStdString();
    EXPECT_TRUE(annsRun.standardOutput.contains(QStringLiteral("visible=1"))) << annsRun.standardOutput.toStdString();
    EXPECT_FALSE(annsRun.standardOutput.contains(QStringLiteral("content=log viewer")))
        << annsRun.standardOutput.toStdString();
    ASSERT_TRUE(QFileInfo::exists(marker));
    EXPECT_EQ(statusOf(marker).st_uid, bob->uid);

    // Bob's shows the logs and takes the marker.
    const OtherAccounts::Run bobsRun = startApplication(*bob);
    EXPECT_EQ(bobsRun.exitCode, 0) << bobsRun.standardError.toStdString();
    EXPECT_TRUE(bobsRun.standardOutput.contains(QStringLiteral("content=log viewer")))
        << bobsRun.standardOutput.toStdString();
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST_F(SharedFilesOfEveryUser, EachMembersRunWritesItsShareAndTheOutsiderReadsNothing)
{
    const gid_t shared = ::getgrnam("orvaneshare")->gr_gid;
    const QString folder = env.appRoot() + QStringLiteral("/Users/acct");
    const QString details = folder + QStringLiteral("/UserInfo.plist");
    const QString homePathFile = env.appRoot() + QStringLiteral("/userhomePath.txt");
    const QString trace = env.appRoot() + QStringLiteral("/Logs/AppInterfaceTrace.log");
    int runs = 0;
    for (const OtherAccounts::Account *member : {&*ann, &*bob, &*ann}) {
        SCOPED_TRACE(member->name.toStdString());
        const OtherAccounts::Run run = startApplication(*member);
        ++runs;
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardOutput.contains(QStringLiteral("visible=1"))) << run.standardOutput.toStdString();
        EXPECT_FALSE(run.standardError.contains(QStringLiteral("The shared file"))) << run.standardError.toStdString();
        const OtherAccounts::Run signIn = as(*member, {"sign-in", "acct"});
        EXPECT_EQ(signIn.exitCode, 0) << signIn.standardError.toStdString();

        // Each member's run adds to the traces and writes its own home.
        EXPECT_EQ(readAll(trace).count("Application launched"), runs);
        EXPECT_EQ(readAll(homePathFile), QFile::encodeName(homeOf(*member)));
        const struct stat homePath = statusOf(homePathFile);
        EXPECT_EQ(homePath.st_mode & 07777, 0660u);
        EXPECT_EQ(homePath.st_gid, shared);
        // The account's folder is the group's; its user details the last
        // writer's alone, replaced by the next.
        const struct stat accountFolder = statusOf(folder);
        EXPECT_EQ(accountFolder.st_mode & 07777, 02770u);
        EXPECT_EQ(accountFolder.st_gid, shared);
        const struct stat written = statusOf(details);
        EXPECT_EQ(written.st_mode & 07777, 0600u);
        EXPECT_EQ(written.st_uid, member->uid);
    }

    // Outside the group: told it cannot write, and nothing is read or changed.
    const QStringList before = listing(env.appRoot());
    const QByteArray homePathBefore = readAll(homePathFile);
    const OtherAccounts::Run outsider = startApplication(*eve);
    EXPECT_EQ(outsider.exitCode, 0) << outsider.standardError.toStdString();
    EXPECT_TRUE(outsider.standardError.contains(QStringLiteral("cannot be written by this user")))
        << outsider.standardError.toStdString();
    EXPECT_EQ(as(*eve, {"sign-in", "acct"}).exitCode, 3);
    EXPECT_EQ(as(*eve, {"read-jobs"}).standardOutput, QString());
    EXPECT_EQ(listing(env.appRoot()), before);
    EXPECT_EQ(readAll(homePathFile), homePathBefore);

    // The shared folder after two members' runs, for whoever reads the log.
    std::cout << "The shared folder after two members' runs:\n" << before.join(QLatin1Char('\n')).toStdString() << std::endl;
}
