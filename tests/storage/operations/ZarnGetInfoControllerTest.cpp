#include "ZarnControllerTestSupport.h"

#include "foundation/config/HCUtilityAccount.h"

#include "storage/operations/ZarnGetInfoController.h"
#include "storage/operations/ZarnGetInfoControllerDelegateProtocol.h"

namespace {

// Each callback raises the same counter, however the request ended, so a test can prove "exactly
// one ending" by comparing terminal with 1.
class InfoPanel : public QObject, public ZarnGetInfoControllerDelegateProtocol {
public:
    void didFetchPropertiesForPath(const QVariantMap &p, const QString &path) override
    {
        ++terminal;
        properties = p;
        donePath = path;
    }
    void unableToFetchPropertiesforFileWithError(const QString &path, const QString &e) override
    {
        ++terminal;
        donePath = path;
        error = e;
    }
    void FolderSizeCalculationDidFinishSuccessfullyWithOutput(ZarnGetInfoController *, const QVariantMap &o) override
    {
        ++terminal;
        driveOutput = o;
    }
    // Remote and drive failures both store their text in error; driveFailed is set only here and
    // tells the two apart.
    void FolderSizeCalculationDidFailWithError(const QString &e, ZarnGetInfoController *) override
    {
        ++terminal;
        error = e;
        driveFailed = true;
    }
    void getInfoDidCancel(ZarnGetInfoController *) override
    {
        ++terminal;
        cancelled = true;
    }

    // Needed between requests on one panel: with an old count left in terminal, finish() would
    // return at once and the checks would read the previous outcome.
    void reset()
    {
        terminal = 0;
        properties.clear();
        driveOutput.clear();
        donePath.clear();
        error.clear();
        driveFailed = cancelled = false;
    }

    int terminal = 0;
    QVariantMap properties;
    QVariantMap driveOutput;
    QString donePath;
    QString error;
    bool driveFailed = false;
    bool cancelled = false;
};

class ZarnGetInfoControllerTest : public ZarnControllerTest {
protected:
    void SetUp() override
    {
        ZarnControllerTest::SetUp();
        controller.setExecutorPath(utility());
        controller.setDelegate(&panel);
    }
    // The assertion leaves only this helper when the wait runs out, so the calling test carries on
    // with its own checks after the recorded failure.
    void finish() { ASSERT_TRUE(waitForCondition([&] { return panel.terminal > 0; })); }

    // Declared before the controller so that it is destroyed after it; the controller's delegate
    // pointer stays valid for the controller's whole life.
    InfoPanel panel;
    ZarnGetInfoController controller;
};

TEST_F(ZarnGetInfoControllerTest, ArgumentListsOfBothAccountKinds)
{
    controller.setDeviceId(QStringLiteral("dev7"));
    const QStringList plain = controller.argumentsForPath(QStringLiteral("/Docs/a.txt"));
    // The whole list is compared, so the order counts too. Here the port stands before the
    // password file; in the deduplicated list it follows the key and is itself followed by the
    // device id.
    EXPECT_EQ(plain, (QStringList{"--timeout=900", "--xml-output", "--encode", "--properties", "--proxy=",
                                  "--port=6000", "--password-file=PWDENC", "--pvt-key=KEYENC",
                                  "alice@srv.example.com::home/Docs/a.txt"}));
    // The same controller is asked again after the switch, so the account kind has to be looked up
    // on each call and not kept from the first one.
    HCUtility::setUserTypeWithDedupState(true);
    const QStringList dedup = controller.argumentsForPath(QStringLiteral("/Docs/a.txt"));
    EXPECT_EQ(dedup, (QStringList{"--timeout=900", "--xml-output", "--encode", "--properties", "--proxy=",
                                  "--password-file=PWDENC", "--pvt-key=KEYENC", "--port=6000", "--device-id=dev7",
                                  "alice@srv.example.com::home/Docs/a.txt"}));
}

TEST_F(ZarnGetInfoControllerTest, EachLineGivesItsFirstProperty)
{
    // One property is taken from a line. The second line yields its modification time and its size
    // of 99 is dropped, so FileSize becomes the 4096 of the third line. The unreadable last line
    // adds nothing and does not fail the run.
    zarn.script({ZarnStandIn::Run::printing({"<item create_time=\"2024/01/01 10:00:00\" />\n",
                                             "<item mod_time=\"2024/02/01 11:00:00\" size=\"99\" />\n",
                                             "<item size=\"4096\" />\n", "garbage\n"})});
    controller.getInfoForPath(QStringLiteral("/Docs/a.txt"));
    // Checked before the event loop turns again: the controller must count as running as soon as
    // the call returns.
    EXPECT_TRUE(controller.isRunning());
    finish();
    EXPECT_EQ(panel.terminal, 1);
    EXPECT_EQ(panel.donePath, "/Docs/a.txt");
    EXPECT_EQ(panel.properties, (QVariantMap{{"CreationTime", "2024/01/01 10:00:00"},
                                             {"ModificationTime", "2024/02/01 11:00:00"},
                                             {"FileSize", "4096"}}));
    // The password travels in the private argument file only.
    ASSERT_EQ(zarn.received().size(), 1);
    EXPECT_FALSE(zarn.received().at(0).arguments.join(' ').contains("PWDENC"));
    EXPECT_FALSE(controller.isRunning());
}

TEST_F(ZarnGetInfoControllerTest, FailuresAreReportedAsFailures)
{
    struct Case {
        const char *name;
        ZarnStandIn::Run run;
        const char *error;
    };
    // The expected texts differ in their ending: text from a failing run keeps its line break,
    // while text printed on standard output is reported without it.
    const QList<Case> cases = {
        {"utility error text", ZarnStandIn::Run::failing("ovzarn error: no such file\n"), "ovzarn error: no such file\n"},
        // Its only words are on standard output: they are the cause told.
        {"error marker in the output", ZarnStandIn::Run::printing({"ovzarn error: denied\n"}), "ovzarn error: denied"},
        {"only an error text", ZarnStandIn::Run::failing("something broke\n"), "something broke\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        panel.reset();
        zarn.script({c.run});
        controller.getInfoForPath(QStringLiteral("/x"));
        finish();
        EXPECT_EQ(panel.terminal, 1);
        EXPECT_TRUE(panel.properties.isEmpty());
        EXPECT_EQ(panel.error, QString::fromUtf8(c.error));
        EXPECT_EQ(panel.donePath, "/x");
    }
}

TEST_F(ZarnGetInfoControllerTest, CancelEndsOnceAsCancelled)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    controller.getInfoForPath(QStringLiteral("/x"));
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1; }));
    controller.cancel();
    finish();
    // Gives a second ending that is still queued the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.terminal, 1);
    EXPECT_TRUE(panel.cancelled);
}

