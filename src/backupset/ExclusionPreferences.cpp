/*
 * Turns an account's stored exclusion entry into rows for the settings view, and the rows back
 * into an entry. fetchPreferenceValuesFromFile prepares the entry and writes it; the two load
 * methods read it, or the legacy preferences where those still hold something;
 * saveExcludePreference rebuilds the lists from the rows. Loading can add rows that the store does
 * not hold, and those reach the file only with a save. Nothing is kept between calls, so each one
 * works on what it reads at that moment.
 */
#include "backupset/ExclusionPreferences.h"

#include "backupset/ExclusionDefaults.h"
#include "foundation/config/ExclusionStore.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/core/TextFormat.h"
#include "foundation/system/HCUtilityParsers.h"
#include "session/AccountFiles.h"

#include <QFileInfo>

using namespace ExclusionKeys;

namespace {

QVariantMap allTrue(const QStringList &paths)
{
    QVariantMap list;
    for (const QString &path : paths)
        list.insert(path, true);
    return list;
}

QVariantMap monitorEntry(const QString &userName)
{
    const QString file = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("MonitorPreferenceFile")));
    return AccountFiles::unattached().readDictionaryFile(file).value_or(QVariantMap()).value(userName).toMap();
}

void appendRows(QList<SourceListNode> &rows, const QVariantMap &list)
{
    for (auto it = list.cbegin(); it != list.cend(); ++it) {
        const QFileInfo info(it.key());
        // The last argument is true for what is not a folder. A path that no longer exists counts
        // as a file, so its row stays in the list but sorts with the files.
        rows.append(SourceListNode(it.key(), it.value().toLongLong(), !(info.exists() && info.isDir())));
    }
}

} // namespace

QVariantMap ExclusionPreferences::source(const QString &userName, bool isZarnUser, bool *isStore)
{
    if (!isZarnUser) {
        // Legacy data wins as long as there is some; once it is empty the store takes over.
        // isStore tells the caller which one it got, because only the store may be written back.
        const QVariantMap legacy = HCUtility::GetUserDefaultsForRsyncUser(userName);
        if (!legacy.isEmpty()) {
            *isStore = false;
            return legacy;
        }
    }
    *isStore = true;
    return ExclusionStore::read().store;
}

QVariantMap ExclusionPreferences::removeProfileUserDefaultExcludeFromUserExcludeList(const QVariantMap &store,
                                                                                     const QString &userName)
{
    QVariantMap entry = ExclusionStore::entry(store, userName);
    const QStringList profile = ExclusionDefaults::profileList();
    QVariantMap user = entry.value(kUserSpecifiedExclusion).toMap();
    QVariantMap moved;
    for (auto it = user.begin(); it != user.end();) {
        // Moved items keep their state, so a profile path the user had switched off stays off.
        // erase returns the next item, so the iterator advances only in the other branch.
        if (profile.contains(it.key())) {
            moved.insert(it.key(), it.value());
            it = user.erase(it);
        } else {
            ++it;
        }
    }
    // An entry without a user list does not gain an empty one. Moved items replace a profile list
    // already in the entry; they are not merged with it.
    if (entry.contains(kUserSpecifiedExclusion))
        entry.insert(kUserSpecifiedExclusion, user);
    if (!moved.isEmpty())
        entry.insert(kUserProfileDefaultExclusion, moved);
    return entry;
}

void ExclusionPreferences::checkAndUpdateForDefaultExcludeFiles(QVariantMap &list)
{
    for (auto it = list.begin(); it != list.end(); ++it)
        it.value() = ExclusionStore::stateValue(1);
}

