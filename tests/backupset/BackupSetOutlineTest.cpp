/*
 * Drives a backup set tree through its outline view and context menu over a small folder tree made
 * for the test, and checks what rows show, which can be ticked or excluded, and what reaches the
 * saved set. The fixture points a shared controller at a fake owner and a scripted session before
 * it builds the view, and resets the account type, which is global state. Rows load in the
 * background, so the tests wait for the top level first and then open folders one level at a time.
 * Rows are found by their shown name, and those needed after a reload or a sort are held as
 * persistent indexes.
 */
#include "EventLoopWait.h"
#include "QuestionClicks.h"
#include "LoadingTestSupport.h"
#include "FakeSession.h"

#include "backupset/BackupSetOutlineMenu.h"
#include "backupset/BackupSetOutlineView.h"
#include "backupset/BackupSetTreeModel.h"
#include "foundation/config/HCUtilityAccount.h"
#include "platform/PropertyList.h"

#include "../foundation_widgets/ScreenshotFolder.h"
#include "WindowFit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An owner whose backup state a test can switch, and which records enumeration requests in order
// instead of acting on them, so that a test can compare the whole sequence of calls.
struct RunningBackupOwner : LoadingOwner {
    bool running = false;
    QList<bool> enumNow;
    void setEnumNow(bool enumerate) override { enumNow << enumerate; }
    bool mBackupRunning() const override { return running; }
};

class BackupSetOutline : public LoadingFixture {
protected:
    void SetUp() override
    {
        LoadingFixture::SetUp();
        // The account type is static state that outlives a test, so it is set here rather than
        // taken over from the test before.
        HCUtility::setUserTypeWithDedupState(false);
        controller.setOwner(&runningOwner);
        controller.setSession(&session);
        // mkpath also makes the missing parents, so Vol itself comes from this call. Two folders
        // and one file are enough to see sorting among folders and against files, and inner gives
        // a second level to open.
        QDir().mkpath(env.mountRoot() + QStringLiteral("/Vol/a/inner"));
        QDir().mkpath(env.mountRoot() + QStringLiteral("/Vol/b"));
        // The unnamed QFile closes at the end of the statement and leaves an empty file behind.
        QFile(env.mountRoot() + QStringLiteral("/Vol/c.txt")).open(QIODevice::WriteOnly);
        // Built after the controller has its owner and session, so that whatever is asked of them
        // while the view is made or shown finds them in place.
        view = std::make_unique<BackupSetOutlineView>(&controller);
        view->resize(640, 360);
        view->show();
    }
    void TearDown() override
    {
        // The view goes first, while the controller it was built on is still there; the base
        // fixture goes last.
        view.reset();
        // This runs even when a test stopped half way on the other account type.
        HCUtility::setUserTypeWithDedupState(false);
        LoadingFixture::TearDown();
    }

    // Follows the pointers without a check, so it can be used only between SetUp and TearDown.
    BackupSetTreeModel &model() { return *view->treeModel(); }
    // Takes an index in any column and reads the text from the name column of the same row, so
    // callers can pass column 0 whatever that column holds.
    QString name(const QModelIndex &index)
    {
        return model().data(model().index(index.row(), BackupSetTreeModel::NameColumn, index.parent())).toString();
    }
    // Gives the rows in the model's order, with the placeholder if there is one, so a comparison
    // checks the sorting as well as the content. A folder not yet listed gives an empty list.
    QStringList rowNames(const QModelIndex &parent)
    {
        QStringList names;
        for (int row = 0; row < model().rowCount(parent); ++row)
            names << name(model().index(row, 0, parent));
        return names;
    }
    // Compares the shown text, not the path, and returns the first match. No match gives an
    // invalid index, which the model takes as the top level when it is used as a parent, so check
    // the result before going on with it.
    QModelIndex rowNamed(const QModelIndex &parent, const QString &wanted)
    {
        for (int row = 0; row < model().rowCount(parent); ++row) {
            const QModelIndex index = model().index(row, 0, parent);
            if (name(index) == wanted)
                return index;
        }
        return QModelIndex();
    }
    // Opens a row as a click on its triangle does and waits for its rows.
    QModelIndex open(const QModelIndex &parent, const QString &wanted)
    {
        // Persistent, because loading changes the rows while the wait below still asks about this
        // one.
        const QPersistentModelIndex index = rowNamed(parent, wanted);
        // Reports a missing row but lets the test go on: ASSERT can be used only in functions that
        // return nothing.
        EXPECT_TRUE(index.isValid()) << wanted.toStdString();
        view->expand(index);
        // All three parts are needed: no loader is running, there is at least one row, and the
        // first row is no longer the placeholder. A folder that gets no rows would run the wait
        // out, so this helper is for folders with content.
        EXPECT_TRUE(waitForCondition([&] {
            return controller.isThreadRunning() == 0 && model().rowCount(index) > 0
                   && name(model().index(0, 0, index)) != QStringLiteral("Loading...");
        }));
        return index;
    }
    // Waits for the Vol row and not for the end of all loading, so it proves that the top level is
    // listed but says nothing about the folders below.
    void loadTopLevel()
    {
        EXPECT_TRUE(waitForCondition([&] { return rowNames(QModelIndex()).contains(QStringLiteral("Vol")); }));
    }

