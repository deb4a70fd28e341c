/*
 * Draws a button and its lock image as locked or unlocked. drawLock makes the choice and sets the
 * tool tip, while ChangeButtonTitle supplies the title's alignment and the unlocked look.
 */
#include "ui/BackupSetLockLook.h"

#include "ui/ChangeButtonTitle.h"
#include "ui/SwatchButton.h"

#include <QCoreApplication>
#include <QLabel>

namespace BackupSetLockLook {

namespace {

QString tr(const char *text)
{
    // The strings are looked up in the "OVMainController" context, so their translations have to
    // be filed there.
    return QCoreApplication::translate("OVMainController", text);
}

} // namespace

void changeToLockButton(QAbstractButton *button)
{
    if (!button)
        return;
    button->setEnabled(false);
    button->setText(QString());
    // Any other kind of button is only disabled and emptied.
    if (auto *swatch = qobject_cast<SwatchButton *>(button))
        swatch->setImageColor(QColor(199, 223, 245));
}

void drawLock(QAbstractButton *button, QLabel *lockImage, bool locked)
{
    // Without a button the lock image is left as it was too.
    if (!button)
        return;
    if (lockImage)
        lockImage->setVisible(locked);
    if (locked) {
        button->setToolTip(tr("This option has been locked by Administrator. Contact your Administrator to unlock it."));
        changeToLockButton(button);
        ChangeButtonTitle::setChangeBtnTitleAlignment(Qt::AlignRight, button);
    } else {
        button->setEnabled(true);
        button->setToolTip(tr("Add / edit files for your backup"));
        ChangeButtonTitle::changeToUnLockButton(button);
        ChangeButtonTitle::setChangeBtnTitleAlignment(Qt::AlignHCenter, button);
    }
}

} // namespace BackupSetLockLook
