/*
 * Runs the re-index of a drive's database through the restore view, against a scripted utility,
 * and checks what it leaves behind. reIndexLocalDisk() either refuses or asks the user; after a
 * Yes the marker file, the state flags and the label stand until the run ends or stopReIndexing()
 * is called. A run that ended well sends the daemon one LocalReIndexing message, while a stopped
 * or failed one sends none. The last test is about the snapshot switch and uses no drive.
 */
#include "RestoreRequestsFixture.h"

#include "storage/operations/DatabaseInitializerController.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"

#include <QFile>

// The re-index of the browsed drive's database, against the utility stand-in.
class Reindex : public RestoreRequests {
protected:
    void SetUp() override
    {
        // The lines below work on the view and the session of the base fixture, so its own set-up
        // comes first.
        RestoreRequests::SetUp();
        volume = platform::MountRoot::volumePath(QStringLiteral("Drive"));
        QDir().mkpath(volume);
        bool changed = false;
        OVSupportFileManager::ovFileManager()->setLocalRestoreDestinationDriveIsChanged(volume, &changed);
        view.selectLocalRestoreDevicePopup()->addItem(QStringLiteral("Drive"));
        view.setMIsLocalDiskRestore(true);
        // Both queries read the member when they are asked, so a test changes the answer by
        // setting scheduled, even after the set-up.
        session.state().setScheduleBackupInProgressForAccountQuery([this](const QString &) { return scheduled >= 0; });
        session.state().setRunningScheduleBackupTypeQuery([this] { return scheduled; });
    }
    // This folder is what the utility gets as --portable-dest, with the device id added for a
    // deduplicated account. The database path reported to the daemon starts with it too.
    QString userFolder() const
    {
        return volume + "/" + HCLocalizedString("ApplicationName") + "Local/" + User::sharedUser()->UserName();
    }
    // The file's presence says that a re-index is running: it must be there during the run and
    // gone after a stop or a finish.
    QString marker() const { return appFile(ApplicationFile::DatabaseReIndexingStatusPath); }
    // A drive database the rebuild can replace.
    void makeMaster(const QString &device)
    {
        // With a device id the database lies one folder deeper, in a folder named by the id. The
        // id is added without a separator, so the path from appFile() has to end with a slash.
        QString folder = appFile(ApplicationFile::LDBLocalRestoreFolder);
        if (!device.isEmpty())
            folder += device + "/";
        LocalOVDatabaseWrapper master;
        ASSERT_TRUE(master.initializeDatabaseAtPathMainDBNameListingCGIError(folder, User::sharedUser()->UserName(), 1,
                                                                             nullptr));
        // What the rebuild needs is the file, so this connection is not kept open across it.
        master.closeDatabase();
    }
    // One listed file is enough for a rebuild. The failure test takes the same output and changes
    // just the way the run ends, so its result can't come from a different listing.
    static ZarnStandIn::Run rebuildRun()
    {
        ZarnStandIn::Run run;
        run.outFileChunks = {"<item fname=\"/Users/a.txt\" mpc=\"Mac\" file_ver=\"1\" size=\"10\" "
                             "mod_time=\"2024/01/01 00:00:00\" folder_id=\"3\" enc_name=\"e1\"/>\n"};
        return run;
    }
    // Returns the data of the LocalReIndexing messages and drops the other types. The collector
    // gets a way to send through the same daemon session, so an empty list can mean that nothing
    // was sent, not that it is still on its way. A message is handed out once: after a finished
    // run a second call is expected to be empty.
    QList<QVariantMap> reindexMessages()
    {
        bool arrived = false;
        const QList<QVariantMap> all =
            daemon.settledMessages([this](const QVariantMap &m) { session.daemon().sendDataTag(m, 0); }, &arrived);
        QList<QVariantMap> out;
        for (const QVariantMap &m : all)
            if (m.value("type") == "LocalReIndexing")
                out << m.value("data").toMap();
        return out;
    }

    QString volume;
    // -1 stands for no scheduled job. 0, 1 and 2 are the online, local and network-drive backups,
    // which block a re-index; 3 is a scheduled restore, which does not.
    int scheduled = -1;
};

