#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// Where the Cloud Drive folder lives and which folders may take it, without
// a display: existence is asked of the caller; only realPath looks at the
// disk.
class SyncFolderRules {
public:
    SyncFolderRules() = delete;

    // The folder's name in the chosen place; a second account of this
    // computer gets it with "_" and its lower-cased user name appended.
    static QString folderName();

    // The Cloud Drive folder of the user: in location when one is given,
    // else where the folder map records it or in the home folder. map is
    // the folder map (lower-cased user name to folder); nothing when the map
    // could not be read, and then a folder found on disk is never taken
    // over, since it may be another account's.
    static QString syncContainerPath(const QString &home, const std::optional<QVariantMap> &map,
                                     const QString &location, const QString &userName,
                                     const std::function<bool(const QString &)> &exists);

    // Where the path really is: links resolved, for the part of it that
    // exists; the rest is taken as written.
    static QString realPath(const QString &path);

    // Whether path is folder or lies below it, by whole components.
    static bool isInside(const QString &path, const QString &folder);
    // The last component removed.
    static QString parentOf(const QString &path);

    // Which folders the location panel offers: everything outside the
    // mount root; under it, only the local volumes, never the trash.
    static bool shouldEnablePath(const QString &path, const QString &mountRoot, const QString &home,
                                 const QStringList &localVolumes);

    // Why a chosen location cannot take the folder being moved, checked in
    // this order: the current folder, its parent or any account's recorded
    // folder; a place inside the current folder.
    enum class Refusal { None, ExistingFolder, InsideCurrent };
    static Refusal refusalFor(const QString &chosen, const QString &oldPath, const QVariantMap &map);

    // Display names of the sidebar entries that are ours.
    static QStringList sidebarPrefixes(const QString &applicationName);
    // A folder that gets a sidebar entry: its path names the application's
    // sync folder or the Cloud Drive folder.
    static bool namesSyncFolder(const QString &path, const QString &applicationName);
};
