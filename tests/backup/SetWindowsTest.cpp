#include "SetEditingTestSupport.h"

#include "SavedMainWindowFrame.h"

#include "backup/BackupSetWindow.h"
#include "foundation/widgets/HCUtilityStyling.h"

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

// The tab with its two trees played by the test: the selection a tree
// holds, and whether saving it writes its files.
struct WindowTab : BackupViewController {
    QStringList selection;
    bool saves = true;
    int onlineReloads = 0;
    int driveReloads = 0;
    bool anyBackupRuns = false;
    // What the network-drive tree's save leaves in the drives' size list.
    QVariantMap driveSizes;
    bool driveSizesWritten = true;

    QSet<QString> onlineTreeSelection() override { return QSet<QString>(selection.cbegin(), selection.cend()); }
    void saveOnlineTree(std::function<void(bool)> done) override
    {
        if (!saves)
            return done(false);
        QStringList sorted = selection;
        sorted.sort();
        done(platform::PropertyList::write(mBackupSetFilePath(), list(sorted)));
    }
    void reloadOnlineTree() override { ++onlineReloads; }
    void saveNetworkDriveTree(std::function<void(bool)> done) override
    {
        if (!saves)
            return done(false);
        if (driveSizesWritten)
            platform::PropertyList::write(
                OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::networkDriveSizePath),
                driveSizes);
        done(true);
    }
    void reloadNetworkDriveTree() override { ++driveReloads; }
    bool isAnyBackupRinning() const override { return anyBackupRuns; }
    bool isCDPOfDedup() const override { return false; }
};

} // namespace

class SetWindowsTest : public SetEditingTest {
protected:
    void SetUp() override
    {
        SetEditingTest::SetUp();
        windows = new WindowTab;
        replaceTab(windows);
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

    // The two set windows: how each opens, the window, and its tree's reloads.
    struct SetWindowCase {
        const char *name;
        std::function<void()> open;
        std::function<BackupSetWindow *()> window;
        int *reloads;
    };
    QList<SetWindowCase> setWindowCases()
    {
        return {
            {"online set", [this] { windows->changeBackupset(); }, [this] { return windows->backupsetWindow(); },
             &windows->onlineReloads},
            {"network-drive set", [this] { windows->changeBackupSetMappedDrive(); },
             [this] { return windows->networksetWindow(); }, &windows->driveReloads},
        };
    }

    WindowTab *windows = nullptr;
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
        if (c.sizeList)
            writeApplicationFile(sizeFile, QVariantMap{});
        windows->selection = c.selection;
        windows->anyBackupRuns = c.backupRuns;
        questions.clear();
        clicks.script = c.clicks;
        windows->changeBackupset();
        ASSERT_TRUE(windows->backupsetWindow()->isVisible());
        windows->backupsetWindow()->SaveButton()->click();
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
    }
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
    windows->selection = {};
    windows->changeBackupset();
    windows->saveChanges();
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
    windows->saves = false;
    windows->selection = {"/Users/alice/b"};
    for (const SetWindowCase &c : setWindowCases()) {
        SCOPED_TRACE(c.name);
        c.open();
        const int reloads = *c.reloads;
        BackupSetWindow *window = c.window();
        window->SaveButton()->click();
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->SaveButton()->isEnabled());
        EXPECT_FALSE(window->pleaseWait()->text().isEmpty());
        EXPECT_EQ(*c.reloads, reloads);
        EXPECT_FALSE(windows->isSaveChanges());
        EXPECT_EQ(daemonTypes(), QStringList());
        EXPECT_EQ(savedSet(), QStringList{"/Users/alice/a"});
        window->CancelButton()->click();
        EXPECT_FALSE(window->isVisible());
    }
}

