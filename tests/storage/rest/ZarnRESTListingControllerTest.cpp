#include "EventLoopWait.h"
#include "storage/rest/SyncRESTListingController.h"
#include "storage/rest/ZarnRESTListingController.h"

#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"

#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/config/User.h"
#include "foundation/net/ScriptURLConnection.h"
#include "platform/PropertyList.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <ctime>

namespace {

using Reply = WebServiceStandIn::Reply;

// The request of the listing under way. Once it is gone nothing can call the
// controller back any more: the wait that shows no second ending comes.
QPointer<ScriptURLConnection> requestOf(QObject &controller)
{
    // Finds the request through its QObject parent, so it has to be asked for while the request is
    // still a child of the controller. The QPointer turns null when the request is deleted, which
    // is what the callers wait for.
    return controller.findChild<ScriptURLConnection *>();
}

// Counts the callbacks of one listing, for either controller.
template <typename Controller, typename Protocol>
struct CountingListener : Protocol {
    void fileListingDidStart(Controller *) override { calls << "start"; }
    void fileListingDidFinishSuccessfully(Controller *) override { calls << "finish"; }
    void fileListingDidFailWithError(const QString &error, Controller *) override
    {
        calls << "fail";
        lastError = error;
    }
    void fileListingDidCancel(Controller *) override { calls << "cancel"; }
    // Anything that is not a start counts as an ending: start and finish give 2 - 1 = 1, and a
    // cancel followed by a late fail would give 2.
    int endings() const { return int(calls.size()) - int(calls.count("start")); }
    QStringList calls;
    QString lastError;
};

using AccountListener = CountingListener<ZarnRESTListingController, ZarnRESTListingControllerDelegateProtocol>;
using SyncListener = CountingListener<SyncRESTListingController, SyncRESTListingControllerDelegateProtocol>;

// One folder (restype 0) with a readable date and one file (restype 1) with an unreadable one, so
// a single reply serves the row, date and folder filter checks.
const QByteArray kReply = R"(<?xml version="1.0"?><tree message="SUCCESS">)"
                          R"(<item resname="Photos" ver="1" size="0" restype="0" lmd="2024/01/15 10:00:00" thumb="0"/>)"
                          R"(<item resname="a.txt" ver="3" size="12" restype="1" lmd="bad date" thumb="1"/>)"
                          R"(</tree>)";

// Members are destroyed in reverse order, so the environment outlives the server and the
// controller that run inside it.
class RESTListing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected dates depend on the local time zone, so it is pinned. The C library takes
        // up a changed TZ for certain only after tzset().
        qputenv("TZ", "UTC");
        tzset();
        // The server has to run before its host and port are handed out below. A fatal failure in
        // SetUp keeps the test body from running.
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        ServiceTestFiles::prepareTraceFolder();
        // The shared user outlives a single test, so its fields are set again for each one. The
        // capital in the name and the ampersand in the password show up in the bodies as "alice"
        // and "pa%26ss".
        User *user = User::sharedUser();
        user->setUserName("Alice");
        user->setPassword("pa&ss");
        user->setPrivateKey("KEY");
        user->setWebServerIP(server.hostAndPort());
        user->setWebServerAddress(server.hostAndPort());
        controller.setDelegate(&listener);
        controller.setPathRoot("Docs");
    }

    // Works for either controller with its matching listener. The ASSERT lines return from this
    // function alone, so a test carries on with its own checks after a timeout here.
    template <typename C, typename L>
    void run(C &c, L &l)
    {
        c.startListing();
        // Taken before the event loop runs again, while the request still exists. Looked up later
        // it could already be gone, and the second wait would prove nothing.
        const QPointer<ScriptURLConnection> request = requestOf(c);
        ASSERT_TRUE(waitForCondition([&] { return l.endings() > 0; }));
        ASSERT_TRUE(waitForCondition([&] { return request.isNull(); }));
        // Checked after the request is gone, so a second ending would have been counted by now.
        EXPECT_EQ(l.endings(), 1) << l.calls.join(',').toStdString();
        EXPECT_EQ(l.calls.first(), "start");
        EXPECT_FALSE(c.isRunning());
    }

    TestEnvironment env;
    WebServiceStandIn server;
    ZarnRESTListingController controller;
    AccountListener listener;
};

