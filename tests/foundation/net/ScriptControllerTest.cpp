#include "EventLoopWait.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "TinyProxy.h"
#include "WebServiceStandIn.h"

#include "foundation/net/ScriptController.h"
#include "foundation/net/ScriptControllerDelegate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Reply = WebServiceStandIn::Reply;
using Fields = QMap<QString, QString>;

const QString kFailedToLogin =
    QStringLiteral("Failed to login. Ensure that you do not have an intermittent internet connection.");

// Collects callbacks by kind. Assigning a fresh Outcome() empties the three lists while the
// address handed to setDelegate stays the same, so a loop can reset it without registering the
// delegate again.
struct Outcome : ScriptControllerDelegate {
    QStringList connectionErrors;
    QStringList parseErrors;
    QList<QVariant> successes;
    // Counts callbacks of every kind, so a wait also ends on an unexpected kind, and one error
    // plus one success shows up as 2 where a test expects 1.
    int calls() const { return int(connectionErrors.size() + parseErrors.size() + successes.size()); }
    void connectionErrorForObject(const QString &message, ScriptController *) override { connectionErrors << message; }
    void parsingFailedWithErrorForObject(const QString &error, ScriptController *) override { parseErrors << error; }
    void didScriptControllerFinishedSuccessfullyWithObject(const QVariant &object, ScriptController *) override
    {
        successes << object;
    }
};

QString traceText()
{
    return ServiceTestFiles::appInterfaceTrace();
}

class ScriptControllerCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works against a
        // service that did not start.
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        // The trust check sends its test request to "/"; the tests that use a checked proxy count
        // the requests for this path to learn how often the check ran.
        server.setReply(QStringLiteral("/"), Reply::ok("pong"));
        ServiceTestFiles::prepareTraceFolder();
        controller.setDelegate(&outcome);
    }

    // Runs one asynchronous call to its callback, then until no request of
    // the controller runs: a second callback would come before that.
    void run(const std::function<void()> &call)
    {
        // The wait below compares the count with zero, not with an earlier count, so outcome must
        // be empty on entry. A callback left from an earlier case would end the wait before the
        // new call has reported.
        call();
        EXPECT_TRUE(waitForCondition([&] { return outcome.calls() > 0; }));
        EXPECT_TRUE(settled());
    }

    // Returns false if a request is still running when the wait gives up, so callers check the
    // result. Once it returns true, an exact callback count is meaningful.
    bool settled()
    {
        return waitForCondition([&] { return controller.runningRequests() == 0; });
    }

    // A proxy that passes the trust check, so that every check runs its
    // test request (and its event loop) through it.
    void useCheckedProxy()
    {
        // The proxy has to be running first, because its port goes into the settings written next.
        ASSERT_TRUE(proxy.start()) << proxy.error().toStdString();
        ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(proxy.port())));
    }

    // Members are destroyed in reverse order, so the controller goes away before the service and
    // the environment it works with.
    TestEnvironment env;
    WebServiceStandIn server;
    ScriptController controller;
    Outcome outcome;
    TinyProxy proxy;
};

// One row of the table: how to start a call, and what the service should then see. The json flag
// picks the format of the success reply, since some calls read JSON and others XML.
struct CallCase {
    const char *name;
    std::function<void(ScriptController &, const QString &server)> call;
    QString path;
    // Holds the values as they read after form decoding. It is a map, so the order of the fields
    // in the body is not compared.
    Fields fields;
    bool json;
    // Number of requests expected when each one is answered with status 500: 3 for the calls that
    // try again, 1 for those that give up at once.
    int triesWhenFailing;
};

// Each special character would change the form if sent raw: "&" would start a new field, "+" would
// be read as a space, "%" would start an escape, and the last letter needs more than one byte in
// UTF-8.
const QString kUser = QStringLiteral("a&b=c+d%e \u00e9");
const QString kPassword = QStringLiteral("p&w=1");

