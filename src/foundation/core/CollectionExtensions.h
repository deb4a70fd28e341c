#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// Operations added to the collection types and the file manager, as free
// functions taking the receiver first.
namespace CollectionExtensions {

// --- Arrays ---

// The very object, not an equal one.
template <typename T>
bool containsObjectIdenticalTo(const QList<T *> &list, const T *object)
{
    for (const T *element : list) {
        if (element == object)
            return true;
    }
    return false;
}

template <typename T>
void insertObjectsFromArrayAtIndex(QList<T> &list, const QList<T> &objects, qsizetype index)
{
    for (qsizetype i = 0; i < objects.size(); ++i)
        list.insert(index + i, objects.at(i));
}

// The elements that begin with the prefix, in order; nothing for a null
// prefix or an empty list.
std::optional<QStringList> objectsWithPrefix(const QStringList &list, const QString &prefix);
// The first element that begins with the path, else with its nearest
// ancestor folder (down to the root); null when none does.
QString objectWithPrefix(const QStringList &list, const QString &path);
// Removes the empty texts; returns how many went.
int filterEmptyEntries(QStringList &list);
// Removes the paths on removable media (under the mount root) and on
// volumes that are not local file systems; paths whose volume cannot be
// read stay.
void filterRemovableMediaFilePaths(QStringList &paths);

// A keyed archive holding the list under the key, written atomically and
// readable by the other programs (mode 0644). Whether the write succeeded.
bool writeToArchivedFileWithKey(const QVariantList &list, const QString &path, const QString &key);
// The list under the key; empty when the archive lacks the key; nothing when
// the file cannot be read. allowedClasses names our own archived classes.
std::optional<QVariantList> initWithContentsOfArchivedFileWithKey(const QString &path, const QString &key,
                                                                  const QSet<QString> &allowedClasses = {});

// --- Dictionaries ---

// The new state's entries that the old lacks or whose boolean differs.
QVariantMap modifiedEntriesInDictionary(const QVariantMap &oldState, const QVariantMap &newState);
QStringList allKeysThatContainValue(const QVariantMap &map, const QString &value);
QStringList allKeysThatDoNotContainValue(const QVariantMap &map, const QString &value);
// Removes every entry whose boolean is NO.
void filterUnselectedEntries(QVariantMap &map);
// Stores the size once per key and adds it to the running total.
void setSizeObjectForKey(QVariantMap &map, const QString &key, const QVariant &size);
// The running total size shared by every dictionary (the backup engines
// reset it when a backup starts).
void setTotalSizeValue(double value);
double totalSizeValue();

// --- Sets of paths ---

// Some non-empty element begins with the prefix; NO for an empty prefix.
bool HasPrefix(const QSet<QString> &set, const QString &prefix);
// The path begins with some non-empty element.
bool fileHasPrefix(const QSet<QString> &set, const QString &path);

// --- File manager ---

// The folder and its missing parents; failures are ignored.
void createDirectoryHierarchyAtPath(const QString &path);

} // namespace CollectionExtensions
