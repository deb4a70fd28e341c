// Launch to first paint of the application against a hello-world Qt window.
// Each is started in turn under one virtual X server (Xvfb), as the same
// unprivileged account when the bench runs as root (the application refuses
// root), and timed from the start of the process to the line "first paint"
// it prints; then it is killed. The order of the programs turns round each
// pair, so neither always runs on a warmer cache.
//
//   bench-startup [--pairs N] [--app PATH]...
//
// Without --app it times the application of this build. With several --app
// options (say, builds of two commits) every round runs each of them, so
// their figures come from the same run.

#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// One buffered stream for the whole run, made at the first call. Its text may stay in the buffer
// until main() flushes it at the end.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// With change false the programs run as the bench's own user and the two ids are not used; main()
// sets it only when the bench runs as root.
struct Account {
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Gives the folder and everything below it to the account, and does nothing when no change of
// account is wanted. lchown() changes a symbolic link itself and not its target. It stands before
// "&& ok" so that one failure does not stop the remaining entries from being handed over; the
// other way round, the short circuit would skip them.
bool handTo(const QString &folder, const Account &account)
{
    if (!account.change)
        return true;
    bool ok = ::chown(QFile::encodeName(folder).constData(), account.uid, account.gid) == 0;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        ok = ::lchown(QFile::encodeName(it.next()).constData(), account.uid, account.gid) == 0 && ok;
    return ok;
}

// A private root the account can read: the shipped resources with the shared
// paths moved under it, a home, and copies of the programs.
class StartupRoot {
public:
    bool prepare(const Account &account)
    {
        // QTemporaryDir makes its folder for the owner alone. Without read and execute for others,
        // the account could not reach anything below it.
        if (!mDir.isValid() || !QFile::setPermissions(mDir.path(), QFile::permissions(mDir.path()) | QFile::ReadOther
                                                                       | QFile::ExeOther | QFile::ReadGroup
                                                                       | QFile::ExeGroup))
            return false;
        for (const QString &folder : {appRoot() + QStringLiteral("/Logs"), home(), resources(), path(QStringLiteral("bin"))})
            QDir().mkpath(folder);
        const QString shipped = QStringLiteral(ORVANE_BUILD_RESOURCES_DIR);
        QDirIterator it(shipped, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The rest of the path keeps its leading slash, so a file "icons/a.png" below the
            // shipped folder lands at "icons/a.png" below resources(). QFile::copy() makes no
            // folders, hence the mkpath() before it.
            const QString copy = resources() + file.mid(shipped.size());
            QDir().mkpath(QFileInfo(copy).absolutePath());
            QFile::copy(file, copy);
        }
        const QString appRootPrefix = QStringLiteral(ORVANE_APP_ROOT);
        QVariantMap keys = platform::PropertyList::readDictionary(shipped + QStringLiteral("/Localizable.plist"));
        // Moves just the values that begin with the built-in root: that root followed by "/Logs"
        // becomes appRoot() followed by "/Logs", the folder made above. Other values keep their
        // content and their type.
        for (auto key = keys.begin(); key != keys.end(); ++key) {
            const QString value = key.value().toString();
            if (value.startsWith(appRootPrefix))
                key.value() = appRoot() + value.mid(appRootPrefix.size());
        }
        // The loop above has already put an unchanged copy here, with the permissions of the
        // shipped file. Removing it lets the write create a new file.
        QFile::remove(resources() + QStringLiteral("/Localizable.plist"));
        if (!platform::PropertyList::write(resources() + QStringLiteral("/Localizable.plist"), keys))
            return false;
        // Runs after the rewrite so that the new property list is opened for reading as well. Only
        // folders get the execute bits, which they need to be entered.
        QDirIterator files(resources(), QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            QFile::setPermissions(file, QFile::permissions(file) | QFile::ReadOther | QFile::ReadGroup
                                            | (QFileInfo(file).isDir() ? QFile::ExeOther | QFile::ExeGroup : QFile::Permissions()));
        }
        // The account comes to own its home and the application's root, where it may write. The
        // resources and the program copies stay with the bench's user, and the account only reads
        // or runs them.
        return handTo(home(), account) && handTo(appRoot(), account);
    }

    // A copy of the program inside the root, where the account can run it.
    QString share(const QString &program, int index)
    {
        // The index gives each program its own folder. Two builds with the same file name would
        // otherwise collide, and QFile::copy() refuses to overwrite: they become bin/1/name and
        // bin/2/name.
        const QString copy = path(QStringLiteral("bin/%1/%2").arg(index).arg(QFileInfo(program).fileName()));
        QDir().mkpath(QFileInfo(copy).absolutePath());
        QFile::setPermissions(QFileInfo(copy).absolutePath(), QFile::permissions(QFileInfo(copy).absolutePath())
                                                                  | QFile::ReadOther | QFile::ExeOther);
        // An empty string tells main() that the copy or its permissions failed.
        if (!QFile::copy(program, copy)
            || !QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ReadOther | QFile::ExeOther))
            return {};
        return copy;
    }

