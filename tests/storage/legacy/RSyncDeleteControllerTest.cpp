#include "EventLoopWait.h"
#include "LegacyWebServiceFixture.h"

#include "storage/legacy/LegacyScriptHosts.h"
#include "storage/legacy/RSyncDeleteController.h"
#include "storage/legacy/RSyncDeleteControllerDelegateProtocol.h"
#include "storage/legacy/W2AccountProvider.h"

#include "foundation/config/User.h"

#include <QObject>

#include <functional>

#include <gtest/gtest.h>

namespace {

// The script a run posts to while isW2Account() is false; the W2 test expects a different one.
const QString kScript = QStringLiteral("/cgi-bin/delete_mac_long_1206.cgi");

class FakeMain : public W2AccountProvider {
public:
    bool isW2Account() const override { return w2; }
    bool w2 = false;
};

class DeleteOwner : public QObject, public RSyncDeleteControllerDelegateProtocol {
public:
    // The interface wants a non-const pointer from a const method. main is not itself a const
    // object, so use through the pointer stays defined.
    W2AccountProvider *mainController() const override { return const_cast<FakeMain *>(&main); }
    void deleteDidStart(RSyncDeleteController *) override { ++starts; }
    void deleteDidReceiveData(const QVariantList &items) override
    {
        received += items;
        // Runs inside the delegate call, after the items are recorded, so a test can act while the
        // controller is still handling a reply.
        if (onData)
            onData();
    }
    void deleteDidFinishSuccessfully(RSyncDeleteController *) override { ++finished; }
    void deleteDidFailWithError(const QString &error, RSyncDeleteController *) override { failures << error; }
    void deleteDidCancel(RSyncDeleteController *) override { ++cancels; }
    // Cancels are left out on purpose of the count: after a cancelled run, ends() above 0 can only
    // come from a later one.
    int ends() const { return finished + int(failures.size()); }

    FakeMain main;
    int starts = 0;
    int finished = 0;
    int cancels = 0;
    QStringList failures;
    QVariantList received;
    std::function<void()> onData;
};

// The number equals the position in the list, so a first batch of 24 ends with dir/file23 and the
// next begins with dir/file24.
QStringList numberedPaths(int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QStringLiteral("dir/file%1").arg(i);
    return paths;
}

// The paths a request carried, in order of their numbers.
QStringList sentPaths(const WebServiceStandIn::Request &request)
{
    return request.numberedFormFields(QStringLiteral("path"));
}

TEST(RSyncDeleteBatches, TwentyFiveFitOneRequestTwentySixGoAsTwentyFourAndTwo)
{
    // 25 is the most one batch takes, but a longer list gives up 24 at a time: 26 paths go as 24
    // and 2, not as 25 and 1.
    EXPECT_EQ(RSyncDeleteController::batchOf(numberedPaths(25)).size(), 25);
    EXPECT_EQ(RSyncDeleteController::batchOf(numberedPaths(26)).size(), 24);
    EXPECT_EQ(RSyncDeleteController::batchOf(numberedPaths(2)).size(), 2);

    // The body function has a limit of its own: of 30 short paths it takes 25, although the text
    // is far below 8000 characters. The & and = in the password must be escaped, or they would
    // split the form fields.
    const RSyncDeleteController::Body body = RSyncDeleteController::paramenterForUserPasswordWithPathsForLength(
        QStringLiteral("ann"), QStringLiteral("p&w=d"), numberedPaths(30), 8000);
    EXPECT_EQ(body.sent.size(), 25);
    EXPECT_TRUE(body.body.startsWith("user=ann&password=p%26w%3Dd&path1=dir%2Ffile0"));
}

TEST(RSyncDeleteBatches, BodyStopsBeforeEightThousandCharactersAndRefusesWhatCanNeverGo)
{
    // Each path adds a little over 3000 characters, so two make about 6000 and a third would pass
    // 8000. The third is left out but not refused, because it still fits a later request.
    const QString longName = QString(QLatin1Char('a')).repeated(3000);
    const QStringList paths{longName + QLatin1Char('1'), longName + QLatin1Char('2'), longName + QLatin1Char('3')};
    const RSyncDeleteController::Body two =
        RSyncDeleteController::paramenterForUserPasswordWithPathsForLength(QStringLiteral("ann"), QStringLiteral("pw"),
                                                                           paths, 8000);
    EXPECT_EQ(two.sent, paths.mid(0, 2));
    EXPECT_LT(two.body.size(), 8000);
    EXPECT_TRUE(two.refused.isEmpty());

    // 9000 characters exceed the limit even alone, so this path could never be sent and is
    // refused, as is the one with a semicolon.
    const QString tooLong = QString(QLatin1Char('b')).repeated(9000);
    const RSyncDeleteController::Body refused = RSyncDeleteController::paramenterForUserPasswordWithPathsForLength(
        QStringLiteral("ann"), QStringLiteral("pw"), {QStringLiteral("a;rm"), tooLong, QStringLiteral("ok")}, 8000);
    EXPECT_EQ(refused.refused, (QStringList{QStringLiteral("a;rm"), tooLong}));
    // The path "ok" would fit, yet nothing counts as sent when the list also holds refused paths.
    EXPECT_TRUE(refused.sent.isEmpty());

    // The empty path and the forms of "." and ".." name a folder itself rather than an entry in
    // it, and a semicolon is refused too. A leading dot alone is no reason to refuse, as .hidden
    // shows.
    for (const char *path : {"", ".", "..", "./", "././", "./.", "a;b"})
        EXPECT_FALSE(RSyncDeleteController::canDeleteFile(QString::fromUtf8(path))) << path;
    EXPECT_TRUE(RSyncDeleteController::canDeleteFile(QStringLiteral(".hidden")));
}

class RSyncDeleteRun : public LegacyWebServiceFixture {
protected:
    void SetUp() override
    {
        // The base part comes first: it starts the server and signs in the account whose password
        // is set next.
        LegacyWebServiceFixture::SetUp();
        // The + and & would reach the server changed if the form encoding missed them.
        User::sharedUser()->setLoggedPassword(QStringLiteral("s3cret+&"));
        controller.setDelegate(&owner);
    }
    bool waitForEnd() { return waitForCondition([this] { return owner.ends() > 0; }); }

