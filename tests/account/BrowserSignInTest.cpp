/*
 * Exercises two sign-in paths of the same shape: a start request obtains an address, that address
 * is opened as a page and then polled, and a successful poll passes a name and password to the
 * ordinary sign-in's details request. Opened pages are recorded instead of being shown, and the
 * tests call the poll timers' tick themselves, so no test waits for the real interval. Replies
 * have to be set before the step that asks for them. Failing attempts are also checked for the
 * absence of a details request, which shows that they stopped before the hand-over.
 */
#include "EventLoopWait.h"
#include "SignInDelegateRecorder.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"

#include "account/CredentialFieldEncoder.h"
#include "account/LoginViewController.h"
#include "account/TokenPoll.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/system/HCUtilityCrypto.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

// Single sign-on and social sign-in against the web-service stand-in: the
// token requests, the polls driven tick by tick, the hand-over to the
// ordinary sign-in, and every way an attempt ends.

namespace {

using Reply = WebServiceStandIn::Reply;
const QString kDetails = QStringLiteral("/cgi-bin/v1/user-details.cgi");
const QString kSSOToken = QStringLiteral("/sso/token");
// The client learns this path, like the social one below, from the token reply a test sets up; the
// poll goes wherever that reply points.
const QString kSSOPoll = QStringLiteral("/sso/poll");
const QString kClientToken = QStringLiteral("/orvane/login/social/client_token");
const QString kSocialPoll = QStringLiteral("/social/poll");
// This text and the next differ only by "or password", and neither contains the other, so a
// contains() check can tell a closed trust gate from the other failures.
const QString kConnectionText = QStringLiteral("Unable to connect to server as the username/email address is incorrect.");
const QString kGateText =
    QStringLiteral("Unable to connect to server as the username/email address or password is incorrect.");

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

class BrowserSignIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        ServiceTestFiles::prepareTraceFolder();
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("ann"));
        controller.setDelegate(&main);
        // Keeps each page address in a list, so a test can check what would have been opened and
        // in how many steps.
        controller.setPageOpener([this](const QUrl &page) { opened << page; });
        controller.view();
        // Default answer for the ordinary sign-in, so a successful hand-over gets a usable reply
        // without each test setting one.
        server.setReply(kDetails, Reply::ok("<root><login acctype=\"RIDUZA\" accstat=\"A\" zarnsrvr=\"s.example\" cnfgstat=\"SET\"/></root>"));
    }

    // Sets the token reply before the click, because the click sends the request. Callers read the
    // recorded request and the timer state directly afterwards, without waiting, so the token
    // exchange has to be over when this returns.
    void startSSO(const QString &name, const QString &tokenURL)
    {
        server.setReply(kSSOToken, Reply::ok(json({{"code", 200}, {"result", QJsonObject{{"token_url", tokenURL}}}})));
        controller.ssoUserNameTextField()->setText(name);
        controller.ssoLogin()->click();
    }

    // Puts the forged proxy into the proxy settings as the manual proxy. Requests made after this
    // call meet it, while an attempt already started keeps its running timer, which lets a test
    // close the gate between two ticks.
    void closeTrustGate()
    {
        forged = WebServiceStandIn::startForgedProxy();
        ASSERT_TRUE(forged);
        ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(forged->serverPort())));
    }

    // The state an ended attempt has to leave: no poll timer running, both inputs enabled and the
    // progress hidden, so that the next attempt can start from the same form.
    void expectUsableSSOForm()
    {
        EXPECT_FALSE(controller.ssoLoginTimer()->isRunning());
        EXPECT_TRUE(controller.ssoLogin()->isEnabled());
        EXPECT_TRUE(controller.ssoUserNameTextField()->isEnabled());
        // isHidden() asks whether the widget itself was hidden; isVisible() would be false anyway
        // in a form whose window is not shown, and would prove nothing.
        EXPECT_TRUE(controller.ssoForm()->progress->isHidden());
    }

    QString ssoError() const { return controller.ssoErrorLabel()->text(); }

    TestEnvironment env;
    WebServiceStandIn server;
    // Null until closeTrustGate() runs; held here so that the proxy's port stays served for the
    // rest of the test.
    std::unique_ptr<WebServiceStandIn> forged;
    RecordingSignInDelegate main;
    LoginViewController controller;
    QList<QUrl> opened;
};

} // namespace

