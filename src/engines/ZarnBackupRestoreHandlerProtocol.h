#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

class ZarnBackupManager;

// What the owner of a storage-service engine hears. Every call comes on the
// main thread. A run ends in exactly one of operationDidFinishSuccessfully,
// operationDidFailWithError, operationDidFailWithOverQuota and
// operationDidCancel.
class ZarnBackupRestoreHandlerProtocol {
public:
    virtual ~ZarnBackupRestoreHandlerProtocol() = default;

    virtual void operationDidStart(ZarnBackupManager *engine) = 0;
    // "HH:MM:SS" of the run so far, once a second.
    virtual void operationElapsedTimeString(const QString &text) { Q_UNUSED(text); }
    // The throttle value the utility was given, and the setting it came from.
    virtual void bandwidthThrottleValueDidChanged(const QVariant &value, const QString &key) = 0;
    // One progress report (see the engine for its keys).
    virtual void operationDidReceiveData(const QVariantMap &progress, ZarnBackupManager *engine) = 0;
    // A message about one file, or about the run when path is empty.
    virtual void operationDidReceiveErrors(const QString &message, const QString &path, ZarnBackupManager *engine) = 0;
    // Before an engine is restarted after a connection-level error.
    virtual void makeScriptCallForObject(ZarnBackupManager *engine) { Q_UNUSED(engine); }
    virtual void backupsetSizeCalculationDidFinishSuccessfully() = 0;
    // Bytes of every path taken into the run.
    virtual void operationDidFinishFileListGeneration(qint64 totalBytes) = 0;
    // engine: 1 or 2.
    virtual void operationStartedRetrying(int engine) = 0;

    virtual void operationDidFinishSuccessfully(ZarnBackupManager *engine) = 0;
    // message may be empty (files failed; they were reported one by one).
    virtual void operationDidFailWithError(const QString &message, ZarnBackupManager *engine)
    {
        Q_UNUSED(message);
        Q_UNUSED(engine);
    }
    virtual void operationDidFailWithOverQuota(const QString &message) = 0;
    virtual void operationDidCancel(ZarnBackupManager *engine) = 0;

    // Where the run's session log lines go; empty for none.
    virtual QString mBackupSessionFilePath() const = 0;
    virtual QString mRestoreSessionFilePath() const = 0;
    // A key of the engine an owner watches has changed (the engine also
    // emits keyPathChanged).
    virtual void didChangeKeyPathfromObject(const QString &keyPath, ZarnBackupManager *engine)
    {
        Q_UNUSED(keyPath);
        Q_UNUSED(engine);
    }
};
