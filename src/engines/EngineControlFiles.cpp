/*
 * Names and writes the files through which an engine and its utility work together, and finds the
 * throttle value that goes into one of them. create() makes the folder and fills in the paths;
 * write() leaves the replacing to AtomicFile, while writeList() makes its own temporary file and
 * renames it. The throttle functions keep no state: the caller holds the last value and key and
 * hands in the functions that write the file and tell the owner.
 */
#include "engines/EngineControlFiles.h"

#include "foundation/log/HCBackupProgressLogger.h"

#include "foundation/config/BandwidthThrottleRule.h"
#include "platform/AtomicFile.h"
#include "platform/FileModes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only this program and its utility read the working folder.
void makePrivateFolder(const QString &folder)
{
    // mkpath leaves a folder that exists as it is, so the access is set on every call, not just on
    // creation.
    QDir().mkpath(folder);
    platform::FileModes::apply(folder, platform::FileAccess::Secret);
}

} // namespace

EngineControlFiles EngineControlFiles::create(const QString &base, const QString &operation, bool trailingSlash)
{
    QDir().mkpath(base);
    QDir().mkpath(base + QStringLiteral("/Operation"));
    EngineControlFiles files;
    const QString folder = QStringLiteral("%1/Operation/%2").arg(base, operation);
    makePrivateFolder(folder);
    files.folder = trailingSlash ? folder + QLatin1Char('/') : folder;
    // Built from the folder without its trailing slash, so names never get two: with base "/b" and
    // operation "Op", listStem is "/b/Operation/Op/File" whatever trailingSlash says.
    const auto in = [&folder](const char *name) { return folder + QLatin1Char('/') + QLatin1String(name); };
    files.listStem = in("File");
    files.sourceA = in("SourceA");
    files.sourceB = in("SourceB");
    files.errorA = in("ErrorA");
    files.errorB = in("ErrorB");
    files.cancelFile = in("intCancel");
    files.throttleFile = in("HCThrottle");
    return files;
}

void EngineControlFiles::write(const QString &path, const QString &text)
{
    makePrivateFolder(QFileInfo(path).path());
    platform::AtomicFile::write(path, text.toUtf8(), platform::FileAccess::Secret);
}

namespace {

bool writeAll(int fd, const QByteArray &text)
{
    const char *at = text.constData();
    qsizetype left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, at, size_t(left));
        // A signal came before any byte was written, so the same bytes are tried again; a short
        // write moves on below.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        at += written;
        left -= written;
    }
    return true;
}

// A unique file beside the target, this user's only, renamed over it once
// it holds everything.
bool renamedIntoPlace(const QString &path, const QByteArray &text)
{
    // mkostemp fills in the six X in this buffer, so the rename and the unlink below use the real
    // name. In the target's own folder the rename stays within one file system.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const mode_t mode = platform::FileModes::fileMode(platform::FileAccess::Secret) & 0777;
    const bool whole = ::fchmod(fd, mode) == 0 && writeAll(fd, text);
    // Closed even when the writing failed, and before the rename, because some file systems report
    // a write error only here.
    const bool closed = ::close(fd) == 0;
    if (whole && closed && ::rename(temporary.constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    ::unlink(temporary.constData());
    return false;
}

} // namespace

bool EngineControlFiles::writeList(const QString &path, const QByteArray &text)
{
    if (renamedIntoPlace(path, text))
        return true;
    // The working folder went away meanwhile: made again, private.
    makePrivateFolder(QFileInfo(path).path());
    if (renamedIntoPlace(path, text))
        return true;
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        QStringLiteral("The list %1 could not be written").arg(path), true);
    return false;
}

QString EngineControlFiles::read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

EngineThrottle EngineThrottle::current()
{
    const QVariantMap entry = BandwidthThrottleRule::accountEntry();
    const QString key = BandwidthThrottleRule::keyFor(entry, BandwidthThrottleRule::idleStateFileExists());
    return {BandwidthThrottleRule::valueFor(entry, key), key};
}

std::optional<EngineThrottle> EngineThrottle::changedFrom(QString &value, QString &key)
{
    const EngineThrottle now = current();
    // Value and key are both compared: the same value from another setting is a change too.
    if (now == EngineThrottle{value, key})
        return std::nullopt;
    value = now.value;
    key = now.key;
    return now;
}

void EngineThrottle::follow(bool paused, QString &value, QString &key, const Write &write, const Tell &tell)
{
    // A paused run keeps "-1" until the resume writes the remembered value.
    if (paused)
        return;
    const auto now = changedFrom(value, key);
    if (!now)
        return;
    write(now->value);
    tell(now->value, now->key);
}

void EngineThrottle::apply(QString &value, QString &key, const Write &write, const Tell &tell)
{
    const EngineThrottle now = current();
    // Stored before the calls below, so a later follow() acts only when the settings have moved
    // since.
    key = now.key;
    value = now.value;
    tell(value, key);
    write(value);
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        QStringLiteral("initBandwidthThrottle:  Bandwidth Throttle Value %1").arg(value), true);
}
