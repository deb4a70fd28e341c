#pragma once

class QAbstractButton;
class QLabel;

// The administrator's lock as the set panes draw it on their "Change..."
// button and lock image: one drawing for the online and the local set.
namespace BackupSetLockLook {

// The locked look: disabled, no title, a light swatch.
void changeToLockButton(QAbstractButton *button);
// The button and the image for the lock's state, with the tool tip that
// says why (locked) or what the button does (unlocked).
void drawLock(QAbstractButton *button, QLabel *lockImage, bool locked);

} // namespace BackupSetLockLook
