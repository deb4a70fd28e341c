#include "session/DeviceNickname.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/system/HCUtilityMachine.h"
#include "platform/PropertyList.h"

QString DeviceNickname::current()
{
    const QVariantMap state = platform::PropertyList::readDictionary(
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::MultiplePCStateFilePath));
    const QVariant folder =
        state.value(User::sharedUser()->UserName()).toMap().value(QStringLiteral("MultipleMacFolderName"));
    if (folder.typeId() == QMetaType::QString && !folder.toString().isEmpty())
        return folder.toString();
    return HCUtility::machineName();
}

QString DeviceNickname::valid(const QString &text)
{
    const QString name = HCUtility::getRemoteFolderName(text);
    return name.isEmpty() ? current() : name;
}
