#include "account/DeviceUtilityRun.h"

#include "foundation/config/HCLocalizedString.h"
#include "storage/utility/OVCommandExcecuter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <memory>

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
    auto result = std::make_shared<Result>();
    const QString utility = HCLocalizedString(QStringLiteral("ExecuterPathZarn"));
    onWorker(
        context,
        [result, utility, arguments] {
            OVCommandExcecuter runner;
            runner.setCommandString(utility);
            runner.setCommandArguments(arguments);
            qint32 processId = 0;
            result->output = runner.excecuteWithProcessID(&result->error, &processId);
        },
        [result, done = std::move(done)] { done(*result); });
}
