#include "EventLoopWait.h"
#include "ServiceTestFiles.h"
#include "TestCertificates.h"
#include "TestClientIdentity.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"

#include "foundation/net/NetworkManagerPool.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"
#include "foundation/net/URLConnection.h"
#include "foundation/net/URLRequest.h"
#include "foundation/config/User.h"
#include "platform/FileTrust.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>

namespace {

using Reply = WebServiceStandIn::Reply;

// Keeps data and failures in separate lists, so a test can tell which kind of callback came as
// well as how many. The connection is given a plain pointer to it, so the recorder has to outlive
// the connection or be dropped on purpose, as one test below does.
struct Recorder : ScriptURLConnectionDelegate {
    QList<QByteArray> data;
    QList<ConnectionError> errors;
    // Adds both kinds of callback: above 0 means the connection has reported something, and
    // exactly 1 means it reported once however many tries it took.
    int calls() const { return int(data.size() + errors.size()); }
    void ConnectionDidReceivedDataConnection(const QByteArray &bytes, ScriptURLConnection *) override
    {
        data.append(bytes);
    }
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *) override
    {
        errors.append(error);
    }
};

// GoogleTest builds a new fixture for each test, so a limit or reply changed in one test does not
// reach the next. The server is declared after the environment and is therefore destroyed before
// it.
class HTTPSConnection : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a server
    // that did not start.
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
    }

    // Builds a form request whose limits are copied from the fixture at the time of the call. A
    // test that changes replyLimit or wholeTimeLimitMs must do so before runScript or runBlocking,
    // because a request already built keeps the old values. timeoutMs limits silence, while
    // totalTimeoutMs limits the length of a whole try.
    URLRequest request(const QString &path, int timeoutMs = URLRequest::kDefaultTimeoutMs)
    {
        URLRequest r = URLRequest::formRequest(server.url(path), "a=1");
        r.timeoutMs = timeoutMs;
        r.totalTimeoutMs = wholeTimeLimitMs;
        r.maxReplyBytes = replyLimit;
        return r;
    }

    // Runs one asynchronous connection to its single callback and until it
    // stops loading; a second callback would come before that.
    Recorder runScript(bool withRetry, int timeoutMs = URLRequest::kDefaultTimeoutMs)
    {
        // Declared before the connection, so the connection, which holds a pointer to it, is
        // destroyed first when the function returns.
        Recorder recorder;
        std::optional<URLRequest> retry;
        if (withRetry)
            retry = request(QStringLiteral("/retry"), timeoutMs);
        std::unique_ptr<ScriptURLConnection> connection(
            ScriptURLConnection::initWithRequestAndRetryRequest(request(QStringLiteral("/req"), timeoutMs), retry));
        connection->setDelegate(&recorder);
        connection->startLoading();
        // EXPECT is used because ASSERT needs a function returning void. After a timeout the
        // caller therefore still gets a recorder, an empty one, and its own checks on the counts
        // fail too.
        EXPECT_TRUE(waitForCondition([&] { return recorder.calls() > 0; }));
        EXPECT_TRUE(waitForCondition([&] { return !connection->isLoading(); }));
        return recorder;
    }

    // Runs a blocking connection on a worker thread while this thread serves.
    QByteArray runBlocking(bool withRetry, URLResponse *response, ConnectionError *error, int timeoutMs = 10000,
                           bool shouldRetry = true)
    {
        // Written by the worker and read here only after wait() has joined it, as are the caller's
        // response and error. No lock is needed as long as that order is kept.
        QByteArray result;
        std::optional<URLRequest> retry;
        if (withRetry)
            retry = request(QStringLiteral("/retry"), timeoutMs);
        // Both requests are built on the test thread, before the worker exists, so the worker does
        // not read the fixture's limits itself.
        const URLRequest main = request(QStringLiteral("/req"), timeoutMs);
        // The lambda holds the locals by reference, so this function must not return while the
        // worker still runs.
        std::unique_ptr<QThread> worker(QThread::create([&] {
            URLConnection connection(retry);
            connection.setShouldRetry(shouldRetry);
            result = connection.sendSynchronousRequestReturningResponseError(main, response, error);
        }));
        worker->start();
        // Waiting here keeps the event loop turning so that the server can answer. Calling
        // worker->wait() straight away would stop the server, and the request could end only by
        // its time limit. The wait() that follows joins the thread even if the condition timed
        // out, since destroying a running QThread aborts the program.
        EXPECT_TRUE(waitForCondition([&] { return worker->isFinished(); }));
        worker->wait();
        return result;
    }

    TestEnvironment env;
    WebServiceStandIn server;
    qint64 replyLimit = URLRequest::kDefaultMaxReplyBytes;
    int wholeTimeLimitMs = URLRequest::kDefaultTotalTimeoutMs;
};

