#include "EventLoopWait.h"
#include "SignInTestSupport.h"
#include "TestCertificates.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"

#include "account/CredentialFieldEncoder.h"
#include "account/LoginValidator.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/net/URLRequest.h"
#include "foundation/system/HCUtilityCrypto.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Reply = WebServiceStandIn::Reply;
const QString kDetails = QStringLiteral("/cgi-bin/v1/user-details.cgi");
const QString kList = QStringLiteral("/cgi-bin/v1/user-list.cgi");
const QString kSendCode = QStringLiteral("/orvane/twofa/v1/sendOTP");
const QString kVerify = QStringLiteral("/orvane/twofa/v1/verifyOTP");
// Taken from the validator instead of being spelled out, so comparisons with it prove which text
// was chosen and not how it is worded.
const QString kGeneric = LoginValidator::genericFailureText();

// The attributes are pasted in unescaped, so a caller has to pass text that is already valid
// inside an XML tag. For example `accstat="E"` becomes `<root><login accstat="E"/></root>`.
QByteArray details(const QByteArray &attributes)
{
    return "<root><login " + attributes + "/></root>";
}

// The smallest storage-account reply these tests use as accepted, plus an address that the saving
// test expects to be dropped. Further attributes are appended after a space, so none of these
// names may be appended again: a repeated attribute makes the XML malformed.
const QByteArray kGood =
    "acctype=\"RIDUZA\" accstat=\"A\" zarnsrvr=\"s1.example\" cnfgstat=\"SET\" remote_manage_ip=\"10.0.0.1\"";
// A storage account marked for two-step verification.
const QByteArray kTwoStep = "acctype=\"RIDUZA\" accstat=\"Y\" zarnsrvr=\"s1.example\" cnfgstat=\"SET\"";
// The older account type needs its own server and name fields. A later table removes `server2` and
// `mappedusername` in turn and expects the sign-in to fail both times.
const QByteArray kLegacy = "acctype=\"ORVANE\" accstat=\"A\" server2=\"l.example\" mappedusername=\"ann\"";

// gtest builds a new fixture object for every test, so validator state carries over between the
// cases of one test but not from one test to the next.
class SignInRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        ServiceTestFiles::prepareTraceFolder();
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("ann"));
        validator.setDelegate(&form);
    }

    // Runs one sign-in pass to its outcome.
    void signIn(const QString &user, const QString &password = QStringLiteral("pa&ss=1"), int timeoutMs = kEventWaitMs)
    {
        // The wait ends as soon as one outcome is recorded, so an outcome left from an earlier
        // pass would end it before the new reply is in. Callers running a second pass therefore
        // assign a fresh RecordingSignIn first. A timeout is only a non-fatal failure, which is
        // why tests check a list's size before taking its first entry.
        validator.validateLoginPassword(user, password);
        EXPECT_TRUE(waitForCondition([&] { return form.outcomes() > 0; }, timeoutMs));
    }

    QString savedReplyPath() const

    {

        return OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::UserInfoPath);

    }

    // The order of these members matters, as C++ destroys them in reverse: the validator goes
    // first, while the form it was given as delegate still exists, and the environment goes last.
    TestEnvironment env;
    WebServiceStandIn server;
    // Tests reset this by assigning a new value to the same object. Its address stays the same, so
    // the delegate set once in SetUp remains valid.
    RecordingSignIn form;
    LoginValidator validator;
};

} // namespace

// These refusals arrive during the call itself, so the test reads them without waiting on the
// event loop.
TEST_F(SignInRequests, InputIsCheckedBeforeAnythingIsSent)
{
    const QString asksForName = QStringLiteral("Enter your Orvane Backup username/email address. If you do not have "
                                               "an account, visit localhost to subscribe.");
    // The rows also fix the order of the checks: a blank name is reported first, then an empty
    // password, then a malformed name. That is why "@" with no password gets the password text,
    // while "@" with the password "x" gets the username text.
    struct Case {
        QString user;
        QString password;
        QString failure;
    } cases[] = {
        {QStringLiteral(" \t "), QStringLiteral("x"), asksForName},
        {QStringLiteral("ann"), QString(), QStringLiteral("Password cannot be empty")},
        {QStringLiteral("@"), QString(), QStringLiteral("Password cannot be empty")},
        {QStringLiteral("@"), QStringLiteral("x"), QStringLiteral("Please enter a valid username")},
        {QStringLiteral("a@@b"), QStringLiteral("x"), QStringLiteral("Please enter a valid username")},
        {QStringLiteral("../x"), QStringLiteral("x"), QStringLiteral("Please enter a valid username")},
        {QStringLiteral(".."), QStringLiteral("x"), QStringLiteral("Please enter a valid username")},
        {QStringLiteral("ann\nbob"), QStringLiteral("x"), QStringLiteral("Please enter a valid username")},
    };
    for (const Case &c : cases) {
        form.failures.clear();
        validator.validateLoginPassword(c.user, c.password);
        ASSERT_EQ(form.failures.size(), 1) << c.user.toStdString();
        EXPECT_EQ(form.failures.first(), c.failure) << c.user.toStdString();
    }
    // Checked once after the loop because the request log is never cleared here, so it covers all
    // rows together.
    EXPECT_TRUE(server.requests().isEmpty());
}