// Refusals, and "No", change nothing.
TEST_F(Reindex, RefusedOrDeclinedChangesNothing)
{
    struct Case {
        const char *name;
        int scheduled;
        bool ejected;
        QString click;
        QString message;
    };
    // Reaching this question shows that the request was not refused. Those cases answer No, so
    // that nothing starts either way.
    const QString question = "This operation will rearrange";
    const QList<Case> cases = {
        {"no", -1, false, "No", question},
        {"scheduled online backup", 0, false, "OK", "Schedule backup is in progress. Try later."},
        {"scheduled local backup", 1, false, "OK", "Schedule backup is in progress. Try later."},
        {"scheduled network-drive backup", 2, false, "OK", "Schedule backup is in progress. Try later."},
        {"a scheduled restore does not block", 3, false, "No", question},
        {"ejected drive", -1, true, "OK", "Unable to proceed as destination volume ejected."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scheduled = c.scheduled;
        // A missing volume folder is how an ejected drive looks to the view; the other cases need
        // it back.
        if (c.ejected)
            QDir(volume).removeRecursively();
        else
            QDir().mkpath(volume);
        session.clicks.asked.clear();
        session.clicks.script = {c.click};
        view.reIndexLocalDisk();
        // A refusal comes in place of the question and not after it, so one message is right for
        // every case.
        ASSERT_EQ(session.clicks.messages().size(), 1);
        EXPECT_TRUE(session.clicks.messages().first().startsWith(c.message)) << session.clicks.messages().first().toStdString();
        EXPECT_FALSE(view.isReIndexRunning());
        EXPECT_FALSE(QFileInfo::exists(marker()));
        EXPECT_FALSE(session.state().flags.mIsReIndexInProgress);
        EXPECT_TRUE(zarn.received().isEmpty());
    }
}

// The marker stands while the utility runs; a stop ends it silently.
TEST_F(Reindex, StopEndsTheRunAndTheMarker)
{
    QDir().mkpath(userFolder());
    // A run that does not end by itself keeps the re-index going, so that its marker and flags can
    // be looked at before the stop.
    zarn.script({ZarnStandIn::Run::hanging()});
    session.clicks.script = {"Yes"};
    view.reIndexLocalDisk();
    ASSERT_TRUE(view.isReIndexRunning());
    EXPECT_TRUE(QFileInfo::exists(marker()));
    // Keeps the owner, group and other bits and masks out Qt's separate bits for the current user,
    // which depend on who runs the test. What is left has to be rw-r--r--.
    const QFileDevice::Permissions modeBits(0x7077);
    EXPECT_EQ(QFileInfo(marker()).permissions() & modeBits,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_TRUE(session.state().flags.mIsReIndexInProgress);
    EXPECT_TRUE(session.state().flags.mBackupOrRestoreOperationIsActive);
    EXPECT_EQ(view.mOpLabel()->text(), "Re-indexing Database...");
    // The view's state is already set when reIndexLocalDisk() returns, but the utility's arguments
    // arrive later and have to be waited for.
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1; }));
    const QStringList arguments = zarn.received().first().effectiveArguments();
    EXPECT_TRUE(arguments.contains("--portable-dest=" + userFolder())) << arguments.join(' ').toStdString();

    view.stopReIndexing();
    EXPECT_FALSE(view.isReIndexRunning());
    EXPECT_FALSE(QFileInfo::exists(marker()));
    EXPECT_FALSE(session.state().flags.mIsReIndexInProgress);
    EXPECT_FALSE(session.state().flags.mBackupOrRestoreOperationIsActive);
    // The re-index's name goes; the listing it starts again reads as loading.
    EXPECT_EQ(view.mOpLabel()->text(), view.isBusyIndicatorShown() ? QStringLiteral("Loading...") : QString());
    EXPECT_TRUE(reindexMessages().isEmpty());
}

// A finished re-index tells the daemon which database was rebuilt; a later
// stop reports nothing.
TEST_F(Reindex, FinishSendsLocalReIndexing)
{
    struct Case {
        const char *name;
        bool dedup;
        QString database;
    };
    const QString user = User::sharedUser()->UserName();
    // The device folder sits in different places: the utility is given userFolder()/{DEV}, while
    // the rebuilt database is reported below userFolder()/LDBNEW/{DEV}.
    for (const Case &c : {Case{"standard", false, "/LDBNEW/" + user + ".hcenc"},
                          Case{"deduplicated", true, "/LDBNEW/{DEV}/" + user + ".hcenc"}}) {
        SCOPED_TRACE(c.name);
        HCUtility::setUserTypeWithDedupState(c.dedup);
        view.setMRestoreDeviceId(c.dedup ? QStringLiteral("{DEV}") : QString());
        QDir().mkpath(c.dedup ? userFolder() + "/{DEV}" : userFolder());
        makeMaster(c.dedup ? QStringLiteral("{DEV}") : QString());
        // The argument check below looks at the first run received, which would otherwise be that
        // of the case before.
        zarn.clearReceived();
        zarn.script({rebuildRun()});
        session.clicks.script = {"Yes"};
        view.reIndexLocalDisk();
        ASSERT_TRUE(waitForCondition([&] { return !view.isReIndexRunning(); }));
        EXPECT_FALSE(QFileInfo::exists(marker()));
        const QList<QVariantMap> messages = reindexMessages();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.first().value("DBPath").toString(), userFolder() + c.database);
        EXPECT_EQ(messages.first().value("UserName").toString(), user);
        EXPECT_EQ(messages.first().value("Profile").toString(), HCUtility::currentConsoleUserName());
        EXPECT_EQ(messages.first().value("mpcName").toString(), session.mpcName());
        const QString folderArgument = "--portable-dest=" + userFolder() + (c.dedup ? "/{DEV}" : "");
        EXPECT_TRUE(zarn.received().first().effectiveArguments().contains(folderArgument));
        view.stopReIndexing();
        EXPECT_TRUE(reindexMessages().isEmpty());
    }
}

