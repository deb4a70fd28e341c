#pragma once

#include <QString>

namespace platform {

// Whether a file that steers this program (a port to connect to, a command
// to obey) can be believed: a regular file owned by this user or by root,
// that nobody else may write, in a folder that nobody else may change
// (a sticky folder such as /tmp is fine). Symbolic links are followed.
class FileTrust {
public:
    static bool isProtectedFromOthers(const QString &path, QString *reason = nullptr);
};

} // namespace platform