// Cancel drops the unsaved ticks by reloading the tree, and the tables read
// their files again.
TEST_F(SetWindowsTest, CancelReloadsTheTreeAndClosesTheWindow)
{
    windows->changeBackupset();
    const int reloads = windows->onlineReloads;
    // Without expand flags the container writes them when it lays its
    // panes out again.
    const QString expandFlags = applicationFile(ApplicationFile::ExpendCollapse);
    QCoreApplication::processEvents();
    QFile::remove(expandFlags);
    windows->backupsetWindow()->pleaseWait()->setText("Please wait...");
    EXPECT_TRUE(tableReadsSetFile([&] { windows->backupsetWindow()->CancelButton()->click(); }));
    EXPECT_EQ(windows->onlineReloads, reloads + 1);
    EXPECT_FALSE(windows->backupsetWindow()->isVisible());
    EXPECT_EQ(windows->backupsetWindow()->pleaseWait()->text(), "");
    EXPECT_TRUE(waitForCondition([&] { return QFileInfo::exists(expandFlags); }));
    EXPECT_EQ(daemonTypes(), QStringList());
}

// The network-drive Save: only a change of the drives' paths is announced;
// sizes that move with the volumes' used bytes are not a change.
TEST_F(SetWindowsTest, NetworkDriveSaveAnnouncesOnlyAChangedSet)
{
    setDedupAccount(true);
    const QString drive = "/Volumes/Share";
    const struct {
        const char *name;
        QVariant before;
        QVariantMap after;
        bool written = true;
        QStringList sent;
    } cases[] = {
        {"unchanged", QVariantMap{{drive, "100"}}, {{drive, "100"}}, true, {"RemoteManage"}},
        {"used bytes changed", QVariantMap{{drive, "100"}}, {{drive, "250"}}, true, {"RemoteManage"}},
        {"drive added", QVariantMap{{drive, "100"}}, {{drive, "100"}, {"/Volumes/USB", "5"}}, true,
         {"BackupSetChanged", "RemoteManage"}},
        {"first drive", QVariant(), {{drive, "100"}}, true, {"BackupSetChanged", "RemoteManage"}},
        {"no list after", QVariant(), {}, false, {"RemoteManage"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        removeApplicationFile(ApplicationFile::networkDriveSizePath);
        if (c.before.isValid())
            writeApplicationFile(ApplicationFile::networkDriveSizePath, c.before);
        windows->driveSizes = c.after;
        windows->driveSizesWritten = c.written;
        windows->changeBackupSetMappedDrive();
        windows->networksetWindow()->SaveButton()->click();
        EXPECT_FALSE(windows->networksetWindow()->isVisible());
        EXPECT_EQ(daemonTypes(), c.sent);
        EXPECT_TRUE(windows->isDismissSaveChangesPending());
        // The next Change runs the pending one at once.
        windows->changeBackupSetMappedDrive();
        EXPECT_FALSE(windows->isDismissSaveChangesPending());
        windows->networksetWindow()->close();
    }
}

// The network-drive Save's delayed dismissal runs by itself: the notice
// goes and Save is enabled again.
TEST_F(SetWindowsTest, NetworkDriveSaveDismissesTheNoticeWhenItsDelayEnds)
{
    setDedupAccount(true);
    windows->changeBackupSetMappedDrive();
    BackupSetWindow *window = windows->networksetWindow();
    window->SaveButton()->click();
    ASSERT_TRUE(windows->isDismissSaveChangesPending());
    EXPECT_FALSE(window->SaveButton()->isEnabled());
    main.tabViewController()->setSaveChangesBoxHidden(false);
    EXPECT_TRUE(waitForCondition([this] { return main.tabViewController()->mSaveChangesNotifyBox()->isHidden(); }));
    EXPECT_TRUE(window->SaveButton()->isEnabled());
}

// Change of the network-drive set while its backup runs only says so.
TEST_F(SetWindowsTest, NetworkDriveChangeDuringItsBackupOnlyAlerts)
{
    setDedupAccount(true);
    windows->setIsNetworkDriveBackupRunning(true);
    windows->changeBackupSetMappedDrive();
    EXPECT_FALSE(windows->networksetWindow()->isVisible());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.first().message.startsWith("Network and External drive backup is in progress."));
    EXPECT_EQ(questions.first().buttons, QStringList{"OK"});
    EXPECT_EQ(windows->driveReloads, 0);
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
