// The Restore tab as a user goes through it: a file ticked in the tree and
// restored, a file's versions and one of them restored.

#include "RestoreRoad.h"

#include "foundation/config/ApplicationFile.h"
#include "platform/PropertyList.h"

#include <QWidget>

class RestoreTreeRoad : public RestoreRoad {};

// A file ticked in the tree, Restore Now: the daemon is asked for the
// account's restore, whose items are the restore set's files, which hold
// the file ticked; the daemon's end brings a restore's summary.
TEST_F(RestoreTreeRoad, RestoreNowRestoresTheTickedFile)
{
    openRestore();
    tick(kTree, {"Docs", "c.txt"});
    const QVariantMap request = pressRestoreNow();
    EXPECT_EQ(request.value("operationType").toInt(), 2);
    EXPECT_EQ(request.value("operationDetailedType").toInt(), 2);
    EXPECT_FALSE(request.value("operationData").toMap().value("restoreLocation").toString().isEmpty());
    EXPECT_EQ(platform::PropertyList::read(applicationFile(ApplicationFile::RestoresetPath)).toMap(),
              (QVariantMap{{"Docs/c.txt", true}}));

    QString summary;
    closeSummaryWhenShown(&summary);
    finishRestore(request);
    check(waitForCondition([this] { return armedStepsRan(); }), QStringLiteral("no restore summary was shown"));
    EXPECT_TRUE(summary.contains("Files restored now: 1")) << summary.toStdString();
    EXPECT_TRUE(mWindowTitles.contains("Restore Summary")) << mWindowTitles.join(", ").toStdString();
    expectNamedControls();
    expectFitsTheWindow();
}

// What a person sees first of the tab on an account that may restore from a
// drive: the tree's names have room, each source shows one mark, and the
// tab fits the window's default size.
TEST_F(RestoreTreeRoad, TheTreeShowsItsNamesAndEachSourceOneMark)
{
    account().kind = AccountKind::Storage;
    openRestore();
    find(QStringLiteral("Local Device"), QAccessible::RadioButton);
    QWidget *tree = ScreenReader::widgetOf(find(kTree));
    // The row's name cell, not its check box of the same name.
    QAccessibleInterface *nameCell = nullptr;
    for (QAccessibleInterface *cell : ScreenReader::findAll(QStringLiteral("Docs"), QAccessible::NoRole, find(kTree)))
        nameCell = nameCell || cell->state().checkable ? nameCell : cell;
    check(nameCell != nullptr, QStringLiteral("the tree shows no row \"Docs\""));
    EXPECT_GT(nameCell->rect().width(), tree->width() / 3) << "the name column is squeezed";
    for (const QString &mark : {QStringLiteral("\u25C9"), QStringLiteral("\u25CB")})
        EXPECT_TRUE(ScreenReader::findAll(mark, QAccessible::StaticText).isEmpty()) << "a second mark beside a choice";
    expectNamedControls();
    expectFitsTheWindow();
}

// A file's versions from the tree's menu, one chosen and restored: the
// daemon is asked for that version of that file.
TEST_F(RestoreTreeRoad, AFilesVersionIsChosenAndRestored)
{
    openRestore();
    openContextMenu(kTree, {"a.txt"});
    pressMenuItem(QStringLiteral("Show Previous Versions"));
    selectRow(QStringLiteral("Versions"), QStringLiteral("2"));
    EXPECT_EQ(utilityRuns({QStringLiteral("--version-info"), QStringLiteral("/a.txt")}).size(), 1);
    const QVariantMap request = pressRestoreNow();
    const QVariantMap data = request.value("operationData").toMap();
    EXPECT_EQ(request.value("operationDetailedType").toInt(), 6);
    EXPECT_EQ(data.value("versionRestoreType").toInt(), 1);
    EXPECT_EQ(data.value("versionForRestore").toInt(), 2);
    EXPECT_EQ(data.value("versionRestoreFileName").toString(), "/a.txt");
    expectNamedControls();
    expectFitsTheWindow();
}
