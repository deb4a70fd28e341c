#pragma once

#include <QString>

namespace platform {

// The startup disk as the disk trees show it: one child of the mount root
// named by the disk's display name. A tree path under it names a file of "/"
// on disk; every disk access of a tree path goes through diskPath().
class StartupVolume {
public:
    // The display name: the "StartupDiskName" key of the bundle's
    // Localizable.plist, else a plain default; setName() replaces it.
    static QString name();
    static void setName(const QString &name);
    // "<mount root>/<name>".
    static QString path();
    // The path read on disk: the startup volume path becomes "/", a path
    // below it loses that beginning, any other path stays as it is.
    static QString diskPath(const QString &treePath);
    // The reverse for real paths: a path outside the mount root gains the
    // startup volume path ("/" becomes that path itself).
    static QString treePath(const QString &realPath);
    // Whether path is base itself or lies below it, whole components only.
    static bool isAtOrBelow(const QString &path, const QString &base);
};

} // namespace platform