// An address with "@" is first sent to the list service, which answers with name:status pairs.
// From "ann:Active bob:Cancel cy:Active" the form is offered ann and cy, in that order; cancelled
// names are left out and are reported only when no active one remains.
TEST_F(SignInRequests, EmailLookupOffersActiveAccountsInReplyOrder)
{
    struct Case {
        const char *name;
        QByteArray reply;
        QStringList accounts;
        QString failure;
        // The exact order counts. For a cancelled account this lookup reports "failed" before
        // "status:C", whereas a details reply further down gives the status first.
        QStringList events;
    } cases[] = {
        {"mixed", "ann:Active bob:Cancel cy:Active \n", {"ann", "cy"}, {}, {"accounts"}},
        {"only cancelled", "bob:Cancel", {}, "Unable to connect to Orvane. Reason: Account has been canceled. ",
         {"failed", "status:C"}},
        {"not found", "\nNot found\r", {}, "Unable to connect to server. Ensure that you have an account associated "
                                          "with this email address.", {"failed"}},
        {"unknown status, no saved reply", "bob:Paused", {}, kGeneric, {"failed"}},
        {"served names that are not folder names", "../x:Active .:Active", {}, kGeneric, {"failed"}},
    };
    for (const Case &c : cases) {
        form = RecordingSignIn();
        // A lookup that offers accounts leaves the validator marked as mapped, as the next test
        // shows. Clearing the mark makes each row start as a new email sign-in and not as the
        // follow-up to the row before.
        validator.setIsMapped(false);
        server.clearRequests();
        server.setReply(kList, Reply::ok(c.reply));
        signIn(QStringLiteral("ann+x@example.com"));
        EXPECT_EQ(form.accounts, c.accounts) << c.name;
        // A row written with `{}` has a null failure text, which stands for no failure at all, so
        // an unexpected failure is caught as well.
        EXPECT_EQ(form.failures, c.failure.isNull() ? QStringList() : QStringList{c.failure}) << c.name;
        EXPECT_EQ(form.events, c.events) << c.name;
        ASSERT_EQ(server.requests().size(), 1) << c.name;
        // The encoding goes further than URLs require: besides "+" and "@", the dot is escaped
        // too, as %2E. The single request also shows that offering accounts does not yet ask for
        // any account's details.
        EXPECT_EQ(server.requests().first().body, QByteArray("email=ann%2Bx%40example%2Ecom")) << c.name;
    }
}

// Covers the two passes of an email sign-in: the address yields a list of names, then the chosen
// name is signed in on the same validator.
TEST_F(SignInRequests, ChosenAccountGoesStraightToTheDetailsWithoutEmail)
{
    server.setReply(kList, Reply::ok("ann:Active"));
    signIn(QStringLiteral("ann@example.com"));
    ASSERT_EQ(form.accounts, QStringList{QStringLiteral("ann")});
    EXPECT_TRUE(validator.isMapped());

    server.setReply(kDetails, Reply::ok(details(kGood)));
    form = RecordingSignIn();
    // The name has no "@", so this pass skips the lookup. The log is not cleared in between, so
    // the count of one below also shows that the first pass sent no details request.
    signIn(QStringLiteral("ann"));
    ASSERT_EQ(form.successes.size(), 1);
    EXPECT_FALSE(form.successes.first().contains(QStringLiteral("EmailId")));
    ASSERT_EQ(server.requestsFor(kDetails).size(), 1);
    // "&" and "=" inside the password are escaped as %26 and %3D; left bare, they would split the
    // form field.
    EXPECT_EQ(server.requestsFor(kDetails).first().body, QByteArray("username=ann&password=pa%26ss%3D1"));
}

TEST_F(SignInRequests, DecisionTableGivesOneOutcomeWithItsSideEffects)
{
    const QString cancelled = QStringLiteral("Unable to connect to Orvane. Reason: Account has been canceled. ");
    const QString maintenance =
        QStringLiteral("Unable to connect to Orvane. Reason: Your account is under maintenance. Try later.");
    // Some rows combine conditions to show which one wins. A FAILURE message beats maintenance, so
    // the generic text appears although "config:M" is still reported. Note that `cnfgstatus`,
    // which signals maintenance, is a different attribute from the `cnfgstat` in kGood.
    struct Case {
        const char *name;
        QByteArray attributes;
        QString failure; // null: accepted
        QStringList events;
        // True where the reply must also erase the trust record of this computer: wrong password,
        // cancelled, expired and blocked. The other failures, such as maintenance or unreadable
        // XML, leave the record alone, so a passing problem does not cost the user another code.
        bool untrusted;
    } cases[] = {
        {"configuration maintenance", kGood + " cnfgstatus=\"M\"", maintenance, {"config:M", "status:M", "failed"}, false},
        {"failure message before maintenance", "cnfgstatus=\"M\" message=\"FAILURE\" desc=\"x\"", kGeneric,
         {"config:M", "failed"}, false},
        {"legacy, one-character mapping", kLegacy + " mappeduser=\"a\"", {}, {"success"}, false},
        {"legacy, two-character mapping", "acctype=\"ORVANE\" mappeduser=\"ab\"", "oldAccountErrorMsg", {"failed"}, false},
        {"sister service", "acctype=\"RERAD\"", "oldAccountErrorMsg", {"failed"}, false},
        {"windows user", "message=\"FAILURE\" desc=\"windows_user\"",
         "Login failed. Error: 'ann' account has been created prior to 11-23-2011. In order to have inter-operable "
         "account between Windows and Mac, sign up for a new Orvane account.", {"failed"}, false},
        {"password reset", "message=\"FAILURE\" desc=\"Client_message - As a security measure we are requesting all "
                           "our Halcove users to reset their password.\"",
         "Unable to connect to server. \n\nReason: Login is denied. As a security measure, we are requesting you to "
         "reset your account password and try again.", {"failed"}, false},
        {"wrong password", "message=\"FAILURE\" desc=\"passwords do not match\"", "Invalid username or password",
         {"failed"}, true},
        {"other failure", "message=\"FAILURE\" desc=\"whatever\"", kGeneric, {"failed"}, false},
        {"cancelled", "acctype=\"RIDUZA\" accstat=\"C\"", cancelled, {"status:C", "failed"}, true},
        {"expired", "acctype=\"RIDUZA\" accstat=\"E\"", "Unable to connect to Orvane.\nReason: Account has expired.",
         {"status:E", "failed"}, true},
        {"blocked", "acctype=\"RIDUZA\" accstat=\"A\" block_flag=\"Y\"",
         "Unable to connect to Orvane. Reason: Account ann has been blocked. Contact admin to un-block your account.",
         {"failed"}, true},
        {"unknown type", "acctype=\"OTHER\" accstat=\"A\"", kGeneric, {"failed"}, false},
        {"not XML", "<<<", kGeneric, {"failed"}, false},
    };
    for (const Case &c : cases) {
        form = RecordingSignIn();
        // Written again for every row, because a row that clears the record would otherwise make
        // the next one look as if it had cleared it too.
        HCUtility::updateTrustInfoForUserWithValue(QStringLiteral("ann"), {{QStringLiteral("twofaType"), QStringLiteral("1")}});
        // "<<<" is only a marker in the table. It makes the server send a body that is not wrapped
        // in the XML element.
        server.setReply(kDetails, Reply::ok(c.attributes == "<<<" ? QByteArray("not xml") : details(c.attributes)));
        signIn(QStringLiteral("ann"));
        EXPECT_EQ(form.events, c.events) << c.name;
        // Exactly one success or failure is allowed per pass, so a branch that reports a failure
        // and then carries on is caught here.
        EXPECT_EQ(form.outcomes(), 1) << c.name;
        if (!c.failure.isNull()) {
            EXPECT_EQ(form.failures, QStringList{c.failure}) << c.name;
        }
        EXPECT_EQ(HCUtility::readTrustInfoForUser(QStringLiteral("ann")), c.untrusted ? 0 : 1) << c.name;
    }
    // Only accepted storage-service replies are saved: none of the above was one.
    EXPECT_FALSE(QFileInfo::exists(savedReplyPath()));
}

