/*
 * Keeps this computer's folder name for each account in one dictionary file keyed by user name.
 * Storing reads the whole file, changes one account's entry and writes everything back. A read
 * that reports the file as not writable ends the call before anything is changed.
 */
#include "foundation/config/NicknameFile.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/DictionaryFile.h"

#include <QFileInfo>

namespace {

const QString kEnabled = QStringLiteral("EnableMultipleMacBackupKey");
const QString kFolderName = QStringLiteral("MultipleMacFolderName");

} // namespace

QString NicknameFile::path()
{
    return DictionaryFile::applicationFile(ApplicationFile::MultiplePCStateFilePath);
}

std::optional<QString> NicknameFile::storedName(const QString &userName)
{
    const QVariant name =
        DictionaryFile::read(path()).content.value(userName).toMap().value(kFolderName);
    // A value of another type is not converted and counts as no name; an empty text is still
    // returned as a name.
    if (name.typeId() != QMetaType::QString)
        return std::nullopt;
    return name.toString();
}

bool NicknameFile::store(const QString &userName, const QString &name, bool enabled, QString *error)
{
    const QString file = path();
    DictionaryFile::Read<QVariantMap> read = DictionaryFile::read(file);
    if (!read.isWritable()) {
        if (error)
            *error = read.error;
        return false;
    }
    // Starting from the stored entry keeps its other keys; an unknown account starts with an empty
    // one.
    QVariantMap entry = read.content.value(userName).toMap();
    entry.insert(kEnabled, enabled ? QStringLiteral("1") : QStringLiteral("0"));
    entry.insert(kFolderName, name);
    read.content.insert(userName, entry);
    return DictionaryFile::write(file, read.content, error);
}

void NicknameFile::createWhenMissing()
{
    const QString file = path();
    if (!file.isEmpty() && !QFileInfo::exists(file))
        DictionaryFile::write(file, QVariantMap());
}
