#pragma once

#include <QString>

// What a backup engine hands to the thumbnail job: every file it finds, and
// a nudge each time it has written a batch of file lists. Both may come from
// the engine's enumeration thread.
class ThumbnailHandOver {
public:
    virtual ~ThumbnailHandOver() = default;
    virtual void checkAndConstructSourceFiles(const QString &path) = 0;
    virtual void generateAndBackupThumbnails() = 0;
};
