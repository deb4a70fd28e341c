// The row menus of the search results and of a standard account's trash,
// each item chosen as a screen reader chooses it (its press action, no click
// and no key in the menu): the item does what a click does, for the row the
// menu opened on, and the menu closes. Each road starts the application
// afresh: a table's keyboard cursor starts at its first row.

#include "PlistReadBack.h"
#include "RestoreRoad.h"

#include "foundation/config/ApplicationFile.h"

#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <functional>

namespace {

const QString kResults = QStringLiteral("Search results");
const QString kTrashItems = QStringLiteral("Trash items");

} // namespace

class ResultMenusRoad : public RestoreRoad {
protected:
    void waitFor(const std::function<bool()> &condition, const QString &failure)
    {
        check(waitForCondition(condition), failure + QStringLiteral("; shown:\n") + ScreenReader::describeShown());
    }
    // Searches the folder from the tree's menu; its results show.
    void searchDocs()
    {
        openRestore();
        openContextMenu(kTree, {"Docs"});
        pressMenuItem(QStringLiteral("Search"));
        find(QStringLiteral("/Docs/c.txt"));
    }
    void openStandardTrash()
    {
        openRestore();
        press(QStringLiteral("View Trash"));
        find(QStringLiteral("/old.txt"));
    }
    // Opens the row's menu as the keyboard does and chooses the item
    // through its press action; the menu must be gone after it.
    void chooseFromRowMenu(const QString &table, const QString &row, const QString &item)
    {
        openContextMenu(table, {row});
        pressMenuItem(item);
        waitFor(&ResultMenusRoad::noMenuShown, QStringLiteral("a menu stayed open after \"%1\"").arg(item));
    }
    int runsOf(const QStringList &when) const { return int(utilityRuns(when).size()); }
    int restoreRequests() const { return int(daemon.receivedOfType(QStringLiteral("clientCoreOperation")).size()); }

private:
    static bool noMenuShown()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMenu *>(top) && top->isVisible())
                return false;
        }
        return true;
    }
};

// The result restored alone: the daemon is asked to restore it.
TEST_F(ResultMenusRoad, SearchRestore)
{
    searchDocs();
    const int before = restoreRequests();
    chooseFromRowMenu(kResults, QStringLiteral("/Docs/c.txt"), QStringLiteral("Restore"));
    waitFor([this, before] { return restoreRequests() > before; }, QStringLiteral("the daemon was asked for no restore"));
    EXPECT_EQ(daemonData(QStringLiteral("clientCoreOperation")).value(before).value("operationType").toInt(), 2);
    EXPECT_EQ(PlistReadBack::dictionary(applicationFile(ApplicationFile::RestoresetPath)), (QVariantMap{{"/Docs/c.txt", true}}));
}

// The result's versions: the utility lists them and they show.
TEST_F(ResultMenusRoad, SearchShowVersions)
{
    searchDocs();
    chooseFromRowMenu(kResults, QStringLiteral("/Docs/report.pdf"), QStringLiteral("Show Versions"));
    waitFor([this] { return runsOf({QStringLiteral("--version-info"), QStringLiteral("/Docs/report.pdf")}) == 1; },
            QStringLiteral("the utility was asked for no versions of the result"));
    find(QStringLiteral("Versions"));
}

// The result deleted, once the question is answered Yes.
TEST_F(ResultMenusRoad, SearchDelete)
{
    searchDocs();
    answer(QStringLiteral("Would you like to delete the selected item(s)?"), QStringLiteral("Yes"));
    chooseFromRowMenu(kResults, QStringLiteral("/Docs/c.txt"), QStringLiteral("Delete"));
    waitFor([this] { return runsOf({QStringLiteral("--delete-items")}) == 1; },
            QStringLiteral("the utility was asked to delete nothing"));
    EXPECT_EQ(utilityRuns({QStringLiteral("--delete-items")}).first().filesFrom, QStringList{"/Docs/c.txt"});
}

// A trashed file's versions in a standard account's trash.
TEST_F(ResultMenusRoad, StandardTrashShowVersions)
{
    account().kind = AccountKind::Storage;
    openStandardTrash();
    chooseFromRowMenu(kTrashItems, QStringLiteral("/old.txt"), QStringLiteral("Show Versions"));
    waitFor([this] { return runsOf({QStringLiteral("--version-info"), QStringLiteral("/old.txt")}) == 1; },
            QStringLiteral("the utility was asked for no versions of the trashed file"));
    find(QStringLiteral("Versions"));
}
