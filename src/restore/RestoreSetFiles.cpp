/*
 * Turns the checked paths of a restore into two files, a set of paths and a list of sizes, and
 * reads or removes them again. build only computes the contents, write stores them and clear takes
 * them away; the last two ask pairFor for the file names, so a mode must be the same in both calls
 * to reach the same pair. In the drive mode the set file has one more level, the source volume,
 * which write adds and readSet and clear look under.
 */
#include "restore/RestoreSetFiles.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/log/HCLogger.h"
#include "session/AccountFiles.h"

#include <QFileInfo>
#include <QHash>

namespace {

const QString kFileName = QStringLiteral("FileName");
const QString kFileType = QStringLiteral("FileType");
const QString kFileSize = QStringLiteral("fileSize");
const QString kFileVersion = QStringLiteral("fileVersion");

} // namespace

RestoreSetFiles::Pair RestoreSetFiles::pairFor(Mode mode, const AccountFiles &files)
{
    switch (mode) {
    case Mode::Snapshot:
        return {files.pathOf(ApplicationFile::RestoresetPathSnapShot),
                files.pathOf(ApplicationFile::RestoreSetSizePathSnapShot)};
    case Mode::Drive:
        return {files.pathOf(ApplicationFile::LocalRestoresetPath), files.pathOf(ApplicationFile::LocalRestoreSetSizePath)};
    case Mode::DedupTrash:
        return {files.pathOf(ApplicationFile::RestoresetPathTS), files.pathOf(ApplicationFile::RestoreSetSizePathTS)};
    case Mode::Online:
        break;
    }
    // Online leaves the switch and lands here, so the plain pair is also what a value outside the
    // enum would get.
    return {files.pathOf(ApplicationFile::RestoresetPath), files.pathOf(ApplicationFile::RestoreSetSizePath)};
}

RestoreSetFiles::Content RestoreSetFiles::build(const QStringList &paths, const Lookup &lookup,
                                                const QVariantList &previousSizes, const Options &options)
{
    // The first previous entry of each path.
    QHash<QString, QVariantMap> previous;
    previous.reserve(previousSizes.size());
    for (const QVariant &entry : previousSizes) {
        const QVariantMap map = entry.toMap();
        const QString name = map.value(kFileName).toString();
        // insert would replace an earlier entry, so the check is what lets the first of two
        // entries with the same name win.
        if (!previous.contains(name))
            previous.insert(name, map);
    }

    Content content;
    content.sizes.reserve(paths.size());
    for (const QString &checked : paths) {
        QVariantMap entry{{kFileName, checked}};
        // An empty lookup is allowed and counts as knowing no path; calling an empty std::function
        // would throw.
        if (const std::optional<Known> known = lookup ? lookup(checked) : std::nullopt) {
            QString path = checked;
            // The empty-name check matters because replacing an empty string would insert the
            // storage name between all characters. With sign-in name "ann" and storage name "u7",
            // "/ann/BackUp_nightly/x" becomes "/u7/BackUp_nightly/x"; every occurrence of the name
            // in the path changes, and both files get the new path.
            if (options.replaceSignInName && path.contains(QLatin1String("BackUp_nightly"))
                && !options.signInName.isEmpty())
                path.replace(options.signInName, options.storageUserName);
            entry.insert(kFileName, path);
            content.set.insert(path, known->isFile);
            entry.insert(kFileType, known->isFile ? QStringLiteral("File") : QStringLiteral("Folder"));
            entry.insert(kFileSize, QString::number(known->bytes));
            if (options.withVersions && known->isFile)
                entry.insert(kFileVersion, known->version);
        } else if (const auto found = previous.constFind(checked); found != previous.constEnd()) {
            // An earlier entry without a type goes into the set as a folder, since an empty string
            // is not "File".
            content.set.insert(checked, found->value(kFileType).toString() == QLatin1String("File"));
            for (const QString &key : {kFileType, kFileSize}) {
                if (found->contains(key))
                    entry.insert(key, found->value(key));
            }
            if (options.withVersions && found->contains(kFileVersion))
                entry.insert(kFileVersion, found->value(kFileVersion));
        }
        content.sizes.append(entry);
    }
    return content;
}

bool RestoreSetFiles::write(AccountFiles &files, Mode mode, const Content &content, const QString &volume)
{
    const Pair pair = pairFor(mode, files);
    // The file is replaced as a whole, so sets of other volumes stored in it are not carried over.
    const QVariantMap set = mode == Mode::Drive ? QVariantMap{{volume, content.set}} : content.set;
    if (mode == Mode::DedupTrash) {
        // The first result is kept in a variable so that the second write is tried even when the
        // first one fails; the answer is true only if both succeeded.
        const bool sizes = files.writeArray(pair.sizeFile, content.sizes);
        return files.writeList(pair.setFile, set) && sizes;
    }
    const bool written = files.writeList(pair.setFile, set);
    return files.writeArray(pair.sizeFile, content.sizes) && written;
}

bool RestoreSetFiles::clear(AccountFiles &files, Mode mode, const QString &volume)
{
    const Pair pair = pairFor(mode, files);
    bool cleared = true;
    if (QFileInfo::exists(pair.setFile)) {
        if (mode == Mode::Drive) {
            // Other drives' sets stay, even when one of them is all the file holds.
            if (std::optional<QVariantMap> volumes = files.readList(pair.setFile)) {
                // With sets for A and B, clearing A rewrites the file with B alone, and clearing B
                // after that deletes the file. A volume that is not in a file holding others
                // causes no write at all.
                const bool removed = volumes->remove(volume) > 0;
                if (volumes->isEmpty())
                    cleared = files.removeFile(pair.setFile);
                else if (removed)
                    cleared = files.writeList(pair.setFile, *volumes);
            }
        } else {
            cleared = files.removeFile(pair.setFile);
        }
    }
    // The size list is not split by volume, so it goes in every mode. removeFile stands before
    // cleared so that it runs even after the set file failed.
    if (QFileInfo::exists(pair.sizeFile))
        cleared = files.removeFile(pair.sizeFile) && cleared;
    return cleared;
}

QString RestoreSetFiles::notSavedMessage()
{
    return QStringLiteral("The restore was not started: the items to restore could not be saved. "
                          "Check that the application's folder can be written, then try again.");
}

QVariantMap RestoreSetFiles::readSet(const AccountFiles &files, const QString &setFile, bool driveMode,
                                     const QString &volume, bool *exists)
{
    if (exists)
        *exists = QFileInfo::exists(setFile);
    // A missing file, an unreadable one and an unknown volume all give an empty map; exists is how
    // a caller tells the first from the others.
    const QVariantMap set = files.readList(setFile).value_or(QVariantMap());
    return driveMode ? set.value(volume).toMap() : set;
}