// The lambdas copy the user and password because they run after this function has returned. The
// rows also fix how a key selects the encryption type: the key "default" gives enctype "default"
// and no pvtkey field, while "k&y=1" gives enctype "private" with the key in pvtkey.
QList<CallCase> callCases()
{
    const QString u = kUser;
    const QString p = kPassword;
    return {
        {"getServerAddress", [u, p](ScriptController &c, const QString &) { c.getServerAddressPassword(u, p); },
         "/zarn/getServerAddress", {{"uid", u}, {"pwd", p}}, false, 1},
        {"validateAccount", [u, p](ScriptController &c, const QString &s) { c.validateAccount(s, u, p); },
         "/zarn/validateAccount", {{"uid", u}, {"pwd", p}}, false, 1},
        {"CreateOrvaneSyncAccount default",
         [u, p](ScriptController &c, const QString &) { c.CreateOrvaneSyncAccountPwdPrivateKey(u, p, "default"); },
         "/rozudar/appjsp/OVELiteSyncAccountConfigure.jsp",
         {{"username", u}, {"password", p}, {"enctype", "default"}}, false, 3},
        {"CreateOrvaneSyncAccount private",
         [u, p](ScriptController &c, const QString &) { c.CreateOrvaneSyncAccountPwdPrivateKey(u, p, "k&y=1"); },
         "/rozudar/appjsp/OVELiteSyncAccountConfigure.jsp",
         {{"username", u}, {"password", p}, {"enctype", "private"}, {"pvtkey", "k&y=1"}}, false, 3},
        {"GetOrvanesyncAccountUsernameAndPassword",
         [u, p](ScriptController &c, const QString &) {
             c.GetOrvanesyncAccountUsernameAndPasswordPwdPrivateKey(u, p, "default");
         },
         "/cgi-bin/v1/user-details.cgi", {{"username", u}, {"password", p}, {"enctype", "default"}}, false, 3},
        {"configureAccountASDefault", [u, p](ScriptController &c, const QString &s) { c.configureAccountASDefault(s, u, p); },
         "/sc/zarn/configureAccount", {{"uid", u}, {"pwd", p}, {"enctype", "default"}}, false, 3},
        {"configureAccountASPrivate",
         [u, p](ScriptController &c, const QString &s) { c.configureAccountASPrivate(s, u, p, "key"); },
         "/sc/zarn/configureAccount", {{"uid", u}, {"pwd", p}, {"enctype", "private"}, {"pvtkey", "key"}}, false, 3},
        {"getAccountQuota", [u, p](ScriptController &c, const QString &s) { c.getAccountQuota(s, u, p); },
         "/zarn/getAccountQuota", {{"uid", u}, {"pwd", p}}, false, 1},
        {"validateEncryptionKey", [u, p](ScriptController &c, const QString &s) { c.validateEncryptionKey(s, u, p, "k+1"); },
         "/zarn/validatePvtKey", {{"uid", u}, {"pwd", p}, {"pvtkey", "k+1"}}, false, 1},
        {"DisplayQuota", [u, p](ScriptController &c, const QString &s) { c.DisplayQuota(s, u, p); },
         "/zarn/getUsedQuota", {{"uid", u}, {"pwd", p}}, false, 1},
        {"getAccountDetails", [u, p](ScriptController &c, const QString &) { c.getAccountDetails(u, p); },
         "/sc/cgi-bin/get_ovsync_zarn_details_xml_ip.cgi", {{"username", u}, {"password", p}}, true, 3},
        {"getAllURLs", [u, p](ScriptController &c, const QString &) { c.getAllURLsPasswordAccessToken(u, p, "t&k"); },
         "/login/appLogin", {{"username", u}, {"password", p}, {"access_token", "t&k"}}, true, 1},
        {"linkComputer",
         [u, p](ScriptController &c, const QString &) { c.linkComputerPasswordSystemNameSystemID(u, p, "Mac & Co", "id=7"); },
         "/devices/link", {{"username", u}, {"password", p}, {"name", "Mac & Co"}, {"type", "1"}, {"id", "id=7"}}, true, 1},
        {"unlinkComputer",
         [u, p](ScriptController &c, const QString &) { c.unlinkComputerPasswordSystemNameSystemID(u, p, "Mac", "7"); },
         "/devices/unlink", {{"username", u}, {"password", p}, {"name", "Mac"}, {"type", "1"}, {"id", "7"}}, true, 1},
        {"forgotPassword", [u](ScriptController &c, const QString &) { c.forgotPassword(u); }, "/forgotpwd",
         {{"email", u}}, true, 1},
        {"changePassword", [u, p](ScriptController &c, const QString &) { c.changePasswordPassword(u, p); }, "/login",
         {{"username", u}, {"password", p}, {"access_token", "Y"}}, true, 1},
        {"loginFBClient", [](ScriptController &c, const QString &) { c.loginFBClient("sig.na=ture"); },
         "/facebook/login", {{"signed_request", "sig.na=ture"}}, true, 1},
        {"linkFBAccount", [u, p](ScriptController &c, const QString &) { c.linkFBAccountUserNamePassword("s&r", u, p); },
         "/facebook/linkFBAccount", {{"signed_request", "s&r"}, {"username", u}, {"password", p}}, true, 1},
        {"rename",
         [u, p](ScriptController &c, const QString &s) {
             // rename takes no key argument; it sends the one stored in the controller, so the key
             // must be set first. This request spells the field "pvtKey", unlike the "pvtkey" of
             // the other rows, and the comparison is case-sensitive.
             c.setPrivateKey("pk&1");
             c.rename(s, u, p, "/a&b/old name", "/a&b/new=name");
         },
         "/zarn/renameFileFolder",
         {{"uid", u}, {"pwd", p}, {"pvtKey", "pk&1"}, {"oldpath", "/a&b/old name"}, {"newpath", "/a&b/new=name"}}, false, 1},
        {"download",
         [u, p](ScriptController &c, const QString &s) {
             // The loops reuse one controller for all rows, so this also replaces the "pk&1" that
             // the rename row stored.
             c.setPrivateKey("pk");
             c.download(s, u, p, "/docs/a+b.txt");
         },
         "/zarn/downloadFile", {{"uid", u}, {"pwd", p}, {"pvtkey", "pk"}, {"p", "/docs/a+b.txt"}}, false, 1},
    };
}

} // namespace

