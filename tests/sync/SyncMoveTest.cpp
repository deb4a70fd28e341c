/*
 * Runs the folder move through the pane, from the button to the files on disk. Each test starts
 * with sync on and a small folder tree, hands the pane a scripted folder panel, presses the button
 * and then compares the tree, the path field, the state files and the operations the daemon
 * received. A move that starts with sync on is framed by DisableSync and EnableSync, whether it
 * succeeds or not; a refused place reaches neither. Rename and copy can be replaced by test
 * functions, which is how other volumes and failing disks are played.
 */
#include "SyncTestSupport.h"

#include "session/SessionValues.h"

#include <QDialog>
#include <QLineEdit>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Choosing a new place for the Cloud Drive folder and moving it there while
// the sync daemon is told to stop and start again.

namespace {

// Holds the pane, the source tree at homeFolder() and the outcome of the moves. A refusal leaves
// movesEnded at 0, whereas a move that started and failed raises it and sets lastMoved to false.
class SyncMove : public SyncFixture {
protected:
    // The tree and the state files have to exist before syncClicked, which takes the recorded
    // folder into the pane. The check of the path field makes sure that a test begins with the
    // source folder shown.
    void SetUp() override
    {
        SyncFixture::SetUp();
        ASSERT_TRUE(QDir().mkpath(homeFolder() + QStringLiteral("/sub")));
        writeRaw(homeFolder() + QStringLiteral("/a.txt"), "alpha");
        writeRaw(homeFolder() + QStringLiteral("/sub/b.txt"), "beta");
        // The link's target is relative, so it follows the folder: after a move it must lead to
        // the a.txt in the new place. A move that replaced the link by a copy of its target would
        // be noticed in expectMovedTo.
        ASSERT_EQ(::symlink("a.txt", QFile::encodeName(homeFolder() + QStringLiteral("/link")).constData()), 0);
        write(SyncStateFiles::FolderMap, {{"alice", homeFolder()}});
        write(SyncStateFiles::Details, {{"OrvaneSync username", "su1"}, {"OrvaneSync password", "x"},
                                        {"Sync container path", homeFolder()}});
        // Together with the complete details this makes the pane treat sync as on, so that a move
        // has something to pause.
        write(SyncStateFiles::EnableState, {{"alice", true}});
        pane.view();
        pane.syncClicked(nullptr);
        ASSERT_EQ(pane.syncHomePathField->text(), homeFolder());
        // The move's message windows are answered from this list, so the tests here need no script
        // of their own.
        session.clicks.otherwise = {QStringLiteral("Yes"), QStringLiteral("OK")};
    }
    // The replacement functions are set on the class, not on the pane, and would outlive the test;
    // an empty function takes them away again.
    void TearDown() override
    {
        SyncFolderMove::setRenameForTests({});
        SyncFolderMove::setCopyFileForTests({});
        SyncFixture::TearDown();
    }
    // Makes the folder if needed and installs a panel that will return it. Each call replaces the
    // panel, so a loop can choose one place after another.
    void choose(const QString &folder)
    {
        QDir().mkpath(folder);
        pane.setFolderPanel(std::make_unique<ScriptedFolderPanel>(folder, &panelAsked));
    }
    // Runs the "Change" button and waits until the move, if one started, ended.
    void change()
    {
        QList<bool> ended;
        // The connection ends with this object. It is declared after the list and so destroyed
        // first, which keeps a late signal from writing to a list that is gone.
        QObject receiver;
        QObject::connect(&pane, &SyncViewController::moveEnded, &receiver, [&](bool moved) { ended << moved; });
        pane.browseSyncHomeLocation(200);
        // A refused place leaves no move running when the call returns, and waiting for a signal
        // would then run into the timeout.
        if (pane.isMoveRunning()) {
            ASSERT_TRUE(waitForCondition([&] { return !ended.isEmpty(); }));
        }
        // With no signal received the count and lastMoved keep their values, so a test can tell a
        // refusal from a failure.
        movesEnded += ended.size();
        if (!ended.isEmpty())
            lastMoved = ended.constLast();
    }
    // A move that did not happen must leave four things alone: the content, the field shown, the
    // account's entry in the map and the path in the details.
    void expectUnmoved()
    {
        EXPECT_EQ(bytesOf(homeFolder() + QStringLiteral("/sub/b.txt")), QByteArray("beta"));
        EXPECT_EQ(pane.syncHomePathField->text(), homeFolder());
        EXPECT_EQ(read(SyncStateFiles::FolderMap).value("alice").toString(), homeFolder());
        EXPECT_EQ(read(SyncStateFiles::Details).value("Sync container path").toString(), homeFolder());
    }
    // The old folder must be gone as well, so a copy without the removal of its source fails here.
    void expectMovedTo(const QString &folder)
    {
        EXPECT_FALSE(QFileInfo::exists(homeFolder()));
        EXPECT_EQ(bytesOf(folder + QStringLiteral("/sub/b.txt")), QByteArray("beta"));
        // symLinkTarget() gives an absolute path, so the relative "a.txt" reads as the file inside
        // the new folder.
        EXPECT_EQ(QFileInfo(folder + QStringLiteral("/link")).symLinkTarget(), folder + QStringLiteral("/a.txt"));
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/link")).isSymLink());
        EXPECT_EQ(pane.syncHomePathField->text(), folder);
        EXPECT_EQ(read(SyncStateFiles::FolderMap).value("alice").toString(), folder);
        EXPECT_EQ(read(SyncStateFiles::Details).value("Sync container path").toString(), folder);
    }

