#pragma once

#include "platform/FileModes.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

// The Cloud Drive's files that the sync daemon and every account of this
// computer share: the sync details and their general-location copy (both
// hold scrambled credentials: owner only), the per-user state file, the
// remembered sign-in, the folder map, the unlink file, the enable-state file
// and the first-use marker; plus the files named directly by a key.
//
// One rule for every change: read the whole dictionary (an absent file is an
// empty one), set one key, write the whole file atomically. A file that
// exists but cannot be read is never rewritten: the change is skipped with a
// trace line, since it may hold the entries of other accounts.
class SyncStateFiles {
public:
    enum Number : int {
        Details = 38,
        ProcessState = 39,
        RememberedSignIn = 52,
        GeneralCopy = 53,
        FolderMap = 54,
        Unlink = 55,
        EnableState = 56,
        FirstUse = 126,
    };

    // pathOf gives an application file's path for the signed-in account.
    explicit SyncStateFiles(std::function<QString(int)> pathOf);

    QString pathOf(int number) const;
    // A file named by a configuration key ("KeepSDAlive", the password-change
    // file...), tilde expanded.
    static QString keyPath(const QString &key);
    static platform::FileAccess accessOf(int number);

    // Empty when missing or unreadable.
    QVariantMap read(int number) const;
    static QVariantMap readPath(const QString &path);
    // Nothing (traced) when the file exists but cannot be read.
    std::optional<QVariantMap> readForRewrite(int number) const;
    bool exists(int number) const;

    // Read whole, set one key, write whole; false when skipped or failed.
    bool setValue(int number, const QString &key, const QVariant &value) const;
    static bool setValueAt(const QString &path, const QString &key, const QVariant &value,
                           platform::FileAccess access = platform::FileAccess::Shared);
    static bool removeValueAt(const QString &path, const QString &key);
    // The whole dictionary, for the sync details and their copy.
    bool write(int number, const QVariantMap &content) const;
    static bool writePath(const QString &path, const QVariantMap &content, platform::FileAccess access);
    // An empty file, made when missing (the daemon's markers).
    static bool createEmptyWhenMissing(const QString &path);
    bool remove(int number) const;

    // The entry of the lower-cased user name in the enable-state file:
    // nothing when the account's sync was never activated here.
    std::optional<bool> enableStateOf(const QString &userName) const;
    bool setEnableState(const QString &userName, bool enabled) const;

private:
    std::function<QString(int)> mPathOf;
};