TEST_F(RESTListing, RequestBodiesOfEachVariant)
{
    struct Case {
        const char *name;
        bool dedup;
        bool snapshot;
        QString path;
        QByteArray body;
    };
    // The bodies are compared byte for byte, so the order of the fields counts too. Deduplication
    // adds pvtkey and device_id; a snapshot adds the date range and goes to another path.
    const QList<Case> cases = {
        {"storage account", false, false, "/sc/zarn/browseFolder", "uid=alice&pwd=pa%26ss&p=/Docs"},
        {"deduplicated account", true, false, "/sc/zarn/browseFolder",
         "uid=alice&pwd=pa%26ss&pvtkey=KEY&device_id=DEV&p=/Docs"},
        {"snapshot", true, true, "/sc/zarn/snapshot",
         "uid=alice&pwd=pa%26ss&pvtkey=KEY&start_date=0&end_date=1700000000000000&device_id=DEV&p=/Docs"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply(c.path, Reply::ok(kReply));
        AccountListener l;
        ZarnRESTListingController one;
        one.setDelegate(&l);
        one.setPathRoot("Docs");
        one.setIsDedup(c.dedup);
        one.setIsSnapshot(c.snapshot);
        // Device id and end date are set in each case, so the first body also shows that they stay
        // out when neither flag is on.
        one.setDeviceId("DEV");
        one.setSnapshotEndDate("1700000000000000");
        run(one, l);
        const auto sent = server.requestsFor(c.path);
        ASSERT_FALSE(sent.isEmpty());
        // The first two cases post to the same path of the same server, so the newest request is
        // the one of this case.
        EXPECT_EQ(sent.last().body, c.body);
        EXPECT_EQ(sent.last().header("Content-Type"), "application/x-www-form-urlencoded");
    }
}

TEST_F(RESTListing, RowsFromTheReply)
{
    server.setReply("/sc/zarn/browseFolder", Reply::ok(kReply));
    run(controller, listener);
    EXPECT_EQ(listener.calls.last(), "finish");
    ASSERT_EQ(controller.fileList().size(), 2);
    // With the zone at UTC, 10:00:00 in the reply becomes 18:00:00 in the row, eight hours later.
    // The maps are compared whole, so an extra key fails as well.
    EXPECT_EQ(controller.fileList().at(0).toMap(),
              (QVariantMap{{"FileName", "Docs/Photos"}, {"VersionInfo", "1"}, {"FileSize", "0"}, {"FileType", "D"},
                           {"FileModificationDate", "2024/01/15 18:00:00"}, {"ThumbnailStatus", "0"}}));
    // A date that does not read ends the row.
    EXPECT_EQ(controller.fileList().at(1).toMap(),
              (QVariantMap{{"FileName", "Docs/a.txt"}, {"VersionInfo", "3"}, {"FileSize", "12"}, {"FileType", "F"}}));
}

TEST_F(RESTListing, EmptyRootListsTheTopLevel)
{
    server.setReply("/sc/zarn/browseFolder", Reply::ok(kReply));
    controller.setPathRoot("");
    run(controller, listener);
    EXPECT_TRUE(server.requests().last().body.endsWith("&p=/"));
    // value(0) yields an empty variant when there are no rows, so the check fails instead of
    // reading past the list.
    EXPECT_EQ(controller.fileList().value(0).toMap().value("FileName"), "/Photos");
}

TEST_F(RESTListing, FailuresAreReportedAsFailures)
{
    struct Case {
        const char *name;
        Reply reply;
        QString error;
    };
    // A null error means that the text is not fixed here; it must merely not be empty.
    const QList<Case> cases = {
        {"cancelled account",
         Reply::ok(R"(<tree message="ERROR" desc="YOU ARE TRYING TO ACCESS A CANCELED ACCOUNT"/>)"),
         ZarnRESTListingController::kCancelledAccountError},
        {"error reply", Reply::ok(R"(<tree message="ERROR" desc="Invalid device"/>)"), "Invalid device"},
        {"not XML", Reply::ok("<tree><item"), QString()},
        {"server error", Reply::withStatus(500), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("/sc/zarn/browseFolder", c.reply);
        AccountListener l;
        ZarnRESTListingController one;
        one.setDelegate(&l);
        run(one, l);
        EXPECT_EQ(l.calls.last(), "fail");
        if (!c.error.isNull()) {
            EXPECT_EQ(l.lastError, c.error);
        }
        EXPECT_FALSE(l.lastError.isEmpty());
    }
}

TEST_F(RESTListing, CancelBeforeTheReplyEndsOnce)
{
    server.setReply("/sc/zarn/browseFolder", Reply::delayed(1500, kReply));
    controller.startListing();
    const QPointer<ScriptURLConnection> request = requestOf(controller);
    // The cancel has to fall between the arrival of the request and its delayed reply, so the test
    // first waits until the server has seen the request.
    ASSERT_TRUE(waitForCondition([&] { return !server.requests().isEmpty(); }));
    controller.cancelListing();
    // The cancel let the request go; once it is deleted nothing can call
    // back any more. (A deletion asked outside any event handler waits for
    // an explicit flush.)
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(request.isNull());
    EXPECT_EQ(listener.calls, (QStringList{"start", "cancel"}));
}

class SyncRESTListing : public RESTListing {
protected:
    void SetUp() override
    {
        // The base comes first: it starts the server whose address goes into the details below.
        RESTListing::SetUp();
        // The password is stored encrypted, and the body expected below carries it decrypted and
        // escaped, "s=cret" as "s%3Dcret".
        const QVariantMap details{{"OrvaneSync username", "Bob"},
                                  {"OrvaneSync password", TextExtensions::encryptedString("s=cret")},
                                  {"zarnwebserver", server.hostAndPort()},
                                  {"zarnwebsrvrip", server.hostAndPort()}};
        ASSERT_TRUE(platform::PropertyList::write(
            OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::SyncDetailsFilePath), details));
        sync.setDelegate(&syncListener);
    }
    SyncRESTListingController sync;
    SyncListener syncListener;
};

TEST_F(SyncRESTListing, KeepsOnlyFoldersAndSendsTheSyncAccount)
{
    server.setReply("/sc/zarn/browseFolder", Reply::ok(kReply));
    sync.setPathRoot("/");
    run(sync, syncListener);
    EXPECT_TRUE(server.requests().last().body.startsWith("uid=bob&pwd=s%3Dcret&p=/"));
    // Of the two items in the reply, a.txt has restype 1 and is dropped.
    ASSERT_EQ(sync.fileList().size(), 1);
    EXPECT_EQ(sync.fileList().at(0).toMap().value("FileName"), "/Photos");
    // The sync controller passes the date on as it came, whereas the account controller turns the
    // same 10:00:00 into 18:00:00.
    EXPECT_EQ(sync.fileList().at(0).toMap().value("FileModificationDate"), "2024/01/15 10:00:00");
}

TEST_F(SyncRESTListing, ErrorReplyFails)
{
    server.setReply("/sc/zarn/browseFolder", Reply::ok(R"(<tree message="ERROR" desc="bad"/>)"));
    run(sync, syncListener);
    EXPECT_EQ(syncListener.calls.last(), "fail");
    EXPECT_EQ(syncListener.lastError, "bad");
}

} // namespace
