/*
 * Runs the main controller with real feature view controllers and checks where its requests end
 * up: enabling, searching, showing the trash, following mounted drives, releasing database
 * managers and building the backup path. What the controller does depends on the account kind, the
 * restore device and the destination drive, so tests set these first and then make the call. Part
 * of that state is shared by the whole process and has to be put back afterwards.
 */
#include "ShellTestSupport.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "storage/sqlcipher/LocalOrvaneDBManager.h"
#include "storage/sqlcipher/OrvaneDBManager.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QPointer>

namespace {

// The members' order matters: the environment exists before the controller and outlives it, and
// the recorder, which is built on the controller, is destroyed before it.
class ViewSwitchingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller.setSearchViewController(new SearchViewController);
        controller.setTrashViewController(new TrashViewController);
        controller.setDedupTrashViewController(new TrashDeduplicationViewController);
        controller.setMDedupBackupContainerViewController(new DedupBackupContainerViewController);
        controller.setMNetworkDriveBackupSetViewController(new NetworkDriveBackupSetViewController);
        // These restore choices are what the search and trash tests later expect to find copied
        // into the views they open.
        controller.mRemoteViewController()->setMRestoreDeviceId("device-7");
        controller.mRemoteViewController()->setMRestoreNickName("Laptop");
        controller.mRemoteViewController()->setIsSnapShotForDedup(true);
    }
    void TearDown() override
    {
        // Both settings live outside the controller and would otherwise carry over into the next
        // test.
        HCUtility::setUserTypeWithDedupState(false);
        User::sharedUser()->setIsNewDBZarnUser(false);
    }

    TestEnvironment env;
    OVMainController controller;
    RecordingSurroundings recorded{controller};
};

} // namespace

TEST_F(ViewSwitchingTest, EnablingReachesEveryFeatureView)
{
    // Going through both values means that a view which ignores the call fails in one of the
    // passes, whatever state it starts in.
    for (bool enable : {false, true}) {
        controller.setEnableViews(enable);
        EXPECT_EQ(controller.tabViewController()->controlsStatus(), enable);
        EXPECT_EQ(controller.mBackupViewController()->controlsStatus(), enable);
        EXPECT_EQ(controller.mLocalBackupViewController()->controlsStatus(), enable);
        EXPECT_EQ(controller.mDedupBackupContainerViewController()->controlsStatus(), enable);
        EXPECT_EQ(controller.mNetworkDriveBackupSetViewController()->controlsStatus(), enable);
    }
}

TEST_F(ViewSwitchingTest, OnlineSearchOfADeduplicatedAccountTakesTheRestoreDevice)
{
    HCUtility::setUserTypeWithDedupState(true);
    controller.displaySearchViewWithRoot("/Documents", "/");
    SearchViewController *search = controller.searchViewController();
    EXPECT_FALSE(search->isLocalSearch());
    EXPECT_TRUE(search->mIsGlobalSearch());
    EXPECT_FALSE(search->contextualMenuLocalSearchFlag());
    EXPECT_EQ(search->mRestoreDeviceIdValue(), "device-7");
    EXPECT_EQ(search->mRestoreNickNameValue(), "Laptop");
    EXPECT_TRUE(search->isSnapShot());
    EXPECT_EQ(search->searchedPath(), "/Documents");
    EXPECT_EQ(search->searchedRoot(), "/");
}

// The drive searched is the one restored from; the backup destination may be
// gone meanwhile.
TEST_F(ViewSwitchingTest, LocalSearchOnAMountedDriveSearchesIt)
{
    QDir().mkpath(env.mountRoot() + "/Restore Drive");
    // No folder is made for this destination under the mount root, so only the restore drive can
    // be found there.
    OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged("Backup Drive", nullptr);
    QComboBox *sources = controller.mRemoteViewController()->selectLocalRestoreDevicePopup();
    sources->addItem("Restore Drive");
    sources->setCurrentIndex(sources->count() - 1);
    // The call below is given just a path and a root. That the search is local, and on which
    // drive, has to come from state set beforehand: this placeholder text and the drive chosen in
    // the popup.
    controller.tabViewController()->setMLocalizablePlaceHolder(HCLocalizedString("Search your local disk"));
    controller.displaySearchViewWithRoot("/", "/");
    EXPECT_TRUE(controller.searchViewController()->isLocalSearch());
    EXPECT_TRUE(controller.searchViewController()->contextualMenuLocalSearchFlag());
    EXPECT_EQ(controller.searchViewController()->searchedPath(), "/");
}

