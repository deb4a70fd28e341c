// The restore tab's sources: the online account or a backup drive, the
// drive pop-up and file 7, the devices of a deduplicated account, the
// buttons that follow the source, the reset of the running state, the
// guides and the "More ..." chooser.

#include "RestoreTestSupport.h"
#include "WindowFit.h"

#include "account/DeviceFiles.h"
#include "account/OVDeviceController.h"
#include "foundation/core/TextFormat.h"
#include "platform/MountRoot.h"
#include "session/SessionState.h"
#include "session/SessionValues.h"
#include "storage/utility/DeviceIdentifier.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// The alerts are compared as whole strings, so these must match the view's wording to the last
// full stop.
const QString kEjected = QStringLiteral("Unable to proceed as destination volume ejected.");
const QString kReindexing = QStringLiteral("Unable to proceed as database re-indexing is underway.");

QStringList itemsOf(QComboBox *popup)
{
    QStringList items;
    for (int i = 0; i < popup->count(); ++i)
        items << popup->itemText(i);
    return items;
}

// Creates the folders above the file first, since opening a file does not. Old content is cut off,
// and a short write counts as failure. The file is closed on return, so its text is on disk before
// the caller goes on.
bool writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// A file that is missing or cannot be opened reads as an empty string. The tables below rely on
// this: an empty expected text means that the file was not written.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class RestoreSources : public RestoreViewTest {
protected:
    // Lists the account's root before a test body starts. The tests can then switch sources on a
    // view that already shows the online tree.
    void SetUp() override
    {
        RestoreViewTest::SetUp();
        // The account's root as the service lists it: two folders and a file.
        server.setReply(QStringLiteral("/sc/zarn/browseFolder"),
                        WebServiceStandIn::Reply::ok(
                            R"(<?xml version="1.0"?><tree message="SUCCESS">)"
                            R"(<item resname="Documents" ver="1" size="0" restype="0" lmd="2024/01/15 10:00:00" thumb="0"/>)"
                            R"(<item resname="Pictures" ver="1" size="0" restype="0" lmd="2024/01/15 10:00:00" thumb="0"/>)"
                            R"(<item resname="notes.txt" ver="1" size="2048" restype="1" lmd="2024/01/15 10:00:00" thumb="0"/>)"
                            "</tree>"));
        view.initializers();
        ASSERT_TRUE(waitForListings(ended, 1));
        // Forgets the first listing, so each test counts its own from zero: waiting for 1 then
        // means the listing that the test itself started.
        ended.clear();
    }

    // The local backup view's destination list; present names get a folder
    // under the mount root.
    void drives(const QStringList &listed, const QStringList &present)
    {
        QList<QVariantMap> rows;
        for (const QString &name : listed)
            rows << QVariantMap{{QStringLiteral("path"), name}};
        // The rows are captured by value because the session keeps the query and runs it long
        // after this function has returned.
        session.state().setVolumesDetailsQuery([rows] { return rows; });
        for (const QString &name : present)
            QDir().mkpath(platform::MountRoot::volumePath(name));
    }
    // Records the backup destination as a path under the mount root. It makes no folder and lists
    // no drive; drives() does that, so a test can record a drive that is not mounted.
    void backupDrive(const QString &name)
    {
        ASSERT_TRUE(writeText(appFile(ApplicationFile::DestinationDrivePath), platform::MountRoot::volumePath(name).toUtf8()));
    }
    QStringList questions() const { return session.clicks.messages(); }
    // The account counts as a private cloud when its login details carry a server port. For an
    // ordinary account the file is still written, with an empty map, which wipes the port left by
    // an earlier call.
    void privateCloud(bool yes)
    {
        QVariantMap details;
        if (yes)
            details.insert(QStringLiteral("zarnsrvrport"), QStringLiteral("8443"));
        ASSERT_TRUE(platform::PropertyList::write(appFile(ApplicationFile::LoginDetailsFilePath), details));
    }

    // Both counters attach to the view, a member of the base class that is complete by the time
    // these are built. They count from before SetUp(), which is why SetUp() clears this one.
    Emissions ended{&view, &RemoteViewController::listingEnded};
    Emissions rebuilt{&view, &RemoteViewController::treeRebuilt};
};

