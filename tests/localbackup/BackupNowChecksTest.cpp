/*
 * Tests what Backup Now does between the click and the request to the daemon: its refusals, its
 * questions, the contents of the start request and the choice of destination. The tests share the
 * LocalBackupTest fixture, except the last, which calls the set check directly. The two that loop
 * over backupNow() follow one cycle per row: restore a known state, apply the row's change, make
 * the call, then compare what was asked and sent. Rows run in the same view and session, so
 * whatever one alters has to be put back before the next.
 */
#include "LocalBackupTestSupport.h"
#include "foundation/system/HCUtilityProcesses.h"

#include "MountTableFixture.h"
#include "localbackup/LocalBackupNowChecks.h"
#include "platform/MountRoot.h"

#include <functional>

namespace {

// One row: a change from the ready-to-start state and what Backup Now should then ask and send.
struct CheckCase {
    const char *name;
    // Runs after the reset, so it holds just the difference from a backup that would start; it
    // captures the test's locals by reference.
    std::function<void()> arrange;
    // The one question asked (empty: none).
    QString question;
    // Compared only when a question is expected.
    QString title;
    // Answer to the question, when it has buttons to choose from.
    QString click;
    // True when exactly one start request should reach the daemon, false when none should.
    bool started;
};

} // namespace

