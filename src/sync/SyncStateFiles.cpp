/*
 * Reads and changes the shared property-list files behind the sync state. The methods taking a
 * number find the path with pathOf() and the access with accessOf(), then pass both to static
 * methods that work on any path. Changes to a single key go through a read that tells an
 * unreadable file from an absent one, while plain reads treat both as empty. Failed writes are
 * traced and reported as false.
 */
#include "sync/SyncStateFiles.h"

#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "session/ReadForRewrite.h"
#include "session/SessionValues.h"

#include <QFile>
#include <QFileInfo>

SyncStateFiles::SyncStateFiles(std::function<QString(int)> pathOf)
    : mPathOf(std::move(pathOf))
{
}

QString SyncStateFiles::pathOf(int number) const
{
    // The function given to the constructor takes precedence; an empty one falls back to the
    // session's own lookup.
    return mPathOf ? mPathOf(number) : SessionValues::applicationFile(number);
}

QString SyncStateFiles::keyPath(const QString &key)
{
    return SessionValues::keyPath(key);
}

platform::FileAccess SyncStateFiles::accessOf(int number)
{
    // A number not named here is written as Shared, so a further file holding credentials has to
    // be added to this test.
    return number == Details || number == GeneralCopy ? platform::FileAccess::Secret
                                                      : platform::FileAccess::Shared;
}

QVariantMap SyncStateFiles::read(int number) const
{
    return readPath(pathOf(number));
}

QVariantMap SyncStateFiles::readPath(const QString &path)
{
    return path.isEmpty() ? QVariantMap() : platform::PropertyList::readDictionary(path);
}

std::optional<QVariantMap> SyncStateFiles::readForRewrite(int number) const
{
    return SessionValues::readForRewrite(pathOf(number));
}

bool SyncStateFiles::exists(int number) const
{
    const QString path = pathOf(number);
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool SyncStateFiles::setValue(int number, const QString &key, const QVariant &value) const
{
    return setValueAt(pathOf(number), key, value, accessOf(number));
}

bool SyncStateFiles::setValueAt(const QString &path, const QString &key, const QVariant &value,
                                platform::FileAccess access)
{
    std::optional<QVariantMap> content = SessionValues::readForRewrite(path);
    if (!content)
        return false;
    // Replaces an existing value of the key and leaves the other accounts' entries as they were
    // read.
    content->insert(key, value);
    return writePath(path, *content, access);
}

bool SyncStateFiles::removeValueAt(const QString &path, const QString &key)
{
    std::optional<QVariantMap> content = SessionValues::readForRewrite(path);
    if (!content)
        return false;
    // An absent key already is the wanted result, so this succeeds without rewriting the file, or
    // creating it when it is missing.
    if (!content->contains(key))
        return true;
    content->remove(key);
    return writePath(path, *content, platform::FileAccess::Shared);
}

bool SyncStateFiles::write(int number, const QVariantMap &content) const
{
    return writePath(pathOf(number), content, accessOf(number));
}

bool SyncStateFiles::writePath(const QString &path, const QVariantMap &content, platform::FileAccess access)
{
    QString error;
    // An empty path short-circuits before the write, so the trace line then carries no error text.
    if (path.isEmpty()
        || !platform::PropertyList::write(path, content, platform::PlistFormat::Xml, access, &error)) {
        SessionValues::trace(QStringLiteral("Could not write %1: %2").arg(path, error));
        return false;
    }
    return true;
}

bool SyncStateFiles::createEmptyWhenMissing(const QString &path)
{
    if (path.isEmpty())
        return false;
    // An existing file is left alone, whatever it contains.
    if (QFileInfo::exists(path))
        return true;
    QString error;
    if (!platform::AtomicFile::write(path, QByteArray(), platform::FileAccess::Shared, &error)) {
        SessionValues::trace(QStringLiteral("Could not write %1: %2").arg(path, error));
        return false;
    }
    return true;
}

bool SyncStateFiles::remove(int number) const
{
    const QString path = pathOf(number);
    // True means the file is not there afterwards, so an empty path or a missing file counts as
    // success.
    return path.isEmpty() || !QFileInfo::exists(path) || QFile::remove(path);
}

std::optional<bool> SyncStateFiles::enableStateOf(const QString &userName) const
{
    const QVariantMap states = read(EnableState);
    const QString key = userName.toLower();
    // Without this check a missing entry would read as false and look like sync that was switched
    // off. An unreadable file reads as empty, so it gives nothing too.
    if (!states.contains(key))
        return std::nullopt;
    return states.value(key).toBool();
}

bool SyncStateFiles::setEnableState(const QString &userName, bool enabled) const
{
    // Must lower-case the name just as enableStateOf() does, or the entry would not be found
    // again.
    return setValue(EnableState, userName.toLower(), enabled);
}