// Account kind x choice x drives present: titles, file 7, buttons, refusals.
TEST_F(RestoreSources, ChoosingTheSourceFollowsTheDrivesThatArePresent)
{
    struct Case {
        const char *name;
        int choice;
        QStringList listed;
        QStringList present;
        bool drive;          // the tree shows the drive afterwards
        QString title;       // mDestination's title afterwards
        QString file7;       // empty: not written
        bool ejectedAlert;
    };
    const QString root = platform::MountRoot::path();
    // The cases part what is listed from what is mounted. "Gone" is listed without a folder, so it
    // is refused, yet its path is still written to file 7. With both drives attached, Backup is
    // taken although Other is listed first, because file 6 names it.
    const QList<Case> cases = {
        {"drive present", 1, {"Backup"}, {"Backup"}, true, "Local Device: [Backup]", root + "/Backup", false},
        {"preferred drive of file 6", 1, {"Other", "Backup"}, {"Other", "Backup"}, true, "Local Device: [Backup]",
         root + "/Backup", false},
        {"listed but not mounted", 1, {"Gone"}, {}, false, "Online Account", root + "/Gone", true},
        {"nothing attached", 1, {}, {}, false, "Online Account", "", true},
        {"online account", 0, {"Backup"}, {"Backup"}, false, "Online Account", root + "/Backup", false},
        {"names that are no folder name left out", 1, {"a/b", "..", ".DS_Store", "Backup"}, {"Backup"}, true,
         "Local Device: [Backup]", root + "/Backup", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One view serves all the cases, so file 7, the drive mode, the title and the recorded
        // questions are put back first. Otherwise a case that writes nothing would find the path
        // left by the one before.
        QFile::remove(appFile(ApplicationFile::LocalRestoreDestinationDrivePath));
        view.setMIsLocalDiskRestore(false);
        view.setSelectedMenuTitle(QStringLiteral("Online Account"));
        session.clicks.asked.clear();
        backupDrive(QStringLiteral("Backup"));
        // Folders made by earlier cases are still there. In "nothing attached" the Backup folder
        // exists but is not listed, which shows that a folder alone does not make a drive
        // available.
        drives(c.listed, c.present);
        ended.clear();

        view.changeRestoreSet(c.choice);
        // A refused drive brings no drive listing, so waiting for one would fail the case.
        if (c.drive) {
            ASSERT_TRUE(waitForListings(ended, 1));
        }

        EXPECT_EQ(view.mIsLocalDiskRestore(), c.drive);
        EXPECT_EQ(view.mDestinationTitle(), c.title);
        EXPECT_EQ(readText(appFile(ApplicationFile::LocalRestoreDestinationDrivePath)), c.file7);
        EXPECT_EQ(questions().contains(kEjected), c.ejectedAlert) << questions().join('|').toStdString();
        // The choice stays where it was put even when the drive is refused. For "listed but not
        // mounted" this is 1, the radio picture follows it and the drive pop-up stays visible,
        // although the tree still shows the online account.
        EXPECT_EQ(view.restoreType(), quint64(c.choice));
        EXPECT_EQ(view.restoreChoiceImage(c.choice), QStringLiteral("radio_btn_slctd"));
        // With two choices, 0 and 1, subtracting from 1 gives the other one, which must have lost
        // its mark.
        EXPECT_EQ(view.restoreChoiceImage(1 - c.choice), QStringLiteral("folder_icon"));
        EXPECT_EQ(view.selectLocalRestoreDevicePopup()->isHidden(), c.choice == 0);
        // A drive has no sharing and no trash.
        EXPECT_EQ(view.mShareFileBUtton()->isHidden(), c.choice == 1);
        EXPECT_EQ(view.mViewTrashButton()->isHidden(), c.choice == 1);
        EXPECT_FALSE(view.mDeleteFileFromServerButton()->isHidden());
        EXPECT_FALSE(itemsOf(view.selectLocalRestoreDevicePopup()).contains("a/b"));
        EXPECT_FALSE(itemsOf(view.selectLocalRestoreDevicePopup()).contains(".."));
        if (c.drive) {
            // The column header repeats the source's title with two spaces in front. The Version
            // column is dropped for a drive.
            EXPECT_EQ(view.nameColumnHeaderTitle(), QStringLiteral("  Local Device: [Backup]"));
            EXPECT_EQ(view.outlineColumns().contains("Version"), false);
        }
    }
}

// The drive chosen in the source pop-up before the drive choice was ever
// made: the drive list follows what is mounted, so a mounted drive is
// browsed and an unmounted one is told ejected.
TEST_F(RestoreSources, ThePopUpsDriveFollowsTheMountsBeforeAnyDriveChoice)
{
    for (const bool mounted : {true, false}) {
        SCOPED_TRACE(mounted ? "mounted" : "not mounted");
        // The first round leaves the folder behind; removing it makes the drive in the second
        // round truly unmounted rather than just unlisted by present.
        QDir(platform::MountRoot::volumePath(QStringLiteral("Backup"))).removeRecursively();
        session.clicks.asked.clear();
        backupDrive(QStringLiteral("Backup"));
        drives({"Backup"}, mounted ? QStringList{"Backup"} : QStringList{});
        // Back to the online account before the pop-up is filled, so that picking the drive below
        // is a real change of source in both rounds.
        view.changeRestoreSet(0);
        view.addDestinationsToPopupButton();
        ended.clear();
        QComboBox *source = view.mDestination();
        ASSERT_EQ(itemsOf(source), (QStringList{"Online Account", "Local Device: [Backup]"}));
        source->setCurrentIndex(1);
        // Qt sends activated() for a user's pick and not for setCurrentIndex(), so the test sends
        // it by hand. Without it the index would move and the view would not be told.
        emit source->activated(1);
        if (mounted) {
            ASSERT_TRUE(waitForListings(ended, 1));
        }
        EXPECT_EQ(questions().contains(kEjected), !mounted) << questions().join('|').toStdString();
        EXPECT_EQ(view.mIsLocalDiskRestore(), mounted);
        EXPECT_EQ(view.mDestinationTitle(), mounted ? "Local Device: [Backup]" : "Online Account");
        // A refusal met through this pop-up puts everything back, the drive pop-up included. That
        // differs from changeRestoreSet(1), where the drive pop-up stays in view after a refusal.
        EXPECT_EQ(view.selectLocalRestoreDevicePopup()->isHidden(), !mounted);
    }
}

TEST_F(RestoreSources, TheSameSourceTwiceIsAppliedOnceOnAStandardAccount)
{
    backupDrive(QStringLiteral("Backup"));
    drives({"Backup"}, {"Backup"});
    view.changeRestoreSet(1);
    ASSERT_TRUE(waitForListings(ended, 1));
    // Taken after the drive's listing has ended, so any rebuild counted later can come only from
    // applying the same source again.
    const int before = rebuilt.count();
    view.clickedDestMenu();
    EXPECT_EQ(rebuilt.count(), before);
}

// The local backup pane's Restore, and a drive restore met through another
// client, show the drive's tree; the online choice made before is undone.
TEST_F(RestoreSources, ShowRestoreViewBrowsesTheBackupDrive)
{
    backupDrive(QStringLiteral("Backup"));
    drives({"Backup"}, {"Backup"});
    // Fills the source pop-up so that it has a drive entry for showRestoreView() to move to.
    view.addDestinationsToPopupButton();
    ended.clear();
    view.showRestoreView();
    ASSERT_TRUE(waitForListings(ended, 1));
    EXPECT_TRUE(view.mIsLocalDiskRestore());
    EXPECT_EQ(view.mDestinationTitle(), QStringLiteral("Local Device: [Backup]"));
    EXPECT_EQ(view.restoreChoiceImage(1), QStringLiteral("radio_btn_slctd"));
    EXPECT_FALSE(view.selectLocalRestoreDevicePopup()->isHidden());

    view.changeRestoreSet(0);
    // The counter was last cleared before showRestoreView(), so the drive's listing was number 1
    // and the online one is number 2.
    ASSERT_TRUE(waitForListings(ended, 2));
    ASSERT_FALSE(view.mIsLocalDiskRestore());
    // The daemon's older progress of another client's drive restore: the
    // main controller marks the view's drive mode, the view shows the drive.
    ended.clear();
    // Both marks come before the message, as the view reads them when the progress arrives. The
    // tree is still online at this point, so the new title and listing below must come from the
    // message.
    view.setMOtherClient(true);
    view.setMIsLocalDiskRestore(true);
    view.didreceiveProgressMessage({QVariantMap{{"percentage", "5"}}, QStringLiteral("InProgress")});
    ASSERT_TRUE(waitForListings(ended, 1));
    EXPECT_EQ(view.mDestinationTitle(), QStringLiteral("Local Device: [Backup]"));
    EXPECT_EQ(view.restoreChoiceImage(1), QStringLiteral("radio_btn_slctd"));
    EXPECT_TRUE(view.isRestoreRunning());
    view.setIsRestoreRunning(false);
}

TEST_F(RestoreSources, ADriveIsRefusedWhileItsDatabaseIsReindexed)
{
    backupDrive(QStringLiteral("Backup"));
    drives({"Backup"}, {"Backup"});
    // The drive is mounted and listed, so this flag is the one reason left for refusing it.
    session.state().flags.mIsReIndexInProgress = true;
    const int before = rebuilt.count();
    view.changeRestoreSet(1);
    EXPECT_TRUE(questions().contains(kReindexing));
    EXPECT_FALSE(view.mIsLocalDiskRestore());
    // The refusal has to come before the tree is touched. An unchanged count shows that the online
    // tree was not thrown away and built again.
    EXPECT_EQ(rebuilt.count(), before);
    session.state().flags.mIsReIndexInProgress = false;
}

TEST_F(RestoreSources, AnotherDriveDropsThePreviousDrivesCheckedItemsOnly)
{
    backupDrive(QStringLiteral("Backup"));
    // The order fixes the rows of the drive pop-up: Backup is 0 and Other is 1, the index chosen
    // below.
    drives({"Backup", "Other"}, {"Backup", "Other"});
    view.changeRestoreSet(1);
    ASSERT_TRUE(waitForListings(ended, 1));
    const QString setFile = appFile(ApplicationFile::LocalRestoresetPath);
    // One drive to leave, one to enter and one that takes no part. With all three present, a clear
    // that wipes the whole file or the wrong key is noticed.
    const QVariantMap set{{"Backup", QVariantMap{{"Docs", 0}}}, {"Other", QVariantMap{{"Music", 0}}},
                          {"Third", QVariantMap{{"x", 1}}}};
    ASSERT_TRUE(platform::PropertyList::write(setFile, set, platform::PlistFormat::Xml));

    view.selectLocalRestoreDevicePopup()->setCurrentIndex(1);
    // Called directly because moving the index from code does not count as a user's pick in Qt.
    view.clickedLocalRestoreDestMenu();

    const QVariantMap after = platform::PropertyList::read(setFile).toMap();
    // The drive being left loses its entry. The newly chosen one keeps what was checked on it
    // before, and so does the drive that was not involved.
    EXPECT_EQ(after.keys(), (QStringList{"Other", "Third"}));
    EXPECT_EQ(readText(appFile(ApplicationFile::LocalRestoreDestinationDrivePath)), platform::MountRoot::volumePath("Other"));
    EXPECT_EQ(view.mDestinationTitle(), QStringLiteral("Local Device: [Other]"));
}

TEST_F(RestoreSources, TheSourcePopUpOffersADriveToStorageAccountsOnly)
{
    struct Case {
        const char *name;
        bool storage;
        bool privateCloud;
        QStringList items;
    };
    // The offer depends on both flags: a storage account sees the drive unless it is a private
    // cloud, and a legacy account does not see it at all.
    const QList<Case> cases = {
        {"storage", true, false, {"Online Account", "Local Device: [Backup]"}},
        {"private cloud", true, true, {"Online Account"}},
        {"legacy", false, false, {"Online Account"}},
    };
    backupDrive(QStringLiteral("Backup"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        User::sharedUser()->setZarnUser(c.storage);
        privateCloud(c.privateCloud);
        // Each case starts with the drive as the remembered title. Where the pop-up has no such
        // item, the title must fall back to "Online Account" instead of naming a source that
        // cannot be picked.
        view.setSelectedMenuTitle(QStringLiteral("Local Device: [Backup]"));
        view.addDestinationsToPopupButton();
        EXPECT_EQ(itemsOf(view.mDestination()), c.items);
        EXPECT_EQ(view.mDestinationTitle(), c.items.last());
        EXPECT_EQ(view.selectedMenuTitle(), c.items.last());
    }
    privateCloud(false);
    // The user object is shared, so the storage flag is put back for whatever runs next.
    User::sharedUser()->setZarnUser(true);
}

TEST_F(RestoreSources, ResetViewEnablesRestoreUnlessTheAccountIsDisconnected)
{
    // An account counts as disconnected while this file exists, so the second round creates it and
    // the end of the test removes it.
    const QString disconnect = SessionValues::keyPath(QStringLiteral("DisconnectFilePath"), User::sharedUser()->UserName());
    for (const bool disconnected : {false, true}) {
        SCOPED_TRACE(disconnected);
        if (disconnected) {
            ASSERT_TRUE(writeText(disconnect, "1"));
        }
        // Both start as the opposite of what is expected. If a signal did not arrive, the old
        // value would fail the check below.
        bool miniHidden = false;
        bool busy = true;
        // Ends the connections with each round. The lambdas hold references to this round's
        // locals, and as the last one declared the context is destroyed before them.
        QObject context;
        QObject::connect(&view, &RemoteViewController::setRestoreMiniProgressHiddenRequested, &context,
                         [&](bool hidden) { miniHidden = hidden; });
        QObject::connect(&view, &RemoteViewController::setBackupOrDeleteInProgressRequested, &context,
                         [&](bool value) { busy = value; });
        view.setIsRestoreRunning(true);
        view.setIsInteractive(false);
        // A disconnected account's button starts disabled, and the reset must leave it so; a
        // connected account's button must still be enabled afterwards.
        view.mRestoreButton()->setEnabled(!disconnected);

        view.resetView();

        EXPECT_FALSE(view.isRestoreRunning());
        EXPECT_TRUE(view.isInteractive());
        EXPECT_TRUE(miniHidden);
        EXPECT_FALSE(busy);
        EXPECT_EQ(view.mRestoreButton()->isEnabled(), !disconnected);
    }
    QFile::remove(disconnect);
}

TEST_F(RestoreSources, SignOutPutsTheButtonsAndChoiceBack)
{
    backupDrive(QStringLiteral("Backup"));
    drives({"Backup"}, {"Backup"});
    // Starts from the drive, where sharing and trash are hidden, so that each value checked after
    // the sign-out has really changed.
    view.changeRestoreSet(1);
    ASSERT_TRUE(waitForListings(ended, 1));
    ASSERT_EQ(view.radioBtnTag(), 1);
    ASSERT_TRUE(view.mShareFileBUtton()->isHidden());

    // The four calls together make up the sign-out. The first empties the remembered title, and
    // the last puts the visible one back to the online account without filling the remembered one
    // again.
    view.setSelectedMenuTitle(QString());
    view.shouldHideButtons(false);
    view.selectRadioBtnCellWithTag(0);
    view.resetOnlieRestoreUI();

    EXPECT_EQ(view.selectedMenuTitle(), QString());
    EXPECT_FALSE(view.mShareFileBUtton()->isHidden());
    EXPECT_FALSE(view.mViewTrashButton()->isHidden());
    EXPECT_EQ(view.radioBtnTag(), 0);
    EXPECT_EQ(view.restoreChoiceImage(0), QStringLiteral("radio_btn_slctd"));
    EXPECT_EQ(view.mDestinationTitle(), QStringLiteral("Online Account"));
    EXPECT_TRUE(view.selectLocalRestoreDevicePopup()->isHidden());
}

// --- Devices of a deduplicated account

class RestoreDevices : public RestoreSources {
protected:
    void SetUp() override
    {
        // The base lists the root first and the account becomes a deduplicated one afterwards, so
        // these tests begin with a loaded tree and a later change of account kind.
        RestoreSources::SetUp();
        HCUtility::setUserTypeWithDedupState(true);
    }
    void devices(const QList<QStringList> &list)
    {
        // Each entry is an identifier and a nickname. The inner list is wrapped in a QVariant
        // because appending a bare QVariantList would join its two values to the outer list
        // instead of nesting them. A missing nickname becomes an empty string.
        QVariantList array;
        for (const QStringList &entry : list)
            array << QVariant(QVariantList{entry.value(0), entry.value(1)});
        view.deviceController()->onlineDeviceArray = array;
    }
    // Writes the device record by which the view knows this computer. Online devices are matched
    // by the wrapped identifier, those on a drive by the server root, so a test sets whichever one
    // it needs.
    void thisComputer(const QString &bareId, const QString &root = QStringLiteral("rootB"))
    {
        ASSERT_TRUE(DeviceFiles().writeDeviceInfoToUserFile(
            {{"device_id", DeviceIdentifier::wrap(bareId)}, {"server_root", root}}));
    }
    // The index lies beside the local restore folder and not inside it, so the path goes one level
    // up before the name is added.
    QString index() const
    {
        return QFileInfo(TextFormat::standardizedPath(appFile(ApplicationFile::LDBLocalRestoreFolder))).path()
               + QStringLiteral("/dbpaths.xml");
    }
};

TEST_F(RestoreDevices, TheDeviceMenuMarksThisComputerAndChoosesAnEntry)
{
    const QString a = DeviceIdentifier::wrap("dA");
    const QString b = DeviceIdentifier::wrap("dB");
    struct Case {
        const char *name;
        bool record;
        bool fromLogin;
        QString remembered;
        QStringList titles;
        QString chosen;
    };
    // Shows which device wins. After sign-in a remembered device comes before this computer;
    // during sign-in this computer comes first. With neither known, the first entry of the list is
    // taken.
    const QList<Case> cases = {
        {"this computer chosen", true, false, QString(), {"Mac A", "Mac B (This Computer)"}, b},
        {"remembered device wins after sign-in", true, false, a, {"Mac A", "Mac B (This Computer)"}, a},
        {"this computer wins at sign-in", true, true, a, {"Mac A", "Mac B (This Computer)"}, b},
        {"no device record", false, false, QString(), {"Mac A", "Mac B"}, a},
    };
    devices({{a, "Mac A"}, {b, "Mac B"}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A record written by the case before would still mark this computer, and "no device
        // record" would then find one.
        DeviceFiles().removeDeviceInfo();
        if (c.record)
            thisComputer("dB");
        view.deviceController()->isFromLogin = c.fromLogin;
        view.setMRestoreDeviceId(c.remembered);
        view.setNickNameMenu();
        EXPECT_EQ(itemsOf(view.mNickName()), c.titles);
        EXPECT_EQ(view.mRestoreDeviceId(), c.chosen);
        EXPECT_EQ(view.mNickName()->currentIndex(), c.chosen == a ? 0 : 1);
        // The nickname is kept without the " (This Computer)" mark, which belongs to the menu's
        // text alone.
        EXPECT_EQ(view.mRestoreNickName(), c.chosen == a ? "Mac A" : "Mac B");
    }
    view.deviceController()->isFromLogin = false;
}

TEST_F(RestoreDevices, AnEmptyDeviceListChoosesNoDevice)
{
    devices({});
    view.setMRestoreDeviceId(QStringLiteral("stale"));
    view.setNickNameMenu();
    // The menu gets one blank item rather than none, and the remembered identifier is emptied, so
    // no request can go out for a device that is no longer listed.
    EXPECT_EQ(itemsOf(view.mNickName()), QStringList{QString()});
    EXPECT_EQ(view.mRestoreDeviceId(), QString());

    // On a drive the one item names this computer's folder.
    view.setMIsLocalDiskRestore(true);
    view.setNickNameMenu();
    EXPECT_EQ(itemsOf(view.mNickName()), QStringList{QStringLiteral("TestMachine")});
    view.setMIsLocalDiskRestore(false);
}

TEST_F(RestoreDevices, AChangedComputerNameIsAnnouncedToTheSettings)
{
    const QString b = DeviceIdentifier::wrap("dB");
    devices({{b, "Studio"}});
    thisComputer("dB");
    QStringList names;
    QObject context;
    QObject::connect(&view, &RemoteViewController::updateMPCNameInTextFieldRequested, &context,
                     [&](const QString &name) { names << name; });
    // Three states of the settings field: already equal to the nickname, empty, and different. The
    // last alone is a change to announce, so a single "Studio" is expected after three rounds.
    for (const QString &field : {QStringLiteral("Studio"), QString(), QStringLiteral("Old name")}) {
        session.state().setMpcNameFieldTextQuery([field] { return field; });
        view.setNickNameMenu();
    }
    EXPECT_EQ(names, QStringList{"Studio"});
    EXPECT_EQ(session.updatedChannels, QStringList{"Settings"});
    EXPECT_EQ(view.mpcNameUpdateFromWeb(), QStringLiteral("Studio"));
}

TEST_F(RestoreDevices, AnotherDeviceClearsTheRestoreSetAndTheSameKeepsIt)
{
    const QString a = DeviceIdentifier::wrap("dA");
    const QString b = DeviceIdentifier::wrap("dB");
    devices({{a, "Mac A"}, {b, "Mac B"}});
    // Without a device record the first entry, Mac A, is chosen. That makes index 0 the current
    // device and index 1 another one.
    view.setNickNameMenu();
    const QString setFile = appFile(ApplicationFile::RestoresetPath);
    ASSERT_TRUE(platform::PropertyList::write(setFile, QVariantMap{{"Docs", 0}}, platform::PlistFormat::Xml));

    // Picking the current device again must not cost the user the checked items. They are dropped
    // for another device because the saved paths belong to the tree of the old one.
    view.machineIdChanged(0);
    EXPECT_TRUE(QFileInfo::exists(setFile));
    view.machineIdChanged(1);
    EXPECT_FALSE(QFileInfo::exists(setFile));
    EXPECT_EQ(view.mRestoreDeviceId(), b);
    EXPECT_EQ(view.mRestoreNickName(), QStringLiteral("Mac B"));
}

// The drive's index: one entry per element with a nickname, whatever the
// lines; an element over two lines and a server root that is a path give none.
TEST_F(RestoreDevices, TheDrivesDevicesComeFromItsIndex)
{
    view.selectLocalRestoreDevicePopup()->show();
    // The second closing tag makes this ill-formed XML, yet the entries before it must be found.
    // Two elements share the first line and both count. C is split over two lines, "../x" would
    // lead out of the folder and D has no nickname, so these three are left out.
    ASSERT_TRUE(writeText(
        index(),
        "<dbpaths> <dbpathinfo serverroot=\"A\" deviceid=\"a\" dbpath=\"/LDBNEW/A/u.hcenc\" nickname=\"Mac A\" />"
        "<dbpathinfo serverroot=\"/B\" deviceid=\"b\" dbpath=\"/LDBNEW/B/u_Dedup.hcenc\" nickname=\"Mac B\" />\n"
        " <dbpathinfo serverroot=\"C\" deviceid=\"c\"\n dbpath=\"/LDBNEW/C/u.hcenc\" nickname=\"Mac C\" />\n"
        " <dbpathinfo serverroot=\"../x\" deviceid=\"x\" dbpath=\"/LDBNEW/../x/u.hcenc\" nickname=\"X\" />\n"
        " <dbpathinfo serverroot=\"D\" deviceid=\"d\" dbpath=\"/LDBNEW/D/u.hcenc\" />\n"
        " </dbpaths> </dbpaths> "));
    view.getNickName();
    // Each pair is the server root and the nickname. A single leading slash, as in "/B", is
    // accepted and kept.
    const QVariantList expected{QVariant(QVariantList{"A", "Mac A"}), QVariant(QVariantList{"/B", "Mac B"})};
    EXPECT_EQ(view.localDiskDetailArray(), expected);

    view.setMIsLocalDiskRestore(true);
    // On a drive this computer is recognised by its server root: "/B" in the record matches the
    // second entry, and that root also serves as the device's identifier below.
    thisComputer("dB", "/B");
    view.setNickNameMenu();
    EXPECT_EQ(itemsOf(view.mNickName()), (QStringList{"Mac A", "Mac B (This Computer)"}));
    EXPECT_EQ(view.mRestoreDeviceId(), QStringLiteral("/B"));

    QFile::remove(index());
    view.getNickName();
    // A missing index empties the list, so the devices of a drive read earlier do not linger.
    EXPECT_TRUE(view.localDiskDetailArray().isEmpty());
    view.setMIsLocalDiskRestore(false);
}

// --- Guides, help and "More ..."

TEST_F(RestoreSources, MoreRestoresTheChosenOlderVersionOnYes)
{
    QStringList steps;
    QObject context;
    QObject::connect(&view, &RemoteViewController::stepTaken, &context, [&](const QString &step) { steps << step; });
    struct Case {
        const char *name;
        bool tracked;
        QString click;
        QStringList steps;
        int questions;
    };
    // A step is expected only with both a closed menu and a "Yes". The third case has "Yes"
    // scripted, yet nothing may be asked.
    const QList<Case> cases = {
        {"yes", true, "Yes", {"remote.restoreFolderVersion:3"}, 1},
        {"no", true, "No", {}, 1},
        {"before the menu closed", false, "Yes", {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        steps.clear();
        session.clicks.asked.clear();
        session.clicks.script = {c.click};
        // A change of selection counts once the menu has closed, and one closing serves one
        // change: the third case does not repeat the call and is ignored, although the two cases
        // before it made it.
        if (c.tracked)
            view.menuDidEndTracking();
        view.comboBoxSelectionDidChange(0);
        EXPECT_EQ(steps, c.steps);
        // Has to stop the test on a mismatch, since reading the first question of an empty list is
        // not allowed.
        ASSERT_EQ(questions().size(), c.questions);
        if (c.questions) {
            // The first item is titled '4th Most Recent' while the step carries 3.
            EXPECT_TRUE(questions().first().contains("'4th Most Recent'")) << questions().first().toStdString();
        }
        // The selection is dropped whatever the answer, so choosing the same item again is once
        // more a change.
        EXPECT_EQ(view.xtraRestoreOpt()->currentIndex(), -1);
        // The third case leaves its answer unused; clearing the script stops it from answering
        // some later question.
        session.clicks.script.clear();
    }
    // The titles run from the 4th to the 21st: item 17 is number 17 + 4 = 21, which makes 18
    // items.
    EXPECT_EQ(view.xtraRestoreOpt()->count(), 18);
    EXPECT_EQ(view.xtraRestoreOpt()->itemText(17), QStringLiteral("21th Most Recent"));
}

TEST_F(RestoreSources, GuideOffsetsByLanguageAreAppliedOncePerProcess)
{
    // A language without an offset gives no value at all, which is different from an offset of 0:
    // the guides are then left where they are.
    const QList<QPair<QString, std::optional<int>>> table = {
        {"en", 135}, {"fr", 70}, {"de", 40}, {"es", 30}, {"it", std::nullopt}};
    for (const auto &[language, offset] : table)
        EXPECT_EQ(RemoteViewController::guideOffsetForLanguage(language), offset) << language.toStdString();
    const int x = view.mImgView3()->x();
    EXPECT_FALSE(view.layoutGuidesForLanguageOnce(QStringLiteral("it")));
    // English has an offset of 135, yet nothing moves, because the one layout allowed per process
    // is already used up. A second one would push the guides along again.
    EXPECT_FALSE(view.layoutGuidesForLanguageOnce(QStringLiteral("en")));
    EXPECT_EQ(view.mImgView3()->x(), x);
}

TEST_F(RestoreSources, GuidesShowOnceAndHideThemselves)
{
    // Clears the mark that the guide has been shown, so the first call below shows it even if it
    // appeared before.
    view.setRemoteGuideCalledOnce(false);
    view.displayGuide(true);
    EXPECT_TRUE(view.isFirstRunGuideShown());
    EXPECT_TRUE(waitForCondition([&] { return !view.isFirstRunGuideShown(); }));
    // The guide has hidden itself by now, so this checks the mark and not a guide that is still on
    // screen.
    view.displayGuide(true);
    EXPECT_FALSE(view.isFirstRunGuideShown());

    view.displayRefreshGuide(true);
    EXPECT_TRUE(view.isRefreshGuideShown());
    EXPECT_TRUE(waitForCondition([&] { return !view.isRefreshGuideShown(); }));
    // In the snapshot view the refresh guide stays away even when it is asked for.
    view.setIsSnapShotForDedup(true);
    view.displayRefreshGuide(true);
    EXPECT_FALSE(view.isRefreshGuideShown());
    view.setIsSnapShotForDedup(false);

    view.onlineHelp();
    ASSERT_EQ(session.openedPages.size(), 1);
    EXPECT_TRUE(session.openedPages.first().toString().endsWith("/help/Mac/restore.htm"));
}

// --- The tab offscreen (scripts/screenshot-restore keeps the pictures)

namespace {

// Draws the widget at a fixed size, checks that no row is misdrawn and no text is cut, and saves
// the picture. It returns nothing because ASSERT_FALSE leaves the function with a plain return.
void keepPicture(QWidget *shown, const QString &name)
{
    shown->resize(980, 560);
    shown->show();
    // Layouts finish their work through events, so they are settled before the grab; otherwise the
    // picture and the fit checks could show sizes that are still changing.
    WindowFit::settleLayouts(shown);
    const QImage picture = shown->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // The findings are joined and compared with an empty text, so that a failure prints every row
    // it found and not just their number.
    EXPECT_EQ(WindowFit::misdrawnRows(shown).join(QLatin1Char('\n')).toStdString(), "") << name.toStdString();
    EXPECT_EQ(WindowFit::cutTexts(shown).join(QLatin1Char('\n')).toStdString(), "") << name.toStdString();
    // Deleted with all it holds on return. Without the environment variable the picture is thus
    // still written and checked, but not kept.
    QTemporaryDir scratch;
    const QString keep = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    const QString folder = keep.isEmpty() ? scratch.path() : keep;
    QDir().mkpath(folder);
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name)));
}

} // namespace

TEST_F(RestoreDevices, TabRendersOffscreenForEachSource)
{
    // The fixture has just made the account a deduplicated one; the first pictures are of a
    // standard account.
    HCUtility::setUserTypeWithDedupState(false);
    view.setMenuForRemoteView();
    EXPECT_EQ(childNames(), (QStringList{"Documents", "Pictures", "notes.txt"}));
    keepPicture(view.view(), QStringLiteral("restore-tab-online.png"));
    // A listing that fails says why, whole, beside the restore button.
    server.setReply(QStringLiteral("/sc/zarn/browseFolder"), WebServiceStandIn::Reply::withStatus(404));
    view.initializers();
    ASSERT_TRUE(waitForListings(ended, 1));
    ended.clear();
    // Only the start is compared, as the reason after it depends on how the request failed. The
    // picture below then checks that the full line fits.
    EXPECT_TRUE(view.mOutputLabel()->text().startsWith(QStringLiteral("Unable to list the folder. Try again. Reason: ")))
        << view.mOutputLabel()->text().toStdString();
    keepPicture(view.view(), QStringLiteral("restore-tab-online-listing-failed.png"));

    backupDrive(QStringLiteral("Backup"));
    drives({"Backup"}, {"Backup"});
    view.changeRestoreSet(1);
    ASSERT_TRUE(waitForListings(ended, 1));
    keepPicture(view.view(), QStringLiteral("restore-tab-drive.png"));
    view.changeRestoreSet(0);
    // This listing is answered with the 404 set above, which is still in force. A failed listing
    // ends too, so the count reaches 2: the drive's and this one.
    ASSERT_TRUE(waitForListings(ended, 2));

    HCUtility::setUserTypeWithDedupState(true);
    devices({{DeviceIdentifier::wrap("dA"), "Studio"}, {DeviceIdentifier::wrap("dB"), "Laptop"}});
    // Laptop is this computer, so its menu title carries the longer marked text that the picture
    // has to fit.
    thisComputer("dB");
    view.restoreInitialise();
    view.setNickNameMenu();
    EXPECT_FALSE(view.mNickName()->isHidden());
    keepPicture(view.view(), QStringLiteral("restore-tab-devices.png"));

    HCUtility::setUserTypeWithDedupState(false);
    // A legacy account is neither deduplicated nor a storage account, so both flags are off for
    // the last picture. The second is put back at the end because the user object is shared.
    User::sharedUser()->setZarnUser(false);
    view.restoreInitialise();
    view.setMenuForRemoteView();
    keepPicture(view.view(), QStringLiteral("restore-tab-legacy.png"));
    User::sharedUser()->setZarnUser(true);
}

// --- Drag-out and folder sizes

TEST_F(RestoreSources, DroppedItemsAreRefusedForThePlaceholderAndAnUnwritableFolder)
{
    TreeViewController *tree = view.treeViewController();
    ASSERT_TRUE(tree);
    const TreeViewNodePtr placeholder = tree->mDummyNode();
    const QList<TreeViewNodePtr> rows{std::make_shared<TreeViewNode>(QStringLiteral("Docs"), nullptr, 0, true,
                                                                     QStringLiteral("0"), QStringLiteral("1"), QVariant())};

    session.requestedDelays.clear();
    // One placeholder refuses the whole drop, the real item next to it included. Nothing is asked,
    // which the exact list of questions below confirms.
    EXPECT_TRUE(view.restoreDroppedItems({rows.first(), placeholder}, env.root()).isEmpty());
    EXPECT_FALSE(session.requestedDelays.contains(5000));

    // Replaces the real check of the folder, so the outcome does not depend on the rights of the
    // user who runs the test.
    view.setWritabilityTest([](const QString &) { return false; });
    EXPECT_TRUE(view.restoreDroppedItems({rows.first()}, env.root()).isEmpty());
    EXPECT_EQ(questions(), QStringList{"The destination folder selected does not have write permission"});
    EXPECT_EQ(session.titles, QStringList{"Permission denied!"});
    EXPECT_FALSE(session.requestedDelays.contains(5000));

    view.setWritabilityTest([](const QString &) { return true; });
    EXPECT_EQ(view.restoreDroppedItems({rows.first()}, env.root()), QStringList{rows.first()->fullPath()});
    // A delay of 5000 ms is requested once the drop is accepted. Its absence after both refusals
    // shows that they stopped before that step.
    EXPECT_TRUE(session.requestedDelays.contains(5000));
}

TEST_F(RestoreSources, FolderSizeRequestsCountTheirIndexesUntilTheLastEnds)
{
    view.getFolderSize(QStringLiteral("Docs"));
    view.getFolderSize(QStringLiteral("Music"));
    // The index grows with each request and is not reset when just one of them ends; both numbers
    // go back to 0 after the last.
    EXPECT_EQ(view.foldersizeIndex(), 2);
    EXPECT_EQ(view.getFolderSizeCallCount(), 2);
    ASSERT_TRUE(waitForCondition([&] { return view.getFolderSizeCallCount() == 0; }));
    EXPECT_EQ(view.foldersizeIndex(), 0);

    // A failure's line goes again after 5 s.
    view.FolderSizeCalculationDidFailWithError(QStringLiteral("no answer"), nullptr);
    EXPECT_EQ(view.mOutputLabel()->text(), QStringLiteral("Unable to fetch folder size. Try later."));
    EXPECT_TRUE(waitForCondition([&] { return view.mOutputLabel()->text().isEmpty(); }));

    // A result tells the size, or signs a cancelled account out without a word.
    session.clicks.asked.clear();
    int signOuts = 0;
    QObject context;
    QObject::connect(&view, &RemoteViewController::performLogOutOnAccountCancelRequested, &context, [&] { ++signOuts; });
    // The negative size is a status and not a size: it leads to the sign-out and must not be shown
    // as a result.
    view.FolderSizeCalculationDidFinishSuccessfullyWithOutput(nullptr, {{"fileSize", -3}});
    EXPECT_EQ(signOuts, 1);
    EXPECT_TRUE(questions().isEmpty());
    view.FolderSizeCalculationDidFinishSuccessfullyWithOutput(nullptr, {{"fileSize", 1234567}, {"FileCount", 42}});
    ASSERT_EQ(questions().size(), 1);
    // The text before the count holds the formatted size, so the check is limited to the ending.
    EXPECT_TRUE(questions().first().endsWith("\nFile Count: 42"));
}

TEST_F(RestoreSources, FolderSizeIsRefusedForAnEjectedDrive)
{
    // Drive mode is switched on without any drive attached, which is how an ejected one looks to
    // the view.
    view.setMIsLocalDiskRestore(true);
    view.getFolderSize(QStringLiteral("Docs"));
    EXPECT_EQ(questions(), QStringList{kEjected});
    // Refused before anything is counted. A count raised here would not come down again, as no
    // request was sent that could end.
    EXPECT_EQ(view.getFolderSizeCallCount(), 0);
    view.setMIsLocalDiskRestore(false);
}

// A failed adopt or link: a wrong key signs a default-key account out to a
// fresh sign-in window (its fields reset unless a sign-in is remembered) and
// asks a private-key account for its key again; any other failure signs out.
TEST_F(RestoreSources, AFailedAdoptOrLinkEndsByTheKindOfKey)
{
    struct Case {
        const char *name;
        QString error;
        QString encryption;
        bool remembered;
        QStringList steps;
    };
    const QString keyFailure = QStringLiteral("ovzarn error: Encryption verification failed");
    // The kind of key matters only for a key failure. The last case has a private key too, but its
    // error is a different one, so it ends in a plain disconnect.
    const QList<Case> cases = {
        {"default key", keyFailure, "DEFAULT", false, {"disconnect", "floating window", "reset fields"}},
        {"default key, sign-in remembered", keyFailure, "DEFAULT", true, {"disconnect", "floating window"}},
        {"private key", keyFailure, "PRIVATE", false, {"views off", "key entry"}},
        {"another failure", "failed to get the device information", "PRIVATE", false, {"disconnect"}},
    };
    QStringList steps;
    // Declared after the list of steps and so destroyed before it, which ends the connections
    // while the list they write to still exists.
    QObject context;
    QObject::connect(&view, &RemoteViewController::disconnectAccountRequested, &context, [&] { steps << "disconnect"; });
    QObject::connect(&view, &RemoteViewController::displayFloatingWindowRequested, &context,
                     [&] { steps << "floating window"; });
    QObject::connect(&view, &RemoteViewController::resetUserNameAndPasswordFieldRequested, &context,
                     [&] { steps << "reset fields"; });
    QObject::connect(&view, &RemoteViewController::setEnableViewsRequested, &context,
                     [&](bool enable) { steps << (enable ? "views on" : "views off"); });
    QObject::connect(&view, &RemoteViewController::showEncryptionKeyEntryRequested, &context,
                     [&](const QString &) { steps << "key entry"; });
    const QString remembered = appFile(ApplicationFile::LastUserLoginDetailsFilePath);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        steps.clear();
        // The flag stays set once a key failure has raised it, so it is lowered for each case;
        // otherwise "another failure" would inherit it from the private-key case.
        session.state().flags.isEncyptionVerificationFailed = false;
        session.state().setEncryptionTypeQuery([&c] { return c.encryption; });
        QFile::remove(remembered);
        if (c.remembered) {
            // The existence of the file is enough to count as a remembered sign-in; this content
            // holds no login details at all.
            ASSERT_TRUE(writeText(remembered, "<plist/>"));
        }
        view.postActionOnAdoptOrLinkCreateFailure(c.error);
        // Compares the order as well as the steps: the account is disconnected before the sign-in
        // window appears, and the fields are reset after that.
        EXPECT_EQ(steps, c.steps);
        // The flag marks an account that is waiting for its key. A default-key account is signed
        // out instead, so the flag stays down although the error was the same.
        EXPECT_EQ(session.state().flags.isEncyptionVerificationFailed, c.steps.contains("key entry"));
    }
    QFile::remove(remembered);
}