bool ExclusionPreferences::fetchPreferenceValuesFromFile(const QString &userName, QString *error)
{
    ExclusionStore::Contents contents = ExclusionStore::read();
    // Stop before anything is changed: seeding contents that could not be read and writing them
    // would replace the user's settings with defaults.
    if (!contents.isWritable()) {
        if (error)
            *error = contents.error;
        return false;
    }
    // The untouched copy is needed below, where the profile step must see the entry as it was in
    // the file and not with the defaults just seeded.
    const QVariantMap asRead = contents.store;
    QVariantMap &store = contents.store;
    const QVariantMap original = ExclusionStore::entry(asRead, userName);
    QVariantMap entry = original;

    if (!entry.contains(kDefaultExclusion)) {
        // The monitor's list is taken over with its states when it has one; the built-in system
        // paths, all switched on, are used only without it.
        const QVariantMap monitor = monitorEntry(userName);
        entry.insert(kDefaultExclusion, monitor.contains(kDefaultExclusion) ? monitor.value(kDefaultExclusion)
                                                                           : QVariant(allTrue(ExclusionDefaults::systemList())));
        store.insert(userName, entry);
    }
    // Seeded by an earlier version or copied from the monitor, the list may
    // still hold the home's parent; the daemon reads this store as it is.
    QVariantMap defaults = entry.value(kDefaultExclusion).toMap();
    if (ExclusionStore::dropHomeOrAbove(defaults)) {
        entry.insert(kDefaultExclusion, defaults);
        store.insert(userName, entry);
    }

    if (original.contains(kUserProfileDefaultExclusion)) {
        QVariantMap profile = original.value(kUserProfileDefaultExclusion).toMap();
        bool added = false;
        // Only missing paths are added. One that the user has at state 0 is present and stays off.
        for (const QString &path : ExclusionDefaults::laterProfilePaths()) {
            if (!profile.contains(path)) {
                profile.insert(path, true);
                added = true;
            }
        }
        if (added) {
            // The entry is fetched again from the changed store; starting from original would
            // throw away the default list seeded or trimmed above.
            QVariantMap current = ExclusionStore::entry(store, userName);
            current.insert(kUserProfileDefaultExclusion, profile);
            store.insert(userName, current);
        }
    } else {
        QVariantMap profile = allTrue(ExclusionDefaults::profileList());
        const QVariantMap moved = removeProfileUserDefaultExcludeFromUserExcludeList(asRead, userName);
        const QVariantMap movedProfile = moved.value(kUserProfileDefaultExclusion).toMap();
        // Order matters: the profile paths start switched on, then the user's own states are laid
        // over them. A path stored with 0 in the user list is first true here and ends as 0.
        for (auto it = movedProfile.cbegin(); it != movedProfile.cend(); ++it)
            profile.insert(it.key(), it.value());
        QVariantMap current = ExclusionStore::entry(store, userName);
        if (moved.contains(kUserSpecifiedExclusion))
            current.insert(kUserSpecifiedExclusion, moved.value(kUserSpecifiedExclusion));
        current.insert(kUserProfileDefaultExclusion, profile);
        store.insert(userName, current);
    }
    return ExclusionStore::write(store, error);
}

ExclusionPreferences::FullPathRows ExclusionPreferences::loadExcludePreference(const QString &userName,
                                                                               bool isZarnUser, QString *error)
{
    FullPathRows result;
    bool isStore = true;
    QVariantMap from = source(userName, isZarnUser, &isStore);
    QVariantMap entry = ExclusionStore::entry(from, userName);

    if (entry.contains(kEnableExcludeHiddenFiles)) {
        result.excludeHidden = entry.value(kEnableExcludeHiddenFiles).toBool();
    } else if (from.contains(kEnableExcludeHiddenFiles)) {
        result.excludeHidden = from.value(kEnableExcludeHiddenFiles).toBool();
        if (isStore) {
            // Moved, not dropped: the flag must not be lost before the next save.
            entry.insert(kEnableExcludeHiddenFiles, from.take(kEnableExcludeHiddenFiles));
            // The flag has left the top of the map and sits in the local entry, so the entry must
            // go back before the write. After a failed write the rows are still loaded.
            from.insert(userName, entry);
            ExclusionStore::write(from, error);
        }
    }

    if (entry.isEmpty())
        return result;
    QVariantMap defaults = entry.value(kDefaultExclusion).toMap();
    ExclusionStore::dropHomeOrAbove(defaults);
    // "/System" gets a row even when the store lacks it. Like the forced states below, this
    // changes the local map only; the store follows with the next save.
    if (!defaults.contains(QStringLiteral("/System")))
        defaults.insert(QStringLiteral("/System"), ExclusionStore::stateValue(1));
    if (HCUtility::shouldExcludeSystemFiles())
        checkAndUpdateForDefaultExcludeFiles(defaults);
    appendRows(result.rows, defaults);
    appendRows(result.rows, entry.value(kUserProfileDefaultExclusion).toMap());
    appendRows(result.rows, entry.value(kUserSpecifiedExclusion).toMap());
    // Rows that compare equal keep the order in which they were appended: defaults, profile, user.
    std::stable_sort(result.rows.begin(), result.rows.end(),
                     [](const SourceListNode &a, const SourceListNode &b) { return a.compare(b) < 0; });
    return result;
}

