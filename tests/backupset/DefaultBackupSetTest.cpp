/*
 * Checks how the tree controller finds the user's standard home folders, puts them at the top of
 * the tree and saves them as the first backup set. The loads run on other threads and go down from
 * the root to the home folder, so the cases start a refresh, wait for the walk to end and then
 * read the top rows, the recorded loads or the set file. The kind of owner decides which file is
 * written: 20 for the online tree, 22 for the local one. The account state is global and is put
 * back after each case.
 */
#include "EventLoopWait.h"
#include "LoadingTestSupport.h"

#include "foundation/config/HCUtilityAccount.h"
#include "platform/MountRoot.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QMutex>

#include <gtest/gtest.h>

namespace {

// Records the requests instead of enumerating. A call with no files still adds an empty list, so
// it can be told from no call at all.
struct EnumeratingOwner : LoadingOwner {
    QList<QStringList> enumerations;
    void startEnumerationForFiles(const QStringList &files) override { enumerations << files; }
};

class DefaultBackupSet : public LoadingFixture {
protected:
    void SetUp() override
    {
        LoadingFixture::SetUp();
        // Static state shared by the whole process: set here for a known start, and reset in
        // TearDown because a case below switches it on.
        HCUtility::setUserTypeWithDedupState(false);
        controller.setOwner(&enumeratingOwner);
        controller.setDefaultSetDelayMs(0);
        // The hook can run on a loading thread, hence the lock around the list that the test reads
        // from its own thread.
        controller.setLoadHook([this](const QString &folder) {
            QMutexLocker locker(&loadsLock);
            loads << folder;
        });
        // The folders of both set files are made up front, so the files have a place to be written
        // to.
        QDir().mkpath(QFileInfo(file(20)).path());
        QDir().mkpath(QFileInfo(file(22)).path());
    }
    void TearDown() override
    {
        HCUtility::setUserTypeWithDedupState(false);
        LoadingFixture::TearDown();
    }

    // Makes missing parents too, so "Library/Mail" also gives "Library"; a folder that exists
    // already is no error.
    void makeHome(const QStringList &folders)
    {
        for (const QString &folder : folders)
            QDir().mkpath(home + QLatin1Char('/') + folder);
    }
    // A refresh and the outline's first question, then the walk to its end.
    void refreshAndWalk(int expectedTop)
    {
        // The refresh alone lists nothing here: asking for the root's children, as an outline
        // would, sets off the first load.
        controller.refreshLocalView();
        controller.numberOfChildrenOfItem(nullptr);
        // No running load is not enough as a sign, since it can also be true before the walk has
        // got anywhere. So the home folders must be on top too, and there must be more rows than
        // those, as the disk stands among them.
        ASSERT_TRUE(waitForCondition([&] {
            return controller.isThreadRunning() == 0 && topNames().size() > expectedTop
                   && topNames().first() == QLatin1String("Desktop");
        }));
    }
    QStringList topNames()
    {
        QStringList names;
        // The root may still be null while a condition polls this; that gives an empty list and
        // the wait goes on.
        const TreeViewNodePtr root = controller.mController().mRootItem();
        for (const TreeViewNodePtr &node : root ? root->childList() : QList<TreeViewNodePtr>())
            names << node->relativePath();
        return names;
    }
    QStringList loadsSoFar()
    {
        // Returns a copy made under the lock, so the caller can compare it while loads go on.
        QMutexLocker locker(&loadsLock);
        return loads;
    }
    QString homeTree() const { return treePath(home); }

