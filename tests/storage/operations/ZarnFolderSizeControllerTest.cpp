#include "ZarnControllerTestSupport.h"

#include "foundation/config/HCUtilityAccount.h"

#include "storage/operations/RemoteOperationView.h"
#include "storage/operations/ZarnFolderSizeController.h"
#include "storage/operations/ZarnFolderSizeControllerDelegateProtocol.h"

#include "platform/PropertyList.h"

namespace {

// Records what the controller reports. Success, failure and cancellation all raise the same
// counter, so a value of one proves that exactly one of them was called, once. Nothing here resets
// the fields between runs.
class SizeView : public QObject, public ZarnFolderSizeControllerDelegateProtocol, public RemoteOperationView {
public:
    void FolderSizeCalculationDidFinishSuccessfullyWithOutput(ZarnFolderSizeController *, const QVariantMap &o) override
    {
        ++terminal;
        output = o;
        succeeded = true;
    }
    void FolderSizeCalculationDidFailWithError(const QString &e, ZarnFolderSizeController *) override
    {
        ++terminal;
        error = e;
    }
    void FolderSizeCalculationDidCancel(ZarnFolderSizeController *) override
    {
        ++terminal;
        cancelled = true;
    }
    // The snapshot test finds this id again in the arguments as --device-id=dev9.
    QString mRestoreDeviceId() const override { return QStringLiteral("dev9"); }

    int terminal = 0;
    bool succeeded = false;
    bool cancelled = false;
    QVariantMap output;
    QString error;
};

class ZarnFolderSizeControllerTest : public ZarnControllerTest {
protected:
    void SetUp() override
    {
        ZarnControllerTest::SetUp();
        // The lower-case setUp is a separate helper, not the gtest hook; it takes its objects as
        // parameters so that a test can wire a second controller to a second view.
        setUp(controller, view);
        controller.setFilePath(QStringLiteral("/Docs"));
    }
    void setUp(ZarnFolderSizeController &c, SizeView &v)
    {
        c.setExecutorPath(utility());
        c.setDelegate(&v);
    }
    // Waits for the first ending, then gives the loop another turn so that a surplus one is
    // counted too. A failed ASSERT leaves only this helper and not the calling test, and a view
    // whose counter is already above zero makes the wait end at once.
    void finish(SizeView &v)
    {
        ASSERT_TRUE(waitForCondition([&] { return v.terminal > 0; }));
        QCoreApplication::processEvents();
    }

    // Declared before the controller and therefore destroyed after it, so the delegate pointer
    // stays valid for the controller's whole life.
    SizeView view;
    ZarnFolderSizeController controller;
};

TEST_F(ZarnFolderSizeControllerTest, ErrorCodes)
{
    struct Case {
        const char *error;
        const char *output;
        QString code;
    };
    // Without error text there is no code, even if the output reports a failed verification; the
    // same output beside an unknown error gives -5. The last row holds two phrases, and
    // maintenance (-2) wins over the invalid device (-4).
    const QList<Case> cases = {
        {"", "encryption verification failed", QString()},
        {"the account is under maintenance", "", "-2"},
        {"this account has been cancelled", "", "-3"},
        {"failed to get the device information", "", "-4"},
        {"Invalid device id", "", "-4"},
        {"device is deleted/removed.", "", "-4"},
        {"something else", "encryption verification failed", "-5"},
        {"something else", "", "-1"},
        {"account is under maintenance; Invalid device id", "", "-2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        const QString code = ZarnFolderSizeController::errorCodeFor(c.error, c.output);
        EXPECT_EQ(code, c.code);
        // A null QString compares equal to an empty one, so the null state needs its own check.
        EXPECT_EQ(code.isNull(), c.code.isNull());
    }
}

TEST_F(ZarnFolderSizeControllerTest, ServerResults)
{
    struct Case {
        const char *name;
        QString output;
        QString code;
        QVariantMap result;
    };
    // The bracketed form keeps its padding, so "[   4096][  2]" yields "   4096" and "  2". A code
    // is used only when no size can be read, and then takes the place of the size under fileSize.
    // A missing count leaves its key out instead of reporting zero.
    const QList<Case> cases = {
        {"size and count", "[   4096][  2]\n", QString(), {{"fileSize", "   4096"}, {"FileCount", "  2"}}},
        {"a size wins over the code", "<r folder_size=\"10\" files_count=\"1\" />\n", "-4",
         {{"fileSize", "10"}, {"FileCount", "1"}}},
        {"code alone", "junk\n", "-4", {{"fileSize", "-4"}}},
        {"nothing", "junk\n", QString(), {}},
        {"size without a count", "<r folder_size=\"10\" />\n", QString(), {{"fileSize", "10"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZarnFolderSizeController::serverResult(c.output, c.code), c.result);
    }
}

TEST_F(ZarnFolderSizeControllerTest, TwoRequestsUseTheirOwnArgumentFiles)
{
    zarn.script({ZarnStandIn::Run::printing({"<r folder_size=\"100\" files_count=\"3\" />\n"}),
                 ZarnStandIn::Run::failing("Invalid device id\n")});
    SizeView secondView;
    ZarnFolderSizeController second;
    setUp(second, secondView);
    second.setFilePath(QStringLiteral("/Music"));
    controller.setFolderSizeArgumentIndex(0);
    second.setFolderSizeArgumentIndex(1);
    controller.startFolderSizeCalculation();
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1; }));
    second.startFolderSizeCalculation();
    const QString firstFile = controller.argumentFilePath();
    const QString secondFile = second.argumentFilePath();
    EXPECT_TRUE(QFileInfo(firstFile).fileName().startsWith("Args_0"));
    EXPECT_TRUE(QFileInfo(secondFile).fileName().startsWith("Args_1"));
    finish(view);
    finish(secondView);
    EXPECT_EQ(view.output, (QVariantMap{{"fileSize", "100"}, {"FileCount", "3"}}));
    // An error with a known code arrives through the success callback, as a negative fileSize;
    // only that callback fills output.
    EXPECT_EQ(secondView.output, (QVariantMap{{"fileSize", "-4"}}));
    // Each finish() has seen at least one ending, so a sum of two means exactly one per view.
    EXPECT_EQ(view.terminal + secondView.terminal, 2);
    const QList<ZarnStandIn::Received> runs = zarn.received();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs.at(0).argumentFile, firstFile);
    EXPECT_EQ(runs.at(1).argumentFile, secondFile);
    EXPECT_EQ(runs.at(0).argumentFileMode, 0600);
    EXPECT_TRUE(ranWith(0).contains("--get-size"));
    EXPECT_EQ(ranWith(0).last(), "alice@srv.example.com::home/Docs");
    // The argument files are gone after a run that failed as well as after one that succeeded.
    EXPECT_FALSE(QFile::exists(firstFile));
    EXPECT_FALSE(QFile::exists(secondFile));
}

