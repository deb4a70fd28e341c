/*
 * Records the callbacks a legacy-account engine makes to its owner and builds engines wired to
 * such a recorder. Overrides that report an event pass it to record() under the callback's own
 * name, with the arguments in the order received, so tests can compare names and values after the
 * run. The two session-log getters record nothing and answer with strings the test sets.
 * newLegacyEngine() gives the engine a plain pointer to the recorder, so the recorder has to
 * outlive the engine.
 */
#pragma once

#include "CallRecorder.h"

#include "engines/OVRBackupManager.h"
#include "engines/OVRBackupRestoreHandlerProtocol.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <memory>

// The owner of a legacy-account engine in tests: records every callback.
class RecordingLegacyOwner : public OVRBackupRestoreHandlerProtocol, public CallRecorder {
public:
    // Both paths are empty until a test assigns them; the engine gets the current value whenever
    // it asks.
    QString backupSessionLog;
    QString restoreSessionLog;

    // The calls' names without the once-a-second and progress ones.
    QString story() const
    {
        // The filter shortens this text but leaves the recorded calls alone: a start, an
        // elapsed-time call and a cancel read as "operationDidStart,operationDidCancel".
        QStringList names;
        for (const Call &call : calls())
            if (call.name != QLatin1String("operationElapsedTimeString") &&
                call.name != QLatin1String("operationDidReceiveData"))
                names << call.name;
        return names.join(QLatin1Char(','));
    }

    // The engine pointer is dropped here and in the other callbacks that get one, so a recorder
    // shared by two engines can't tell which of them called.
    void operationDidStart(OVRBackupManager *) override { record("operationDidStart"); }
    void operationElapsedTimeString(const QString &text) override { record("operationElapsedTimeString", {text}); }
    void bandwidthThrottleValueDidChanged(const QVariant &value, const QString &key) override
    {
        record("bandwidthThrottleValueDidChanged", {value, key});
    }
    void operationDidReceiveData(const QVariantMap &progress, OVRBackupManager *) override
    {
        record("operationDidReceiveData", {progress});
    }
    void backupsetSizeCalculationDidFinishSuccessfully() override
    {
        record("backupsetSizeCalculationDidFinishSuccessfully");
    }
    void operationDidFinishFileListGeneration(qint64 totalBytes) override
    {
        record("operationDidFinishFileListGeneration", {totalBytes});
    }
    void operationStartedRetrying(int engine) override { record("operationStartedRetrying", {engine}); }
    void operationDidFinishSuccessfully(OVRBackupManager *) override { record("operationDidFinishSuccessfully"); }
    void operationDidFailWithError(const QString &message, OVRBackupManager *) override
    {
        record("operationDidFailWithError", {message});
    }
    void operationDidFailWithOverQuota(const QString &message) override
    {
        record("operationDidFailWithOverQuota", {message});
    }
    void operationDidCancel(OVRBackupManager *) override { record("operationDidCancel"); }
    QString mBackupSessionFilePath() const override { return backupSessionLog; }
    QString mRestoreSessionFilePath() const override { return restoreSessionLog; }
    void didChangeKeyPathfromObject(const QString &keyPath, OVRBackupManager *) override
    {
        record("didChangeKeyPathfromObject", {keyPath});
    }

};

// An engine as the run tests set it up: its working folder under root, the
// given utility, this owner, the computer's folder "/MyMac", and a second
// of 5 ms for its waits.
inline std::unique_ptr<OVRBackupManager> newLegacyEngine(const QString &root, const QString &utility,
                                                         RecordingLegacyOwner *owner)
{
    // The caller owns the engine but the engine doesn't own the recorder. Paths, utility and
    // timing are in place before it is handed out; the control files are still to be created by
    // the caller.
    auto engine = std::make_unique<OVRBackupManager>();
    engine->setApplicationSupportFolder(root + QStringLiteral("/AS"));
    engine->setExecutorPath(utility);
    engine->setDelegate(owner);
    engine->setDestinationPath(QStringLiteral("/MyMac"));
    ZarnTiming timing;
    // A wait of 3 engine seconds then takes about 15 ms.
    timing.msPerSecond = 5;
    engine->setTiming(timing);
    return engine;
}