TEST_F(ZarnGetInfoControllerTest, SecondStartWhileRunningIsRefusedOnce)
{
    zarn.script({ZarnStandIn::Run::printing({"<item size=\"1\" />\n"})});
    controller.getInfoForPath(QStringLiteral("/a"));
    controller.getInfoForPath(QStringLiteral("/b"));
    // The refused request for /b reports an ending of its own, so two are expected in total: that
    // refusal and the result for /a. Only one run reaches the utility.
    ASSERT_TRUE(waitForCondition([&] { return panel.terminal == 2; }));
    EXPECT_EQ(zarn.received().size(), 1);
}

TEST_F(ZarnGetInfoControllerTest, DriveRequestOnDeduplicatedDeviceRootShowsTheNickName)
{
    HCUtility::setUserTypeWithDedupState(true);
    controller.setDeviceId(QStringLiteral("D1"));
    controller.setLocalNickName(QStringLiteral("My Mac"));
    // The path names the device itself, so the nickname is shown in its place. The later request
    // for /D1/Users lies below the root and keeps its path.
    controller.getLocalInfoForPathIsFolder(QStringLiteral("/D1"), false);
    EXPECT_EQ(controller.mPathForItem(), "My Mac");
    finish();
    EXPECT_EQ(panel.terminal, 1);
    // An empty drive database has no totals row for a missing device root.
    if (panel.driveFailed) {
        EXPECT_FALSE(panel.error.isEmpty());
    }

    // A new panel starts with a zero count. It is a local that dies before the controller, so the
    // request has to end within this test.
    InfoPanel second;
    controller.setDelegate(&second);
    controller.getLocalInfoForPathIsFolder(QStringLiteral("/D1/Users"), true);
    EXPECT_EQ(controller.mPathForItem(), "/D1/Users");
    ASSERT_TRUE(waitForCondition([&] { return second.terminal > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(second.terminal, 1);
    // A file the database does not hold is a failure with a message.
    EXPECT_TRUE(second.driveFailed);
    EXPECT_FALSE(second.error.isEmpty());
}

TEST_F(ZarnGetInfoControllerTest, DriveRequestAnswersFromTheDatabase)
{
    buildDriveFixture(env.mountRoot() + QStringLiteral("/Drive"));
    // The flag is true here for a.txt, which is a file, and false for the device root in the test
    // above.
    controller.getLocalInfoForPathIsFolder(QStringLiteral("/Mac/Docs/a.txt"), true);
    finish();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.terminal, 1);
    ASSERT_FALSE(panel.driveFailed) << panel.error.toStdString();
    EXPECT_EQ(panel.driveOutput.value("Status"), "Success");
    EXPECT_EQ(panel.driveOutput.value("lastModifiedDate"), "05/01/2024 10:20:30");
    // This test sets neither a nickname nor a deduplicated account, so the path is shown as it was
    // asked for.
    EXPECT_EQ(controller.mPathForItem(), "/Mac/Docs/a.txt");
}

} // namespace
