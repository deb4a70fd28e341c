#pragma once

#include <QString>

namespace platform {

// How this system's file systems tell names apart: byte for byte. Two names
// that differ only by case, or only by how an accent is written, name two
// files, so a path is the same path only when its text is the same.
class FileNames {
public:
    static bool samePath(const QString &a, const QString &b) { return a == b; }
};

} // namespace platform
