/*
 * Feeds scripted runs of the command-line utility to the device check and compares what the check
 * does with the expected ending. A test scripts the listing, starts the check, waits for it, and
 * then reads the host's event record, the runs the utility received and the files left on disk.
 * All of these keep their state between checks, so the table tests reset them for each row. The
 * remaining tests cover queued checks, the limit on key refusals, sign-out after a replacement,
 * and the device files that decide whether the adoption prompt is needed.
 */
#include "DeviceTestSupport.h"

#include "account/DeviceFiles.h"
#include "storage/utility/DeviceIdentifier.h"

#include <QFileInfo>

namespace {

using ZRun = ZarnStandIn::Run;

const QByteArray kCreated = "<bucket device_id=\"new1\" server_root=\"/rootN\" />\n";

// What a check ended in, from the host's record and the utility's runs.
QStringList outcome(const RecordingDeviceHost &host, const ZarnStandIn &zarn)
{
    // Reduces a check to a sorted set of distinct kinds. Events are matched by their beginning, so
    // "adoptWindow:1" counts as "adoptWindow"; their order, details and repeats are dropped.
    QStringList decisive;
    for (const QString &event : host.events) {
        for (const char *kind : {"signInFinished", "adoptWindow", "noData", "signInFailure", "disconnect", "keyEntry",
                                 "signedOut"}) {
            if (event.startsWith(QLatin1String(kind)) && !decisive.contains(QLatin1String(kind)))
                decisive << QLatin1String(kind);
        }
    }
    // Creating a device is not taken from the host's events, so it is read from the utility's
    // runs. The effective arguments are used because a run can receive them through a file.
    for (const ZarnStandIn::Received &run : zarn.received()) {
        if (run.effectiveArguments().contains(QStringLiteral("--create-bucket")) && !decisive.contains("create"))
            decisive << QStringLiteral("create");
    }
    decisive.sort();
    return decisive;
}

struct ListingCase {
    const char *name;
    ZRun listing;
    bool login;
    bool autoLogin;
    bool refreshButton;
    // Whether this computer's own file already names d1. With it in place, the machine id listed
    // for d1 decides between "own device" and "replaced".
    bool deviceFileOfD1;
    QStringList expected;
    const char *marker; // "IsMachineAdopted" written, or "" for none
};

// Sorts a copy, so the table can give its outcomes in any order and still match outcome().
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class DeviceListingTable : public DeviceTest {};

TEST_F(DeviceListingTable, EveryListingEndsInItsOutcome)
{
    // Both lines describe d1 and differ only in the machine id: MID-1 leads to the "own device"
    // rows and MID-9 to the "replaced" ones. The third line has type "S" and does not count as a
    // device, so a listing with nothing else leads to a create.
    const QByteArray mine = deviceLine(QStringLiteral("d1"), QStringLiteral("Studio"), QStringLiteral("MID-1"));
    const QByteArray other = deviceLine(QStringLiteral("d1"), QStringLiteral("Studio"), QStringLiteral("MID-9"));
    const QByteArray bucketOnly = deviceLine(QStringLiteral("b1"), QStringLiteral("Share"), QStringLiteral("x"),
                                             QStringLiteral("S"));
    // The moment of the check matters as much as the listing. A replaced device opens the adopt
    // window at an interactive sign-in, but signs the user out and writes "NO" at an automatic
    // sign-in or later. "No devices found" likewise creates a device in the first situation and
    // signs out in the other two. Failures end as signInFailure at sign-in and as noData
    // otherwise. The changing letter case in the utility's texts checks that they are matched
    // without regard to case.
    const QList<ListingCase> cases = {
        {"own device at sign-in", ZRun::printing({"connection established\n", mine}), true, false, false, true,
         {"signInFinished"}, ""},
        {"own device later", ZRun::printing({mine}), false, false, false, true, {}, ""},
        {"replaced, interactive sign-in", ZRun::printing({other}), true, false, false, true, {"adoptWindow"}, ""},
        {"replaced, automatic sign-in", ZRun::printing({other}), true, true, false, true, {"disconnect", "signedOut"}, "NO"},
        {"replaced, later", ZRun::printing({other}), false, false, false, true, {"disconnect", "signedOut"}, "NO"},
        {"only other buckets", ZRun::printing({bucketOnly}), true, false, false, false, {"create", "signInFinished"}, ""},
        {"no devices line, interactive", ZRun::printing({"No devices found\n"}), true, false, false, false,
         {"create", "noData", "signInFinished"}, ""},
        {"no devices line, automatic", ZRun::printing({"no DEVICES found\n"}), true, true, false, false,
         {"disconnect", "signedOut"}, "NO"},
        {"no devices line, later", ZRun::printing({"No devices found\n"}), false, false, false, false,
         {"disconnect", "signedOut"}, "NO"},
        {"no device element, sign-in", ZRun::printing({"<status code=\"0\" />\n"}), true, false, false, false,
         {"signInFailure"}, ""},
        {"no device element, later", ZRun::printing({"<status code=\"0\" />\n"}), false, false, false, false,
         {"noData"}, ""},
        {"garbage, sign-in", ZRun::printing({"%% not a listing\n"}), true, false, false, false, {"signInFailure"}, ""},
        {"nothing at all, sign-in", ZRun::printing({}), true, false, false, false, {"signInFailure"}, ""},
        {"nothing at all, later", ZRun::printing({}), false, false, false, false, {"noData"}, ""},
        {"network, sign-in", ZRun::failing("error: could not connect to the server\n"), true, false, false, false,
         {"signInFailure"}, ""},
        {"network, refresh button", ZRun::failing("The Request Timed Out\n"), false, false, true, false, {"noData"}, ""},
        {"offline", ZRun::failing("The Internet connection appears to be offline\n"), true, false, false, false,
         {"signInFailure"}, ""},
        {"unreachable", ZRun::failing("NETWORK IS UNREACHABLE\n"), true, false, false, false, {"signInFailure"}, ""},
        {"reset", ZRun::failing("connection reset by peer\n"), false, false, true, false, {"noData"}, ""},
        {"wrong key", ZRun::failing("Encryption verification failed\n"), true, false, false, false,
         {"keyEntry", "noData"}, ""},
        {"short key", ZRun::failing("private encryption key should have minimum 4 characters\n"), true, false, false,
         false, {"keyEntry", "noData"}, ""},
        {"key required", ZRun::failing("private encryption key is required\n"), false, false, false, false,
         {"keyEntry", "noData"}, ""},
        {"not configured", ZRun::failing("Account not yet configured\n"), true, false, false, false,
         {"disconnect", "noData"}, ""},
        {"no devices error", ZRun::failing("No devices found. Try later\n"), true, false, false, false,
         {"create", "noData", "signInFinished"}, ""},
        {"other error, sign-in", ZRun::failing("segmentation fault\n"), true, false, false, false, {"signInFailure"}, ""},
        {"other error, refresh button", ZRun::failing("segmentation fault\n"), false, false, true, false, {"noData"}, ""},
    };
    for (const ListingCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new host drops the events and flags of the previous row, so the two flags below are
        // set after it.
        host = RecordingDeviceHost();
        host.autoLogin = c.autoLogin;
        host.refreshStarted = c.refreshButton;
        // The controller is kept for all rows, so a listing found empty in one row would otherwise
        // influence the next.
        devices.isListDeviceEmpty = false;
        zarn.clearReceived();
        // Both files outlive a check. A marker left by an earlier row would fail the rows that
        // expect none, and an old device file would make d1 look known.
        QFile::remove(DeviceFiles::machineAdoptStatusPath());
        QFile::remove(DeviceFiles::deviceInfoPath());
        if (c.deviceFileOfD1)
            DeviceFiles().writeDeviceInfoToUserFile({{"device_id", DeviceIdentifier::wrap("d1")}, {"server_root", "root-d1"}});
        // Network failures are run again by the runner: the listing repeats
        // unless the check goes on to create a device.
        if (c.expected.contains(QStringLiteral("create")))
            zarn.script({c.listing, ZRun::printing({kCreated})});
        else
            zarn.script({c.listing});

        check(c.login);
        waitForOperation();

        EXPECT_EQ(outcome(host, zarn), sorted(c.expected));
        bool marked = false;
        const QVariantMap marker = readPlist(DeviceFiles::machineAdoptStatusPath(), &marked);
        // An empty marker in the table means that the file must not exist at all, not that it
        // holds an empty value.
        EXPECT_EQ(marked, *c.marker != '\0');
        if (marked) {
            EXPECT_EQ(marker.value("IsMachineAdopted").toString(), QLatin1String(c.marker));
        }
    }
}

TEST_F(DeviceTest, ListedDevicesFillTheMenuAndOnlyDevicesTheAdoptList)
{
    // Three lines, of which b2 has type "S": the menu takes all three, the adopt list only d1 and
    // d3.
    zarn.script({ZRun::printing({deviceLine("d1", "One", "MID-9"), deviceLine("b2", "Share", "x", "S"),
                                deviceLine("d3", "Three", "MID-8", "D", "loc=\"bob\"")})});
    check(true);
    ASSERT_EQ(devices.onlineDeviceArray.size(), 3);
    // A menu entry is a pair of wrapped id and name, while the adopt list below holds the bare id.
    EXPECT_EQ(devices.onlineDeviceArray.at(1).toList(), (QVariantList{"ovd{b2}dvo", "Share"}));
    ASSERT_EQ(devices.mDeviceDetailsForPCAdoption.size(), 2);
    const QVariantMap first = devices.mDeviceDetailsForPCAdoption.at(0).toMap();
    EXPECT_EQ(first.value("device_id").toString(), "d1");
    EXPECT_FALSE(first.contains("bucket_type"));
    // Without a location in the listing the key is left out, not stored empty; d3, which has one,
    // keeps "bob".
    EXPECT_FALSE(first.contains("loc"));
    EXPECT_EQ(devices.mDeviceDetailsForPCAdoption.at(1).toMap().value("loc").toString(), "bob");
    // The pop-ups are off while the utility runs and on again after.
    EXPECT_LT(host.events.indexOf("popups:0"), host.events.indexOf("popups:1"));
}

TEST_F(DeviceTest, TheEleventhKeyRefusalAsksToWaitAndTheCountRestartsLater)
{
    // One scripted run answers all the checks of this test, as the last run of a script repeats.
    zarn.script({ZRun::failing("encryption verification failed\n")});
    for (int i = 0; i < OVDeviceController::kMaxKeyAttempts; ++i)
        check(true);
    const QStringList entries = host.startingWith("keyEntry:");
    // One entry per refusal. Index 9 is the tenth, which still asks for a valid key; index 10 is
    // the eleventh, which asks to wait.
    ASSERT_EQ(entries.size(), 11);
    EXPECT_EQ(entries.at(9), "keyEntry:Enter a valid encryption key");
    EXPECT_EQ(entries.at(10), "keyEntry:Too many attempts. Please try later");
    EXPECT_TRUE(host.has("keyCheckFailed:1"));
    ASSERT_EQ(host.delayed.size(), 1);
    // Ten minutes in milliseconds. The host records the delayed call instead of running it, so the
    // test decides when the time is up.
    EXPECT_EQ(host.delayed.at(0).first, 600 * 1000);

    // Runs the delayed call by hand. The next refusal then counts as the first again, not as the
    // twelfth.
    host.delayed.at(0).second();
    check(true);
    EXPECT_EQ(host.startingWith("keyEntry:").last(), "keyEntry:Enter a valid encryption key");
    EXPECT_EQ(devices.attemptsForprivateKey, 1u);
}

TEST_F(DeviceTest, ChecksAskedForWhileOneRunsCollapseIntoOneAfterItKeepingTheSignIn)
{
    ZRun slow = ZRun::printing({"No devices found\n"});
    // Keeps the first check running long enough for the next three calls to arrive during it.
    slow.pauseMs = 300;
    zarn.script({slow, ZRun::printing({deviceLine("d1", "One", "MID-9")})});
    devices.checkForDevicesAndSHowAdoptWindowIsLoginTime(false);
    // The request for a sign-in check sits between two ordinary ones. The later "false" must not
    // cancel it, so the single follow-up still runs as a sign-in and opens the adopt window.
    devices.checkForDevicesAndSHowAdoptWindowIsLoginTime(true);
    devices.checkForDevicesAndSHowAdoptWindowIsLoginTime(false);
    ASSERT_TRUE(waitForCondition([this] { return host.has("adoptWindow:1"); }));
    // The first signed out (a check outside sign-in); the one after it ran
    // as a sign-in and lasts while its window is open.
    EXPECT_TRUE(devices.isCheckRunning());
    devices.checkForDevicesAndSHowAdoptWindowIsLoginTime(false);
    // The check still counts as running while its window is open, so this request starts nothing
    // yet; closing the window releases it as the third run.
    EXPECT_EQ(zarn.received().size(), 2);
    devices.adoptWindowDidClose();
    ASSERT_TRUE(waitForCondition([this] { return zarn.received().size() == 3 && !devices.isCheckRunning(); }));
}

TEST_F(DeviceTest, ASecondSignOutOnReplacementDoesNothing)
{
    devices.logoutOnMachineAdopt(true);
    EXPECT_EQ(readPlist(DeviceFiles::machineAdoptStatusPath()).value("IsMachineAdopted").toString(), "YES");
    // The order matters: the running work is stopped, then the account is disconnected, and only
    // then is the user told.
    EXPECT_EQ(host.events,
              (QStringList{"stop:Alice", "disconnect",
                           "signedOut:You have been logged out as this computer has been replaced by another computer."}));
    host.events.clear();
    // Called with the opposite value, so a second pass that did anything would change the marker
    // from "YES" to "NO".
    devices.logoutOnMachineAdopt(false);
    EXPECT_TRUE(host.events.isEmpty());
    EXPECT_EQ(readPlist(DeviceFiles::machineAdoptStatusPath()).value("IsMachineAdopted").toString(), "YES");
}

TEST_F(DeviceTest, TheListingRunsInTheArgumentFileForm)
{
    zarn.script({ZRun::printing({deviceLine("d1", "One", "MID-1")})});
    check(false);
    ASSERT_EQ(zarn.received().size(), 1);
    const ZarnStandIn::Received run = zarn.received().at(0);
    EXPECT_FALSE(run.argumentFile.isEmpty());
    // Readable and writable by the owner only, as the file carries the encoded key and the
    // password file's name.
    EXPECT_EQ(run.argumentFileMode, 0600);
    EXPECT_EQ(run.effectiveArguments(),
              (QStringList{"--encode", "--password-file=PWDENC", "--xml-output", "--pvt-key=KEYENC", "--proxy=",
                           "--list-device", "--port=6000", "alice@srv.example.com::home/"}));
    // The key may appear in the argument file but not on the command line, where other processes
    // could read it.
    EXPECT_FALSE(run.arguments.join(' ').contains("KEYENC"));
}

TEST_F(DeviceTest, NothingRunsOnAnAccountThatIsNotDeduplicated)
{
    HCUtility::setUserTypeWithDedupState(false);
    check(true);
    EXPECT_TRUE(zarn.received().isEmpty());
    // The utility is never started, and this one event is all that the host receives.
    EXPECT_EQ(host.events, QStringList{"snapshot:0"});
}

// --- This computer's device files ---

struct PromptCase {
    const char *name;
    bool deviceFile;       // DeviceInfoPath holds d1
    bool rootEntry;        // the computer-wide copy holds d1 for this account
    const char *listedUid; // d1's "uid" in the listing; nullptr: d1 not listed
    // "null" and "serial (null)" both stand for a machine whose id could not be read.
    const char *machineId;
    bool expectPrompt;
    bool expectDeviceFile;
};

// A device counts as ours when its listed uid equals this machine's id. A matching root copy is
// then written to the user's file, while a stored device listed under another uid loses its file.
// A stored device that is not listed brings up the prompt but keeps its file. With an unreadable
// machine id nothing is decided: there is no prompt, and no file is written or removed.
TEST_F(DeviceTest, PromptTestAndRootCopy)
{
    const QList<PromptCase> cases = {
        {"nothing stored", false, false, "MID-1", "MID-1", true, false},
        {"root copy of this machine", false, true, "MID-1", "MID-1", false, true},
        {"root copy of another machine", false, true, "MID-7", "MID-1", true, false},
        {"root copy, unknown machine", false, true, "MID-7", "serial (null)", false, false},
        {"root copy not listed", false, true, nullptr, "MID-1", true, false},
        {"stored and ours", true, false, "MID-1", "MID-1", false, true},
        {"stored, taken by another", true, false, "MID-7", "MID-1", true, false},
        {"stored, not listed", true, false, nullptr, "MID-1", true, true},
        {"stored, unknown machine", true, false, "MID-7", "null", false, true},
    };
    // The stored id is wrapped and the listed one is bare, so the two match only after unwrapping.
    const QVariantMap d1{{"device_id", DeviceIdentifier::wrap("d1")}, {"server_root", "root-d1"}};
    for (const PromptCase &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(DeviceFiles::deviceInfoPath());
        QFile::remove(DeviceFiles::rootDeviceInfoPath());
        if (c.deviceFile)
            DeviceFiles().writeDeviceInfoToUserFile(d1);
        // The computer-wide file is keyed by account. Bob's entry has to be passed over, as only
        // Alice's belongs to this sign-in.
        if (c.rootEntry)
            platform::PropertyList::write(DeviceFiles::rootDeviceInfoPath(),
                                          QVariantMap{{"bob", QVariantMap{{"device_id", "ovd{zz}dvo"}}}, {"alice", d1}});
        // d2 is listed with MID-1 in every row, so finding this machine's id on some other device
        // must not prevent the prompt.
        QVariantList listed{QVariantMap{{"device_id", "d2"}, {"uid", "MID-1"}}};
        if (c.listedUid)
            listed << QVariantMap{{"device_id", "d1"}, {"uid", QLatin1String(c.listedUid)}};
        setMachineId(QLatin1String(c.machineId));
        devices.mDeviceDetailsForPCAdoption = listed;

        EXPECT_EQ(devices.isAdoptToComputerPromptNeeded(), c.expectPrompt);
        bool exists = false;
        const QVariantMap stored = readPlist(DeviceFiles::deviceInfoPath(), &exists);
        EXPECT_EQ(exists, c.expectDeviceFile);
        if (exists) {
            // Kept or copied from the root file, the entry has to be complete, including the
            // server root.
            EXPECT_EQ(stored, d1);
        }
    }
}

TEST_F(DeviceTest, TheDeviceGoesToTheDaemonOnlyAfterACreateOrAdoptOrAtTheFirstSignIn)
{
    DeviceFiles().writeDeviceInfoToUserFile({{"device_id", "ovd{d1}dvo"}, {"server_root", "r"}});
    // With both reasons for sending switched off, the call reports true and the host receives
    // nothing.
    devices.mShouldUpdateDeviceInfoInRoot = false;
    host.firstLogin = false;
    EXPECT_TRUE(devices.writeInRootDeviceInfoForUser(QString(), {}));
    EXPECT_TRUE(host.sent.isEmpty());

    host.firstLogin = true;
    EXPECT_FALSE(devices.writeInRootDeviceInfoForUser(QString(), {}));
    ASSERT_EQ(host.sent.size(), 1);
    // The message nests the device file's content under the account's name, the same layout the
    // computer-wide file has in the prompt test.
    EXPECT_EQ(host.sent.at(0),
              (QVariantMap{{"type", "SaveRootDeviceInfo"},
                           {"data", QVariantMap{{"DeviceInfo", QVariantMap{{"alice", QVariantMap{{"device_id", "ovd{d1}dvo"},
                                                                                                  {"server_root", "r"}}}}}}}}));
    // Nothing at hand: nothing sent.
    QFile::remove(DeviceFiles::deviceInfoPath());
    // The first-login flag is still set, so only the removed device file can account for the
    // silence.
    host.sent.clear();
    devices.writeInRootDeviceInfoForUser(QString(), {});
    EXPECT_TRUE(host.sent.isEmpty());
}