TEST_F(BrowserSignIn, SingleSignOnTokenRequestEscapesTheNameAndCarriesItsAuth)
{
    startSSO(QStringLiteral("  a+b@example.com "), server.url(kSSOPoll).toString());

    ASSERT_EQ(server.requestsFor(kSSOToken).size(), 1);
    const WebServiceStandIn::Request sent = server.requestsFor(kSSOToken).first();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_NE(sent.header("User-Agent"), HCUtility::getUserAgent().toUtf8());
    EXPECT_TRUE(sent.query.startsWith("username=a%2Bb%40example.com&from=desktop&auth=")) << sent.query.toStdString();
    // The auth is the name under the configured key and IV.
    QString auth = QUrlQuery(sent.query).queryItemValue("auth", QUrl::FullyDecoded);
    // The encoded value may be broken into lines, so the breaks are removed before the Base64 text
    // is decoded.
    auth.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    const auto name = HCUtility::AES128OperationDataKeyIv(
        HCUtility::AESDecrypt, QByteArray::fromBase64(auth.toLatin1()),
        HCLocalizedString(QStringLiteral("AESSingleSignOnKey")), HCLocalizedString(QStringLiteral("AESSingleSignOnIV")));
    ASSERT_TRUE(name);
    EXPECT_EQ(*name, "a+b@example.com");

    // The address from the token reply serves twice, as the page to open and as the target of the
    // polls.
    EXPECT_EQ(opened, QList<QUrl>{server.url(kSSOPoll)});
    EXPECT_TRUE(controller.ssoLoginTimer()->isRunning());
    EXPECT_TRUE(server.requestsFor(kSSOPoll).isEmpty()) << "the first poll waits ten seconds";
    EXPECT_FALSE(controller.ssoLogin()->isEnabled());
}

TEST_F(BrowserSignIn, SingleSignOnSuccessOnTheThirdPollSignsInWithTheSecret)
{
    // One reply for each poll, in order. The two WAIT replies differ in having an error code of 0
    // or none at all, and neither may end the attempt.
    server.setReplies(kSSOPoll, {Reply::ok(json({{"message", "WAIT"}, {"error_code", 0}})), Reply::ok(json({{"message", "WAIT"}})),
                                 Reply::ok(json({{"message", "SUCCESS"}, {"code", 200}, {"result", QJsonObject{{"secret", "s3&cret"}}}}))});
    startSSO(QStringLiteral("ann"), server.url(kSSOPoll).toString());
    for (int tick = 0; tick < 3; ++tick)
        controller.ssoLoginTimer()->tick();

    // Each tick sends its poll and handles the reply before returning, so the count can be read
    // without waiting.
    EXPECT_EQ(server.requestsFor(kSSOPoll).size(), 3);
    EXPECT_EQ(server.requestsFor(kSSOPoll).first().method, "POST");
    EXPECT_FALSE(controller.ssoLoginTimer()->isRunning());
    EXPECT_EQ(controller.retryForSSOLogin(), 3);
    // Unlike the polls, the details request may come after the last tick has returned, so it needs
    // the event loop.
    ASSERT_TRUE(waitForCondition([&] { return !server.requestsFor(kDetails).isEmpty(); }));
    const QMap<QString, QString> fields = server.requestsFor(kDetails).first().formFields();
    EXPECT_EQ(fields.value("username"), "ann");
    // The "&" shows that the secret is escaped in the form body; sent as it is, it would end the
    // field after "s3".
    EXPECT_EQ(fields.value("password"), "s3&cret");
    EXPECT_TRUE(controller.isSSOUser());
}

