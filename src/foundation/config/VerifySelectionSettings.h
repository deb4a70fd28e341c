#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// The verification schedule of the backup set of deduplicated accounts: one
// entry per account of a shared file ("VerifySelection" days as text,
// "EnumerationFrequency" "Days", "EnumerationTime" whose time of day is the
// verification time, "LastEnumeratedTime" the last change). Other accounts'
// entries are kept; a file that cannot be read is never rewritten.
class VerifySelectionSettings {
public:
    static QString path();

    // What became of the account's entry when it was checked.
    enum class Check { Unchanged, Defaulted, Completed, Unreadable };
    // The account's entry, or nothing (when the file or the entry is missing).
    static std::optional<QVariantMap> entry(const QString &userName);
    // A missing entry gets the defaults, one missing keys is completed;
    // now is the time of the defaults (to the second).
    static Check check(const QString &userName, const QDateTime &now, QString *error = nullptr);
    // The defaults under the account, other accounts kept.
    static bool writeDefault(const QString &userName, const QDateTime &now, QString *error = nullptr);
    // The pane's values: written with a new "LastEnumeratedTime" only when
    // they differ from the stored entry; true when the file was written.
    static bool saveIfChanged(const QString &userName, const QString &days, const QTime &time,
                              const QDateTime &now, QString *error = nullptr);

    static QVariantMap defaults(const QDateTime &now);
    // Fills the missing keys; true when anything was filled in.
    static bool complete(QVariantMap &entry, const QDateTime &now);
};