// All rows run one after another on the same controller, so a call that left it in a busy state
// would make a later row fail. Both reply formats carry the same status, which lets one check at
// the end serve XML and JSON.
TEST_F(ScriptControllerCalls, EachCallSendsItsEscapedFormAndReportsItsReplyOnce)
{
    for (const CallCase &c : callCases()) {
        SCOPED_TRACE(c.name);
        // Some rows share a path, such as the two configureAccount rows. Without clearing, the
        // second of them would find 2 requests instead of 1.
        server.clearRequests();
        outcome = Outcome();
        server.setReply(c.path, Reply::ok(c.json ? QByteArray(R"({"status":"ok"})") : QByteArray(R"(<tree status="ok"/>)")));
        run([&] { c.call(controller, server.hostAndPort()); });

        const QList<WebServiceStandIn::Request> sent = server.requestsFor(c.path);
        // Fatal on purpose: the checks below take the first element, which an empty list does not
        // have.
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.first().method, QByteArray("POST"));
        EXPECT_TRUE(sent.first().header("User-Agent").startsWith("Orvane Mac:"));
        EXPECT_EQ(sent.first().header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // Decoded fields are compared first, then the raw separators are counted. For
        // getServerAddress the two fields allow one "&"; if the user and password went out
        // unescaped, their own two would raise the count to 3.
        EXPECT_EQ(sent.first().formFields(), c.fields);
        // No raw "&" or "=" of a value may reach the body unescaped.
        EXPECT_EQ(sent.first().body.count('&') + 1, c.fields.size());
        // The controller is idle by now, so a second success from the same reply would already be
        // in the list and fail this check.
        ASSERT_EQ(outcome.successes.size(), 1);
        EXPECT_EQ(outcome.successes.first().toMap().value(QStringLiteral("status")).toString(), QStringLiteral("ok"));
    }
}