// Every check of Backup Now in its order: each refusal shows its text and
// sends nothing; a question answered "No" sends nothing either.
TEST_F(LocalBackupTest, BackupNowChecksRefuseWithTheirTextAndSendNothing)
{
    QStringList unwritable;
    // Putting a path into unwritable makes it count as refused without touching real permissions.
    view->setWritabilityTest([&unwritable](const QString &path) { return !unwritable.contains(path); });
    MountTableFixture mounts(env.root() + "/mounts");
    bool onlineRuns = false;
    bool networkDriveRuns = false;
    // The queries read the flags when they are asked, so flipping a flag in a row is enough.
    session.state().setBackupRunningQuery([&onlineRuns] { return onlineRuns; });
    session.state().setNetworkDriveBackupRunningQuery([&networkDriveRuns] { return networkDriveRuns; });
    const QString startup = platform::StartupVolume::name();
    // Gives the startup volume a folder under the mount root, as the other drives have, so that it
    // can be chosen as a destination.
    const QString startupPath = mountDrive(startup);
    const QString recordPath = file(ApplicationFile::DestinationDrivePath);
    const QString ejectedText = "Selected destination volume has been ejected. Please choose another destination volume.";
    const QString inSet = "You cannot select '%1' volume as your portable backup location.Reason: The selected volume is "
                          "part of your backup set.";
    const QString usb = "You have selected 'Backup Drive' volume for local backup. Would you like to proceed?";
    const QString fatNote = "\n\nNote: This is a FAT32 format drive, so it can backup files only up to 4 GB in size.";

    // The rows on the set turn on which paths cover the destination. The drive's own path and the
    // mount root do, a folder inside the drive does not, and / covers only the startup volume. The
    // last row guards against comparing plain text: /Backup is a prefix of /Backup Drive but names
    // another folder. The question about USB depends on the bus and the FAT32 note is only added
    // to it, so a FAT drive on Sata is asked nothing.
    const QList<CheckCase> cases{
        {"online backup runs, No", [&] { onlineRuns = true; },
         "Backup is in progress. Would you like to schedule Local Backup?", "", "No", false},
        {"network-drive backup runs, Yes schedules", [&] { networkDriveRuns = true; },
         "Backup is in progress. Would you like to schedule Local Backup?", "", "Yes", false},
        {"re-indexing", [&] { session.state().flags.mIsReIndexInProgress = true; },
         "Unable to proceed as database re-indexing is underway.", "", "", false},
        {"empty set", [&] { view->setLocalBackupSetArray({}); },
         "Please select file(s)/folder(s) for local backup.", "", "", false},
        {"empty locked set is silent", [&] { view->setLocalBackupSetArray({}); view->setIsChangeButtonLocked(true); },
         "", "", "", false},
        {"no destination name", [&] {
             // Clearing the chosen name alone would leave the recorded drive to fall back on, so
             // that one is cleared as well.
             chooseDestination("");
             bool changed = false;
             OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(QString(), &changed);
         },
         "Please select destination drive.", "", "", false},
        {"destination ejected", [&] { chooseDestination("Gone Drive"); },
         ejectedText, "", "", false},
        {"no record, pop-up volume without access", [&] { QFile::remove(recordPath); unwritable << drive; },
         "You do not have sufficient access rights for this volume. Please select another volume for local backup.",
         "Permission denied!", "", false},
        {"no record, pop-up volume writable", [&] { QFile::remove(recordPath); },
         "Please select destination volume.", "", "", false},
        {"destination not writable", [&] { unwritable << drive; },
         "Selected destination volume doesn't have proper permission. Please choose another destination volume.", "",
         "", false},
        {"USB drive, No", [&] { mounts.addDisk(drive, "ext4", MountTableFixture::Bus::Usb, true); mounts.install(); },
         usb, "", "No", false},
        {"USB FAT drive carries the note", [&] { mounts.addDisk(drive, "vfat", MountTableFixture::Bus::Usb, true); mounts.install(); },
         usb + fatNote, "", "No", false},
        {"USB drive, Yes", [&] { mounts.addDisk(drive, "ext4", MountTableFixture::Bus::Usb, true); mounts.install(); },
         usb, "", "Yes", true},
        {"FAT drive not on USB is not asked", [&] { mounts.addDisk(drive, "vfat", MountTableFixture::Bus::Sata, false); mounts.install(); },
         "", "", "", true},
        {"startup volume with / in the set", [&] { chooseDestination(startup); writeSavedSet({"/"}); },
         inSet.arg(startup), "", "", false},
        {"startup volume with its own path in the set", [&] { chooseDestination(startup); writeSavedSet({startupPath}); },
         inSet.arg(startup), "", "", false},
        {"startup volume with a folder of it in the set", [&] { chooseDestination(startup); writeSavedSet({"/Users"}); },
         "", "", "", true},
        {"drive's own path in the set", [&] { writeSavedSet({"/Users", drive}); },
         inSet.arg("Backup Drive"), "", "", false},
        {"mount root in the set", [&] { writeSavedSet({env.mountRoot()}); },
         inSet.arg("Backup Drive"), "", "", false},
        {"/ in the set, another drive", [&] { writeSavedSet({"/"}); }, "", "", "", true},
        {"a folder of the drive in the set", [&] { writeSavedSet({drive + "/Photos"}); }, "", "", "", true},
        {"a drive whose name begins the same", [&] { writeSavedSet({env.mountRoot() + "/Backup"}); }, "", "", "", true},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each row.
        onlineRuns = networkDriveRuns = false;
        session.state().flags.mIsReIndexInProgress = false;
        unwritable.clear();
        view->setIsChangeButtonLocked(false);
        view->setLocalBackupSetArray({"/Users/tester/Documents"});
        // Also writes the destination record again, which the rows without a record delete.
        chooseDestination("Backup Drive");
        writeSavedSet({"/Users/tester/Documents"});
        // Takes out the disk that an earlier USB or FAT row added, so its question does not come
        // up in this one.
        mounts.remove(drive);
        mounts.install();
        view->resetView();
        // Emptied after the steps above, so that signals they cause are not taken for the row's
        // own.
        requests.clear();
        session.clicks.asked.clear();
        session.titles.clear();
        session.clicks.script = c.click.isEmpty() ? QStringList() : QStringList{c.click};
        // Last of the setup, so that the defaults do not overwrite the row's change.
        c.arrange();

        view->backupNow();

        const QList<int> sent = sentActions();
        if (c.question.isEmpty()) {
            EXPECT_TRUE(session.clicks.asked.isEmpty()) << session.clicks.messages().join("|").toStdString();
        } else {
            // Stops the test if nothing was asked, since first() must not be called on an empty
            // list.
            ASSERT_EQ(session.clicks.asked.size(), 1);
            EXPECT_EQ(session.clicks.asked.first().message.toStdString(), c.question.toStdString());
            EXPECT_EQ(session.titles.first().toStdString(), c.title.toStdString());
        }
        // The 0 is the action type of the start request; a second request or another action fails
        // the comparison too.
        EXPECT_EQ(sent, c.started ? QList<int>{0} : QList<int>{});
        // The progress area shows only for a start.
        EXPECT_EQ(view->LocalbackupViewPath()->isHidden(), !c.started);
        // Yes leads to the scheduler only where the question offered it: the network-drive row
        // answers Yes and does not start, while the USB row answers Yes and starts.
        EXPECT_EQ(requests.contains("scheduler"), c.click == "Yes" && !c.started);
        if (c.started)
            view->resetView();
    }
}