    // The folders the panel was opened at; still empty when the move was refused before the panel.
    QStringList panelAsked;
    int movesEnded = 0;
    bool lastMoved = false;
};

// A panel whose choice finds the sync daemon at work: it starts as the
// user chooses, between the check before the panel and the move.
class BusyingPanel : public ScriptedFolderPanel {
public:
    // The base gets no list to record into, so panelAsked stays empty with this panel.
    BusyingPanel(QString folder, QString state) : ScriptedFolderPanel(folder), mState(std::move(state)) {}
    std::optional<QString> chooseFolder(QWidget *parent, const Choice &choice) override
    {
        // The mark is set before the choice is returned, so the check made before the panel has
        // already passed and the move itself meets a busy daemon.
        SyncDaemonStandIn::setInProcess(mState, true);
        return ScriptedFolderPanel::chooseFolder(parent, choice);
    }
    // Path of the process state file in which the daemon's busy mark is kept.
    QString mState;
};

} // namespace

// The chosen place begins with the same text as the current folder, Doved-Ezura against
// Doved-Ezura2, and must not be taken for a place inside it. The folder keeps its own name below
// the chosen one.
TEST_F(SyncMove, ASiblingWithALongerNameTakesTheFolderWhileSyncIsPaused)
{
    platform::SidebarBookmarks::insertFirst(homeFolder());
    const QString sibling = env.home() + QStringLiteral("/Doved-Ezura2");
    choose(sibling);
    change();
    ASSERT_TRUE(lastMoved);
    // The panel opens at the parent of the current folder.
    EXPECT_EQ(panelAsked, QStringList{env.home()});
    const QString moved = sibling + QStringLiteral("/Doved-Ezura");
    expectMovedTo(moved);
    EXPECT_EQ(operations(), (QStringList{"DisableSync", "EnableSync"}));
    EXPECT_EQ(read(SyncStateFiles::GeneralCopy).value("Sync container path").toString(), moved);
    // A single line must be left: the entry for the old place has been replaced, not joined by a
    // second one.
    EXPECT_EQ(platform::SidebarBookmarks::lines(), QStringList{QUrl::fromLocalFile(moved).toString()});
    EXPECT_FALSE(pane.moveFolderModalWindow->isVisible());
}

