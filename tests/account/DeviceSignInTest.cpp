#include "DaemonStandIn.h"
#include "DeviceTestSupport.h"

#include "account/DeviceDBPathsWriter.h"
#include "account/DeviceFiles.h"
#include "account/LoginViewController.h"
#include "foundation/config/OVSupportFileManager.h"
#include "restore/RemoteViewController.h"
#include "shell/OVMainController.h"

#include <QFileInfo>

namespace {

struct SignInMain : OVMainController {
    int finished = 0;
    void loginSuccessfulWithDetails(const QVariantMap &, const QVariantMap &) override { ++finished; }
    void launchMonitor() override {}
};

QString read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// A deduplicated sign-in whose listing finds no device, from the sign-in
// controller's hand-over to the daemon and the drive index.
TEST_F(DeviceTest, ASignInWithoutDevicesCreatesOneAndFinishes)
{
    DaemonStandIn daemon;
    ASSERT_TRUE(daemon.start(env.keys().value("TCPPortFile").toString()));
    SignInMain main;
    auto *remote = new RemoteViewController;
    main.setMRemoteViewController(remote);
    main.setMLoginViewController(new LoginViewController);
    main.mLoginViewController()->setDelegate(&main);
    remote->deviceController()->setNoticeSender([this] { ++notices; });
    main.connectToDaemon();
    ASSERT_TRUE(daemon.waitForClient());
    bool changed = false;
    OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(env.mountRoot() + "/Drive", &changed);
    zarn.script({ZarnStandIn::Run::printing({"connection established\n", "No devices found\n"}),
                 ZarnStandIn::Run::printing({"<bucket device_id=\"n1\" server_root=\"srvroot\" />\n"})});

    main.mLoginViewController()->checkForDevicesAndShowAdoptWindowIsLoginTime(true);

    ASSERT_TRUE(waitForCondition([&] {
        return !daemon.receivedOfType("SaveRootDeviceInfo").isEmpty() && !remote->deviceController()->isCheckRunning();
    }));
    const QVariantMap device{{"device_id", "ovd{n1}dvo"}, {"server_root", "srvroot"}};
    EXPECT_EQ(readPlist(DeviceFiles::deviceInfoPath()), device);
    EXPECT_EQ(daemon.receivedOfType("SaveRootDeviceInfo").at(0).value("data").toMap(),
              (QVariantMap{{"DeviceInfo", QVariantMap{{"alice", device}}}}));
    EXPECT_TRUE(read(DeviceDBPathsWriter::indexPath()).contains("serverroot=\"srvroot\" deviceid=\"n1\""));
    EXPECT_EQ(main.finished, 1);
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(remote->isNewlyBucketCreated());
    ASSERT_EQ(zarn.received().size(), 2);
    EXPECT_TRUE(zarn.received().at(1).effectiveArguments().contains("--create-bucket"));
}