    QString home() const { return path(QStringLiteral("home")); }
    QString resources() const { return path(QStringLiteral("resources")); }
    QString appRoot() const { return path(QStringLiteral("app")); }

private:
    QString path(const QString &name) const { return mDir.path() + QLatin1Char('/') + name; }

    // The folder and all it holds are removed with this object, also when main() returns early.
    QTemporaryDir mDir{QDir::tempPath() + QStringLiteral("/bench-startup-XXXXXX")};
};

// Xvfb on the first free display from :90; stopped with the bench.
class VirtualDisplay {
public:
    ~VirtualDisplay()
    {
        // Asks the server to end and gives it up to 5 seconds; if it still runs after that, the
        // destructor of QProcess kills it.
        if (mServer.state() != QProcess::NotRunning) {
            mServer.terminate();
            mServer.waitForFinished(5000);
        }
    }

    bool start()
    {
        // Tries the displays :90 to :189. A socket or a lock file is enough to pass a number over,
        // even if a server that is gone left it behind.
        for (int number = 90; number < 190; ++number) {
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            if (QFileInfo::exists(socket) || QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
                continue;
            mServer.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"),
                                                    QStringLiteral("0"), QStringLiteral("1600x1200x24"),
                                                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            // A program that cannot be started at all would fail for every other number too, so
            // the search ends here.
            if (!mServer.waitForStarted())
                return false;
            // Xvfb tells nothing on its own when it is ready: its socket shows it.
            QElapsedTimer waited;
            waited.start();
            // Looks for the socket every 5 ms, for at most 10 seconds.
            while (!QFileInfo::exists(socket) && mServer.state() == QProcess::Running && waited.elapsed() < 10000)
                QThread::msleep(5);
            if (QFileInfo::exists(socket)) {
                mName = QStringLiteral(":%1").arg(number);
                return true;
            }
            // The number did not work out, for example because another server took it after the
            // check above. The process must have ended before the next turn, since a QProcess
            // cannot be started while it is running.
            mServer.kill();
            mServer.waitForFinished();
        }
        return false;
    }

    QString name() const { return mName; }

private:
    QProcess mServer;
    QString mName;
};

// The label is what the report prints, while main() replaces the path with that of the copy inside
// the root. Only starts that painted add a time; the others add to failures.
struct Program {
    QString label;
    QString path;
    std::vector<double> times;
    int failures = 0;
};

// Milliseconds from the start of the process to its "first paint"; negative
// when it ends or stays silent first.
double timeFirstPaint(const QString &program, const QProcessEnvironment &environment, const Account &account,
                      const QString &workingDirectory, QString *problem)
{
    QProcess process;
    process.setProgram(program);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingDirectory);
    if (account.change) {
        const uid_t uid = account.uid;
        const gid_t gid = account.gid;
        process.setChildProcessModifier([uid, gid] {
            // Runs in the child before the program is loaded. The groups go first and the user
            // last, because after setuid() the process no longer has the right to change its
            // groups. If a step fails the child exits at once, so the program never runs as root,
            // and the start counts as one without a paint.
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(126);
        });
    }
    // Started before the process, so creating it and loading the program are part of the figure.
    QElapsedTimer timer;
    timer.start();
    process.start();
    QByteArray output;
    double elapsed = -1;
    // The 20 seconds apply to each wait for more output, not to the whole start. The output is
    // collected because a read can end inside the line: "first pa" and then "int" still match.
    while (process.waitForReadyRead(20000)) {
        output += process.readAllStandardOutput();
        if (output.contains("first paint")) {
            elapsed = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
    }
    // Written on failure only, with the last 400 characters of both outputs.
    if (elapsed < 0)
        *problem = QString::fromLocal8Bit(output + process.readAllStandardError()).trimmed().right(400);
    // The program would go on running after its first paint. Waiting for its end keeps it from
    // competing with the next start.
    process.kill();
    process.waitForFinished(5000);
    return elapsed;
}

// Takes a copy, so sorting leaves the caller's times in the order they were measured. The values
// 3, 1, 2 give 2, and 1, 2, 3, 10 give 2.5; no values give 0, which the report relies on when a
// program never painted.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int pairs = 40;
    QStringList applications;
    const QStringList arguments = app.arguments();
    for (int i = 1; i < arguments.size(); ++i) {
        // An option without a value after it falls through to the usage message. A pair count that
        // is no number reads as 0 and is raised to 1.
        if (arguments[i] == QLatin1String("--pairs") && i + 1 < arguments.size())
            pairs = std::max(1, arguments[++i].toInt());
        else if (arguments[i] == QLatin1String("--app") && i + 1 < arguments.size())
            applications << QFileInfo(arguments[++i]).absoluteFilePath();
        else {
            std::fprintf(stderr, "usage: bench-startup [--pairs N] [--app PATH]...\n");
            return 2;
        }
    }
    if (applications.isEmpty())
        applications << QStringLiteral(ORVANE_APPLICATION_PATH);