// The busy check comes first: no panel opens, and sync is not paused for a move that cannot begin.
TEST_F(SyncMove, ABusySyncDaemonRefusesTheMoveBeforeThePanel)
{
    SyncDaemonStandIn::setInProcess(pathOf(SyncStateFiles::ProcessState), true);
    choose(env.root() + QStringLiteral("/elsewhere"));
    change();
    EXPECT_TRUE(panelAsked.isEmpty());
    EXPECT_EQ(session.clicks.messages(),
              QStringList{"Cloud Drive folder location could not be modified as Sync operation is in progress."});
    expectUnmoved();
    EXPECT_EQ(operations(), QStringList());
}

TEST_F(SyncMove, ADaemonThatStaysBusyAfterThePauseGetsSyncBackAndTheMoveIsRefused)
{
    // The daemon starts working between the check and the move.
    const QString target = env.root() + QStringLiteral("/elsewhere");
    QDir().mkpath(target);
    pane.setFolderPanel(std::make_unique<BusyingPanel>(target, pathOf(SyncStateFiles::ProcessState)));
    // Nothing clears the busy mark in this test, so the wait has to run out; this keeps it at 600
    // ms.
    pane.setBusyWaitMs(600);
    change();
    EXPECT_FALSE(lastMoved);
    expectUnmoved();
    // Sync was already paused when the wait ran out, so it has to be started again although
    // nothing moved.
    EXPECT_EQ(operations(), (QStringList{"DisableSync", "EnableSync"}));
    EXPECT_EQ(session.clicks.messages().last(),
              QStringLiteral("Cloud Drive folder location could not be modified as Sync operation is in progress."));
}