// One row of the two retry tables. A reply list may be shorter than the number of tries, as the
// last reply is then repeated: the blocking row with the single reply 502 "last" expects two tries
// of the retry request and still gets "last".
struct TryCase {
    const char *name;
    QList<Reply> requestReplies;
    QList<Reply> retryReplies;
    bool withRetry;
    int requestTries;
    int retryTries;
    // Null and empty differ here: {} gives a null array. In the blocking table a row may hold both
    // a body and a failure status, because that connection also hands back the body of an error
    // reply.
    QByteArray deliveredData; // null: a failure is expected
    // Rows that succeed hold 0 as well, which the blocking test reads as no failure status in the
    // error and 200 in the response.
    int failureStatus;        // 0: no reply at all
};

} // namespace

// The second try of the request depends on a retry request being given: without one, a single 404
// or broken reply is final. With one, a request that keeps answering 500 is sent twice, then the
// retry request once, which makes three tries and one callback.
TEST_F(HTTPSConnection, ScriptConnectionTriesTheRequestTwiceThenTheRetryRequest)
{
    const QList<TryCase> cases = {
        {"success at once", {Reply::ok("first")}, {}, true, 1, 0, "first", 0},
        {"error status then success", {Reply::withStatus(500, "bad"), Reply::ok("second")}, {}, true, 2, 0, "second", 0},
        {"failure then success", {Reply::broken(), Reply::ok("second")}, {}, true, 2, 0, "second", 0},
        {"retry request succeeds", {Reply::withStatus(503)}, {Reply::ok("third")}, true, 2, 1, "third", 0},
        {"error status everywhere", {Reply::withStatus(500, "r")}, {Reply::withStatus(500, "last")}, true, 2, 1, {}, 500},
        {"everything fails", {Reply::broken()}, {Reply::broken()}, true, 2, 1, {}, 0},
        {"no retry request, error status", {Reply::withStatus(404, "nf")}, {Reply::ok("never")}, false, 1, 0, {}, 404},
        {"no retry request, failure", {Reply::broken()}, {Reply::ok("never")}, false, 1, 0, {}, 0},
    };
    for (const TryCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by the rows, so its record is emptied first; otherwise the counts
        // below would include the tries of earlier rows.
        server.clearRequests();
        server.setReplies(QStringLiteral("/req"), c.requestReplies);
        server.setReplies(QStringLiteral("/retry"), c.retryReplies);
        const Recorder recorder = runScript(c.withRetry);
        EXPECT_EQ(server.requestsFor(QStringLiteral("/req")).size(), c.requestTries);
        EXPECT_EQ(server.requestsFor(QStringLiteral("/retry")).size(), c.retryTries);
        // Failed tries in between must stay silent: the delegate hears only the final outcome. The
        // checks after this one also rely on it, since they look at the first entry of one list.
        ASSERT_EQ(recorder.calls(), 1);
        if (!c.deliveredData.isNull()) {
            ASSERT_EQ(recorder.data.size(), 1);
            EXPECT_EQ(recorder.data.first(), c.deliveredData);
        } else {
            ASSERT_EQ(recorder.errors.size(), 1);
            EXPECT_EQ(recorder.errors.first().statusCode, c.failureStatus);
            // The one row with status 500 answers "r" to the request and "last" to the retry
            // request, so this shows that the reported body is that of the final try and not of an
            // earlier one.
            if (c.failureStatus == 500) {
                EXPECT_EQ(recorder.errors.first().body, QByteArray("last"));
            }
        }
    }
}

