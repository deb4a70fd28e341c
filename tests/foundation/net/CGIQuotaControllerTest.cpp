/*
 * Drives the quota controller against a local web service and a delegate that records its reports.
 * A run checks the proxy, posts the user's name and password, and ends in a single report: two
 * quota numbers from the reply or a fixed error text. The fixture must start the server and point
 * the service keys at it before a run begins. Tests that expect a request wait for the report and
 * then for the end of the run, because the report alone does not prove that the run is over.
 */
#include "EventLoopWait.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "TinyProxy.h"
#include "WebServiceStandIn.h"

#include "foundation/net/CGIQuotaController.h"
#include "foundation/net/CGIQuotaControllerDelegate.h"
#include "foundation/config/User.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Reply = WebServiceStandIn::Reply;
const QString kPath = QStringLiteral("/cgi-bin/v1/user-details.cgi");

// Keeps each report, so that their number can be checked as well as their content. Assigning a
// fresh object clears the lists while the controller goes on using the same delegate.
struct QuotaDisplay : CGIQuotaControllerDelegate {
    QList<QVariantMap> results;
    QStringList failures;
    int calls() const { return int(results.size() + failures.size()); }
    void CGIQuotaCalculationDidFinishSuccessfullyWithOutput(const QVariantMap &output) override { results << output; }
    void CGIQuotaCalculationDidFailWithError(const QString &error, CGIQuotaController *) override { failures << error; }
};

class CGIQuota : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        ServiceTestFiles::prepareTraceFolder();
        // Sent raw, the & and = in these values would split the form body in the wrong places.
        // They show whether the request percent-encodes both fields.
        User::sharedUser()->setUserName(QStringLiteral("ann&co"));
        User::sharedUser()->setPassword(QStringLiteral("pa=ss"));
        controller.setDelegate(&display);
    }

    void runOnce()
    {
        controller.runCalQuota();
        EXPECT_TRUE(waitForCondition([&] { return display.calls() > 0; }));
        EXPECT_TRUE(ended());
    }

    // A second report would come before the run ends.
    bool ended()
    {
        return waitForCondition([&] { return !controller.isRunning(); });
    }

    TestEnvironment env;
    WebServiceStandIn server;
    CGIQuotaController controller;
    QuotaDisplay display;
};

} // namespace

TEST_F(CGIQuota, ReportsBothNumbersExactlyAsTheReplyGivesThem)
{
    server.setReply(kPath, Reply::ok(R"(<root><login quota="1099511627776" quota_used="524288" plan="x"/></root>)"));
    runOnce();
    ASSERT_EQ(display.results.size(), 1);
    // The numbers stay text, so 1099511627776, too large for 32 bits, comes through digit for
    // digit. The plan attribute is not passed on.
    const QVariantMap expected{{QStringLiteral("totalquota"), QStringLiteral("1099511627776")},
                               {QStringLiteral("usedquota"), QStringLiteral("524288")}};
    EXPECT_EQ(display.results.first(), expected);
    EXPECT_FALSE(controller.isRunning());

    ASSERT_EQ(server.requests().size(), 1);
    const WebServiceStandIn::Request sent = server.requests().first();
    EXPECT_EQ(sent.body, QByteArray("username=ann%26co&password=pa%3Dss"));
    EXPECT_TRUE(sent.header("User-Agent").startsWith("Orvane Mac:"));
}

TEST_F(CGIQuota, EveryFailureIsReportedAsEmailValidationFailure)
{
    struct Case {
        const char *name;
        Reply reply;
        int tries;
    };
    // A good status without both numbers fails after one request; an error status or a cut
    // connection is tried three times. The body of the 500 reply holds both numbers and still must
    // not count.
    const QList<Case> cases = {
        {"no attributes", Reply::ok("<root><login/></root>"), 1},
        {"used quota missing", Reply::ok(R"(<root><login quota="10"/></root>)"), 1},
        {"not XML", Reply::ok("Service down"), 1},
        {"error status on every try", Reply::withStatus(500, R"(<root><login quota="1" quota_used="1"/></root>)"), 3},
        {"connection cut on every try", Reply::broken(), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        display = QuotaDisplay();
        server.setReply(kPath, c.reply);
        runOnce();
        // Three tries still end in one report, not in three.
        EXPECT_EQ(display.failures, QStringList{QStringLiteral("EmailValidationFailure")});
        EXPECT_TRUE(display.results.isEmpty());
        EXPECT_EQ(server.requests().size(), c.tries);
        EXPECT_FALSE(controller.isRunning());
    }
}

TEST_F(CGIQuota, OneRunAtATime)
{
    // The delay keeps the first run open while the second call comes in. That call is dropped and
    // not queued, as the single request and result show.
    server.setReply(kPath, Reply::delayed(300, R"(<root><login quota="1" quota_used="0"/></root>)"));
    controller.runCalQuota();
    EXPECT_TRUE(controller.isRunning());
    controller.runCalQuota();
    ASSERT_TRUE(waitForCondition([&] { return display.calls() > 0; }));
    EXPECT_TRUE(ended());
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(display.results.size(), 1);
}

TEST_F(CGIQuota, ClosedTrustGateFailsWithoutARequest)
{
    const std::unique_ptr<WebServiceStandIn> intercepting = WebServiceStandIn::startForgedProxy();
    ASSERT_TRUE(intercepting);
    ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(intercepting->serverPort())));
    controller.runCalQuota();
    // Checked without any waiting: the failure is reported before runCalQuota returns.
    EXPECT_EQ(display.failures, QStringList{QStringLiteral("EmailValidationFailure")});
    EXPECT_FALSE(controller.isRunning());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains(QStringLiteral("Proxy Failure:quota calculation failed")));
}

// The trust check blocks in an event loop that still runs timers.
TEST_F(CGIQuota, NoSecondRunStartsWhileTheTrustCheckRuns)
{
    TinyProxy proxy;
    ASSERT_TRUE(proxy.start()) << proxy.error().toStdString();
    ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(proxy.port())));
    server.setReply(QStringLiteral("/"), Reply::ok("pong"));
    server.setReply(kPath, Reply::ok(R"(<root><login quota="2" quota_used="1"/></root>)"));
    // Set before the direct call, the timer fires inside the event loop of the trust check. Its
    // call has to find the run already marked as running, or a second check and a second request
    // would follow.
    QTimer::singleShot(0, &controller, [&] { controller.runCalQuota(); });
    controller.runCalQuota();
    ASSERT_TRUE(waitForCondition([&] { return display.calls() > 0; }));
    EXPECT_TRUE(ended());
    // The check itself fetches / through the proxy, so counting those requests counts the checks.
    EXPECT_EQ(server.requestsFor(QStringLiteral("/")).size(), 1) << "the proxy was checked twice";
    EXPECT_EQ(server.requestsFor(kPath).size(), 1);
    EXPECT_EQ(display.results.size(), 1);
    EXPECT_TRUE(display.failures.isEmpty());
}
