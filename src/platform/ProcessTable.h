#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace platform {

// The kernel's process table, read from /proc without a shell. setRoot()
// points it at another folder laid out like /proc (tests use a fake tree).
class ProcessTable {
public:
    // Linux keeps this many characters of a process's short name.
    static constexpr int kShortNameLength = 15;

    struct Record {
        pid_t pid = 0;
        QString shortName;
        uid_t effectiveUid = 0;
        // Empty when the link cannot be read (another user's process, a
        // kernel thread).
        QString executablePath;
    };

    // Every process that could be read, in ascending id order; nothing when
    // the table itself cannot be read. A process that ends while the table
    // is read is left out.
    static std::optional<QList<Record>> read();
    static std::optional<Record> record(pid_t pid);

    static QString root();
    static void setRoot(const QString &procRoot);
};

} // namespace platform
