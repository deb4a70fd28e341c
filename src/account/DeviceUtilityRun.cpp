#include "account/DeviceUtilityRun.h"

#include "storage/operations/ZarnDeviceJob.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

void DeviceUtilityRun::onWorker(QObject *context, std::function<void()> work, std::function<void()> done)
{
    QPointer<QObject> guard(context);
    QThread *thread = QThread::create([work = std::move(work), done = std::move(done), guard] {
        work();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [done, guard] {
            if (guard && done)
                done();
        }, Qt::QueuedConnection);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

void DeviceUtilityRun::start(QObject *context, const QStringList &arguments, std::function<void(const Result &)> done)
{
    ZarnDeviceJob::run(context, arguments, [done = std::move(done)](const ZarnDeviceJob::Result &result) {
        done({result.output, result.error});
    });
}
