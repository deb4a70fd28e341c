#include "EventLoopWait.h"
#include "ServiceTestFiles.h"
#include "WebServiceStandIn.h"
#include "ZarnControllerTestSupport.h"

#include "storage/operations/ZarnQuotaCalculation.h"
#include "storage/operations/ZarnQuotaCalculationDelegate.h"
#include "storage/operations/ZarnQuotaController.h"
#include "storage/operations/ZarnQuotaControllerDelegateProtocol.h"

#include "foundation/net/ScriptURLConnection.h"

#include <QPointer>

namespace {

// Implements both delegate interfaces and stores their outcomes in the same fields, so both
// fixtures can use the same checks.
class QuotaDisplay : public QObject, public ZarnQuotaControllerDelegateProtocol, public ZarnQuotaCalculationDelegate {
public:
    void ZarnQuotaCalculationDidFinishSuccessfullyWithOutput(ZarnQuotaController *, const QVariantMap &o) override
    {
        results << o;
    }
    void ZarnQuotaCalculationDidFailWithError(const QString &m, ZarnQuotaController *) override { failures << m; }
    void ZarnQuotaCalculationDidCancel(ZarnQuotaController *) override { ++cancels; }
    void ZarnRestQuotaCalculationDidFinishSuccessfullyWithOutput(const QVariantMap &o) override { results << o; }
    void ZarnRestQuotaCalculationDidFailWithError(const QString &e, ZarnQuotaCalculation *) override { failures << e; }
    void ZarnRestQuotaCalculationDidCancel(ZarnQuotaCalculation *) override { ++cancels; }

    // The sum of all endings: a value of 1 rules out a second result as well as a failure or a
    // cancel that follows a result.
    int calls() const { return int(results.size() + failures.size()) + cancels; }
    QList<QVariantMap> results;
    QStringList failures;
    int cancels = 0;
};

class ZarnQuotaControllerTest : public ZarnControllerTest {
protected:
    void SetUp() override
    {
        ZarnControllerTest::SetUp();
        controller.setExecutorPath(utility());
        controller.setDelegate(&display);
        // Failed runs are counted against a limit, so each test starts from zero to have all its
        // tries.
        controller.setQuotaRetryCount(0);
    }
    void finish()
    {
        ASSERT_TRUE(waitForCondition([&] { return display.calls() > 0; }));
        QCoreApplication::processEvents();
    }

