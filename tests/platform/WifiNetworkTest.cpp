/*
 * Checks how the Wi-Fi interface, its gateway and its network name are found, and how a share is
 * mounted through an outside command. The Wi-Fi tests work on route tables and interface folders
 * written here, and on a scripted command that takes the client's place. The mount tests start a
 * ShareMounter on the same kind of scripted command, wait for its finished signal, then read back
 * the mounted name, the mount point or the recorded calls. The last test calls the rule for
 * accepting a reported mount point directly, on real folders and links.
 */
#include "CommandStandIn.h"
#include "EventLoopWait.h"

#include "platform/ShareMounter.h"
#include "platform/WifiNetwork.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

using platform::ShareMounter;
using platform::WifiNetwork;

namespace {

// The doubled tab after Mask makes this heading split into twelve columns, while a line from
// route() has eleven.
const QByteArray kHeader = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

// One route line: the addresses as the kernel prints them (network order
// read as a little-endian word).
QByteArray route(const char *iface, const char *destination, const char *gateway, const char *flags = "0003")
{
    // An address reads from its last byte to its first: 0101A8C0 is C0 A8 01 01, so 192.168.1.1.
    // Callers pass the flags 0001 for routes whose gateway is zero.
    return QByteArray(iface) + '\t' + destination + '\t' + gateway + '\t' + flags
           + "\t0\t0\t100\t00000000\t0\t0\t0\n";
}

// The assertion leaves this helper alone: when the file can't be opened the test is marked as
// failed, but the caller carries on. The file is closed on return, so the content can be read
// right after the call.
void write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

TEST(WifiNetwork, GatewayOfTheWifiInterfacesLastDefaultRoute)
{
    struct Case {
        const char *name;
        QByteArray table;
        QString expected;
    } cases[] = {
        {"Ethernet and Wi-Fi defaults",
         kHeader + route("eth0", "00000000", "0101A8C0") + route("wlan0", "00000000", "0100000A")
             + route("wlan0", "0000A8C0", "00000000", "0001"),
         "10.0.0.1"},
        {"Ethernet only", kHeader + route("eth0", "00000000", "0101A8C0"), ""},
        {"a later default route wins",
         kHeader + route("wlan0", "00000000", "0100000A") + route("wlan0", "00000000", "FE01A8C0"), "192.168.1.254"},
        {"a route that is not a default or has no gateway",
         kHeader + route("wlan0", "0000000A", "0100000A") + route("wlan0", "00000000", "00000000", "0001"), ""},
        {"garbage lines", kHeader + "wlan0\tzz\tyy\n\nwlan0\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WifiNetwork::gatewayFromRouteTable(c.table, QStringLiteral("wlan0")), c.expected);
    }
}

TEST(WifiNetwork, InterfaceAndGatewayFromTheFixtureRoots)
{
    QTemporaryDir dir;
    const QString net = dir.path() + "/net";
    QDir().mkpath(net + "/eth0");
    QDir().mkpath(net + "/lo");
    write(dir.path() + "/route", kHeader + route("eth0", "00000000", "0101A8C0"));
    WifiNetwork::setRootsOverride(net, dir.path() + "/route");
    // Neither eth0 nor lo has a phy80211 entry, so no Wi-Fi interface is found. The empty name
    // then gives an empty gateway, although the route file does hold a default route for eth0.
    EXPECT_EQ(WifiNetwork::interfaceName(), QString());
    EXPECT_EQ(WifiNetwork::defaultGateway(WifiNetwork::interfaceName()), QString());

    // The phy80211 entry is what marks an interface as wireless; its name plays no part.
    QDir().mkpath(net + "/wlp2s0/phy80211");
    // Opening the file for writing empties it, so this table replaces the first one.
    write(dir.path() + "/route", kHeader + route("eth0", "00000000", "0101A8C0") + route("wlp2s0", "00000000", "0100000A"));
    EXPECT_EQ(WifiNetwork::interfaceName(), QStringLiteral("wlp2s0"));
    EXPECT_EQ(WifiNetwork::defaultGateway(QStringLiteral("wlp2s0")), QStringLiteral("10.0.0.1"));
    // The override is set through a static call and outlasts this test. Left in place, it would
    // send later lookups to a temporary folder that is gone.
    WifiNetwork::clearRootsOverride();
}

TEST(WifiNetwork, NetworkNameFromTheClient)
{
    QTemporaryDir dir;
    CommandStandIn nmcli(dir.path() + "/nmcli");
    // In the first case the escaped colon belongs to the name, so yes:Home\:Net gives Home:Net.
    // The third case prints an active network but exits with 8, and output of a failed client must
    // not be used.
    struct Case {
        const char *name;
        QByteArray output;
        int exit;
        QString expected;
    } cases[] = {
        {"active network", "no:Other\nyes:Home\\:Net\n", 0, "Home:Net"},
        {"none active", "no:Other\n", 0, QString()},
        {"client fails", "yes:Home\n", 8, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is filed under -t, the first argument of the command line checked below.
        nmcli.script("-t", c.output);
        nmcli.scriptExit("-t", c.exit);
        EXPECT_EQ(WifiNetwork::currentSsid(CommandStandIn::program(), "wlan0"), c.expected);
    }
    const QList<CommandStandIn::Call> calls = nmcli.calls();
    ASSERT_FALSE(calls.isEmpty());
    // With --rescan no, nmcli answers from the networks it already knows and starts no new scan.
    EXPECT_EQ(calls.first().args, (QStringList{"-t", "-f", "ACTIVE,SSID", "device", "wifi", "list", "ifname", "wlan0",
                                               "--rescan", "no"}));
    // No client, or no interface: no Wi-Fi, and nothing run.
    nmcli.clearCalls();
    EXPECT_TRUE(WifiNetwork::currentSsid(dir.path() + "/missing-nmcli", "wlan0").isNull());
    EXPECT_TRUE(WifiNetwork::currentSsid(CommandStandIn::program(), QString()).isNull());
    EXPECT_TRUE(nmcli.calls().isEmpty());
}

TEST(WifiNetwork, TerseFieldsUndoTheirEscapes)
{
    // Without the C++ escapes the input is yes:a\:b\\c: and a backslash keeps the character after
    // it as it is. Only the bare colons split, and the last of them leaves an empty third field.
    EXPECT_EQ(WifiNetwork::terseFields("yes:a\\:b\\\\c:"), (QStringList{"yes", "a:b\\c", ""}));
}

// The mount command: password on standard input only; a mount is a new
// folder under the mount root after an exit of 0.
TEST(ShareMounter, EndsOnceByExitAndNewVolume)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/Volumes";
    // This folder is there before the command runs, so it must not pass for the new volume in the
    // case that makes none.
    QDir().mkpath(root + "/Existing");
    CommandStandIn command(dir.path() + "/mount");
    // The second case makes the folder but exits with 2, the third exits with 0 but makes no
    // folder. Both have to end as not mounted, since neither sign is enough by itself.
    struct Case {
        const char *name;
        int exit;
        bool makesVolume;
        bool mounted;
    } cases[] = {
        {"mounted", 0, true, true},
        {"command fails", 2, true, false},
        {"succeeds without a new volume", 0, false, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        command.clearScript("mount");
        command.clearCalls();
        command.scriptExit("mount", c.exit);
        // Folders made by earlier cases stay under the root, so each case needs a name that does
        // not exist yet.
        const QString volume = root + QStringLiteral("/share%1").arg(n++);
        if (c.makesVolume)
            command.scriptMkdir("mount", volume);
        ShareMounter mounter;
        QList<QPair<bool, QString>> finished;
        QObject::connect(&mounter, &ShareMounter::finished, &mounter,
                         [&finished](bool mounted, const QString &reason) { finished.append({mounted, reason}); });
        ShareMounter::Request request{{CommandStandIn::program(), "mount"}, "smb://admin@10.0.0.1/", "s3cret", root, 1500};
        ASSERT_TRUE(mounter.start(request));
        EXPECT_FALSE(mounter.start(request)) << "one mount at a time";
        ASSERT_TRUE(waitForCondition([&] { return finished.size() == 1; }, 10000));
        EXPECT_EQ(finished.first().first, c.mounted);
        if (c.mounted) {
            EXPECT_EQ(mounter.mountedName(), QFileInfo(volume).fileName());
        }
        EXPECT_FALSE(finished.first().second.contains("s3cret"));
        const QList<CommandStandIn::Call> calls = command.calls();
        // The second start() was refused, so it must not have run the command again.
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls.first().args, (QStringList{"mount", "smb://admin@10.0.0.1/"}));
        EXPECT_EQ(calls.first().input, "s3cret\n");
        EXPECT_FALSE(mounter.isRunning());
    }
}

// The desktop's mounter puts the share where it likes and says where: that
// folder is the mount, named by its share; without a word from it the mount
// root is watched as before.
TEST(ShareMounter, TakesTheMountPointTheMounterReports)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/Volumes";
    QDir().mkpath(root);
    CommandStandIn command(dir.path() + "/mount");
    // The share is written with a percent escape here. mountedName() has to give it as "back up",
    // while mountPoint() keeps the folder's own spelling.
    const QString elsewhere = dir.path() + "/gvfs/smb-share:server=10.0.0.1,share=back%20up,user=admin";
    struct Case {
        const char *name;
        QString made;
        QByteArray info;
        bool mounted;
        QString point;
        QString volume;
    } cases[] = {
        {"reported outside the root", elsewhere, "local path: " + elsewhere.toUtf8() + "\n", true, elsewhere, "back up"},
        {"nothing reported, a new folder of the root", root + "/Share", "", true, root + "/Share", "Share"},
        {"a reported folder that is not there", QString(), "local path: " + elsewhere.toUtf8() + "-gone\n", false, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        command.clearScript("mount");
        command.clearScript("info");
        // Both folders outlast the case that made them, and a later case would find a mount that
        // its own command did not make.
        QDir(elsewhere).removeRecursively();
        QDir(root + "/Share").removeRecursively();
        if (!c.made.isEmpty())
            command.scriptMkdir("mount", c.made);
        command.script("info", c.info);
        ShareMounter mounter;
        QList<bool> finished;
        QObject::connect(&mounter, &ShareMounter::finished, &mounter, [&finished](bool mounted) { finished << mounted; });
        // The last two fields are the command that is asked where the share went and the desktop
        // mounter's folder. The folder named by elsewhere lies below the latter, which is why it
        // can be taken although it is outside the root.
        ShareMounter::Request request{{CommandStandIn::program(), "mount"}, "smb://admin@10.0.0.1/", QString(), root, 1500,
                                      {CommandStandIn::program(), "info"}, dir.path() + "/gvfs"};
        ASSERT_TRUE(mounter.start(request));
        ASSERT_TRUE(waitForCondition([&] { return !finished.isEmpty(); }, 10000));
        EXPECT_EQ(finished, QList<bool>{c.mounted});
        EXPECT_EQ(mounter.mountPoint(), c.point);
        EXPECT_EQ(mounter.mountedName(), c.volume);
    }
}

// The mounter's answer names the destination of every later backup: only a
// real folder below the mount root or the user's own desktop-mounter folder
// is taken.
TEST(ShareMounter, TakesOnlyAMountPointBelowTheRootOrTheDesktopFolder)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/Volumes";
    const QString desktop = dir.path() + "/gvfs";
    const QString documents = dir.path() + "/home/ann/Documents";
    for (const QString &folder : {root + "/Share", desktop + "/smb-share:share=x", documents})
        ASSERT_TRUE(QDir().mkpath(folder));
    // Both links lie in a permitted place by their path, but lead to the documents folder, which
    // is outside of both.
    ASSERT_TRUE(QFile::link(documents, desktop + "/smb-share:share=link"));
    ASSERT_TRUE(QFile::link(documents, root + "/Linked"));
    // The path goes through the link, so the new folder really lands in the documents folder while
    // its text still begins with the root.
    ASSERT_TRUE(QDir().mkpath(root + "/Linked/inside"));
    struct Case {
        const char *name;
        QString reported;
        QString desktopFolder;
        bool taken;
    } cases[] = {
        {"a folder of the desktop folder", desktop + "/smb-share:share=x", desktop, true},
        {"a folder of the mount root", root + "/Share", desktop, true},
        {"the same, spelt with dots", root + "/../Volumes/Share", desktop, true},
        {"the user's documents", documents, desktop, false},
        {"a system folder", "/etc", desktop, false},
        {"the mount root itself", root, desktop, false},
        {"the desktop folder itself", desktop, desktop, false},
        {"a link in the desktop folder", desktop + "/smb-share:share=link", desktop, false},
        {"a link in the mount root", root + "/Linked", desktop, false},
        {"a folder reached through a link", root + "/Linked/inside", desktop, false},
        {"climbing out of the root", root + "/../home/ann/Documents", desktop, false},
        {"a relative path", "Volumes/Share", desktop, false},
        {"no desktop folder known", desktop + "/smb-share:share=x", QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray info = "type: mountable\nlocal path: " + c.reported.toUtf8() + "\n";
        const QString taken = ShareMounter::reportedMountPoint(info, root, c.desktopFolder);
        // An accepted path comes back cleaned, root/../Volumes/Share as root/Share. A refused one
        // gives an empty string.
        EXPECT_EQ(taken, c.taken ? QDir::cleanPath(c.reported) : QString());
    }
    // A desktop folder that is not the user's own proves nothing.
    ASSERT_EQ(::chown(QFile::encodeName(desktop).constData(), 65534, 65534), 0);
    // The first case accepted this very folder; nothing but the owner of the desktop folder has
    // changed since.
    EXPECT_EQ(ShareMounter::reportedMountPoint("local path: " + desktop.toUtf8() + "/smb-share:share=x\n", root, desktop),
              QString());
}
