/*
 * Drives the local backup view through its lock and its set table, checking the widgets after each
 * step. The first test rewrites the lock details file, calls viewWillAppear and then compares the
 * button, the lock image and the context menu with the expected state. One view serves all its
 * cases, so each case starts from what the previous one left.
 */
#include "LocalBackupTestSupport.h"

#include "ui/DraggableTableView.h"

#include <QAction>
#include <QTableView>

// The administrator's lock of the local set, read afresh on each check:
// missing, unreadable, false, true, and unlocked again.
TEST_F(LocalBackupTest, TheLockFollowsTheLockDetailsFile)
{
    const QString path = file(ApplicationFile::lockDetailsPath);
    // Opening a QFile for writing creates the file but not its folder, so the folder has to exist
    // first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A failed ASSERT_TRUE returns from this lambda only; the calling case still runs its checks.
    const auto writeRaw = [&path](const QByteArray &bytes) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    struct Case {
        const char *name;
        std::function<void()> arrange;
        bool locked;
    };
    // The order matters: "unlocked again" must follow "true" to show that a lock already applied
    // is lifted.
    const QList<Case> cases{
        {"missing", [&] { QFile::remove(path); }, false},
        {"unreadable", [&] { writeRaw("not a property list"); }, false},
        {"false", [&] { write(ApplicationFile::lockDetailsPath, QVariantMap{{"LocalBackupSet", false}}); }, false},
        {"other key only", [&] { write(ApplicationFile::lockDetailsPath, QVariantMap{{"Default BackupSet", true}}); }, false},
        {"true", [&] { write(ApplicationFile::lockDetailsPath, QVariantMap{{"LocalBackupSet", true}}); }, true},
        {"unlocked again", [&] { write(ApplicationFile::lockDetailsPath, QVariantMap{{"LocalBackupSet", false}}); }, false},
    };
    // Row 0 must exist, since a right click outside the rows disables the remove items whatever
    // the lock says.
    view->setLocalBackupSetArray({"/a", "/b"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        view->viewWillAppear();
        SwatchButton *button = view->localChangeBackupSetButton();
        EXPECT_EQ(view->isLocalBackupButtonLocked(), c.locked);
        EXPECT_EQ(button->isEnabled(), !c.locked);
        // isHidden reads the widget's own state, so it doesn't depend on the parent window being
        // on screen.
        EXPECT_EQ(view->localLockImage()->isHidden(), !c.locked);
        EXPECT_EQ(button->text(), c.locked ? "" : "Change...");
        EXPECT_EQ(button->toolTip(), c.locked ? "This option has been locked by Administrator. Contact your "
                                                "Administrator to unlock it."
                                              : "Add / edit files for your backup");
        // The context menu's remove items follow the lock.
        view->tableRightClicked(0);
        EXPECT_EQ(view->removeSelectedFromBackupSet()->isEnabled(), !c.locked);
        EXPECT_EQ(view->removeAllFromBackupSet()->isEnabled(), !c.locked);
    }
}

// A right click outside the rows disables the menu; one on another row
// than the single selected one selects it first.
TEST_F(LocalBackupTest, TheSetTablesClicksAndMenu)
{
    view->setLocalBackupSetArray({"/a", "/b", "/c"});
    EXPECT_TRUE(view->mDefaultLabel()->isHidden());
    QTableView *table = view->mLocalBackupSetTableView();
    table->selectRow(0);
    view->tableRightClicked(2);
    // One selected row, now 2, shows that the click replaced the selection of row 0 instead of
    // extending it.
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows().first().row(), 2);
    EXPECT_TRUE(view->removeSelectedFromBackupSet()->isEnabled());

    view->tableRightClicked(-1);
    EXPECT_FALSE(view->removeSelectedFromBackupSet()->isEnabled());
    EXPECT_FALSE(view->removeAllFromBackupSet()->isEnabled());

    // Emptying the set brings back the label that three rows kept hidden.
    view->setLocalBackupSetArray({});
    EXPECT_FALSE(view->mDefaultLabel()->isHidden());
}
