#pragma once

#include <QString>
#include <QVariant>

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
// "/" + this computer's folder name on the account.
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
