#pragma once

#include "engines/OVRBackupRestoreHandlerProtocol.h"

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

// The owner of a legacy-account engine in tests: records every callback in
// order, with its arguments and whether it came on the main thread.
class RecordingLegacyOwner : public OVRBackupRestoreHandlerProtocol {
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
    QStringList outcomeNames() const
    {
        QStringList names;
        for (const Call &call : calls())
            if (call.name == QLatin1String("operationDidFinishSuccessfully") ||
                call.name == QLatin1String("operationDidFailWithError") ||
                call.name == QLatin1String("operationDidFailWithOverQuota") ||
                call.name == QLatin1String("operationDidCancel"))
                names << call.name;
        return names;
    }
    int outcomes() const { return int(outcomeNames().size()); }
    QString failureMessage() const
    {
        const QList<Call> failures = callsNamed(QStringLiteral("operationDidFailWithError"));
        return failures.isEmpty() ? QString() : failures.first().arguments.value(0).toString();
    }
    // The calls' names without the once-a-second and progress ones.
    QString story() const
    {
        QStringList names;
        for (const Call &call : calls())
            if (call.name != QLatin1String("operationElapsedTimeString") &&
                call.name != QLatin1String("operationDidReceiveData"))
                names << call.name;
        return names.join(QLatin1Char(','));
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
