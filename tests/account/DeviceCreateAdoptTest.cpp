#include "DeviceTestSupport.h"

#include "session/DeviceDBPathsWriter.h"
#include "account/DeviceFiles.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextFormat.h"
#include "foundation/system/HCUtilityMachine.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "storage/utility/DeviceIdentifier.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

using ZRun = ZarnStandIn::Run;
// The answer to a successful create: a line of chatter, then the device element. The bare id new1
// is expected back from the controller in its wrapped form, ovd{new1}dvo.
const QByteArray kCreated = "connection established\n<bucket device_id=\"new1\" server_root=\"/rootN\" />\n";
const QString kGeneralCreate = QStringLiteral("New device could not be added as an error has occurred. Try again.");
const QString kGeneralAdopt = QStringLiteral("Your computer could not be replaced as an error has occurred. Try again.");

// The arguments that create and adopt share. The tests compare whole lists, so the order here
// matters as much as the values.
QStringList head()
{
    return {"--encode", "--password-file=PWDENC", "--xml-output", "--pvt-key=KEYENC", "--proxy="};
}

QString location()
{
    return QStringLiteral("--location=") + HCUtility::currentConsoleUserName();
}

QString adoptionDetailsPath()
{
    return TextFormat::standardizedPath(
        TextFormat::fill(HCLocalizedString(QStringLiteral("RemoteManageAdoptDetails")), {QStringLiteral("Alice")}));
}

// A device as the adoption list holds it, with the bare id d7; the adopt command line is expected
// to carry it as ovd{d7}dvo. The os and loc values can be varied because they decide whether the
// stored skip flag is forced on.
QVariantMap chosenDevice(const QString &os = QStringLiteral("Mac OS X 12.6"), const QVariant &loc = QStringLiteral("bob"))
{
    QVariantMap device{{"device_id", "d7"}, {"nick_name", "Studio"}, {"server_root", "/root7"},
                       {"uid", "MID-5"},    {"os", os},               {"ip", "10.0.0.7"},
                       {"bucket_ctime", "1700000000"}};
    // An invalid variant leaves the key out altogether, which is a different case from a loc that
    // is present but empty.
    if (loc.isValid())
        device.insert("loc", loc);
    return device;
}

} // namespace

class DeviceCreateTest : public DeviceTest {
protected:
    // Starts a create and waits until it has ended, so callers can check files and events straight
    // away. A failed ASSERT here returns only from this helper; the calling test carries on.
    void create(const QString &nickname, bool performEnum = true)
    {
        ASSERT_TRUE(devices.createBucketWithNickname(nickname, performEnum));
        waitForOperation();
    }
    // Replaces the whole state file with one entry for Alice. An empty name therefore stands for
    // nothing stored, and no name is left over from the case before.
    void writeFolderName(const QString &name)
    {
        platform::PropertyList::write(
            OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::MultiplePCStateFilePath),
            QVariantMap{{"Alice", QVariantMap{{"MultipleMacFolderName", name}}}});
    }
};