// Compares the two copies of an accepted reply: the one handed to the delegate, with the password
// readable, and the one on disk, with the password scrambled and the address removed.
TEST_F(SignInRequests, AcceptedStorageReplyIsSavedPrivatelyWithoutAddresses)
{
    server.setReply(kDetails, Reply::ok(details(kGood + " remote_manage_websock_server=\"true\"")));
    // Typed with a capital on purpose. The web-managed flag in the reply makes the validator
    // lower-case the name, so "ann" is expected below.
    signIn(QStringLiteral("Ann"));
    ASSERT_EQ(form.successes.size(), 1);
    const QVariantMap accepted = form.successes.first();
    EXPECT_EQ(accepted.value(QStringLiteral("Username")).toString(), QStringLiteral("ann"));
    EXPECT_EQ(accepted.value(QStringLiteral("Password")).toString(), QStringLiteral("pa&ss=1"));
    EXPECT_EQ(accepted.value(QStringLiteral("isPrivateCloudLocalIP")), QVariant(false));
    EXPECT_EQ(accepted.value(QStringLiteral("OfflineLogin")), QVariant(false));

    const QVariantMap saved = platform::PropertyList::readDictionary(savedReplyPath());
    // Comparing against a second call works only while encryptedString gives the same output for
    // the same input. A scheme with a random part would need this check, and the trace check at
    // the end, to be written differently.
    EXPECT_EQ(saved.value(QStringLiteral("Password")).toString(), TextExtensions::encryptedString(QStringLiteral("pa&ss=1")));
    EXPECT_FALSE(saved.contains(QStringLiteral("remote_manage_ip")));
    EXPECT_EQ(saved.value(QStringLiteral("zarnsrvr")).toString(), QStringLiteral("s1.example"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(savedReplyPath()).constData(), &info), 0);
    // The mask drops the file-type bits of st_mode. What remains must be read and write for the
    // owner and nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A legacy sign-in leaves the saved reply as it was.
    form = RecordingSignIn();
    server.setReply(kDetails, Reply::ok(details(kLegacy)));
    // A different password is used so that an unwanted overwrite would change the file and show up
    // in the comparison.
    signIn(QStringLiteral("ann"), QStringLiteral("other"));
    EXPECT_EQ(platform::PropertyList::readDictionary(savedReplyPath()), saved);

    // Neither the password nor its scrambled form reaches the trace.
    const QString trace = ServiceTestFiles::appInterfaceTrace();
    EXPECT_FALSE(trace.contains(QStringLiteral("pa&ss=1")));
    EXPECT_FALSE(trace.contains(TextExtensions::encryptedString(QStringLiteral("pa&ss=1"))));
}

