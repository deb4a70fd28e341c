#pragma once

#include "storage/utility/UtilityArgumentFile.h"
#include "storage/utility/UtilityLineDecoder.h"
#include "storage/utility/UtilityRunEnd.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <atomic>

class OVCommandDelegate;
class QThread;

// Runs one transfer-utility command as a child process (argument vector,
// never a shell) and hands its output back.
//
// - Synchronous run: the caller's thread waits; standard output is the
//   result, standard error and the pid come back through out-parameters.
// - Asynchronous run: output collects in outStr()/errorStr() on the runner's
//   own thread, which starts it and runs an event loop; delete and search runs (modes
//   1 and 2) cut standard output into chunk files in the listing folder; the
//   delegate hears zarnTaskFinished() exactly once at the end.
// - File-reporting run: the utility writes the files its command line names;
//   the runner waits and returns the error file's text.
//
// Network failures are rerun up to three times with an adapted list. A list
// that carries the password, the key or proxy credentials is always passed
// through an argument file ("--utf8-cmd=") in the private temporary folder,
// rewritten before every rerun and removed when the run ends.
class OVCommandExcecuter : public QObject {
    Q_OBJECT
public:
    enum ExecuterType { General = 0, Delete = 1, Search = 2, Rename = 3, FolderListing = 5, FileInformation = 6 };
    static constexpr int kMaxRetries = 3;
    static constexpr int kChunkFileThreshold = 51200;

    explicit OVCommandExcecuter(QObject *parent = nullptr);
    ~OVCommandExcecuter() override;

    void setCommandString(const QString &path) { mCommandString = path; }
    QString commandString() const { return mCommandString; }
    void setCommandArguments(const QStringList &arguments) { mCommandArguments = arguments; }
    QStringList commandArguments() const { return mCommandArguments; }
    // The last argument is then the path of the argument file; the runner
    // (re)writes it with the other arguments before every launch.
    void setIsUtf8Commnd(bool isUtf8) { mIsUtf8CommandArg = isUtf8; }
    // Not owned; a QObject delegate that is destroyed is never called.
    void setDelegate(OVCommandDelegate *delegate);
    void setPassword(const QString &password) { mPasswordStr = password; }
    // The environment of the child, instead of this process's own (a secret
    // for the child alone goes here).
    void setProcessEnvironment(const QProcessEnvironment &environment)
    {
        mEnvironment = environment;
        mHasEnvironment = true;
    }
    QString password() const { return mPasswordStr; }
    void shouldShowprogress(bool show) { mShowProgress = show; }
    // A null path keeps the previous folder.
    void setListingPath(const QString &path);
    QString listingPath() const { return mListingFolderPath; }

    QString excecuteWithProcessID(QString *error, qint32 *processId);
    QString excecuteWithProcessIDIsRetry(QString *error, qint32 *processId, bool isRetry);

    void performAsynchronousExecutionForWriteOutPutAt(int type, const QString &outputFolder);
    void performAsynchronousExecutionForWriteOutPutAtIsRetry(int type, const QString &outputFolder, bool isRetry);

    void executeThumbnailBackup(QString *error);

    QString outStr() const { return mOutStr; }
    QString errorStr() const { return mErrorStr; }
    int retryCount() const { return mRetryCount; }
    qint32 processId() const { return mProcessId.load(); }
    // The last run ended by a crash (not by stopProcess).
    bool didCrash() const { return mDidCrash; }
    // The last run failed on this side, whatever the utility printed: it
    // was refused or could not start, it crashed, or its output could not be
    // written into the chunk files (then the lines not written stay in
    // outStr()). errorStr() says which.
    bool didFail() const { return mDidFail; }
    // The exit code of the last run's child; -1 when it did not exit by
    // itself (a crash, a stop, no start).
    int exitCode() const { return mExitCode; }
    // How the last run ended, judged once for every owner: read it before
    // anything the output says (see UtilityRunEnd). Set before the owner
    // hears zarnTaskFinished, and when a synchronous run returns.
    const UtilityRunEnd &runEnd() const { return mRunEnd; }

