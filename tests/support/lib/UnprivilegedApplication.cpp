#include "UnprivilegedApplication.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Added only on machines without a "nobody" account.
const char *const kFallbackAccount = "orvanetest";

bool searchableByOthers(const QString &folder)
{
    struct stat info {};
    return ::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && (info.st_mode & S_IXOTH);
}

bool changeOwner(const QString &path, uid_t uid, gid_t gid)
{
    return ::lchown(QFile::encodeName(path).constData(), uid, gid) == 0;
}

} // namespace

UnprivilegedApplication::UnprivilegedApplication(const QString &executable)
{
    if (::geteuid() != 0) {
        mProblem = QStringLiteral("needs root to start the application as another user");
        return;
    }
    // The shared folders as the installation lays them out.
    QDir().mkpath(mEnv.appRoot() + QStringLiteral("/Logs"));
    if (findAccount() && openRootToOthers()) {
        mProgram = shareExecutable(executable);
        if (mProgram.isEmpty())
            mProblem = QStringLiteral("cannot copy %1 into %2").arg(executable, mEnv.root());
    }
}

bool UnprivilegedApplication::findAccount()
{
    const passwd *account = ::getpwnam("nobody");
    if (!account || account->pw_uid == 0) {
        if (!::getpwnam(kFallbackAccount))
            QProcess::execute(QStringLiteral("useradd"),
                              {QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
                               QStringLiteral("/usr/sbin/nologin"), QString::fromLatin1(kFallbackAccount)});
        account = ::getpwnam(kFallbackAccount);
    }
    if (!account) {
        mProblem = QStringLiteral("no unprivileged account");
        return false;
    }
    mUserName = QString::fromLocal8Bit(account->pw_name);
    mUid = account->pw_uid;
    mGid = account->pw_gid;
    return true;
}

bool UnprivilegedApplication::openRootToOthers()
{
    // The test root is private to its creator; the account must reach the
    // copy and the resources inside it, and every folder above it.
    for (QDir folder(QFileInfo(mEnv.root()).absolutePath());; ) {
        if (!searchableByOthers(folder.path())) {
            mProblem = QStringLiteral("%1 cannot be searched by other users").arg(folder.path());
            return false;
        }
        if (folder.isRoot())
            break;
        folder.cdUp();
    }
    if (!QFile::setPermissions(mEnv.root(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther)) {
        mProblem = QStringLiteral("cannot open %1 to other users").arg(mEnv.root());
        return false;
    }
    return true;
}

QString UnprivilegedApplication::shareExecutable(const QString &executable)
{
    const QString folder = mEnv.root() + QStringLiteral("/bin");
    const QString copy = folder + QLatin1Char('/') + QFileInfo(executable).fileName();
    if (!QDir().mkpath(folder))
        return {};
    // A link costs no space; the executable is a few hundred megabytes, and
    // several tests start it side by side on machines with little free disk.
    const bool linked = ::link(QFile::encodeName(executable).constData(), QFile::encodeName(copy).constData()) == 0;
    if (!linked && !QFile::copy(executable, copy))
        return {};
    if (!QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeOther | QFile::ReadOther))
        return {};
    return copy;
}

bool UnprivilegedApplication::handToAccount(const QString &folder)
{
    if (!changeOwner(folder, mUid, mGid))
        return false;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (!changeOwner(it.next(), mUid, mGid))
            return false;
    }
    return true;
}

UnprivilegedApplication::~UnprivilegedApplication()
{
    if (mProcess && mProcess->state() != QProcess::NotRunning)
        finish(true, 5000);
}

QString UnprivilegedApplication::prepareFolders()
{
    if (!mProblem.isEmpty())
        return mProblem;
    // The folders go to the account: the shared group is its own group, as
    // an installation would make it a member of that group.
    if (const group *own = ::getgrgid(mGid))
        mEnv.setKey(QStringLiteral("SharedGroupName"), QString::fromLocal8Bit(own->gr_name));
    // The key dictionary and images are written by the test as root.
    QDirIterator resources(mEnv.resourcesDir(), QDir::Files, QDirIterator::Subdirectories);
    while (resources.hasNext())
        QFile::setPermissions(resources.next(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (!handToAccount(mEnv.home()) || !(QFileInfo::exists(mEnv.appRoot()) ? handToAccount(mEnv.appRoot()) : true))
        return QStringLiteral("cannot hand the test folders to %1").arg(mUserName);
    // The daemon's port file stays the daemon's (this process plays it): the
    // application talks only to a listener of the port file's owner.
    const QString portFile = mEnv.keys().value(QStringLiteral("TCPPortFile")).toString();
    if (QFileInfo::exists(portFile) && !changeOwner(portFile, ::geteuid(), ::getegid()))
        return QStringLiteral("cannot give the port file back to the daemon's user");
    return {};
}

QString UnprivilegedApplication::handOver()
{
    if (mHandedOver)
        return {};
    const QString problem = prepareFolders();
    mHandedOver = problem.isEmpty();
    return problem;
}

bool UnprivilegedApplication::start(const QStringList &arguments, const QProcessEnvironment &extra)
{
    mStartProblem = handOver();
    if (!mStartProblem.isEmpty())
        return false;

    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), mEnv.home());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), mEnv.home() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), mEnv.home());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ORVANE_RESOURCES_DIR"), mEnv.resourcesDir());
    environment.insert(extra);

    mProcess = std::make_unique<QProcess>();
    mProcess->setProgram(mProgram);
    mProcess->setArguments(arguments);
    mProcess->setProcessEnvironment(environment);
    mProcess->setWorkingDirectory(mEnv.home());
    const uid_t uid = mUid;
    const gid_t gid = mGid;
    // Runs in the child between fork and exec: it never goes on as root.
    mProcess->setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(126);
    });
    mProcess->start();
    if (!mProcess->waitForStarted()) {
        mStartProblem = mProcess->errorString();
        return false;
    }
    return true;
}

bool UnprivilegedApplication::isRunning() const
{
    return mProcess && mProcess->state() != QProcess::NotRunning;
}

UnprivilegedApplication::Run UnprivilegedApplication::finish(bool terminate, int timeoutMs)
{
    Run result;
    // A copy that never started did not finish, whatever QProcess reports.
    if (!mProcess || !mStartProblem.isEmpty()) {
        result.standardError = mStartProblem;
        return result;
    }
    if (terminate && mProcess->state() != QProcess::NotRunning)
        mProcess->terminate();
    result.finished = mProcess->state() == QProcess::NotRunning || mProcess->waitForFinished(timeoutMs);
    if (!result.finished) {
        mProcess->kill();
        mProcess->waitForFinished(3000);
    }
    result.exitCode = mProcess->exitStatus() == QProcess::NormalExit ? mProcess->exitCode() : -1;
    result.standardOutput = QString::fromUtf8(mProcess->readAllStandardOutput());
    result.standardError = QString::fromUtf8(mProcess->readAllStandardError());
    return result;
}

UnprivilegedApplication::Run UnprivilegedApplication::run(const QStringList &arguments, int timeoutMs)
{
    start(arguments);
    return finish(false, timeoutMs);
}
