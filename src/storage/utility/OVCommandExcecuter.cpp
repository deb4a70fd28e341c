#include "storage/utility/OVCommandExcecuter.h"

#include "storage/utility/DiscardChildProcess.h"
#include "storage/utility/OVCommandDelegate.h"

#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/config/User.h"
#include "platform/AtomicFile.h"
#include "platform/WorkerThreads.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <csignal>

namespace {

const QString kLookupFailure = QStringLiteral("ovzarn: getaddrinfo");
const QString kFallbackPort = QStringLiteral("--port=4437");
// Written into the error text when the utility dies without being stopped,
// so that no owner takes an empty error text for success.
const QString kCrashText = QStringLiteral("Transfer utility terminated abnormally\n");
const int kPollMs = 20;
// No reason from the system here: an owner must not take "No such file or
// directory" for the utility's answer.
const QString kChunkWriteFailureText = QStringLiteral("Could not write the transfer utility's output into %1\n");

// The runners whose synchronous child runs now. A program whose end gives
// up waiting for its workers stops these children: a worker blocked on one
// would otherwise outlive the program's teardown.
struct SynchronousRuns {
    QMutex lock;
    QSet<OVCommandExcecuter *> runners;
};

SynchronousRuns &synchronousRuns()
{
    // Never destroyed: a worker may end its run after the statics have gone.
    static SynchronousRuns *const runs = [] {
        platform::WorkerThreads::addGiveUpHook([] { return OVCommandExcecuter::stopSynchronousRuns() > 0; });
        return new SynchronousRuns;
    }();
    return *runs;
}

// Holds the runner in the list while its child runs.
class SynchronousRun {
public:
    explicit SynchronousRun(OVCommandExcecuter *runner) : mRunner(runner)
    {
        SynchronousRuns &runs = synchronousRuns();
        QMutexLocker locker(&runs.lock);
        runs.runners.insert(mRunner);
    }
    ~SynchronousRun()
    {
        SynchronousRuns &runs = synchronousRuns();
        QMutexLocker locker(&runs.lock);
        runs.runners.remove(mRunner);
    }
    SynchronousRun(const SynchronousRun &) = delete;
    SynchronousRun &operator=(const SynchronousRun &) = delete;

private:
    OVCommandExcecuter *mRunner;
};

} // namespace

int OVCommandExcecuter::stopSynchronousRuns()
{
    SynchronousRuns &runs = synchronousRuns();
    // Held while stopping: a run cannot end, and its runner go, meanwhile.
    QMutexLocker locker(&runs.lock);
    for (OVCommandExcecuter *runner : std::as_const(runs.runners))
        runner->stopProcess();
    return int(runs.runners.size());
}

OVCommandExcecuter::OVCommandExcecuter(QObject *parent)
    : QObject(parent)
    , mCommandString(QLatin1String(""))
    , mPasswordStr(QLatin1String(""))
    , mOutStr(QLatin1String(""))
    , mErrorStr(QLatin1String(""))
{
}

OVCommandExcecuter::~OVCommandExcecuter()
{
    discardChildProcess(mTask, this);
    mTask = nullptr;
    removeArgumentFiles();
}

void OVCommandExcecuter::setDelegate(OVCommandDelegate *delegate)
{
    mIdCmdDelegate = delegate;
    QObject *object = dynamic_cast<QObject *>(delegate);
    mDelegateObject = object;
    mDelegateIsObject = object != nullptr;
}

OVCommandDelegate *OVCommandExcecuter::delegate() const
{
    if (mDelegateIsObject && !mDelegateObject)
        return nullptr;
    return mIdCmdDelegate;
}

void OVCommandExcecuter::setListingPath(const QString &path)
{
    if (!path.isNull())
        mListingFolderPath = path;
}

bool OVCommandExcecuter::isNetworkError(const QString &errorText)
{
    static const QString texts[] = {
        QStringLiteral("Network is unreachable"), QStringLiteral("io timeout after"),
        QStringLiteral("Operation timed out"), QStringLiteral("Network is down"), kLookupFailure,
    };
    for (const QString &text : texts) {
        if (HCUtility::isStringContainsKeyStringCaseInsesitive(errorText, text))
            return true;
    }
    return false;
}

QString OVCommandExcecuter::defaultUserAtServerValue()
{
    return User::sharedUser()->ZarnServerIP();
}