// The order is the reverse of the asynchronous connection's: one try of the request, then up to
// two of the retry request. In the row "failure then success" the request breaks, the first retry
// breaks and the second brings "third", hence 1 and 2 tries.
TEST_F(HTTPSConnection, BlockingConnectionTriesTheRequestOnceThenTheRetryRequestTwice)
{
    const QList<TryCase> cases = {
        {"success at once", {Reply::ok("first")}, {}, true, 1, 0, "first", 0},
        {"error status then success", {Reply::withStatus(500)}, {Reply::ok("second")}, true, 1, 1, "second", 0},
        {"failure then success", {Reply::broken()}, {Reply::broken(), Reply::ok("third")}, true, 1, 2, "third", 0},
        {"error status everywhere", {Reply::withStatus(500)}, {Reply::withStatus(502, "last")}, true, 1, 2, "last", 502},
        {"everything fails", {Reply::broken()}, {Reply::broken()}, true, 1, 2, {}, 0},
        {"no retry request", {Reply::withStatus(500, "only")}, {Reply::ok("never")}, false, 1, 0, "only", 500},
    };
    for (const TryCase &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.setReplies(QStringLiteral("/req"), c.requestReplies);
        server.setReplies(QStringLiteral("/retry"), c.retryReplies);
        URLResponse response;
        ConnectionError error;
        const QByteArray body = runBlocking(c.withRetry, &response, &error);
        EXPECT_EQ(server.requestsFor(QStringLiteral("/req")).size(), c.requestTries);
        EXPECT_EQ(server.requestsFor(QStringLiteral("/retry")).size(), c.retryTries);
        EXPECT_EQ(body, c.deliveredData);
        // QByteArray's == treats null and empty as equal, so the line above cannot tell an empty
        // reply from no reply. This one can.
        EXPECT_EQ(body.isNull(), c.deliveredData.isNull());
        // A last status other than 200 is reported as a failure carrying it.
        EXPECT_EQ(error.statusCode, c.failureStatus);
        // Only a row without any reply checks the error code. For the others the response must
        // carry the status of the last try: 502 in the row "error status everywhere", and 200
        // where failureStatus is 0.
        if (c.deliveredData.isNull()) {
            EXPECT_NE(error.code, QNetworkReply::NoError);
        } else {
            EXPECT_EQ(response.statusCode, c.failureStatus ? c.failureStatus : 200);
        }
    }
}

// Each try that ends writes one trace line; under load a try may end before
// the server has even seen it, so the tries are counted there.
TEST_F(HTTPSConnection, SilentServerEndsEachTryByItsTimeOut)
{
    ServiceTestFiles::prepareTraceFolder();
    const QString failedTry = QStringLiteral("Connection failed on retry error:");
    // The reply is due after 30 seconds and the silence limit is 300 ms, so no try can end in any
    // way but by its time limit.
    server.setReply(QStringLiteral("/req"), Reply::delayed(30000, "late"));
    server.setReply(QStringLiteral("/retry"), Reply::delayed(30000, "late"));
    const Recorder recorder = runScript(true, 300);
    ASSERT_EQ(recorder.errors.size(), 1);
    EXPECT_EQ(recorder.errors.first().statusCode, 0);
    EXPECT_TRUE(recorder.errors.first().isTimeout()) << recorder.errors.first().code;
    // Two tries of the request and one of the retry request.
    EXPECT_EQ(ServiceTestFiles::appInterfaceTrace().count(failedTry), 3);
    EXPECT_LE(server.requestsFor(QStringLiteral("/req")).size(), 2);
    EXPECT_LE(server.requestsFor(QStringLiteral("/retry")).size(), 1);

    URLResponse response;
    ConnectionError error;
    EXPECT_TRUE(runBlocking(false, &response, &error, 300).isNull());
    EXPECT_TRUE(error.isTimeout()) << error.code;
    // The trace is added to, not begun again: the three lines from the first part plus one from
    // the blocking connection, which has no retry request and so tries once.
    EXPECT_EQ(ServiceTestFiles::appInterfaceTrace().count(failedTry), 4);
}

