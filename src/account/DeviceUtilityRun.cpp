/*
 * Runs work off the main thread and hands the outcome back through a queued call on the
 * application object.
 */
#include "account/DeviceUtilityRun.h"

#include "storage/operations/ZarnDeviceJob.h"
#include "platform/WorkerThreads.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

void DeviceUtilityRun::onWorker(QObject *context, std::function<void()> work, std::function<void()> done)
{
    QPointer<QObject> guard(context);
    platform::WorkerThreads::start([work = std::move(work), done = std::move(done), guard] {
        work();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [done, guard] {
            // Tested on the main thread directly before the call, so a context living there cannot
            // vanish in between.
            if (guard && done)
                done();
        }, Qt::QueuedConnection);
    });
}

void DeviceUtilityRun::start(QObject *context, const QStringList &arguments, std::function<void(const Result &)> done)
{
    ZarnDeviceJob::run(context, arguments, [done = std::move(done)](const ZarnDeviceJob::Result &result) {
        done({result.output, result.error});
    });
}