int OVCommandExcecuter::getIndexOfArgVal(bool port) const
{
    const QString needle = port ? User::sharedUser()->Port() : defaultUserAtServerValue();
    if (needle.isEmpty())
        return -1;
    for (qsizetype i = 0; i < mCommandArguments.size(); ++i) {
        if (mCommandArguments.at(i).contains(needle))
            return int(i);
    }
    return -1;
}

QStringList OVCommandExcecuter::argumentsForRetry(const QStringList &arguments, bool isUtf8, const QString &errorText)
{
    QStringList list = arguments;
    // The builder puts the remote address ("user@server::home/") last and the port just
    // before it; the argument-file form adds the file's path after them.
    const qsizetype remoteIndex = list.size() - (isUtf8 ? 2 : 1);
    const qsizetype portIndex = remoteIndex - 1;
    User *user = User::sharedUser();

    if (HCUtility::isStringContainsKeyStringCaseInsesitive(errorText, kLookupFailure)) {
        const QString server = user->ZarnServerIP();
        const QString address = user->serverIP();
        if (server.isEmpty() || address.isEmpty())
            return list;
        qsizetype index = -1;
        if (remoteIndex >= 0 && list.at(remoteIndex).contains(server)) {
            index = remoteIndex;
        } else {
            for (qsizetype i = 0; i < list.size() && index < 0; ++i) {
                if (list.at(i).contains(server))
                    index = i;
            }
        }
        if (index >= 0)
            list[index].replace(server, address);
        return list;
    }

    const QString port = user->Port();
    if (portIndex >= 0 && list.at(portIndex) == port && !port.isEmpty()) {
        list[portIndex] = kFallbackPort;
    } else if (portIndex >= 0 && list.at(portIndex) == kFallbackPort) {
        return list;
    } else if (!port.isEmpty()) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).contains(port)) {
                list[i] = kFallbackPort;
                break;
            }
        }
    }
    return list;
}

bool OVCommandExcecuter::prepareLaunch(QString *program, QStringList *arguments, QString *error)
{
    *program = mCommandString;
    if (mIsUtf8CommandArg) {
        if (mCommandArguments.isEmpty()) {
            *error = QStringLiteral("No argument file given for the transfer utility");
            return false;
        }
        mOwnerArgumentFile = mCommandArguments.last();
        if (!UtilityArgumentFile::write(mOwnerArgumentFile, mCommandArguments.mid(0, mCommandArguments.size() - 1), error))
            return false;
        *arguments = QStringList{mCommandString, UtilityArgumentFile::optionFor(mOwnerArgumentFile)};
        return true;
    }
    if (UtilityArgumentFile::carriesSecrets(mCommandArguments)) {
        const QString path = mArgumentFile.writeOwned(mCommandArguments, error);
        if (path.isNull())
            return false;
        *arguments = QStringList{mCommandString, UtilityArgumentFile::optionFor(path)};
        return true;
    }
    *arguments = mCommandArguments;
    return true;
}

void OVCommandExcecuter::removeArgumentFiles()
{
    mArgumentFile.remove();
    if (!mOwnerArgumentFile.isEmpty())
        QFile::remove(mOwnerArgumentFile);
    mOwnerArgumentFile.clear();
}

bool OVCommandExcecuter::isRunning() const
{
    return mRunning.load();
}

bool OVCommandExcecuter::isStop(int signal)
{
    return Signal(signal) == Signal::Stop || Signal(signal) == Signal::Terminate;
}

void OVCommandExcecuter::signalChild(Signal signal)
{
    // Nothing to ask of a run that has ended, and nothing may be left over
    // for the next one.
    if (!isRunning())
        return;
    if (isStop(int(signal))) {
        mStopped.store(true);
        mPendingSignal.store(int(signal));
    } else {
        // A pause or resume never replaces a stop that waits.
        int pending = mPendingSignal.load();
        while (!isStop(pending) && !mPendingSignal.compare_exchange_weak(pending, int(signal))) {
        }
    }
    // The thread that runs the child applies it: at once when that is this
    // thread, else at its next turn (a synchronous run polls for it).
    if (QThread::currentThread() == mRunThread.load())
        applyPendingSignal();
    else
        QMetaObject::invokeMethod(this, [this] { applyPendingSignal(); }, Qt::QueuedConnection);
}

