// The online backup-set window: taking a row out of the list never takes a
// ticked folder out of the backup set without the user seeing it.

#include "Road.h"

#include "foundation/config/ApplicationFile.h"
#include "platform/PropertyList.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QWidget>

namespace {

const QString kTree = QStringLiteral("Files and folders");

class BackupSetRoad : public Road {
protected:
    void SetUp() override
    {
        Road::SetUp();
        for (const char *folder : {"Vol/a/inner", "Vol/b", "Vol/c"})
            ASSERT_TRUE(QDir().mkpath(env.mountRoot() + QLatin1Char('/') + QLatin1String(folder)));
    }
    // The menu of the tree's current row, opened as the keyboard opens it.
    void openMenu()
    {
        QWidget *tree = ScreenReader::widgetOf(find(kTree));
        QContextMenuEvent event(QContextMenuEvent::Keyboard, tree->rect().center(), tree->mapToGlobal(tree->rect().center()));
        QApplication::sendEvent(tree, &event);
        find(QStringLiteral("Remove from list"), QAccessible::MenuItem);
    }
    bool offered(const QString &item) { return !find(item, QAccessible::MenuItem)->state().disabled; }
    void choose(const QString &item)
    {
        QAccessibleInterface *entry = find(item, QAccessible::MenuItem);
        check(!entry->state().disabled, QStringLiteral("\"%1\" is not offered").arg(item));
        entry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    void closeMenu()
    {
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
    }
    // The online backup set as saved, each path with the folder names the
    // tree shows.
    QStringList savedSet() const
    {
        QStringList paths;
        for (const QVariant &path : platform::PropertyList::readArray(applicationFile(ApplicationFile::BackupsetPath)))
            paths << path.toString().section(QLatin1Char('/'), -2);
        paths.sort();
        return paths;
    }
};

} // namespace

TEST_F(BackupSetRoad, RemovingARowKeepsEveryTickedFolderInTheSet)
{
    signIn();
    showTab(QStringLiteral("Backup"));
    whenShown(kTree, [this] {
        // Folder "a" ticked: the volume shows part of it chosen.
        tick(kTree, {QStringLiteral("Vol"), QStringLiteral("a")});
        // A row that shows something chosen stays in the list.
        for (const QStringList &row : {QStringList{QStringLiteral("Vol"), QStringLiteral("a")}, QStringList{QStringLiteral("Vol")}}) {
            goToRow(kTree, row);
            openMenu();
            check(!offered(QStringLiteral("Remove from list")), QStringLiteral("\"Remove from list\" offered on ") + row.last());
            closeMenu();
        }
        // An unticked row leaves the list, and nothing chosen goes with it;
        // its folder stays open.
        goToRow(kTree, {QStringLiteral("Vol"), QStringLiteral("b")});
        openMenu();
        choose(QStringLiteral("Remove from list"));
        check(waitForCondition([this] { return !isShown(QStringLiteral("b")) && isShown(QStringLiteral("a")); }),
              QStringLiteral("row \"b\" stayed, or its folder closed"));
        check(waitForCondition([this] { return savedSet() == QStringList{QStringLiteral("Vol/a")}; }),
              QStringLiteral("the set file holds ") + savedSet().join(QLatin1Char(',')));
        press(QStringLiteral("Save"));
    });
    press(QStringLiteral("Change..."));
    ASSERT_TRUE(waitForCondition([this] { return armedStepsRan(); }));
    ASSERT_TRUE(waitForCondition([this] { return !isShown(kTree); }));
    EXPECT_EQ(savedSet(), QStringList{QStringLiteral("Vol/a")});
}
