// The legacy engine's test support driven through the engine's own command
// lines: the utility's stand-in against the real rsync daemon, directly and
// through the TLS tunnel, and the options the stand-in plays itself.

#include "EventLoopWait.h"
#include "FixedPortsLock.h"
#include "RsyncDaemon.h"
#include "RsyncStandIn.h"
#include "TestAccount.h"
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "engines/OVRCommandLine.h"
#include "foundation/config/User.h"
#include "foundation/system/HCUtilityTunnel.h"
#include "storage/utility/FileTransferData.h"
#include "storage/utility/RIDUZAParser.h"
#include "storage/legacy/RSyncSearchController.h"
#include "storage/legacy/RSyncSearchControllerDelegateProtocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <memory>
#include <optional>

namespace {

const QString kUser = QStringLiteral("Alice");
const QString kPassword = QStringLiteral("s3cret pass");

// A missing file reads as empty here, which lets a test compare an error log that was not written
// with an empty expected text. Where presence matters, the tests ask QFileInfo::exists.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Finished {
    // Besides the program's own exit codes, -1 means it did not finish in time and -2 that it
    // ended by a crash or a signal, so neither can pass for a success.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// The four ways an engine reaches the server.
struct Route {
    const char *name;
    bool restart;
    bool tunnel;
};
// Restart and tunnel are separate settings of the command line, so the table holds all four
// combinations of the two.
const Route kRoutes[] = {
    {"first start, direct", false, false},
    {"restart, direct", true, false},
    {"first start, tunnel", false, true},
    {"restart, tunnel", true, true},
};

// One progress line as the engine reads it.
struct Progress {
    QString name;
    QString type;
    QString per;
    qint64 size = 0;
};

// Tests build a command line as the engine would, write its source list, run it as a child process
// and check the exit code, the output, the error log and the files in the daemon's module. Daemon
// and tunnel are started by the tests that need them, as dry runs and scripted searches are
// answered without a server.
class RsyncStandInTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before anything that could bind a port. If the lock is not held, the test body
        // does not run, so it cannot disturb another holder's servers.
        ASSERT_TRUE(portsLock->held()) << portsLock->whyNotHeld();
        setUpTestAccount();
        User *user = User::sharedUser();
        user->setUserName(kUser);
        // The legacy search takes its password from here. The command lines run directly get
        // theirs from start() instead.
        user->setLoggedPassword(kPassword);
        user->setZarnServerIP(QStringLiteral("127.0.0.1"));
        QDir().mkpath(work);
        // A content of 1 lets a run go on, and 3 cancels it. The file has to be in place before
        // the first command line that names it is run.
        writeTestFile(cancelFile, "1");
    }
    void TearDown() override { HCUtility::terminateStunnel(); }

    // The folder a backup takes its files from.
    QString sourceFolder() const { return env.root() + QStringLiteral("/My Files"); }
    // The files hold 100, 200 and 300 bytes, the 600 in total that the dry run test expects. The
    // name with a space and a letter outside ASCII shows whether paths survive the source list and
    // the progress lines as UTF-8.
    QStringList makeSourceFiles() const
    {
        const QStringList paths{sourceFolder() + QStringLiteral("/a.txt"),
                                sourceFolder() + QStringLiteral("/sub/b.txt"),
                                sourceFolder() + QStringLiteral("/sub/naïve name.txt")};
        for (int i = 0; i < paths.size(); ++i)
            writeTestFile(paths.at(i), QByteArray(100 * (i + 1), char('a' + i)));
        return paths;
    }

    // The engine's number decides only the letter of its source list and error log: engine 2 gets
    // SourceB and ErrorB. The two can therefore run one after the other without overwriting each
    // other's files, while they share the cancel file and the target. The remote parent folder
    // stays unset, and restores add it themselves.
    OVRCommandLine commandLine(int engine, bool restore, bool restart, bool tunnel) const
    {
        const QString letter = engine == 1 ? QStringLiteral("A") : QStringLiteral("B");
        OVRCommandLine line;
        line.restore = restore;
        line.restart = restart;
        line.tunnel = tunnel;
        line.executable = RsyncStandIn::executablePath();
        line.sourceFile = work + QStringLiteral("/Source") + letter;
        line.errorLog = work + QStringLiteral("/Error") + letter;
        line.cancelFile = cancelFile;
        line.throttleText = QStringLiteral("100");
        line.userName = kUser;
        line.server = QStringLiteral("127.0.0.1");
        line.destinationPath = QStringLiteral("/MyMac");
        line.target = target;
        return line;
    }

    // Runs a vector as the engine's runner does: element 0 is the program,
    // the password only in the child's environment.
    static void start(QProcess &process, const QStringList &vector,
                      const std::optional<QString> &password = kPassword)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
        // Removed before it may be set, so a password inherited from the shell that started the
        // tests cannot help the case that wants none.
        environment.remove(QStringLiteral("RSYNC_PASSWORD"));
        if (password)
            environment.insert(QStringLiteral("RSYNC_PASSWORD"), *password);
        process.setProcessEnvironment(environment);
        process.start(vector.first(), vector.mid(1));
    }
    // On a timeout the result keeps its -1 and empty output, and leaving the function destroys the
    // QProcess, which kills the child. Tests that must act while the child is running, or pass no
    // password at all, use start() directly.
    Finished run(const QStringList &vector, const QString &password = kPassword) const
    {
        QProcess process;
        start(process, vector, password);
        Finished finished;
        if (!process.waitForFinished(kEventWaitMs * 2))
            return finished;
        finished.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        finished.out = process.readAllStandardOutput();
        finished.err = process.readAllStandardError();
        return finished;
    }

    static QList<Progress> progressLines(const QByteArray &out, bool restore)
    {
        QList<Progress> lines;
        // One record serves all the lines, so its values are copied into a Progress before the
        // next line overwrites them.
        FileTransferData record;
        for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            EXPECT_GE(line.size(), 76) << line.toStdString();
            if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, restore ? 7 : 0) != RIDUZAParser::Parsed) {
                ADD_FAILURE() << "not a progress line: " << line.toStdString();
                continue;
            }
            lines << Progress{record.fname(), record.trf_type(), record.per(), record.size().toLongLong()};
        }
        return lines;
    }

    void startDaemon()
    {
        QString error;
        ASSERT_TRUE(daemon.start(&error)) << error.toStdString();
    }
    // The tunnel's settings are pinned before the launch that is to use them. The wait for a free
    // port lets a tunnel that is just ending release it, or the new one could not bind. This
    // returns without waiting for the tunnel to accept; the callers do that.
    void launchClientTunnel()
    {
        StunnelServer::pinClientTunnel(env);
        ASSERT_TRUE(waitUntilLoopbackFree(StunnelServer::kClientTunnelPort, kEventWaitMs));
        HCUtility::launchStunnel(User::sharedUser());
    }
    // The service side of the tunnel and the program's own client tunnel.
    void startTunnel()
    {
        QString error;
        // The service side comes first, so the client tunnel has something to reach as soon as it
        // accepts a connection.
        ASSERT_TRUE(tunnelServer.start(&error)) << error.toStdString();
        launchClientTunnel();
        ASSERT_TRUE(waitUntilLoopbackAccepts(StunnelServer::kClientTunnelPort, kEventWaitMs))
            << tunnelServer.logText().toStdString();
    }

    // First in, last out: the servers below stop before it goes.
    const std::shared_ptr<FixedPortsLock> portsLock = FixedPortsLock::shared();
    // Members are built from the top down and destroyed in reverse. The lock must come before
    // everything that uses a port, and env before everything that takes a path from it, such as
    // work, from which the cancel file's path is made.
    TestEnvironment env;
    RsyncStandIn standIn{env};
    QString work = env.root() + QStringLiteral("/Operation/Backup");
    QString cancelFile = work + QStringLiteral("/intCancel");
    QString target = env.root() + QStringLiteral("/Restored");
    RsyncDaemon daemon{env.root() + QStringLiteral("/daemon"), kUser, kPassword};
    StunnelServer tunnelServer{env.root() + QStringLiteral("/tunnel")};
};