    // From the start call until the run's end, reruns included.
    bool isRunning() const;
    // Kills the child; safe from any thread. A stop that comes while the
    // child is still starting takes effect too, and it is never undone by a
    // later pause or resume. Nothing is signalled once the run has ended,
    // since the child's pid may belong to another process by then.
    void stopProcess();
    void stopProcessForRestore();
    // YES suspends the running child, NO resumes it; asked for while the
    // child is starting, it is applied as soon as the child runs.
    void pause(bool suspend);

signals:
    // Right after a child is launched, while it may still be starting
    // (emitted on the thread that runs it).
    void childLaunched(qint32 processId);

public:

    // Stops the child of every synchronous run now running, from any
    // thread; how many there were.
    static int stopSynchronousRuns();

    static bool isNetworkError(const QString &errorText);
    static QString defaultUserAtServerValue();
    int getIndexOfArgVal(bool port) const;
    // The list after a network failure: the server name replaced by its
    // address after a failed name lookup, else the port moved to 4437.
    static QStringList argumentsForRetry(const QStringList &arguments, bool isUtf8, const QString &errorText);

private:
    enum class Signal { None, Stop, Terminate, Suspend, Resume };

    bool prepareLaunch(QString *program, QStringList *arguments, QString *error);
    void beginRun();
    void finishRun();
    // The verdict of the child that just ended.
    void judgeEnd(bool started, const QString &errorText);
    void removeArgumentFiles();
    QString syncRun(QString *errorText, qint32 *processId, bool discardOutput, bool *started);
    static bool isStop(int signal);
    void signalChild(Signal signal);
    void applyPendingSignal();
    void onStandardOutput();
    void onStandardError();
    void onFinished();
    void onStartFailed();
    void cleanup();
    void wrireOutStrIntoFile();
    void appendOutput(const QString &text);
    OVCommandDelegate *delegate() const;

    QString mCommandString;
    QStringList mCommandArguments;
    bool mShowProgress = false;
    QProcess *mTask = nullptr;
    QString mPasswordStr;
    OVCommandDelegate *mIdCmdDelegate = nullptr;
    QPointer<QObject> mDelegateObject;
    bool mDelegateIsObject = false;
    std::atomic<qint32> mProcessId{0};
    QString mOutStr;
    QString mErrorStr;
    int mOutputCount = 0;
    int mExecuterType = General;
    QString mListingFolderPath;
    bool mIsUtf8CommandArg = false;
    int mRetryCount = 0;
    bool mDidCrash = false;
    bool mDidFail = false;
    int mExitCode = -1;
    // The chunk file could not be written: the rest of the run's output
    // stays in mOutStr.
    bool mChunkWriteFailed = false;
    // Asked for by stopProcess, from any thread: no rerun follows, and the
    // end is not taken for a crash.
    std::atomic<bool> mStopped{false};
    bool mFinishing = false;
    UtilityLineDecoder mOutDecoder;
    UtilityLineDecoder mErrDecoder;
    UtilityRunEnd::Watch mWatch;
    UtilityRunEnd mRunEnd;
    UtilityArgumentFile mArgumentFile;
    // The owner's own argument file (setIsUtf8Commnd), removed at the end too.
    QString mOwnerArgumentFile;
    QProcess *mActiveProcess = nullptr;
    QProcessEnvironment mEnvironment;
    bool mHasEnvironment = false;
    // Signals asked for wait here for the thread that runs the child, and
    // while the child is starting.
    std::atomic<int> mPendingSignal{int(Signal::None)};
    std::atomic<bool> mRunning{false};
    // The thread that runs the current child; only it touches mActiveProcess.
    std::atomic<QThread *> mRunThread{nullptr};
};
