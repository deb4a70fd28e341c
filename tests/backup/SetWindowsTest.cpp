#include "SetEditingTestSupport.h"
#include "foundation/system/HCUtilityProcesses.h"

#include "MountTableFixture.h"
#include "SavedMainWindowFrame.h"

#include "backup/BackupSetWindow.h"
#include "backupset/FileSystemController.h"
#include "backupset/NetworkSystemController.h"
#include "foundation/widgets/HCUtilityStyling.h"
#include "platform/StartupVolume.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QVariantList list(const QStringList &items)
{
    QVariantList values;
    for (const QString &item : items)
        values.append(item);
    return values;
}

} // namespace

class SetWindowsTest : public SetEditingTest {
protected:
    // The tab with its own trees, as the main controller loads them.
    void SetUp() override
    {
        SetEditingTest::SetUp();
        windows = editing;
        windows->loadTreeControllers();
        windows->fileSystemController()->setRetryDelayMs(0);
        windows->networkSystemController()->setRetryDelayMs(0);
        // The tab's own pane lays out in the shell's container.
        windows->setDedupContainerView(container);
        windows->setMBackupSetFilePath(applicationFile(ApplicationFile::BackupsetPath));
        QDir().mkpath(QFileInfo(applicationFile(ApplicationFile::BackupsetPath)).absolutePath());
    }
    void saveSet(const QStringList &paths)
    {
        ASSERT_TRUE(platform::PropertyList::write(applicationFile(ApplicationFile::BackupsetPath), list(paths)));
    }
    QStringList savedSet() const
    {
        QStringList paths;
        for (const QVariant &item : platform::PropertyList::readArray(applicationFile(ApplicationFile::BackupsetPath)))
            paths.append(item.toString());
        return paths;
    }
    // The types of the messages the daemon received, in order.
    QStringList daemonTypes()
    {
        bool arrived = false;
        lastReceived = daemon.settledMessages([this](const QVariantMap &marker) { main.sendDataTag(marker, 0); }, &arrived);
        EXPECT_TRUE(arrived);
        QStringList types;
        for (const QVariantMap &message : lastReceived)
            types.append(message.value("type").toString());
        return types;
    }
    // The user's ticks in a tree, as its window shows them.
    static void tick(BackupSetFileController *tree, const QStringList &paths)
    {
        SavedPathSet set;
        for (const QString &path : paths)
            set.insert(platform::StartupVolume::treePath(path));
        tree->mController().setMBackupSet(set);
    }
    static QSet<QString> ticked(BackupSetFileController *tree) { return tree->mController().getMaskedBackupSet(); }
    // Save, and the tree's write on the account files' worker: the window
    // closes, or offers Save again when the write failed.
    static void clickSave(BackupSetWindow *window)
    {
        window->SaveButton()->click();
        EXPECT_TRUE(waitForCondition([window] { return !window->isVisible() || window->SaveButton()->isEnabled(); }));
    }
    // The running-jobs file the busy queries read: the account's online
    // backup of the console user, or none.
    void writeRunningOnlineBackup(bool runs)
    {
        const QString jobsPath = env.keys().value("CurrentJobs").toString();
        QDir().mkpath(QFileInfo(jobsPath).absolutePath());
        QVariantList jobs;
        if (runs)
            jobs.append(QVariantMap{{"operationType", 0}, {"operationDetailedType", 0}, {"operationStartType", 0},
                                    {"profileName", HCUtility::currentConsoleUserName()}});
        ASSERT_TRUE(platform::PropertyList::write(jobsPath, QVariantMap{{User::sharedUser()->UserName(), jobs}}));
    }

    // The two set windows: how each opens, the window, its tree and the file
    // that tree saves.
    struct SetWindowCase {
        const char *name;
        std::function<void()> open;
        std::function<BackupSetWindow *()> window;
        BackupSetFileController *tree;
        int setFile;
    };
    QList<SetWindowCase> setWindowCases()
    {
        return {
            {"online set", [this] { windows->changeBackupset(); }, [this] { return windows->backupsetWindow(); },
             windows->fileSystemController(), ApplicationFile::BackupsetPath},
            {"network-drive set", [this] { windows->changeBackupSetMappedDrive(); },
             [this] { return windows->networksetWindow(); }, windows->networkSystemController(),
             ApplicationFile::networkDriveBackupSetPath},
        };
    }

    BackupViewController *windows = nullptr;
    QList<QVariantMap> lastReceived;
};

