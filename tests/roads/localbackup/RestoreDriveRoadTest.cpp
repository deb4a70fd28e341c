// The restore view's drive pop-up follows the drives the system mounts and
// unmounts while the application runs, as the local pane's does.

#include "LocalBackupRoad.h"

TEST_F(LocalBackupRoad, TheRestoreViewOffersADriveMountedAndDropsItWhenUnmounted)
{
    drivesAtStartUp({QStringLiteral("Drive A")});
    showLocalPane();
    choose(QStringLiteral("Backup drive"), QStringLiteral("Drive A"));
    showTab(QStringLiteral("Restore"));
    toggle(QStringLiteral("Local Device"));
    find(QStringLiteral("Backup drive:"), QAccessible::ComboBox);

    mountDrive(QStringLiteral("Drive C"));
    check(waitForCondition([this] { return itemsOf(QStringLiteral("Backup drive:")).contains(QStringLiteral("Drive C")); }),
          QStringLiteral("the restore view does not offer the drive mounted"));
    unmountDrive(QStringLiteral("Drive C"));
    check(waitForCondition([this] { return !itemsOf(QStringLiteral("Backup drive:")).contains(QStringLiteral("Drive C")); }),
          QStringLiteral("the restore view still offers the drive unmounted"));
}
