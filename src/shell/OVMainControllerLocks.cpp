// The administrator's locks on the online and local backup sets, drawn on
// the views' "Change..." buttons, and two small status duties.

#include "shell/OVMainController.h"

#include "backup/BackupViewController.h"
#include "ui/ChangeButtonTitle.h"
#include "backup/SwatchButton.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/User.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "foundation/widgets/HCUtilityStyling.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/PropertyList.h"
#include "ui/BackupSetLockLook.h"
#include "ui/OVNamedColors.h"
#include "session/SessionValues.h"

#include <QFileInfo>
#include <QLabel>

namespace {

using SessionValues::applicationFile;
using SessionValues::trace;

const char *kUnlockedTip = "Add / edit files for your backup";

// A key counts only when present and true.
bool isLocked(const QVariantMap &locks, const QString &key)
{
    return locks.value(key).toBool();
}

} // namespace

void OVMainController::changeToLockButton(QAbstractButton *button)
{
    BackupSetLockLook::changeToLockButton(button);
}

void OVMainController::changeToUnLockButton(QAbstractButton *button)
{
    ChangeButtonTitle::changeToUnLockButton(button);
}

void OVMainController::setChangeBtnTitleAlignment(Qt::Alignment alignment, QAbstractButton *button)
{
    ChangeButtonTitle::setChangeBtnTitleAlignment(alignment, button);
}

void OVMainController::checkFoBackupsetLock()
{
    BackupViewController *online = mBackupView;
    LocalBackupViewController *local = mLocalBackupView;
    // Without a readable file nothing is locked, whatever was locked before.
    const QVariantMap locks = files().lockDetails();
    const bool onlineLocked = isLocked(locks, QStringLiteral("Default BackupSet"));

    if (online) {
        // The view keeps its own flag: an unlocked set must be usable again.
        online->setIsChangeButtonLocked(onlineLocked);
        BackupSetLockLook::drawLock(online->changeBackupSetButton(), online->onlineLockImage(), onlineLocked);
        if (!onlineLocked)
            online->changeBackupSetButtonMappedDrive()->setToolTip(OVMainController::tr(kUnlockedTip));
    }
    // The local view reads the same list and draws its own lock.
    if (local)
        local->checkFoLocalBackupsetLock();
}

void OVMainController::writeDedupStatusInPlist()
{
    // The daemon reads it; an existing file keeps what it says.
    SessionValues::createWhenMissing(applicationFile(ApplicationFile::UserStatusForDedup),
                                     {{QStringLiteral("EnumerationStatus"), QStringLiteral("1")}});
}

void OVMainController::InjectFinderPluginAfterDelay()
{
    const QVariantMap states = platform::PropertyList::readDictionary(applicationFile(ApplicationFile::SyncEnableStateFilePath));
    const QString userName = User::sharedUser()->UserName().toLower();
    const bool syncEnabled = states.value(userName).toBool();
    trace(QStringLiteral("user or password change case injecting plugin"));
    trace(QStringLiteral("dict entries:%1 user:%2 isSyncEnabled:%3")
              .arg(states.size())
              .arg(userName)
              .arg(syncEnabled ? 1 : 0));
    // There is no file manager extension to inject on this desktop.
    trace(QStringLiteral("No file manager extension to inject"));
}