// Repeated tries must stay invisible to the delegate: configureAccountASDefault reaches the
// service three times, yet reports a single connection error after the last one.
TEST_F(ScriptControllerCalls, FailedTriesEndInOneConnectionError)
{
    for (const CallCase &c : callCases()) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        outcome = Outcome();
        // The body is the same well-formed XML that counts as success with status 200, so only the
        // status code can make the call fail.
        server.setReply(c.path, Reply::withStatus(500, R"(<tree status="ok"/>)"));
        run([&] { c.call(controller, server.hostAndPort()); });
        EXPECT_EQ(server.requestsFor(c.path).size(), c.triesWhenFailing);
        EXPECT_EQ(outcome.connectionErrors, QStringList{kFailedToLogin});
        EXPECT_EQ(outcome.calls(), 1);
    }
}

// The attributes of the nested login element arrive as entries of a flat map. The "message" entry
// is not in the reply; it is added when the words have been read.
TEST_F(ScriptControllerCalls, UserDetailsReplyIsReportedOnceFromItsWords)
{
    server.setReply(QStringLiteral("/cgi-bin/v1/user-details.cgi"),
                    Reply::ok(R"(<root><login uid="ann" server="s1.example" quota="10"></login></root>)"));
    run([&] { controller.GetOrvanesyncAccountUsernameAndPasswordPwdPrivateKey("ann", "pw", "default"); });
    ASSERT_EQ(outcome.successes.size(), 1);
    const QVariantMap reply = outcome.successes.first().toMap();
    EXPECT_EQ(reply.value(QStringLiteral("message")).toString(), QStringLiteral("SUCCESS"));
    EXPECT_EQ(reply.value(QStringLiteral("uid")).toString(), QStringLiteral("ann"));
    EXPECT_EQ(reply.value(QStringLiteral("server")).toString(), QStringLiteral("s1.example"));
    EXPECT_EQ(reply.value(QStringLiteral("quota")).toString(), QStringLiteral("10"));
    // The same reply must not also be reported as a parse error beside its success.
    EXPECT_TRUE(outcome.parseErrors.isEmpty());
}

