#include "EventLoopWait.h"
#include "LegacyWebServiceFixture.h"
#include "ServiceTestFiles.h"

#include "storage/legacy/RSyncSnapshotsController.h"
#include "storage/legacy/RSyncSnapshotsControllerDelegateProtocol.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

class SnapshotOwner : public QObject, public RSyncSnapshotsControllerDelegateProtocol {
public:
    void RSyncSnapShotsOperationDidStart(RSyncSnapshotsController *) override { ++starts; }
    void RSyncSnapshotsEnabledSuccessfully(RSyncSnapshotsController *) override { ends << QStringLiteral("enabled"); }
    void RSyncSnapshotsDisabledSuccessfully(RSyncSnapshotsController *) override { ends << QStringLiteral("disabled"); }
    void RSyncSnapShotsOperationDidFailWithError(const QString &error, RSyncSnapshotsController *) override
    {
        ends << QStringLiteral("failed: ") + error;
    }
    int starts = 0;
    QStringList ends;
};

// A null string means success. A capital N anywhere makes a failure: "NO" alone gives the text
// with the configured support address, while "DONE NOW" also contains these letters but gets the
// general message. Small letters, as in "done now", and a null reply pass.
TEST(RSyncSnapshotsReplies, CapitalNRefusesTheSwitch)
{
    TestEnvironment env;
    env.setKey(QStringLiteral("LegacySupportAddress"), QStringLiteral("help@legacy.test"));
    EXPECT_EQ(RSyncSnapshotsController::failureForReply(QStringLiteral("NO")),
              QStringLiteral("Snapshots are not configured for this account. Please contact support at help@legacy.test."));
    EXPECT_EQ(RSyncSnapshotsController::failureForReply(QStringLiteral("DONE NOW")),
              QStringLiteral("Failed to enable/disable 'Snapshots'. Try again later."));
    EXPECT_TRUE(RSyncSnapshotsController::failureForReply(QStringLiteral("yes")).isNull());
    EXPECT_TRUE(RSyncSnapshotsController::failureForReply(QString()).isNull());
    EXPECT_TRUE(RSyncSnapshotsController::failureForReply(QStringLiteral("done now")).isNull());
}

class RSyncSnapshotsRun : public LegacyWebServiceFixture {
protected:
    void SetUp() override
    {
        LegacyWebServiceFixture::SetUp();
        User::sharedUser()->setLoggedUserName(QStringLiteral("ann b"));
        // The characters &, =, ? and # have a meaning inside a URL, so the password arrives whole
        // only if it is percent-encoded.
        User::sharedUser()->setPassword(QStringLiteral("pa&ss=wd?#"));
    }
    bool waitForEnds(int count)
    {
        // The list is compared with "at least", so one end too many still ends the wait and is
        // left for the test to notice.
        return waitForCondition([this, count] { return owner.ends.size() >= count; });
    }

    // As a member, the owner outlives the controllers, which are local to the test bodies.
    SnapshotOwner owner;
};

TEST_F(RSyncSnapshotsRun, StoresTheStateThatWasAsked)
{
    // The state is kept under "ann", while the request carries the logged-in name "ann b"; the two
    // names must not be mixed up.
    HCUtility::SetSnapShotStatusToForUser(true, QStringLiteral("ann"));
    RSyncSnapshotsController controller;
    controller.setDelegate(&owner);
    EXPECT_TRUE(controller.snapShotsStatus());
    server.setReply(QStringLiteral("/cgi-bin/enable_snapshots"), WebServiceStandIn::Reply::ok("ok"));
    // Already on: enabling again must keep it on, not flip it off.
    controller.enableSnapshots();
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(owner.ends, QStringList{QStringLiteral("enabled")});
    EXPECT_TRUE(controller.snapShotsStatus());
    EXPECT_TRUE(HCUtility::FetchSnapshotStatusForUser(QStringLiteral("ann")));

    const QList<WebServiceStandIn::Request> requests = server.requestsFor(QStringLiteral("/cgi-bin/enable_snapshots"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).method, QByteArray("GET"));
    // The space becomes %20, & %26, = %3D, ? %3F and # %23. A raw & would begin another field, and
    // a raw # would cut off the rest of the query.
    EXPECT_EQ(requests.at(0).query, QStringLiteral("USER=ann%20b&PASSWORD=pa%26ss%3Dwd%3F%23"));

    // An empty body counts as success as well, just like "ok" above.
    server.setReply(QStringLiteral("/cgi-bin/disable_snapshots"), WebServiceStandIn::Reply::ok(""));
    controller.disableSnapshots();
    ASSERT_TRUE(waitForEnds(2));
    EXPECT_EQ(owner.ends.at(1), QStringLiteral("disabled"));
    EXPECT_FALSE(HCUtility::FetchSnapshotStatusForUser(QStringLiteral("ann")));
    EXPECT_EQ(owner.starts, 2);
}