void OVCommandExcecuter::applyPendingSignal()
{
    if (mRunThread.load() != QThread::currentThread())
        return;
    QProcess *process = mActiveProcess;
    if (!process)
        return;
    int pending = mPendingSignal.load();
    for (;;) {
        // A child that has ended may already have been reaped; its pid could
        // name another process by now. One that is starting has its pid: a
        // stop reaches it at once, a pause waits until it runs (stopped
        // before its program is loaded, it would never report started).
        const QProcess::ProcessState state = process->state();
        if (pending == int(Signal::None) || state == QProcess::NotRunning || process->processId() <= 0)
            return;
        if (state == QProcess::Starting && !isStop(pending))
            return;
        if (mPendingSignal.compare_exchange_weak(pending, int(Signal::None)))
            break;
    }
    const Signal signal = Signal(pending);
    const pid_t pid = pid_t(process->processId());
    switch (signal) {
    case Signal::Stop:
        ::kill(pid, SIGCONT);
        process->kill();
        break;
    case Signal::Terminate:
        ::kill(pid, SIGCONT);
        process->terminate();
        break;
    case Signal::Suspend:
        ::kill(pid, SIGSTOP);
        break;
    case Signal::Resume:
        ::kill(pid, SIGCONT);
        break;
    case Signal::None:
        break;
    }
}

void OVCommandExcecuter::stopProcess()
{
    signalChild(Signal::Stop);
}

void OVCommandExcecuter::stopProcessForRestore()
{
    signalChild(Signal::Terminate);
}

void OVCommandExcecuter::pause(bool suspend)
{
    signalChild(suspend && isRunning() ? Signal::Suspend : Signal::Resume);
}

void OVCommandExcecuter::beginRun()
{
    mStopped.store(false);
    mPendingSignal.store(int(Signal::None));
    mRunThread.store(QThread::currentThread());
    mRunning.store(true);
}

QString OVCommandExcecuter::syncRun(QString *errorText, qint32 *processId, bool discardOutput, bool *started)
{
    QString program;
    QStringList arguments;
    QString refusal;
    *started = false;
    mDidCrash = false;
    mDidFail = false;
    mExitCode = -1;
    mWatch.restart();
    if (!prepareLaunch(&program, &arguments, &refusal)) {
        mDidFail = true;
        *errorText = refusal;
        judgeEnd(false, refusal);
        return QString();
    }
    const SynchronousRun listed(this);
    QProcess process;
    if (discardOutput) {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    }
    if (mHasEnvironment)
        process.setProcessEnvironment(mEnvironment);
    process.start(program, arguments);
    mActiveProcess = &process;
    emit childLaunched(qint32(process.processId()));
    if (!process.waitForStarted(-1)) {
        mActiveProcess = nullptr;
        mDidFail = true;
        *errorText = QStringLiteral("Could not start the transfer utility: %1\n").arg(process.errorString());
        judgeEnd(false, *errorText);
        return QString();
    }
    *started = true;
    mProcessId.store(qint32(process.processId()));
    if (processId)
        *processId = qint32(process.processId());

    UtilityLineDecoder outDecoder;
    UtilityLineDecoder errDecoder;
    QString output;
    QString error;
    auto takeOutput = [&](const QString &text) {
        if (text.isEmpty())
            return;
        output += text;
        mWatch.readOutput(text);
        if (mShowProgress) {
            if (OVCommandDelegate *owner = delegate())
                owner->updateProgressOfEngine(text, this);
        }
    };
    auto takeError = [&](const QString &text) {
        error += text;
        mWatch.readError(text);
    };
    auto readStreams = [&] {
        if (discardOutput)
            return;
        takeOutput(outDecoder.decode(process.readAllStandardOutput()));
        takeError(errDecoder.decode(process.readAllStandardError()));
    };
    for (;;) {
        // A stop or pause asked for while the child was starting comes first.
        applyPendingSignal();
        const bool finished = process.waitForFinished(kPollMs);
        readStreams();
        if (finished || process.state() == QProcess::NotRunning)
            break;
    }
    readStreams();
    takeOutput(outDecoder.flush());
    takeError(errDecoder.flush());
    mActiveProcess = nullptr;
    if (process.exitStatus() == QProcess::NormalExit)
        mExitCode = process.exitCode();
    if (process.exitStatus() == QProcess::CrashExit && !mStopped.load()) {
        mDidCrash = true;
        mDidFail = true;
        error += kCrashText;
    }
    judgeEnd(true, error);
    *errorText = error;
    return output;
}

QString OVCommandExcecuter::excecuteWithProcessID(QString *error, qint32 *processId)
{
    return excecuteWithProcessIDIsRetry(error, processId, false);
}

