// The restore tab's source pop-up "Restore from:", which storage accounts
// show (deduplicated accounts choose their device instead).

#include "LocalBackupRoad.h"

// The backup drive, unmounted, chosen as the source: the user is told it
// is gone, and the account stays the source.
TEST_F(LocalBackupRoad, RestoreFromAnUnmountedDriveSaysItIsGone)
{
    account().kind = AccountKind::Storage;
    drivesAtStartUp({QStringLiteral("Drive A")});
    showLocalPane();
    choose(QStringLiteral("Backup drive"), QStringLiteral("Drive A"));
    showTab(QStringLiteral("Restore"));
    const QString source = QStringLiteral("Restore from:");
    find(source, QAccessible::ComboBox);
    const QString drive = QStringLiteral("Local Device: [Drive A]");
    check(itemsOf(source) == (QStringList{QStringLiteral("Online Account"), drive}),
          QStringLiteral("the sources offered: ") + itemsOf(source).join(QStringLiteral(", ")));
    unmountDrive(QStringLiteral("Drive A"));

    QString told;
    whenShown(QStringLiteral("OK"), [&] {
        for (QAccessibleInterface *text : ScreenReader::findAll(QStringLiteral("Unable to proceed as destination volume ejected."),
                                                                QAccessible::StaticText))
            told = ScreenReader::nameOf(text);
        press(QStringLiteral("OK"));
    });
    QAccessibleInterface *popUp = chooseMaybeRefused(source, drive);
    check(waitForCondition([this] { return armedStepsRan(); }), QStringLiteral("choosing the drive told nothing"));
    EXPECT_EQ(told, QStringLiteral("Unable to proceed as destination volume ejected."));
    EXPECT_EQ(popUp->text(QAccessible::Value), QStringLiteral("Online Account"));
    EXPECT_FALSE(isShown(QStringLiteral("Backup drive:"), QAccessible::ComboBox)) << "the drive is offered as the source";
}
