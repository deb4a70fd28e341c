// The administrator's locks on the online and local backup sets, drawn on
// the views' "Change..." buttons, and two small status duties.

#include "shell/OVMainController.h"

#include "backup/BackupViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/User.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/PropertyList.h"
#include "shell/OVNamedColors.h"
#include "shell/SessionValues.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace {

using SessionValues::applicationFile;
using SessionValues::trace;

const char *kLockedTip = "This option has been locked by Administrator. Contact your Administrator to unlock it.";
const char *kUnlockedTip = "Add / edit files for your backup";
const char *kLookProperty = "changeButtonLook";
const char *kAlignmentProperty = "changeButtonTitleAlignment";

QString cssAlignment(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return QStringLiteral("right");
    if (alignment & Qt::AlignLeft)
        return QStringLiteral("left");
    return QStringLiteral("center");
}

// One style sheet carries the look and the title alignment together, so
// setting either keeps the other.
void restyle(QPushButton *button)
{
    const bool locked = button->property(kLookProperty).toString() == QLatin1String("locked");
    const QString alignment = cssAlignment(Qt::Alignment(button->property(kAlignmentProperty).toInt()));
    const QString look = locked
        ? QStringLiteral("QPushButton { background-color: rgb(199, 223, 245); border: none; border-radius: 4px; }")
        : QStringLiteral("QPushButton { background-color: %1; border: none; border-radius: 4px; }"
                         " QPushButton:pressed { background-color: %2; }")
              .arg(OVNamedColors::color(QStringLiteral("ChangeButtonColor")).name(),
                   OVNamedColors::color(QStringLiteral("ChangeButtonsAlternateBGC")).name());
    button->setStyleSheet(look
                          + QStringLiteral(" QPushButton { color: white; font-family: \"HelveticaNeue\"; "
                                           "font-size: 13px; text-align: %1; }")
                                .arg(alignment));
}

// A key counts only when present and true.
bool isLocked(const QVariantMap &locks, const QString &key)
{
    return locks.value(key).toBool();
}

void drawLock(OVMainController &controller, QPushButton *button, QLabel *lockImage, bool locked)
{
    lockImage->setVisible(locked);
    if (locked) {
        button->setToolTip(OVMainController::tr(kLockedTip));
        controller.changeToLockButton(button);
        controller.setChangeBtnTitleAlignment(Qt::AlignRight, button);
    } else {
        button->setEnabled(true);
        button->setToolTip(OVMainController::tr(kUnlockedTip));
        controller.changeToUnLockButton(button);
        controller.setChangeBtnTitleAlignment(Qt::AlignHCenter, button);
    }
}

} // namespace

void OVMainController::changeToLockButton(QPushButton *button)
{
    if (!button)
        return;
    button->setEnabled(false);
    button->setText(QString());
    button->setProperty(kLookProperty, QStringLiteral("locked"));
    restyle(button);
}

void OVMainController::changeToUnLockButton(QPushButton *button)
{
    if (!button)
        return;
    button->setText(tr("Change..."));
    button->setProperty(kLookProperty, QStringLiteral("unlocked"));
    button->setProperty(kAlignmentProperty, int(Qt::AlignHCenter));
    restyle(button);
}

void OVMainController::setChangeBtnTitleAlignment(Qt::Alignment alignment, QPushButton *button)
{
    if (!button)
        return;
    button->setProperty(kAlignmentProperty, int(alignment));
    restyle(button);
}

void OVMainController::checkFoBackupsetLock()
{
    BackupViewController *online = mBackupView;
    LocalBackupViewController *local = mLocalBackupView;
    const QString path = applicationFile(ApplicationFile::lockDetailsPath);
    bool readable = false;
    const QVariantMap locks =
        QFileInfo::exists(path) ? platform::PropertyList::readDictionary(path, &readable) : QVariantMap();
    // Without a readable file nothing is locked, whatever was locked before.
    const bool onlineLocked = readable && isLocked(locks, QStringLiteral("Default BackupSet"));
    const bool localLocked = readable && isLocked(locks, QStringLiteral("LocalBackupSet"));

    if (online) {
        // The view keeps its own flag: an unlocked set must be usable again.
        online->setIsChangeButtonLocked(onlineLocked);
        drawLock(*this, online->changeBackupSetButton(), online->onlineLockImage(), onlineLocked);
        if (!onlineLocked)
            online->changeBackupSetButtonMappedDrive()->setToolTip(OVMainController::tr(kUnlockedTip));
    }
    if (local) {
        local->setIsChangeButtonLocked(localLocked);
        drawLock(*this, local->localChangeBackupSetButton(), local->localLockImage(), localLocked);
    }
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