// A drive mounted or unmounted while the application runs is offered, or no
// longer offered, for restores as for backups.
TEST_F(ViewSwitchingTest, TheRestoreDrivesFollowMountsAndUnmounts)
{
    for (const char *name : {"/Drive A", "/Drive C"})
        QDir().mkpath(env.mountRoot() + name);
    LocalBackupViewController *local = controller.mLocalBackupViewController();
    QComboBox *drives = controller.mRemoteViewController()->selectLocalRestoreDevicePopup();
    local->updateVolumes(true, {{"NSDevicePath", env.mountRoot() + "/Drive A"}});
    local->updateVolumes(true, {{"NSDevicePath", env.mountRoot() + "/Drive C"}});
    EXPECT_GE(drives->findText("Drive C"), 0);
    // The folder goes before the notice is sent, so that the notice and the contents of the mount
    // root agree.
    QDir(env.mountRoot() + "/Drive C").removeRecursively();
    local->updateVolumes(false, {{"NSDevicePath", env.mountRoot() + "/Drive C"}});
    EXPECT_LT(drives->findText("Drive C"), 0);
    // Drive A must survive the update, which a list that was simply emptied would not show.
    EXPECT_GE(drives->findText("Drive A"), 0);
}

TEST_F(ViewSwitchingTest, TrashViewFollowsTheAccountKind)
{
    struct Case {
        bool dedup;
        bool newDatabase;
        bool dedupTrash;
        const char *deviceId;
    };
    // The new database decides first. With it the deduplicated trash is shown and keeps its own
    // device, even when the account is deduplicated too; with deduplication alone the restore
    // view's device-7 replaces "kept". The first row's device is not compared, as that view is not
    // shown.
    for (const Case &c : {Case{false, false, false, ""}, Case{true, false, true, "device-7"},
                          Case{false, true, true, "kept"}, Case{true, true, true, "kept"}}) {
        SCOPED_TRACE(QStringLiteral("dedup %1 new database %2").arg(c.dedup).arg(c.newDatabase).toStdString());
        HCUtility::setUserTypeWithDedupState(c.dedup);
        User::sharedUser()->setIsNewDBZarnUser(c.newDatabase);
        // New controllers for each case keep the shown state and searched path of the previous one
        // from counting.
        auto *dedupTrash = new TrashDeduplicationViewController;
        dedupTrash->setMRestoreDeviceId("kept");
        controller.setDedupTrashViewController(dedupTrash);
        auto *trash = new TrashViewController;
        controller.setTrashViewController(trash);
        controller.displayTrashViewWithRoot("/a", "/");
        EXPECT_EQ(dedupTrash->isShown(), c.dedupTrash);
        EXPECT_EQ(trash->searchedPath(), c.dedupTrash ? QString() : QStringLiteral("/a"));
        if (c.dedupTrash) {
            EXPECT_EQ(dedupTrash->mRestoreDeviceIdValue(), c.deviceId);
        }
    }
}

TEST_F(ViewSwitchingTest, StoppedDatabaseManagersAreReleased)
{
    auto *listing = new OrvaneDBManager;
    auto *local = new LocalOrvaneDBManager;
    controller.setDBManager(listing);
    controller.setLocalDBManager(local);
    QPointer<OrvaneDBManager> listingAlive(listing);
    // Neither null nor an unrelated sender may release the manager; only the manager that is held
    // does.
    controller.didDBOperationStoped(nullptr);
    controller.didDBOperationStoped(&controller);
    EXPECT_EQ(controller.dbManager(), listing);
    controller.didDBOperationStoped(listing);
    EXPECT_EQ(controller.dbManager(), nullptr);
    // Deferred deletions wait for an event loop, and none runs here, so they are delivered by
    // hand. The QPointer turns null once the object is really gone; the raw pointer must not be
    // used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(listingAlive.isNull());
    controller.didLocalDBOperationStoped(local);
    EXPECT_EQ(controller.localDBManager(), nullptr);
}

TEST_F(ViewSwitchingTest, BackupPathIsTheAccountFolderOnTheDestinationDrive)
{
    User::sharedUser()->setUserName("alice");
    OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged("Backup Drive", nullptr);
    // No separator stands between the application's name and "Local": the folder is the two
    // joined, with the user's folder inside it.
    EXPECT_EQ(controller.currentBackupPath(),
              env.mountRoot() + "/Backup Drive/" + HCLocalizedString("ApplicationName") + "Local/alice");
    // The user is shared and TearDown does not reset the name, so it is cleared here.
    User::sharedUser()->setUserName(QString());
}
