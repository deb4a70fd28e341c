/*
 * Reads and writes the settings file of the signed-in account's files, a map from user name to
 * that user's own settings map. A change to one user goes through updateEntry, which reads the
 * whole map, changes one entry and writes the whole map back, so the other users' entries are
 * carried over. Failures come back as a status or false with a message, and a missing file is told
 * apart from an unreadable one. The exclude lock comes from the separate lock details and is never
 * written here.
 */
#include "backupset/ExclusionStore.h"

#include "session/AccountFiles.h"

#include <QFileInfo>

namespace {

// The store is asked for where no session is at hand: the account files of
// the signed-in account's path table.
AccountFiles &files()
{
    return AccountFiles::unattached();
}

} // namespace

QString ExclusionStore::path()
{
    return files().settingsPath();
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
    // A file that does not exist yet is no failure: the contents go back with their initial status
    // and no message.
    if (!QFileInfo::exists(file))
        return contents;
    if (std::optional<QVariantMap> store = files().readSettings()) {
        contents.store = std::move(*store);
        contents.status = Status::Ok;
    } else {
        contents.status = Status::Unreadable;
        contents.error = QStringLiteral("The settings file %1 cannot be read").arg(file);
    }
    return contents;
}

// An unknown user name gives an empty map, so updateEntry can start a new user's entry from it.
QVariantMap ExclusionStore::entry(const QVariantMap &store, const QString &userName)
{
    return store.value(userName).toMap();
}

bool ExclusionStore::write(const QVariantMap &store, QString *error)
{
    QString reason;
    if (files().writeSettings(store, &reason))
        return true;
    if (error)
        *error = QStringLiteral("The settings file %1 cannot be written: %2").arg(path(), reason);
    return false;
}

bool ExclusionStore::updateEntry(const QString &userName, const std::function<void(QVariantMap &)> &change,
                                 QString *error)
{
    Contents contents = read();
    // Stops before the change runs, so a store that could not be read is not replaced by one that
    // holds this single entry.
    if (!contents.isWritable()) {
        if (error)
            *error = contents.error;
        return false;
    }
    QVariantMap account = entry(contents.store, userName);
    change(account);
    contents.store.insert(userName, account);
    return write(contents.store, error);
}

// A bool counts as it is; anything else must convert to the whole number 1. So 1 and "1" give
// true, while 2, "yes" and an invalid value give false.
bool ExclusionStore::isOne(const QVariant &state)
{
    if (state.typeId() == QMetaType::Bool)
        return state.toBool();
    bool ok = false;
    const qlonglong value = state.toLongLong(&ok);
    return ok && value == 1;
}

QStringList ExclusionStore::activeKeys(const QVariantMap &list)
{
    QStringList keys;
    // The map iterates in key order, so the result is sorted by key.
    for (auto it = list.cbegin(); it != list.cend(); ++it) {
        if (isActive(it.value()))
            keys.append(it.key());
    }
    return keys;
}

std::optional<bool> ExclusionStore::excludeLock()
{
    // Read only, and asked where no session is at hand.
    const QVariantMap locks = AccountFiles::unattached().lockDetails();
    const auto found = locks.constFind(QStringLiteral("exclude"));
    // No entry is a different answer from an entry that says false, so the caller can tell "not
    // set" from "unlocked".
    if (found == locks.constEnd())
        return std::nullopt;
    return found->toBool();
}