namespace {

struct SaveCase {
    const char *name;
    bool dedup = true;
    QStringList saved;
    QStringList selection;
    bool sizeList = true;
    bool backupRuns = false;
    QStringList clicks = {};
    QStringList sent;
    QStringList setAfter;
    QString enumerationType = {};
};

} // namespace

// Save of the online set window: what the daemon hears, whether the set is
// written, and the restart question of a running backup.
TEST_F(SetWindowsTest, SaveTellsTheDaemonWhatTheSelectionChanged)
{
    const QStringList a{"/Users/alice/a"};
    const QStringList ab{"/Users/alice/a", "/Users/alice/b"};
    const QList<SaveCase> cases{
        {.name = "unchanged", .saved = a, .selection = a, .sent = {"BackupSetChanged", "RemoteManage"}, .setAfter = a},
        {.name = "changed", .saved = a, .selection = ab, .sent = {"BackupSetChanged", "RemoteManage", "Enumeration"},
         .setAfter = ab, .enumerationType = "NormalEnumeration"},
        {.name = "changed without a size list", .saved = a, .selection = ab, .sizeList = false,
         .sent = {"RemoteManage", "Enumeration"}, .setAfter = ab, .enumerationType = "NormalEnumeration"},
        {.name = "not deduplicated", .dedup = false, .saved = a, .selection = ab,
         .sent = {"BackupSetChanged", "RemoteManage"}, .setAfter = ab},
        {.name = "changed during a backup, restart", .saved = a, .selection = ab, .backupRuns = true, .clicks = {"Yes"},
         .sent = {"BackupSetChanged", "RemoteManage", "Enumeration"}, .setAfter = ab,
         .enumerationType = "EnumerationNow"},
        {.name = "changed during a backup, no restart", .saved = a, .selection = ab, .backupRuns = true,
         .clicks = {"No"}, .sent = {}, .setAfter = a},
    };
    for (const SaveCase &c : cases) {
        SCOPED_TRACE(c.name);
        setDedupAccount(c.dedup);
        saveSet(c.saved);
        const int sizeFile = c.dedup ? ApplicationFile::DedupBackupsetSize : ApplicationFile::BackupsetSizePath;
        removeApplicationFile(ApplicationFile::DedupBackupsetSize);
        removeApplicationFile(ApplicationFile::BackupsetSizePath);
        // The tree writes its size list with the set; a folder in its place
        // leaves none to read.
        QDir(applicationFile(sizeFile)).removeRecursively();
        if (!c.sizeList)
            QDir().mkpath(applicationFile(sizeFile));
        writeRunningOnlineBackup(c.backupRuns);
        questions.clear();
        clicks.script = c.clicks;
        windows->changeBackupset();
        ASSERT_TRUE(windows->backupsetWindow()->isVisible());
        // The window opens on the saved set; the user ticks the selection.
        EXPECT_EQ(ticked(windows->fileSystemController()), QSet<QString>(c.saved.cbegin(), c.saved.cend()));
        tick(windows->fileSystemController(), c.selection);
        clickSave(windows->backupsetWindow());
        EXPECT_FALSE(windows->backupsetWindow()->isVisible());
        EXPECT_EQ(questions.size(), c.clicks.size());
        EXPECT_EQ(daemonTypes(), c.sent);
        QList<QVariantMap> enumerations;
        for (const QVariantMap &message : lastReceived) {
            if (message.value("type") == "Enumeration")
                enumerations.append(message);
        }
        EXPECT_EQ(savedSet(), c.setAfter);
        if (!c.enumerationType.isEmpty()) {
            ASSERT_EQ(enumerations.size(), 1);
            EXPECT_EQ(enumerations.first().value("data").toMap().value("type"), c.enumerationType);
        }
        EXPECT_TRUE(windows->backupSetFiles().isEmpty());
        QDir(applicationFile(sizeFile)).removeRecursively();
    }
    writeRunningOnlineBackup(false);
}

