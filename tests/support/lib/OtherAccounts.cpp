/*
 * Makes system accounts and groups on demand and runs programs as them, through the command-line
 * account tools and a child process that changes its ids before exec. ensure settles the group
 * first, then the account, then the membership, and returns an Account read from the user
 * database; run applies that Account's uid, gid and group list in the child. The shared folder's
 * layout and the client's environment prepare what such a run needs. The only lasting state is the
 * computer's own account database, and nothing here removes an account or group again.
 */
#include "OtherAccounts.h"

#include "TestEnvironment.h"

#include <QFile>
#include <QProcess>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OtherAccounts {

namespace {

// A tool that cannot be started or that crashes gives a negative code, so it counts as false just
// like a nonzero exit.
bool execute(const QString &program, const QStringList &arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

std::optional<Account> lookUp(const QString &name)
{
    const QByteArray native = name.toLocal8Bit();
    const passwd *entry = ::getpwnam(native.constData());
    // An entry with uid 0 is refused like a missing one, so no Account from here carries root's
    // uid.
    if (!entry || entry->pw_uid == 0)
        return std::nullopt;
    Account account{name, entry->pw_uid, entry->pw_gid, {}};
    // getgrouplist writes at most count ids and sets count to the number there are. For an account
    // in 70 groups the first call returns -1 and sets count to 70, the list grows and the second
    // call fills it. For one in 2 groups the first call suffices and the resize cuts 64 slots to
    // 2.
    int count = 64;
    QList<gid_t> groups(count);
    if (::getgrouplist(native.constData(), entry->pw_gid, groups.data(), &count) < 0) {
        groups.resize(count);
        ::getgrouplist(native.constData(), entry->pw_gid, groups.data(), &count);
    }
    groups.resize(count);
    account.groups = groups;
    return account;
}

} // namespace

QString unavailable()
{
    return ::geteuid() == 0 ? QString() : QStringLiteral("needs root to run programs as other accounts");
}

// The exit code of groupadd is not looked at: the second lookup decides, so a group that another
// process made in between counts as found.
std::optional<gid_t> ensureGroup(const QString &name)
{
    if (!::getgrnam(name.toLocal8Bit().constData()))
        execute(QStringLiteral("groupadd"), {QStringLiteral("--system"), name});
    const group *found = ::getgrnam(name.toLocal8Bit().constData());
    return found ? std::optional<gid_t>(found->gr_gid) : std::nullopt;
}

std::optional<Account> ensure(const QString &name, const QString &group, bool member)
{
    // Root is checked before anything is created, and the group must exist before a membership in
    // it can be compared or changed.
    if (!unavailable().isEmpty() || !ensureGroup(group))
        return std::nullopt;
    if (!::getpwnam(name.toLocal8Bit().constData()))
        execute(QStringLiteral("useradd"), {QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
                                            QStringLiteral("/usr/sbin/nologin"), name});
    std::optional<Account> account = lookUp(name);
    if (!account)
        return std::nullopt;
    const gid_t gid = *ensureGroup(group);
    // The account tools run only on a difference: an account already in the group with member
    // true, or outside it with member false, is left alone.
    if (account->groups.contains(gid) != member) {
        // With -a the account keeps its other supplementary groups; -G alone would replace them
        // with this one.
        if (member)
            execute(QStringLiteral("usermod"), {QStringLiteral("-a"), QStringLiteral("-G"), group, name});
        else
            execute(QStringLiteral("gpasswd"), {QStringLiteral("-d"), name, group});
        // The list in hand predates the change, so it is read again.
        account = lookUp(name);
    }
    // The fresh list decides, not the tool's exit code. gpasswd takes away supplementary
    // membership only, so member false for the account's own primary group ends here with nothing.
    if (!account || account->groups.contains(gid) != member)
        return std::nullopt;
    return account;
}

// A program that cannot start leaves finished false and the reason in standardError. One that
// outlives timeoutMs is killed and also has finished false, but keeps the output it wrote until
// then.
Run run(const Account &account, const QString &program, const QStringList &arguments,
        const QProcessEnvironment &environment, int timeoutMs)
{
    Run result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    // Plain copies for the child's lambda, so it only reads values made before the fork and
    // allocates nothing between fork and exec.
    const QList<gid_t> groups = account.groups;
    const uid_t uid = account.uid;
    const gid_t gid = account.gid;
    // Runs in the child between fork and exec: it never goes on as root.
    process.setChildProcessModifier([groups, uid, gid] {
        // The order matters: setgroups and setgid need root's rights, which setuid gives up for
        // good, so it comes last. If one of them fails the child leaves with code 126 and the
        // program is not executed.
        if (::setgroups(size_t(groups.size()), groups.constData()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(126);
    });
    process.start();
    if (!process.waitForStarted()) {
        result.standardError = process.errorString();
        return result;
    }
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        // The second wait lets QProcess collect the killed child, so that the exit status read
        // below is settled.
        process.kill();
        process.waitForFinished(3000);
    }
    // A program ended by a signal, the kill above included, has no exit code of its own and gets
    // -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString layOutSharedFolder(TestEnvironment &env, const QString &group, QString *problem)
{
    const auto fail = [problem](const QString &why) {
        if (problem)
            *problem = why;
        return QString();
    };
    env.setKey(QStringLiteral("SharedGroupName"), group);
    // The accounts reach the test's root and the resources in it.
    if (::chmod(QFile::encodeName(env.root()).constData(), 0755) != 0)
        return fail(QStringLiteral("cannot open %1 to other accounts").arg(env.root()));
    if (QProcess::execute(QStringLiteral(ORVANE_SCRIPTS_DIR "/lay-out-shared-root"),
                          {env.appRoot(), QStringLiteral("root"), group})
        != 0)
        return fail(QStringLiteral("lay-out-shared-root failed"));
    const QString program = env.root() + QStringLiteral("/orvane-shared-files-user");
    // QFile::copy does not overwrite, so a second layout in the same root fails here. The rights
    // for others are added to those the copy has: 0700 becomes 0705.
    if (!QFile::copy(QStringLiteral(ORVANE_STANDINS_DIR "/orvane-shared-files-user"), program)
        || !QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOther | QFile::ReadOther))
        return fail(QStringLiteral("cannot copy the shared-files client to %1").arg(program));
    return program;
}

// Built from an empty environment instead of the test's own, so none of root's variables reach the
// client.
QProcessEnvironment sharedFilesUserEnvironment(const TestEnvironment &env)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), env.root() + QStringLiteral("/nohome"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ORVANE_RESOURCES_DIR"), env.resourcesDir());
    return environment;
}

} // namespace OtherAccounts
