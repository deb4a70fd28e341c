#pragma once

#include "storage/utility/ChildProcessRunner.h"
#include "storage/utility/UtilityArgumentFile.h"
#include "storage/utility/UtilityLineDecoder.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>

class OrvaneProcessLibController;

// Runs one utility process whose command line names an output file and an
// error file ("--o=", "--e="), and relays what it writes: the files are read
// from where the last read stopped, once a second, complete output lines go
// to the controller, error text as it comes. After the child ends the runner
// waits a second, reads the rest (the last line too), deletes both files and,
// a second later, tells the controller. Lives on a thread with an event loop
// (the main thread in practice).
class OrvaneProcessLib : public ChildProcessRunner {
    Q_OBJECT
public:
    explicit OrvaneProcessLib(OrvaneProcessLibController *controller, QObject *parent = nullptr);
    OrvaneProcessLib(OrvaneProcessLibController *controller, const QString &workingDirectory,
                     const QProcessEnvironment &environment, const QStringList &arguments, QObject *parent = nullptr);

    void setEnvironment(const QProcessEnvironment &environment) { mEnvironment = environment; mHasEnvironment = true; }
    void setWorkingDirectory(const QString &folder) { mWorkingDirectory = folder; }
    // Element 0 is the executable.
    void setArguments(const QStringList &arguments) { mArguments = arguments; }
    QStringList arguments() const { return mArguments; }
    void setFinishCall(bool call) { mShouldCallFinish = call; }
    void setOutDataText(const QString &path) { mOutDataFilePath = path; }
    void setErrorDataText(const QString &path) { mErrorDataFilePath = path; }
    // The read interval and the two one-second pauses, shortened by tests.
    void setIntervalsMs(int readInterval, int settle);

    void startProcess();
    bool isRunning() const;
    bool IsOperationIsRunning() const { return mIsProcessingStage; }
    void SetIsOperationIsRunning(bool running) { mIsProcessingStage = running; }
    void pause(bool suspend) { Q_UNUSED(suspend); }
    // A read of both files, in slices when they hold much.
    void readData();

private:
    void onFinished(const QString &startFailure);
    void cleanup();
    // One slice of each file; whether a file had more than a slice.
    bool readSlice();
    // The last lines, without their line ends.
    void finishLastReads();
    void readNewBytes(QFile &file, const QString &path, QByteArray *bytes);
    OrvaneProcessLibController *controller() const;

    OrvaneProcessLibController *mController = nullptr;
    QString mWorkingDirectory;
    QProcessEnvironment mEnvironment;
    bool mHasEnvironment = false;
    QStringList mArguments;
    bool mTaskDidTerminate = false;
    bool mIsProcessingStage = false;
    QFile mFileHandle;
    QFile mFileErrorHandle;
    QTimer mDataReadTimer;
    QString mOutDataFilePath;
    QString mErrorDataFilePath;
    bool mShouldCallFinish = false;
    int mSettleMs = 1000;
    UtilityLineDecoder mOutDecoder;
    UtilityLineDecoder mErrDecoder;
    UtilityArgumentFile mArgumentFile;
};
