#pragma once

#include <QString>

namespace platform {

// A per-user folder (mode 0700) for argument lists, chunk files and work
// files, so that nothing is written under a fixed name in a shared
// temporary folder. Fixed file names live only inside it.
class PrivateTempDir {
public:
    // The folder, created on first use; empty when it cannot be made safe.
    static QString path();
    // A new unique file path inside the folder, e.g. uniqueFilePath("args-XXXXXX.txt").
    // The file is created empty with mode 0600 so that the name cannot be taken.
    static QString createUniqueFile(const QString &pattern);
};

} // namespace platform