// A set saved empty stops the last-minute countdown before the daemon is
// asked to enumerate it.
TEST_F(SetWindowsTest, SetSavedEmptyStopsTheCountdownFirst)
{
    setDedupAccount(true);
    saveSet({"/Users/alice/a"});
    writeApplicationFile(ApplicationFile::DedupBackupsetSize, QVariantMap{});
    windows->backupTimer()->setIntervalMs(24 * 3600 * 1000);
    windows->updateTimerDetails(QVariantMap{{"timerCount", 1}});
    ASSERT_TRUE(windows->backupTimer()->isRunning());
    windows->changeBackupset();
    tick(windows->fileSystemController(), {});
    windows->saveChanges();
    EXPECT_TRUE(waitForCondition([this] { return !windows->backupsetWindow()->isVisible(); }));
    EXPECT_TRUE(savedSet().isEmpty());
    EXPECT_FALSE(windows->backupTimer()->isRunning());
    EXPECT_EQ(shown(tabLabel()), "");
    EXPECT_TRUE(daemonTypes().contains("Enumeration"));
}

// A set that cannot be written: both windows stay open with the user's
// ticks, say so, and nothing reaches the daemon.
TEST_F(SetWindowsTest, SaveThatCannotWriteKeepsTheWindowAndSendsNothing)
{
    setDedupAccount(true);
    saveSet({"/Users/alice/a"});
    writeApplicationFile(ApplicationFile::DedupBackupsetSize, QVariantMap{});
    for (const SetWindowCase &c : setWindowCases()) {
        SCOPED_TRACE(c.name);
        const bool online = c.setFile == ApplicationFile::BackupsetPath;
        // A folder where the tree's set file goes: its write fails.
        const QString setFile = applicationFile(c.setFile);
        QFile::remove(setFile);
        ASSERT_TRUE(QDir().mkpath(setFile));
        c.open();
        BackupSetWindow *window = c.window();
        tick(c.tree, {"/Users/alice/b"});
        clickSave(window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->SaveButton()->isEnabled());
        EXPECT_FALSE(window->pleaseWait()->text().isEmpty());
        // The tree was not read again: the user's ticks stay.
        EXPECT_EQ(ticked(c.tree), QSet<QString>{"/Users/alice/b"});
        EXPECT_FALSE(windows->isSaveChanges());
        EXPECT_EQ(daemonTypes(), QStringList());
        // Nothing replaced the set file; the online set is as saved.
        if (online) {
            EXPECT_TRUE(QFileInfo(setFile).isDir());
        } else {
            EXPECT_EQ(savedSet(), QStringList{"/Users/alice/a"});
        }
        window->CancelButton()->click();
        EXPECT_FALSE(window->isVisible());
        ASSERT_TRUE(QDir(setFile).removeRecursively());
        if (online)
            saveSet({"/Users/alice/a"});
    }
}

// Cancel drops the unsaved ticks by reloading the tree, and the tables read
// their files again.
TEST_F(SetWindowsTest, CancelReloadsTheTreeAndClosesTheWindow)
{
    saveSet({"/Users/alice/a"});
    windows->changeBackupset();
    tick(windows->fileSystemController(), {"/Users/alice/a", "/Users/alice/b"});
    // Without expand flags the container writes them when it lays its
    // panes out again.
    const QString expandFlags = applicationFile(ApplicationFile::ExpendCollapse);
    QCoreApplication::processEvents();
    QFile::remove(expandFlags);
    windows->backupsetWindow()->pleaseWait()->setText("Please wait...");
    EXPECT_TRUE(tableReadsSetFile([&] { windows->backupsetWindow()->CancelButton()->click(); }));
    // The tree shows the set file again (the table step emptied it): the
    // unsaved ticks are gone.
    EXPECT_TRUE(ticked(windows->fileSystemController()).isEmpty());
    EXPECT_FALSE(windows->backupsetWindow()->isVisible());
    EXPECT_EQ(windows->backupsetWindow()->pleaseWait()->text(), "");
    EXPECT_TRUE(waitForCondition([&] { return QFileInfo::exists(expandFlags); }));
    EXPECT_EQ(daemonTypes(), QStringList());
}

