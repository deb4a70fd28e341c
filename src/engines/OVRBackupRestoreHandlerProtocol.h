#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

class OVRBackupManager;

// What the owner of a legacy-account engine hears. Every call comes on the
// main thread. A run ends in exactly one of operationDidFinishSuccessfully,
// operationDidFailWithError, operationDidFailWithOverQuota and
// operationDidCancel. Unlike the storage engine, this one reports no
// per-file errors while it runs and asks for no script call before a restart.
class OVRBackupRestoreHandlerProtocol {
public:
    virtual ~OVRBackupRestoreHandlerProtocol() = default;

    virtual void operationDidStart(OVRBackupManager *engine) = 0;
    // "HH:MM:SS" of the run so far, once a second.
    virtual void operationElapsedTimeString(const QString &text) { Q_UNUSED(text); }
    virtual void bandwidthThrottleValueDidChanged(const QVariant &value, const QString &key) = 0;
    virtual void operationDidReceiveData(const QVariantMap &progress, OVRBackupManager *engine) = 0;
    virtual void backupsetSizeCalculationDidFinishSuccessfully() = 0;
    virtual void operationDidFinishFileListGeneration(qint64 totalBytes) = 0;
    // engine: 1 or 2.
    virtual void operationStartedRetrying(int engine) = 0;

    virtual void operationDidFinishSuccessfully(OVRBackupManager *engine) = 0;
    // message may be empty (files failed; they were written to the session log).
    virtual void operationDidFailWithError(const QString &message, OVRBackupManager *engine) = 0;
    virtual void operationDidFailWithOverQuota(const QString &message) = 0;
    virtual void operationDidCancel(OVRBackupManager *engine) = 0;

    // Where the run's session log lines go; empty for none.
    virtual QString mBackupSessionFilePath() const = 0;
    virtual QString mRestoreSessionFilePath() const = 0;
    // A key-value change of the engine, passed on.
    virtual void didChangeKeyPathfromObject(const QString &keyPath, OVRBackupManager *engine)
    {
        Q_UNUSED(keyPath);
        Q_UNUSED(engine);
    }
};
