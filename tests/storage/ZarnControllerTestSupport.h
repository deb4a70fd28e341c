#pragma once

#include "platform/WorkerThreads.h"
#include "DriveFixture.h"
#include "EventLoopWait.h"
#include "TestAccount.h"
#include "TestEnvironment.h"
#include "ZarnStandIn.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"
#include "storage/sqlcipher/DriveQueryThread.h"
#include "storage/sqlcipher/StorageTrace.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

// The common ground of the operation controllers' tests: a private test
// root (also the temporary folder), a signed-in account, the utility
// stand-in and the application-interface trace caught in memory.
class ZarnControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TMPDIR", QFile::encodeName(env.root()));
        setUpTestAccount();
        StorageTrace::setSink([this](const QString &text, bool) {
            QMutexLocker locker(&traceLock);
            traces << text;
        });
    }
    void TearDown() override
    {
        // Drive queries run on threads of their own; none may outlive the test's files.
        EXPECT_TRUE(platform::WorkerThreads::waitForAll(30000));
        StorageTrace::setSink({});
        HCUtility::setUserTypeWithDedupState(false);
        qunsetenv("TMPDIR");
    }

    QString utility() const { return HCLocalizedString(QStringLiteral("ExecuterPathZarn")); }
    QString privateFolder() const { return env.root() + QStringLiteral("/orvane-%1").arg(::getuid()); }
    QStringList privateFiles() const { return QDir(privateFolder()).entryList(QDir::Files); }
    QStringList traceLines()
    {
        QMutexLocker locker(&traceLock);
        return traces;
    }
    // The arguments the utility acted on in run n.
    QStringList ranWith(int n = 0) const
    {
        const QList<ZarnStandIn::Received> runs = zarn.received();
        return n < runs.size() ? runs.at(n).effectiveArguments() : QStringList();
    }

    TestEnvironment env;
    ZarnStandIn zarn{env};
    QMutex traceLock;
    QStringList traces;
};