QString OVCommandExcecuter::excecuteWithProcessIDIsRetry(QString *error, qint32 *processId, bool isRetry)
{
    if (!isRetry)
        mRetryCount = 0;
    // Running from here on, reruns included, so that a stop from another
    // thread is never dropped while a child starts or between two runs.
    beginRun();
    QString output;
    for (;;) {
        QString errorText;
        bool started = false;
        output = syncRun(&errorText, processId, false, &started);
        if (errorText.isEmpty())
            break;
        if (error)
            *error = errorText;
        // A crash is not a network failure, whatever it printed before.
        if (!started || mStopped.load() || mDidCrash || !isNetworkError(errorText) || mRetryCount >= kMaxRetries)
            break;
        ++mRetryCount;
        mCommandArguments = argumentsForRetry(mCommandArguments, mIsUtf8CommandArg, errorText);
        if (error)
            *error = QString();
    }
    removeArgumentFiles();
    mRunning.store(false);
    return output;
}

void OVCommandExcecuter::executeThumbnailBackup(QString *error)
{
    QString errorText;
    bool started = false;
    beginRun();
    syncRun(&errorText, nullptr, true, &started);
    removeArgumentFiles();
    mRunning.store(false);
    OVCommandDelegate *owner = delegate();
    const QString errorPath = owner ? owner->errorFilePath() : QString();
    const QString outPath = owner ? owner->outFilePath() : QString();
    QString fileText;
    if (!errorPath.isEmpty()) {
        QFile file(errorPath);
        if (file.open(QIODevice::ReadOnly))
            fileText = QString::fromUtf8(file.readAll());
    }
    // A launch failure or a crash has no error file to tell it.
    if (!started || mDidCrash)
        fileText += errorText;
    // The streams were not read: the error file is the run's error text.
    mWatch.readError(fileText);
    judgeEnd(started, fileText);
    if (error)
        *error = fileText.isEmpty() ? QString() : fileText;
    HCUtility::removeFile(errorPath);
    HCUtility::removeFile(outPath);
}

void OVCommandExcecuter::performAsynchronousExecutionForWriteOutPutAt(int type, const QString &outputFolder)
{
    performAsynchronousExecutionForWriteOutPutAtIsRetry(type, outputFolder, false);
}

void OVCommandExcecuter::performAsynchronousExecutionForWriteOutPutAtIsRetry(int type, const QString &outputFolder,
                                                                             bool isRetry)
{
    mExecuterType = type;
    // A rerun keeps what was asked of the run meanwhile (a stop, a pause).
    if (!isRetry) {
        mRetryCount = 0;
        setListingPath(outputFolder);
        beginRun();
    }
    mOutputCount = 0;
    mOutStr = QLatin1String("");
    mErrorStr = QLatin1String("");
    mDidCrash = false;
    mDidFail = false;
    mChunkWriteFailed = false;
    mFinishing = false;
    mExitCode = -1;
    mOutDecoder = UtilityLineDecoder();
    mErrDecoder = UtilityLineDecoder();
    mWatch.restart();

    mActiveProcess = nullptr;
    discardChildProcess(mTask, this);
    mTask = nullptr;

    QString program;
    QStringList arguments;
    QString refusal;
    if (!prepareLaunch(&program, &arguments, &refusal)) {
        mDidFail = true;
        mErrorStr = refusal;
        // The owner still hears the end once, after this call returns.
        QMetaObject::invokeMethod(this, [this] { finishRun(); }, Qt::QueuedConnection);
        return;
    }
    mTask = new QProcess(this);
    connect(mTask, &QProcess::readyReadStandardOutput, this, &OVCommandExcecuter::onStandardOutput);
    connect(mTask, &QProcess::readyReadStandardError, this, &OVCommandExcecuter::onStandardError);
    connect(mTask, &QProcess::finished, this, &OVCommandExcecuter::onFinished);
    connect(mTask, &QProcess::errorOccurred, this, [this](QProcess::ProcessError processError) {
        if (processError == QProcess::FailedToStart)
            onStartFailed();
    });
    connect(mTask, &QProcess::started, this, [this] {
        mProcessId.store(qint32(mTask->processId()));
        applyPendingSignal();
    });
    if (mHasEnvironment)
        mTask->setProcessEnvironment(mEnvironment);
    mActiveProcess = mTask;
    mTask->start(program, arguments);
    mProcessId.store(qint32(mTask->processId()));
    emit childLaunched(mProcessId.load());
    // Asked for from another thread before the launch, or during a rerun's
    // pause between two runs.
    applyPendingSignal();
}

