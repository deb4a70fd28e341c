// What sign-in does to stored data: the listing database left without its
// key, and the machine-details request as the web service receives it.

#include "EventLoopWait.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"
#include "foundation/config/User.h"
#include "foundation/system/HCUtilityMachine.h"
#include "platform/MainBundle.h"
#include "shell/OVMainController.h"
#include "storage/sqlcipher/SqlCipherDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Reads 15 bytes, the length of "SQLite format 3", the text a plain SQLite file begins with. A
// file that cannot be opened gives an empty array, which also differs from that text.
QByteArray head(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(15) : QByteArray();
}

// The user name and the logged user name differ on purpose, so a file name built from one of them
// shows which one the controller took.
class AccountDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServiceTestFiles::prepareTraceFolder();
        User *user = User::sharedUser();
        user->setUserName(QStringLiteral("alice"));
        user->setZarnUser(true);
        user->setLoggedUserName(QStringLiteral("alice-typed"));
    }
    void TearDown() override
    {
        // User is one shared object that outlives the fixture, so the name and password a test
        // gave it are cleared here.
        User::sharedUser()->setUserName(QString());
        User::sharedUser()->setPassword(QString());
    }

    // Declared before the controller, so it is built first and destroyed last: the controller
    // lives wholly inside the test environment.
    TestEnvironment env;
    OVMainController controller;
};

TEST_F(AccountDataTest, ListingDatabaseIsLeftWithoutItsKey)
{
    struct Case {
        const char *name;
        bool zarn;
        const char *file; // the name the listing database has
    };
    const QList<Case> cases{{"storage account", true, "alice.hc"}, {"legacy account", false, "alice-typed.hc"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The path is asked for after this flag is set, because the flag picks the name: true
        // gives "alice.hc" from the user name, false gives "alice-typed.hc" from the logged one.
        User::sharedUser()->setZarnUser(c.zarn);
        const QString path = controller.listingDatabasePath();
        // The slash makes this a check of the whole file name; a longer name with the same ending
        // would fail.
        ASSERT_TRUE(path.endsWith(QLatin1String("/") + QLatin1String(c.file))) << path.toStdString();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            // The block ends the writing connection before the controller works on the same file.
            SqlCipherDatabase db(path);
            ASSERT_TRUE(db.open());
            ASSERT_TRUE(db.executeUpdate(QStringLiteral("CREATE TABLE files(path)")));
            ASSERT_TRUE(db.executeUpdate(QStringLiteral("INSERT INTO files VALUES(?)"), {QStringLiteral("/Photos")}));
        }
        // Shows that the database really was written with a key. Without this, the header check
        // after the removal could pass on a file that had been plain from the start.
        ASSERT_NE(head(path), QByteArray("SQLite format 3"));

        EXPECT_TRUE(controller.removeListingDatabaseKey());
        EXPECT_EQ(head(path), QByteArray("SQLite format 3"));
        SqlCipherDatabase plain(path);
        ASSERT_TRUE(plain.openWithOutKey());
        EXPECT_EQ(plain.stringForQuery(QStringLiteral("SELECT path FROM files")), QStringLiteral("/Photos"));
        // Masks out the two read bits: a mode of 0600 leaves nothing and passes, 0644 leaves both
        // and fails.
        EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

        // Plain already: nothing to do, nothing changed.
        const QDateTime written = QFileInfo(path).lastModified();
        // False here means that there was no key to remove, and the unchanged time shows that the
        // file was not written again.
        EXPECT_FALSE(controller.removeListingDatabaseKey());
        EXPECT_EQ(QFileInfo(path).lastModified(), written);
    }
}

// Three inputs that cannot be converted: text that is no database, a file of zero bytes and, at
// the end, no file. Each has to give false, and the two files must keep their bytes.
TEST_F(AccountDataTest, ListingDatabaseThatCannotBeOpenedIsLeftAsItIs)
{
    const QString path = controller.listingDatabasePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    struct Case {
        const char *name;
        QByteArray content;
    };
    const QList<Case> cases{{"not a database", QByteArray("garbage that no key opens, long enough to be a page?")},
                            {"empty", QByteArray()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(path);
        // Both cases use the same path, so Truncate is what leaves the second one with an empty
        // file.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        // Closing flushes the buffered bytes, so the controller meets the full content.
        file.close();
        EXPECT_FALSE(controller.removeListingDatabaseKey());
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), c.content);
    }
    QFile::remove(path);
    EXPECT_FALSE(controller.removeListingDatabaseKey());
}

class MachineDetailsRequestTest : public AccountDataTest {
protected:
    void SetUp() override
    {
        AccountDataTest::SetUp();
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        server.setReply(kPath, WebServiceStandIn::Reply::ok("done"));
        env.setBundleVersion(QStringLiteral("7.1.2"));
    }

    const QString kPath = QStringLiteral("/cgi-bin/update_user_device_info.cgi");
    WebServiceStandIn server;
};

TEST_F(MachineDetailsRequestTest, EveryValueReachesTheServiceEscaped)
{
    // Values that would change the form's shape if put in as they are.
    User::sharedUser()->setUserName(QStringLiteral("al&ice=1"));
    // Each special character would break an unescaped form: a plus decodes to a space, an
    // ampersand ends the field and a percent sign starts an escape.
    User::sharedUser()->setPassword(QStringLiteral("p+w&d %"));
    controller.updateUserMachineDetails();
    ASSERT_TRUE(server.waitForRequests(1));

    const WebServiceStandIn::Request request = server.requests().first();
    EXPECT_EQ(request.method, QByteArray("POST"));
    EXPECT_EQ(request.path, kPath);
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    EXPECT_FALSE(request.header("User-Agent").isEmpty());
    const QMap<QString, QString> fields = request.formFields();
    // QMap returns its keys sorted, so this list is alphabetical and proves only which fields
    // exist. The order sent is checked on the raw body below.
    EXPECT_EQ(fields.keys(), (QStringList{"device_id", "device_name", "enabled", "os", "password", "username", "version"}));
    EXPECT_EQ(fields.value("username"), QStringLiteral("al&ice=1"));
    EXPECT_EQ(fields.value("password"), QStringLiteral("p+w&d %"));
    EXPECT_EQ(fields.value("device_name"), controller.mpcName());
    EXPECT_EQ(fields.value("device_id"), HCUtility::machineID());
    EXPECT_EQ(fields.value("enabled"), QStringLiteral("1"));
    EXPECT_TRUE(fields.value("os").startsWith(QStringLiteral("Mac OS ")));
    EXPECT_EQ(fields.value("version"), QStringLiteral("7.1.2"));
    // The body keeps the order the service reads.
    EXPECT_TRUE(request.body.startsWith("username="));
}

TEST_F(MachineDetailsRequestTest, RefusedProxyGateSendsNothing)
{
    const std::unique_ptr<WebServiceStandIn> intercepting = WebServiceStandIn::startForgedProxy();
    ASSERT_TRUE(intercepting);
    ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(intercepting->serverPort())));
    controller.updateUserMachineDetails();
    // The wait has to come before the check for no requests: straight after the call that list
    // could be empty simply because the work had not run yet.
    EXPECT_TRUE(waitForCondition([] {
        return ServiceTestFiles::appInterfaceTrace().contains(
            QStringLiteral("Proxy Failure: updating User Machine Details"));
    }));
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
