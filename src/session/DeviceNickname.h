#pragma once

#include <QString>

// The nickname of this computer as a device of the account.
namespace DeviceNickname {

// This computer's folder name on the account (HCUtility's
// computerFolderName(): the checked stored name, else this computer's name).
QString current();
// The text made into a valid computer folder name; the current nickname
// when nothing of it is left.
QString valid(const QString &text);

} // namespace DeviceNickname
