/*
 * Looks for the device record in two places and takes the first that can be read.
 */
#include "foundation/config/DeviceInfoFile.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/DictionaryFile.h"

#include <QFileInfo>

std::optional<QVariantMap> DeviceInfoFile::record()
{
    DictionaryFile::Read<QVariantMap> own = DictionaryFile::read(DictionaryFile::applicationFile(ApplicationFile::DeviceInfoPath));
    // An account file that exists but cannot be read is passed over just like a missing one, and
    // the root file is tried next.
    if (own.status == DictionaryFile::Status::Ok)
        return own.content;
    DictionaryFile::Read<QVariantMap> root =
        DictionaryFile::read(DictionaryFile::applicationFile(ApplicationFile::RootDeviceInfoPath));
    if (root.status == DictionaryFile::Status::Ok)
        return root.content;
    return std::nullopt;
}

// Looks only for the file, so true does not promise that record can read it.
bool DeviceInfoFile::exists()
{
    const QString path = DictionaryFile::applicationFile(ApplicationFile::DeviceInfoPath);
    return !path.isEmpty() && QFileInfo::exists(path);
}