// A server that sends a byte now and then never falls silent long enough for
// the silence limit: the limit on a try's whole time ends each try, in both
// connections, long before the reply would be whole.
TEST_F(HTTPSConnection, DrippingServerEndsEachTryByItsWholeTimeLimit)
{
    ServiceTestFiles::prepareTraceFolder();
    // A byte every 50 ms stays well within the 300 ms of silence allowed, so only the 400 ms limit
    // on the whole try can fire. The full body would take 200 * 50 ms = 10 s.
    const int dripMs = 50;
    const QByteArray body(200, 'x');
    for (const QString &path : {QStringLiteral("/req"), QStringLiteral("/retry")})
        server.setReply(path, Reply::dripping(dripMs, body));
    // Has to be set before the connections run, because request() copies it into each request it
    // builds.
    wholeTimeLimitMs = 400;
    const int silenceMs = 300;

    // Measures both connections together. Four tries of about 400 ms come to some 1.6 s, far from
    // the 10 s a single whole drip would need, so the check at the end holds even on a slow
    // machine.
    QElapsedTimer elapsed;
    elapsed.start();
    const Recorder recorder = runScript(true, silenceMs);
    ASSERT_EQ(recorder.errors.size(), 1);
    EXPECT_TRUE(recorder.errors.first().isTimeout()) << recorder.errors.first().code;
    EXPECT_EQ(server.requestsFor(QStringLiteral("/req")).size(), 2);
    EXPECT_EQ(server.requestsFor(QStringLiteral("/retry")).size(), 1);

    URLResponse response;
    ConnectionError error;
    EXPECT_TRUE(runBlocking(false, &response, &error, silenceMs).isNull());
    EXPECT_TRUE(error.isTimeout()) << error.code;
    // Four tries in all, each far shorter than the whole drip.
    EXPECT_LT(elapsed.elapsed(), dripMs * body.size());
    // The 400 in the text is wholeTimeLimitMs from above, so the two must change together. Four
    // lines are two tries of the request, one retry, and one blocking try.
    EXPECT_EQ(ServiceTestFiles::appInterfaceTrace().count(QStringLiteral("given up: no whole reply within 400 ms")), 4);
}

