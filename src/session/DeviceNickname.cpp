/*
 * Cleans a wished nickname into a folder name and falls back on current() when cleaning leaves
 * nothing.
 */
#include "session/DeviceNickname.h"

#include "foundation/system/HCUtilityMachine.h"

QString DeviceNickname::current()
{
    return HCUtility::computerFolderName();
}

QString DeviceNickname::valid(const QString &text)
{
    const QString name = HCUtility::getRemoteFolderName(text);
    return name.isEmpty() ? current() : name;
}
