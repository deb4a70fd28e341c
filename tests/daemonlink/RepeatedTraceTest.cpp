/*
 * Checks that repeated complaints give one trace line at once and, after an interval, a single
 * line with the number held back.
 */
#include "daemonlink/RepeatedTrace.h"

#include "EventLoopWait.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

TEST(RepeatedTrace, AFloodIsOneLineAtOnceAndOneCountPerInterval)
{
    TestEnvironment env;
    ServiceTestFiles::prepareTraceFolder();
    RepeatedTrace complaint(QStringLiteral("Counted %1 more bad frames"));
    complaint.setInterval(50);
    // The loop gives the event loop no turn, so all notes after number 0 gather in one count:
    // 100000 - 1 = 99999.
    for (int i = 0; i < 100000; ++i)
        complaint.note(QStringLiteral("Bad frame number %1").arg(i));
    EXPECT_EQ(ServiceTestFiles::appInterfaceTrace().count(QStringLiteral("Bad frame number")), 1);
    ASSERT_TRUE(waitForCondition([] { return ServiceTestFiles::appInterfaceTrace().contains("Counted"); }));
    const QString trace = ServiceTestFiles::appInterfaceTrace();
    EXPECT_TRUE(trace.contains(QStringLiteral("Bad frame number 0")));
    EXPECT_TRUE(trace.contains(QStringLiteral("Counted 99999 more bad frames")));
    EXPECT_EQ(complaint.pending(), 0);
}