// The service's root where another user could have put it, or nowhere:
// nothing is sent, and the failure names the certificate, not the password.
TEST_F(SignInRequests, ARootCertificateThatCannotBeUsedIsNamedAsTheCause)
{
    // Handing the file to user 1 below needs root rights, so without them the whole test is
    // skipped, including the rows that only change modes.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    const QString folder = env.root() + QStringLiteral("/Certificates");
    const QString pem = folder + QStringLiteral("/ServiceRoot.pem");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(TestCertificates::shared().writeRootPem(pem));
    // The system calls take file names in the local encoding, hence the byte-array copies. The
    // lambdas in the table hold references to them, so they must outlive the loop.
    const QByteArray native = QFile::encodeName(pem);
    const QByteArray nativeFolder = QFile::encodeName(folder);
    struct Case {
        const char *name;
        // Breaks one condition and leaves the rest in order, so the reason in the failure text can
        // be tied to that condition. Mode 02770 lets the group write to the folder, and 0664 does
        // the same for the file.
        std::function<void()> prepare;
        QString path;
        QString reason;
    } cases[] = {
        {"a folder the group may change", [&] { ::chmod(nativeFolder.constData(), 02770); }, pem,
         QStringLiteral("the folder %1 can be changed by users other than its owner").arg(folder)},
        {"another user's file", [&] { ::chown(native.constData(), 1, 1); }, pem,
         QStringLiteral("it belongs to another user")},
        {"a file the group may change", [&] { ::chmod(native.constData(), 0664); }, pem,
         QStringLiteral("it can be changed by users other than its owner")},
        {"no file", [] {}, env.root() + QStringLiteral("/none.pem"), QStringLiteral("it is missing")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Owner and modes are put back before each row. Without this, the folder opened to its
        // group by the first row would still be the reason reported in the later ones.
        ASSERT_EQ(::chmod(nativeFolder.constData(), 0755), 0);
        ASSERT_EQ(::chown(native.constData(), 0, 0), 0);
        ASSERT_EQ(::chmod(native.constData(), 0644), 0);
        c.prepare();
        // The path is set before the sign-in starts so that this pass works with it. The last row
        // changes no file and only points the key at a path that does not exist.
        env.setKey(QStringLiteral("PinnedRootCertificatePath"), c.path);
        form = RecordingSignIn();
        server.clearRequests();
        signIn(QStringLiteral("ann"));
        ASSERT_EQ(form.failures.size(), 1);
        const QString failure = form.failures.first();
        // Only the beginning is compared, so more text may follow. Passing both values to one
        // arg() call fills them in together, so a percent sign in the path is not taken for a
        // placeholder.
        EXPECT_TRUE(failure.startsWith(QStringLiteral("Unable to connect to server: the service's root certificate %1 "
                                                      "cannot be used, as %2.")
                                           .arg(c.path, c.reason)))
            << failure.toStdString();
        EXPECT_FALSE(failure.contains(QStringLiteral("password is incorrect")));
        EXPECT_TRUE(server.requests().isEmpty());
    }

    // Where only root can change it, the sign-in goes through.
    ASSERT_EQ(::chmod(nativeFolder.constData(), 0755), 0);
    // The certificate still belongs to root with mode 0644 only because the last row leaves it
    // untouched after the resets. A row added behind it that alters the file would need the owner
    // and mode restored here as well.
    env.setKey(QStringLiteral("PinnedRootCertificatePath"), pem);
    form = RecordingSignIn();
    server.setReply(kDetails, Reply::ok(details(kGood)));
    signIn(QStringLiteral("ann"));
    EXPECT_FALSE(server.requestsFor(kDetails).isEmpty());
}

// When the service answers with an error, the failure text depends on the account status in the
// saved reply. With nothing saved it is the generic text; with a saved "E" it is the expiry text.
TEST_F(SignInRequests, ConnectionFailureTextFollowsTheSavedStatus)
{
    server.setReply(kDetails, Reply::withStatus(500));
    signIn(QStringLiteral("ann"));
    EXPECT_EQ(form.failures, QStringList{kGeneric});

    // The file is written directly because a reply with status "E" is refused and so would never
    // be saved by a sign-in.
    ASSERT_TRUE(platform::PropertyList::write(savedReplyPath(), QVariantMap{{QStringLiteral("accstat"), QStringLiteral("E")}}));
    form = RecordingSignIn();
    signIn(QStringLiteral("ann"));
    EXPECT_EQ(form.failures, QStringList{QStringLiteral("Unable to connect to Orvane.\nReason: Account has expired.")});
    // The saved status changes only the wording. Unlike an expired status received from the
    // service, it produces no "status:E" event.
    EXPECT_EQ(form.events, QStringList{QStringLiteral("failed")});
}

// A details reply that names a private cloud sends the validator to that host and port with a
// second request, whose `zarnsrvr` replaces the first. A host or port that is not plain is not
// asked, yet the sign-in still succeeds with the values it already has.
TEST_F(SignInRequests, PrivateCloudLookupAsksOnlyAPlainHostAndPort)
{
    // Set once for all rows, which works because clearing the request log leaves the configured
    // replies in place.
    server.setReply(QStringLiteral("/sc/cgi-bin/get_ovzarn_user_details_client.pl"),
                    Reply::ok(details("quota=\"99\" zarnsrvr=\"private.example\"")));
    const QString port = server.hostAndPort().section(QLatin1Char(':'), 1);
    struct Case {
        const char *name;
        QByteArray host;
        QByteArray port;
        // Decides all three expectations of a row: the local-IP flag, the server name, and two
        // requests instead of one. The port rows sit just outside the valid range of 1 to 65535.
        bool asked;
    } cases[] = {
        {"good", "localhost", port.toLatin1(), true},
        {"path in host", "localhost/evil", port.toLatin1(), false},
        {"port zero", "localhost", "0", false},
        {"port too large", "localhost", "65536", false},
        {"credentials in host", "user@localhost", port.toLatin1(), false},
    };
    for (const Case &c : cases) {
        form = RecordingSignIn();
        server.clearRequests();
        server.setReply(kDetails, Reply::ok(details(kGood + " datacenter=\"PRIVATECLOUD\" zarnwebsrvrip=\"" + c.host
                                                    + "\" zarnwebsrvrport=\"" + c.port + "\"")));
        signIn(QStringLiteral("ann"));
        ASSERT_EQ(form.successes.size(), 1) << c.name;
        const QVariantMap accepted = form.successes.first();
        EXPECT_EQ(accepted.value(QStringLiteral("isPrivateCloudLocalIP")).toBool(), c.asked) << c.name;
        EXPECT_EQ(accepted.value(QStringLiteral("zarnsrvr")).toString(),
                  c.asked ? QStringLiteral("private.example") : QStringLiteral("s1.example")) << c.name;
        EXPECT_EQ(server.requests().size(), c.asked ? 2 : 1) << c.name;
    }
}

// Each reply to the configuration request must lead to a single callback carrying the user name.
// Empty, unknown and error replies share one text, while an account that is already configured
// gets its own.
TEST_F(SignInRequests, ConfigurationRepliesEachEndInOneCallback)
{
    struct Case {
        const char *name;
        Reply reply;
        QString event;
    } cases[] = {
        {"configured", Reply::ok("OK: YOUR ACCOUNT IS CONFIGURED SUCCESSFULLY"), "configured:ann"},
        {"already", Reply::ok("YOUR ACCOUNT IS ALREADY CONFIGURED"), "configfailed:ann:Your account is already configured."},
        {"empty", Reply::ok(""), "configfailed:ann:Encryption could not be configured. Try again."},
        {"unknown", Reply::ok("something else"), "configfailed:ann:Encryption could not be configured. Try again."},
        {"server error", Reply::withStatus(500), "configfailed:ann:Encryption could not be configured. Try again."},
    };
    // The configuration call below takes neither a user nor a password. It sends those of the last
    // sign-in, so one must have gone through first.
    server.setReply(kDetails, Reply::ok(details(kGood)));
    signIn(QStringLiteral("ann"));
    for (const Case &c : cases) {
        form = RecordingSignIn();
        server.clearRequests();
        server.setReply(QStringLiteral("/sc/zarn/configureAccount"), c.reply);
        // The account type goes in as "Private" and is expected in the body as "private", while
        // the key keeps its text and is only escaped, from "k&y" to "k%26y".
        validator.configureAccountOnServerServerIPWithAccountTypeKey(server.hostAndPort(), server.hostAndPort(),
                                                                     QStringLiteral("Private"), QStringLiteral("k&y"));
        EXPECT_TRUE(waitForCondition([&] { return !form.events.isEmpty(); })) << c.name;
        EXPECT_EQ(form.events, QStringList{c.event}) << c.name;
        ASSERT_FALSE(server.requests().isEmpty());
        EXPECT_EQ(server.requests().first().body, QByteArray("uid=ann&pwd=pa%26ss%3D1&enctype=private&pvtkey=k%26y"));
        EXPECT_EQ(server.requests().first().header("Content-Type"),
                  QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
    }
}

// --- Two-step verification ---

TEST_F(SignInRequests, SendCodeReplyDecidesTypeWindowAndOutcome)
{
    // The rows depend on their order, because the validator keeps its two-step type from one to
    // the next. The rows from "unknown status" onwards expect 2 only because the sms row set it,
    // so moving or inserting a row can change what they should hold.
    struct Case {
        const char *name;
        Reply reply;
        QStringList events;
        // The validator's own number, which is not the status in the reply: status 0 gives type 4,
        // 1 gives 1, 2 gives 3 and 3 gives 2.
        int type;
    } cases[] = {
        {"not enabled", Reply::ok(R"({"enabled":false})"), {"success"}, 0},
        {"admin enforced", Reply::ok(R"({"enabled":true,"status":0})"), {"failed"}, 4},
        {"one-time code", Reply::ok(R"({"enabled":true,"status":2})"), {"oneTimeWindow", "oneTimeWindow"}, 3},
        // The status as text counts as the number it writes; each such case
        // follows one of another type, which a status not read would keep.
        {"admin enforced as text", Reply::ok(R"({"enabled":true,"status":"0"})"), {"failed"}, 4},
        {"email", Reply::ok(R"({"enabled":true,"status":1,"email":"a***@x.com"})"),
         {"title:Enter the verification code sent to your registered email address|a***@x.com", "codeWindow"}, 1},
        {"one-time code as text", Reply::ok(R"({"enabled":true,"status":"2"})"), {"oneTimeWindow", "oneTimeWindow"}, 3},
        {"sms", Reply::ok(R"({"enabled":true,"status":3,"phono":"***12"})"),
         {"title:Enter the verification code sent to your registered mobile number|***12", "codeWindow"}, 2},
        {"unknown status keeps the type", Reply::ok(R"({"enabled":true,"status":9})"), {"codeWindow"}, 2},
        {"text that is no number keeps the type", Reply::ok(R"({"enabled":true,"status":"x1"})"), {"codeWindow"}, 2},
        {"not JSON", Reply::ok("<html>"), {"failed"}, 2},
        {"server error", Reply::withStatus(500, "{}"),
         {"codeError:Verification code could not be sent. Try again.", "failed"}, 2},
        {"no reply", Reply::broken(), {"failed"}, 2},
    };
    for (const Case &c : cases) {
        form = RecordingSignIn();
        server.clearRequests();
        server.setReply(kDetails, Reply::ok(details(kTwoStep)));
        server.setReply(kSendCode, c.reply);
        // Called directly and followed by a wait for any event, since many rows end with a code
        // window opening and not with a success or failure.
        validator.validateLoginPassword(QStringLiteral("ann"), QStringLiteral("pw"));
        EXPECT_TRUE(waitForCondition([&] { return server.requestsFor(kSendCode).size() > 0; })) << c.name;
        // The whole decision runs in one turn once the reply is in.
        EXPECT_TRUE(waitForCondition([&] { return !form.events.isEmpty(); }));
        EXPECT_EQ(form.events, c.events) << c.name;
        EXPECT_EQ(validator.twoStepVerificationType(), c.type) << c.name;
        // Two rows share this beginning, the one with a numeric status and the one with text. The
        // list is tested for being empty before its first entry is read, so a missing failure is
        // reported instead of crashing the test.
        if (std::string(c.name).starts_with("admin enforced")) {
            EXPECT_TRUE(!form.failures.isEmpty()
                        && form.failures.first().startsWith(QStringLiteral("Admin has enabled two-factor authentication")))
                << c.name;
        }
        const QMap<QString, QString> sent = server.requestsFor(kSendCode).first().formFields();
        EXPECT_EQ(sent.value(QStringLiteral("first")), QStringLiteral("true"));
        // The three fields are the user name, the password and `first`. A fourth, `twofatype`, is
        // sent once the alternative email has been asked for, as a later test shows.
        EXPECT_EQ(sent.size(), 3);
    }
}

// With a trust record for the name, an account marked for two-step verification is accepted
// straight from the details reply, and that reply's other fields still reach the delegate.
TEST_F(SignInRequests, TrustedComputerSendsNoCodeRequest)
{
    HCUtility::updateTrustInfoForUserWithValue(QStringLiteral("ann"), {{QStringLiteral("twofaType"), QStringLiteral("1")}});
    server.setReply(kDetails, Reply::ok(details(kTwoStep + " plan=\"p\"")));
    signIn(QStringLiteral("ann"));
    ASSERT_EQ(form.successes.size(), 1);
    EXPECT_EQ(form.successes.first().value(QStringLiteral("plan")).toString(), QStringLiteral("p"));
    EXPECT_TRUE(server.requestsFor(kSendCode).isEmpty());
}

TEST_F(SignInRequests, CodeRequestsCarryEncryptedCredentials)
{
    // A fixed source makes the initialisation vector predictable, so the test can build an equal
    // one below and decode what was sent.
    validator.setRandomSource([](int length) { return QByteArray(length, 'Z'); });
    server.setReply(kDetails, Reply::ok(details(kTwoStep)));
    server.setReply(kSendCode, Reply::ok(R"({"enabled":true,"status":3})"));
    // Long enough for the encoded password to contain a line break, which the body must carry
    // escaped as %0D%0A.
    const QString password(32, QLatin1Char('p'));
    validator.updateIsAlterEmail(true);
    validator.validateLoginPassword(QStringLiteral("ann"), password);
    ASSERT_TRUE(waitForCondition([&] { return form.events.contains(QStringLiteral("codeWindow")); }));

    const WebServiceStandIn::Request sent = server.requestsFor(kSendCode).first();
    EXPECT_TRUE(sent.body.endsWith("&first=true&twofatype=email"));
    EXPECT_TRUE(sent.body.contains("%0D%0A"));
    // A second encoder with the same source must arrive at the same vector as the validator's; the
    // decoding below fails if the two ever draw their random bytes differently.
    const QString iv = CredentialFieldEncoder([](int length) { return QByteArray(length, 'Z'); }).ivText();
    EXPECT_EQ(CredentialFieldEncoder::decode(sent.formFields().value(QStringLiteral("username")), iv), QStringLiteral("ann"));
    EXPECT_EQ(CredentialFieldEncoder::decode(sent.formFields().value(QStringLiteral("password")), iv), password);

    // Turns the validator's type back into the service's number, the reverse of how a send-code
    // status is read: status 3 became type 2, so type 2 is sent as "3".
    struct Case {
        int type;
        const char *twofatype;
    } types[] = {{1, "1"}, {2, "3"}, {3, "2"}};
    for (const Case &c : types) {
        server.clearRequests();
        validator.setTwoStepVerificationType(c.type);
        server.setReply(kVerify, Reply::ok(R"({"error":0,"message":"fine"})"));
        // The verification call returns its verdict directly, so the request is already logged on
        // the next line. The space in the code is kept as typed, and the password comes from the
        // sign-in above.
        EXPECT_TRUE(validator.validateOTPCode(QStringLiteral("12 34")));
        const QMap<QString, QString> fields = server.requestsFor(kVerify).first().formFields();
        EXPECT_EQ(fields.value(QStringLiteral("otp")), QStringLiteral("12 34"));
        EXPECT_EQ(fields.value(QStringLiteral("twofatype")), QString::fromLatin1(c.twofatype));
        EXPECT_EQ(CredentialFieldEncoder::decode(fields.value(QStringLiteral("password")), iv), password);
    }
}

// After one sign-in has opened the code window, several verify replies are tried on the same
// validator. A rejected code must not end the sign-in, so no failure may be recorded in any row.
TEST_F(SignInRequests, VerifyRepliesKeepTheWindowOpenWithTheirText)
{
    server.setReply(kDetails, Reply::ok(details(kTwoStep)));
    server.setReply(kSendCode, Reply::ok(R"({"enabled":true,"status":1})"));
    validator.validateLoginPassword(QStringLiteral("ann"), QStringLiteral("pw"));
    ASSERT_TRUE(waitForCondition([&] { return form.events.contains(QStringLiteral("codeWindow")); }));
    struct Case {
        const char *name;
        Reply reply;
        bool accepted;
        // Shows where the service's text goes. Error 1 only fills the error text, error 2 raises a
        // code error and an "enable" event, and an HTTP error does both with a fixed text. A body
        // that is not JSON is rejected without showing anything.
        QStringList events;
        QString errorText;
    } cases[] = {
        {"accepted", Reply::ok(R"({"error":0})"), true, {}, {}},
        {"wrong code", Reply::ok(R"({"error":1,"message":"Wrong code"})"), false, {}, "Wrong code"},
        {"locked", Reply::ok(R"({"error":2,"message":"Too many"})"), false, {"codeError:Too many", "enable"}, {}},
        {"not JSON", Reply::ok("oops"), false, {}, {}},
        {"server error", Reply::withStatus(502), false,
         {"codeError:Verification code could not be validated. Try again"},
         "Verification code could not be validated. Try again"},
    };
    for (const Case &c : cases) {
        // Only the events and the error text are cleared. Failures pile up, so the last check of a
        // row also covers the rows before it.
        form.events.clear();
        form.errorText.clear();
        server.setReply(kVerify, c.reply);
        EXPECT_EQ(validator.validateOTPCode(QStringLiteral("1234")), c.accepted) << c.name;
        EXPECT_EQ(form.events, c.events) << c.name;
        EXPECT_EQ(form.errorText, c.errorText) << c.name;
        EXPECT_TRUE(form.failures.isEmpty()) << c.name;
    }
}

// --- Replies that must not pass as a sign-in ---

TEST_F(SignInRequests, RepliesWithoutTheFieldsLaterStepsNeedFailAndWriteNothing)
{
    // Each row removes or spoils fields of an otherwise usable reply. "NOT SET" is a valid
    // configuration state and is accepted, whereas a missing state or "MAYBE" is not.
    struct Case {
        const char *name;
        QByteArray attributes;
        bool accepted;
    } cases[] = {
        {"storage account, complete", kGood, true},
        {"type and status only", "acctype=\"RIDUZA\" accstat=\"A\"", false},
        {"no server", "acctype=\"RIDUZA\" accstat=\"A\" cnfgstat=\"SET\"", false},
        {"blank server", "acctype=\"RIDUZA\" accstat=\"A\" zarnsrvr=\" \" cnfgstat=\"SET\"", false},
        {"no configuration state", "acctype=\"RIDUZA\" accstat=\"A\" zarnsrvr=\"s1.example\"", false},
        {"unknown configuration state", "acctype=\"RIDUZA\" accstat=\"A\" zarnsrvr=\"s1.example\" cnfgstat=\"MAYBE\"", false},
        {"not configured yet", "acctype=\"RIDUZA\" accstat=\"A\" zarnsrvr=\"s1.example\" cnfgstat=\"NOT SET\"", true},
        {"two-step account without a server", "acctype=\"RIDUZA\" accstat=\"Y\" cnfgstat=\"SET\"", false},
        {"legacy account, complete", kLegacy, true},
        {"legacy account without a server", "acctype=\"ORVANE\" accstat=\"A\" mappedusername=\"ann\"", false},
        {"legacy account without its name", "acctype=\"ORVANE\" accstat=\"A\" server2=\"l.example\"", false},
    };
    for (const Case &c : cases) {
        form = RecordingSignIn();
        server.clearRequests();
        // An accepted row writes this file, so it is removed before every pass. Otherwise a later
        // refused row would find the old file and fail.
        QFile::remove(savedReplyPath());
        server.setReply(kDetails, Reply::ok(details(c.attributes)));
        // Lets a two-step account that gets past the field check end in success, so a check made
        // too late shows up as a wrong event and not as a timeout.
        server.setReply(kSendCode, Reply::ok(R"({"enabled":false})"));
        signIn(QStringLiteral("ann"));
        EXPECT_EQ(form.events, QStringList{c.accepted ? QStringLiteral("success") : QStringLiteral("failed")}) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(form.failures, QStringList{kGeneric}) << c.name;
            EXPECT_FALSE(QFileInfo::exists(savedReplyPath())) << c.name;
            EXPECT_TRUE(server.requestsFor(kSendCode).isEmpty()) << c.name;
        }
    }
}

TEST_F(SignInRequests, WebManagedFlagFollowsTheOneRuleForReplyBooleans)
{
    // The flag is observed through its effect: when it reads as true, the name typed as "Ann"
    // becomes "ann". Empty text and a host name such as "ws.example.com" both count as false.
    struct Case {
        QByteArray value;
        bool lowerCased;
    } cases[] = {
        {"true", true}, {"1", true}, {"Y", true}, {"yes", true},
        {"false", false}, {"0", false}, {"no", false}, {"N", false}, {"", false}, {"ws.example.com", false},
    };
    for (const Case &c : cases) {
        form = RecordingSignIn();
        // A row that reads as true also lower-cases the name held by this shared manager, so it is
        // set back before the next one.
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("Ann"));
        server.setReply(kDetails, Reply::ok(details(kGood + " remote_manage_websock_server=\"" + c.value + "\"")));
        signIn(QStringLiteral("Ann"));
        ASSERT_EQ(form.successes.size(), 1) << c.value.constData();
        EXPECT_EQ(form.successes.first().value(QStringLiteral("Username")).toString(),
                  c.lowerCased ? QStringLiteral("ann") : QStringLiteral("Ann"))
            << c.value.constData();
        EXPECT_EQ(OVSupportFileManager::ovFileManager()->orvaneUserName(),
                  c.lowerCased ? QStringLiteral("ann") : QStringLiteral("Ann"))
            << c.value.constData();
    }
}