TEST_F(RsyncStandInTest, BackupsArriveUnderTheComputersFolderDirectAndThroughTheTunnel)
{
    startDaemon();
    startTunnel();
    const QStringList sources = makeSourceFiles();
    for (const Route &c : kRoutes) {
        SCOPED_TRACE(c.name);
        // Without an empty module the second route would find the first route's files and report
        // them as SYNC instead of FULL.
        QDir(daemon.modulePath()).removeRecursively();
        QDir().mkpath(daemon.modulePath());
        const OVRCommandLine line = commandLine(1, false, c.restart, c.tunnel);
        // The list holds one absolute path per line, and the order of these lines is the order
        // expected of the progress report.
        writeTestFile(line.sourceFile, sources.join(QLatin1Char('\n')).toUtf8());

        const Finished first = run(line.arguments());
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString() << daemon.logText().toStdString();
        QStringList reported;
        for (const Progress &progress : progressLines(first.out, false)) {
            // Progress names come without the leading slash, so it is put back before the
            // comparison: "home/a.txt" stands for "/home/a.txt". Comparing the whole lists also
            // catches a file reported twice or out of order.
            reported << QLatin1Char('/') + progress.name;
            EXPECT_EQ(progress.type, QStringLiteral("FULL"));
            EXPECT_EQ(progress.per, QStringLiteral("100"));
        }
        EXPECT_EQ(reported, sources);
        for (const QString &source : sources)
            EXPECT_EQ(readBytes(daemon.modulePath() + QStringLiteral("/MyMac") + source), readBytes(source))
                << source.toStdString();

        // Sent again unchanged, every file is reported in sync.
        const Finished again = run(line.arguments());
        ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
        const QList<Progress> inSync = progressLines(again.out, false);
        // The size has to be checked first, because the loop below would pass on an empty report.
        ASSERT_EQ(inSync.size(), sources.size());
        for (const Progress &progress : inSync)
            EXPECT_EQ(progress.type, QStringLiteral("SYNC"));
    }
}