QList<SourceListNode> ExclusionPreferences::loadPartialExcludePreference(const QString &userName, bool isZarnUser)
{
    QList<SourceListNode> rows;
    bool isStore = true;
    const QVariantMap entry = ExclusionStore::entry(source(userName, isZarnUser, &isStore), userName);
    // A stored but empty list still gets the two names below, a missing one only the appended
    // patterns. toMap gives an empty map for both, so the type has to tell them apart.
    const bool hasList = entry.value(kPartialFileExclusion).typeId() == QMetaType::QVariantMap;
    const QVariantMap list = entry.value(kPartialFileExclusion).toMap();
    if (hasList) {
        for (const QString &name : {QStringLiteral("Doved-Ezura"), QStringLiteral(".previous")}) {
            if (!list.contains(name))
                rows.append(SourceListNode(name, 1));
        }
        for (auto it = list.cbegin(); it != list.cend(); ++it)
            rows.append(SourceListNode(it.key(), it.value().toLongLong()));
    }
    // The stored list is tested, not the rows, which hold "Doved-Ezura" by now whenever a list
    // exists. A stored list with only "*.tmp" thus gives the two names, "*.tmp" and then the
    // appended patterns.
    const bool hasProductPatterns = list.contains(ExclusionDefaults::withProductName("%@forMac"))
                                    || list.contains(ExclusionDefaults::withProductName("%@-Sync"))
                                    || list.contains(QStringLiteral("Doved-Ezura"));
    if (!hasList || rows.isEmpty() || !hasProductPatterns) {
        for (const QString &name : ExclusionDefaults::appendedPatterns())
            rows.append(SourceListNode(name, 1));
    }
    return rows;
}

bool ExclusionPreferences::saveExcludePreference(const QString &userName, const ExclusionRows &rows,
                                                 bool excludeHidden, QString *error)
{
    if (userName.isEmpty())
        return true;
    return ExclusionStore::updateEntry(
        userName,
        [&](QVariantMap &entry) {
            entry.insert(kEnableExcludeHiddenFiles, excludeHidden);
            QVariantMap defaults;
            QVariantMap profile;
            QVariantMap user;
            const QStringList system = rows.mDefaultExcludeFilesArray();
            const QStringList profilePaths = rows.mDefaultUserProfileExcludeFilesArray();
            for (const SourceListNode &row : rows.mExcludeFileDataSource()) {
                // The first match wins, so a path in both default sets is stored once, with the
                // system paths. The lists start empty, which is how a removed row leaves the
                // store.
                QVariantMap &list = system.contains(row.name())         ? defaults
                                    : profilePaths.contains(row.name()) ? profile
                                                                        : user;
                list.insert(row.name(), ExclusionStore::stateValue(row.state()));
            }
            QVariantMap patterns;
            for (const SourceListNode &row : rows.partialExcludeTagValueArr())
                patterns.insert(row.name(), ExclusionStore::stateValue(row.state()));
            entry.insert(kDefaultExclusion, defaults);
            entry.insert(kUserProfileDefaultExclusion, profile);
            entry.insert(kUserSpecifiedExclusion, user);
            entry.insert(kPartialFileExclusion, patterns);
        },
        error);
}