TEST_F(RSyncSnapshotsRun, RefusalsAndFailuresNeverShowTheCredentials)
{
    RSyncSnapshotsController controller;
    controller.setDelegate(&owner);
    // Starting from true makes the later check meaningful: the refusal has to turn the status off.
    controller.setSnapShotsStatus(true);
    server.setReply(QStringLiteral("/cgi-bin/enable_snapshots"), WebServiceStandIn::Reply::ok("NO"));
    controller.enableSnapshots();
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_TRUE(owner.ends.at(0).startsWith(QStringLiteral("failed: Snapshots are not configured")));
    EXPECT_FALSE(controller.snapShotsStatus());

    // The text of a network error can quote the request's URL, and with it the query. Neither the
    // field name nor the encoded password may reach the owner.
    server.setReply(QStringLiteral("/cgi-bin/disable_snapshots"), WebServiceStandIn::Reply::withStatus(500, "oops"));
    controller.disableSnapshots();
    ASSERT_TRUE(waitForEnds(2));
    ASSERT_TRUE(owner.ends.at(1).startsWith(QStringLiteral("failed: ")));
    EXPECT_FALSE(owner.ends.at(1).contains(QStringLiteral("PASSWORD")));
    EXPECT_FALSE(owner.ends.at(1).contains(QStringLiteral("pa%26ss")));
}

TEST_F(RSyncSnapshotsRun, AProxyRefusedByTheTrustGateGetsNoRequest)
{
    const std::unique_ptr<WebServiceStandIn> intercepting = WebServiceStandIn::startForgedProxy();
    ASSERT_TRUE(intercepting);
    // The proxy settings have to be written before the start, so that the controller finds them
    // when it sends.
    ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(intercepting->serverPort())));
    RSyncSnapshotsController controller;
    controller.setDelegate(&owner);
    controller.enableSnapshots();
    ASSERT_TRUE(waitForEnds(1));
    EXPECT_EQ(owner.ends.size(), 1);
    EXPECT_TRUE(owner.ends.at(0).startsWith(QStringLiteral("failed: ")));
    // There is no fallback to a direct connection: the real server gets no request either, and the
    // operation ends with one failure.
    EXPECT_TRUE(server.requestsFor(QStringLiteral("/cgi-bin/enable_snapshots")).isEmpty());
    EXPECT_TRUE(intercepting->requests().isEmpty());
}

TEST(RSyncSnapshotsQuery, ErrorTextsLoseTheQuery)
{
    TestEnvironment env;
    User::sharedUser()->setLoggedUserName(QStringLiteral("ann"));
    User::sharedUser()->setPassword(QStringLiteral("topsecret"));
    // The second argument chooses the script; true leads to enable_snapshots.
    const QUrl url = RSyncSnapshotsController::snapshotUrl(QStringLiteral("web.legacy.test"), true);
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    const QString text = QStringLiteral("Error transferring ") + url.toString() + QStringLiteral(" - server replied");
    // The query is removed where the given URL occurs in the text, together with its question
    // mark; the words before and after it stay as they were.
    const QString clean = RSyncSnapshotsController::withoutQuery(text, {url});
    EXPECT_EQ(clean, QStringLiteral("Error transferring https://web.legacy.test/cgi-bin/enable_snapshots - server replied"));
}

} // namespace
