#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// Whether a file that steers this program (a port to connect to, a command
// to obey) can be believed: a regular file owned by this user or by root,
// that nobody else may write, in a folder that nobody else may change
// (a sticky folder such as /tmp is fine, and so is the shared application
// folder, which only the shared group may change besides its owner: a
// member can put only a file of his own there). A symbolic link is refused: it may
// sit in a folder anyone can change while its target looks protected.
class FileTrust {
public:
    static constexpr qint64 kMaxSize = 1024 * 1024;

    // The content of such a file. It is opened once: the folder the path is
    // in is opened and checked, the file is opened inside that very folder
    // without following a link, checked as opened and read from the same
    // descriptor, so nothing can be swapped between the check and the read.
    static std::optional<QByteArray> readProtectedFile(const QString &path, QString *reason = nullptr,
                                                       qint64 maxSize = kMaxSize);
    static bool isProtectedFromOthers(const QString &path, QString *reason = nullptr);
    // The same checks for a file of any size that the caller reads itself:
    // an open, checked read-only descriptor that the caller closes, or -1.
    static int openProtectedFile(const QString &path, QString *reason = nullptr);

    // A file that decides whom this program trusts (a root certificate),
    // believed only where nobody but root, this user or the installation
    // (the owner of the shared folder) can have put or changed it: the file
    // and its folder are theirs and writable by nobody else, and every
    // folder and link on the way, as written and as resolved, is theirs. A
    // folder on the way that others may change (the shared folder, /tmp)
    // can then hold under that name only what was theirs already. The
    // reason, when refused, is a clause a message can end with.
    static std::optional<QByteArray> readAnchorFile(const QString &path, QString *reason = nullptr,
                                                    qint64 maxSize = kMaxSize);
    // What readAnchorFile's answer for path rests on, without reading it:
    // the identity, owner and mode of every entry on the way (as written
    // and, through links, as resolved), the owner of the shared folder, and
    // the file's identity, size and change times. Two equal stamps mean that
    // nothing readAnchorFile checks or reads has changed in between, so a
    // caller may keep what it made of the file. Empty when that cannot be
    // told: an entry cannot be examined, or the file changed so lately that
    // a further change could still carry the same times. Take it before the
    // read it vouches for.
    static QByteArray anchorStamp(const QString &path);
};

} // namespace platform
