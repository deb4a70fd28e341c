#include "SetTableTestSupport.h"
#include "foundation/system/HCUtilityProcesses.h"

#include "backupset/LocalTreeViewController.h"
#include "localbackup/LocalBackupViewController.h"

#include "../foundation_widgets/ScreenshotFolder.h"
#include "WindowFit.h"

namespace {

// The local backup view opening its window over a local set of one folder.
class LocalSetWindow : public SetTableTest {
protected:
    void SetUp() override
    {
        SetTableTest::SetUp();
        linkDaemon();
        local = new LocalBackupViewController(&views);
        local->setSession(&session);
        window = local->localTreeViewController();
        // What the window asks the local view to read again.
        QObject::connect(window, &LocalTreeViewController::readBackupSetFromFileRequested, window, [this] { ++reads; });
        localTree()->setMUserName(QStringLiteral("Alice"));
        localTree()->setRetryDelayMs(0);
        docs = make("Docs");
        // Music exists on disk but stays out of the set, so ticking it is a real change.
        music = make("Music");
        writeSet(22, {docs});
        openingBytes = bytes(22);
    }
    FileSystemController *localTree() const { return window->fileSystemController(); }
    // A tick in the outline: the set changes in the tree, not on disk.
    void tick(const QString &path) const
    {
        // The tree keeps tree paths while the files and the tests use disk paths, so the path is
        // converted here and savedTreeSet() converts back.
        localTree()->mController().addSavedPath(platform::StartupVolume::treePath(path));
    }
    // The content as stored, so a difference shows even where the paths read from it would be
    // equal. A file that cannot be opened gives an empty array.
    static QByteArray bytes(int number)
    {
        QFile f(file(number));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A failed ASSERT ends only this function, not the test that called it. Messages sent while
    // opening are dropped at the end, so a test counts only those its own steps cause.
    void open()
    {
        local->changeBackupSet();
        ASSERT_TRUE(window->window()->isVisible());
        ASSERT_TRUE(QFile::exists(file(23)));
        daemon.clearReceived();
    }
    QStringList savedTreeSet() const
    {
        QStringList out;
        for (const QString &path : localTree()->mController().mBackupSet())
            out << platform::StartupVolume::diskPath(path);
        return out;
    }

    LocalBackupViewController *local = nullptr;
    int reads = 0;
    LocalTreeViewController *window = nullptr;
    QString docs, music;
    QByteArray openingBytes;
};

TEST_F(LocalSetWindow, SavingAnUnchangedSetAnnouncesItButTellsNoChange)
{
    open();
    const int before = reads;
    window->saveChanges();
    // The set is written in the background, so the files are read only after the flush.
    session.files().flush();
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_FALSE(QFile::exists(file(23)));
    EXPECT_FALSE(window->saveButton()->isEnabled());
    EXPECT_EQ(array(22), QStringList{docs});
    // Saving the same paths still sends the channel message and asks the local view for one more
    // read, but no BackupSetChanged goes out.
    EXPECT_EQ(receivedUpToSentinel(), QStringList{"RemoteManage:LocalBackupSet"});
    EXPECT_EQ(reads, before + 1);
}

TEST_F(LocalSetWindow, SavingATickedFolderTellsTheDaemonOfALocalChange)
{
    open();
    tick(music);
    window->saveChanges();
    session.files().flush();
    const QStringList saved = array(22);
    // Compared as sets, because the order of the saved paths is not part of this check.
    EXPECT_EQ(QSet<QString>(saved.cbegin(), saved.cend()), (QSet<QString>{docs, music}));
    ASSERT_TRUE(daemon.waitForMessages(1));
    // The whole message is checked here, since receivedUpToSentinel() keeps only its type and tag.
    // Profile is the console user, while UserName is the name given to the tree in SetUp.
    const QVariantMap first = daemon.received().first();
    EXPECT_EQ(first.value("type"), "BackupSetChanged");
    EXPECT_EQ(first.value("data").toMap(),
              (QVariantMap{{"Profile", HCUtility::currentConsoleUserName()}, {"UserName", "Alice"}, {"ChangeType", "Local"}}));
    EXPECT_EQ(receivedUpToSentinel(), (QStringList{"BackupSetChanged:Local", "RemoteManage:LocalBackupSet"}));
}

TEST_F(LocalSetWindow, CancelAndTheCloseButtonPutTheOpeningSetBack)
{
    // Both ways out must restore the set, but only Cancel announces it to the daemon. The cases
    // share one fixture, so the second opens the window on what the first left behind.
    struct Case {
        const char *name;
        std::function<void(LocalTreeViewController *)> leave;
        QStringList sent;
    };
    const QList<Case> cases{
        {"Cancel", [](LocalTreeViewController *w) { w->cancelChanges(); }, {"RemoteManage:LocalBackupSet"}},
        {"close button", [](LocalTreeViewController *w) { w->window()->reject(); }, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        tick(music);
        // A save of the tree while the window is open rewrites file 22.
        ASSERT_TRUE(localTree()->saveDataToDisk());
        // Two entries here prove that the save reached the disk, so the single entry found later
        // must come from the restore.
        ASSERT_EQ(array(22).size(), 2);
        c.leave(window);
        EXPECT_FALSE(window->window()->isVisible());
        EXPECT_EQ(array(22), QStringList{docs});
        EXPECT_FALSE(QFile::exists(file(23)));
        EXPECT_EQ(savedTreeSet(), QStringList{docs});
        EXPECT_EQ(receivedUpToSentinel(), c.sent);
    }
}

TEST_F(LocalSetWindow, WithoutTheOpeningCopyTheSetStaysAsItIs)
{
    open();
    QFile::remove(file(23));
    tick(music);
    window->cancelChanges();
    // With no copy to restore from, file 22 must keep its exact bytes. The tree still loses the
    // tick and ends with Docs alone.
    EXPECT_EQ(bytes(22), openingBytes);
    EXPECT_EQ(savedTreeSet(), QStringList{docs});
}

TEST_F(LocalSetWindow, AFailedSaveKeepsTheWindowTheTicksAndTheCopy)
{
    open();
    tick(music);
    // The set file cannot be written: a folder stands in its place.
    ASSERT_TRUE(QFile::remove(file(22)));
    ASSERT_TRUE(QDir().mkpath(file(22)));
    window->saveChanges();
    session.files().flush();
    // A failed save must lose nothing: the window stays open with both paths in its tree, the copy
    // remains, the button allows another try, and the daemon hears nothing.
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_TRUE(QFile::exists(file(23)));
    EXPECT_TRUE(window->saveButton()->isEnabled());
    EXPECT_EQ(savedTreeSet().size(), 2);
    EXPECT_FALSE(session.clicks.messages().isEmpty());
    EXPECT_TRUE(receivedUpToSentinel().isEmpty());
}

TEST_F(LocalSetWindow, ARunningLocalBackupKeepsTheWindowShut)
{
    local->setMBackupRunning(true);
    local->changeBackupSet();
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_EQ(session.clicks.messages(), QStringList{"Local backup is in progress. To modify backupset, please stop current "
                                          "backup operation or wait until it is completed."});
    // The refusal has to come before the copy of the set is made, so file 23 must not appear.
    EXPECT_FALSE(QFile::exists(file(23)));
}

TEST_F(LocalSetWindow, ASavedSetReachesTheLocalTableOnlyWhileTheWindowIsHidden)
{
    open();
    const int before = reads;
    window->BackupSetSavedAtPath(file(22));
    EXPECT_EQ(reads, before);
    window->closebuttonPressed(false);
    window->BackupSetSavedAtPath(file(22));
    // One read is allowed in total for the close and the notice after it; the notice sent while
    // the window was visible added none.
    EXPECT_EQ(reads, before + 1);
}

TEST_F(LocalSetWindow, ASetReplacedFromOutsideReachesTheWindowsTree)
{
    writeSet(22, {music});
    // The test changed file 22 without telling the tree, which learns of it only through this
    // refresh.
    local->refreshFileSystemTree();
    EXPECT_EQ(savedTreeSet(), QStringList{music});
    // The tree rewrote the set files from what it read.
    EXPECT_EQ(array(22), QStringList{music});
}

TEST_F(LocalSetWindow, RendersOffscreen)
{
    const ScreenshotFolder folder;
    open();
    const QImage image = window->window()->grab().toImage();
    EXPECT_FALSE(image.isNull());
    ASSERT_TRUE(image.save(folder.filePath("local-backupset-window.png"), "PNG"));
    // The rows are joined into one string, so a failure prints them instead of just a count.
    EXPECT_EQ(WindowFit::misdrawnRows(window->window()).join(QLatin1Char('\n')).toStdString(), "");
    window->closebuttonPressed(false);
}

} // namespace
