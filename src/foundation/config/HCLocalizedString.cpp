#include "foundation/config/HCLocalizedString.h"

#include "foundation/config/HCUtilityAccount.h"
#include "foundation/core/TextFormat.h"
#include "platform/FileModes.h"
#include "platform/MainBundle.h"
#include "platform/PropertyList.h"
#include "platform/SharedFiles.h"

#include <QList>
#include <QMutex>
#include <QVariantMap>

#include <atomic>

namespace {

// The folder that every user of the computer writes, the group they share,
// and the user's own folder.
void shareFilesOf(const QVariantMap &dictionary)
{
    const QString root = dictionary.value(QStringLiteral("ApplicationRootFolderPath")).toString();
    const QString group = dictionary.value(QStringLiteral("SharedGroupName"), QStringLiteral("orvane")).toString();
    platform::SharedFiles::configure(group, root.isEmpty() ? QString() : TextFormat::standardizedPath(root));
    const QString own = dictionary.value(QStringLiteral("ApplicationUserFolderPath")).toString();
    platform::FileModes::setPrivateRoot(own.isEmpty() ? QString() : TextFormat::standardizedPath(own));
}

// Loaded once and read without a lock afterwards; a failed load is retried on
// the next lookup. Replaced dictionaries are kept alive, as a reader on
// another thread may still hold one.
std::atomic<const QVariantMap *> keys{nullptr};
QMutex loadLock;
// The replaced dictionaries, still reachable (under loadLock).
QList<const QVariantMap *> &replaced()
{
    static auto *const list = new QList<const QVariantMap *>;
    return *list;
}

const QVariantMap *loadedKeys()
{
    if (const QVariantMap *loaded = keys.load(std::memory_order_acquire))
        return loaded;
    QMutexLocker locker(&loadLock);
    if (const QVariantMap *loaded = keys.load(std::memory_order_acquire))
        return loaded;
    const QString path =
        platform::MainBundle::pathForResource(QStringLiteral("Localizable"), QStringLiteral("plist"));
    if (path.isEmpty())
        return nullptr;
    bool ok = false;
    const QVariantMap dictionary = platform::PropertyList::readDictionary(path, &ok);
    if (!ok)
        return nullptr;
    auto *loaded = new QVariantMap(dictionary);
    keys.store(loaded, std::memory_order_release);
    shareFilesOf(dictionary);
    return loaded;
}

} // namespace

QString HCLocalizedString(const QString &key)
{
    if (key.isNull())
        return QString(QLatin1String(""));
    QString lookup = key;
    if (lookup == QLatin1String("ExecuterPathZarn") && HCUtility::isDedupServer())
        lookup = QStringLiteral("ExecuterPathDedupZarn");
    const QVariantMap *dictionary = loadedKeys();
    if (!dictionary)
        return lookup;
    const auto found = dictionary->constFind(lookup);
    return found == dictionary->constEnd() ? lookup : found->toString();
}

void HCLocalizedStringReload()
{
    QMutexLocker locker(&loadLock);
    if (const QVariantMap *old = keys.exchange(nullptr, std::memory_order_acq_rel))
        replaced().append(old);
    platform::SharedFiles::configure(QString(), QString());
    platform::FileModes::setPrivateRoot(QString());
}

QUrl webSitePage(const QString &path)
{
    QString base = HCLocalizedString(QStringLiteral("WebApplicationHostURL"));
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + path);
}