TEST_F(ZarnFolderSizeControllerTest, NoReadableLineIsAFailure)
{
    // This line gives neither size nor code, the "nothing" case of the ServerResults table, and
    // must end as a failure and not as an empty success.
    zarn.script({ZarnStandIn::Run::printing({"junk\n"})});
    controller.startFolderSizeCalculation();
    finish(view);
    EXPECT_EQ(view.terminal, 1);
    EXPECT_FALSE(view.succeeded);
    EXPECT_EQ(view.error, ZarnUtilityOperation::kNoOutputMessage);
}

TEST_F(ZarnFolderSizeControllerTest, SnapshotRequestIsAskedOnce)
{
    HCUtility::setUserTypeWithDedupState(true);
    zarn.script({ZarnStandIn::Run::printing({"<r folder_size=\"1\" />\n"})});
    controller.setIsSnapShot(true);
    controller.setEndDateForSnapShot(QStringLiteral("1700000000000000"));
    controller.startFolderSizeCalculation();
    // Starting consumes the flag at once, before the answer comes. The second start below
    // therefore falls back to --get-size without the test clearing anything.
    EXPECT_FALSE(controller.isSnapShot());
    finish(view);
    controller.startFolderSizeCalculation();
    // finish() would return immediately here, since the counter already stands at one from the
    // first request.
    ASSERT_TRUE(waitForCondition([&] { return view.terminal == 2; }));
    EXPECT_TRUE(ranWith(0).contains("--folder-size"));
    EXPECT_TRUE(ranWith(0).contains("--snapshot-edate=1700000000000000"));
    EXPECT_TRUE(ranWith(0).contains("--device-id=dev9"));
    EXPECT_TRUE(ranWith(1).contains("--get-size"));
}

TEST_F(ZarnFolderSizeControllerTest, CancelEndsOnce)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    controller.startFolderSizeCalculation();
    // The run has to be under way for cancel() to meet a live one. If the end of that run were
    // reported as a failure too, the counter would reach two.
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1; }));
    controller.cancel();
    finish(view);
    EXPECT_EQ(view.terminal, 1);
    EXPECT_TRUE(view.cancelled);
}

TEST_F(ZarnFolderSizeControllerTest, DriveTotalOfAnEmptyDrive)
{
    // Replaces the /Docs path from SetUp. With nothing placed on the drive, the total still counts
    // as a success with zero files.
    controller.setFilePath(QString(""));
    controller.startLocalFolderSizeCalculation();
    finish(view);
    EXPECT_EQ(view.terminal, 1);
    ASSERT_TRUE(view.succeeded) << view.error.toStdString();
    EXPECT_EQ(view.output.value("Status"), "Success");
    EXPECT_EQ(view.output.value("FileCount"), "0");
}

