#pragma once

#include "storage/operations/ZarnUtilityOperation.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

class ZarnDeleteController;
class ZarnDeleteControllerDelegateProtocol;

// What every delete job of ZarnDeleteController shares: its own work folder
// in the private temporary folder (list files and output chunks, removed when
// the job ends), utility delete runs with an optional watchdog, the reading
// of their output and errors, and exactly one ending, told to the
// controller's delegate. A job is made for one start and never reused.
class ZarnDeleteJob : public ZarnUtilityOperation {
    Q_OBJECT
public:
    struct Setup {
        ZarnDeleteController *controller = nullptr;
        QString executorPath;
        QString destinationPath;
        int watchdogMs = 0;
    };

    explicit ZarnDeleteJob(const Setup &setup);
    ~ZarnDeleteJob() override;

    // A running utility run is stopped and ends the job as cancelled;
    // without one the job ends as cancelled now.
    void cancelJob();
    // Stops the running utility run; the run then ends as its output says.
    void stopRun();
    // The job is replaced: nothing more reaches the delegate.
    void detach();

    void zarnTaskFinished(OVCommandExcecuter *runner) final;
    void readOutPut(OVCommandExcecuter *runner) override;
    // Item reports of delete output lines.
    void ParseDeleteOperation(const QStringList &lines);

protected:
    ZarnDeleteControllerDelegateProtocol *delegate() const;
    ZarnDeleteController *controller() const;
    QString destinationPath() const { return mDestinationPath; }
    // Starts the job and its work folder; false (and the failure reported
    // later) when the folder cannot be made. With tellStart, the delegate
    // hears deleteDidStart first.
    bool beginJob(bool tellStart);
    // A path in the work folder.
    QString workFile(const QString &name) const;
    // Runs one utility delete; the job's runSucceeded follows a run that
    // deleted, anything else ends the job.
    void runDelete(const QStringList &arguments, const QString &listPath, bool watchdog);
    virtual void runSucceeded() = 0;
    // Threads and helpers of the job stop; called once, at its ending.
    virtual void stopWork() {}
    // Items that would change the shape of a list file are refused one by
    // one, repeated items are kept once.
    QStringList acceptedItems(const QStringList &items);
    // A value that would break a one-per-line list file is an item failure.
    bool refuseValue(const QString &value);
    static bool writeList(const QString &path, const QStringList &items);
    // Whether a utility run is under way, from its start to its end.
    bool runUnderway() const { return mRunUnderway; }
    double minutesOfRun() const;
    // A drive delete's arguments: portable mode on the destination, the
    // list file, the target folder; stored names are masked with maskNames.
    QStringList driveDeleteArguments(const QString &listPath, const QString &target, bool maskNames) const;
    // "<user>@<server>::home/<destination>/<relative>".
    QString remoteTarget(const QString &relativeFolder) const;
    // A utility push of a renamed machine folder's item.
    virtual void renamedFolderItemPushed(const QString &item) { Q_UNUSED(item); }

    void endWithFailure(const QString &message);
    void endSuccessfully();
    void endCancelled();
    // Ends with the generic failure, after the caller has returned.
    void failLater();
    static QString genericFailure();

    QString mCurrentListPath;

private:
    void conclude();
    void terminateDeleteOperationForPath();
    void invalidateDeleteTimer();
    QString failureTextForError(const QString &errorText, const QString &outputText, bool *countsAsDone);
    QString outputFolder() const;

    QPointer<ZarnDeleteController> mController;
    QString mDestinationPath;
    int mWatchdogMs;
    std::unique_ptr<QTemporaryDir> mWorkFolder;
    QTimer *deleteIntervalTimer = nullptr;
    QDateTime timeTaken;
    bool mRunUnderway = false;
    // The current run's non-blank lines, and those that told of an item.
    int mLinesRead = 0;
    int mRecordsRead = 0;
};