// The trust check of a web-managed account reads the lower-cased name: a
// refusal of the name as typed must clear that record too.
TEST_F(SignInRequests, RefusalsClearTrustUnderTheNameTheCheckReads)
{
    // The same four kinds of refusal that clear the trust record in the decision table. A new kind
    // that clears it belongs in both places.
    const QByteArray refusals[] = {
        "message=\"FAILURE\" desc=\"passwords do not match\"",
        "acctype=\"RIDUZA\" accstat=\"C\"",
        "acctype=\"RIDUZA\" accstat=\"E\"",
        "acctype=\"RIDUZA\" accstat=\"A\" block_flag=\"Y\"",
    };
    for (const QByteArray &refusal : refusals) {
        // The record is stored under "ann" while the sign-in below types "Ann"; clearing only the
        // typed name would leave this one behind.
        HCUtility::updateTrustInfoForUserWithValue(QStringLiteral("ann"), {{QStringLiteral("twofaType"), QStringLiteral("1")}});
        form = RecordingSignIn();
        server.clearRequests();
        server.setReply(kDetails, Reply::ok(details(refusal)));
        signIn(QStringLiteral("Ann"));
        ASSERT_EQ(form.events.last(), QStringLiteral("failed")) << refusal.constData();
        EXPECT_EQ(HCUtility::readTrustInfoForUser(QStringLiteral("ann")), 0) << refusal.constData();

        // The next good sign-in of the web-managed account asks for a code.
        form = RecordingSignIn();
        server.setReply(kDetails, Reply::ok(details(kTwoStep + " remote_manage_websock_server=\"1\"")));
        // Answering that verification is not enabled lets the pass finish without a code window.
        server.setReply(kSendCode, Reply::ok(R"({"enabled":false})"));
        signIn(QStringLiteral("Ann"));
        EXPECT_EQ(form.events, QStringList{QStringLiteral("success")}) << refusal.constData();
        // The success alone would prove little, since a leftover trust record gives the same
        // event. The one send-code request shows that the record was really gone.
        EXPECT_EQ(server.requestsFor(kSendCode).size(), 1) << refusal.constData();
    }
}