void OVCommandExcecuter::appendOutput(const QString &text)
{
    if (text.isEmpty())
        return;
    mOutStr += text;
    mWatch.readOutput(text);
    ++mOutputCount;
    if ((mExecuterType == Delete || mExecuterType == Search) && !mChunkWriteFailed && mOutStr.size() >= kChunkFileThreshold)
        wrireOutStrIntoFile();
}

void OVCommandExcecuter::onStandardOutput()
{
    if (mTask)
        appendOutput(mOutDecoder.decode(mTask->readAllStandardOutput()));
}

void OVCommandExcecuter::onStandardError()
{
    if (!mTask)
        return;
    const QString text = mErrDecoder.decode(mTask->readAllStandardError());
    if (!text.isEmpty()) {
        mErrorStr += text;
        mWatch.readError(text);
        ++mOutputCount;
    }
}

void OVCommandExcecuter::onStartFailed()
{
    if (mFinishing)
        return;
    mFinishing = true;
    mErrorStr += QStringLiteral("Could not start the transfer utility: %1\n").arg(mTask ? mTask->errorString() : QString());
    mDidFail = true;
    mActiveProcess = nullptr;
    finishRun();
}

void OVCommandExcecuter::onFinished()
{
    if (mFinishing)
        return;
    mFinishing = true;
    cleanup();
    if (mRetryCount < kMaxRetries && !mStopped.load() && !mDidFail && isNetworkError(mErrorStr)) {
        ++mRetryCount;
        mCommandArguments = argumentsForRetry(mCommandArguments, mIsUtf8CommandArg, mErrorStr);
        performAsynchronousExecutionForWriteOutPutAtIsRetry(mExecuterType, mListingFolderPath, true);
        return;
    }
    finishRun();
}

void OVCommandExcecuter::cleanup()
{
    mActiveProcess = nullptr;
    appendOutput(mOutDecoder.decode(mTask->readAllStandardOutput()));
    appendOutput(mOutDecoder.flush());
    QString errorTail = mErrDecoder.decode(mTask->readAllStandardError());
    errorTail += mErrDecoder.flush();
    mErrorStr += errorTail;
    mWatch.readError(errorTail);
    if (mTask->exitStatus() == QProcess::NormalExit)
        mExitCode = mTask->exitCode();
    if (mTask->exitStatus() == QProcess::CrashExit && !mStopped.load()) {
        mDidCrash = true;
        mDidFail = true;
        mErrorStr += kCrashText;
    }
}

void OVCommandExcecuter::judgeEnd(bool started, const QString &errorText)
{
    UtilityRunEnd::Exit exit;
    // A crash is the child's; any other failure on this side means the run
    // did not happen, or its output was not kept.
    exit.ran = started && !(mDidFail && !mDidCrash);
    exit.stopped = mStopped.load();
    exit.crashed = mDidCrash;
    exit.status = mExitCode;
    mRunEnd = mWatch.judge(exit, errorText);
}

void OVCommandExcecuter::finishRun()
{
    judgeEnd(true, mErrorStr);
    removeArgumentFiles();
    mRunning.store(false);
    if (OVCommandDelegate *owner = delegate())
        owner->zarnTaskFinished(this);
}

void OVCommandExcecuter::wrireOutStrIntoFile()
{
    QStringList lines = mOutStr.split(QLatin1Char('\n'));
    QString last = lines.takeLast();
    if (last.endsWith(QLatin1String("/>")))
        last += QLatin1Char('\n');
    if (lines.isEmpty()) {
        mOutStr = last;
        return;
    }

    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss-SSS"));
    // Two chunks within one millisecond must not overwrite each other; the
    // suffix keeps the name order equal to the write order.
    QString path = QDir(mListingFolderPath).filePath(stamp);
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = QDir(mListingFolderPath).filePath(stamp + QStringLiteral("-%1").arg(n, 4, 10, QLatin1Char('0')));
    if (!QDir().mkpath(mListingFolderPath) || !platform::AtomicFile::write(path, lines.join(QLatin1Char('\n')).toUtf8())) {
        // The lines stay here, and so does the rest of the output; the run
        // ends as a failure that says so.
        mChunkWriteFailed = true;
        mDidFail = true;
        mErrorStr += kChunkWriteFailureText.arg(QDir::toNativeSeparators(mListingFolderPath));
        ++mOutputCount;
        return;
    }
    mOutStr = last;
    if (OVCommandDelegate *owner = delegate())
        owner->readOutPut(this);
}
