// The Restore tab as a user goes through it: a file ticked in the tree and
// restored, a file's versions and one of them restored, or their listing
// failing with its cause shown.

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

// A file's versions that the utility does not list (it answers with its own
// error line, and ends as if all went well): the versions pane says that
// they could not be fetched, with the utility's words, and shows no version
// as the file's list.
TEST_F(RestoreTreeRoad, VersionsThatFailToListShowTheirCauseAndNoVersion)
{
    openRestore();
    zarn->answer({QStringLiteral("--version-info"), QStringLiteral("/a.txt")},
                 ZarnStandIn::Run::printing({"ovzarn error: the versions of this file are unavailable\n"}));
    openContextMenu(kTree, {"a.txt"});
    pressMenuItem(QStringLiteral("Show Previous Versions"));
    find(QStringLiteral("Unable to fetch versions. Try again.\nReason: ovzarn error: the versions of this file are "
                        "unavailable"),
         QAccessible::StaticText);
    EXPECT_EQ(utilityRuns({QStringLiteral("--version-info"), QStringLiteral("/a.txt")}).size(), 1);
    QAccessibleInterface *versions = ScreenReader::readAfresh(find(QStringLiteral("Versions")));
    for (const QString &version : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")})
        EXPECT_TRUE(ScreenReader::findAll(version, QAccessible::Cell, versions).isEmpty()) << "version " << version.toStdString();
    expectNamedControls();
    expectFitsTheWindow();
}

// The account's first listing, cut short by the utility's crash after a row:
// the tab says the folder could not be listed and why, and shows none of the
// rows the utility printed before it died.
TEST_F(RestoreTreeRoad, AListingCutShortShowsWhyAndNoneOfItsRows)
{
    ZarnStandIn::Run cut =
        ZarnStandIn::Run::printing({"<item fname=\"Docs\" file_ver=\"-\" size=\"0\" restype=\"D\" />\n"});
    cut.crash = true;
    zarn->answer({QStringLiteral("--auth-list"), QStringLiteral("::home/")}, cut);
    signIn();
    showTab(QStringLiteral("Restore"));
    find(QStringLiteral("Unable to list the folder. Try again. Reason: Transfer utility terminated abnormally"),
         QAccessible::StaticText);
    EXPECT_TRUE(ScreenReader::findAll(QStringLiteral("Docs"), QAccessible::NoRole, ScreenReader::readAfresh(find(kTree)))
                    .isEmpty());
    expectNamedControls();
    expectFitsTheWindow();
}
