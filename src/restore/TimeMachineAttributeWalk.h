#pragma once

#include <QString>
#include <QStringList>

// After a restore: finds the Time Machine backup folders among the restored
// items below the restore destination and has their attributes put back.
// The walk never follows a symbolic link, never leaves the destination and
// enters folders at most five components below it.
class TimeMachineAttributeWalk {
public:
    static const QString kBackupFolderName;
    static constexpr int kMaxComponents = 6;

    struct Account {
        bool storageService = false;
        bool localDisk = false;
    };
    // The folder each restored item's walk starts at.
    static QStringList startFolders(const QStringList &restoredPaths, const QString &destination, Account account);
    // Walks one folder; answers the backup folders whose attributes were put back.
    static QStringList walk(const QString &folder, const QString &destination);
};
