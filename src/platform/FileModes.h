#pragma once

#include <QString>
#include <sys/types.h>

namespace platform {

// Who may read a file we write. Nothing we write is world-writable: files the
// daemon or the monitor read are Shared, anything holding a password, key,
// token or a scrambled form of one is Secret.
enum class FileAccess { Shared, Secret };

class FileModes {
public:
    static mode_t fileMode(FileAccess access);
    static mode_t folderMode(FileAccess access);
    // The user's own folder: every folder made in it is the user's alone,
    // whatever the access kind of the file it is made for.
    static void setPrivateRoot(const QString &folder);
    // The mode a new folder gets at this place.
    static mode_t folderModeOf(const QString &folder, FileAccess access);
    // Applies the mode of the access kind to an existing file or folder.
    static bool apply(const QString &path, FileAccess access);
    // Makes the missing folders of a path, each with exactly the access
    // kind's folder mode (the shared folder's inside it, see SharedFiles); a folder that exists, or that someone else makes
    // meanwhile, is not ours and keeps its mode. Whether the folder is there.
    static bool makeFolders(const QString &folder, FileAccess access);
};

} // namespace platform
