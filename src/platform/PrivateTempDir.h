#pragma once

#include <QString>

namespace platform {

// A private folder (mode 0700) for argument lists, chunk files and work
// files, so that nothing is written under a fixed name in a shared
// temporary folder. Fixed file names live only inside it. The folder gets an
// unpredictable name under $TMPDIR (else /tmp) on first use, is the same for
// the rest of the process, and goes with everything in it when the process
// exits normally.
class PrivateTempDir {
public:
    // The folder, created on first use (again if it was removed); empty when
    // it cannot be made.
    static QString path();
    // A new unique file path inside the folder, e.g. uniqueFilePath("args-XXXXXX.txt").
    // The file is created empty with mode 0600 so that the name cannot be taken.
    static QString createUniqueFile(const QString &pattern);
};

} // namespace platform
