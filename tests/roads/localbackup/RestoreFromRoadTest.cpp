// The restore tab's source pop-up "Restore from:", which storage accounts
// show (deduplicated accounts choose their device instead).

#include "LocalBackupRoad.h"

class RestoreFromRoad : public LocalBackupRoad {
protected:
    const QString source = QStringLiteral("Restore from:");
    const QString drive = QStringLiteral("Local Device: [Drive A]");

    // A storage account whose backup drive, Drive A, is chosen in the local
    // pane; the Restore tab shown with its sources.
    void openRestoreWithBackupDrive()
    {
        account().kind = AccountKind::Storage;
        drivesAtStartUp({QStringLiteral("Drive A")});
        showLocalPane();
        choose(QStringLiteral("Backup drive"), QStringLiteral("Drive A"));
        showTab(QStringLiteral("Restore"));
        find(source, QAccessible::ComboBox);
    }
};

// The backup drive, unmounted, chosen as the source: the user is told it
// is gone, and the account stays the source.
TEST_F(RestoreFromRoad, RestoreFromAnUnmountedDriveSaysItIsGone)
{
    openRestoreWithBackupDrive();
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

// The backup drive, mounted, chosen as the source before the drive choice
// was ever made: its files are shown, nothing is said to be ejected.
TEST_F(RestoreFromRoad, RestoreFromAMountedDriveShowsTheDrive)
{
    openRestoreWithBackupDrive();

    bool toldEjected = false;
    whenShown(
        QStringLiteral("Unable to proceed as destination volume ejected."),
        [&] {
            toldEjected = true;
            press(QStringLiteral("OK"));
        },
        QAccessible::StaticText);
    choose(source, drive);
    check(waitForCondition([this] { return isShown(QStringLiteral("Backup drive:"), QAccessible::ComboBox); }),
          QStringLiteral("the drive is not the source; shown:\n") + ScreenReader::describeShown());
    EXPECT_FALSE(toldEjected);
    EXPECT_EQ(valueOf(source, QAccessible::ComboBox), drive);
    EXPECT_EQ(valueOf(QStringLiteral("Backup drive:"), QAccessible::ComboBox), QStringLiteral("Drive A"));
    EXPECT_TRUE(find(QStringLiteral("Local Device"), QAccessible::RadioButton)->state().checked);
    forgetStepsNotRun();
}