TEST_F(HTTPSConnection, BlockingConnectionForbiddenToRetryTriesOnce)
{
    server.setReply(QStringLiteral("/req"), Reply::withStatus(503, "busy"));
    server.setReply(QStringLiteral("/retry"), Reply::ok("never"));
    URLResponse response;
    ConnectionError error;
    // A retry request is given, yet setShouldRetry(false) overrides it. The caller gets the body
    // of the 503 reply together with the failure status.
    EXPECT_EQ(runBlocking(true, &response, &error, 10000, false), QByteArray("busy"));
    EXPECT_EQ(error.statusCode, 503);
    // Counts requests on every path, so it also shows that "/retry" was not asked.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(HTTPSConnection, FormRequestSendsTheProgramsHeadersAndEscapesEveryValue)
{
    // Set before the request is built, because the version is expected at the end of the
    // User-Agent header below.
    env.setBundleVersion(QStringLiteral("7.2.1"));
    server.setReply(QStringLiteral("/form"), Reply::ok("ok"));
    const QList<QPair<QString, QString>> pairs = {
        {QStringLiteral("amp"), QStringLiteral("a&b")},       {QStringLiteral("eq"), QStringLiteral("x=y")},
        {QStringLiteral("plus"), QStringLiteral("1+1")},      {QStringLiteral("pct"), QStringLiteral("100%")},
        {QStringLiteral("utf"), QStringLiteral("h\u00e9llo w\u00f6rld")}, {QStringLiteral("path"), QStringLiteral("a b/c")},
    };
    const QByteArray body = URLRequest::formBody(pairs);
    // Values are percent-encoded from their UTF-8 bytes, so the two bytes of é become %C3%A9. A
    // space becomes %20 and a plus %2B: form decoders read a bare plus as a space, so "1+1" would
    // otherwise arrive as "1 1".
    EXPECT_EQ(body, QByteArray("amp=a%26b&eq=x%3Dy&plus=1%2B1&pct=100%25&utf=h%C3%A9llo%20w%C3%B6rld&path=a%20b%2Fc"));

    Recorder recorder;
    std::unique_ptr<ScriptURLConnection> connection(
        ScriptURLConnection::initWithRequest(URLRequest::formRequest(server.url(QStringLiteral("/form")), body)));
    connection->setDelegate(&recorder);
    connection->startLoading();
    ASSERT_TRUE(waitForCondition([&] { return recorder.calls() > 0; }));
    ASSERT_EQ(server.requests().size(), 1);
    const WebServiceStandIn::Request sent = server.requests().first();
    EXPECT_EQ(sent.method, QByteArray("POST"));
    EXPECT_EQ(sent.header("User-Agent"), QByteArray("Orvane Mac:7.2.1"));
    EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_EQ(sent.body, body);
    // Decodes what the server received and compares it with the pairs put in. The count matters
    // too, because an unescaped & in "a&b" would split one field into two.
    const QMap<QString, QString> fields = sent.formFields();
    ASSERT_EQ(fields.size(), pairs.size());
    for (const auto &pair : pairs)
        EXPECT_EQ(fields.value(pair.first), pair.second) << pair.first.toStdString();
}

// Status 0 together with an empty request list shows that the connection ended in the TLS
// handshake: neither the form body nor the reply "secret" was exchanged.
TEST_F(HTTPSConnection, UntrustedOrMismatchedCertificatesAreNeverAccepted)
{
    const TestCertificates &certs = TestCertificates::shared();
    // The chain a server presents and the key that goes with its first certificate. The rows
    // differ in what is wrong: the host name, the signatures behind a familiar-looking root, or a
    // bare root that signed itself.
    struct Case {
        const char *name;
        QList<QSslCertificate> chain;
        QSslKey key;
    };
    const QList<Case> cases = {
        {"name of another host", {certs.otherHostServer}, certs.otherHostServerKey},
        {"forged chain ending in a copy of the root", certs.forgedChain(), certs.forgedServerKey},
        {"self-signed root as server", {certs.forgedRoot}, certs.forgedRootKey},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own server because chain and key are given when it is built. The
        // pinned root stays the one the fixture set up, so only the presented chain decides the
        // outcome.
        WebServiceStandIn bad(c.chain, c.key);
        ASSERT_TRUE(bad.start());
        bad.setReply(QStringLiteral("/req"), Reply::ok("secret"));
        Recorder recorder;
        std::unique_ptr<ScriptURLConnection> connection(
            ScriptURLConnection::initWithRequest(URLRequest::formRequest(bad.url(QStringLiteral("/req")), "pwd=x")));
        connection->setDelegate(&recorder);
        connection->startLoading();
        ASSERT_TRUE(waitForCondition([&] { return recorder.calls() > 0; }));
        ASSERT_EQ(recorder.errors.size(), 1);
        EXPECT_EQ(recorder.errors.first().statusCode, 0);
        EXPECT_TRUE(bad.requests().isEmpty()) << "a request body reached an untrusted server";
    }

    // Without the pinned root installed the test root is trusted by nothing.
    env.setKey(QStringLiteral("PinnedRootCertificatePath"), env.root() + QStringLiteral("/missing.pem"));
    // This is the fixture's own server, whose chain is accepted in the other tests. Only the
    // pinned path has changed, so the refusal shows that a missing root file means no trust and
    // not a fallback to other roots.
    server.setReply(QStringLiteral("/req"), Reply::ok("x"));
    const Recorder recorder = runScript(false);
    ASSERT_EQ(recorder.errors.size(), 1);
    EXPECT_TRUE(server.requests().isEmpty());
}

// What was made of the pinned root is kept between requests only while the
// file and its folder stay as they were: a folder that others may now
// change, or another certificate written in its place, is seen by the very
// next request.
TEST_F(HTTPSConnection, AKeptPinnedRootIsCheckedAgainWhenItOrItsFolderChanges)
{
    // The path of the installed root is read from the environment's keys, so the steps below
    // change the very file that the program reads.
    const QString pem = env.keys().value(QStringLiteral("PinnedRootCertificatePath")).toString();
    const QByteArray folder = QFile::encodeName(env.root());
    // Settled, so that requests keep it rather than read it again.
    ASSERT_TRUE(waitForCondition([&] { return !platform::FileTrust::anchorStamp(pem).isEmpty(); }));
    // Rewrites the file in place, so its path stays the same and only the content differs. The
    // QFile closes and flushes when the lambda returns, before the next request is made.
    const auto rewrite = [&](const QSslCertificate &root) {
        QFile file(pem);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(root.toPem()) > 0;
    };
    const TestCertificates &certs = TestCertificates::shared();
    // The change is made just before a request, and trusted tells whether that request should
    // succeed.
    struct Step {
        const char *name;
        std::function<bool()> change;
        bool trusted;
    };
    // The order matters, as each step starts from the state the one before left behind. Every
    // refusal is followed by the step that undoes it, which shows that a refusal is not kept
    // either. Mode 0770 lets the group write to the folder, while 0700 leaves it to the owner.
    const Step steps[] = {
        {"as installed", [] { return true; }, true},
        {"asked again", [] { return true; }, true},
        {"its folder open to the group", [&] { return ::chmod(folder.constData(), 0770) == 0; }, false},
        {"its folder closed again", [&] { return ::chmod(folder.constData(), 0700) == 0; }, true},
        {"another root written over it", [&] { return rewrite(certs.forgedRoot); }, false},
        {"the service's root written back", [&] { return rewrite(certs.root); }, true},
    };
    server.setReply(QStringLiteral("/req"), Reply::ok("x"));
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(step.change());
        server.clearRequests();
        const Recorder recorder = runScript(false);
        // Client and server must agree: a trusted step gives one reply and one request, while a
        // refused step must not let the request reach the server at all.
        EXPECT_EQ(recorder.data.size(), step.trusted ? 1 : 0);
        EXPECT_EQ(server.requests().size(), step.trusted ? 1 : 0);
    }
}

