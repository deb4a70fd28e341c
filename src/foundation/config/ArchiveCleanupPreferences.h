#pragma once

#include <QString>
#include <QVariantMap>

// The archive-cleanup settings of the account's entry of the application
// settings file (shared with the settings panes and the daemon: every other
// key is kept), and the administrator lock of the automatic cleanup.
class ArchiveCleanupPreferences {
public:
    struct Values {
        bool automaticSync = false;
        qint64 numberOfDays = 30;
        qint64 percentageOfFiles = 5;
        // The limit of "Cleanup Now", in percent.
        qint64 totalPercentageOfFiles = 100;
    };

    // The stored values; a missing or 0 number is its default. False, with
    // the reason, when the file exists but cannot be read (defaults then).
    static bool load(const QString &userName, Values *values, QString *error = nullptr);
    // Writes the account's keys; the stored limit is always 100, so a limit
    // set for one cleanup lasts until the settings are loaded again. An
    // unreadable file is left as it is and false comes back.
    static bool save(const QString &userName, const Values &values, QString *error = nullptr);
    // "arch_cleanup" of the lock file.
    static bool isAutomaticCleanupLocked();

    // The same keys of an entry already read, and into one about to be
    // written (the settings pane writes them with the rest of the entry).
    static Values fromEntry(const QVariantMap &entry);
    static void storeInto(const Values &values, QVariantMap &entry);
};
