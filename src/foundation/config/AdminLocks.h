#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The administrator locks file: switches written by an outside
// administration tool, read only here. A key is locked when present and
// true; a missing key, a missing file or one that cannot be read locks
// nothing. Each pane keeps its own rule for a missing file, so whether the
// file exists is part of the answer.
class AdminLocks {
public:
    static constexpr const char *kLockedToolTip =
        "This option has been locked by Administrator. Contact your Administrator to unlock it.";

    // Where the signed-in account's locks file is.
    static QString path();
    static AdminLocks read(const QString &path = AdminLocks::path());

    bool exists() const { return mExists; }
    bool isLocked(const QString &key) const { return state(key).value_or(false); }
    // The stored state of the key; nothing when the key is missing.
    std::optional<bool> state(const QString &key) const;
    QVariantMap keys() const { return mKeys; }
    // Why a file that exists locks nothing: it cannot be read.
    QString error() const { return mError; }

private:
    bool mExists = false;
    QVariantMap mKeys;
    QString mError;
};
