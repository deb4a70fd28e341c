#pragma once

#include "platform/FileModes.h"

#include <QByteArray>
#include <QString>

namespace platform {

// Whole-file writes: the content goes to a temporary beside the target, gets
// its mode, and is renamed over the target only when everything succeeded.
class AtomicFile {
public:
    static bool write(const QString &path, const QByteArray &content,
                      FileAccess access = FileAccess::Shared, QString *error = nullptr);
    // The same with a file mode of the caller's (a file others share by a
    // group keeps its group bits); missing folders get the access kind's.
    static bool writeWithMode(const QString &path, const QByteArray &content, mode_t fileMode,
                              FileAccess folderAccess, QString *error = nullptr);
    // The same whole-file replacement without waiting for the disk, for a
    // file that serves only while this process runs (a view's cache): a
    // reader never sees it half written, but a crash may lose it.
    static bool writeUnsynced(const QString &path, const QByteArray &content, FileAccess access,
                              QString *error = nullptr);
    // Moves a file of this user's, whole, to another place, also on another
    // file system: it is read without following a link or waiting on a
    // FIFO, and only as a regular file that nobody but its owner (this user
    // or root) can change (see FileTrust), written at the new place with
    // the access kind's mode, and then removed. A file that is not moved is
    // left as it is, and the reason told.
    static bool move(const QString &from, const QString &to, FileAccess access, QString *error = nullptr);
};

} // namespace platform