    // Declared before the controller, so that it is destroyed after the controller that was given
    // its address.
    DeleteOwner owner;
    RSyncDeleteController controller;
};

TEST_F(RSyncDeleteRun, TwentySixPathsGoAsTwoRequestsAndFinishOnce)
{
    // The same reply answers both requests. It names one file and the folder that holds all 26
    // paths, and the run must still finish without a failure.
    server.setReply(kScript, WebServiceStandIn::Reply::ok("unlink /ann/dir/file0\nrmdir /ann/dir\n"));
    controller.startDelete(numberedPaths(26));
    ASSERT_TRUE(waitForEnd());
    const QList<WebServiceStandIn::Request> requests = server.requestsFor(kScript);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(sentPaths(requests.at(0)), numberedPaths(26).mid(0, 24));
    EXPECT_EQ(sentPaths(requests.at(1)), numberedPaths(26).mid(24));
    EXPECT_EQ(requests.at(0).formFields().value(QStringLiteral("password")), QStringLiteral("s3cret+&"));
    // Holds when there is no User-Agent header as well as when it begins with something else.
    EXPECT_FALSE(requests.at(0).hasHeader("User-Agent") && requests.at(0).header("User-Agent").startsWith("Orvane"));
    EXPECT_EQ(owner.finished, 1);
    EXPECT_TRUE(owner.failures.isEmpty());
    EXPECT_FALSE(controller.DeleteSet().has_value());
    EXPECT_FALSE(controller.isRunning());
    // Guards the two at() calls below.
    ASSERT_GE(owner.received.size(), 2);
    // The reply's path starts with the account name, which is taken off for the owner:
    // /ann/dir/file0 becomes /dir/file0. An unlink line is reported as a File and an rmdir line as
    // a Folder.
    EXPECT_EQ(owner.received.at(0).toMap(),
              (QVariantMap{{QStringLiteral("FilePath"), QStringLiteral("/dir/file0")},
                           {QStringLiteral("FileType"), QStringLiteral("File")}}));
    EXPECT_EQ(owner.received.at(1).toMap().value(QStringLiteral("FileType")), QStringLiteral("Folder"));
}

TEST_F(RSyncDeleteRun, EscapesAndW2ScriptAndRefusedPathsEndInOneFailure)
{
    // Set before the start, so that the request goes to the W2 script, the one that has a reply
    // here.
    owner.main.w2 = true;
    server.setReply(QStringLiteral("/cgi-bin/delete_mac_1206.cgi"), WebServiceStandIn::Reply::ok(""));
    controller.startDelete({QStringLiteral("a+b&c.txt"), QStringLiteral("x;y")});
    ASSERT_TRUE(waitForEnd());
    const QList<WebServiceStandIn::Request> requests = server.requestsFor(QStringLiteral("/cgi-bin/delete_mac_1206.cgi"));
    ASSERT_EQ(requests.size(), 1);
    // The + turns into plus_encode_mac and the & into and_encode_mac, and x;y is not in the
    // request.
    EXPECT_EQ(sentPaths(requests.at(0)), QStringList{QStringLiteral("aplus_encode_macband_encode_macc.txt")});
    // The refused path never loops: it is dropped and the operation fails
    // once, naming the path the empty reply did not confirm.
    EXPECT_EQ(owner.failures,
              QStringList{RSyncDeleteController::kFailureMessage + QStringLiteral("\nNot deleted: a+b&c.txt")});
    EXPECT_EQ(owner.finished, 0);
    EXPECT_FALSE(controller.DeleteSet().has_value());
}

// A path the reply does not name as deleted is not deleted: the batches go
// on, none is resent, and the failure names the path in the owner's log.
TEST_F(RSyncDeleteRun, APathTheReplyDidNotConfirmIsAFailureNamingIt)
{
    // Confirms 23 of the 24 paths in the first batch, leaving out dir/file7.
    QByteArray first;
    for (const QString &path : numberedPaths(26).mid(0, 24)) {
        if (path != QStringLiteral("dir/file7"))
            first += "unlink /ann/" + path.toUtf8() + "\n";
    }
    first += "rm: cannot remove 'dir/file7': Permission denied\n";
    // The replies are used in order, one for each batch; the second confirms both of its paths.
    server.setReplies(kScript, {WebServiceStandIn::Reply::ok(first),
                                WebServiceStandIn::Reply::ok("unlink /ann/dir/file24\nunlink /ann/dir/file25\n")});
    controller.startDelete(numberedPaths(26));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(server.requestsFor(kScript).size(), 2);
    EXPECT_EQ(owner.finished, 0);
    ASSERT_EQ(owner.failures.size(), 1);
    // The message has three parts: the fixed text, the server's own error line as the reason, and
    // the path left unconfirmed.
    EXPECT_EQ(owner.failures.at(0), RSyncDeleteController::kFailureMessage
                                        + QStringLiteral(" Reason: rm: cannot remove 'dir/file7': Permission denied"
                                                         "\nNot deleted: dir/file7"));
    // 23 items from the first reply and 2 from the second.
    EXPECT_EQ(owner.received.size(), 25);
    EXPECT_FALSE(controller.isRunning());
}

TEST_F(RSyncDeleteRun, InvalidPathAndConnectionFailureEndTheOperation)
{
    // 30 paths would need two batches, 24 and 6, so a single request shows that this reply stops
    // the queue.
    server.setReply(kScript, WebServiceStandIn::Reply::ok("Invalid path.\n"));
    controller.startDelete(numberedPaths(30));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(server.requestsFor(kScript).size(), 1);
    EXPECT_EQ(owner.failures, QStringList{RSyncDeleteController::kFailureMessage});
    EXPECT_FALSE(controller.isRunning());

    // A later start takes its own paths, not the old queue.
    owner.failures.clear();
    // Requests pile up in the server, and failures in the owner; with the old failure kept,
    // waitForEnd would return at once.
    server.clearRequests();
    server.setReply(kScript, WebServiceStandIn::Reply::withStatus(500));
    controller.startDelete({QStringLiteral("new/one")});
    ASSERT_TRUE(waitForEnd());
    ASSERT_FALSE(server.requestsFor(kScript).isEmpty());
    // Looks at the first request alone, so the check holds even if the failed request is sent
    // again.
    EXPECT_EQ(sentPaths(server.requestsFor(kScript).at(0)), QStringList{QStringLiteral("new/one")});
    ASSERT_EQ(owner.failures.size(), 1);
    // The password travels in the request body and must not turn up in the message given to the
    // owner.
    EXPECT_FALSE(owner.failures.at(0).contains(QStringLiteral("s3cret")));
}

// A cancel (at sign-out) stops the queue wherever it is: no later batch goes
// out under whoever signs in next, and the owner hears of it once.
TEST_F(RSyncDeleteRun, CancelStopsTheQueueBeforeItsNextBatch)
{
    // The two moments differ in what is under way: no reply handled yet, or the first reply just
    // being handled.
    struct Case {
        const char *when;
        bool onFirstReply;
    };
    for (const Case &c : {Case{"right after the start", false}, Case{"on the first batch's reply", true}}) {
        SCOPED_TRACE(c.when);
        // A new owner and controller for each case let the counters start at zero; the owner comes
        // first so that it outlives the controller.
        DeleteOwner cancelling;
        RSyncDeleteController deleting;
        deleting.setDelegate(&cancelling);
        server.clearRequests();
        server.setReply(kScript, WebServiceStandIn::Reply::ok("unlink /ann/dir/file0\n"));
        if (c.onFirstReply)
            cancelling.onData = [&deleting] { deleting.cancelDelete(); };
        deleting.startDelete(numberedPaths(26));
        if (!c.onFirstReply)
            deleting.cancelDelete();
        // Waits on cancels because ends() does not count them.
        ASSERT_TRUE(waitForCondition([&cancelling] { return cancelling.cancels > 0; }));
        EXPECT_FALSE(deleting.isRunning());
        EXPECT_FALSE(deleting.DeleteSet().has_value());
        // A second cancel with nothing running must stay silent; the check for exactly one cancel
        // below relies on it.
        deleting.cancelDelete();

        // A later start runs on its own; nothing of the cancelled queue follows it.
        cancelling.onData = nullptr;
        // With the hook cleared, this reply no longer sets off a cancel, and it confirms new/one
        // so that the run can finish.
        server.setReply(kScript, WebServiceStandIn::Reply::ok("unlink /ann/new/one\n"));
        deleting.startDelete({QStringLiteral("new/one")});
        ASSERT_TRUE(waitForCondition([&cancelling] { return cancelling.ends() > 0; }));
        QStringList sent;
        // Gathers the paths of both runs, since the requests were last cleared before the first
        // start.
        for (const WebServiceStandIn::Request &request : server.requestsFor(kScript))
            sent += sentPaths(request);
        // These two paths make up the second batch, so seeing either would mean that the queue
        // went on after the cancel.
        EXPECT_FALSE(sent.contains(QStringLiteral("dir/file24")));
        EXPECT_FALSE(sent.contains(QStringLiteral("dir/file25")));
        // The cancelled first request may still reach the server after the new one.
        EXPECT_TRUE(sent.contains(QStringLiteral("new/one")));
        EXPECT_EQ(cancelling.cancels, 1);
        EXPECT_EQ(cancelling.finished, 1);
        EXPECT_TRUE(cancelling.failures.isEmpty());
    }
}

TEST(LegacyScriptHosts, FixedHostsAndPathEscapes)
{
    // There is no fixture here, so the test brings its own environment to hold the host keys.
    TestEnvironment env;
    env.setKeys({{QStringLiteral("LegacyPrimaryWebHost"), QStringLiteral("web1.legacy.test")},
                 {QStringLiteral("LegacySecondWebHost"), QStringLiteral("web2.legacy.test")},
                 {QStringLiteral("LegacyThirdWebHost"), QStringLiteral("web3.legacy.test")},
                 {QStringLiteral("LegacyFixedAppHost"), QStringLiteral("app.legacy.test")}});
    // The configured primary host is not used itself: the fixed app host comes first and the
    // second web host is the retry.
    const auto deleteHosts = LegacyScriptHosts::forDeleteAndFolderSize(QStringLiteral("web1.legacy.test"));
    EXPECT_EQ(deleteHosts.main, QStringLiteral("app.legacy.test"));
    EXPECT_EQ(deleteHosts.retry, QStringLiteral("web2.legacy.test"));
    // A host that is not configured has its app host derived from its name, web7 giving app7, and
    // serves as its own retry.
    const auto plain = LegacyScriptHosts::forDeleteAndFolderSize(QStringLiteral("web7.other.test"));
    EXPECT_EQ(plain.main, QStringLiteral("app7.other.test"));
    EXPECT_EQ(plain.retry, QStringLiteral("web7.other.test"));
    const auto listing = LegacyScriptHosts::forListing(QStringLiteral("web3.legacy.test"));
    EXPECT_EQ(listing.main, QStringLiteral("app.legacy.test"));
    EXPECT_EQ(listing.retry, QStringLiteral("app.legacy.test"));
    // Listing retries on the app host, whereas a delete falls back to the web host.
    EXPECT_EQ(LegacyScriptHosts::forListing(QStringLiteral("web7.other.test")).retry, QStringLiteral("app7.other.test"));

    // The + and & are replaced by words in both modes; the flag decides only whether the * is
    // replaced as well.
    EXPECT_EQ(LegacyScriptHosts::escapePath(QStringLiteral("/a+b&c*d"), false),
              QStringLiteral("/aplus_encode_macband_encode_macc*d"));
    EXPECT_EQ(LegacyScriptHosts::escapePath(QStringLiteral("/a+b&c*d"), true),
              QStringLiteral("/aplus_encode_macband_encode_maccstar_encode_macd"));
}

} // namespace
