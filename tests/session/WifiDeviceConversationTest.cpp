/*
 * Runs WifiDeviceConversation, and once OVWifi, against a scripted HTTP server and checks both the
 * answers handed back and the queries as sent. SetUp starts the server, puts its address into the
 * settings and installs a responder that looks up "fname/opt" in answers and adds the same key to
 * steps. A test fills answers, starts a call that reports through a callback, waits for it, and
 * then compares steps or the recorded requests. The script must be in place before the call
 * starts, because the responder reads answers when a request arrives.
 */
#include "EventLoopWait.h"
#include "PlainHttpStandIn.h"
#include "TestEnvironment.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "session/OVWifi.h"
#include "session/WifiDeviceConversation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkProxy>

#include <gtest/gtest.h>

namespace {

// Option "pwdchk" with value "0" gives the element path root, security, pwdchk, errno, with 0 as
// the text of the last.
QByteArray errnoReply(const QByteArray &option, const QByteArray &value)
{
    return "<?xml version=\"1.0\"?><root><security><" + option + "><errno>" + value + "</errno></" + option
        + "></security></root>";
}

} // namespace

// The Wi-Fi backup device played by a plain HTTP server: it answers each
// query by its "fname" and "opt" with the scripted XML and records the
// queries, decoded and as sent.
class WifiDeviceConversationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(device.start());
        env.setKey("WifiBackupDeviceAdminName", "admin");
        env.setKey("WifiBackupDeviceAddress", device.hostAndPort());
        QDir().mkpath(QFileInfo(env.keys().value("AppInterfaceTraceFilePath").toString()).absolutePath());
        device.setResponder([this](const PlainHttpStandIn::Request &request) {
            const QMap<QString, QString> fields = PlainHttpStandIn::queryFields(request);
            const QString step = fields.value("fname") + "/" + fields.value("opt");
            steps << step;
            // A step with no script gets an empty body, not an error, as the map returns an empty
            // value for a missing key.
            return PlainHttpStandIn::Reply::ok(answers.value(step));
        });
    }
    QString traceText()
    {
        // Flushing first brings lines the logger still holds into the file; a file that cannot be
        // opened reads as an empty string.
        HCBackupProgressLogger::progressLogger()->flushAll();
        QFile trace(env.keys().value("AppInterfaceTraceFilePath").toString());
        return trace.open(QIODevice::ReadOnly) ? QString::fromUtf8(trace.readAll()) : QString();
    }
    std::optional<bool> authenticate(WifiDeviceConversation &conversation, const QString &user, const QString &password)
    {
        // The optional keeps "no answer" apart from a refusal: after a time-out it is empty, which
        // equals neither true nor false in the callers' comparisons.
        std::optional<bool> result;
        conversation.wifiDefaultAuthentication(user, password, [&result](bool ok) { result = ok; });
        EXPECT_TRUE(waitForCondition([&result] { return result.has_value(); }));
        return result;
    }

    TestEnvironment env;
    PlainHttpStandIn device;
    QMap<QString, QByteArray> answers;
    QStringList steps;
};

