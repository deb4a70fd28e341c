// Searching the account and restoring what was found.

#include "RestoreRoad.h"

#include "foundation/config/ApplicationFile.h"
#include "platform/PropertyList.h"

class SearchRoad : public RestoreRoad {};

// A folder searched from the tree's menu, one result ticked, Restore Now:
// the search's restore of that result reaches the daemon.
TEST_F(SearchRoad, AResultIsTickedAndRestored)
{
    openRestore();
    openContextMenu(kTree, {"Docs"});
    pressMenuItem(QStringLiteral("Search"));
    tick(QStringLiteral("Search results"), {QStringLiteral("/Docs/c.txt")});
    const QVariantMap request = pressRestoreNow();
    EXPECT_EQ(request.value("operationType").toInt(), 2);
    EXPECT_EQ(request.value("operationDetailedType").toInt(), 4);
    EXPECT_EQ(platform::PropertyList::read(applicationFile(ApplicationFile::RestoresetPath)).toMap(),
              (QVariantMap{{"/Docs/c.txt", true}}));
    expectNamedControls();
    expectFitsTheWindow();
}

// A name typed into the window's search field and confirmed: the account is
// searched for it, the result found is ticked and restored.
TEST_F(SearchRoad, ANameSearchedFromTheWindowIsRestored)
{
    openRestore();
    enterText(QStringLiteral("Search"), QStringLiteral("report.pdf"));
    tick(QStringLiteral("Search results"), {QStringLiteral("/Docs/report.pdf")});
    EXPECT_FALSE(utilityRuns({QStringLiteral("--search"), QStringLiteral("report.pdf")}).isEmpty());
    const QVariantMap request = pressRestoreNow();
    EXPECT_EQ(request.value("operationType").toInt(), 2);
    EXPECT_EQ(request.value("operationDetailedType").toInt(), 4);
    EXPECT_EQ(platform::PropertyList::read(applicationFile(ApplicationFile::RestoresetPath)).toMap(),
              (QVariantMap{{"/Docs/report.pdf", true}}));
    expectNamedControls();
    expectFitsTheWindow();
}