TEST_F(HTTPSConnection, ReplyFormatTagTellsJSONApart)
{
    // One connection serves all rows, so each call also shows that a new tag replaces the one
    // before. The comparison is exact: lower case does not count, and a null tag means not JSON.
    ScriptURLConnection connection;
    const QList<QPair<QString, bool>> cases = {
        {QStringLiteral("JSONFORMAT"), true}, {QStringLiteral("XMLFORMAT"), false},
        {QString(), false},                   {QStringLiteral("jsonformat"), false},
    };
    for (const auto &c : cases) {
        connection.setOutPutFormat(c.first);
        EXPECT_EQ(connection.isOutPutInJSONFormat(), c.second) << c.first.toStdString();
    }
}

TEST_F(HTTPSConnection, StoppedOrOrphanedConnectionCallsNoDelegate)
{
    // The 200 ms of delay leave time to stop the connection, or delete its delegate, while the
    // reply is still outstanding.
    server.setReply(QStringLiteral("/req"), Reply::delayed(200, "late"));
    Recorder recorder;
    std::unique_ptr<ScriptURLConnection> stopped(ScriptURLConnection::initWithRequest(request(QStringLiteral("/req"))));
    stopped->setDelegate(&recorder);
    stopped->startLoading();
    // Waits until the server has the request, so that stopLoading() meets one that is really under
    // way and not one still to be sent.
    ASSERT_TRUE(server.waitForRequests(1));
    stopped->stopLoading();

    // A QObject delegate that goes away while the request runs.
    struct ObjectDelegate : QObject, Recorder {};
    // Deleted by hand below while its request runs, hence the plain pointer. Being a QObject, it
    // can announce its own end, which a bare Recorder cannot.
    auto *gone = new ObjectDelegate;
    std::unique_ptr<ScriptURLConnection> orphaned(ScriptURLConnection::initWithRequest(request(QStringLiteral("/req"))));
    orphaned->setDelegate(gone);
    orphaned->startLoading();
    ASSERT_TRUE(server.waitForRequests(2));
    delete gone;
    // Its reply arrives and ends the request, with nobody to tell.
    EXPECT_TRUE(waitForCondition([&] { return !orphaned->isLoading(); }));
    // The stopped request was sent first and has the same delay, so by now its reply would have
    // come as well. Checking for zero calls any earlier would prove little.
    EXPECT_FALSE(stopped->isLoading());
    EXPECT_EQ(recorder.calls(), 0);
}

