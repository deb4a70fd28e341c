#pragma once

#include "storage/utility/OrvaneProcessLibController.h"

#include "foundation/core/DelegatePointer.h"

#include <QObject>

#include <memory>

class DatabaseInitializerControllerDelegateProtocol;
class DriveIndexRebuild;
class OrvaneProcessLib;
class QTemporaryDir;

// Rebuilds the database of a local backup drive from what the drive holds:
// the transfer utility lists the stored files, which are written as they
// come (off the main thread) into a fresh "<user>_reindex.hcenc" and, only
// when the utility exited by itself with status 0 and no error text and the
// drive is still there, renamed over the drive's master. A stop, an error, a
// crash, a failure status or a missing drive leaves the master as it was and
// discards the rebuild. One controller serves one run.
class DatabaseInitializerController : public QObject, public OrvaneProcessLibController {
    Q_OBJECT
public:
    static const QString kStopMessage;
    static const QString kDriveMissingMessage;
    static const QString kUtilityCrashedMessage;
    // "%1": the utility's exit status.
    static const QString kUtilityFailedMessage;

    explicit DatabaseInitializerController(QObject *parent = nullptr);
    ~DatabaseInitializerController() override;

    void setDelegate(DatabaseInitializerControllerDelegateProtocol *delegate);
    bool isRunning() const { return _isRunning; }
    void setRunningState(bool running) { _isRunning = running; }
    void setDestinationDrive(const QString &path) { mDestinationDrive = path; }
    QString rootPath() const { return mDestinationDrive; }
    void setMpcName(const QString &name) { mpcName = name; }
    void setMExecutorPath(const QString &path) { mExecutorPath = path; }
    QString getMExecutorPath() const { return mExecutorPath; }
    void setMIsWifiDevice(bool wifi) { mIsWifiDevice = wifi; }
    bool getMIsWifiDevice() const { return mIsWifiDevice; }
    void setServerRootDestinationPath(const QString &path) { serverRootDestinationPath = path; }
    QString getServerRootDestinationPath() const { return serverRootDestinationPath; }

    void startIndexing();
    void stopIndexing();

    void updateProgressOfEngine(const QString &text, OrvaneProcessLib *engine) override;
    void getErrorOfEngine(const QString &text, OrvaneProcessLib *engine) override;
    void processFinishedOfEngine(OrvaneProcessLib *engine) override;
    void processStartedOfEngine(OrvaneProcessLib *engine) override { Q_UNUSED(engine); }

    // "/<device><folder>", the folder left out when it is "/".
    static QString folderKeyFor(const QString &mpc, const QString &fname);
    // The drive-database folder of this run (with the server root on
    // deduplicating accounts), ending with "/".
    QString databaseFolder() const;
    QString masterPath() const;
    QString reindexPath() const;
    OrvaneProcessLib *engine() const { return mEngine; }

private:
    // Finishing: the utility has ended well, the rebuild is being committed.
    enum class Stage { Idle, Running, Finishing, Ended };

    DatabaseInitializerControllerDelegateProtocol *delegate() const { return mDelegateObj.get(); }
    void rebuildCommitted(int result);
    bool replaceMaster();
    void discardRebuild();
    void fail(const QString &error);

    DelegatePointer<DatabaseInitializerControllerDelegateProtocol> mDelegateObj;
    bool _isRunning = false;
    QString mDestinationDrive;
    QString mpcName;
    QString mExecutorPath;
    std::unique_ptr<DriveIndexRebuild> mRebuild;
    OrvaneProcessLib *mEngine;
    bool mIsWifiDevice = false;
    QString serverRootDestinationPath;
    std::unique_ptr<QTemporaryDir> mRunFolder;
    QString mErrorText;
    Stage mStage = Stage::Idle;
};
