/*
 * Restores extended attributes from property-list files kept beside the entries they describe. A
 * pass over a folder pairs each entry with its list, sets the attributes the list holds under the
 * entry's own name, then those it holds under the names of the entry's direct children. The list
 * is removed only when nothing failed, so a kept list lets a later pass try again. Nothing is
 * remembered between passes; the files on disk are the only state.
 */
#include "foundation/system/OVXattrBackupManager.h"

#include "foundation/log/HCLogger.h"
#include "foundation/system/OVXattrWrapper.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <optional>

namespace {

const QString kListSuffix = QStringLiteral(".idxlist");

void trace(const QString &text)
{
    HCLogger::logDaemonTrace(text);
}

// The list's dictionary; nothing when it cannot be read whole.
std::optional<QVariantMap> readList(const QString &path)
{
    const QFileInfo info(path);
    // isFile() follows links, so a link to a regular file needs its own refusal. The size is
    // checked before reading, so an oversized list is never loaded into memory.
    if (!info.isFile() || info.isSymLink() || info.size() > OVXattrBackupManager::kMaxListSize)
        return std::nullopt;
    QString error;
    const QVariant value = platform::PropertyList::read(path, &error);
    // A root that is not a dictionary counts as unreadable too, which makes the caller keep the
    // list.
    if (!error.isEmpty() || value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

QMap<QString, QByteArray> attributesOf(const QVariant &value)
{
    QMap<QString, QByteArray> out;
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() == QMetaType::QByteArray)
            out.insert(it.key(), it.value().toByteArray());
        else
            trace(QStringLiteral("Extended attribute %1 in a list is not data: skipped").arg(it.key()));
    }
    return out;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

OVXattrBackupManager &OVXattrBackupManager::SharedOVXattrBackupManager()
{
    static OVXattrBackupManager shared;
    return shared;
}

QString OVXattrBackupManager::listPathFor(const QString &folder, const QString &entry)
{
    // For folder "/b" and entry "Mac" this gives "/b/.__Mac.idxlist".
    return QStringLiteral("%1/.__%2%3").arg(folder, entry, kListSuffix);
}

OVXattrBackupManager::Result OVXattrBackupManager::resetXattributesForTimeMachine(const QString &folder)
{
    Result result;
    for (const QString &entry : entriesOf(folder)) {
        // entriesOf() includes hidden names, so the lists turn up among the entries and must not
        // be taken for items with lists of their own.
        if (entry.endsWith(kListSuffix))
            continue;
        const QString listPath = listPathFor(folder, entry);
        if (!QFileInfo::exists(listPath))
            continue;
        const std::optional<QVariantMap> list = readList(listPath);
        if (!list) {
            // An unreadable list may still be read another time.
            trace(QStringLiteral("Attribute list %1 unreadable: kept").arg(listPath));
            result.listsKept << listPath;
            continue;
        }
        bool complete = true;
        bool unsupported = false;
        const QString item = folder + QLatin1Char('/') + entry;
        if (list->contains(entry))
            complete = OVXattrWrapper::setAllXattributes(attributesOf(list->value(entry)), item, false, &unsupported)
                           .isEmpty();
        const QFileInfo itemInfo(item);
        // Children are looked up by bare name in the same dictionary, one level deep. A linked
        // directory is not entered, so nothing outside the folder is changed through it.
        if (itemInfo.isDir() && !itemInfo.isSymLink()) {
            for (const QString &child : entriesOf(item)) {
                if (!list->contains(child))
                    continue;
                // One failing child does not end the loop: the others still get their attributes,
                // and only the removal of the list is given up.
                if (!OVXattrWrapper::setAllXattributes(attributesOf(list->value(child)), item + QLatin1Char('/') + child,
                                                       false, &unsupported)
                         .isEmpty())
                    complete = false;
            }
        }
        if (unsupported)
            trace(QStringLiteral("No user attributes on the file system of %1: list kept").arg(item));
        if (!complete) {
            result.listsKept << listPath;
            continue;
        }
        if (QFile::remove(listPath))
            result.listsDeleted << listPath;
        else
            result.listsKept << listPath;
    }
    return result;
}
