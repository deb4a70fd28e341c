#pragma once

#include <QCoreApplication>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantList>

// What the recording owners of the engines share: every callback in order,
// with its arguments and whether it came on the main thread, and the
// outcome callbacks counted, so that a test can wait for the end of a run
// and check there was one.
class CallRecorder {
public:
    struct Call {
        QString name;
        QVariantList arguments;
        bool onMainThread = true;
    };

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

protected:
    void record(const char *name, const QVariantList &arguments = {})
    {
        const bool main = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
        QMutexLocker lock(&mLock);
        mCalls.append({QString::fromLatin1(name), arguments, main});
    }

private:
    mutable QMutex mLock;
    QList<Call> mCalls;
};
