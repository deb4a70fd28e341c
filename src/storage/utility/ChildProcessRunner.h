#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>

#include "storage/utility/UtilityRunEnd.h"

#include <functional>

// What the engine process runners share: one child process at a time, the
// four size counters their controller keeps across runs, and stopping that
// never signals a child that has already ended (its pid may be reused).
// Lives on a thread with an event loop; stopProcess may be called from any
// thread.
class ChildProcessRunner : public QObject {
    Q_OBJECT
public:
    ~ChildProcessRunner() override;

    void stopProcess();
    void stopProcessForRestore() { stopProcess(); }
    void waitUntilExit();
    // The child's exit status once it has ended (-1 for a crash or a failed
    // start); 0 while it runs.
    int terminationStatus() const;
    // How the last child ended, judged from its end and the lines relayed
    // of it; read once the end has been reported. A child stopped through
    // stopProcess ended as cancelled.
    UtilityRunEnd runEnd() const { return mWatch.judge(mExit, QString()); }
    // How many children this runner has made: a controller tells the child
    // of its current run from one an earlier run left behind.
    quint64 childNumber() const { return mChildNumber; }
    // The child has ended and the report of its end to the controller is
    // still to come: until then what it ran is not done.
    bool endReportPending() const { return mEndReportPending; }

    double cumulativeSizeForSession() const { return mCumulativeSizeForSession; }
    void setCumulativeSizeForSession(double value) { mCumulativeSizeForSession = value; }
    double cumulativeSizeTillPrevSession() const { return mCumulativeSizeTillPrevSession; }
    void setCumulativeSizeTillPrevSession(double value) { mCumulativeSizeTillPrevSession = value; }
    double cumalativeIncrimaentalSkipSize() const { return mCumalativeIncrimaentalSkipSize; }
    void setCumalativeIncrimaentalSkipSize(double value) { mCumalativeIncrimaentalSkipSize = value; }
    double cumulativeIncrimaentalSkipSizeTillPrevSession() const { return mCumulativeIncrimaentalSkipSizeTillPrevSession; }
    void SetCumulativeIncrimaentalSkipSizeTillPrevSession(double value) { mCumulativeIncrimaentalSkipSizeTillPrevSession = value; }

protected:
    // controllerObject: the controller when it is a QObject, so that a
    // controller that is gone is never called.
    ChildProcessRunner(QObject *controllerObject, QObject *parent);

    bool controllerGone() const { return mControllerIsObject && !mControllerObject; }
    bool childRunning() const { return mTask && mTask->state() != QProcess::NotRunning; }
    // Drops the previous child and makes a new one; ended runs once when the
    // child has exited or could not start (then with the reason).
    QProcess *newTask(std::function<void(const QString &startFailure)> ended);
    // Runs work after ms unless another child was made meanwhile: what an
    // ended child still had to do or report never lands on the next one.
    void laterForThisChild(int ms, std::function<void()> work);
    // laterForThisChild for the report of the child's end, with
    // endReportPending() holding until it is made.
    void reportEndLater(int ms, std::function<void()> report);
    // Lines of the child's output and error text, as they are relayed.
    void watchOutput(QStringView lines) { mWatch.readOutput(lines); }
    void watchError(QStringView lines) { mWatch.readError(lines); }
    // The child was refused before it could start.
    void markNotRun() { mExit.ran = false; }

    QProcess *mTask = nullptr;
    int mExitStatus = 0;
    double mCumulativeSizeForSession = 0;

private:
    void dropTask();

    bool mEndReportPending = false;
    UtilityRunEnd::Watch mWatch;
    UtilityRunEnd::Exit mExit;
    QPointer<QObject> mControllerObject;
    bool mControllerIsObject = false;
    quint64 mChildNumber = 0;
    double mCumulativeSizeTillPrevSession = 0;
    double mCumalativeIncrimaentalSkipSize = 0;
    double mCumulativeIncrimaentalSkipSizeTillPrevSession = 0;
};