// The nickname has three sources, tried in order: the typed text, passed through
// getRemoteFolderName; the stored folder name; the machine name. With nothing typed and "Stored"
// in the file, the argument is --nick-name=Stored.
TEST_F(DeviceCreateTest, CreateCommandLineAndNicknameRules)
{
    struct Case {
        const char *name;
        QString typed;
        QString storedFolder;
        QString expected;
    };
    const QList<Case> cases = {
        {"typed", "Work Mac", "Stored", HCUtility::getRemoteFolderName("Work Mac")},
        {"empty, stored folder name", "", "Stored", "Stored"},
        {"empty, nothing stored", "", "", HCUtility::machineName()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the runs of earlier cases, so that the count of one and index 0 below refer to
        // this case.
        zarn.clearReceived();
        writeFolderName(c.storedFolder);
        zarn.script({ZRun::printing({kCreated})});
        create(c.typed);
        ASSERT_EQ(zarn.received().size(), 1);
        // The file that carries the arguments may be read and written by its owner alone.
        EXPECT_EQ(zarn.received().at(0).argumentFileMode, 0600);
        EXPECT_EQ(ranWith(0), (head() + QStringList{"--create-bucket", "--timeout=900", "--nick-name=" + c.expected,
                                                    "--uid=MID-1", "--os=Mac OS X 13.0.0", location(), "--bucket-type=D",
                                                    "--port=6000", "alice@srv.example.com::home/"}));
    }
}

TEST_F(DeviceCreateTest, ACreatedDeviceIsStoredToldAndIndexed)
{
    bool changed = false;
    // The drive index goes onto the chosen drive, so one must be set before indexPath has a place
    // to point to.
    OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(env.mountRoot() + "/Drive", &changed);
    // Both lists start with an old device: the new one must be appended to the online list, while
    // the adoption list must be emptied by the create.
    devices.onlineDeviceArray = {QVariantList{"ovd{old}dvo", "Old"}};
    devices.mDeviceDetailsForPCAdoption = {QVariantMap{{"device_id", "old"}}};
    zarn.script({ZRun::printing({kCreated})});

    create("Work");

    const QVariantMap device{{"device_id", "ovd{new1}dvo"}, {"server_root", "/rootN"}};
    EXPECT_EQ(readPlist(DeviceFiles::deviceInfoPath()), device);
    ASSERT_EQ(host.sent.size(), 1);
    // The daemon message nests the same device map that was stored on disk under the account name
    // in lower case, whereas the state file above uses "Alice".
    EXPECT_EQ(host.sent.at(0).value("data").toMap().value("DeviceInfo").toMap().value("alice").toMap(), device);
    EXPECT_EQ(devices.onlineDeviceArray.last().toList(), (QVariantList{"ovd{new1}dvo", "Work"}));
    EXPECT_EQ(host.restoreId, "ovd{new1}dvo");
    EXPECT_TRUE(devices.isNewlyBucketCreated);
    EXPECT_TRUE(devices.mDeviceDetailsForPCAdoption.isEmpty());
    for (const char *event : {"mpcField:Work", "created:1:Work", "refresh", "enumerate:NewBucketOrAdoption", "driveDevices"})
        EXPECT_TRUE(host.has(event)) << event;
    EXPECT_TRUE(QFileInfo::exists(DeviceDBPathsWriter::indexPath()));
    EXPECT_EQ(notices, 1);
}

// A failed create must leave no device file, send no message and give no notice, whatever the
// reason. The cases differ only in what the user is told and whether the key is asked for again.
TEST_F(DeviceCreateTest, CreateFailuresGoToTheFailureWindowAndChangeNoFile)
{
    struct Case {
        const char *name;
        ZRun run;
        QString encType;
        bool listWasEmpty;
        QStringList expected; // the host's events from the first failure on
    };
    const QString wrongKey =
        QStringLiteral("Your computer 'Work' could not be created due to encryption verification failed. Try again.");
    // Some utility texts reach the window unchanged, newline included, and some are cut down:
    // "error: quota exceeded (12)" becomes "quota exceeded". Unknown text, or output without a
    // usable device, gives the general message. A refused key opens the key entry only for a
    // private key. A network error normally goes to the failure window, but after an empty listing
    // the account is disconnected instead. A server root of "../up" is rejected although the run
    // itself succeeded.
    const QList<Case> cases = {
        {"name taken", ZRun::failing("bucket exists with same nick name\n"), "PRIVATE", false,
         {"createFailure:bucket exists with same nick name\n"}},
        {"key refused, private key", ZRun::failing("AUTHENTICATION FAILED\n"), "PRIVATE", false,
         {"views:0", "keyCheckFailed:1", "keyEntry:", "createFailure:" + wrongKey}},
        {"key refused, default key", ZRun::failing("encryption verification failed\n"), "DEFAULT", false,
         {"createFailure:" + wrongKey}},
        {"quota", ZRun::failing("error: quota exceeded (12)\n"), "PRIVATE", false, {"createFailure:quota exceeded"}},
        {"anything else", ZRun::failing("boom\n"), "PRIVATE", false, {"createFailure:" + kGeneralCreate}},
        {"network", ZRun::failing("Could not connect to the server\n"), "PRIVATE", false,
         {"createFailure:Could not connect to the server\n"}},
        {"network after an empty listing", ZRun::failing("Could not connect to the server\n"), "PRIVATE", true,
         {"disconnect"}},
        {"no output, no error", ZRun::printing({}), "PRIVATE", false, {"createFailure:" + kGeneralCreate}},
        {"no device line", ZRun::printing({"connection established\n"}), "PRIVATE", false,
         {"createFailure:" + kGeneralCreate}},
        {"server root that is a path", ZRun::printing({"<b device_id=\"n\" server_root=\"../up\" />\n"}), "PRIVATE",
         false, {"createFailure:" + kGeneralCreate}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host drops the events of the previous case. It also resets encType, so that has
        // to be set after this line.
        host = RecordingDeviceHost();
        host.encType = c.encType;
        devices.isListDeviceEmpty = c.listWasEmpty;
        zarn.script({c.run});
        create("Work");
        // Comparing the whole list also catches additional events and a wrong order, for example a
        // failure window shown before the key entry.
        EXPECT_EQ(host.events, c.expected);
        EXPECT_FALSE(QFileInfo::exists(DeviceFiles::deviceInfoPath()));
        EXPECT_TRUE(host.sent.isEmpty());
        EXPECT_EQ(notices, 0);
    }
}

// Here the create follows from the device check: the first scripted run lists no devices, the
// second creates one. The sign-in is finished instead of showing the success window, and the
// enumeration is put off.
TEST_F(DeviceCreateTest, ACreateAtAnEmptyAccountFinishesTheSignInAndEnumeratesLater)
{
    host.successfulLoginPending = true;
    zarn.script({ZRun::printing({"No devices found\n"}), ZRun::printing({kCreated})});
    check(true);
    waitForOperation();
    EXPECT_FALSE(host.has("created:1:" + HCUtility::machineName())); // no success window
    EXPECT_TRUE(host.has("signInFinished"));
    EXPECT_TRUE(host.has("onSuccessfulLogin"));
    EXPECT_FALSE(host.successfulLoginPending);
    EXPECT_FALSE(host.has("enumerate:NewBucketOrAdoption"));
    // The recording host keeps delayed calls as pairs of milliseconds and callback without running
    // them. The test can therefore see that nothing was enumerated yet, then run the callback
    // itself instead of waiting two seconds.
    ASSERT_EQ(host.delayed.size(), 1);
    EXPECT_EQ(host.delayed.at(0).first, 2000);
    host.delayed.at(0).second();
    EXPECT_TRUE(host.has("enumerate:NewBucketOrAdoption"));
    EXPECT_TRUE(devices.isListDeviceEmpty);
    EXPECT_TRUE(host.restoreId.isEmpty());
}

// Create and adopt exclude each other: while one operation runs, starting either returns false.
// The single recorded run at the end shows that the refused calls were not queued for later.
TEST_F(DeviceCreateTest, ASecondCreateOrAdoptWaitsForTheFirst)
{
    ZRun slow = ZRun::printing({kCreated});
    // Keeps the first run busy long enough for the two calls below to arrive while it is still
    // going.
    slow.pauseMs = 200;
    zarn.script({slow});
    ASSERT_TRUE(devices.createBucketWithNickname("One", true));
    EXPECT_FALSE(devices.createBucketWithNickname("Two", true));
    EXPECT_FALSE(devices.linkBucketForUser(chosenDevice(), true));
    waitForOperation();
    EXPECT_EQ(zarn.received().size(), 1);
}

class DeviceAdoptTest : public DeviceTest {
protected:
    // Starts the adoption and waits for its end; as in create above, a failed ASSERT leaves only
    // this helper.
    void adopt(const QVariantMap &chosen)
    {
        ASSERT_TRUE(devices.linkBucketForUser(chosen, false));
        waitForOperation();
    }
};

TEST_F(DeviceAdoptTest, AnAdoptedDeviceIsStoredWithItsDetailsAndComesLastInTheMenu)
{
    // The adopted device starts first and under its old name, so that both the move to the end and
    // the new name show in the result.
    devices.onlineDeviceArray = {QVariantList{"ovd{d7}dvo", "Old name"}, QVariantList{"ovd{d8}dvo", "Other"}};
    devices.mDeviceDetailsForPCAdoption = {chosenDevice()};
    devices.isPropogationSkip = true;
    // The answer names no server root, so the /root7 stored below has to come from the chosen
    // device.
    zarn.script({ZRun::printing({"<bucket device_id=\"d7\" />\n"})});
    // Taken before the adoption to bound its time stamp from below; the clock is read again
    // afterwards for the upper bound.
    const qint64 before = QDateTime::currentSecsSinceEpoch();

    adopt(chosenDevice());

    // The uid and os are the same as in a create, not the MID-5 and 12.6 of the chosen device. Its
    // old uid survives only in the adoption details checked below.
    EXPECT_EQ(ranWith(0), (head() + QStringList{"--link-bucket", "--nick-name=Studio", "--uid=MID-1",
                                                "--device-id=ovd{d7}dvo", "--os=Mac OS X 13.0.0", location(),
                                                "--bucket-type=D", "--port=6000", "alice@srv.example.com::home/"}));
    const QVariantMap device{{"device_id", "ovd{d7}dvo"}, {"server_root", "/root7"}};
    EXPECT_EQ(readPlist(DeviceFiles::deviceInfoPath()), device);
    ASSERT_EQ(host.sent.size(), 1);
    EXPECT_EQ(devices.onlineDeviceArray,
              (QVariantList{QVariantList{"ovd{d8}dvo", "Other"}, QVariantList{"ovd{d7}dvo", "Studio"}}));
    const QVariantMap details = readPlist(adoptionDetailsPath());
    EXPECT_EQ(details.value("Profile").toString(), "bob");
    EXPECT_EQ(details.value("uid").toString(), "MID-5");
    EXPECT_EQ(details.value("device_id").toString(), "d7");
    EXPECT_EQ(details.value("isPropogationSkip").toBool(), true);
    const QString dtime = details.value("dtime").toString();
    // The digits are checked first because toLongLong returns 0 for text that is not a number,
    // which would make a failed bound harder to understand.
    EXPECT_TRUE(QRegularExpression("^[0-9]+$").match(dtime).hasMatch()) << dtime.toStdString();
    EXPECT_GE(dtime.toLongLong(), before);
    EXPECT_LE(dtime.toLongLong(), QDateTime::currentSecsSinceEpoch());
    for (const char *event : {"adopted:1", "refresh", "enumerate:NewBucketOrAdoption", "mpcField:Studio Mac"})
        EXPECT_TRUE(host.has(event)) << event;
    // The user's choice is used up by the adoption: it was written to the details as true and is
    // then reset.
    EXPECT_FALSE(devices.isPropogationSkip);
    EXPECT_TRUE(devices.mDeviceDetailsForPCAdoption.isEmpty());
}

TEST_F(DeviceAdoptTest, AdoptFailuresGoToTheFailureWindow)
{
    struct Case {
        const char *name;
        ZRun run;
        QStringList expected;
        // True when the failure leaves both the adoption list and the skip choice in place. Of
        // these cases only the network error does; the others clear both.
        bool listKept;
    };
    // The name in this message comes from the host's restoreNick, set to "Here" below, and not
    // from the nickname "Studio" of the chosen device.
    const QString wrongKey =
        QStringLiteral("Your computer 'Here' could not be replaced due to encryption verification failed. Try again.");
    const QList<Case> cases = {
        {"network", ZRun::failing("The request timed out\n"), {"adoptFailure:The request timed out\n"}, true},
        {"key", ZRun::failing("encryption verification failed\n"),
         {"views:0", "keyCheckFailed:1", "keyEntry:", "adoptFailure:" + wrongKey}, false},
        {"blocked", ZRun::failing("account has been blocked\n"), {"adoptFailure:account has been blocked"}, false},
        {"anything else", ZRun::failing("boom\n"), {"adoptFailure:" + kGeneralAdopt}, false},
        {"no output, no error", ZRun::printing({}), {"adoptFailure:" + kGeneralAdopt}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host = RecordingDeviceHost();
        host.restoreNick = "Here";
        // Filled again for each case, since most failures clear the list and the flag.
        devices.mDeviceDetailsForPCAdoption = {chosenDevice()};
        devices.isPropogationSkip = true;
        zarn.script({c.run});
        adopt(chosenDevice());
        EXPECT_EQ(host.events, c.expected);
        EXPECT_EQ(devices.mDeviceDetailsForPCAdoption.isEmpty(), !c.listKept);
        EXPECT_EQ(devices.isPropogationSkip, c.listKept);
        EXPECT_FALSE(QFileInfo::exists(DeviceFiles::deviceInfoPath()));
        EXPECT_FALSE(QFileInfo::exists(adoptionDetailsPath()));
        EXPECT_TRUE(host.sent.isEmpty());
    }
}

// The stored flag is false only if the device is a Mac, its loc is neither "NA" nor the default
// location, and the user did not choose to skip. An empty loc counts as naming a user, so
// continuing there also stores false.
TEST_F(DeviceAdoptTest, SettingsAreCarriedOverOnlyFromAMacThatNamesAUser)
{
    struct Case {
        const char *name;
        QString os;
        QVariant loc;
        bool userSkipped;
        bool expected;
    };
    const QList<Case> cases = {
        {"not a Mac", "Windows 11", "bob", false, true},
        {"Mac, no user", "Mac OS X 12.6", "NA", false, true},
        {"Mac, the default city", "Mac OS X 12.6", DeviceIdentifier::defaultLocation(), false, true},
        {"Mac, a user, continue", "Mac OS X 12.6", "bob", false, false},
        {"Mac, a user, skip", "Mac OS X 12.6", "bob", true, true},
        {"Mac, empty place, continue", "Mac OS X 12.6", "", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        devices.isPropogationSkip = c.userSkipped;
        // The time is passed in as a number and stored as text. Each case overwrites the same
        // file, so the values read next belong to this case.
        ASSERT_TRUE(devices.writeAdoptionDetails(chosenDevice(c.os, c.loc), 1700000123));
        const QVariantMap details = readPlist(adoptionDetailsPath());
        EXPECT_EQ(details.value("isPropogationSkip").toBool(), c.expected);
        EXPECT_EQ(details.value("dtime").toString(), "1700000123");
    }
    // A device without a place stores an empty profile.
    ASSERT_TRUE(devices.writeAdoptionDetails(chosenDevice("Mac OS X 12.6", QVariant()), 1));
    EXPECT_EQ(readPlist(adoptionDetailsPath()).value("Profile"), QVariant(QString()));
}

// The user name becomes part of the file's path, so a name such as "../Alice", which would lead
// out of the folder, must be refused before anything is written.
TEST_F(DeviceAdoptTest, AUserNameThatIsNotOneFolderNameWritesNoAdoptionDetails)
{
    User::sharedUser()->setUserName("../Alice");
    EXPECT_FALSE(devices.writeAdoptionDetails(chosenDevice(), 1));
    // The user object is shared by the whole process, so the name is put back.
    User::sharedUser()->setUserName("Alice");
    EXPECT_FALSE(QFileInfo::exists(adoptionDetailsPath()));
}
