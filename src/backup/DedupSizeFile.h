#pragma once

#include <QString>

class AccountFiles;

// The deduplicated account's size list (path -> {"IsFile", sizes...}).
class DedupSizeFile {
public:
    // Rewrites the list with the same paths, each keeping only "IsFile":
    // taken from disk for a path that exists, the stored value for one that
    // is gone. A missing or unreadable list becomes an empty dictionary.
    // False when the list could not be written.
    static bool keepOnlyFileKinds(AccountFiles &files, const QString &path);
};
