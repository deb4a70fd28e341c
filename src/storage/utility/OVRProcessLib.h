#pragma once

#include "storage/utility/ChildProcessRunner.h"
#include "storage/utility/UtilityLineDecoder.h"

#include <QProcessEnvironment>
#include <QStringList>

class OVRProcessLibController;

// Runs one transfer process of the legacy backup engine with pipes and feeds
// its output to the controller while it runs: standard output as whole
// lines, standard error as it comes; each stream has its own decoder, so a
// line or character split across reads arrives whole. When the process has
// ended the rest is drained (the last line too) and, a second later, the
// controller hears processFinishedOfEngine. Lives on a thread with an event
// loop.
class OVRProcessLib : public ChildProcessRunner {
    Q_OBJECT
public:
    explicit OVRProcessLib(OVRProcessLibController *controller, QObject *parent = nullptr);
    OVRProcessLib(OVRProcessLibController *controller, const QString &workingDirectory,
                  const QProcessEnvironment &environment, const QStringList &arguments, QObject *parent = nullptr);

    void setEnvironment(const QProcessEnvironment &environment) { mEnvironment = environment; mHasEnvironment = true; }
    void setWorkingDirectory(const QString &folder) { mWorkingDirectory = folder; }
    // Element 0 is the executable.
    void setArguments(const QStringList &arguments) { mArguments = arguments; }
    void setFinishCall(bool call) { mShouldCallFinish = call; }
    // The pause before the finish message, shortened by tests.
    void setFinishDelayMs(int delay) { mFinishDelayMs = delay; }

    void startProcess();
    bool isRunning() const;
    bool IsOperationIsRunning() const { return mIsOperationRunning; }
    void SetIsOperationIsRunning(bool running) { mIsOperationRunning = running; }

private:
    void onStandardOutput();
    void onStandardError();
    void onFinished(const QString &startFailure);
    void cleanup();
    OVRProcessLibController *controller() const;

    OVRProcessLibController *mController = nullptr;
    QString mWorkingDirectory;
    QProcessEnvironment mEnvironment;
    bool mHasEnvironment = false;
    QStringList mArguments;
    bool mTaskDidTerminate = false;
    bool mIsOperationRunning = false;
    bool mShouldCallFinish = false;
    int mFinishDelayMs = 1000;
    UtilityLineDecoder mOutDecoder;
    UtilityLineDecoder mErrDecoder;
};
