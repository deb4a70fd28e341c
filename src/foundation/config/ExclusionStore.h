#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

// The per-account exclusion store: the account's entry of the application
// settings file, shared with the settings panes and read by the daemon. Only
// the exclusion keys below are ours; every other key of the entry and of the
// file is carried through every write untouched.
namespace ExclusionKeys {
inline const QString kDefaultExclusion = QStringLiteral("Default Exclusion");
inline const QString kUserSpecifiedExclusion = QStringLiteral("User specified Exclusion");
inline const QString kUserProfileDefaultExclusion = QStringLiteral("User Profile Default Exclusion");
inline const QString kPartialFileExclusion = QStringLiteral("Partial File Exclusion");
inline const QString kEnableExcludeHiddenFiles = QStringLiteral("enableExcludeHiddenFilesKey");
} // namespace ExclusionKeys

class ExclusionStore {
public:
    enum class Status { Ok, Missing, Unreadable };
    struct Contents {
        QVariantMap store;
        Status status = Status::Missing;
        QString error;
        // A missing store starts empty; one that exists but cannot be parsed
        // must never be replaced by what we would write.
        bool isWritable() const { return status != Status::Unreadable; }
    };

    static QString path();
    static Contents read();
    static QVariantMap entry(const QVariantMap &store, const QString &userName);
    // The whole file, atomically; false with a reason when it failed.
    static bool write(const QVariantMap &store, QString *error = nullptr);
    // Reads the store, lets change edit a copy of the account's entry (empty
    // when missing) and writes the whole file once. An unreadable store is
    // left as it is: nothing is written and false comes back with the reason.
    static bool updateEntry(const QString &userName, const std::function<void(QVariantMap &)> &change,
                            QString *error = nullptr);

    // States are integers 0 and 1; seeded defaults are boolean true.
    static QVariant stateValue(qint64 state) { return QVariant(static_cast<qlonglong>(state)); }
    // The number's truth value: what every reader takes.
    static bool isActive(const QVariant &state) { return state.toBool(); }
    // Where the tree requires the integer 1; a seeded true counts as 1.
    static bool isOne(const QVariant &state);
    // The keys whose state is active, in the dictionary's order.
    static QStringList activeKeys(const QVariantMap &list);

    // Homes live below one of the system folders here ("/home"): a default
    // entry that is the user's home or a folder above it would exclude the
    // very files the default set backs up, so no default list keeps one.
    static bool isHomeOrAbove(const QString &path);
    static QStringList withoutHomeOrAbove(QStringList paths);
    // The same for a default list of the store; true when one was dropped.
    static bool dropHomeOrAbove(QVariantMap &list);

    // The administrator lock "exclude" of the lock file; nothing when the
    // file or the key is missing, which means unlocked.
    static std::optional<bool> excludeLock();
    static bool excludeLocked() { return excludeLock().value_or(false); }
};
