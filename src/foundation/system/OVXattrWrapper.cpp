/*
 * Reads, sets and removes extended attributes through platform::ExtendedAttributes, adding trace
 * lines for failed changes. The operations on all attributes are loops over the single ones, so a
 * failure costs one attribute and not the rest. No state is kept between calls.
 */
#include "foundation/system/OVXattrWrapper.h"

#include "foundation/log/HCLogger.h"
#include "platform/ExtendedAttributes.h"

#include <cerrno>
#include <cstring>

namespace {

// The code comes in as an argument because errno may have been overwritten by calls made since the
// failure.
void traceFailure(const char *what, const QString &key, const QString &path, int error)
{
    HCLogger::logDaemonTrace(QStringLiteral("Extended attribute %1 of %2 on %3 failed: %4")
                                 .arg(QLatin1String(what), key, path, QString::fromLocal8Bit(std::strerror(error))));
}

} // namespace

QStringList OVXattrWrapper::allKeysAtPath(const QString &path, bool traverseLink)
{
    return platform::ExtendedAttributes::names(path, traverseLink);
}

std::optional<QByteArray> OVXattrWrapper::dataForKey(const QString &key, const QString &path, bool traverseLink)
{
    return platform::ExtendedAttributes::value(key, path, traverseLink);
}

int OVXattrWrapper::setData(const QByteArray &data, const QString &key, const QString &path, bool traverseLink)
{
    const int error = platform::ExtendedAttributes::set(key, data, path, traverseLink);
    if (error != 0)
        traceFailure("set", key, path, error);
    return error;
}

QMap<QString, QByteArray> OVXattrWrapper::allXattributes(const QString &path, bool traverseLink)
{
    QMap<QString, QByteArray> out;
    // Names and values are read in separate steps, so an attribute can vanish in between; one
    // without a readable value is left out of the map.
    for (const QString &key : allKeysAtPath(path, traverseLink)) {
        if (const std::optional<QByteArray> value = dataForKey(key, path, traverseLink))
            out.insert(key, *value);
    }
    return out;
}

QStringList OVXattrWrapper::setAllXattributes(const QMap<QString, QByteArray> &attributes, const QString &path,
                                              bool traverseLink, bool *unsupported)
{
    QStringList failed;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
        // A name that cannot be stored is skipped without joining the failed names, so a caller
        // that waits for an empty result is not held up by it for good.
        if (!platform::ExtendedAttributes::storedName(it.key())) {
            HCLogger::logDaemonTrace(
                QStringLiteral("Extended attribute %1 of %2 not set: not a user attribute").arg(it.key(), path));
            continue;
        }
        const int error = setData(it.value(), it.key(), path, traverseLink);
        if (error == 0)
            continue;
        failed << it.key();
        // The flag is only ever raised, so a caller can clear it once and share it over several
        // calls.
        if (unsupported && (error == ENOTSUP || error == EOPNOTSUPP))
            *unsupported = true;
    }
    return failed;
}

int OVXattrWrapper::removeXAttribute(const QString &key, const QString &path, bool traverseLink)
{
    const int error = platform::ExtendedAttributes::remove(key, path, traverseLink);
    if (error != 0)
        traceFailure("removal", key, path, error);
    return error;
}