    QuotaDisplay display;
    ZarnQuotaController controller;
};

// The figures are compared as text, just as they stand in the answer, not as numbers.
QVariantMap quota(const char *total, const char *used, const char *count)
{
    return QVariantMap{{"totalquota", total}, {"usedquota", used}, {"filecount", count}};
}

TEST_F(ZarnQuotaControllerTest, LiveQueryReadsTheFigures)
{
    // The element is spread over two writes and two lines. The figures are still found, so the
    // output has to be searched as a whole and not line by line.
    zarn.script({ZarnStandIn::Run::printing({"<quota totalquota=\"1000\"\n", "usedquota=\"200\" filecount=\"7\" />\n"})});
    controller.runCalQuota();
    finish();
    ASSERT_EQ(display.results.size(), 1);
    EXPECT_EQ(display.results.first(), quota("1000", "200", "7"));
    EXPECT_EQ(display.calls(), 1);
    EXPECT_TRUE(ranWith().contains("--get-quota"));
    EXPECT_TRUE(ranWith().contains("--pvt-key=KEYENC"));
}

// An answer without a single figure is no quota: the display keeps what it
// showed, and the failure names the answer.
TEST_F(ZarnQuotaControllerTest, OutputWithoutFiguresIsAFailure)
{
    zarn.script({ZarnStandIn::Run::printing({"<nothing here=\"1\" />\n"})});
    controller.runCalQuota();
    finish();
    EXPECT_TRUE(display.results.isEmpty());
    // The failure text is the answer itself without its final line break.
    EXPECT_EQ(display.failures, QStringList{QStringLiteral("<nothing here=\"1\" />")});
}

TEST_F(ZarnQuotaControllerTest, FailedRunsAreRetriedAsLiveQueriesUpToFourRuns)
{
    // The first and the third run count as failed because of what they print, not because the
    // utility reports a failure.
    zarn.script({ZarnStandIn::Run::printing({"connection established\n"}),
                 ZarnStandIn::Run::failing("ERROR: busy\n"), ZarnStandIn::Run::printing({"an error\n"})});
    // Holds for the first run only: run 0 asks for the quota file, and the three retries switch to
    // the live query.
    controller.setCommandType(QStringLiteral("FromFile"));
    controller.runCalQuota();
    finish();
    // The earlier failures stay silent. Only the last text reaches the display, once the limit of
    // four runs is used up.
    EXPECT_EQ(display.failures, QStringList{"an error\n"});
    EXPECT_EQ(display.calls(), 1);
    ASSERT_EQ(zarn.received().size(), 4);
    EXPECT_TRUE(ranWith(0).contains("--quota-fromfile"));
    for (int run = 1; run < 4; ++run)
        EXPECT_TRUE(ranWith(run).contains("--get-quota"));
    EXPECT_TRUE(traceLines().contains("Quota failed ...Quota retry count limit exceeded:4"));
}

TEST_F(ZarnQuotaControllerTest, QuotaFileModeCutsTheUsedQuotaAlsoAfterARetry)
{
    // The retry is a live query, yet "512 bytes" is still cut to "512": the cut follows the mode
    // set at the start, not the kind of run that answered.
    zarn.script({ZarnStandIn::Run::failing("error\n"),
                 ZarnStandIn::Run::printing({"<q usedquota=\"512 bytes\" totalquota=\"9\" filecount=\"3\" />\n"})});
    controller.setCommandType(QStringLiteral("FromFile"));
    controller.runCalQuota();
    finish();
    ASSERT_EQ(display.results.size(), 1);
    EXPECT_EQ(display.results.first(), quota("9", "512", "3"));
    // A success puts the count back to zero, so the next request has all its tries again.
    EXPECT_EQ(controller.quotaRetryCount(), 0);
}

TEST_F(ZarnQuotaControllerTest, EmptyOutputMapsKnownPhrasesAndIsNeverASuccess)
{
    struct Case {
        const char *name;
        ZarnStandIn::Run run;
        QString message;
    };
    // With nothing on standard output, a known phrase in the error text is turned into a fixed
    // message. Without any text the message is null, which the display can tell from an empty one.
    const QList<Case> cases = {
        {"maintenance", ZarnStandIn::Run::failing("the account is under maintenance\n"), "account is under maintenance"},
        {"verification", ZarnStandIn::Run::failing("encryption verification failed\n"), "encryption verification failed"},
        {"silent", ZarnStandIn::Run::printing({}), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both the old failure and the old runs have to be cleared, since finish() waits for any
        // ending and the run count below is meant for this case alone.
        display.failures.clear();
        zarn.script({c.run});
        zarn.clearReceived();
        controller.runCalQuota();
        finish();
        ASSERT_EQ(display.failures.size(), 1);
        EXPECT_EQ(display.failures.first(), c.message);
        EXPECT_EQ(display.failures.first().isNull(), c.message.isNull());
        EXPECT_TRUE(display.results.isEmpty());
        // One run only: a run without output is not retried, unlike the failures in the retry
        // test.
        EXPECT_EQ(zarn.received().size(), 1);
    }
}

TEST_F(ZarnQuotaControllerTest, CancelEndsOnceWithoutRetry)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    controller.runCalQuota();
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1; }));
    controller.cancel();
    finish();
    EXPECT_EQ(display.cancels, 1);
    EXPECT_EQ(display.calls(), 1);
    // A stopped run must not be taken for a failed one, which would start the utility again.
    EXPECT_EQ(zarn.received().size(), 1);
}

class ZarnQuotaCalculationTest : public ZarnControllerTest {
protected:
    void SetUp() override
    {
        ZarnControllerTest::SetUp();
        // The server has to be running before its address is handed to the service keys and to the
        // user below.
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        ServiceTestFiles::prepareTraceFolder();
        User *user = User::sharedUser();
        // The ampersand here and the equals sign and blank in the password would break up or
        // change the form fields if they were sent unescaped.
        user->setUserName(QStringLiteral("Ann&Co"));
        user->setPassword(QStringLiteral("pa=ss word"));
        user->setWebServerIP(QStringLiteral("web.example.com"));
        user->setWebServerAddress(server.hostAndPort());
        calculation.setDelegate(&display);
    }
    // Keeps a guarded pointer to the request, which turns null when the request is deleted;
    // finish() relies on that.
    void start()
    {
        calculation.calculateQuota();
        request = calculation.mValidatorConnectionObj();
    }
    // Once the request is gone nothing can call back any more: the event
    // after which a second ending would have shown.
    void finish()
    {
        ASSERT_TRUE(waitForCondition([&] { return display.calls() > 0; }));
        ASSERT_TRUE(waitForCondition([&] { return request.isNull(); }));
    }