    EnumeratingOwner enumeratingOwner;
    // Read once when the fixture is built; the folders made and the paths expected all start from
    // this value.
    QString home = QDir::homePath();
    QMutex loadsLock;
    QStringList loads;
};

TEST_F(DefaultBackupSet, TheWalkLoadsTheHomeChainAndPutsTheHomeFoldersOnTop)
{
    // "top" is the expected order of the rows, and "libraryLoaded" says whether the walk goes one
    // folder deeper than the home.
    struct Case {
        const char *name;
        QStringList folders;
        QStringList top;
        bool libraryLoaded;
    };
    const QList<Case> cases = {
        {"with mail", {"Desktop", "Library/Mail", "Music", "Documents", "Pictures"},
         {"Desktop", "Music", "Documents", "Pictures"}, true},
        {"no mail, no music", {"Desktop", "Library", "Documents", "Pictures"},
         {"Desktop", "Documents", "Pictures"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The home is wiped for each round. Otherwise the mail and music folders of the first
        // round would still be there in the second, which is about their absence.
        QDir(home).removeRecursively();
        makeHome(c.folders);
        makeHome({QStringLiteral("Projects")});
        {
            QMutexLocker locker(&loadsLock);
            loads.clear();
        }
        refreshAndWalk(static_cast<int>(c.top.size()));
        EXPECT_EQ(topNames().mid(0, c.top.size()), c.top);
        EXPECT_TRUE(topNames().contains(QStringLiteral("Disk")));
        // Root, then each folder down the home path, in order.
        QStringList expected = {platform::MountRoot::path(), platform::StartupVolume::path()};
        // Grows by one folder per part: for a home of /home/alice the loads after the startup
        // volume are its /home and then its /home/alice. The empty part before the first slash is
        // skipped.
        QString path = platform::StartupVolume::path();
        for (const QString &part : home.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            expected << (path += QLatin1Char('/') + part);
        if (c.libraryLoaded)
            expected << homeTree() + QStringLiteral("/Library");
        // The whole list is compared, so a folder loaded twice, out of order or beside the path
        // fails as well.
        EXPECT_EQ(loadsSoFar(), expected);
        // The home folder's own list leaves them out. Its children are
        // installed on the main thread after its load has counted as ended.
        ASSERT_TRUE(waitForCondition([&] {
            const TreeViewNodePtr node = controller.mController().mMapTable().value(homeTree());
            return node && !node->childList().isEmpty();
        }));
        const TreeViewNodePtr homeNode = controller.mController().mMapTable().value(homeTree());
        // "Library" is no standard folder here: it stays in the home's list.
        QStringList inHome;
        for (const TreeViewNodePtr &child : homeNode->childList())
            inHome << child->relativePath();
        EXPECT_EQ(inHome, (QStringList{QStringLiteral("Library"), QStringLiteral("Projects")}));
    }
}

TEST_F(DefaultBackupSet, TicksTheDefaultFoldersOfEachTreeAndSavesThem)
{
    makeHome({QStringLiteral("Desktop"), QStringLiteral("Library/Mail"), QStringLiteral("Music"),
              QStringLiteral("Documents"), QStringLiteral("Pictures"), QStringLiteral("Projects")});
    struct Case {
        const char *name;
        BackupSetOwnerKind kind;
        int setFile;
        QStringList saved;
    };
    // The trees differ in the mail folder: the online set includes it, the local one does not,
    // though it exists in both rounds.
    const QList<Case> cases = {
        {"online tree", BackupSetOwnerKind::OnlineBackupView, 20,
         {"/Desktop", "/Documents", "/Library/Mail", "/Music", "/Pictures"}},
        {"local tree", BackupSetOwnerKind::LocalBackupSetWindow, 22, {"/Desktop", "/Documents", "/Music", "/Pictures"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        enumeratingOwner.kind = c.kind;
        // File and memory are both cleared, so the second round does not start with the set of the
        // first.
        QFile::remove(file(c.setFile));
        controller.mController().setMBackupSet({});
        // Four, not five: the mail folder is saved by the online tree but does not stand among the
        // top rows.
        refreshAndWalk(4);
        // A folder already on is left alone.
        controller.mController().mMapTable().value(homeTree() + QStringLiteral("/Desktop"))->setCheckBoxState(1);
        // The callback reports the end of the work; the wait keeps the event loop going until
        // then.
        bool done = false;
        controller.addDefaultBackupset([&] { done = true; });
        ASSERT_TRUE(waitForCondition([&] { return done; }));
        QStringList expected;
        for (const QString &folder : c.saved)
            expected << home + folder;
        QStringList saved;
        for (const QVariant &entry : platform::PropertyList::readArray(file(c.setFile)))
            saved << entry.toString();
        // The list compared above is sorted by path, unlike the top rows. Here the size alone is
        // checked, against the same number of folders.
        EXPECT_EQ(saved, expected);
        // The tree was rebuilt and holds the saved set again.
        EXPECT_EQ(controller.mController().mBackupSet().size(), static_cast<size_t>(expected.size()));
    }
}

// What a sign-in does: no window is open and nothing has listed the tree;
// the selection walks from the root on its own and writes the set file.
TEST_F(DefaultBackupSet, AFirstSignInWithNoWindowSavesTheDefaultFolders)
{
    makeHome({QStringLiteral("Desktop"), QStringLiteral("Library/Mail"), QStringLiteral("Music"),
              QStringLiteral("Documents"), QStringLiteral("Projects")});
    // Without an outline nobody asks for the root's children, so the selection has to start the
    // loads itself.
    controller.setOutline(nullptr);
    struct Case {
        const char *name;
        bool dedup;
        BackupSetOwnerKind kind;
        bool firstLogin;
        int setFile;
        QStringList saved;
        QList<QStringList> enumerations;
    };
    const QStringList online = {"/Desktop", "/Documents", "/Library/Mail", "/Music"};
    // One enumeration is expected for a dedup account with the online tree. It names
    // "FirstTimeLogin" at the first sign-in and carries an empty list later; the standard account
    // and the local tree ask for none.
    const QList<Case> cases = {
        {"first sign-in", true, BackupSetOwnerKind::OnlineBackupView, true, 20, online,
         {{QStringLiteral("FirstTimeLogin")}}},
        {"later sign-in", true, BackupSetOwnerKind::OnlineBackupView, false, 20, online, {QStringList()}},
        {"standard account", false, BackupSetOwnerKind::OnlineBackupView, true, 20, online, {}},
        {"local tree", true, BackupSetOwnerKind::LocalBackupSetWindow, true, 22, {"/Desktop", "/Documents", "/Music"},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HCUtility::setUserTypeWithDedupState(c.dedup);
        enumeratingOwner.kind = c.kind;
        enumeratingOwner.enumerations.clear();
        controller.mController().setMBackupSet({});
        QFile::remove(file(c.setFile));
        // Makes sure the home is not listed yet; with its node already there the round would not
        // test the walk from the root.
        ASSERT_FALSE(controller.mController().mMapTable().contains(homeTree()));
        QStringList expected;
        for (const QString &folder : c.saved)
            expected << home + folder;
        // Reads the file anew at each call, so it serves both for waiting until something is saved
        // and for the comparison.
        const auto saved = [&] {
            QStringList out;
            for (const QVariant &entry : platform::PropertyList::readArray(file(c.setFile)))
                out << entry.toString();
            return out;
        };

        controller.setDefaultBackupSetCheckStateToOne(c.firstLogin);
        EXPECT_TRUE(waitForCondition([&] { return !saved().isEmpty(); }));
        EXPECT_EQ(saved(), expected);
        // Lets a queued request reach the owner before the calls are compared, which matters most
        // for the rounds that expect none.
        QCoreApplication::processEvents();
        EXPECT_EQ(enumeratingOwner.enumerations, c.enumerations);
        // Loads still running would reach into the next round, which clears the set and switches
        // the owner.
        ASSERT_TRUE(waitForCondition([&] { return controller.isThreadRunning() == 0; }));
    }
}

// A German desktop names its user folders in German (user-dirs.dirs): they
// stand at the top and make the default selection, and the one the home
// lacks is told instead of left out without a word. An English "Desktop"
// left over is a folder like any other.
TEST_F(DefaultBackupSet, TheDesktopsOwnFolderNamesMakeTheSelection)
{
    QDir().mkpath(home + QStringLiteral("/.config"));
    QFile dirs(home + QStringLiteral("/.config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // Downloads and videos are named as well but belong to neither the top rows nor the selection,
    // so their absence from the home must not be reported.
    dirs.write("# written by xdg-user-dirs-update\n"
               "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
               "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
               "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
               "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
               "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
               "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n");
    // Closing writes out the buffered text before the controller looks for the folder names.
    dirs.close();
    makeHome({QStringLiteral("Schreibtisch"), QStringLiteral("Dokumente"), QStringLiteral("Musik"),
              QStringLiteral("Desktop"), QStringLiteral("Projects")});
    enumeratingOwner.kind = BackupSetOwnerKind::OnlineBackupView;
    controller.refreshLocalView();
    controller.numberOfChildrenOfItem(nullptr);
    // Waits by itself because refreshAndWalk looks for "Desktop" in the first row, which would not
    // come true here.
    ASSERT_TRUE(waitForCondition([&] {
        return controller.isThreadRunning() == 0 && topNames().size() > 3
               && topNames().first() == QLatin1String("Schreibtisch");
    }));
    EXPECT_EQ(topNames().mid(0, 3),
              (QStringList{QStringLiteral("Schreibtisch"), QStringLiteral("Musik"), QStringLiteral("Dokumente")}));
    // Pictures are the one default folder that the names file lists and the home lacks, so its
    // full path is reported.
    EXPECT_EQ(controller.missingDefaultFolders(), QStringList{home + QStringLiteral("/Bilder")});

    bool done = false;
    controller.addDefaultBackupset([&] { done = true; });
    ASSERT_TRUE(waitForCondition([&] { return done; }));
    QStringList saved;
    for (const QVariant &entry : platform::PropertyList::readArray(file(20)))
        saved << entry.toString();
    // Neither the missing folder nor the leftover English "Desktop" is in the saved set.
    EXPECT_EQ(saved, (QStringList{home + QStringLiteral("/Dokumente"), home + QStringLiteral("/Musik"),
                                  home + QStringLiteral("/Schreibtisch")}));
}

TEST_F(DefaultBackupSet, RefreshingTheHomeLibrarySkipsOneStepOfTheWalk)
{
    makeHome({"Desktop", "Library/Mail", "Music", "Documents", "Pictures"});
    refreshAndWalk(4);
    TreeViewController &tree = controller.mController();
    const TreeViewNodePtr root = tree.mRootItem();
    const TreeViewNodePtr library = tree.mMapTable().value(homeTree() + QStringLiteral("/Library"));
    const TreeViewNodePtr disk = tree.mMapTable().value(platform::StartupVolume::path());
    ASSERT_TRUE(library && disk && library->isExpanded());
    // The startup disk first: a walk step would put the home folders back on top.
    QList<TreeViewNodePtr> children = root->childList();
    // Moving the disk to the front leaves a mark: a step of the walk would undo it, so the first
    // row tells whether one was taken.
    children.removeAll(disk);
    children.prepend(disk);
    root->setChildren(children);
    // A dummy node as the only child stands for a list that is not loaded yet, so the load is over
    // when no thread runs and the dummy has been replaced.
    const auto loaded = [&] {
        return controller.isThreadRunning() == 0 && library->childList() != QList<TreeViewNodePtr>{tree.mDummyNode()};
    };

    controller.refreshNode(library);
    ASSERT_TRUE(waitForCondition(loaded));
    EXPECT_EQ(topNames().first(), QStringLiteral("Disk"));

    // Once only: the next load of the folder takes the step again.
    library->setChildren({tree.mDummyNode()});
    // With the dummy back the folder counts as not loaded and is fetched again. "Desktop"
    // returning to the first row shows that this load took the step.
    controller.fetchchildrenForItem(library);
    EXPECT_TRUE(waitForCondition([&] { return loaded() && topNames().first() == QLatin1String("Desktop"); }));
}

// In a home of this system a folder named "Library" is the user's own: with
// no mail folder in it the walk does not go into it, and its refresh holds
// back no step of the next walk.
TEST_F(DefaultBackupSet, AHomesOwnLibraryFolderIsNoStepOfTheWalk)
{
    makeHome({"Desktop", "Library", "Documents", "Pictures"});
    refreshAndWalk(3);
    EXPECT_FALSE(loadsSoFar().contains(homeTree() + QStringLiteral("/Library")));
    TreeViewController &tree = controller.mController();
    const TreeViewNodePtr root = tree.mRootItem();
    const TreeViewNodePtr disk = tree.mMapTable().value(platform::StartupVolume::path());
    // The walk's end does not mean that the home's own children are in the map yet, so the node is
    // waited for before it is fetched.
    ASSERT_TRUE(waitForCondition([&] { return tree.mMapTable().contains(homeTree() + QStringLiteral("/Library")); }));
    const TreeViewNodePtr library = tree.mMapTable().value(homeTree() + QStringLiteral("/Library"));
    ASSERT_TRUE(library && disk);
    QList<TreeViewNodePtr> children = root->childList();
    children.removeAll(disk);
    children.prepend(disk);
    root->setChildren(children);

    // If this refresh left a skipped step behind, it would be used up by the walk below and the
    // disk would stay in front.
    controller.refreshNode(library);
    // The next refresh's walk puts the home folders back on top.
    refreshAndWalk(3);
    EXPECT_EQ(topNames().mid(0, 3), (QStringList{"Desktop", "Documents", "Pictures"}));
}

} // namespace