TEST_F(HTTPSConnection, ServerThatAsksForTheClientCertificateGetsTheAccountsIdentity)
{
    const TestClientIdentity &identity = TestClientIdentity::shared();
    server.requireClientCertificate(identity.authority);
    server.setReply(QStringLiteral("/req"), Reply::ok("hello"));

    // No identity installed: the server refuses the connection.
    User::sharedUser()->SaveCertificateIdentityData();
    // Expecting an error and no recorded request shows that the refusal comes before any HTTP is
    // exchanged.
    Recorder refused = runScript(false);
    EXPECT_EQ(refused.errors.size(), 1);
    EXPECT_TRUE(server.requests().isEmpty());

    // The identity is installed before SaveCertificateIdentityData() is called again, as that call
    // has to find it in place for the next request.
    identity.install(env);
    User::sharedUser()->SaveCertificateIdentityData();
    Recorder accepted = runScript(false);
    ASSERT_EQ(accepted.data, QList<QByteArray>{"hello"});
    ASSERT_EQ(server.requests().size(), 1);
    // Compares the certificate itself, so having presented just any certificate the authority
    // accepts would not be enough.
    EXPECT_EQ(server.requests().first().clientCertificate, identity.certificate);
}

TEST_F(HTTPSConnection, RequestsInARowKeepOneTLSConnectionAndNoCookies)
{
    // The reply sets a cookie on purpose: a client that kept cookies would send it back with the
    // second request.
    const Reply withCookie{200, "kept", {{"Set-Cookie", "session=abc; Path=/"}}, 0, false, false};
    // connections is the number the server should have accepted after both requests: 1 if the
    // second reused the first's connection, 2 if it had to open another.
    struct Case {
        const char *name;
        std::function<void(const QUrl &)> twoRequests;
        int connections;
    };
    // The connection object is destroyed at the end of each call, so whatever keeps the TLS
    // connection open between two calls must live outside it.
    const auto oneScriptRequest = [](const QUrl &url) {
        Recorder recorder;
        std::unique_ptr<ScriptURLConnection> connection(
            ScriptURLConnection::initWithRequest(URLRequest::formRequest(url, "a=1")));
        connection->setDelegate(&recorder);
        connection->startLoading();
        ASSERT_TRUE(waitForCondition([&] { return recorder.calls() > 0; }));
        EXPECT_EQ(recorder.data, QList<QByteArray>{"kept"});
    };
    // Both requests run inside a single worker, the condition under which the table expects one
    // connection. The bodies are compared only after the thread has been joined.
    const auto twoBlockingRequests = [](const QUrl &url) {
        QList<QByteArray> bodies;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            for (int i = 0; i < 2; ++i)
                bodies << URLConnection::sendSynchronousRequest(URLRequest::formRequest(url, "a=1"), nullptr, nullptr);
        }));
        worker->start();
        EXPECT_TRUE(waitForCondition([&] { return worker->isFinished(); }));
        worker->wait();
        EXPECT_EQ(bodies, (QList<QByteArray>{"kept", "kept"}));
    };
    // The last row renews the manager pool between its requests, which must drop the kept
    // connection and so costs a second one.
    const QList<Case> cases = {
        {"one after the other", [&](const QUrl &url) { oneScriptRequest(url); oneScriptRequest(url); }, 1},
        {"blocking, on one worker thread", twoBlockingRequests, 1},
        {"managers renewed in between, as at sign-out",
         [&](const QUrl &url) {
             oneScriptRequest(url);
             NetworkManagerPool::renew();
             oneScriptRequest(url);
         },
         2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each row starts its count of accepted connections at zero.
        WebServiceStandIn keeping;
        keeping.setKeepAlive(true);
        keeping.setReply(QStringLiteral("/req"), withCookie);
        ASSERT_TRUE(keeping.start());
        c.twoRequests(keeping.url(QStringLiteral("/req")));
        ASSERT_EQ(keeping.requests().size(), 2);
        EXPECT_EQ(keeping.acceptedConnections(), c.connections);
        EXPECT_FALSE(keeping.requests().last().hasHeader("Cookie"));
    }
}