// A utility that crashes or fails leaves the drive's index as it was: the
// daemon hears of no rebuilt database, and the user is told.
TEST_F(Reindex, AFailedRunIsToldAndNotHandedToTheDaemon)
{
    QDir().mkpath(userFolder());
    makeMaster(QString());
    // A crash and a failure status are told apart in the message: the crash has its own text, the
    // other one names the exit code, here 2.
    for (bool crash : {true, false}) {
        SCOPED_TRACE(crash ? "crash" : "failure status");
        ZarnStandIn::Run run = rebuildRun();
        run.crash = crash;
        run.exitCode = crash ? 0 : 2;
        zarn.script({run});
        session.clicks.asked.clear();
        // Yes answers the question and OK closes the alert about the failure, which makes the two
        // messages expected below.
        session.clicks.script = {"Yes", "OK"};
        view.reIndexLocalDisk();
        ASSERT_TRUE(waitForCondition([&] { return !view.isReIndexRunning(); }));
        // The running flag may drop before the alert opens, so the alert is waited for separately.
        ASSERT_TRUE(waitForCondition([&] { return session.clicks.messages().size() == 2; }));
        EXPECT_EQ(session.clicks.messages().last(), crash ? DatabaseInitializerController::kUtilityCrashedMessage
                                                          : DatabaseInitializerController::kUtilityFailedMessage.arg(2));
        EXPECT_FALSE(session.state().flags.mIsReIndexInProgress);
        EXPECT_TRUE(reindexMessages().isEmpty());
    }
}

// A device id that is not one plain name never reaches the utility.
TEST_F(Reindex, DeviceThatIsNotAPlainNameIsRefused)
{
    // For a deduplicated account the device id becomes part of a folder path, and an id such as
    // ../../etc would lead out of the user's folder.
    HCUtility::setUserTypeWithDedupState(true);
    view.setMRestoreDeviceId(QStringLiteral("../../etc"));
    // The question would be answered with Yes, so it is not the user's answer that keeps the run
    // from starting.
    session.clicks.script = {"Yes"};
    view.reIndexLocalDisk();
    EXPECT_FALSE(view.isReIndexRunning());
    EXPECT_FALSE(QFileInfo::exists(marker()));
    EXPECT_TRUE(zarn.received().isEmpty());
}

// The snapshot switch of legacy accounts: the trash button shows the state
// the service confirmed; a refusal only ends the busy state.
TEST_F(RestoreRequests, LegacySnapshotSwitch)
{
    signIn(TestAccount::Standard, false);
    // A known image is set first, to show that the refused switch leaves the button as it was.
    view.mViewTrashButton()->setProperty("imageName", QStringLiteral("OV_Trash"));
    // The refusal arrives as an ordinary successful reply, so its text NO has to decide and not
    // the status.
    server.setReply(QStringLiteral("/cgi-bin/disable_snapshots"), WebServiceStandIn::Reply::ok("NO"));
    view.disableSnapshots();
    EXPECT_EQ(view.mOpLabel()->text(), "Disabling Snapshots");
    ASSERT_TRUE(waitForCondition([&] { return view.mOpLabel()->text().isEmpty(); }));
    EXPECT_EQ(view.mViewTrashButton()->property("imageName").toString(), "OV_Trash");

    server.setReply(QStringLiteral("/cgi-bin/enable_snapshots"), WebServiceStandIn::Reply::ok("ok"));
    view.enableSnapshots();
    EXPECT_EQ(view.mOpLabel()->text(), "Enabling Snapshots");
    // Waits for the button and not for an empty label, because the listing that follows may put
    // its own text there.
    ASSERT_TRUE(waitForCondition(
        [&] { return view.mViewTrashButton()->property("imageName").toString() == "hc_ico_snapshots02"; }));
    EXPECT_EQ(view.mViewTrashButton()->toolTip(), "Historical view of your backed up files and folders");
    // The switch's own name is gone; the listing it started may say it loads.
    const QString after = view.mOpLabel()->text();
    EXPECT_TRUE(after.isEmpty() || (after == "Loading..." && view.isBusyIndicatorShown())) << after.toStdString();
    EXPECT_EQ(server.requestsFor(QStringLiteral("/cgi-bin/enable_snapshots")).size(), 1);

    server.setReply(QStringLiteral("/cgi-bin/disable_snapshots"), WebServiceStandIn::Reply::ok("ok"));
    view.disableSnapshots();
    // The same request that was refused above is now confirmed, and this time the image does
    // change.
    ASSERT_TRUE(waitForCondition(
        [&] { return view.mViewTrashButton()->property("imageName").toString() == "hc_ico_snapshots01"; }));
}
