/*
 * Keeps one dictionary with an entry per user name, and holds the tests applied to exclusion
 * lists. A change goes through updateEntry, which reads the store, hands one account's map to a
 * callback and writes everything back. The path helpers keep the home folder, and the folders that
 * contain it, out of a list.
 */
#include "foundation/config/ExclusionStore.h"

#include "foundation/config/AdminLocks.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/DictionaryFile.h"
#include "foundation/config/OVSupportFileManager.h"

#include <QDir>

QString ExclusionStore::path()
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::AppDefaultSettings);
}

ExclusionStore::Contents ExclusionStore::read()
{
    Contents contents;
    const QString file = path();
    if (file.isEmpty()) {
        contents.status = Status::Unreadable;
        contents.error = QStringLiteral("The settings file has no path");
        return contents;
    }
    DictionaryFile::Read<QVariantMap> read = DictionaryFile::read(file);
    switch (read.status) {
    case DictionaryFile::Status::Missing:
        break;
    case DictionaryFile::Status::Ok:
        contents.store = std::move(read.content);
        contents.status = Status::Ok;
        break;
    case DictionaryFile::Status::Unreadable:
        contents.status = Status::Unreadable;
        contents.error = QStringLiteral("The settings file %1 cannot be read").arg(file);
        break;
    }
    return contents;
}

// An unknown name, or a value that is no map, gives an empty map.
QVariantMap ExclusionStore::entry(const QVariantMap &store, const QString &userName)
{
    return store.value(userName).toMap();
}

bool ExclusionStore::write(const QVariantMap &store, QString *error)
{
    QString reason;
    if (DictionaryFile::write(path(), store, &reason))
        return true;
    if (error)
        *error = QStringLiteral("The settings file %1 cannot be written: %2").arg(path(), reason);
    return false;
}

bool ExclusionStore::updateEntry(const QString &userName, const std::function<void(QVariantMap &)> &change,
                                 QString *error)
{
    Contents contents = read();
    // Stopping here keeps an unreadable store from being replaced by one that holds this account
    // alone.
    if (!contents.isWritable()) {
        if (error)
            *error = contents.error;
        return false;
    }
    QVariantMap account = entry(contents.store, userName);
    change(account);
    // entry returned a copy, so the changed map has to be put back before the write.
    contents.store.insert(userName, account);
    return write(contents.store, error);
}

bool ExclusionStore::isOne(const QVariant &state)
{
    // Booleans are taken as they are; anything else must convert to exactly 1. A number 2 or the
    // text "abc" is refused, though toBool would accept both.
    if (state.typeId() == QMetaType::Bool)
        return state.toBool();
    bool ok = false;
    const qlonglong value = state.toLongLong(&ok);
    return ok && value == 1;
}

QStringList ExclusionStore::activeKeys(const QVariantMap &list)
{
    // Keys come out in the map's ascending order.
    QStringList keys;
    for (auto it = list.cbegin(); it != list.cend(); ++it) {
        if (isActive(it.value()))
            keys.append(it.key());
    }
    return keys;
}

bool ExclusionStore::isHomeOrAbove(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Cleaning both sides removes trailing slashes and ".." parts, so "/Users/me/" equals
    // "/Users/me". The comparison is on text alone: links are not resolved and case matters.
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString entry = QDir::cleanPath(path);
    // The added slash limits the prefix test to whole folder names: for the home "/Users/me",
    // "/Users" matches but "/Users/m" does not. The root needs its own test, because with the
    // slash added it becomes "//", which that home does not start with.
    return entry == home || entry == QLatin1String("/") || home.startsWith(entry + QLatin1Char('/'));
}

QStringList ExclusionStore::withoutHomeOrAbove(QStringList paths)
{
    paths.removeIf([](const QString &path) { return isHomeOrAbove(path); });
    return paths;
}

bool ExclusionStore::dropHomeOrAbove(QVariantMap &list)
{
    // True means at least one key was removed, so the caller can tell that the list has changed.
    return list.removeIf([](QVariantMap::iterator entry) { return isHomeOrAbove(entry.key()); }) > 0;
}

std::optional<bool> ExclusionStore::excludeLock()
{
    return AdminLocks::read().state(QStringLiteral("exclude"));
}