// The start request carries the destination on the mount root and the
// account's fields; the progress area shows at once.
TEST_F(LocalBackupTest, BackupNowSendsTheLocalBackupOperation)
{
    view->backupNow();
    const QList<QVariantMap> sent = settled("clientCoreOperation");
    ASSERT_EQ(sent.size(), 1);
    const QVariantMap data = sent.first().value("data").toMap();
    EXPECT_EQ(data.value("operationType").toInt(), 1);
    EXPECT_EQ(data.value("operationDetailedType").toInt(), 8);
    EXPECT_EQ(data.value("actionType").toInt(), 0);
    // Whole maps are compared, so an extra field in operationData fails as well.
    EXPECT_EQ(data.value("operationData").toMap(), (QVariantMap{{"localBackupDestination", drive}}));
    EXPECT_EQ(data.value("profileName").toString(), HCUtility::currentConsoleUserName());
    EXPECT_EQ(data.value("userName").toString(), "Alice");
    EXPECT_EQ(data.value("operationStartType").toInt(), 0);
    EXPECT_TRUE(QList<int>({0, 1, 3}).contains(data.value("serverType").toInt()));
    EXPECT_EQ(view->mCurrentDestinationDrive(), "Backup Drive");
    EXPECT_FALSE(view->LocalbackupViewPath()->isHidden());
    EXPECT_TRUE(view->startBackupView()->isHidden());
    EXPECT_EQ(view->mProcessStatusLabel()->text(), "");
    EXPECT_EQ(miniPercentage, "0 %");
    EXPECT_EQ(view->totalFileCount(), 0);
    // The job is running only once the daemon says so.
    EXPECT_FALSE(view->mBackupRunning());
    // The session log folder of backups is there.
    EXPECT_TRUE(QFileInfo::exists(file(ApplicationFile::SessionLogsNewFolderPath) + "/Backup"));
}

// The account's remembered destination comes from a file every member of
// the group can write: it is taken only as one volume name under the mount
// root; anything else is traced and the recorded drive is used instead.
TEST_F(LocalBackupTest, BackupNowTakesTheRememberedDestinationOnlyAsOneVolumeName)
{
    const QString second = mountDrive("Second");
    // A writable folder beside the mount root, where "../Elsewhere" leads.
    const QString outside = QFileInfo(env.mountRoot()).absolutePath() + "/Elsewhere";
    // The places these names lead to exist, so a refusal comes from the form of the name and not
    // from a missing folder.
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir().mkpath(second + "/Elsewhere"));
    // The stored value is a QVariant so that a row can hold a number instead of text.
    const struct {
        const char *name;
        QVariant stored;
        QString sentTo;
        bool traced;
    } cases[] = {
        {"a volume name", "Second", second, false},
        {"climbing out of the mount root", "../Elsewhere", drive, true},
        {"a path", "Second/Elsewhere", drive, true},
        {"the parent", "..", drive, true},
        {"a line break", "Second\nElsewhere", drive, true},
        {"a tab", "Second\tx", drive, true},
        {"not a text", 42, drive, true},
        {"empty", "", drive, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        chooseDestination("Backup Drive");
        // The recorded drive, as the shell hands it over at sign-in.
        bool changed = false;
        OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(drive, &changed);
        // Has to follow chooseDestination(), which puts Backup Drive into the same file.
        write(ApplicationFile::MultiplePCStateFilePath, QVariantMap{{"Alice", QVariantMap{{"LocalBackupPath", c.stored}}}});
        // Nothing chosen in the view: Backup Now takes the remembered one.
        view->setMLocalVolume(QString());
        view->resetView();
        // Drops what the setup sent, so the one message counted below belongs to backupNow().
        daemon.clearReceived();
        // The trace file is shared by the rows; only text added after this point is searched for
        // the row's line.
        const qsizetype traceBefore = traceText().size();

        view->backupNow();

        const QList<QVariantMap> sent = settled("clientCoreOperation");
        ASSERT_EQ(sent.size(), 1) << session.clicks.messages().join("|").toStdString();
        EXPECT_EQ(sent.first()
                      .value("data")
                      .toMap()
                      .value("operationData")
                      .toMap()
                      .value("localBackupDestination")
                      .toString()
                      .toStdString(),
                  c.sentTo.toStdString());
        EXPECT_EQ(traceText().mid(traceBefore).contains("is not one volume name"), c.traced);
        view->resetView();
    }
}

// A drive inside what the set backs up, by whole path components.
TEST(LocalBackupNowChecks, DestinationInSetByWholeComponents)
{
    TestEnvironment env;
    const QString root = platform::MountRoot::path();
    const QString startup = platform::StartupVolume::name();
    // An entry covers a drive when it equals the drive's folder, with or without a closing slash,
    // or is the mount root above it. Photos lies inside the drive and Driver merely begins the
    // same, so neither counts.
    const struct {
        const char *destination;
        QStringList set;
        bool inSet;
    } cases[] = {
        {"Drive", {root + "/Drive"}, true},
        {"Drive", {root + "/Drive/"}, true},
        {"Drive", {root}, true},
        {"Drive", {root + "/Drive/Photos"}, false},
        {"Drive", {root + "/Driver"}, false},
        {"Drive", {"/"}, false},
        {"Drive", {}, false},
        {"Drive", {""}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.destination) + " " + c.set.join(",").toStdString());
        EXPECT_EQ(LocalBackupNowChecks::destinationIsInSet(c.destination, c.set), c.inSet);
    }
    // The startup volume is covered by /, unlike Drive above, while a folder of it such as /Users
    // is not enough.
    EXPECT_TRUE(LocalBackupNowChecks::destinationIsInSet(startup, {"/"}));
    EXPECT_FALSE(LocalBackupNowChecks::destinationIsInSet(startup, {"/Users"}));
}
