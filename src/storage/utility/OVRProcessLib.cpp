/*
 * Runs a child process and passes its output to a controller as the output arrives. startProcess()
 * resets the per-run state and connects both streams, whose bytes go through a decoder each before
 * the controller sees them. The end of the run, or a failed start, arrives in onFinished(), which
 * lets cleanup() run once per start: it drains the streams, flushes the decoders and then
 * schedules the end notice.
 */
#include "storage/utility/OVRProcessLib.h"

#include "storage/utility/OVRProcessLibController.h"

OVRProcessLib::OVRProcessLib(OVRProcessLibController *controller, QObject *parent)
    : ChildProcessRunner(dynamic_cast<QObject *>(controller), parent)
    , mController(controller)
{
}

OVRProcessLib::OVRProcessLib(OVRProcessLibController *controller, const QString &workingDirectory,
                             const QProcessEnvironment &environment, const QStringList &arguments, QObject *parent)
    : OVRProcessLib(controller, parent)
{
    mWorkingDirectory = workingDirectory;
    setEnvironment(environment);
    mArguments = arguments;
}

OVRProcessLibController *OVRProcessLib::controller() const
{
    return controllerGone() ? nullptr : mController;
}

void OVRProcessLib::startProcess()
{
    mIsOperationRunning = true;
    mShouldCallFinish = true;
    mTaskDidTerminate = false;
    mCumulativeSizeForSession = 0;
    // New decoders, so that text held back from an earlier run cannot run into this one's first
    // line.
    mOutDecoder = UtilityLineDecoder();
    mErrDecoder = UtilityLineDecoder();
    QProcess *task = newTask([this](const QString &startFailure) { onFinished(startFailure); });
    if (!mWorkingDirectory.isEmpty())
        task->setWorkingDirectory(mWorkingDirectory);
    if (mHasEnvironment)
        task->setProcessEnvironment(mEnvironment);
    connect(task, &QProcess::readyReadStandardOutput, this, &OVRProcessLib::onStandardOutput);
    connect(task, &QProcess::readyReadStandardError, this, &OVRProcessLib::onStandardError);
    // The first argument is the program: {"tool", "-a", "b"} starts tool with -a and b. An empty
    // list gives an empty program name, not an out-of-range access.
    task->start(mArguments.value(0), mArguments.mid(1));
}

void OVRProcessLib::onStandardOutput()
{
    const QString lines = mOutDecoder.decode(mTask->readAllStandardOutput());
    if (lines.isEmpty())
        return;
    watchOutput(lines);
    if (OVRProcessLibController *owner = controller())
        owner->updateProgressOfEngine(lines, this);
}

void OVRProcessLib::onStandardError()
{
    const QString text = mErrDecoder.decode(mTask->readAllStandardError());
    if (text.isEmpty())
        return;
    watchError(text);
    if (OVRProcessLibController *owner = controller())
        owner->getErrorOfEngine(text, this);
}

void OVRProcessLib::onFinished(const QString &startFailure)
{
    // Only the first end reported after a start counts; startProcess() clears the flag.
    if (mTaskDidTerminate)
        return;
    mTaskDidTerminate = true;
    if (!startFailure.isEmpty()) {
        if (OVRProcessLibController *owner = controller())
            owner->getErrorOfEngine(startFailure, this);
    }
    cleanup();
}

void OVRProcessLib::cleanup()
{
    // Read what is left before flushing, or the held tail would be reported ahead of the bytes
    // that complete it.
    onStandardOutput();
    onStandardError();
    OVRProcessLibController *owner = controller();
    // A last line without its line end is still a line.
    const QString outputTail = mOutDecoder.flush();
    watchOutput(outputTail);
    // A leftover "abc" reaches the controller as "abc\n"; the error tail below is passed on
    // unchanged.
    if (!outputTail.isEmpty() && owner)
        owner->updateProgressOfEngine(outputTail + QLatin1Char('\n'), this);
    const QString errorTail = mErrDecoder.flush();
    watchError(errorTail);
    if (!errorTail.isEmpty() && owner)
        owner->getErrorOfEngine(errorTail, this);
    if (mShouldCallFinish) {
        // The controller is looked up again when the notice runs, since it may be gone by then.
        reportEndLater(mFinishDelayMs, [this] {
            if (OVRProcessLibController *later = controller())
                later->processFinishedOfEngine(this);
        });
    }
    mIsOperationRunning = false;
    mArguments.clear();
    mWorkingDirectory.clear();
}

bool OVRProcessLib::isRunning() const
{
    return childRunning();
}
