/*
 * Runs a database request on a worker thread and carries its answers to a delegate on the main
 * thread. The Relay stands in as the wrapper's delegate and turns each callback into a call posted
 * to the main thread. If the request ends with neither an output nor an error, the worker reports
 * a failure itself.
 */
#include "storage/sqlcipher/DriveQueryThread.h"

#include "platform/MainThread.h"
#include "platform/WorkerThreads.h"
#include "storage/sqlcipher/LocalDBQueryDelegate.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"

#include <QPointer>

namespace {

// Lives on the query thread as the wrapper's delegate and hands every answer
// to the main thread.
class Relay : public QObject, public LocalDBQueryDelegate {
public:
    // The guard itself travels: a raw pointer read on this thread may point
    // at an object the main thread has just destroyed.
    Relay(const QPointer<QObject> &target, DriveQueryThread::Finish finish)
        : mTarget(target)
        , mFinish(std::move(finish))
    {
    }

    void queryDidRecieveData(const QVariantList &rows) override
    {
        post([rows](LocalDBQueryDelegate *d) { d->queryDidRecieveData(rows); });
    }
    void queryFinishedWithOutput(const QVariant &output) override
    {
        // Row batches and the listing state do not set this, so a request that sent only those
        // still ends with the failure in start.
        mAnswered = true;
        const QVariant finished = mFinish ? mFinish(output) : output;
        post([finished](LocalDBQueryDelegate *d) { d->queryFinishedWithOutput(finished); });
    }
    void queryFailedWithError(const QString &error) override
    {
        mAnswered = true;
        post([error](LocalDBQueryDelegate *d) { d->queryFailedWithError(error); });
    }
    void setIsListingRunning(bool running) override
    {
        post([running](LocalDBQueryDelegate *d) { d->setIsListingRunning(running); });
    }
    void willAddFolderToDelete(const QString &folder) override
    {
        post([folder](LocalDBQueryDelegate *d) { d->willAddFolderToDelete(folder); });
    }

    bool answered() const { return mAnswered; }

private:
    void post(std::function<void(LocalDBQueryDelegate *)> call)
    {
        // The guard is read and cast on the main thread; a destroyed target, or one that is no
        // LocalDBQueryDelegate, drops the call.
        platform::MainThread::run([target = mTarget, call = std::move(call)] {
            if (auto *d = dynamic_cast<LocalDBQueryDelegate *>(target.data()))
                call(d);
        });
    }

    QPointer<QObject> mTarget;
    DriveQueryThread::Finish mFinish;
    bool mAnswered = false;
};

} // namespace

void DriveQueryThread::start(QObject *target, const QString &folder, const QString &userName, Request request,
                             Finish finish)
{
    QPointer<QObject> guarded(target);
    platform::WorkerThreads::start([guarded, folder, userName, request = std::move(request),
                                    finish = std::move(finish)] {
        // Declared before the wrapper so that it is destroyed after it, since the wrapper points
        // to it.
        Relay relay(guarded, finish);
        LocalOVDatabaseWrapper wrapper;
        wrapper.setDelegate(&relay);
        // Mode 1 prepares the master and leaves it closed. After a failure the wrapper has no
        // connection, and the request runs all the same.
        wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, userName, 1, nullptr);
        request(wrapper);
        wrapper.closeDatabase();
        if (!relay.answered())
            relay.queryFailedWithError(QStringLiteral("The drive database gave no answer"));
    });
}