// The network-drive Save: only a change of the drives' paths is announced;
// sizes that move with the volumes' used bytes are not a change. Opening
// the window has the tree write the list for the saved set; the user then
// ticks the drives.
TEST_F(SetWindowsTest, NetworkDriveSaveAnnouncesOnlyAChangedSet)
{
    setDedupAccount(true);
    MountTableFixture mounts(env.root() + "/mounts");
    const QString drive = env.mountRoot() + "/Share";
    const QString usb = env.mountRoot() + "/USB";
    mounts.addNetwork(drive, "cifs", "//nas/share");
    mounts.addNetwork(usb, "nfs", "nas:/usb");
    mounts.install();
    const QString sizeList = applicationFile(ApplicationFile::networkDriveSizePath);
    const struct {
        const char *name;
        QStringList saved;
        QVariantMap listAtSave;
        QStringList ticks;
        bool written = true;
        QStringList sent;
    } cases[] = {
        {"unchanged", {drive}, {}, {drive}, true, {"RemoteManage"}},
        {"used bytes changed", {drive}, {{drive, "1"}}, {drive}, true, {"RemoteManage"}},
        {"drive added", {drive}, {}, {drive, usb}, true, {"BackupSetChanged", "RemoteManage"}},
        {"first drive", {}, {}, {drive}, true, {"BackupSetChanged", "RemoteManage"}},
        {"no list after", {}, {}, {drive}, false, {"RemoteManage"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(sizeList).removeRecursively();
        QFile::remove(sizeList);
        // A folder in its place: no list can be written or read.
        if (!c.written) {
            ASSERT_TRUE(QDir().mkpath(sizeList));
        }
        writeApplicationFile(ApplicationFile::networkDriveBackupSetPath, list(c.saved));
        windows->changeBackupSetMappedDrive();
        ASSERT_TRUE(windows->session()->files().flush(kEventWaitMs));
        if (!c.listAtSave.isEmpty())
            writeApplicationFile(ApplicationFile::networkDriveSizePath, c.listAtSave);
        tick(windows->networkSystemController(), c.ticks);
        clickSave(windows->networksetWindow());
        EXPECT_FALSE(windows->networksetWindow()->isVisible());
        EXPECT_EQ(daemonTypes(), c.sent);
        if (c.written) {
            const QVariantMap after = platform::PropertyList::readDictionary(sizeList);
            EXPECT_EQ(QStringList(after.keys()), c.ticks);
            if (!c.listAtSave.isEmpty()) {
                EXPECT_NE(after, c.listAtSave);
            }
        }
        EXPECT_TRUE(windows->isDismissSaveChangesPending());
        // The next Change runs the pending one at once.
        windows->changeBackupSetMappedDrive();
        EXPECT_FALSE(windows->isDismissSaveChangesPending());
        windows->networksetWindow()->close();
    }
    QDir(sizeList).removeRecursively();
}

// The network-drive Save's delayed dismissal runs by itself: the notice
// goes and Save is enabled again.
TEST_F(SetWindowsTest, NetworkDriveSaveDismissesTheNoticeWhenItsDelayEnds)
{
    setDedupAccount(true);
    windows->changeBackupSetMappedDrive();
    BackupSetWindow *window = windows->networksetWindow();
    window->SaveButton()->click();
    ASSERT_TRUE(waitForCondition([this] { return windows->isDismissSaveChangesPending(); }));
    EXPECT_FALSE(window->SaveButton()->isEnabled());
    main.tabViewController()->setSaveChangesBoxHidden(false);
    EXPECT_TRUE(waitForCondition([this] { return main.tabViewController()->mSaveChangesNotifyBox()->isHidden(); }));
    EXPECT_TRUE(window->SaveButton()->isEnabled());
}

// Change of the network-drive set while its backup runs only says so.
TEST_F(SetWindowsTest, NetworkDriveChangeDuringItsBackupOnlyAlerts)
{
    setDedupAccount(true);
    writeApplicationFile(ApplicationFile::networkDriveBackupSetPath, QVariantList{});
    tick(windows->networkSystemController(), {"/Volumes/Share"});
    windows->setIsNetworkDriveBackupRunning(true);
    windows->changeBackupSetMappedDrive();
    EXPECT_FALSE(windows->networksetWindow()->isVisible());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.first().message.startsWith("Network and External drive backup is in progress."));
    EXPECT_EQ(questions.first().buttons, QStringList{"OK"});
    // The tree was not read again from its (empty) set file.
    EXPECT_EQ(ticked(windows->networkSystemController()), QSet<QString>{"/Volumes/Share"});
}

// Expand keeps the other flags of the shared file and sets "IsExpanded".
TEST_F(SetWindowsTest, ExpandWritesTheExpandFlag)
{
    writeApplicationFile(ApplicationFile::ExpendCollapse,
                         QVariantMap{{"IsExpanded", "NO"}, {"IsMappedDriveSelectedForBackup", "YES"}});
    windows->expandCollapseBtn();
    EXPECT_EQ(platform::PropertyList::readDictionary(applicationFile(ApplicationFile::ExpendCollapse)),
              (QVariantMap{{"IsExpanded", "YES"}, {"IsMappedDriveSelectedForBackup", "YES"}}));
    removeApplicationFile(ApplicationFile::ExpendCollapse);
    windows->expandCollapseBtn();
    EXPECT_EQ(platform::PropertyList::readDictionary(applicationFile(ApplicationFile::ExpendCollapse)),
              (QVariantMap{{"IsExpanded", "YES"}}));
}

namespace {

struct PaneCase {
    const char *name;
    const char *plan = "";
    bool onlineRuns = false;
    bool localRuns = false;
    QStringList driveSet;
    QStringList clicks = {};
    QStringList asked = {};
    bool started = false;
    bool stopsOther = false;
};

} // namespace

// The pane's Backup Now: its checks in order, and a start of the
// network-drive kind only when they all allow it.
TEST_F(SetWindowsTest, PaneBackupNowChecksThenStartsTheNetworkDriveBackup)
{
    writeLoginDetails();
    const QStringList drive{"/Volumes/Share"};
    const QList<PaneCase> cases{
        {.name = "mobile-only plan", .plan = "MobileOnly", .driveSet = drive, .clicks = {"Close"}, .asked = {"mobiles"}},
        {.name = "online backup runs, schedule it", .onlineRuns = true, .driveSet = drive, .clicks = {"Yes"},
         .asked = {"schedule Network and External drive backup"}},
        {.name = "local backup, keep it", .localRuns = true, .driveSet = drive, .clicks = {"No"},
         .asked = {"Local Backup is in progress"}},
        {.name = "local backup, stop it", .localRuns = true, .driveSet = drive, .clicks = {"Yes"},
         .asked = {"Local Backup is in progress"}, .started = true, .stopsOther = true},
        {.name = "empty set", .driveSet = {}, .clicks = {"No"}, .asked = {"no files / folders selected"}},
        {.name = "nothing else runs", .driveSet = drive, .started = true},
    };
    for (const PaneCase &c : cases) {
        SCOPED_TRACE(c.name);
        User::sharedUser()->setMAccountPlanType(QString::fromLatin1(c.plan));
        windows->setMBackupRunning(c.onlineRuns);
        windows->setIsNetworkDriveBackup(false);
        windows->setIsNetworkDriveBackupRunning(false);
        local->setMBackupRunning(c.localRuns);
        writeApplicationFile(ApplicationFile::networkDriveBackupSetPath, list(c.driveSet));
        requests.calls.clear();
        questions.clear();
        clicks.script = c.clicks;
        windows->backupMappedDriveNow();
        const QStringList asked = questionTexts();
        ASSERT_EQ(asked.size(), c.asked.size());
        for (int i = 0; i < asked.size(); ++i)
            EXPECT_TRUE(asked[i].contains(c.asked[i])) << asked[i].toStdString();
        const QList<QVariantMap> starts = settledMessages("clientCoreOperation");
        ASSERT_EQ(starts.size(), c.started ? 1 : 0);
        if (c.started) {
            const QVariantMap data = starts.first().value("data").toMap();
            EXPECT_EQ(data.value("operationDetailedType").toInt(), 1);
            EXPECT_EQ(data.value("operationData").toMap().contains("extraOperationSetting"), c.stopsOther);
        }
        if (c.onlineRuns) {
            EXPECT_TRUE(requests.called("displaySchedulerView"));
        }
    }
    User::sharedUser()->setMAccountPlanType(QString());
    local->setMBackupRunning(false);
}

// Both set windows open centred on the main window's saved frame, and on the
// screen when there is none.
TEST_F(SetWindowsTest, SetWindowsOpenCentredOnTheMainWindow)
{
    for (const SetWindowCase &c : setWindowCases()) {
        SCOPED_TRACE(c.name);
        writeSavedMainWindowFrame(QStringLiteral("100 200 800 600 0 0 1440 900"));
        c.open();
        BackupSetWindow *window = c.window();
        const QRect expected = HCUtilityStyling::centerFrameForWindow(window).toRect();
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(window->geometry(), expected);
        EXPECT_EQ(QRectF(window->geometry()).center(), QPointF(500, 500));
        window->CancelButton()->click();

        // No saved frame: the window keeps its size in the middle of the screen.
        QFile::remove(MainWindowFrame::preferencesPath(MainWindowFrame::applicationIdentifier()));
        const QSize size = window->size();
        c.open();
        EXPECT_EQ(window->size(), size);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_LE((window->frameGeometry().center() - screen.center()).manhattanLength(), 2);
        window->CancelButton()->click();
    }
}