TEST_F(SignInRequests, SendCodeEnabledIsReadByTheReplyRuleAndMustBeThere)
{
    // The status is 1 in every row, so only `enabled` decides. Booleans, 0 and 1, and their text
    // forms are read; a missing value, null, an array or an object fails the sign-in instead of
    // counting as "not enabled", which would let it through without a code.
    struct Case {
        const char *reply;
        QStringList events;
    } cases[] = {
        {R"({"enabled":true,"status":1})", {"title:Enter the verification code sent to your registered email address|", "codeWindow"}},
        {R"({"enabled":"true","status":1})", {"title:Enter the verification code sent to your registered email address|", "codeWindow"}},
        {R"({"enabled":"1","status":1})", {"title:Enter the verification code sent to your registered email address|", "codeWindow"}},
        {R"({"enabled":1,"status":1})", {"title:Enter the verification code sent to your registered email address|", "codeWindow"}},
        {R"({"enabled":false,"status":1})", {"success"}},
        {R"({"enabled":"false","status":1})", {"success"}},
        {R"({"enabled":0,"status":1})", {"success"}},
        {R"({"status":1})", {"failed"}},
        {R"({"enabled":null,"status":1})", {"failed"}},
        {R"({"enabled":[true],"status":1})", {"failed"}},
        {R"({"enabled":{"on":true},"status":1})", {"failed"}},
    };
    for (const Case &c : cases) {
        form = RecordingSignIn();
        server.setReply(kDetails, Reply::ok(details(kTwoStep)));
        server.setReply(kSendCode, Reply::ok(c.reply));
        validator.validateLoginPassword(QStringLiteral("ann"), QStringLiteral("pw"));
        // Waits for the full number of events, because an opened window records two: the title,
        // which ends in a bare "|" as these replies hold no address, and then the window itself.
        EXPECT_TRUE(waitForCondition([&] { return form.events.size() >= c.events.size(); })) << c.reply;
        EXPECT_EQ(form.events, c.events) << c.reply;
        if (c.events == QStringList{QStringLiteral("failed")}) {
            EXPECT_EQ(form.failures, QStringList{kGeneric}) << c.reply;
        }
    }
}

