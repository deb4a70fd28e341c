#pragma once

#include "Road.h"

#include "platform/PropertyList.h"

// A road of an account whose interactive backup runs at the daemon.
class RunningBackupRoad : public Road {
protected:
    // The daemon's list of running jobs, holding an interactive backup of
    // this user, started from this window.
    void daemonRunsABackup()
    {
        const QString jobs = env.keys().value(QStringLiteral("CurrentJobs")).toString();
        const QVariantMap job{{QStringLiteral("profileName"), qEnvironmentVariable("USER", QStringLiteral("nobody"))},
                              {QStringLiteral("operationType"), 0},
                              {QStringLiteral("operationDetailedType"), QStringLiteral("OnlineBackupOp")},
                              {QStringLiteral("operationStartType"), 0}};
        ASSERT_TRUE(platform::PropertyList::write(jobs, QVariantMap{{QStringLiteral("alice"), QVariantList{job}}}));
    }
};