    // The controller is given the address of this object and of the session below, so both must
    // stay alive through TearDown.
    RunningBackupOwner runningOwner;
    // Questions are declined unless scripted.
    FakeSession session;
    std::unique_ptr<BackupSetOutlineView> view;
};

TEST_F(BackupSetOutline, TheTopLevelShowsLoadingUntilTheRootIsListed)
{
    controller.setLoadHook([](const QString &) {});
    // Nothing has been waited for yet, so the placeholder must be there as soon as the view is
    // shown.
    EXPECT_EQ(rowNames(QModelIndex()), QStringList({QStringLiteral("Loading...")}));
    const QModelIndex loading = model().index(0, BackupSetTreeModel::NameColumn);
    // An invalid value tells Qt's item views to draw nothing for that role. The placeholder is
    // text alone: no icon, no triangle and no check box.
    EXPECT_FALSE(model().data(loading, Qt::DecorationRole).isValid());
    EXPECT_FALSE(model().hasChildren(loading));
    EXPECT_FALSE(model().data(model().index(0, BackupSetTreeModel::CheckColumn), Qt::CheckStateRole).isValid());
    loadTopLevel();
    EXPECT_EQ(rowNames(QModelIndex()).first(), QStringLiteral("Disk"));
    // A folder not yet listed can open but shows no rows.
    const QModelIndex volume = rowNamed(QModelIndex(), QStringLiteral("Vol"));
    // hasChildren is what makes Qt draw the triangle, while rowCount counts listed rows, so the
    // two may disagree until the folder is opened.
    EXPECT_TRUE(model().hasChildren(volume));
    EXPECT_EQ(model().rowCount(volume), 0);
    EXPECT_FALSE(model().nodeForIndex(volume)->isExpanded());
}

