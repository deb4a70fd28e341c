#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// The shared application folder, which every user of the computer writes
// beside the daemon and the monitor. An installation lays it out for one
// group (mode 2770: new files keep the group); everything under it is
// shared: folders 2770 and files 0660 in that group, so any member may
// rewrite them and nobody else may read them. A file holding a secret stays
// 0600 to its writer, and the next member replaces it by rename. A user who
// cannot give a file the group keeps it to himself (0600).
//
// Since every member may put anything into the folder, every read and write
// under it goes through here: nothing is opened through a link (the folders
// on the way included) or waited on (a FIFO), and a file is believed only
// while nobody outside its owner and the shared group can change it: a
// regular file, not writable by others, whose group is the shared group, or
// whose owner is this user or root and which no foreign group may write.
// Any other is refused: not read, not written over, and the handler hears
// of it. Writes go to a temporary file beside the name, renamed over it, so
// a planted link or FIFO is replaced, never written through.
//
// Paths outside the shared folder are read the same way except that links
// are followed: they are the user's own.
class SharedFiles {
public:
    // The shared folder and the name of its group.
    static void configure(const QString &groupName, const QString &root);
    static QString root();
    // Whether the path is the shared folder or lies under it.
    static bool isShared(const QString &path);
    static QString groupName();
    // The group's id; nothing when none is configured or it does not exist.
    // Looked up again when the name configured or the local group file
    // changes: a group of a directory service made or removed while the
    // program runs counts from its next start.
    static std::optional<gid_t> groupId();

    // Whether a file with this status may be believed as a shared file.
    static bool isTrustedStatus(const struct stat &info, QString *reason = nullptr);
    // For a shared path that exists: whether it may be believed (it is not
    // a link either), the refusal told to the handler when not. Any other
    // path is believed.
    static bool mayUse(const QString &path, QString *reason = nullptr);

    struct Contents {
        enum Status { Read, Missing, Refused, Failed };
        Status status = Missing;
        QByteArray bytes;
        QString reason;   // why not read
        bool cut = false; // only the last maxBytes were read
    };
    enum class Oversize { Refuse, KeepTail };
    // The whole file, or nothing when it is larger than maxBytes (or only
    // its end, when asked). A shared file that is refused is told.
    static Contents read(const QString &path, qint64 maxBytes, Oversize oversize = Oversize::Refuse);

    // Replaces the file whole: a temporary beside it with the mode, renamed
    // over the name. Under the shared folder the missing folders are made,
    // the mode is the group's (or the writer's alone when secret), and a
    // failure is told; elsewhere the folder must be there and the file gets
    // fileMode.
    static bool replace(const QString &path, const QByteArray &content, mode_t fileMode, bool secret, bool sync,
                        QString *error = nullptr);
    // Appends to a trace; a shared one that cannot be believed (a link, a
    // FIFO, a regular file others could change) is replaced by a new one
    // whose first line says so. One that can be believed but that this user
    // may not open (another writer's, such as the daemon's 0644 trace) is
    // left as it is, and the handler hears of it (NotAddedTo). Nothing is
    // written when its folder is missing.
    static bool append(const QString &path, const QByteArray &content);
    // Empties a trace that holds more than maxBytes, when this user owns
    // it: the file itself, as opened and checked, keeps its owner and mode.
    // Another writer's is left whole and the handler hears of it
    // (NotEmptied). What is not a regular file, or a shared trace that
    // cannot be believed, is left to the next append, which replaces it.
    static bool emptyOwnTrace(const QString &path, qint64 maxBytes);

    // Gives an open file under the shared folder the shared group and mode
    // 0660 (0600 when secret, or when this user cannot give it the group).
    static bool applyMode(int fd, bool secret = false);
    // Makes a missing folder under the shared folder: 2770 in the group
    // (0700 when this user cannot give it the group). False when it cannot
    // be made and is not there.
    static bool makeFolder(const QString &path);

    // What an entry of that mode is, in words: "a link", "a FIFO", "a folder"...
    static QString entryKind(mode_t mode);

    enum class Problem { Refused, NotWritten, Replaced, NotAddedTo, NotEmptied };
    // Called, on any thread, with each refused or unwritten path and the
    // reason, and with each path where a write replaced what was not a
    // regular file (the reason is then what it was: "a link"); toldByWriter
    // when a writer holding FailureToldByWriter on that thread tells the
    // user itself. NotAddedTo and NotEmptied come from within a trace's
    // writer, whose callers may hold locks: the handler writes no trace
    // then and there.
    using RefusalHandler =
        std::function<void(const QString &path, const QString &reason, Problem problem, bool toldByWriter)>;
    static void setRefusalHandler(RefusalHandler handler);

    // Held by a writer that tells the user of its own failure, for as long
    // as it writes: what goes wrong meanwhile on this thread still reaches
    // the handler, marked as told, so that the user hears of it once.
    class FailureToldByWriter {
    public:
        FailureToldByWriter();
        ~FailureToldByWriter();
        FailureToldByWriter(const FailureToldByWriter &) = delete;
        FailureToldByWriter &operator=(const FailureToldByWriter &) = delete;
    };

private:
    static bool replaceFile(const QString &path, const QByteArray &content, mode_t fileMode, bool secret, bool sync,
                            bool told, QString *error);
};

} // namespace platform