TEST_F(SyncMove, RefusedPlacesKeepEverything)
{
    // Another account's recorded folder is refused too, so the map needs a second entry.
    write(SyncStateFiles::FolderMap, {{"alice", homeFolder()}, {"bob", env.root() + "/b/Doved-Ezura_bob"}});
    struct Case {
        QString chosen;
        QString message;
    } cases[] = {
        {homeFolder(), "You cannot choose the existing Cloud Drive folder as the destination. Choose a different location."},
        {env.home(), "You cannot choose the existing Cloud Drive folder as the destination. Choose a different location."},
        {env.root() + "/b/Doved-Ezura_bob",
         "You cannot choose the existing Cloud Drive folder as the destination. Choose a different location."},
        {homeFolder() + "/sub", "This folder is inside your current Cloud Drive!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        // Cleared so that the last message belongs to this case and not to the one before.
        session.clicks.asked.clear();
        choose(c.chosen);
        change();
        EXPECT_EQ(session.clicks.messages().last(), c.message);
        // A refusal is not a failed move: moveEnded is not sent at all.
        EXPECT_EQ(movesEnded, 0);
        expectUnmoved();
    }
    EXPECT_EQ(operations(), QStringList());
}

TEST_F(SyncMove, SyncOffWithoutAFolderMakesAndRecordsTheNewOne)
{
    write(SyncStateFiles::EnableState, {{"alice", false}});
    // The recorded folder does not exist, so there is nothing to move from it; the choice only
    // makes a new folder and records it.
    write(SyncStateFiles::FolderMap, {{"alice", env.root() + "/gone/Doved-Ezura"}});
    const QString target = env.root() + QStringLiteral("/fresh");
    choose(target);
    change();
    const QString made = target + QStringLiteral("/Doved-Ezura");
    EXPECT_TRUE(QFileInfo(made).isDir());
    EXPECT_EQ(read(SyncStateFiles::FolderMap).value("alice").toString(), made);
    EXPECT_EQ(read(SyncStateFiles::Details).value("Sync container path").toString(), made);
    // Sync is off, so there is nothing to pause and nothing to start again.
    EXPECT_EQ(operations(), QStringList());
    EXPECT_TRUE(platform::SidebarBookmarks::lines().isEmpty());
}

TEST_F(SyncMove, AcrossVolumesTheFolderIsCopiedAndTheSourceRemoved)
{
    // The function returns an errno value in place of the real rename. EXDEV is what the system
    // answers for a rename between file systems, and it sends the move to copying and then
    // removing the source.
    SyncFolderMove::setRenameForTests([](const QByteArray &, const QByteArray &) { return EXDEV; });
    const QString target = env.root() + QStringLiteral("/volume");
    choose(target);
    change();
    ASSERT_TRUE(lastMoved);
    expectMovedTo(target + QStringLiteral("/Doved-Ezura"));
    EXPECT_EQ(operations(), (QStringList{"DisableSync", "EnableSync"}));
}

// Special files cannot be copied, and opening a FIFO waits for a writer that
// never comes: the move takes the rest, leaves them out and names them.
TEST_F(SyncMove, AcrossVolumesSpecialFilesAreLeftOutAndNamed)
{
    const QString fifo = homeFolder() + QStringLiteral("/sub/pipe");
    const QString socketPath = homeFolder() + QStringLiteral("/sock");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socketFd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketPath);
    // Strictly less leaves one byte for the closing zero, which the zeroed address already holds.
    ASSERT_LT(size_t(encoded.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    // Binding creates the socket's file, and closing the descriptor does not remove it, so the
    // move finds it in the folder.
    ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(socketFd);
    SyncFolderMove::setRenameForTests([](const QByteArray &, const QByteArray &) { return EXDEV; });
    const QString target = env.root() + QStringLiteral("/volume");
    choose(target);
    change();
    ASSERT_TRUE(lastMoved);
    const QString moved = target + QStringLiteral("/Doved-Ezura");
    // The source folder must be gone here too, so the pipe and the socket go with it although they
    // were not copied.
    expectMovedTo(moved);
    struct Case {
        const char *name;
        QString source;
        QString copy;
    } cases[] = {
        {"a FIFO", fifo, moved + QStringLiteral("/sub/pipe")},
        {"a socket", socketPath, moved + QStringLiteral("/sock")},
    };
    // value() gives an empty string for an empty list, where last() would stop the program; a
    // missing message then shows up as an ordinary failure below.
    const QString told = session.clicks.messages().value(session.clicks.messages().size() - 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(QFileInfo::exists(c.copy));
        // The message names the file by its old path, the one the user knows.
        EXPECT_TRUE(told.contains(c.source)) << told.toStdString();
    }
}

TEST_F(SyncMove, AFailedCopyKeepsTheSourceAndRemovesWhatItMade)
{
    platform::SidebarBookmarks::insertFirst(homeFolder());
    SyncFolderMove::setRenameForTests([](const QByteArray &, const QByteArray &) { return EXDEV; });
    // Copies for real except for b.txt, so other files may already be in the new place when the
    // copy fails.
    SyncFolderMove::setCopyFileForTests([](const QString &from, const QString &to) {
        return !from.endsWith(QStringLiteral("b.txt")) && QFile::copy(from, to);
    });
    const QString target = env.root() + QStringLiteral("/volume");
    choose(target);
    change();
    EXPECT_FALSE(lastMoved);
    expectUnmoved();
    // The partly filled folder must be removed again, or a later attempt would meet it.
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/Doved-Ezura")));
    EXPECT_TRUE(session.clicks.messages().last().contains(QStringLiteral("b.txt")));
    EXPECT_EQ(operations(), (QStringList{"DisableSync", "EnableSync"}));
    EXPECT_EQ(platform::SidebarBookmarks::lines(), QStringList{QUrl::fromLocalFile(homeFolder()).toString()});
}

TEST_F(SyncMove, AFailedRenameIsReportedWithTheSystemsText)
{
    // Any error but EXDEV ends the move, here a missing permission.
    SyncFolderMove::setRenameForTests([](const QByteArray &, const QByteArray &) { return EACCES; });
    choose(env.root() + QStringLiteral("/locked"));
    change();
    EXPECT_FALSE(lastMoved);
    expectUnmoved();
    // The expected text comes from strerror in the same process, so the comparison holds in
    // whatever language the system answers.
    EXPECT_EQ(session.clicks.messages().last(),
              QStringLiteral("Moving sync folder failed due to %1").arg(QString::fromLocal8Bit(strerror(EACCES))));
    EXPECT_EQ(operations(), (QStringList{"DisableSync", "EnableSync"}));
}

// By its text the chosen path lies outside the current folder; only following the link shows that
// it leads into sub. The refusal therefore has to work on the resolved path.
TEST_F(SyncMove, APlaceReachedThroughALinkIntoTheCurrentFolderIsRefused)
{
    const QString shortcut = env.root() + QStringLiteral("/shortcut");
    ASSERT_EQ(::symlink(QFile::encodeName(homeFolder() + QStringLiteral("/sub")).constData(),
                        QFile::encodeName(shortcut).constData()),
              0);
    pane.setFolderPanel(std::make_unique<ScriptedFolderPanel>(shortcut, &panelAsked));
    change();
    EXPECT_EQ(session.clicks.messages().last(), QStringLiteral("This folder is inside your current Cloud Drive!"));
    EXPECT_EQ(movesEnded, 0);
    expectUnmoved();
    // The refusal must come before the new folder is made, which would otherwise appear inside the
    // folder being moved.
    EXPECT_FALSE(QFileInfo::exists(homeFolder() + QStringLiteral("/sub/Doved-Ezura")));
    EXPECT_EQ(operations(), QStringList());
}

TEST_F(SyncMove, OnlyAnotherVolumeMakesARefusedRenameACopy)
{
    // The folder moved into itself, as the system answers it.
    SyncFolderMove::setRenameForTests([](const QByteArray &, const QByteArray &) { return EINVAL; });
    const QString target = env.root() + QStringLiteral("/elsewhere");
    choose(target);
    change();
    EXPECT_FALSE(lastMoved);
    expectUnmoved();
    // A move that fell back to copying on this error would have left a folder here.
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/Doved-Ezura")));
    EXPECT_EQ(session.clicks.messages().last(),
              QStringLiteral("Moving sync folder failed due to %1").arg(QString::fromLocal8Bit(strerror(EINVAL))));
}

TEST_F(SyncMove, AMoveThatWaitedForTheSyncDaemonGoesWhereTheUserChose)
{
    // The daemon is busy when asked to pause; meanwhile the user shows the
    // Cloud Drive tab again, which shows the recorded folder.
    const QString state = pathOf(SyncStateFiles::ProcessState);
    const QString target = env.root() + QStringLiteral("/elsewhere");
    QDir().mkpath(target);
    // change() waits until the move has ended, so this test connects to the signal itself and can
    // act while the move is still waiting.
    pane.setFolderPanel(std::make_unique<BusyingPanel>(target, state));
    QList<bool> ended;
    QObject receiver;
    QObject::connect(&pane, &SyncViewController::moveEnded, &receiver, [&](bool moved) { ended << moved; });
    pane.browseSyncHomeLocation(200);
    ASSERT_TRUE(pane.isMoveRunning());
    // Showing the tab puts the recorded folder back into the path field. The move must therefore
    // keep its destination itself and not read it from the field when it goes on.
    pane.syncClicked(nullptr);
    EXPECT_EQ(pane.syncHomePathField->text(), homeFolder());
    // Clearing the mark lets the waiting move go on.
    SyncDaemonStandIn::setInProcess(state, false);
    ASSERT_TRUE(waitForCondition([&] { return !ended.isEmpty(); }));
    EXPECT_TRUE(ended.constFirst());
    expectMovedTo(target + QStringLiteral("/Doved-Ezura"));
    EXPECT_EQ(operations(), (QStringList{"DisableSync", "EnableSync"}));
}
