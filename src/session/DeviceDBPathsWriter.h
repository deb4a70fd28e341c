#pragma once

#include <QList>
#include <QString>

// The drive index "dbpaths.xml" beside the account's local-database folder
// on the backup drive: one entry per device, this computer's last. The
// daemon and the drive-database readers take the layout as it is, so the
// text keeps it to the blank; only attribute values are escaped.
class DeviceDBPathsWriter {
public:
    struct Entry {
        QString serverRoot;
        QString deviceId; // bare
        QString dbPath;
        QString nickname;
        // The stored identifier had its wrapper (8 characters or more).
        bool identified = true;
        // The element carried a "nickname" (the restore view lists only those).
        bool named = true;
    };

    // The index's path: "dbpaths.xml" in the parent of the local-database
    // folder on the chosen drive; empty while no drive is chosen (the folder
    // would otherwise name the root of the file system).
    static QString indexPath();
    // The entry of this device for the account.
    static Entry entryFor(const QString &wrappedId, const QString &serverRoot, const QString &userName,
                          const QString &mpcName);
    // Entries of an earlier index that another server root owns, in file
    // order; only those whose server root, less one leading "/", is one
    // plain name and whose database path is "/LDBNEW/<that name>/<plain
    // name>.hcenc" are kept, as that path is opened on the drive later.
    static QList<Entry> keptEntries(const QString &previousText, const QString &serverRoot);
    static QString compose(const QList<Entry> &kept, const Entry &entry);
    // Reads the index at path, composes and writes it whole (0644); a
    // folder created for it gets 0755. False when it could not be written;
    // an entry without an identifier, or an empty path, writes nothing.
    static bool write(const QString &path, const Entry &entry, QString *error = nullptr);
};
