/*
 * Supplies helpers for lists, maps, sets of paths and keyed archives. Nearly all of them work on
 * their arguments alone; the exception is the running total size, one process-wide number that is
 * increased as sizes are stored in any map. The archive writer and reader belong together and must
 * be given the same key. Prefix tests compare plain text and not path components, so "/home/ann"
 * also matches "/home/anna".
 */
#include "foundation/core/CollectionExtensions.h"

#include "platform/FileModes.h"
#include "platform/KeyedArchive.h"
#include "platform/MountRoot.h"
#include "platform/PropertyList.h"
#include "platform/SharedFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <atomic>

namespace {

// Atomic because sizes may be added from several threads; the maps themselves get no such
// protection here.
std::atomic<double> runningTotalSize{0.0};

// The type must match a listed name exactly, which is why forms with and without "fuse." both
// appear.
bool isNetworkFileSystem(const QByteArray &type)
{
    static const QList<QByteArray> network = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "afpfs", "9p",
                                              "fuse.sshfs", "sshfs", "davfs", "fuse.davfs2", "ncpfs", "ceph"};
    return network.contains(type);
}

} // namespace

namespace CollectionExtensions {

// An empty prefix that is not null matches every element. An empty result means that nothing
// matched, unlike nullopt.
std::optional<QStringList> objectsWithPrefix(const QStringList &list, const QString &prefix)
{
    if (prefix.isNull() || list.isEmpty())
        return std::nullopt;
    QStringList found;
    for (const QString &element : list) {
        if (element.startsWith(prefix))
            found.append(element);
    }
    return found;
}

QString objectWithPrefix(const QStringList &list, const QString &path)
{
    if (path.isNull() || list.isEmpty())
        return QString();
    QString candidate = path;
    // For "/a/b" the candidates are "/a/b", "/a" and "/", which still splits into two parts. A
    // text without a slash splits into one, so "a/b" is tried but "a" alone is not.
    while (candidate.split(QLatin1Char('/')).size() >= 2) {
        for (const QString &element : list) {
            if (element.startsWith(candidate))
                return element;
        }
        // Shortening "/" would give "/" again, so the loop has to end here.
        if (candidate == QLatin1String("/"))
            break;
        const qsizetype slash = candidate.lastIndexOf(QLatin1Char('/'));
        candidate = slash == 0 ? QStringLiteral("/") : candidate.left(slash);
    }
    return QString();
}

int filterEmptyEntries(QStringList &list)
{
    int removed = 0;
    // Goes backwards so that a removal does not shift the elements still to be visited.
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        if (list.at(i).isEmpty()) {
            list.removeAt(i);
            ++removed;
        }
    }
    return removed;
}

void filterRemovableMediaFilePaths(QStringList &paths)
{
    // The added slash keeps a sibling folder whose name merely starts like the mount root from
    // matching.
    const QString mediaRoot = platform::MountRoot::path() + QLatin1Char('/');
    paths.removeIf([&mediaRoot](const QString &path) {
        if (path.startsWith(mediaRoot))
            return true;
        const QStorageInfo volume(path);
        return volume.isValid() && isNetworkFileSystem(volume.fileSystemType());
    });
}

bool writeToArchivedFileWithKey(const QVariantList &list, const QString &path, const QString &key)
{
    const bool written = platform::KeyedArchive::archiveToFile(path, list, key, platform::FileAccess::Shared);
    // Readable by the daemon and the monitor, writable by nobody else.
    platform::FileModes::apply(path, platform::FileAccess::Shared);
    // Reports the archive write only, not whether the mode could be set.
    return written;
}