TEST_F(ZarnFolderSizeControllerTest, DeduplicatedDriveWithoutADeviceFailsOnce)
{
    // No device info has been written in this test, so the deduplicated account has no device to
    // look under, and the failure must be both reported and traced once.
    HCUtility::setUserTypeWithDedupState(true);
    controller.startLocalFolderSizeCalculation();
    finish(view);
    EXPECT_EQ(view.terminal, 1);
    EXPECT_EQ(view.error, ZarnFolderSizeController::kNoDeviceMessage);
    EXPECT_EQ(traceLines().count("no device id"), 1);
}

TEST_F(ZarnFolderSizeControllerTest, DeduplicatedDriveTakesTheStoredDevice)
{
    HCUtility::setUserTypeWithDedupState(true);
    const QString infoFile =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::DeviceInfoPath);
    QDir().mkpath(QFileInfo(infoFile).path());
    ASSERT_TRUE(platform::PropertyList::write(infoFile, QVariantMap{{"server_root", "DEV1"}}));
    EXPECT_EQ(ZarnFolderSizeController::getNickName(), "DEV1");
    controller.setFilePath(QString(""));
    controller.startLocalFolderSizeCalculation();
    // The stored server_root is taken over during the start call itself, so it can be read before
    // the run has ended. Only the single ending is checked afterwards, not its outcome.
    EXPECT_EQ(controller.deviceId(), "DEV1");
    finish(view);
    EXPECT_EQ(view.terminal, 1);
}

TEST_F(ZarnFolderSizeControllerTest, WifiStructureCount)
{
    const QString drive = env.mountRoot() + QStringLiteral("/WiFiDisk");
    bool changed = false;
    OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(drive, &changed);
    // The placeholders stand for drive, user and device in that order, matching the tree built
    // below.
    env.setKey(QStringLiteral("TempStructureFolder"), QStringLiteral("%@/OrvaneLocal/WIFI/%@/%@/6D8E774E749/"));
    const QString root = drive + QStringLiteral("/OrvaneLocal/WIFI/alice");
    // The total is summed from the Filesize value inside each property list, not from the size of
    // the list on disk.
    auto entry = [&](const QString &path, qulonglong size) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(platform::PropertyList::write(path, QVariantMap{{"Filesize", size}}));
    };
    entry(root + "/DEV1/6D8E774E749/Docs/a.plist", 100);
    entry(root + "/DEV1/6D8E774E749/Docs/sub/b.plist", 20);
    entry(root + "/DEV1/6D8E774E749/Music/c.plist", 3);
    entry(root + "/DEV2/6D8E774E749/d.plist", 4000);
    entry(root + "/LDBNEW/6D8E774E749/ignored.plist", 99999);

    struct Case {
        const char *path;
        const char *size;
        const char *count;
    };
    // The first part of the path picks the device, the rest a folder below its fixed subfolder.
    // "/DEV1/Docs" gives 100 + 20 = 120 in 2 files, subfolders included. The empty path spans the
    // devices: 100 + 20 + 3 + 4000 = 4123 in 4 files, with LDBNEW left out. An unknown device is a
    // success with zeros.
    const QList<Case> cases = {{"/DEV1/Docs", "120", "2"}, {"", "4123", "4"}, {"/DEV3", "0", "0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // Without this reset finish() would return on the count left by the previous case.
        view.terminal = 0;
        controller.calculateFolderSize(QVariantMap{{"pathForInfo", c.path}, {"UserName", "alice"}});
        finish(view);
        EXPECT_EQ(view.terminal, 1);
        EXPECT_EQ(view.output, (QVariantMap{{"fileSize", c.size}, {"FileCount", c.count}, {"Status", "Success"}}));
    }

    // A "." or ".." part makes the path refused, wherever it stands, and no folder is returned.
    for (const char *refused : {"/../etc", "/DEV1/../../x", "/./Docs"}) {
        SCOPED_TRACE(refused);
        EXPECT_TRUE(ZarnFolderSizeController::wifiStructureFolders(refused, "alice").isEmpty());
    }
    view.terminal = 0;
    // The loop above left this flag true, so it is cleared to show that a refused path does not
    // succeed, unlike the merely absent /DEV3.
    view.succeeded = false;
    controller.calculateFolderSize(QVariantMap{{"pathForInfo", "/../etc"}, {"UserName", "alice"}});
    finish(view);
    EXPECT_EQ(view.terminal, 1);
    EXPECT_FALSE(view.succeeded);
}

TEST_F(ZarnFolderSizeControllerTest, DriveTotalOfAFolder)
{
    buildDriveFixture(env.mountRoot() + QStringLiteral("/Drive"));
    controller.setFilePath(QStringLiteral("/Mac"));
    controller.startLocalFolderSizeCalculation();
    finish(view);
    EXPECT_EQ(view.terminal, 1);
    ASSERT_TRUE(view.succeeded) << view.error.toStdString();
    // Compared as a number, so the check does not depend on how the size is written as text. The
    // 200 bytes and 2 files come from the drive fixture.
    EXPECT_EQ(view.output.value("fileSize").toString().toDouble(), 200.0);
    EXPECT_EQ(view.output.value("FileCount"), "2");
}

} // namespace