TEST_F(RsyncStandInTest, RestoresOfTwoRemoteFoldersArriveInTheTargetDirectAndThroughTheTunnel)
{
    startDaemon();
    startTunnel();
    writeTestFile(daemon.modulePath() + QStringLiteral("/Docs/letter.txt"), "dear");
    writeTestFile(daemon.modulePath() + QStringLiteral("/Docs/notes.txt"), "notes");
    writeTestFile(daemon.modulePath() + QStringLiteral("/Pics/photo.jpg"), QByteArray(4096, 'p'));
    for (const Route &c : kRoutes) {
        SCOPED_TRACE(c.name);
        // The target is emptied for each route, so every file has to be transferred again and can
        // be reported as FULL.
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        // Engine one takes the list of one folder, engine two the other's.
        OVRCommandLine docs = commandLine(1, true, c.restart, c.tunnel);
        // The remote folder goes into the command line, and the list holds names relative to it.
        // Files of two folders therefore need two command lines, each with a list of its own.
        docs.parentFolder = QStringLiteral("/Docs");
        writeTestFile(docs.sourceFile, "letter.txt\nnotes.txt");
        OVRCommandLine pics = commandLine(2, true, c.restart, c.tunnel);
        pics.parentFolder = QStringLiteral("/Pics");
        writeTestFile(pics.sourceFile, "photo.jpg");

        const Finished one = run(docs.arguments());
        ASSERT_EQ(one.exitCode, 0) << one.err.toStdString() << daemon.logText().toStdString();
        const Finished two = run(pics.arguments());
        ASSERT_EQ(two.exitCode, 0) << two.err.toStdString();
        EXPECT_EQ(readBytes(target + QStringLiteral("/letter.txt")), QByteArray("dear"));
        EXPECT_EQ(readBytes(target + QStringLiteral("/notes.txt")), QByteArray("notes"));
        EXPECT_EQ(readBytes(target + QStringLiteral("/photo.jpg")), QByteArray(4096, 'p'));

        QStringList names;
        // The two outputs are joined with engine one's first, which gives the expected order of
        // names. This relies on the first output ending with a line break, or two progress lines
        // would run into one.
        for (const Progress &progress : progressLines(one.out + two.out, true)) {
            names << progress.name;
            EXPECT_EQ(progress.type, QStringLiteral("FULL"));
        }
        EXPECT_EQ(names, (QStringList{"letter.txt", "notes.txt", "photo.jpg"}));
        // Parsed again on its own to check the size column: the photo's 4096 bytes must come back
        // as that number.
        const QList<Progress> photo = progressLines(two.out, true);
        ASSERT_EQ(photo.size(), 1);
        EXPECT_EQ(photo.first().size, 4096);
    }
}

