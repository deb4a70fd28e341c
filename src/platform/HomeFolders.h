#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// The home folder's own folders as this user's desktop names them: the user
// folders of user-dirs.dirs (read through QStandardPaths, so a German desktop
// gives "Schreibtisch", "Musik", "Dokumente" and "Bilder"), the caches and
// the trash, the configuration folder. Read afresh on every call, from the
// current HOME and environment.
class HomeFolders {
public:
    // The names, inside the home, of the desktop, music, documents and
    // pictures folders, in that order, whether they exist or not. A user
    // folder set to the home itself (the desktop's way to switch one off) or
    // to a place that is not directly inside the home is left out; a folder
    // named for two roles comes once.
    static QStringList standardFolders();
    // The desktop folder's name among them; empty when it is left out.
    static QString desktopFolder();
    // The mail folder the default online selection offers, inside the home,
    // when the home has one: only a home brought over from the other system
    // does ("Library/Mail"); empty otherwise, and then no rule of the tree
    // has a mail folder or its parent.
    static QString mailFolder();
    // The folder inside the home that holds the mail folder ("Library"), the
    // one the default walk opens and the online default set leaves mixed;
    // empty when there is no mail folder.
    static QString mailFolderParent();
    // The user's cache folder ($XDG_CACHE_HOME, else ~/.cache).
    static QString cacheFolder();
    // The user's configuration folder ($XDG_CONFIG_HOME, else ~/.config).
    static QString configFolder();
    // Where the application keeps its own preferences: the folder of its
    // settings file (QSettings'), the organisation's folder in the
    // configuration folder.
    static QString preferencesFolder();
    // The user's trash ("Trash" in $XDG_DATA_HOME, else ~/.local/share).
    static QString trashFolder();
};

} // namespace platform
