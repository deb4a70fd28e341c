// The two trash views: items put back, deleted for good, a file's versions
// restored, the trash emptied.

#include "RestoreRoad.h"

class TrashRoad : public RestoreRoad {
protected:
    void openTrash()
    {
        openRestore();
        press(QStringLiteral("View Trash"));
        find(QStringLiteral("Trash items"));
    }
    // The utility answers the trash's listing with a row and then dies.
    void cutShort(const QStringList &listing, const QByteArray &row)
    {
        ZarnStandIn::Run cut = ZarnStandIn::Run::printing({row});
        cut.crash = true;
        zarn->answer(listing, cut);
    }
    void expectNoRow(const QString &name)
    {
        EXPECT_TRUE(
            ScreenReader::findAll(name, QAccessible::NoRole, ScreenReader::readAfresh(find(QStringLiteral("Trash items"))))
                .isEmpty());
        expectNamedControls();
        expectFitsTheWindow();
    }
};

// A standard account's trash: an item put back, another deleted for good;
// each reaches the utility and ends with a successful report.
TEST_F(TrashRoad, StandardTrashPutsBackAndDeletesForever)
{
    account().kind = AccountKind::Storage;
    openTrash();
    answerPutBack({QStringLiteral("old.txt")});
    tick(QStringLiteral("Trash items"), {QStringLiteral("/old.txt")});
    press(QStringLiteral("Put Back"));
    find(QStringLiteral("1 item moved successfully"), QAccessible::StaticText);
    const QList<ZarnStandIn::Received> putBack = utilityRuns({QStringLiteral("--moveto-original")});
    ASSERT_EQ(putBack.size(), 1);
    EXPECT_EQ(putBack.first().filesFrom, QStringList{"/old.txt"});

    answerTrashDeletion({QStringLiteral("Old/draft.txt")});
    // The page listed again after the put back comes unticked.
    tick(QStringLiteral("Trash items"), {QStringLiteral("/Old/draft.txt")});
    answer(QStringLiteral("Would you like to delete the selected item(s)?"), QStringLiteral("Yes"));
    const int listed = int(utilityRuns({QStringLiteral("--search"), QStringLiteral("--trash")}).size());
    press(QStringLiteral("Delete Forever"));
    // Deleted, the page is listed again.
    check(waitForCondition([&] {
              return utilityRuns({QStringLiteral("--search"), QStringLiteral("--trash")}).size() > listed;
          }),
          QStringLiteral("the trash page was not listed again after the deletion"));
    const QList<ZarnStandIn::Received> deleted = utilityRuns({QStringLiteral("--deletefrom-trash")});
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted.first().filesFrom, QStringList{"/Old/draft.txt"});
    expectNamedControls();
    expectFitsTheWindow();
}

// A deduplicated account's trash: a trashed file's versions, one restored;
// then the whole trash emptied.
TEST_F(TrashRoad, DeduplicatedTrashRestoresAVersionAndEmpties)
{
    openTrash();
    openContextMenu(QStringLiteral("Trash items"), {QStringLiteral("old.txt")});
    pressMenuItem(QStringLiteral("Versions"));
    selectRow(QStringLiteral("Versions"), QStringLiteral("1"));
    const QVariantMap request = pressRestoreNow();
    const QVariantMap data = request.value("operationData").toMap();
    EXPECT_EQ(request.value("operationDetailedType").toInt(), 6);
    EXPECT_EQ(data.value("versionForRestore").toInt(), 1);
    EXPECT_EQ(data.value("versionRestoreFileName").toString(), "/old.txt");
    finishRestore(request);

    answerTrashDeletion({QStringLiteral("old.txt"), QStringLiteral("Old/draft.txt")});
    answer(QStringLiteral("Your trash items will be automatically deleted within 30 days.\n Would you like to empty the "
                          "trash items completely?"),
           QStringLiteral("Yes"));
    const int listed = int(utilityRuns({QStringLiteral("--auth-list"), QStringLiteral("--trash")}).size());
    press(QStringLiteral("Empty Trash"));
    // Emptied, the trash is listed again.
    check(waitForCondition([&] {
              return utilityRuns({QStringLiteral("--auth-list"), QStringLiteral("--trash")}).size() > listed;
          }),
          QStringLiteral("the trash was not listed again after emptying it"));
    EXPECT_EQ(utilityRuns({QStringLiteral("--empty-trash")}).size(), 1);
    expectNamedControls();
    expectFitsTheWindow();
}

// A trash whose listing the utility cuts short (it dies after a row), in each
// trash view: the trash says that it could not be listed, and why, and shows
// none of the rows printed before the crash.
TEST_F(TrashRoad, AStandardTrashListingCutShortShowsWhyAndNoneOfItsRows)
{
    account().kind = AccountKind::Storage;
    cutShort({QStringLiteral("--search"), QStringLiteral("--trash")},
             "<item fname=\"/old.txt\" size=\"5\" mod_time=\"2024/01/15 10:00:00\" restype=\"F\" file_ver=\"1\" "
             "in_trash=\"1\" />\n");
    openTrash();
    find(QStringLiteral("Unable to list the trash. Try again. Reason: Transfer utility terminated abnormally"),
         QAccessible::StaticText);
    expectNoRow(QStringLiteral("/old.txt"));
}

TEST_F(TrashRoad, ADeduplicatedTrashListingCutShortShowsWhyAndNoneOfItsRows)
{
    cutShort({QStringLiteral("--auth-list"), QStringLiteral("--trash"), QStringLiteral("::home/")},
             "<item fname=\"old.txt\" file_ver=\"1\" size=\"5\" restype=\"F\" />\n");
    openTrash();
    find(QStringLiteral("Unable to list the trash. Try again.\nReason: Transfer utility terminated abnormally"),
         QAccessible::StaticText);
    expectNoRow(QStringLiteral("old.txt"));
}