TEST_F(RsyncStandInTest, AWrongOrMissingPasswordFailsWithTheUtilitysErrorAndMovesNothing)
{
    startDaemon();
    const QStringList sources = makeSourceFiles();
    const OVRCommandLine line = commandLine(2, false, false, false);
    writeTestFile(line.sourceFile, sources.join(QLatin1Char('\n')).toUtf8());
    struct Case {
        const char *name;
        std::optional<QString> password;
    };
    const Case cases[] = {{"wrong", QStringLiteral("wrong")}, {"none in the environment", std::nullopt}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The log of the previous case is removed, so the comparison with the error output covers
        // this run only.
        QFile::remove(line.errorLog);
        QProcess process;
        // Goes through start() and not run(), because run() takes a plain string and could not
        // express a password that is absent.
        start(process, line.arguments(), c.password);
        ASSERT_TRUE(process.waitForFinished(kEventWaitMs));
        const QByteArray err = process.readAllStandardError();
        // 5 is rsync's exit code for an error while starting the client-server protocol, which
        // covers a refused login.
        EXPECT_EQ(process.exitCode(), 5);
        EXPECT_TRUE(err.contains("@ERROR: auth failed on module halcove")) << err.toStdString();
        EXPECT_TRUE(err.contains("rsync error:"));
        // The same text goes to the error log the engine reads when it ends.
        EXPECT_EQ(readBytes(line.errorLog), err);
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        // Not even the computer's folder may exist, which shows that the login failed before
        // anything was created.
        EXPECT_FALSE(QFileInfo::exists(daemon.modulePath() + QStringLiteral("/MyMac")));
    }
}

TEST_F(RsyncStandInTest, ATunnelServerWithAForgedCertificateCarriesNothing)
{
    startDaemon();
    // This server takes the place of the fixture's own, which stays stopped, and passes
    // connections on to the same daemon. Password and daemon are in order, so the certificate is
    // the one thing that differs from a working tunnel.
    StunnelServer forged(env.root() + QStringLiteral("/forged"), RsyncDaemon::kPort,
                         StunnelServer::Certificate::Forged);
    QString error;
    ASSERT_TRUE(forged.start(&error)) << error.toStdString();
    launchClientTunnel();
    // The client tunnel accepts local connections whatever stands at its far end. Waiting for this
    // makes sure that the run fails inside the tunnel and not because the port was closed.
    ASSERT_TRUE(waitUntilLoopbackAccepts(StunnelServer::kClientTunnelPort, kEventWaitMs));

    const QStringList sources = makeSourceFiles();
    const OVRCommandLine line = commandLine(1, false, false, true);
    writeTestFile(line.sourceFile, sources.join(QLatin1Char('\n')).toUtf8());
    const Finished finished = run(line.arguments());
    EXPECT_NE(finished.exitCode, 0);
    EXPECT_TRUE(finished.err.contains("rsync error:")) << finished.err.toStdString();
    EXPECT_TRUE(finished.out.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(daemon.modulePath() + QStringLiteral("/MyMac")));
}

TEST_F(RsyncStandInTest, HandsTheOtherOptionsOnInOrderAndRecordsTheEnvironment)
{
    startDaemon();
    const QStringList sources = makeSourceFiles();
    const OVRCommandLine line = commandLine(1, false, true, false);
    writeTestFile(line.sourceFile, sources.first().toUtf8());
    ASSERT_EQ(run(line.arguments()).exitCode, 0);

    const QList<RsyncStandIn::Received> received = standIn.received(RsyncStandIn::Kind::Transfer);
    ASSERT_EQ(received.size(), 1);
    const RsyncStandIn::Received &seen = received.first();
    // Element 0 of the vector is the program itself, so the comparison starts after it.
    EXPECT_EQ(seen.arguments, line.arguments().mid(1));
    EXPECT_EQ(seen.engine, 1);
    EXPECT_EQ(seen.rsyncPassword, kPassword);
    EXPECT_EQ(seen.shell, QStringLiteral("/bin/sh"));
    EXPECT_EQ(seen.filesFrom, QStringList{sources.first()});
    // Its own two options stay with it; the rest follow its report options
    // in the engine's order.
    QStringList handed = line.arguments().mid(1);
    handed.removeIf([](const QString &argument) {
        return argument.startsWith(QLatin1String("--errlog-from=")) || argument.startsWith(QLatin1String("--chk-cancel="));
    });
    // Three fewer than the whole vector: the program and the two options taken out. With 20
    // elements, 19 are arguments and 17 are handed on. A different count would mean that one of
    // the two options was missing or given twice.
    ASSERT_EQ(handed.size(), line.arguments().size() - 3);
    EXPECT_EQ(seen.rsyncArguments.mid(seen.rsyncArguments.size() - handed.size()), handed);
    // Other users can see a process's arguments, so the password may travel in the environment
    // only.
    for (const QString &argument : seen.rsyncArguments)
        EXPECT_FALSE(argument.contains(kPassword)) << argument.toStdString();
}

