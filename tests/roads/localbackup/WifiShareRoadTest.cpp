// A Wi-Fi drive on Linux, as a user meets it: the network's row in the
// pop-up mounts the router's share through the desktop's own mounter, which
// puts it outside the mount root; the share is then the destination.

#include "LocalBackupRoad.h"

#include <QFile>

namespace {

const QString kMountFailed = QStringLiteral("Unable to mount the Wi-Fi drive. Please check that it is on and try again.");

} // namespace

class WifiShareRoad : public LocalBackupRoad {
protected:
    void SetUp() override
    {
        LocalBackupRoad::SetUp();
        // The desktop's mounter puts shares under the user's runtime folder.
        mRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(env.root() + QStringLiteral("/run")));
        onWifiNetwork(QStringLiteral("HomeNet"));
        drivesAtStartUp({QStringLiteral("Drive A")});
    }
    void TearDown() override
    {
        LocalBackupRoad::TearDown();
        if (mRuntime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", mRuntime);
    }
    QByteArray mRuntime;
    // Where the desktop's mounter puts the router's share.
    QString shareFolder() const
    {
        return env.root() + QStringLiteral("/run/gvfs/smb-share:server=10.0.0.1,share=backup,user=admin");
    }
    void chooseTheNetwork()
    {
        check(waitForCondition([this] { return itemsOf(QStringLiteral("Backup drive")).contains(QStringLiteral("HomeNet")); }),
              QStringLiteral("the pop-up offers no row for the Wi-Fi network"));
        choose(QStringLiteral("Backup drive"), QStringLiteral("HomeNet"));
    }
};

TEST_F(WifiShareRoad, TheRoutersShareBecomesTheDestinationWhereverTheMounterPutsIt)
{
    command->scriptMkdir(QStringLiteral("mount"), shareFolder());
    command->script(QStringLiteral("info"), "display name: backup on 10.0.0.1\nlocal path: " + shareFolder().toUtf8() + "\n");
    showLocalPane();
    addPhotosToLocalSet(QStringLiteral("Drive A"));
    chooseTheNetwork();
    check(waitForCondition([this] { return valueOf(QStringLiteral("Backup drive"), QAccessible::ComboBox) == QStringLiteral("backup"); }),
          QStringLiteral("the share did not become the destination"));
    ASSERT_EQ(shareMounts().size(), 1);
    EXPECT_EQ(shareMounts().first().args, (QStringList{QStringLiteral("mount"), QStringLiteral("smb://admin@10.0.0.1/")}));
    backUpNow();
    EXPECT_EQ(localBackupDestinations().last(), shareFolder());
    EXPECT_EQ(destinationRecord(), shareFolder());
}

TEST_F(WifiShareRoad, AMountThatFailsIsTold)
{
    command->scriptExit(QStringLiteral("mount"), 2);
    showLocalPane();
    answer(kMountFailed, QStringLiteral("OK"));
    chooseTheNetwork();
    ASSERT_TRUE(waitForCondition([this] { return armedStepsRan(); }));
    EXPECT_EQ(shareMounts().size(), 1);
}
