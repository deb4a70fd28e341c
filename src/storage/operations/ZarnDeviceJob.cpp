#include "storage/operations/ZarnDeviceJob.h"

#include "storage/utility/OVCommandExcecuter.h"

#include "foundation/config/HCLocalizedString.h"

ZarnDeviceJob::ZarnDeviceJob(QObject *parent) : ZarnUtilityOperation(parent) {}

void ZarnDeviceJob::run(QObject *context, const QStringList &arguments, Done done)
{
    auto *job = new ZarnDeviceJob(context);
    job->start(arguments, [job, done = std::move(done)](const Result &result) {
        job->deleteLater();
        if (done)
            done(result);
    });
}

void ZarnDeviceJob::start(const QStringList &arguments, Done done)
{
    mDone = std::move(done);
    beginRun();
    setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    launch(arguments, OVCommandExcecuter::General);
}

void ZarnDeviceJob::zarnTaskFinished(OVCommandExcecuter *runner)
{
    if (!takeEnding())
        return;
    const Result result{runner->outStr(), runner->errorStr()};
    if (Done done = std::move(mDone))
        done(result);
}