TEST_F(RsyncStandInTest, ScriptedFailuresPlayPerEngineThenTransfersResume)
{
    startDaemon();
    const QStringList sources = makeSourceFiles();
    const QByteArray socketError = RsyncStandIn::errorLine(QStringLiteral("error in socket IO"), 10);
    const QByteArray missing = RsyncStandIn::linkStatLine(QStringLiteral("/gone/file.txt"))
                               + RsyncStandIn::errorLine(QStringLiteral("some files/attrs were not transferred"), 23);
    // Starts as a failure with exit code 23, then has its error output cleared and the text placed
    // in the error log alone. This plays a run whose reason can be learned from the log only.
    RsyncStandIn::Run logOnly = RsyncStandIn::Run::failing(23, {});
    logOnly.stderrChunks.clear();
    logOnly.errLogChunks = {missing};
    // Engine two plays these three runs in turn and then repeats the last one. Engine one has no
    // script and transfers from the start, so its run in between must not use up a turn of engine
    // two.
    standIn.scriptEngine(2, {RsyncStandIn::Run::failing(10, socketError), logOnly, RsyncStandIn::Run::transferring()});

    const OVRCommandLine one = commandLine(1, false, false, false);
    const OVRCommandLine two = commandLine(2, false, false, false);
    writeTestFile(one.sourceFile, sources.at(0).toUtf8());
    writeTestFile(two.sourceFile, sources.at(1).toUtf8());
    struct Step {
        const char *name;
        // A reference to one of the two command lines above, which outlive the table of steps.
        const OVRCommandLine &line;
        int exitCode;
        QByteArray stderrText;
        QByteArray errorLog;
        bool transfers;
    };
    const Step steps[] = {
        {"engine two's first run fails on the connection", two, 10, socketError, socketError, false},
        {"engine one is not scripted: it transfers", one, 0, {}, {}, true},
        {"engine two's second run: a missing file, in the log only", two, 23, {}, missing, false},
        {"engine two's third run transfers", two, 0, {}, {}, true},
        {"the last run repeats", two, 0, {}, {}, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // Steps that expect no log text compare with empty bytes, so the log of an earlier failure
        // must be gone first. A log that was not written reads as empty too.
        QFile::remove(step.line.errorLog);
        QDir(daemon.modulePath()).removeRecursively();
        QDir().mkpath(daemon.modulePath());
        const Finished finished = run(step.line.arguments());
        EXPECT_EQ(finished.exitCode, step.exitCode);
        EXPECT_EQ(finished.err, step.stderrText);
        EXPECT_EQ(readBytes(step.line.errorLog), step.errorLog);
        // Each source list holds a single path without a line break, so its content can be used
        // directly as the path of the arrived file.
        const QString sent = QString::fromUtf8(readBytes(step.line.sourceFile));
        EXPECT_EQ(QFileInfo::exists(daemon.modulePath() + QStringLiteral("/MyMac") + sent), step.transfers);
        EXPECT_EQ(progressLines(finished.out, false).size(), step.transfers ? 1 : 0);
    }
}

TEST_F(RsyncStandInTest, TheCancelFileEndsARun)
{
    startDaemon();
    const QString big = sourceFolder() + QStringLiteral("/big.bin");
    // Random bytes: compression must not shrink it.
    QByteArray noise(2 * 1048576, Qt::Uninitialized);
    // Fills the 2 MiB as 524288 numbers of four bytes each. The fixed seed gives the same content
    // on each run.
    QRandomGenerator(65).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    writeTestFile(big, noise);
    const QString arrived = daemon.modulePath() + QStringLiteral("/MyMac") + big;
    RsyncStandIn::Run waiting = RsyncStandIn::Run::holding();
    // The held run does no transfer, so it does nothing but wait for the cancel file. The arrived
    // file then does not exist, and its size of 0 also satisfies the check at the end of the
    // round.
    waiting.transfer = false;
    struct Case {
        const char *name;
        RsyncStandIn::Run run;
        QString throttle;
        // What shows the run is under way.
        std::function<bool()> busy;
    };
    const Case cases[] = {
        {"waiting after its work", waiting, QStringLiteral("100"), [] { return true; }},
        // At 1 kB/s the file takes half an hour.
        {"in the middle of a slow transfer", RsyncStandIn::Run::transferring(), QStringLiteral("0.003"),
         [&] { return QFileInfo::exists(arrived); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous round left a 3 in the file, which would cancel this run before it began.
        writeTestFile(cancelFile, "1");
        standIn.script({c.run});
        // Without this, the wait below would be satisfied by the record of the previous round.
        standIn.clearReceived();
        OVRCommandLine line = commandLine(1, false, false, false);
        line.throttleText = c.throttle;
        writeTestFile(line.sourceFile, big.toUtf8());

        QProcess process;
        start(process, line.arguments());
        ASSERT_TRUE(process.waitForStarted());
        ASSERT_TRUE(waitForCondition([&] { return !standIn.received().isEmpty() && c.busy(); }));
        // Shows that the run had not ended by itself, so the exit code below must come from the
        // cancel.
        EXPECT_EQ(process.state(), QProcess::Running);
        writeTestFile(cancelFile, "3");
        ASSERT_TRUE(process.waitForFinished(kEventWaitMs));
        EXPECT_EQ(process.exitCode(), RsyncStandIn::kCancelledExit);
        EXPECT_LT(QFileInfo(arrived).size(), 2 * 1048576);
    }

    // Cancelled before it starts, a run transfers nothing and ends at once.
    QFile::remove(arrived);
    standIn.script({RsyncStandIn::Run::transferring()});
    // The cancel file still holds the 3 written in the last round; that is what cancels this run
    // before it starts.
    const OVRCommandLine line = commandLine(1, false, false, false);
    const Finished finished = run(line.arguments());
    EXPECT_EQ(finished.exitCode, RsyncStandIn::kCancelledExit);
    EXPECT_TRUE(finished.err.isEmpty()) << finished.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(arrived));
}

TEST_F(RsyncStandInTest, AStoppedRunTakesItsRsyncWithIt)
{
    startDaemon();
    const QString big = sourceFolder() + QStringLiteral("/big.bin");
    QByteArray noise(2 * 1048576, Qt::Uninitialized);
    QRandomGenerator(66).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    writeTestFile(big, noise);
    OVRCommandLine line = commandLine(1, false, false, false);
    line.throttleText = QStringLiteral("0.003");
    writeTestFile(line.sourceFile, big.toUtf8());

    QProcess process;
    start(process, line.arguments());
    ASSERT_TRUE(process.waitForStarted());
    const QString children = QStringLiteral("/proc/%1/task/%1/children").arg(process.processId());
    qint64 rsync = 0;
    ASSERT_TRUE(waitForCondition([&] {
        rsync = readBytes(children).trimmed().toLongLong();
        return rsync > 0;
    }));
    // Stopped the way the engine's runner stops a utility that ignores its
    // cancel file.
    process.kill();
    ASSERT_TRUE(process.waitForFinished(kEventWaitMs));
    EXPECT_TRUE(waitForCondition([&] {
        const QByteArray status = readBytes(QStringLiteral("/proc/%1/stat").arg(rsync));
        return status.isEmpty() || status.contains(") Z ");
    }));
}

TEST_F(RsyncStandInTest, DryRunsWriteTheQuotaFilesOfEachEngine)
{
    const QStringList sources = makeSourceFiles();
    // The file names are put together from this stem, the kind and the engine's letter, so engine
    // two's size file ends in SizeB.txt.
    const QString stem = standIn.quotaFolder() + QStringLiteral("/ApplicationFilePathInteractiveBackup");
    standIn.scriptDryRun(2, {3 * 1048576, QStringList{"/x/big.bin", "/x/small.txt"}, QStringList{"/x/changed.txt"}, 0});
    struct Case {
        const char *name;
        int engine;
        QByteArray list;
        QByteArray size;
        QByteArray incList;
    };
    // Engine one has no script, so its size is measured: 100 + 200 + 300 = 600 bytes. Engine two
    // reports the scripted 3 * 1048576 = 3145728 although its source list names the same small
    // files. The source list separates paths with line feeds, the quota files with carriage
    // returns.
    const Case cases[] = {
        {"engine one measures its list", 1, sources.join(QLatin1Char('\r')).toUtf8(), "600", ""},
        {"engine two as scripted", 2, "/x/big.bin\r/x/small.txt", "3145728", "/x/changed.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The command line asks for the tunnel, yet neither tunnel nor daemon is running: a dry
        // run has to succeed without reaching a server.
        const OVRCommandLine line = commandLine(c.engine, false, false, true);
        writeTestFile(line.sourceFile, sources.join(QLatin1Char('\n')).toUtf8());
        const Finished finished = run(line.dryRunArguments(c.engine));
        EXPECT_EQ(finished.exitCode, 0) << finished.err.toStdString();
        const QString letter = c.engine == 1 ? QStringLiteral("A.txt") : QStringLiteral("B.txt");
        EXPECT_EQ(readBytes(stem + QStringLiteral("List") + letter), c.list);
        EXPECT_EQ(readBytes(stem + QStringLiteral("Size") + letter), c.size);
        EXPECT_EQ(readBytes(stem + QStringLiteral("IncList") + letter), c.incList);
    }
    const QList<RsyncStandIn::Received> dryRuns = standIn.received(RsyncStandIn::Kind::DryRun);
    ASSERT_EQ(dryRuns.size(), 2);
    EXPECT_EQ(dryRuns.at(1).engine, 2);
    // Dry runs are recorded under a kind of their own, so tests that count transfers are not
    // thrown off by them.
    EXPECT_TRUE(standIn.received(RsyncStandIn::Kind::Transfer).isEmpty());

    // A link in a quota file's place is not written through.
    const QString elsewhere = env.root() + QStringLiteral("/elsewhere.txt");
    writeTestFile(elsewhere, "keep");
    // The real file has to go first, as QFile::link does not replace an existing one.
    QFile::remove(stem + QStringLiteral("SizeA.txt"));
    ASSERT_TRUE(QFile::link(elsewhere, stem + QStringLiteral("SizeA.txt")));
    const Finished refused = run(commandLine(1, false, false, true).dryRunArguments(1));
    // The run must fail visibly, and the file the link points to must keep its content. Either
    // check alone would miss half of it: a silent skip, or an error reported after the write.
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_EQ(readBytes(elsewhere), QByteArray("keep"));
}

TEST_F(RsyncStandInTest, SearchesAreAnsweredByTheirRemoteFolder)
{
    standIn.answerSearch(QStringLiteral("::halcove/Docs/"), "docs listing\n");
    // Answers are chosen by the remote folder in the search's arguments. The last value is the
    // exit code, so this search delivers its listing and still ends with 3, as a partly failed one
    // would.
    standIn.answerSearch(QStringLiteral("::halcove/Pics/"), "pics listing\n", 3);
    const QString program = RsyncStandIn::executablePath();
    const QStringList search{program, "-n", "-r", "-v", "-t", "--timeout=90", "--port=65368", "--progress",
                             "--block-size=30720"};
    const Finished docs = run(search + QStringList{"Alice@127.0.0.1::halcove/Docs/", "--xml-output"});
    EXPECT_EQ(docs.out, QByteArray("docs listing\n"));
    EXPECT_EQ(docs.exitCode, 0);
    const Finished pics = run(search + QStringList{"Alice@127.0.0.1::halcove/Pics/", "--xml-output"});
    EXPECT_EQ(pics.out, QByteArray("pics listing\n"));
    EXPECT_EQ(pics.exitCode, 3);
    const QList<RsyncStandIn::Received> searches = standIn.received(RsyncStandIn::Kind::Search);
    ASSERT_EQ(searches.size(), 2);
    EXPECT_EQ(searches.first().rsyncPassword, kPassword);
    // Searches take no turn of the scripted transfers.
    EXPECT_TRUE(standIn.received(RsyncStandIn::Kind::Transfer).isEmpty());
}

// The legacy search's owner, as the engine is when it lists a folder.
struct SearchOwner : RSyncSearchControllerDelegateProtocol {
    QStringList names;
    QStringList ends;
    void searchDidStart(RSyncSearchController *) override {}
    void searchDidReceiveDataWithObject(const QVariantList &rows, RSyncSearchController *) override
    {
        // Adds to the names already there, so the result is the same whether the rows come in one
        // call or several.
        for (const QVariant &row : rows)
            names << row.toMap().value(QStringLiteral("FileName")).toString();
    }
    void searchDidFinishSuccessfully(RSyncSearchController *) override { ends << QStringLiteral("finished"); }
    void searchDidFailWithError(const QString &error, RSyncSearchController *) override { ends << error; }
    void searchDidCancel(RSyncSearchController *) override { ends << QStringLiteral("cancelled"); }
};

TEST_F(RsyncStandInTest, AnUnscriptedSearchListsTheRemoteFolderThroughTheRealRsync)
{
    startDaemon();
    writeTestFile(daemon.modulePath() + QStringLiteral("/Docs/letter.txt"), "dear");
    writeTestFile(daemon.modulePath() + QStringLiteral("/Docs/sub/a & \"b\".txt"), "x");
    writeTestFile(daemon.modulePath() + QStringLiteral("/Pics/photo.jpg"), "p");
    // SetUp sets the user name but not the logged one, which the search needs to log in.
    User::sharedUser()->setLoggedUserName(kUser);
    struct Case {
        const char *name;
        QString root;
        QString password;
        QStringList names;
        bool finishes;
    };
    // A root with one leading slash and one with two must give the same names, relative to the
    // searched folder. The ampersand and the quotes have a meaning in XML and have to come back
    // unchanged. The photo in the other folder must not appear.
    const Case cases[] = {
        {"a folder, as the search view names it", QStringLiteral("/Docs/"), kPassword,
         {"letter.txt", "sub/a & \"b\".txt"}, true},
        {"a folder, as the engine names it", QStringLiteral("//Docs/"), kPassword,
         {"letter.txt", "sub/a & \"b\".txt"}, true},
        {"a wrong password", QStringLiteral("/Docs/"), QStringLiteral("wrong"), {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        User::sharedUser()->setLoggedPassword(c.password);
        // Declared before the search, so it is destroyed after it and the delegate pointer stays
        // valid for the search's whole life.
        SearchOwner owner;
        RSyncSearchController search;
        search.setDelegate(&owner);
        search.setExecutorPath(RsyncStandIn::executablePath());
        search.setPathRoot(c.root);
        search.startSearch();
        ASSERT_TRUE(waitForCondition([&] { return !owner.ends.isEmpty(); }));
        QStringList names = owner.names;
        // Sorted because the order in which the listing arrives is not part of the check.
        names.sort();
        EXPECT_EQ(names, c.names);
        // A failed search leaves its error text as the first entry, so any text other than the
        // success word counts as not finished. The names must then be empty as well.
        EXPECT_EQ(owner.ends.first() == QLatin1String("finished"), c.finishes) << owner.ends.first().toStdString();
    }
}

TEST(FixedPortsLock, ASecondHolderWaitsUntilTheFirstLetsGo)
{
    auto first = FixedPortsLock::shared();
    ASSERT_TRUE(first->held()) << first->whyNotHeld();
    // Within the process the holder is shared; anyone else waits.
    EXPECT_EQ(FixedPortsLock::shared(), first);
    // A holder built directly does not join the shared one. It waits for its limit of 300 and
    // gives up while the first still has the lock; the temporary is gone at the end of the line.
    EXPECT_FALSE(FixedPortsLock(300).held());
    // Drops the last reference to the shared holder, which releases the lock. The next holder can
    // then get it within its longer wait.
    first.reset();
    EXPECT_TRUE(FixedPortsLock(kEventWaitMs).held());
}

// An outgoing connection given 43720 as its own port, or still in TIME_WAIT
// there, kept the test's tunnel from binding it. While the lock is held, a
// socket that does not ask for reuse cannot have a fixed port, and a server
// still can.
TEST(FixedPortsLock, KeepsTheFixedPortsFromOtherSocketsButNotFromTheTestsServers)
{
    // Held in a local variable to the end of the test, because the ports are kept from other
    // sockets only as long as the lock exists.
    const auto lock = FixedPortsLock::shared();
    ASSERT_TRUE(lock->held()) << lock->whyNotHeld();
    for (const quint16 port : {quint16(43720), quint16(10900), quint16(65368)}) {
        // As an outgoing connection's port is taken: without SO_REUSEADDR.
        const int outgoing = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(outgoing, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The bind must fail although no server is listening yet, so it is the lock that keeps the
        // port.
        EXPECT_NE(::bind(outgoing, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0) << port;
        ::close(outgoing);
        // On Unix, QTcpServer sets SO_REUSEADDR before it binds, which is the difference from the
        // socket above that lets it have the port.
        QTcpServer server;
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, port)) << port << server.errorString().toStdString();
        QTcpSocket client;
        // A successful listen alone would not show that the server gets the port's connections.
        // The connect shows that the lock's hold on the port does not get in their way.
        client.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(client.waitForConnected(kEventWaitMs)) << port;
    }
}

} // namespace