std::optional<QVariantList> initWithContentsOfArchivedFileWithKey(const QString &path, const QString &key,
                                                                  const QSet<QString> &allowedClasses)
{
    if (path.isEmpty())
        return std::nullopt;
    // Read once, and by the reader that neither follows a link nor waits on
    // a FIFO: whatever is not a regular file is refused, and told when shared.
    const platform::SharedFiles::Contents file = platform::SharedFiles::read(path, platform::PropertyList::kMaxFileSize);
    if (file.status != platform::SharedFiles::Contents::Read)
        return std::nullopt;
    const QVariant root = platform::KeyedArchive::unarchive(file.bytes, allowedClasses, key);
    // A root that is valid but not a list comes out of toList as an empty list.
    if (root.isValid())
        return root.toList();
    // A sound archive that lacks the key stands for an empty list.
    const QVariantMap archive = platform::PropertyList::fromData(file.bytes).toMap();
    // An invalid root does not tell why decoding failed, so the property list is examined
    // directly. "$top" names the archived roots: a key absent there gives an empty list, while a
    // key that is there but could not be decoded gives nullopt.
    if (archive.contains(QStringLiteral("$top")) && !archive.value(QStringLiteral("$top")).toMap().contains(key))
        return QVariantList();
    return std::nullopt;
}

QVariantMap modifiedEntriesInDictionary(const QVariantMap &oldState, const QVariantMap &newState)
{
    QVariantMap modified;
    for (auto it = newState.cbegin(); it != newState.cend(); ++it) {
        const auto old = oldState.constFind(it.key());
        // Values are compared as booleans, so 1 and true count as equal. Keys found only in the
        // old state are not reported.
        if (old == oldState.cend() || old->toBool() != it->toBool())
            modified.insert(it.key(), it.value());
    }
    return modified;
}

QStringList allKeysThatContainValue(const QVariantMap &map, const QString &value)
{
    QStringList keys;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // The type is checked first because toString would turn the number 5 into "5" and make it
        // match.
        if (it->typeId() == QMetaType::QString && it->toString() == value)
            keys.append(it.key());
    }
    return keys;
}

QStringList allKeysThatDoNotContainValue(const QVariantMap &map, const QString &value)
{
    QStringList keys;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // The exact opposite of the test above, so values that are not strings are listed here.
        if (!(it->typeId() == QMetaType::QString && it->toString() == value))
            keys.append(it.key());
    }
    return keys;
}

void filterUnselectedEntries(QVariantMap &map)
{
    for (auto it = map.begin(); it != map.end();) {
        if (it.value().toBool())
            ++it;
        else
            it = map.erase(it);
    }
}

void setSizeObjectForKey(QVariantMap &map, const QString &key, const QVariant &size)
{
    // The first size stays. Storing 100 and then 300 under one key leaves 100 in the map and adds
    // 100 to the total once.
    if (map.contains(key))
        return;
    map.insert(key, size);
    const double added = size.toDouble();
    double total = runningTotalSize.load();
    // A failed exchange loads the current total into total, and the sum is formed again. If 5 is
    // being added to 10 and another thread makes it 30, the next attempt stores 35.
    while (!runningTotalSize.compare_exchange_weak(total, total + added)) {
    }
}

void setTotalSizeValue(double value)
{
    runningTotalSize.store(value);
}

double totalSizeValue()
{
    return runningTotalSize.load();
}

// Asks whether the set holds something at or below the prefix; fileHasPrefix asks the reverse.
// With "/a/b" in the set, "/a" passes here but not there, and "/a/b/c" passes there but not here.
bool HasPrefix(const QSet<QString> &set, const QString &prefix)
{
    if (prefix.isEmpty())
        return false;
    for (const QString &element : set) {
        if (!element.isEmpty() && element.startsWith(prefix))
            return true;
    }
    return false;
}

bool fileHasPrefix(const QSet<QString> &set, const QString &path)
{
    if (path.isEmpty())
        return false;
    for (const QString &element : set) {
        // Every path starts with the empty text, so an empty element would match them all if it
        // were not skipped.
        if (!element.isEmpty() && path.startsWith(element))
            return true;
    }
    return false;
}

// A folder that already exists is no failure for mkpath, so repeated calls do no harm.
void createDirectoryHierarchyAtPath(const QString &path)
{
    if (!path.isEmpty())
        QDir().mkpath(path);
}

} // namespace CollectionExtensions