TEST_F(BackupSetOutline, OpenFoldersStayOpenAcrossReloadsAndSortingStaysInsideVolumes)
{
    loadTopLevel();
    // Kept for the end of the test, where sorting must leave the top level in this order.
    const QStringList volumes = rowNames(QModelIndex());
    const QModelIndex volume = open(QModelIndex(), QStringLiteral("Vol"));
    EXPECT_EQ(rowNames(volume), QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c.txt")}));
    // Persistent, because the sort below moves this row from 0 to 1, and a plain index would go on
    // saying 0.
    const QPersistentModelIndex a = open(volume, QStringLiteral("a"));
    EXPECT_EQ(rowNames(a), QStringList({QStringLiteral("inner")}));

    // A tick reloads the tree; what is open stays open.
    ASSERT_TRUE(model().setData(model().index(rowNamed(volume, QStringLiteral("b")).row(),
                                              BackupSetTreeModel::CheckColumn, volume),
                                Qt::Checked, Qt::CheckStateRole));
    // In ascending order the rows are a, b and c.txt, so row 1 is b. Its box is waited for, since
    // the reload may not be done when setData returns.
    ASSERT_TRUE(waitForCondition([&] {
        return model().data(model().index(1, BackupSetTreeModel::CheckColumn, volume), Qt::CheckStateRole)
               == QVariant(Qt::Checked);
    }));
    EXPECT_TRUE(view->isExpanded(volume));
    EXPECT_TRUE(view->isExpanded(a));
    // One ticked row among the three in Vol does not show in Vol's own box, which still reads
    // unchecked.
    EXPECT_EQ(model().data(model().index(0, BackupSetTreeModel::CheckColumn, QModelIndex(rowNamed(QModelIndex(), QStringLiteral("Vol")))),
                           Qt::CheckStateRole),
              QVariant(Qt::Unchecked));

    view->sortByColumn(BackupSetTreeModel::NameColumn, Qt::DescendingOrder);
    // Descending order swaps the folders a and b, but c.txt stays last: the file is not sorted in
    // among the folders.
    EXPECT_EQ(rowNames(volume), QStringList({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c.txt")}));
    EXPECT_EQ(rowNames(QModelIndex()), volumes);
    EXPECT_TRUE(view->isExpanded(a));
}

// A box is worked out from two stored states, where 1 is checked, 0 unchecked and -1 mixed. A
// parent at 1 or 0 decides for the row, and a mixed parent lets the row's own state show. A row at
// 1 is therefore drawn unchecked under a parent at 0, but checked under a parent at -1.
TEST_F(BackupSetOutline, RowsShowACheckedOrUncheckedParentAndTheirOwnUnderAMixedOneWithoutChangingIt)
{
    loadTopLevel();
    const QModelIndex volume = open(QModelIndex(), QStringLiteral("Vol"));
    const TreeViewNodePtr volumeNode = model().nodeForIndex(volume);
    const TreeViewNodePtr b = model().nodeForIndex(rowNamed(volume, QStringLiteral("b")));
    // Goes through the model's data call, as the view does when it draws, and not through the
    // node, so it gives the state that is shown and not the one that is stored.
    const auto shown = [&] {
        return model().data(model().index(rowNamed(volume, QStringLiteral("b")).row(), BackupSetTreeModel::CheckColumn, volume),
                            Qt::CheckStateRole);
    };
    struct Case {
        const char *name;
        qint64 parent;
        qint64 own;
        Qt::CheckState expected;
    };
    for (const Case &c : {Case{"checked parent", 1, 0, Qt::Checked}, Case{"unchecked parent", 0, 1, Qt::Unchecked},
                          Case{"mixed parent", -1, 1, Qt::Checked}, Case{"mixed parent, mixed row", -1, -1, Qt::PartiallyChecked}}) {
        SCOPED_TRACE(c.name);
        volumeNode->setCheckBoxState(c.parent);
        b->setCheckBoxState(c.own);
        EXPECT_EQ(shown(), QVariant(c.expected));
        // Drawing is no edit: what the set saves stays as it was.
        EXPECT_EQ(b->checkState(), c.own);
    }
}

TEST_F(BackupSetOutline, ExcludedRowsAreDisabledOnDeduplicatedAccountsOnly)
{
    loadTopLevel();
    const QModelIndex volume = open(QModelIndex(), QStringLiteral("Vol"));
    // Only Vol is marked. The row checked below is its first child, a, so the test also proves
    // that exclusion reaches down from the parent.
    model().nodeForIndex(volume)->setIsExcluded(true);
    const QModelIndex checkBox = model().index(0, BackupSetTreeModel::CheckColumn, volume);
    for (const bool dedup : {false, true}) {
        SCOPED_TRACE(dedup ? "deduplicated" : "standard");
        // No reload comes between this switch and the checks, so the model has to take the account
        // type into account at the time it is asked.
        HCUtility::setUserTypeWithDedupState(dedup);
        // On a deduplicated account the row loses both its enabled flag and its triangle, so it
        // can be neither ticked nor opened. On a standard one it keeps both.
        EXPECT_EQ(model().flags(checkBox).testFlag(Qt::ItemIsEnabled), !dedup);
        EXPECT_EQ(model().hasChildren(model().index(0, 0, volume)), !dedup);
        // Red either way: the parent is excluded.
        EXPECT_EQ(model().data(model().index(0, BackupSetTreeModel::NameColumn, volume), Qt::ForegroundRole),
                  QVariant(QColor(239, 86, 88)));
    }
}

TEST_F(BackupSetOutline, NamesThatAreNotTextAreShownAndRefusedWhenTicked)
{
    // File names on Linux are bytes and need not be valid UTF-8. The bad names are put together as
    // bytes and made with system calls, because a QString cannot carry 0xff or 0xfe through
    // unchanged. Mind what follows such an escape: a letter from a to f or a digit would be read
    // as part of it.
    const QByteArray volume = QFile::encodeName(env.mountRoot() + QStringLiteral("/Vol/"));
    const int fd = ::open((volume + "bad\xff.txt").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // Five bytes, to be found again in the size column.
    ASSERT_EQ(::write(fd, "12345", 5), 5);
    ::close(fd);
    ASSERT_EQ(::mkdir((volume + "dir\xfe").constData(), 0700), 0);
    const int inner = ::open((volume + "dir\xfe/inner.txt").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(inner, 0);
    ::close(inner);
    // U+FFFD is the Unicode replacement character, shown in place of a byte that does not decode:
    // bad, 0xff, .txt becomes bad, U+FFFD, .txt.
    const QString badFile = QStringLiteral("bad\uFFFD.txt");
    const QString badFolder = QStringLiteral("dir\uFFFD");

    loadTopLevel();
    const QModelIndex vol = open(QModelIndex(), QStringLiteral("Vol"));
    const QModelIndex file = rowNamed(vol, badFile);
    const QModelIndex folder = rowNamed(vol, badFolder);
    ASSERT_TRUE(file.isValid()) << rowNames(vol).join(' ').toStdString();
    ASSERT_TRUE(folder.isValid());
    // No file on disk has the name that is shown, so kind and size can be right only if they were
    // read by the original bytes.
    EXPECT_TRUE(model().nodeForIndex(file)->isAFile());
    EXPECT_FALSE(model().nodeForIndex(folder)->isAFile());
    EXPECT_TRUE(model().data(model().index(file.row(), BackupSetTreeModel::SizeColumn, vol)).toString().contains("5"));

    // The set file keeps paths as text: ticked, it says so and stays off.
    session.clicks.script = {"OK"};
    model().setData(model().index(file.row(), BackupSetTreeModel::CheckColumn, vol), Qt::Checked, Qt::CheckStateRole);
    // Has to stop the test on failure, because first() below needs a list that is not empty.
    ASSERT_EQ(session.clicks.asked.size(), 1);
    EXPECT_TRUE(session.clicks.asked.first().message.contains(badFile))
        << session.clicks.asked.first().message.toStdString();
    // The node's state and the saved set are separate, so a refusal has to leave both untouched.
    EXPECT_EQ(model().nodeForIndex(file)->checkState(), 0);
    EXPECT_TRUE(controller.mController().mBackupSet().empty());

    // What such a folder holds is listed, and refused too: its path holds
    // the folder's name.
    const QModelIndex opened = open(vol, badFolder);
    const QModelIndex inside = rowNamed(opened, QStringLiteral("inner.txt"));
    ASSERT_TRUE(inside.isValid()) << rowNames(opened).join(' ').toStdString();
    model().setData(model().index(inside.row(), BackupSetTreeModel::CheckColumn, opened), Qt::Checked,
                    Qt::CheckStateRole);
    // The list keeps the questions asked since the test began, so the second refusal brings it to
    // two.
    ASSERT_EQ(session.clicks.asked.size(), 2);
    EXPECT_TRUE(session.clicks.asked.last().message.contains(QStringLiteral("inner.txt")));
    EXPECT_EQ(model().nodeForIndex(inside)->checkState(), 0);
    EXPECT_TRUE(controller.mController().mBackupSet().empty());
}

// Drops the same folder twice while a backup runs, answered No and then Yes. The first must leave
// the set empty, and the second must get the path into the set file.
TEST_F(BackupSetOutline, ADropDuringABackupAsksToRestartAndNoAddsNothing)
{
    const QString dropped = makeFolder(QStringLiteral("dropped"));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dropped)});
    // The folder of the set file is made beforehand, so that the save after the accepted drop has
    // somewhere to write.
    QDir().mkpath(QFileInfo(file(20)).path());
    HCUtility::setUserTypeWithDedupState(true);
    runningOwner.running = true;
    loadTopLevel();

    session.clicks.script = {"No"};
    // A row and column of -1 are Qt's way of saying that the drop landed on the parent itself. The
    // parent is the invalid index here, so the drop is on no row in particular.
    EXPECT_FALSE(model().dropMimeData(&mime, Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_EQ(session.clicks.asked.size(), 1);
    EXPECT_TRUE(controller.mController().mBackupSet().empty());
    EXPECT_EQ(runningOwner.enumNow, QList<bool>({false}));

    session.clicks.script = {"Yes"};
    EXPECT_TRUE(model().dropMimeData(&mime, Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_EQ(session.clicks.asked.size(), 2);
    // The list is not cleared between the drops: one false from the declined drop, then false and
    // true from the accepted one.
    EXPECT_EQ(runningOwner.enumNow, QList<bool>({false, false, true}));
    // The set is saved in the background, and without the flush the read below could come before
    // the write.
    ASSERT_TRUE(session.files().flush(5000));
    EXPECT_TRUE(platform::PropertyList::readArray(file(20)).contains(dropped));

    QMimeData text;
    text.setText(QStringLiteral("not a file"));
    EXPECT_FALSE(model().canDropMimeData(&text, Qt::CopyAction, -1, -1, QModelIndex()));
}

// The steps build on one another: a real click excludes a, the table below needs it excluded, and
// the refresh at the end needs the owner and account put back.
TEST_F(BackupSetOutline, TheContextMenuOpensForTheClickedRowAndItsItemsActOnIt)
{
    controller.setMUserName(QStringLiteral("alice"));
    loadTopLevel();
    const QPersistentModelIndex volume = open(QModelIndex(), QStringLiteral("Vol"));
    const TreeViewNodePtr a = model().nodeForIndex(rowNamed(volume, QStringLiteral("a")));
    BackupSetOutlineMenu &menu = *view->contextMenu();

    // A right click on a row opens the menu for that row.
    const QPoint point = view->visualRect(rowNamed(volume, QStringLiteral("a"))).center();
    // visualRect gives viewport coordinates, so the event is sent to the viewport, and the point
    // is mapped only for the global position.
    QContextMenuEvent click(QContextMenuEvent::Mouse, point, view->viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(view->viewport(), &click);
    ASSERT_TRUE(waitForCondition([&] { return menu.isVisible(); }));
    EXPECT_TRUE(controller.isContextMenuPresented());
    EXPECT_EQ(menu.exclusionItem()->text(), QStringLiteral("Exclude this folder from backup"));
    EXPECT_TRUE(menu.exclusionItem()->isEnabled());
    EXPECT_TRUE(menu.refreshItem()->isEnabled());
    menu.exclusionItem()->trigger();
    // Triggering an action from code does not close its menu as a click would, so it is hidden by
    // hand. The controller must then stop reporting it as open.
    menu.hide();
    EXPECT_FALSE(controller.isContextMenuPresented());
    EXPECT_TRUE(a->isExcluded());
    // The exclusion must reach the lists and not just the node. They are asked with the path in
    // their own stored form.
    EXPECT_TRUE(controller.exclusions().listsContain(ExclusionLists::storedPath(a->fullPath())));

    // The items for other clicks and states.
    const TreeViewNodePtr file = model().nodeForIndex(rowNamed(volume, QStringLiteral("c.txt")));
    const TreeViewNodePtr placeholder = controller.mController().mDummyNode();
    struct Case {
        const char *name;
        TreeViewNodePtr clicked;
        bool outlineEnabled;
        bool running;
        QString menuTitle;
        bool dedupEnumerated;
        QString exclusionTitle;
        // A hidden item is also disabled.
        bool refreshEnabled, exclusionEnabled, refreshShown, exclusionShown;
    };
    // The four flags at the end are refresh enabled, exclusion enabled, refresh shown and
    // exclusion shown. For a plain file, false, true, true, true means that both items show but
    // only the exclusion can be used.
    const QList<Case> cases = {
        {"excluded folder", a, true, false, {}, false, "Remove this folder from exclude", true, true, true, true},
        {"file", file, true, false, {}, false, "Exclude this file from backup", false, true, true, true},
        {"file during a backup", file, true, true, {}, false, "Exclude this file from backup", false, false, true, true},
        {"outside any row", nullptr, true, false, {}, false, {}, true, false, true, true},
        {"the Loading... row", placeholder, true, false, {}, false, {}, false, false, true, true},
        {"disabled outline", file, false, false, {}, false, "Exclude this file from backup", false, false, false, false},
        // The local window's menu keeps its exclusion item; the tab's loses it.
        {"local window, enumerated account", file, true, false, "LocalMenu", true, {}, false, true, true, true},
        {"enumerated deduplicated account", file, true, false, {}, true, {}, false, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Owner, account and menu title carry over from case to case, so each case sets all three,
        // and does so before prepare looks at them.
        runningOwner.running = c.running;
        HCUtility::setUserTypeWithDedupState(c.dedupEnumerated);
        controller.setContextMenuTitle(c.menuTitle);
        controller.resetView();
        // Cleared so that a title found below was set by this prepare and not left by the case
        // before. An empty expected title means that prepare sets none.
        menu.exclusionItem()->setText(QString());
        menu.prepare(c.clicked, c.outlineEnabled);
        EXPECT_EQ(menu.exclusionItem()->text(), c.exclusionTitle);
        EXPECT_EQ(menu.refreshItem()->isEnabled(), c.refreshEnabled);
        EXPECT_EQ(menu.exclusionItem()->isEnabled(), c.exclusionEnabled);
        EXPECT_EQ(menu.refreshItem()->isVisible(), c.refreshShown);
        EXPECT_EQ(menu.exclusionItem()->isVisible(), c.exclusionShown);
    }
    // The last case leaves a deduplicated account behind, so the state the fixture began with is
    // put back before the refresh is tried.
    HCUtility::setUserTypeWithDedupState(false);
    runningOwner.running = false;

    // Refresh opens a closed folder with its rows; outside any row the tree
    // starts over.
    const QPersistentModelIndex aRow = rowNamed(volume, QStringLiteral("a"));
    menu.prepare(a, true);
    menu.refreshItem()->trigger();
    EXPECT_TRUE(waitForCondition([&] { return view->isExpanded(aRow) && rowNames(aRow) == QStringList{"inner"}; }));
    const TreeViewNodePtr oldRoot = controller.mController().mRootItem();
    menu.prepare(nullptr, true);
    menu.refreshItem()->trigger();
    // Starting over replaces the root node itself and not just its rows.
    EXPECT_NE(controller.mController().mRootItem(), oldRoot);
    EXPECT_FALSE(aRow.isValid());
}

// The window's own actions: reload the tree, take a ticked row's path out of
// the set, take a row out of the tree. None changes what is backed up
// unseen: a row that shows something chosen is never taken out of the tree.
TEST_F(BackupSetOutline, TheWindowsPathActionsReachTheTree)
{
    loadTopLevel();
    const QPersistentModelIndex volume = open(QModelIndex(), QStringLiteral("Vol"));
    const TreeViewNodePtr a = model().nodeForIndex(rowNamed(volume, QStringLiteral("a")));
    const TreeViewNodePtr file = model().nodeForIndex(rowNamed(volume, QStringLiteral("c.txt")));
    const TreeViewNodePtr disk = model().nodeForIndex(volume);
    BackupSetOutlineMenu &menu = *view->contextMenu();
    // Ticking c.txt sets its node to 1 and leaves Vol mixed at -1, since a and b stay unticked.
    // The table below depends on these states.
    controller.toggleCheckBoxState(file);
    ASSERT_EQ(file->checkState(), 1);
    ASSERT_EQ(disk->checkState(), -1);
    struct Case {
        const char *name;
        TreeViewNodePtr clicked;
        bool reload, remove, removeRow;
    };
    // Taking a path out of the set needs a ticked row, and taking out a row needs an unticked one,
    // so the mixed volume allows neither. Reload is offered in all four cases, even with no row
    // clicked.
    for (const Case &c : {Case{"ticked file", file, true, true, false}, Case{"mixed volume", disk, true, false, false},
                          Case{"unticked folder", a, true, false, true},
                          Case{"outside any row", nullptr, true, false, false}}) {
        SCOPED_TRACE(c.name);
        menu.prepare(c.clicked, true);
        EXPECT_EQ(menu.reloadItem()->isEnabled(), c.reload);
        EXPECT_EQ(menu.deleteItem()->isEnabled(), c.remove);
        EXPECT_EQ(menu.deleteFullNodeItem()->isEnabled(), c.removeRow);
    }

    menu.prepare(a, true);
    menu.deleteFullNodeItem()->trigger();
    // The table is keyed by full path, so a path missing from it means that the row has left the
    // tree.
    EXPECT_FALSE(controller.mController().mMapTable().contains(a->fullPath()));
    menu.prepare(file, true);
    menu.deleteItem()->trigger();
    EXPECT_EQ(file->checkState(), 0);
    // The path action unticked the row but left it usable. It is ticked again to give the reload
    // something to keep.
    controller.toggleCheckBoxState(file);
    menu.prepare(nullptr, true);
    menu.reloadItem()->trigger();
    // The new tree has not listed Vol again, so the file has no node, yet the set still holds its
    // path: what is saved does not depend on what is listed.
    EXPECT_FALSE(controller.mController().mMapTable().contains(file->fullPath()));
    EXPECT_EQ(controller.mController().mBackupSet(), SavedPathSet({file->fullPath()}));
}

// The outline as a person sees it, drawn from the test's own home down, so
// that nothing of this machine shows (the folders above the home hold
// whatever the machine holds).
TEST_F(BackupSetOutline, Screenshot)
{
    const QString home = QDir::homePath();
    // The home's standard folders are rows of their own elsewhere: these
    // are the user's own.
    for (const char *folder : {"Letters/2024", "Projects/site", "Recipes"})
        QDir().mkpath(home + QLatin1Char('/') + QLatin1String(folder));
    // Given before any folder is opened, so that the rows listed from here on can take their boxes
    // from it.
    controller.mController().setMBackupSet({treePath(home + QStringLiteral("/Letters/2024"))});
    loadTopLevel();
    QModelIndex parent = open(QModelIndex(), QStringLiteral("Disk"));
    // Goes down one path part at a time, because a row exists only once the folder above it is
    // listed. For a home of /tmp/x this opens Disk, then tmp, then x.
    for (const QString &part : home.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parent = open(parent, part);
    const QPersistentModelIndex homeRow = parent;
    open(homeRow, QStringLiteral("Letters"));
    open(homeRow, QStringLiteral("Projects"));
    view->setRootIndex(homeRow);
    QStringList shown = rowNames(homeRow);
    // The home may also hold dot entries, which are left out of the comparison.
    shown.removeIf([](const QString &name) { return name.startsWith(QLatin1Char('.')); });
    // The extra brackets keep the commas in the list from splitting the macro's arguments.
    EXPECT_EQ(shown, (QStringList{"Letters", "Projects", "Recipes"}));
    view->resize(720, 420);
    ScreenshotFolder folder;
    EXPECT_TRUE(view->grab().save(folder.filePath(QStringLiteral("backupset-outline.png"))));
    view->show();
    // Joined into one string, so that a failure prints the rows concerned.
    EXPECT_EQ(WindowFit::misdrawnRows(view.get()).join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace
