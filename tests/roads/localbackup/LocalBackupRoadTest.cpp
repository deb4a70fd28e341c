// Backing up to a local drive, as a user does: the drive chosen in the
// pop-up or in the location window is the one the backup goes to.

#include "LocalBackupRoad.h"

// The set's photos lie on Drive A and the choice is Drive B, so a destination taken from the set,
// or from the first drive, would fail the checks.
TEST_F(LocalBackupRoad, TheDriveChosenInThePopUpIsTheOneBackedUpTo)
{
    drivesAtStartUp({QStringLiteral("Drive A"), QStringLiteral("Drive B")});
    showLocalPane();
    addPhotosToLocalSet(QStringLiteral("Drive A"));
    choose(QStringLiteral("Backup drive"), QStringLiteral("Drive B"));
    backUpNow();
    EXPECT_EQ(localBackupDestinations().last(), drivePath(QStringLiteral("Drive B")));
    EXPECT_EQ(destinationRecord(), drivePath(QStringLiteral("Drive B")));
    // The account remembers the drive by its name, while the request and the destination record
    // hold its full path.
    EXPECT_EQ(rememberedDrive(), QStringLiteral("Drive B"));
}

TEST_F(LocalBackupRoad, TheDriveChosenInTheLocationWindowIsTheOneBackedUpTo)
{
    drivesAtStartUp({QStringLiteral("Drive A"), QStringLiteral("Drive B")});
    showLocalPane();
    addPhotosToLocalSet(QStringLiteral("Drive A"));
    chooseInLocationWindow(QStringLiteral("Drive B"));
    // Checked before the backup starts: the choice made in the window must already show in the
    // pane's pop-up, which is the other way to choose a drive.
    EXPECT_EQ(valueOf(QStringLiteral("Backup drive"), QAccessible::ComboBox), QStringLiteral("Drive B"));
    backUpNow();
    EXPECT_EQ(localBackupDestinations().last(), drivePath(QStringLiteral("Drive B")));
    EXPECT_EQ(destinationRecord(), drivePath(QStringLiteral("Drive B")));
    EXPECT_EQ(rememberedDrive(), QStringLiteral("Drive B"));
}

TEST_F(LocalBackupRoad, ADriveMountedWhileRunningIsOfferedAndLeavesWhenUnmounted)
{
    drivesAtStartUp({QStringLiteral("Drive A")});
    showLocalPane();
    // Drive A is chosen before the other drive appears, so that the last check can tell whether
    // the coming and going of Drive C moved the selection.
    choose(QStringLiteral("Backup drive"), QStringLiteral("Drive A"));
    mountDrive(QStringLiteral("Drive C"));
    // The pop-up follows the mount table with a delay, so its items are polled. This wait also
    // keeps the later one honest: Drive C has to be listed before its absence means anything.
    check(waitForCondition([this] { return itemsOf(QStringLiteral("Backup drive")).contains(QStringLiteral("Drive C")); }),
          QStringLiteral("the drive mounted is not offered"));
    unmountDrive(QStringLiteral("Drive C"));
    check(waitForCondition([this] { return !itemsOf(QStringLiteral("Backup drive")).contains(QStringLiteral("Drive C")); }),
          QStringLiteral("the drive unmounted is still offered"));
    EXPECT_EQ(valueOf(QStringLiteral("Backup drive"), QAccessible::ComboBox), QStringLiteral("Drive A"));
}
