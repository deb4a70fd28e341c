#include "engines/OVRBackupManager.h"

#include "engines/OVRBackupRestoreHandlerProtocol.h"
#include "engines/OVRQuotaTrim.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityTunnel.h"
#include "platform/SocketOwner.h"
#include "storage/utility/UtilityArgumentFile.h"
#include "storage/utility/UtilityRunEnd.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// What a start still has to pass, kept while it waits.
enum StartFlags { kRestart = 1, kMeasured = 2, kSameList = 4 };

constexpr quint16 kTunnelPort = 43720;

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

bool isYes(const QString &text)
{
    for (const char *yes : {"YES", "true", "1"})
        if (text.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Polls the tunnel's local port until it accepts or the bound passes. Runs
// on a thread of its own.
bool tunnelAccepts(int boundMs)
{
    const QDeadlineTimer deadline(boundMs);
    do {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress(QHostAddress::LocalHost), kTunnelPort);
        const int step = int(std::clamp<qint64>(deadline.remainingTime(), 1, 250));
        if (socket.waitForConnected(step)) {
            socket.abort();
            return true;
        }
        socket.abort();
        if (!deadline.hasExpired())
            QThread::msleep(std::min<qint64>(50, std::max<qint64>(1, deadline.remainingTime())));
    } while (!deadline.hasExpired());
    return false;
}

// Whoever listens on the tunnel's port gets the utility's stream, and the
// port is fixed: another user's tunnel, or any program that took the port
// first, may hold it. Only this user's own process may; the reason when
// another does. Nobody listening is no refusal: the utility's connection
// then fails as any lost one does.
QString tunnelPortHeldByOther()
{
    QString error;
    bool listens = false;
    const std::optional<uid_t> owner =
        platform::SocketOwner::ofListener(QHostAddress(QHostAddress::LocalHost), kTunnelPort, &error, &listens);
    if (owner ? *owner == ::geteuid() : !listens)
        return QString();
    if (!owner)
        return error;
    const passwd *account = ::getpwuid(*owner);
    return QStringLiteral("the program listening on 127.0.0.1:43720 belongs to another user (%1)")
        .arg(account ? QString::fromLocal8Bit(account->pw_name) : QString::number(*owner));
}

// Creates an empty file where none may be: whatever was at the place,
// a link too, is removed first and nothing may sneak in before the create.
bool createExclusively(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

bool OVRBackupManager::directFallbackAllowed()
{
    return isYes(HCLocalizedString(QStringLiteral("AllowDirectRsyncFallback")));
}

void OVRBackupManager::cleanExecutables()
{
    // A run that left its tunnel for the direct port still stops it.
    if (mTunnelStarted->exchange(false) || mIsSSL)
        HCUtility::terminateStunnel();
}

// --- the tunnel ---

void OVRBackupManager::launchTunnel()
{
    mTunnelState = TunnelState::Waiting;
    mTunnelStarted->store(true);
    const int generation = ++mTunnelGeneration;
    // Not shortened by tests: a tunnel takes the time it takes.
    const int bound = int(ZarnTiming::kTunnelWait * 1000);
    // Launches that are over are joined here; the rest at destruction.
    std::erase_if(mTunnelThreads, [](auto &launch) {
        if (!launch.second->load())
            return false;
        launch.first.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread launch([this, generation, bound, done, started = mTunnelStarted] {
        HCUtility::launchStunnel(User::sharedUser());
        // The run ended while this launch was on its way: its stop may have
        // come before the start, so the tunnel just started is stopped here.
        const bool stillWanted = started->load();
        if (!stillWanted)
            HCUtility::terminateStunnel();
        const bool ready = stillWanted && tunnelAccepts(bound);
        QMetaObject::invokeMethod(
            this, [this, generation, ready] { tunnelSettled(generation, ready); }, Qt::QueuedConnection);
        done->store(true);
    });
    mTunnelThreads.emplace_back(std::move(launch), std::move(done));
}

void OVRBackupManager::tunnelSettled(int generation, bool ready)
{
    if (generation != mTunnelGeneration || !mIsSSL)
        return;
    mTunnelState = ready ? TunnelState::Ready : TunnelState::Failed;
    trace(ready ? QStringLiteral("The tunnel accepts on 127.0.0.1:43720")
                : QStringLiteral("The tunnel does not accept on 127.0.0.1:43720; the engines start anyway"));
    runWaitingStarts();
}

void OVRBackupManager::giveUpTunnel(int failedEngine)
{
    if (!mDirectFallback) {
        // Whoever blocks the tunnel must not get plain transfers: the run
        // keeps to it, with a fresh one, and ends like any lost connection.
        trace(QStringLiteral("Engine %1 failed through the tunnel again: the tunnel is started afresh").arg(failedEngine));
        launchTunnel();
        return;
    }
    trace(QStringLiteral("Engine %1 failed through the tunnel again: this run goes on directly to the server, as "
                         "AllowDirectRsyncFallback allows")
              .arg(failedEngine));
    cleanExecutables();
    mIsSSL = false;
    mTunnelState = TunnelState::Off;
    ++mTunnelGeneration;
    const int other = 3 - failedEngine;
    OVRProcessLib *runner = runnerOf(other);
    if (runner->isRunning()) {
        (other == 1 ? mEngineOneRetryFlag : mEngineTwoRetryFlag) = true;
        runner->stopProcess();
    }
    runWaitingStarts();
}

// --- starts ---

void OVRBackupManager::ZarnfireBackupProcessForEngine(const QStringList &engineAndList)
{
    trace(QStringLiteral("In ZarnfireBackupProcessForEngine"));
    const int engine = engineAndList.value(0).toInt() == 1 ? 1 : 2;
    const QString list = engineAndList.value(1);
    if (isRestore)
        setParentFolder(engine, setRestoreSourceFileContents(list, engine, User::sharedUser()->isZarnUser()));
    else
        setSourceFileContents(list, engine);
    proceedStart(engine, 0, false);
}

void OVRBackupManager::ZarnProcessLoadsharing(OVRProcessLib *runner)
{
    proceedStart(engineNumber(runner), kRestart, false);
}

void OVRBackupManager::retryEngine(int engine)
{
    if (stoppedBeforeStart())
        return;
    (engine == 1 ? mEngineOneRetryFlag : mEngineTwoRetryFlag) = false;
    if (mDelegate)
        mDelegate->operationStartedRetrying(engine);
    // The same list again: measured already, its sizes not carried.
    proceedStart(engine, kRestart | kMeasured | kSameList, false);
}

void OVRBackupManager::proceedStart(int engine, int flags, bool measured)
{
    if (measured)
        flags |= kMeasured;
    mWaitingStarts.remove(engine);
    if (stoppedBeforeStart())
        return;
    if (mPauseState || (mIsSSL && mTunnelState == TunnelState::Waiting)) {
        trace(QStringLiteral("Engine %1 waits to start (%2)")
                  .arg(engine)
                  .arg(mPauseState ? QStringLiteral("paused") : QStringLiteral("tunnel not ready")));
        mWaitingStarts.insert(engine, flags);
        return;
    }
    if (mIsSSL) {
        const QString held = tunnelPortHeldByOther();
        if (!held.isEmpty()) {
            trace(QStringLiteral("Engine %1 is not started, as its tunnel is not this user's own: %2").arg(engine).arg(held));
            endRun(Outcome::Failure,
                   QStringLiteral("Unable to continue the operation. Reason: the secure tunnel on this computer "
                                  "(127.0.0.1:43720) is held by another user's program, so nothing is sent through "
                                  "it. Try later"));
            return;
        }
    }
    if (!isRestore && mQuotaKnown && !(flags & kMeasured) && !User::sharedUser()->isBusinessUser()) {
        measureBackupList(engine, flags);
        return;
    }
    launchEngine(engine, flags);
}

void OVRBackupManager::runWaitingStarts()
{
    const QHash<int, int> waiting = mWaitingStarts;
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it)
        proceedStart(it.key(), it.value(), false);
}

void OVRBackupManager::launchEngine(int engine, int flags)
{
    const bool restart = flags & kRestart;
    OVRProcessLib *runner = runnerOf(engine);
    QFile::remove(mFiles.errorFile(engine));
    if (!QFileInfo::exists(mFiles.sourceFile(engine))) {
        trace(QStringLiteral("ProcessLoadSharingForEngine: %1 source file not exist").arg(engine));
        // That engine's work ends here; its list was not sent.
        ++mFailureCount;
        if (neitherEngineRuns() && (restart || mFilesEnumerationDone))
            cleanUpSection();
        return;
    }
    const QStringList arguments = commandLineFor(engine, restart).arguments();
    if (restart && !(flags & kSameList)) {
        runner->setCumulativeSizeTillPrevSession(runner->cumulativeSizeTillPrevSession() +
                                                 runner->cumulativeSizeForSession());
        runner->setCumulativeSizeForSession(0);
        runner->SetCumulativeIncrimaentalSkipSizeTillPrevSession(runner->cumulativeIncrimaentalSkipSizeTillPrevSession() +
                                                                 runner->cumalativeIncrimaentalSkipSize());
        runner->setCumalativeIncrimaentalSkipSize(0);
    }
    runner->setEnvironment(engineEnvironment());
    runner->setArguments(arguments);
    runner->startProcess();
    trace(restart ? QStringLiteral("In processloadsharing") : QStringLiteral("Exit of ZarnfireBackupProcessForEngine"));
    trace(UtilityArgumentFile::redacted(arguments).join(QLatin1Char(' ')));
    if (!restart)
        restartElapsedTimer();
}

// --- quota ---

QString OVRBackupManager::quotaFile(const char *kind, int engine) const
{
    QString folder = HCLocalizedString(QStringLiteral("RsyncQuotaFilesFolder"));
    if (folder.isEmpty() || folder == QLatin1String("RsyncQuotaFilesFolder"))
        folder = QStringLiteral("/");
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return QStringLiteral("%1ApplicationFilePathInteractiveBackup%2%3.txt")
        .arg(folder, QLatin1String(kind), engine == 1 ? QStringLiteral("A") : QStringLiteral("B"));
}

void OVRBackupManager::measureBackupList(int engine, int flags)
{
    bool created = true;
    for (const char *kind : {"List", "Size", "IncList"})
        created = createExclusively(quotaFile(kind, engine)) && created;
    if (!created || !QFileInfo::exists(mFiles.sourceFile(engine))) {
        if (!created)
            trace(QStringLiteral("The quota files of engine %1 could not be made afresh: the list goes unmeasured").arg(engine));
        proceedStart(engine, flags, true);
        return;
    }
    const QStringList arguments = commandLineFor(engine, false).dryRunArguments(engine);
    auto *process = new QProcess;
    mDryRun[engine - 1].reset(process);
    process->setProcessEnvironment(engineEnvironment());
    process->setProgram(arguments.first());
    process->setArguments(arguments.mid(1));
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    const auto ended = [this, engine, flags, process] {
        if (mDryRun[engine - 1].get() != process)
            return;
        mDryRun[engine - 1].release()->deleteLater();
        if (stoppedBeforeStart())
            return;
        // A dry run that did not end soundly measured part of the list at
        // best: the list goes unmeasured rather than trimmed by that part.
        UtilityRunEnd::Exit exit;
        exit.ran = process->error() != QProcess::FailedToStart;
        exit.crashed = process->exitStatus() == QProcess::CrashExit;
        exit.status = process->exitCode();
        const UtilityRunEnd end = UtilityRunEnd::Watch().judge(exit, QString());
        if (end.isSound())
            trimToQuota(engine);
        else
            trace(QStringLiteral("The dry run of engine %1 ended: %2; the list goes unmeasured")
                      .arg(engine)
                      .arg(end.kindText()));
        proceedStart(engine, flags, true);
    };
    connect(process, &QProcess::finished, this, ended);
    connect(process, &QProcess::errorOccurred, this, [ended](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            ended();
    });
    process->start();
}

void OVRBackupManager::trimToQuota(int engine)
{
    const auto size = OVRQuotaTrim::readMegabytes(quotaFile("Size", engine));
    const auto incList = OVRQuotaTrim::readEntries(quotaFile("IncList", engine));
    const auto list = OVRQuotaTrim::readEntries(quotaFile("List", engine));
    if (!incList || !list) {
        trace(QStringLiteral("The quota files of engine %1 are not plain files: the list goes unmeasured").arg(engine));
        return;
    }
    const OVRQuotaTrim::Result result =
        OVRQuotaTrim::apply(mTotalAvailableQuota, size, *incList, *list, &OVRQuotaTrim::wholeMegabytesOf);
    mTotalAvailableQuota = result.available;
    if (result.trimmedList)
        writeFile(mFiles.sourceFile(engine), result.trimmedList->join(QLatin1Char('\n')));
    if (result.filesDropped) {
        trace(QStringLiteral("Engine %1's list was trimmed to the available quota").arg(engine));
        mZarnQuotaExceeded = true;
    }
}