// Only the number 0 or the text "0" counts as verified. Values that a loose conversion would turn
// into zero, such as null, false, empty text or 0.5, must be rejected.
TEST_F(SignInRequests, VerifyReplyVerifiesOnlyWithTheSuccessValue)
{
    server.setReply(kDetails, Reply::ok(details(kTwoStep)));
    server.setReply(kSendCode, Reply::ok(R"({"enabled":true,"status":1})"));
    validator.validateLoginPassword(QStringLiteral("ann"), QStringLiteral("pw"));
    ASSERT_TRUE(waitForCondition([&] { return form.events.contains(QStringLiteral("codeWindow")); }));
    const QString failed = QStringLiteral("Verification code could not be validated. Try again");
    // A reply without a usable `error` shows this fixed text even when it brings a message of its
    // own, unlike error 1 in the earlier test, whose message is shown.
    const QStringList shown{QStringLiteral("codeError:") + failed};
    struct Case {
        const char *reply;
        bool accepted;
    } cases[] = {
        {R"({"error":0})", true},
        {R"({"error":0,"message":"Verified"})", true},
        {R"({"error":"0"})", true},
        {R"({})", false},
        {R"({"message":"Invalid verification code"})", false},
        {R"({"error":null})", false},
        {R"({"error":false})", false},
        {R"({"error":""})", false},
        {R"({"error":"none"})", false},
        {R"({"error":0.5})", false},
        {R"({"error":[0]})", false},
        {R"({"error":{"code":0}})", false},
    };
    for (const Case &c : cases) {
        form.events.clear();
        form.errorText.clear();
        server.setReply(kVerify, Reply::ok(c.reply));
        EXPECT_EQ(validator.validateOTPCode(QStringLiteral("1234")), c.accepted) << c.reply;
        EXPECT_EQ(form.events, c.accepted ? QStringList() : shown) << c.reply;
        EXPECT_EQ(form.errorText, c.accepted ? QString() : failed) << c.reply;
        // An accepted code is reported through the return value alone; verifying does not raise
        // the success callback.
        EXPECT_TRUE(form.successes.isEmpty()) << c.reply;
    }
}

