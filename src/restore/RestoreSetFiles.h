#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class AccountFiles;

// The restore set on disk: per restore mode a set file (path -> is-file,
// keyed by source volume in the drive mode) and a size list (one entry per
// checked item). The daemon restores from them and the scheduler reads the
// online size list, so both are written whole and atomically, 0644.
class RestoreSetFiles {
public:
    enum class Mode { Online, Snapshot, Drive, DedupTrash };

    struct Pair {
        QString setFile;
        QString sizeFile;
    };
    static Pair pairFor(Mode mode, const AccountFiles &files);

    // What the tree knows of a checked path; nothing when it has no node.
    struct Known {
        bool isFile = false;
        qint64 bytes = 0;
        QString version;
    };
    using Lookup = std::function<std::optional<Known>(const QString &path)>;

    struct Content {
        QVariantMap set;
        QVariantList sizes;
    };
    struct Options {
        // Files of the deduplicated snapshot carry their version.
        bool withVersions = false;
        // Legacy accounts keep "BackUp_nightly" paths under the storage
        // user name instead of the name typed at sign-in.
        bool replaceSignInName = false;
        QString signInName;
        QString storageUserName;
    };
    // The two files' contents for the checked paths, in their order: what
    // the tree knows, else the previous size entry of the path, else
    // "FileName" alone (and no key in the set).
    static Content build(const QStringList &paths, const Lookup &lookup, const QVariantList &previousSizes,
                         const Options &options);

    // Writes the pair; in the drive mode the set holds only the volume.
    // The trash writes its size list first.
    static bool write(AccountFiles &files, Mode mode, const Content &content, const QString &volume);
    // Deletes the pair; in the drive mode only the volume's entry goes while
    // other volumes remain. A set file that cannot be read stays as it is.
    // Answers whether what had to go went.
    static bool clear(AccountFiles &files, Mode mode, const QString &volume);

    // What a restore that could not write its set says: the daemon would
    // restore the items of the files left before, so nothing is sent.
    static QString notSavedMessage();

    // The set's path dictionary for the mode (the volume's in the drive
    // mode); empty when missing or unreadable. exists tells whether the
    // file is there.
    static QVariantMap readSet(const AccountFiles &files, const QString &setFile, bool driveMode,
                               const QString &volume, bool *exists = nullptr);
};