TEST_F(WifiDeviceConversationTest, CredentialsCheck)
{
    const struct {
        const char *what;
        QByteArray check;
        QByteArray lock;
        bool accepted;
        QStringList steps;
    } cases[] = {
        {"both pass", errnoReply("pwdchk", "0"), errnoReply("userlock", "0"), true, {"security/pwdchk", "security/userlock"}},
        {"errno 1 on the check sends no user lock", errnoReply("pwdchk", "1"), errnoReply("userlock", "0"), false,
         {"security/pwdchk"}},
        {"the user lock fails", errnoReply("pwdchk", "0"), errnoReply("userlock", "3"), false,
         {"security/pwdchk", "security/userlock"}},
        {"a reply missing an element of the path", "<root><security><errno>0</errno></security></root>",
         errnoReply("userlock", "0"), false, {"security/pwdchk"}},
        {"an unparsable reply", "<root><security><pwdchk><errno>0", errnoReply("userlock", "0"), false,
         {"security/pwdchk"}},
        {"a reply over the bound", QByteArray(70 * 1024, ' ') + errnoReply("pwdchk", "0"), errnoReply("userlock", "0"),
         false, {"security/pwdchk"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        answers = {{"security/pwdchk", c.check}, {"security/userlock", c.lock}};
        // The server and steps outlive a case, so both are emptied to make first() and at(1) below
        // count from this one.
        steps.clear();
        device.clearRequests();
        WifiDeviceConversation conversation;
        EXPECT_EQ(authenticate(conversation, "me & you", "p&ss w=rd+"), c.accepted);
        EXPECT_EQ(steps, c.steps);
        const PlainHttpStandIn::Request check = device.requests().first();
        EXPECT_EQ(check.method, "POST");
        EXPECT_EQ(check.path, "/protocol.csp");
        // Checked as sent: the blank becomes %20, & %26, = %3D and + %2B, so that the user's own
        // characters cannot split the query into other fields.
        EXPECT_EQ(check.query, "fname=security&opt=pwdchk&name=me%20%26%20you&pwd1=p%26ss%20w%3Drd%2B&function=get");
        if (c.steps.size() == 2) {
            // The lock is asked for the configured administrator name, not for the user whose
            // password was checked.
            EXPECT_EQ(device.requests().at(1).query, "fname=security&opt=userlock&username=admin&function=get");
        }
    }
}

TEST_F(WifiDeviceConversationTest, AnUnreachableDeviceFailsAndNoSecretIsTraced)
{
    WifiDeviceConversation conversation(QStringLiteral("127.0.0.1:1"));
    EXPECT_EQ(authenticate(conversation, "admin", "Sup3rSecretPwd"), false);
    std::optional<bool> joined;
    // True means only that the arguments were taken up: the device cannot be reached, yet the
    // completion callback must still come.
    ASSERT_TRUE(conversation.joinNetwork(
        "Home", "aa:bb:cc:dd:ee:ff", "NetworkKey99", [](int, std::function<void()> next) { next(); },
        [&joined] { joined = true; }));
    ASSERT_TRUE(waitForCondition([&joined] { return joined.has_value(); }));
    const QString trace = traceText();
    // This line has to be found, because an unopened trace reads as empty and the three absence
    // checks below would then hold without proving anything.
    EXPECT_TRUE(trace.contains("Wi-Fi backup device: password check: no answer"));
    EXPECT_FALSE(trace.contains("Sup3rSecretPwd"));
    EXPECT_FALSE(trace.contains("NetworkKey99"));
    EXPECT_FALSE(trace.contains("protocol.csp"));
}

TEST_F(WifiDeviceConversationTest, JoiningANetwork)
{
    WifiDeviceConversation conversation;
    QList<int> pauses;
    bool done = false;
    ASSERT_TRUE(conversation.joinNetwork(
        "my net&1", "AA:bb:01:23:45:67", "k3y &=+",
        [&pauses](int milliseconds, std::function<void()> next) {
            // Noting the length and calling next at once carries the joining on without the eight
            // seconds that the two pauses ask for.
            pauses << milliseconds;
            next();
        },
        [&done] { done = true; }));
    ASSERT_TRUE(waitForCondition([&done] { return done; }));
    EXPECT_EQ(pauses, (QList<int>{3000, 5000}));
    ASSERT_EQ(device.requests().size(), 2);
    EXPECT_EQ(device.requests().at(0).query, "fname=net&opt=wifi_client&encode=1&function=set&SSID=my%20net%261"
                                              "&mac=AA:bb:01:23:45:67&passwd=k3y%20%26%3D%2B&dhcp=1");
    EXPECT_EQ(PlainHttpStandIn::queryFields(device.requests().at(0)).value("SSID"), "my net&1");
    EXPECT_EQ(device.requests().at(1).query, "fname=net&opt=wifi_active&function=set&active=wifi_client");

    // Five groups, dashes, a G that is no hex digit, an added query field and an empty string. The
    // accepted address above went into the query unescaped, so a malformed one has to be refused
    // before anything is sent.
    for (const char *bad : {"AA:BB:CC:DD:EE", "AA-BB-CC-DD-EE-FF", "AA:BB:CC:DD:EE:FG", "AA:BB:CC:DD:EE:FF&x=1", ""}) {
        EXPECT_FALSE(conversation.joinNetwork("Home", bad, "key", [](int, std::function<void()>) {}, [] {})) << bad;
    }
    EXPECT_EQ(device.requests().size(), 2);
}

TEST_F(WifiDeviceConversationTest, ClientState)
{
    const struct {
        const char *what;
        QByteArray reply;
        // Maps the percent-decoded SSID to its ip; an access point lacking either is left out, and
        // a document that breaks off gives nothing, even though its pair was complete.
        QMap<QString, QString> state;
    } cases[] = {
        {"one access point", "<root><net><ap><SSID>my%20net%261</SSID><ip>192.168.1.40</ip></ap></net></root>",
         {{"my net&1", "192.168.1.40"}}},
        {"an empty ip", "<root><ap><SSID>Home</SSID><ip></ip></ap><ap><SSID>Other</SSID><ip>10.0.0.9</ip></ap></root>",
         {{"Other", "10.0.0.9"}}},
        {"no SSID", "<root><ap><ip>10.0.0.9</ip></ap></root>", {}},
        {"unparsable", "<root><ap><SSID>Home</SSID><ip>10.0.0.9</ip>", {}},
        {"nothing", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        answers = {{"net/wifi_client", c.reply}};
        WifiDeviceConversation conversation;
        std::optional<QMap<QString, QString>> state;
        conversation.readClientState([&state](const QMap<QString, QString> &read) { state = read; });
        ASSERT_TRUE(waitForCondition([&state] { return state.has_value(); }));
        EXPECT_EQ(*state, c.state);
    }
    EXPECT_EQ(device.requests().last().query, "fname=net&opt=wifi_client&function=get&encode=1");
}

TEST_F(WifiDeviceConversationTest, NoProxyIsUsed)
{
    const QNetworkProxy saved = QNetworkProxy::applicationProxy();
    // Nothing is expected to listen on port 1, so a request sent through such a proxy would miss
    // the device and the check would come back false.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1));
    qputenv("http_proxy", "http://127.0.0.1:1");
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    answers = {{"security/pwdchk", errnoReply("pwdchk", "0")}, {"security/userlock", errnoReply("userlock", "0")}};
    WifiDeviceConversation conversation;
    const std::optional<bool> accepted = authenticate(conversation, "admin", "");
    // The proxy settings and the environment belong to the whole process, so they are put back
    // before the result is checked.
    QNetworkProxy::setApplicationProxy(saved);
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    qunsetenv("http_proxy");
    EXPECT_EQ(accepted, true);
}

// The Wi-Fi object asks the device at the configured address (with its port).
TEST_F(WifiDeviceConversationTest, TheWifiObjectChecksTheDeviceWithoutBlocking)
{
    answers = {{"security/pwdchk", errnoReply("pwdchk", "0")}, {"security/userlock", errnoReply("userlock", "0")}};
    OVWifi wifi;
    std::optional<bool> accepted;
    wifi.checkDeviceCredentials("admin", "", [&accepted](bool ok) { accepted = ok; });
    // The call must return before the answer is there; the callback is to run during the wait
    // below.
    EXPECT_FALSE(accepted.has_value());
    ASSERT_TRUE(waitForCondition([&accepted] { return accepted.has_value(); }));
    EXPECT_EQ(accepted, true);
    EXPECT_EQ(steps, (QStringList{"security/pwdchk", "security/userlock"}));
}