    Account account;
    if (::geteuid() == 0) {
        const passwd *nobody = ::getpwnam("nobody");
        // An account with user id 0 would still be root, which the application refuses. The ids
        // are copied out at once, as the record belongs to the system library.
        if (!nobody || nobody->pw_uid == 0) {
            std::fprintf(stderr, "runs as root but finds no unprivileged account \"nobody\"\n");
            return 1;
        }
        account = {true, nobody->pw_uid, nobody->pw_gid};
    }
    StartupRoot root;
    // Has to come before share(): it makes the bin folder and opens the root to the account.
    if (!root.prepare(account)) {
        std::fprintf(stderr, "cannot lay out the bench's root\n");
        return 1;
    }
    VirtualDisplay display;
    if (!display.start()) {
        std::fprintf(stderr, "cannot start Xvfb (install the xvfb package)\n");
        return 1;
    }

    std::vector<Program> programs;
    // The hello-world window must stay first: the report takes programs.front() as the baseline,
    // and the applications follow in the order given.
    programs.push_back({QStringLiteral("hello-world window"), QStringLiteral(HELLO_WINDOW_PATH), {}, 0});
    for (const QString &application : applications)
        programs.push_back({application, application, {}, 0});
    for (size_t i = 0; i < programs.size(); ++i) {
        const QString copy = root.share(programs[i].path, int(i));
        if (copy.isEmpty()) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(programs[i].path));
            return 1;
        }
        programs[i].path = copy;
    }

    // Starts out empty, so the programs see none of the caller's variables, only those set here.
    // Home, configuration and runtime folder all lie in the folder the account owns.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    environment.insert(QStringLiteral("HOME"), root.home());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.home() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.home());
    environment.insert(QStringLiteral("ORVANE_RESOURCES_DIR"), root.resources());
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("ORVANE_REPORT_FIRST_PAINT"), QStringLiteral("1"));

    // One unmeasured start each, so the first pair does not pay for cold files.
    QString problem;
    // A program that does not paint here ends the bench with its output as the reason. Later on, a
    // failed start is only counted.
    for (const Program &program : programs) {
        if (timeFirstPaint(program.path, environment, account, root.home(), &problem) < 0) {
            std::fprintf(stderr, "%s never reported its first paint: %s\n", qPrintable(program.label), qPrintable(problem));
            return 1;
        }
    }
    for (int round = 0; round < pairs; ++round) {
        for (size_t step = 0; step < programs.size(); ++step) {
            // Shifts the starting program by one each round. With three programs, round 0 runs 0,
            // 1, 2 and round 1 runs 1, 2, 0.
            Program &program = programs[(step + size_t(round)) % programs.size()];
            const double ms = timeFirstPaint(program.path, environment, account, root.home(), &problem);
            if (ms < 0)
                ++program.failures;
            else
                program.times.push_back(ms);
        }
    }

    const double baseline = median(programs.front().times);
    out() << "launch to first paint under Xvfb, " << pairs << " rounds, medians:\n";
    for (const Program &program : programs) {
        const double value = median(program.times);
        // Without times both iterators are the end of the vector and must not be read, hence the
        // checks for empty below.
        const auto [least, most] = std::minmax_element(program.times.begin(), program.times.end());
        // The label is filled in last because it can be any path: a "%1" inside it would otherwise
        // be replaced by a later value. The factor compares with the hello-world window, so 300 ms
        // against 120 ms prints 2.50x; without a baseline it prints 0.
        out() << QStringLiteral("  %1 ms  (min %2, max %3)  %4x  %5")
                     .arg(value, 7, 'f', 1)
                     .arg(program.times.empty() ? 0 : *least, 0, 'f', 1)
                     .arg(program.times.empty() ? 0 : *most, 0, 'f', 1)
                     .arg(baseline > 0 ? value / baseline : 0, 0, 'f', 2)
                     .arg(program.label);
        if (program.failures)
            out() << "  (" << program.failures << " starts never painted)";
        out() << '\n';
    }
    // Three programs mean the window and exactly two applications. A result of 1.050 says that the
    // second took 5 percent longer than the first.
    if (programs.size() == 3 && median(programs[1].times) > 0)
        out() << QStringLiteral("second application / first: %1x\n")
                     .arg(median(programs[2].times) / median(programs[1].times), 0, 'f', 3);
    out().flush();
    return 0;
}
