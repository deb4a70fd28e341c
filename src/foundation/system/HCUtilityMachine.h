#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// This machine's identity and its remote folder names (HCUtilityMachine.cpp).
namespace HCUtility {

// "machineId" of the machine-information file, else the platform serial
// number, else "null".
QString machineID();
// getMachineName() for storage-service accounts, "" for every other.
QString machineName();
QString getMachineName();
QString getValidMachineName();
// "(null)" when the system has no computer name.
QString currentMachineName();
// This computer's folder name on the account: the account's
// "MultipleMacFolderName" in the multi-computer state, shared with every
// member of the group, when it is one plain folder name; nothing when it is
// missing, empty or not one folder name (the last traced once).
std::optional<QString> storedComputerFolderName();
// The stored name above, else machineName() ("" on a legacy account). The
// one answer for every user of the name: messages, drive indexes, drive
// paths, labels and the device's nickname.
QString computerFolderName();
// "/" + computerFolderName().
QString mpcName();
QString remoteManageComputereName();
// The same computer name always gives the same folder name.
QString getRemoteFolderName(const QString &computerName);
QString getValidRemoteFolderName(const QString &text);
QString validateText(const QString &text);
// A copy of the last entry of the profile's remote-management list; an
// invalid QVariant for nothing.
QVariant isAnyUserDeletedForProfile(const QString &profile);
bool isMachineDeletedForUserAndProfile(const QString &userName, const QString &profile);

} // namespace HCUtility
