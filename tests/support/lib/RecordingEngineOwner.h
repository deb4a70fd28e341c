/*
 * Acts as a backup engine's delegate and turns each event into one record() call with the
 * callback's name and arguments, so a test can compare a whole run as a list. The manager pointers
 * are dropped from the record. The two session path getters are the exception: they record nothing
 * and return strings the test has set.
 */
#pragma once

#include "CallRecorder.h"

#include "engines/ZarnBackupRestoreHandlerProtocol.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

// The owner of a backup engine in tests: records every callback in order,
// with its arguments, and the thread it came on. Outcome callbacks are
// counted so a test can wait for the end of a run and check there was one.
//
//   RecordingEngineOwner owner;
//   engine.setDelegate(&owner);
//   engine.startBackup();
//   ASSERT_TRUE(waitForCondition([&] { return owner.outcomes() > 0; }));
//   EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidFinishSuccessfully"});
class RecordingEngineOwner : public ZarnBackupRestoreHandlerProtocol, public CallRecorder {
public:
    // The getters below read these two without a lock, so a test sets them before it starts an
    // engine that may call from another thread.
    QString backupSessionLog;
    QString restoreSessionLog;

    // Tests compare this text, so the string in each record() call has to match its method's name
    // letter for letter.
    void operationDidStart(ZarnBackupManager *) override { record("operationDidStart"); }
    void operationElapsedTimeString(const QString &text) override { record("operationElapsedTimeString", {text}); }
    // Recorded in the order of the parameters: the value first, then the key.
    void bandwidthThrottleValueDidChanged(const QVariant &value, const QString &key) override
    {
        record("bandwidthThrottleValueDidChanged", {value, key});
    }
    // The whole map goes in as one argument, so a test looks up a progress entry inside the first
    // argument.
    void operationDidReceiveData(const QVariantMap &progress, ZarnBackupManager *) override
    {
        record("operationDidReceiveData", {progress});
    }
    void operationDidReceiveErrors(const QString &message, const QString &path, ZarnBackupManager *) override
    {
        record("operationDidReceiveErrors", {message, path});
    }
    void makeScriptCallForObject(ZarnBackupManager *) override { record("makeScriptCallForObject"); }
    void backupsetSizeCalculationDidFinishSuccessfully() override
    {
        record("backupsetSizeCalculationDidFinishSuccessfully");
    }
    void operationDidFinishFileListGeneration(qint64 totalBytes) override
    {
        record("operationDidFinishFileListGeneration", {totalBytes});
    }
    void operationStartedRetrying(int engine) override { record("operationStartedRetrying", {engine}); }
    // Success, failure, over quota and cancel each record a name of their own, which is how a test
    // tells the ways a run can end apart.
    void operationDidFinishSuccessfully(ZarnBackupManager *) override { record("operationDidFinishSuccessfully"); }
    void operationDidFailWithError(const QString &message, ZarnBackupManager *) override
    {
        record("operationDidFailWithError", {message});
    }
    void operationDidFailWithOverQuota(const QString &message) override
    {
        record("operationDidFailWithOverQuota", {message});
    }
    void operationDidCancel(ZarnBackupManager *) override { record("operationDidCancel"); }
    // A query, not an event: leaving it out of the record keeps the compared order of calls
    // independent of how often an engine asks for the path.
    QString mBackupSessionFilePath() const override { return backupSessionLog; }
    QString mRestoreSessionFilePath() const override { return restoreSessionLog; }
    // Only the key path is kept; the new value is not part of the callback and so not of the
    // record.
    void didChangeKeyPathfromObject(const QString &keyPath, ZarnBackupManager *) override
    {
        record("didChangeKeyPathfromObject", {keyPath});
    }

};