    QPointer<ScriptURLConnection> request;
    WebServiceStandIn server;
    QuotaDisplay display;
    ZarnQuotaCalculation calculation;
};

const QString kQuotaPath = QStringLiteral("/zarn/getAccountQuota");

TEST_F(ZarnQuotaCalculationTest, PostsTheEscapedFormAndReadsTheFirstAttributedElement)
{
    // The root element has no attributes and is passed over, the quota element is taken, and the
    // later "x" element must not add its own attribute to the result.
    server.setReply(kQuotaPath, WebServiceStandIn::Reply::ok(
                                    R"(<?xml version="1.0"?><root><quota totalquota="2048" usedquota="1024"/><x a="1"/></root>)"));
    start();
    finish();
    ASSERT_EQ(display.results.size(), 1);
    EXPECT_EQ(display.results.first(), (QVariantMap{{"totalquota", "2048"}, {"usedquota", "1024"}}));
    EXPECT_EQ(display.calls(), 1);
    const QList<WebServiceStandIn::Request> requests = server.requestsFor(kQuotaPath);
    ASSERT_EQ(requests.size(), 1);
    // The user name arrives in lower case, "Ann&Co" as "ann&co", while the password keeps its
    // exact characters.
    EXPECT_EQ(requests.first().formFields().value("uid"), "ann&co");
    EXPECT_EQ(requests.first().formFields().value("pwd"), "pa=ss word");
    EXPECT_EQ(requests.first().header("Content-Type"), "application/x-www-form-urlencoded");
    // Not the program's own agent: this call sends none of its own.
    EXPECT_FALSE(requests.first().header("User-Agent").startsWith("Orvane"));
    EXPECT_FALSE(calculation.isRunning());
}

TEST_F(ZarnQuotaCalculationTest, RepliesWithoutBothFiguresAndFailedRequestsFailOnce)
{
    // A missing figure, a body that is not XML and an error status all lead to the same text, so
    // the display needs to handle just one kind of failure.
    const QList<WebServiceStandIn::Reply> replies = {
        WebServiceStandIn::Reply::ok(R"(<root><quota totalquota="2048"/></root>)"),
        WebServiceStandIn::Reply::ok("not xml"),
        WebServiceStandIn::Reply::withStatus(500),
    };
    for (const WebServiceStandIn::Reply &reply : replies) {
        // The same calculation is started three times; clearing the failures makes finish() wait
        // for the new one, and clearing the requests lets the single try be counted.
        display.failures.clear();
        server.clearRequests();
        server.setReply(kQuotaPath, reply);
        start();
        finish();
        EXPECT_EQ(display.failures, QStringList{ZarnQuotaCalculation::kFailureText});
        EXPECT_TRUE(display.results.isEmpty());
        // One try only.
        EXPECT_EQ(server.requestsFor(kQuotaPath).size(), 1);
    }
}

TEST_F(ZarnQuotaCalculationTest, ClosedTrustGateSendsNoCredentials)
{
    const std::unique_ptr<WebServiceStandIn> intercepting = WebServiceStandIn::startForgedProxy();
    ASSERT_TRUE(intercepting);
    ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(intercepting->serverPort())));
    start();
    finish();
    EXPECT_EQ(display.failures, QStringList{ZarnQuotaCalculation::kFailureText});
    EXPECT_EQ(display.calls(), 1);
    // The failure has to come before the form is posted: the service has seen no request, and so
    // neither user name nor password.
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(traceLines().contains("Proxy Failure:Zarn quota calculation failed"));
}

TEST_F(ZarnQuotaCalculationTest, CancelEndsOnce)
{
    // The reply is held back long enough for the cancel to come first. It holds both figures, so
    // without the cancel it would end as a result.
    server.setReply(kQuotaPath, WebServiceStandIn::Reply::delayed(2000, "<q totalquota=\"1\" usedquota=\"1\"/>"));
    start();
    // The request must have reached the server, so the cancel meets a call that is waiting for its
    // reply.
    ASSERT_TRUE(server.waitForRequests(1));
    calculation.cancel();
    // The cancel let the request go; once it is deleted nothing can call
    // back any more. (A deletion asked outside any event handler waits for
    // an explicit flush.)
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(request.isNull());
    EXPECT_EQ(display.cancels, 1);
    EXPECT_EQ(display.calls(), 1);
}

} // namespace
