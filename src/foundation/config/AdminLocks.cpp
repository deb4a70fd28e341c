/*
 * Reads the administrator's locks into a value object that is a snapshot; later changes to the
 * file need another read.
 */
#include "foundation/config/AdminLocks.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/DictionaryFile.h"
#include "foundation/config/OVSupportFileManager.h"

#include <QFileInfo>

QString AdminLocks::path()
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::lockDetailsPath);
}

AdminLocks AdminLocks::read(const QString &path)
{
    AdminLocks locks;
    if (path.isEmpty() || !QFileInfo::exists(path))
        return locks;
    // Set before reading, so an unreadable file still counts as existing, with its error kept.
    locks.mExists = true;
    const DictionaryFile::Read<QVariantMap> read = DictionaryFile::read(path);
    locks.mKeys = read.content;
    locks.mError = read.error;
    return locks;
}

std::optional<bool> AdminLocks::state(const QString &key) const
{
    const auto found = mKeys.constFind(key);
    // Keeps a missing key apart from one stored as false.
    if (found == mKeys.constEnd())
        return std::nullopt;
    return found->toBool();
}
