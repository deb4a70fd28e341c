#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// The files that every user of the computer writes, beside the daemon and
// the monitor, in the shared application folder. An installation lays that
// folder out for one group (mode 2770: new files keep the group); these
// files are written there with mode 0660 in that group, so any member may
// rewrite them and nobody else may read them. A user who cannot give a file
// the group keeps it to himself (0600).
//
// A shared file is believed only while nobody outside its owner and the
// shared group can change it: a regular file, not writable by others, whose
// group is the shared group, or whose owner is this user or root and which
// no foreign group may write. Any other is refused: not read, not written
// over, and the refusal handler hears of it.
class SharedFiles {
public:
    // Which files are shared (by path) and the name of their group.
    static void configure(const QString &groupName, const QStringList &paths);
    static bool isShared(const QString &path);
    static QString groupName();
    // The group's id; nothing when none is configured or it does not exist.
    static std::optional<gid_t> groupId();

    // Whether a file with this status may be believed as a shared file.
    static bool isTrustedStatus(const struct stat &info, QString *reason = nullptr);
    // For a shared path that exists: whether it may be believed, the refusal
    // told to the handler when not. Any other path is believed.
    static bool mayUse(const QString &path, QString *reason = nullptr);
    // The same for a shared file as opened, by its descriptor.
    static bool mayRead(const QString &path, int fd, QString *reason = nullptr);
    // Gives an open file of a shared path the shared group and mode 0660,
    // or 0600 when this user cannot give it the group.
    static bool applyMode(int fd);

    // Called, on any thread, with each refused path and the reason.
    static void setRefusalHandler(std::function<void(const QString &path, const QString &reason)> handler);
};

} // namespace platform
