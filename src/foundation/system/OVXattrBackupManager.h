#pragma once

#include <QString>
#include <QStringList>

// Puts the extended attributes of a Time Machine backup folder's machine
// folders and their snapshots back from the lists stored beside them
// ("F/.__X.idxlist" for each entry X of F), and deletes each list once all
// it names for existing entries is set. One instance for the process.
class OVXattrBackupManager {
public:
    // The largest list read; a bigger one is left as it is.
    static constexpr qint64 kMaxListSize = 8 * 1024 * 1024;

    static OVXattrBackupManager &SharedOVXattrBackupManager();
    OVXattrBackupManager(const OVXattrBackupManager &) = delete;
    OVXattrBackupManager &operator=(const OVXattrBackupManager &) = delete;

    // What one folder's pass did.
    struct Result {
        QStringList listsDeleted;
        QStringList listsKept;
    };
    Result resetXattributesForTimeMachine(const QString &folder);

    static QString listPathFor(const QString &folder, const QString &entry);

private:
    OVXattrBackupManager() = default;
};
