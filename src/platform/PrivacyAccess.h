#pragma once

#include <QString>
#include <QUrl>

namespace platform {

// Access to the user's files. This system keeps no list of programs allowed
// to read every file: what keeps a backup from a file is the permissions of
// a folder on its way. The place to mend them is the folder's own place in
// the file manager, the folder that holds it, where its properties are.
class PrivacyAccess {
public:
    // The address that opens the folder's place with the desktop's opener:
    // the folder that holds it (the root stands for itself).
    static QUrl placeOf(const QString &folder);
};

} // namespace platform
