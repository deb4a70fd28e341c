#pragma once

#include "foundation/config/AdminLocks.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// The bandwidth keys of an account's entry in the daemon's preference file,
// which the daemon and the engines read: one throttle value, or with
// auto-pause on, one while the computer is in use and one while it is idle.
// The rules of the bandwidth pane without its widgets: load (with the
// migration of the older layout, whose keys stood at the top level), save
// and the administrator lock.
class BandwidthPreferences {
public:
    struct Values {
        bool autoPause = false;
        qint64 throttle = 100;
        qint64 inUse = 25;
        qint64 idle = 100;
    };

    // The file as read: missing, read, or present but unreadable (then never
    // rewritten: it is the daemon's).
    struct File {
        bool exists = false;
        bool readable = true;
        QVariantMap content;
    };

    struct Loaded {
        Values values;
        // The whole file to write back, when loading changed it.
        std::optional<QVariantMap> rewrite;
    };
    static Loaded load(const File &file, const QString &account, bool storageAccount);

    // The stored values of one mode, as the switch shows them when flipped.
    static Values storedFor(const QVariantMap &entry, bool autoPause);

    struct Saved {
        // Nothing when the file cannot be read: it is left as it is.
        std::optional<QVariantMap> file;
        // The data of "bandwidthThrottleChanged", when the daemon is to be told.
        std::optional<QVariantMap> message;
    };
    // shown: the switch, the main value and the idle slider as the pane shows them.
    static Saved save(const File &file, const QString &userName, const QString &consoleUser, const Values &shown);

    struct Lock {
        bool enabled = true;
        bool locked = false;
        // What the pane answers: whether the locks file exists.
        bool fileExists = false;
    };
    static Lock lock(const AdminLocks &locks);

    static QString path();
    static File read(const QString &path = BandwidthPreferences::path());
};
