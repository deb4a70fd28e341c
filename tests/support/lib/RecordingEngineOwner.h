#pragma once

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
class RecordingEngineOwner : public ZarnBackupRestoreHandlerProtocol {
public:
    struct Call {
        QString name;
        QVariantList arguments;
        bool onMainThread = true;
    };

    QString backupSessionLog;
    QString restoreSessionLog;

    QList<Call> calls() const
    {
        QMutexLocker lock(&mLock);
        return mCalls;
    }
    QList<Call> callsNamed(const QString &name) const
    {
        QList<Call> found;
        for (const Call &call : calls())
            if (call.name == name)
                found << call;
        return found;
    }
    static bool isOutcome(const QString &name)
    {
        return name == QLatin1String("operationDidFinishSuccessfully") ||
               name == QLatin1String("operationDidFailWithError") ||
               name == QLatin1String("operationDidFailWithOverQuota") || name == QLatin1String("operationDidCancel");
    }
    QStringList outcomeNames() const
    {
        QStringList names;
        for (const Call &call : calls())
            if (isOutcome(call.name))
                names << call.name;
        return names;
    }
    int outcomes() const { return int(outcomeNames().size()); }
    // The message of the first failure; null when none.
    QString failureMessage() const
    {
        const QList<Call> failures = callsNamed(QStringLiteral("operationDidFailWithError"));
        return failures.isEmpty() ? QString() : failures.first().arguments.value(0).toString();
    }
    bool allOnMainThread() const
    {
        for (const Call &call : calls())
            if (!call.onMainThread)
                return false;
        return true;
    }
    void clear()
    {
        QMutexLocker lock(&mLock);
        mCalls.clear();
    }

    void operationDidStart(ZarnBackupManager *) override { record("operationDidStart"); }
    void operationElapsedTimeString(const QString &text) override { record("operationElapsedTimeString", {text}); }
    void bandwidthThrottleValueDidChanged(const QVariant &value, const QString &key) override
    {
        record("bandwidthThrottleValueDidChanged", {value, key});
    }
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
    QString mBackupSessionFilePath() const override { return backupSessionLog; }
    QString mRestoreSessionFilePath() const override { return restoreSessionLog; }
    void didChangeKeyPathfromObject(const QString &keyPath, ZarnBackupManager *) override
    {
        record("didChangeKeyPathfromObject", {keyPath});
    }

private:
    void record(const char *name, const QVariantList &arguments = {})
    {
        const bool main = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
        QMutexLocker lock(&mLock);
        mCalls.append({QString::fromLatin1(name), arguments, main});
    }

    mutable QMutex mLock;
    QList<Call> mCalls;
};
