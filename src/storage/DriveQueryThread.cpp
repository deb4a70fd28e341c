/*
 * Runs one drive database request on a thread of its own and brings the answers back to the main
 * thread. The wrapper reports to a Relay on the query thread, which posts each call on to the
 * target. The caller gets no handle to wait on or to cancel with.
 */
#include "storage/DriveQueryThread.h"

#include "platform/MainThread.h"
#include "storage/LocalDBQueryDelegate.h"
#include "storage/LocalOVDatabaseWrapper.h"

#include <QPointer>
#include <QThread>

namespace {

// Lives on the query thread as the wrapper's delegate and hands every answer
// to the main thread.
class Relay : public QObject, public LocalDBQueryDelegate {
public:
    explicit Relay(QObject *target) : mTarget(target) {}

    void queryDidRecieveData(const QVariantList &rows) override
    {
        post([rows](LocalDBQueryDelegate *d) { d->queryDidRecieveData(rows); });
    }
    void queryFinishedWithOutput(const QVariant &output) override
    {
        // Only a final output or an error counts as an answer; rows and listing state do not.
        mAnswered = true;
        post([output](LocalDBQueryDelegate *d) { d->queryFinishedWithOutput(output); });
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
        platform::MainThread::run([target = mTarget, call = std::move(call)] {
            // The target is held as a QObject so that QPointer can notice its deletion; the cast
            // then finds its delegate side. A target that is gone or is no delegate gets nothing.
            if (auto *d = dynamic_cast<LocalDBQueryDelegate *>(target.data()))
                call(d);
        });
    }

    QPointer<QObject> mTarget;
    bool mAnswered = false;
};

} // namespace

void DriveQueryThread::start(QObject *target, const QString &folder, const QString &userName, Request request)
{
    QPointer<QObject> guarded(target);
    QThread *thread = QThread::create([guarded, folder, userName, request = std::move(request)] {
        // Declared before the wrapper and so destroyed after it, which keeps the wrapper's
        // delegate pointer valid.
        Relay relay(guarded.data());
        LocalOVDatabaseWrapper wrapper;
        wrapper.setDelegate(&relay);
        wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, userName, 1, nullptr);
        request(wrapper);
        wrapper.closeDatabase();
        // Makes sure the target hears of an end even when the request reported none.
        if (!relay.answered())
            relay.queryFailedWithError(QStringLiteral("The drive database gave no answer"));
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
