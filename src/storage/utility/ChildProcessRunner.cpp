/*
 * Runs one child process at a time and ties whatever happens later to the child it belongs to.
 * newTask discards the old child, resets the exit state and raises the child number; the signal
 * handlers then record how the new child ended before they call ended. Delayed work compares the
 * child number it captured with the current one and does nothing when they differ.
 */
#include "storage/utility/ChildProcessRunner.h"

#include "storage/utility/DiscardChildProcess.h"

#include <QThread>
#include <QTimer>

ChildProcessRunner::ChildProcessRunner(QObject *controllerObject, QObject *parent)
    : QObject(parent)
    , mControllerObject(controllerObject)
    , mControllerIsObject(controllerObject != nullptr)
{
}

ChildProcessRunner::~ChildProcessRunner()
{
    dropTask();
}

void ChildProcessRunner::dropTask()
{
    discardChildProcess(mTask, this);
    mTask = nullptr;
}

QProcess *ChildProcessRunner::newTask(std::function<void(const QString &startFailure)> ended)
{
    dropTask();
    ++mChildNumber;
    mExitStatus = 0;
    mWatch.restart();
    mExit = UtilityRunEnd::Exit();
    // A report the previous child still had to make is dropped with it.
    mEndReportPending = false;
    mTask = new QProcess(this);
    QProcess *task = mTask;
    connect(task, &QProcess::finished, this, [this, task, ended](int exitCode, QProcess::ExitStatus status) {
        mExitStatus = status == QProcess::CrashExit ? -1 : exitCode;
        mExit.crashed = status == QProcess::CrashExit;
        mExit.status = mExitStatus;
        Q_UNUSED(task);
        ended(QString());
    });
    connect(task, &QProcess::errorOccurred, this, [this, task, ended](QProcess::ProcessError error) {
        // A crash also emits finished, which reports it; a failed start does not, so only that
        // case calls ended from here.
        if (error != QProcess::FailedToStart)
            return;
        mExitStatus = -1;
        mExit.ran = false;
        ended(QStringLiteral("Could not start %1: %2\n").arg(task->program(), task->errorString()));
    });
    return task;
}

void ChildProcessRunner::laterForThisChild(int ms, std::function<void()> work)
{
    // If child 3 schedules work and newTask makes child 4 before the timer fires, the numbers
    // differ and the work is dropped.
    QTimer::singleShot(ms, this, [this, child = mChildNumber, work = std::move(work)] {
        if (child == mChildNumber)
            work();
    });
}

void ChildProcessRunner::reportEndLater(int ms, std::function<void()> report)
{
    mEndReportPending = true;
    laterForThisChild(ms, [this, report = std::move(report)] {
        mEndReportPending = false;
        report();
    });
}

void ChildProcessRunner::stopProcess()
{
    // A QProcess may be used only on its own thread, so a call from elsewhere is queued and
    // returns before the kill.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { stopProcess(); }, Qt::QueuedConnection);
        return;
    }
    // A child that is still starting already has its pid: it is killed too,
    // else a stop right after the start would be lost. One that has ended is
    // left alone.
    if (childRunning()) {
        // Set before the kill, so the flag is in place when runEnd judges the exit.
        mExit.stopped = true;
        mTask->kill();
    }
}

void ChildProcessRunner::waitUntilExit()
{
    if (childRunning())
        mTask->waitForFinished(-1);
}

int ChildProcessRunner::terminationStatus() const
{
    return childRunning() ? 0 : mExitStatus;
}