// Four replies fail in different ways: an unclosed item, an unclosed login, JSON without its
// closing brace, and valid JSON whose top level is a plain string. Each must give one parse error,
// and none may leave its content in the trace.
TEST_F(ScriptControllerCalls, UnreadableRepliesFailWithoutTracingTheirContent)
{
    // The call takes no arguments because its lambda captures the fixture by reference; the list
    // must therefore not outlive the test body.
    struct Case {
        const char *name;
        std::function<void()> call;
        QString path;
        QByteArray reply;
    };
    const QList<Case> cases = {
        {"malformed XML", [&] { controller.getAccountQuota(server.hostAndPort(), "ann", "pw"); }, "/zarn/getAccountQuota",
         R"(<tree password="hunter2"><item></tree>)"},
        {"malformed user details", [&] { controller.GetOrvanesyncAccountUsernameAndPasswordPwdPrivateKey("ann", "pw", "default"); },
         "/cgi-bin/v1/user-details.cgi", R"(<root><login pwd="hunter2"></root>)"},
        {"unreadable JSON", [&] { controller.forgotPassword("ann"); }, "/forgotpwd", R"({"token": "hunter2")"},
        {"JSON that is no collection", [&] { controller.forgotPassword("ann"); }, "/forgotpwd", R"("hunter2")"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outcome = Outcome();
        server.setReply(c.path, Reply::ok(c.reply));
        run(c.call);
        EXPECT_EQ(outcome.parseErrors.size(), 1);
        EXPECT_TRUE(outcome.successes.isEmpty());
    }
    // Requiring the failure line shows that the trace was written at all; otherwise the absence of
    // "hunter2" below would prove nothing.
    EXPECT_TRUE(traceText().contains(QStringLiteral("Parsing failed. For Data : ")));
    EXPECT_FALSE(traceText().contains(QStringLiteral("hunter2")));
}

TEST_F(ScriptControllerCalls, JSONArrayArrivesAsAList)
{
    server.setReply(QStringLiteral("/devices/link"), Reply::ok(R"([{"id":1},{"id":2}])"));
    run([&] { controller.linkComputerPasswordSystemNameSystemID("ann", "pw", "Mac", "1"); });
    ASSERT_EQ(outcome.successes.size(), 1);
    // The type is checked as well as the size, because toList() also converts other list types,
    // such as a string list.
    EXPECT_EQ(outcome.successes.first().typeId(), QMetaType::QVariantList);
    EXPECT_EQ(outcome.successes.first().toList().size(), 2);
}

TEST_F(ScriptControllerCalls, ClosedTrustGateMakesNoRequestAndReportsOnce)
{
    // A proxy whose chain does not verify with the pinned root.
    const std::unique_ptr<WebServiceStandIn> intercepting = WebServiceStandIn::startForgedProxy();
    // startForgedProxy may yield no object, and its port is needed for the settings in the next
    // step.
    ASSERT_TRUE(intercepting);
    ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(intercepting->serverPort())));

    struct Case {
        const char *name;
        std::function<void()> call;
        QString traceLine;
    };
    const QList<Case> cases = {
        {"create sync account", [&] { controller.CreateOrvaneSyncAccountPwdPrivateKey("ann", "pw", "default"); },
         "Proxy Failure:Create Orvane sync account details failed"},
        {"sync account details", [&] { controller.GetOrvanesyncAccountUsernameAndPasswordPwdPrivateKey("ann", "pw", "default"); },
         "Proxy Failure:Get Orvane sync account details failed"},
        {"configure default", [&] { controller.configureAccountASDefault(server.hostAndPort(), "ann", "pw"); },
         "Proxy Failure: configure account details failed"},
        {"configure private", [&] { controller.configureAccountASPrivate(server.hostAndPort(), "ann", "pw", "k"); },
         "Proxy Failure: configure account details failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        outcome = Outcome();
        // The call is made directly instead of through run(): the refusal has to reach the
        // delegate before the method returns, so the outcome can be read at once.
        c.call();
        EXPECT_EQ(outcome.connectionErrors, QStringList{kFailedToLogin});
        EXPECT_TRUE(traceText().contains(c.traceLine));
    }
    // Checked over all four cases together. The first list would show a form handed to the proxy,
    // the second one sent to the service by going around it.
    EXPECT_TRUE(intercepting->requests().isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

// These calls fill the caller's map before they return, so no wait is needed and the delegate
// plays no part. A reply that is not a JSON object, an error status and a failed connection all
// end in an empty map.
TEST_F(ScriptControllerCalls, BlockingCallsReturnTheReplyObjectOrNothing)
{
    server.setReply(QStringLiteral("/devices/getStatus"), Reply::ok(R"({"status":"linked","id":"7"})"));
    server.setReply(QStringLiteral("/share/getPublicLink"), Reply::ok(R"(["not", "an", "object"])"));
    server.setReply(QStringLiteral("/login/appLogin"), Reply::withStatus(500, R"({"status":"error"})"));

    QVariantMap status;
    controller.getComputerStatusPasswordSystemIDResult(kUser, kPassword, "7", &status);
    EXPECT_EQ(status.value(QStringLiteral("status")).toString(), QStringLiteral("linked"));
    ASSERT_EQ(server.requestsFor(QStringLiteral("/devices/getStatus")).size(), 1);
    EXPECT_EQ(server.requestsFor(QStringLiteral("/devices/getStatus")).first().formFields(),
              (Fields{{"username", kUser}, {"password", kPassword}, {"id", "7"}}));

    // The stale entry tells clearing from leaving alone: a method that returned early without
    // touching the map would fail the isEmpty() check. The reply here is a valid JSON array, which
    // is still not an object.
    QVariantMap link{{QStringLiteral("stale"), 1}};
    controller.getPublicLinkPasswordPathFileTypeResult("ann", "pw", "/a b", "F", &link);
    EXPECT_TRUE(link.isEmpty());
    EXPECT_EQ(server.requestsFor(QStringLiteral("/share/getPublicLink")).first().formFields(),
              (Fields{{"username", "ann"}, {"password", "pw"}, {"path", "/a b"}, {"type", "F"}}));

    // This call goes to "/login/appLogin" and does not send the path it is given, hence the search
    // for "not" in the body. The reply is a JSON object, so the empty map comes from its status
    // 500.
    QVariantMap share;
    controller.shareFilePasswordPathResult("ann", "pw", "/not/sent", &share);
    EXPECT_TRUE(share.isEmpty());
    EXPECT_FALSE(server.requestsFor(QStringLiteral("/login/appLogin")).first().body.contains("not"));

    env.setKey(QStringLiteral("SyncWebSiteHostURL"), QStringLiteral("https://127.0.0.1:1"));
    QVariantMap unreachable{{QStringLiteral("stale"), 1}};
    controller.getComputerStatusPasswordSystemIDResult("ann", "pw", "7", &unreachable);
    EXPECT_TRUE(unreachable.isEmpty());
}

TEST_F(ScriptControllerCalls, UploadSendsTheFolderAndFileAsMultipart)
{
    const QString folder = env.root() + QStringLiteral("/up/docs");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/report.bin");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The length is passed because the data starts with a zero byte, where a plain C string would
    // end. It counts 2 control bytes, 7 for "payload", 8 for "--AaB03x" and 2 for the line end:
    // 19.
    out.write(QByteArray("\x00\x01payload--AaB03x\r\n", 19));
    // Closing flushes the data, so the upload reads the whole file.
    out.close();

    server.setReply(QStringLiteral("/zarn/uploadFile"), Reply::ok("done"));
    controller.setPrivateKey(QStringLiteral("pk"));
    ASSERT_TRUE(controller.upload(server.hostAndPort(), QStringLiteral("ann"), QStringLiteral("pw"), file));
    // upload() returns before its request is known to have arrived, and the outcome gets no
    // callback to wait for, so the test waits on the service side.
    ASSERT_TRUE(server.waitForRequests(1));
    const WebServiceStandIn::Request sent = server.requests().first();
    EXPECT_EQ(sent.path, QStringLiteral("/zarn/uploadFile"));
    const QByteArray type = sent.header("Content-Type");
    ASSERT_TRUE(type.startsWith("multipart/form-data; boundary="));
    // Everything after the prefix is taken as the boundary, so the header must hold no further
    // parameter and no quotes around it.
    const QByteArray boundary = type.mid(int(qstrlen("multipart/form-data; boundary=")));
    // The file holds the usual boundary, so another one is used.
    EXPECT_NE(boundary, QByteArray("AaB03x"));
    const QByteArray body = sent.body;
    // The opening delimiter has no line break before it, and the closing one ends in two more
    // dashes; receivers find the end of the body by them.
    EXPECT_TRUE(body.startsWith("--" + boundary + "\r\n"));
    EXPECT_TRUE(body.endsWith("\r\n--" + boundary + "--\r\n"));
    // Each value is matched up to the next delimiter, so extra bytes behind it would fail. The "p"
    // field carries the folder that holds the file, not the path of the file itself.
    for (const auto &field : {std::pair<QByteArray, QByteArray>{"uid", "ann"}, {"pwd", "pw"}, {"pvtkey", "pk"},
                              {"p", QFile::encodeName(folder)}}) {
        EXPECT_TRUE(body.contains("Content-Disposition: form-data; name=\"" + field.first + "\"\r\n\r\n" + field.second
                                  + "\r\n--" + boundary + "\r\n"))
            << field.first.toStdString();
    }
    // The bytes must pass through unchanged, including the zero byte and the line end that belongs
    // to the file and precedes the one of the delimiter.
    EXPECT_TRUE(body.contains("name=\"uploadFile\"; filename=\"report.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n"
                              + QByteArray("\x00\x01payload--AaB03x\r\n", 19)));
    EXPECT_EQ(outcome.calls(), 0);
}

// Starts a slow call, a quick one of another kind, and a second slow one of the first kind while
// the others run. None may cancel or swallow another: 2 slow and 1 quick request must give exactly
// 3 endings.
TEST_F(ScriptControllerCalls, EachCallEndsOnceWhateverStartsMeanwhile)
{
    server.setReply(QStringLiteral("/zarn/getAccountQuota"), Reply::delayed(200, R"(<tree status="slow"/>)"));
    server.setReply(QStringLiteral("/zarn/validateAccount"), Reply::ok(R"(<tree status="quick"/>)"));
    controller.getAccountQuota(server.hostAndPort(), "ann", "pw");
    controller.validateAccount(server.hostAndPort(), "ann", "pw");
    controller.getAccountQuota(server.hostAndPort(), "bob", "pw");
    // Waits for at least 3 so that a surplus callback does not upset the wait; the exact count is
    // checked after the controller has become idle.
    ASSERT_TRUE(waitForCondition([&] { return outcome.calls() >= 3; }));
    EXPECT_TRUE(settled());
    QStringList endings;
    for (const QVariant &success : std::as_const(outcome.successes))
        endings << success.toMap().value(QStringLiteral("status")).toString();
    // Replies may finish in any order, so the endings are sorted before they are compared.
    endings.sort();
    EXPECT_EQ(endings, (QStringList{"quick", "slow", "slow"}));
    EXPECT_EQ(outcome.calls(), 3);
    EXPECT_EQ(server.requestsFor(QStringLiteral("/zarn/getAccountQuota")).size(), 2);
}

// The trust check blocks in an event loop that still runs timers: a call of
// the same kind started from one is refused, once, and sends nothing.
TEST_F(ScriptControllerCalls, NoSecondCallOfAKindStartsWhileTheTrustCheckRuns)
{
    useCheckedProxy();
    server.setReply(QStringLiteral("/sc/zarn/configureAccount"), Reply::ok(R"(<tree status="ok"/>)"));
    // Must be queued before the outer call. A zero timer fires only once an event loop runs, and
    // the first one to run is the loop inside the trust check, so this call starts in the middle
    // of the other.
    QTimer::singleShot(0, &controller,
                       [&] { controller.configureAccountASPrivate(server.hostAndPort(), "ann", "pw", "k"); });
    controller.configureAccountASPrivate(server.hostAndPort(), "ann", "pw", "k");
    // Two callbacks are due: the refusal of the inner call and the success of the outer one.
    ASSERT_TRUE(waitForCondition([&] { return outcome.calls() >= 2; }));
    EXPECT_TRUE(settled());
    EXPECT_EQ(outcome.connectionErrors, QStringList{kFailedToLogin});
    EXPECT_EQ(outcome.successes.size(), 1);
    EXPECT_EQ(server.requestsFor(QStringLiteral("/")).size(), 1) << "the proxy was checked twice";
    EXPECT_EQ(server.requestsFor(QStringLiteral("/sc/zarn/configureAccount")).size(), 1);
}

TEST_F(ScriptControllerCalls, ControllerDeletedDuringTheTrustCheckSendsNothing)
{
    useCheckedProxy();
    server.setReply(QStringLiteral("/sc/zarn/configureAccount"), Reply::ok(R"(<tree status="ok"/>)"));
    // Allocated on the heap because it is to be destroyed by deleteLater() while one of its own
    // methods is still on the stack.
    auto *doomed = new ScriptController;
    doomed->setDelegate(&outcome);
    const QPointer<ScriptController> guard(doomed);
    // deleteLater() is called from within the loop of the trust check, so that same loop carries
    // out the deletion before the method returns. Afterwards the method may not touch its members.
    QTimer::singleShot(0, doomed, [doomed] { doomed->deleteLater(); });
    doomed->configureAccountASPrivate(server.hostAndPort(), "ann", "pw", "k");
    ASSERT_TRUE(guard.isNull()) << "the controller outlived the trust check";
    EXPECT_EQ(outcome.calls(), 0);
    // The one request for "/" shows that the check really was under way when the controller went;
    // the form itself must never follow.
    EXPECT_EQ(server.requestsFor(QStringLiteral("/")).size(), 1);
    EXPECT_TRUE(server.requestsFor(QStringLiteral("/sc/zarn/configureAccount")).isEmpty());
}

// Calls the static parser directly, so it needs neither service nor fixture. The whole map is
// compared: a tag name, a quote or a ">" left over from the closing tags would fail it.
TEST(ScriptControllerReplies, UserDetailsWordsBecomeUnquotedEntries)
{
    const QVariantMap parsed = ScriptController::parsedDataForUser(
        QStringLiteral(R"(<root> <login a="1" b="two"></login></root>)"));
    const QVariantMap expected{{QStringLiteral("message"), QStringLiteral("SUCCESS")},
                               {QStringLiteral("a"), QStringLiteral("1")},
                               {QStringLiteral("b"), QStringLiteral("two")}};
    EXPECT_EQ(parsed, expected);
}