// The details address ends in "?" with nothing behind it. A null query would mean the mark was
// lost and an empty one that it was kept, so both properties are checked.
TEST_F(SignInRequests, UserDetailsRequestKeepsItsQuestionMark)
{
    server.setReply(kDetails, Reply::ok(details(kGood)));
    signIn(QStringLiteral("ann"));
    ASSERT_EQ(server.requestsFor(kDetails).size(), 1);
    EXPECT_FALSE(server.requestsFor(kDetails).first().query.isNull());
    EXPECT_TRUE(server.requestsFor(kDetails).first().query.isEmpty());
}

TEST_F(SignInRequests, OversizedReplyFailsWithTheGenericTextAndIsNotSaved)
{
    // A well-formed accepted reply, padded past the limit of every reply.
    const QByteArray padding(URLRequest::kDefaultMaxReplyBytes, ' ');
    // Spaces before the closing "/>" are legal XML, so the size is the only thing wrong with this
    // reply. The padding alone equals the limit, and the tags and attributes take it over.
    server.setReply(kDetails, Reply::ok("<root><login " + kGood + padding + "/></root>"));
    // The reply moves 16 MiB over TLS before it is refused, which
    // takes seconds on a loaded machine.
    signIn(QStringLiteral("ann"), QStringLiteral("pa&ss=1"), 8 * kEventWaitMs);
    EXPECT_EQ(form.events, QStringList{QStringLiteral("failed")});
    EXPECT_EQ(form.failures, QStringList{kGeneric});
    // The reply would have been saved had it been accepted, so the missing file shows that no part
    // of it was used.
    EXPECT_FALSE(QFileInfo::exists(savedReplyPath()));
}