// A kept connection keeps the TLS settings it was opened with: once the
// identity is gone (as at sign-out) it carries nothing more.
TEST_F(HTTPSConnection, KeptConnectionServesOnlyTheIdentityItWasOpenedWith)
{
    const TestClientIdentity &identity = TestClientIdentity::shared();
    server.setKeepAlive(true);
    server.requireClientCertificate(identity.authority);
    server.setReply(QStringLiteral("/req"), Reply::ok("hello"));
    identity.install(env);
    User::sharedUser()->SaveCertificateIdentityData();
    EXPECT_EQ(runScript(false).data, QList<QByteArray>{"hello"});

    // Asserted because remove() fails when there is no such file, in which case the rest would not
    // be testing a lost identity.
    ASSERT_TRUE(QFile::remove(env.keys().value(QStringLiteral("ClientCertificatePath")).toString()));
    User::sharedUser()->SaveCertificateIdentityData();
    // Had the kept connection been used, this request would have succeeded with the old identity.
    // The failure, an unchanged request count and a further accepted connection together show that
    // a new handshake was made and refused.
    EXPECT_EQ(runScript(false).errors.size(), 1);
    EXPECT_EQ(server.requests().size(), 1);
    // The refused handshake may be tried more than once.
    EXPECT_GE(server.acceptedConnections(), 2);
}

TEST_F(HTTPSConnection, ReplyLargerThanTheLimitIsAFailedTryNotData)
{
    // The limit includes its own value: 1001 bytes are refused in both connections, while 1000
    // bytes at the end are delivered whole to the script connection.
    replyLimit = 1000;
    server.setReply(QStringLiteral("/req"), Reply::ok(QByteArray(1001, 'x')));
    const Recorder refused = runScript(false);
    EXPECT_TRUE(refused.data.isEmpty());
    ASSERT_EQ(refused.errors.size(), 1);
    EXPECT_NE(refused.errors.first().code, QNetworkReply::NoError);

    URLResponse response;
    ConnectionError error;
    EXPECT_TRUE(runBlocking(false, &response, &error).isEmpty());
    EXPECT_NE(error.code, QNetworkReply::NoError);

    server.setReply(QStringLiteral("/req"), Reply::ok(QByteArray(1000, 'x')));
    const Recorder accepted = runScript(false);
    ASSERT_EQ(accepted.data.size(), 1);
    EXPECT_EQ(accepted.data.first(), QByteArray(1000, 'x'));
}

TEST_F(HTTPSConnection, LargeAndCompressedRepliesArriveWhole)
{
    // Several megabytes arrive in many reads; a compressed body is longer
    // once inflated than the reply first tells.
    QByteArray body;
    // Counting upwards makes almost every stretch of the body different, so a lost, repeated or
    // swapped piece shows in the comparison. The loop ends at the first size of 3 MiB or more,
    // which must stay below the default reply limit used here.
    for (int i = 0; body.size() < 3 * 1024 * 1024; ++i)
        body += QByteArray::number(i) + ' ';
    // qCompress puts four bytes with the original length before the zlib stream. HTTP's "deflate"
    // coding expects the zlib stream alone, so they are cut off.
    Reply deflated = Reply::ok(qCompress(body).mid(4));
    deflated.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("deflate")));
    for (const Reply &reply : {Reply::ok(body), deflated}) {
        server.setReply(QStringLiteral("/req"), reply);
        const Recorder script = runScript(false);
        ASSERT_EQ(script.data.size(), 1);
        // Compared inside EXPECT_TRUE so that a failure prints two sizes and not megabytes of
        // body.
        EXPECT_TRUE(script.data.first() == body) << script.data.first().size() << " of " << body.size();
        URLResponse response;
        ConnectionError error;
        EXPECT_TRUE(runBlocking(false, &response, &error) == body);
    }
}