// Twelve polls are the limit. A reply without an error code is tolerated for eleven polls, and its
// message is shown on the twelfth. A code such as 7 keeps the attempt waiting through all twelve,
// and the thirteenth tick gives up with the general text and sends nothing, hence 13 ticks but 12
// polls. Code 400 or an unreadable reply ends it on the first poll.
TEST_F(BrowserSignIn, SingleSignOnPollEndsAsItsRepliesSay)
{
    struct Case {
        const char *name;
        Reply reply;
        int ticks;
        int polls;    // polls sent
        QString shown; // what the single sign-on form says at the end
    } cases[] = {
        {"no error code fails on the twelfth poll", Reply::ok(json({{"message", "Still waiting"}})), 12, 12, "Still waiting"},
        {"400 stops at once", Reply::ok(json({{"message", "Refused"}, {"error_code", 400}})), 1, 1, "Refused"},
        {"other codes wait until the thirteenth tick", Reply::ok(json({{"message", "Later"}, {"error_code", 7}})), 13, 12,
         kConnectionText},
        {"unreadable reply", Reply::ok("<html>"), 1, 1, kConnectionText},
        // Refusals carry the service's answer in their body.
        {"status 400 with the provider's message", Reply::withStatus(400, json({{"message", "Denied by the provider"}, {"error_code", 400}})),
         1, 1, "Denied by the provider"},
        {"status 401 PENDING keeps polling", Reply::withStatus(401, json({{"error_code", 7}, {"message", "PENDING"}})), 13, 12,
         kConnectionText},
        {"a refusal without a body", Reply::withStatus(502), 1, 1, kConnectionText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.setReply(kSSOPoll, c.reply);
        startSSO(QStringLiteral("ann"), server.url(kSSOPoll).toString());
        for (int tick = 0; tick < c.ticks; ++tick) {
            // Checked before each tick, so an attempt that ends too early is reported with the
            // tick at which it had stopped.
            EXPECT_TRUE(controller.ssoLoginTimer()->isRunning()) << tick;
            controller.ssoLoginTimer()->tick();
        }
        EXPECT_EQ(server.requestsFor(kSSOPoll).size(), c.polls);
        EXPECT_TRUE(ssoError().contains(c.shown)) << ssoError().toStdString();
        expectUsableSSOForm();
        EXPECT_TRUE(server.requestsFor(kDetails).isEmpty());
    }
}

// The start fails before any page is opened. The same refusal body is sent once with status 200
// and once with status 403 and has to give the same text, so the service's reason is not lost with
// the status. Replies that offer no reason fall back to the general text.
TEST_F(BrowserSignIn, SingleSignOnStartsThatCannotGoOnEndWithAMessage)
{
    struct Case {
        const char *name;
        Reply token;
        QString shown;
    } cases[] = {
        {"plain http token page", Reply::ok(json({{"code", 200}, {"result", QJsonObject{{"token_url", "http://127.0.0.1:1/p"}}}})),
         kConnectionText},
        {"empty token page", Reply::ok(json({{"code", 200}, {"result", QJsonObject{{"token_url", ""}}}})), kConnectionText},
        {"no result", Reply::ok(json({{"code", 200}})), kConnectionText},
        {"service refuses", Reply::ok(json({{"code", 403}, {"message", "Not an SSO account"}})),
         "Unable to connect to server. Reason: Not an SSO account"},
        {"service refuses with status 403", Reply::withStatus(403, json({{"code", 403}, {"message", "Not an SSO account"}})),
         "Unable to connect to server. Reason: Not an SSO account"},
        {"not JSON", Reply::ok("oops"), kConnectionText},
        {"server error", Reply::withStatus(500), kConnectionText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        server.setReply(kSSOToken, c.token);
        controller.ssoUserNameTextField()->setText(QStringLiteral("ann"));
        controller.ssoLogin()->click();
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_TRUE(ssoError().contains(c.shown)) << ssoError().toStdString();
        expectUsableSSOForm();
    }

    // Blank and over-long names never reach the service.
    server.clearRequests();
    // Three spaces count as an empty name, in line with the trimming seen in the token request
    // test.
    controller.ssoUserNameTextField()->setText(QStringLiteral("   "));
    controller.ssoLogin()->click();
    EXPECT_TRUE(ssoError().contains("to subscribe."));
    // One character above the limit of 255.
    controller.ssoUserNameTextField()->setText(QString(256, QLatin1Char('a')));
    controller.ssoLogin()->click();
    EXPECT_EQ(ssoError(), "Username field can contain upto 255 characters");
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(BrowserSignIn, ClosedTrustGateSendsNothingToTheTokenPages)
{
    // The attempt starts with the gate open, so that the gate can close while polling is under
    // way.
    startSSO(QStringLiteral("ann"), server.url(kSSOPoll).toString());
    ASSERT_TRUE(controller.ssoLoginTimer()->isRunning());
    closeTrustGate();
    controller.ssoLoginTimer()->tick();
    EXPECT_TRUE(server.requestsFor(kSSOPoll).isEmpty());
    EXPECT_TRUE(ssoError().contains(kGateText)) << ssoError().toStdString();
    expectUsableSSOForm();

    // The token request of the first half is still on record and would hide whether the next two
    // starts send anything.
    server.clearRequests();
    controller.ssoLogin()->click();
    controller.performGoogleLogin();
    EXPECT_TRUE(server.requests().isEmpty());
    // A refused start must not leave the account marked as signed in through this route.
    EXPECT_FALSE(controller.isLoginThroughGoogle());
    EXPECT_TRUE(controller.mErrorLabel()->text().contains(kGateText));
}

TEST_F(BrowserSignIn, SocialSignInDecryptsThePasswordAndDeletesItsTokenOnce)
{
    const QString password = QStringLiteral("pw-social");
    // A fresh encoder draws its own random bytes, so the client has to decode this text without
    // knowing the draw.
    const QString encrypted = CredentialFieldEncoder().encode(password);
    server.setReply(kClientToken, Reply::ok(json({{"error", false}, {"result", QJsonObject{{"token", server.url(kSocialPoll).toString()}}}})));
    // The first two replies keep the attempt waiting: one has a null result, the other a name
    // without a password. The third has both and ends the polling, and the fourth answers the
    // token delete.
    server.setReplies(kSocialPoll, {Reply::ok(json({{"error", false}, {"result", QJsonValue()}})),
                                    Reply::ok(json({{"error", false}, {"result", QJsonObject{{"username", "ann"}}}})),
                                    Reply::ok(json({{"error", false}, {"result", QJsonObject{{"username", "ann"}, {"password", encrypted}}}})),
                                    Reply::ok(json({{"deleted", true}}))});
    controller.performGoogleLogin();

    ASSERT_EQ(server.requestsFor(kClientToken).size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(server.requestsFor(kClientToken).first().body).object();
    // The identity is sent twice, in clear here and encoded in "auth", and the two have to agree.
    EXPECT_EQ(body.value("machineId").toString(), LoginViewController::computerIdentityText());
    // Whatever IV the request drew, the text behind the prefix comes back.
    EXPECT_EQ(CredentialFieldEncoder::decode(body.value("auth").toString(), QString(16, QLatin1Char('x'))),
              LoginViewController::computerIdentityText());
    EXPECT_EQ(opened, QList<QUrl>{server.url(kSocialPoll)});

    for (int tick = 0; tick < 3; ++tick)
        controller.gmailLoginTimer()->tick();
    EXPECT_FALSE(controller.gmailLoginTimer()->isRunning());
    const QList<WebServiceStandIn::Request> polls = server.requestsFor(kSocialPoll);
    // Three ticks make four requests, because the delete goes to the same address directly after
    // the successful poll.
    ASSERT_EQ(polls.size(), 4);
    const QJsonObject deleted = QJsonDocument::fromJson(polls.last().body).object();
    EXPECT_EQ(deleted.value("delete").toString(), "YES");
    // The delete repeats the auth value of the start request instead of drawing a new one.
    EXPECT_EQ(deleted.value("auth"), body.value("auth"));
    ASSERT_TRUE(waitForCondition([&] { return !server.requestsFor(kDetails).isEmpty(); }));
    // The details request carries the clear password, so decoding took place before the hand-over.
    EXPECT_EQ(server.requestsFor(kDetails).first().formFields().value("password"), password);
    EXPECT_TRUE(controller.isLoginThroughGoogle());
}

// Covers the endings without a sign-in. A refusal is shown on the twelfth poll and a null result
// runs into the time-out on the thirteenth tick, while a password that cannot be decoded or an
// unreadable reply ends the attempt at once. Whatever the ending, the token is deleted exactly
// once.
TEST_F(BrowserSignIn, EverySocialAttemptEndsWithOneTokenDeleteAndItsOwnAuth)
{
    struct Case {
        const char *name;
        Reply poll;
        int ticks;
        QString shown;
    } cases[] = {
        {"service refuses on the twelfth poll", Reply::ok(json({{"error", true}, {"result", QJsonObject{{"message", "Denied"}}}})),
         12, "Denied"},
        {"time-out", Reply::ok(json({{"error", false}, {"result", QJsonValue()}})), 13,
         "There was some problem.Try again later."},
        {"password that is not Base64",
         Reply::ok(json({{"error", false}, {"result", QJsonObject{{"username", "ann"}, {"password", "%%%"}}}})), 1,
         "There was some problem.Try again later."},
        {"unreadable reply", Reply::ok("<html>"), 1, "There was some problem.Try again later."},
    };
    QStringList auths;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        server.setReply(kClientToken, Reply::ok(json({{"error", false}, {"result", QJsonObject{{"token", server.url(kSocialPoll).toString()}}}})));
        server.setReply(kSocialPoll, c.poll);
        controller.performGoogleLogin();
        auths << QJsonDocument::fromJson(server.requestsFor(kClientToken).first().body).object().value("auth").toString();
        for (int tick = 0; tick < c.ticks; ++tick)
            controller.gmailLoginTimer()->tick();
        EXPECT_FALSE(controller.gmailLoginTimer()->isRunning());
        int deletes = 0;
        // Polls and deletes share one path, so a delete is recognised by its body; each match adds
        // one.
        for (const WebServiceStandIn::Request &request : server.requestsFor(kSocialPoll))
            deletes += QJsonDocument::fromJson(request.body).object().value("delete").toString() == "YES";
        EXPECT_EQ(deletes, 1);
        EXPECT_TRUE(controller.mErrorLabel()->text().contains(c.shown)) << controller.mErrorLabel()->text().toStdString();
        EXPECT_TRUE(controller.mUserNameTextField()->isEnabled());
        EXPECT_TRUE(server.requestsFor(kDetails).isEmpty());
        // A later tick of an ended attempt sends nothing.
        const qsizetype sent = server.requestsFor(kSocialPoll).size();
        // Calls tick on a timer that has already stopped, as a late event would.
        controller.gmailLoginTimer()->tick();
        EXPECT_EQ(server.requestsFor(kSocialPoll).size(), sent);
    }
    auths.removeDuplicates();
    // Four attempts with four different values: none reused the auth of the one before.
    EXPECT_EQ(auths.size(), 4);
}

// The texts are looked up under their own "%@" keys, so a translation fills in the service's reason.
TEST_F(BrowserSignIn, RefusalTextIsLookedUpUnderItsOwnKey)
{
    // The stored text differs from its key, so finding it on the form proves the lookup. Had the
    // reason been filled in first, the key would read "Reason: Not an SSO account" and match no
    // entry.
    env.setKey(QStringLiteral("Unable to connect to server. Reason: %@"), QStringLiteral("Verbindung abgelehnt: %@"));
    server.setReply(kSSOToken, Reply::ok(json({{"code", 403}, {"message", "Not an SSO account"}})));
    controller.ssoUserNameTextField()->setText(QStringLiteral("ann"));
    controller.ssoLogin()->click();
    EXPECT_TRUE(ssoError().contains(QStringLiteral("Verbindung abgelehnt: Not an SSO account"))) << ssoError().toStdString();
}
