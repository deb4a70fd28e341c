#pragma once

#include <QString>

class AccountFiles;

// The deduplicated account's size list (path -> {"IsFile", sizes...}).
class DedupSizeFile {
public:
    // Rewrites the list with the same paths, each keeping only "IsFile":
    // taken from disk for a path that exists, the stored value for one that
    // is gone. A missing list becomes an empty dictionary; an unreadable one
    // is left as it is. False when the list was not written.
    static bool keepOnlyFileKinds(AccountFiles &files, const QString &path);
};
