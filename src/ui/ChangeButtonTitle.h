#pragma once

#include <Qt>

class QAbstractButton;

// The "Change..." buttons of the set panes: the unlocked title and colours,
// and the title aligned again; the tool tip the caller set stays.
namespace ChangeButtonTitle {
void changeToUnLockButton(QAbstractButton *button);
void setChangeBtnTitleAlignment(Qt::Alignment alignment, QAbstractButton *button);
} // namespace ChangeButtonTitle
