/*
 * Decides how much of a backup list still goes when the quota is short, and reads the figures for
 * that decision. readEntries and readMegabytes take them from the dry run's files, both through
 * regularFileBytes. apply keeps no state and opens no file itself: it learns sizes through the
 * callback it is given, whose signature wholeMegabytesOf matches.
 */
#include "engines/OVRQuotaTrim.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Splitting on carriage returns leaves an empty entry after a closing separator; such entries and
// single blanks are not paths.
bool usable(const QString &entry)
{
    return !entry.isEmpty() && entry != QLatin1String(" ");
}

// The file's bytes when it is a regular file; a link in its place is
// refused without following it.
std::optional<QByteArray> regularFileBytes(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    QFile file;
    // The checks run on the open descriptor, so they hold for the very file that is read, even if
    // the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFile::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace

OVRQuotaTrim::Result OVRQuotaTrim::apply(double available, double listMegabytes, const QStringList &incList,
                                         const QStringList &list,
                                         const std::function<qint64(const QString &)> &wholeMegabytes)
{
    Result result;
    const double rounded = std::round(available);
    if (rounded > listMegabytes) {
        result.available = available - listMegabytes;
        return result;
    }
    result.limitReached = true;
    // 99.7 available against a list of 100 lands here, since 99.7 rounds to 100: the list goes
    // whole and -0.3 is left.
    if (rounded == listMegabytes) {
        result.available = available - listMegabytes;
        return result;
    }
    QStringList kept;
    int offered = 0;
    for (const QString &entry : incList)
        if (usable(entry)) {
            kept << entry;
            ++offered;
        }
    double left = available;
    for (const QString &entry : list) {
        if (!usable(entry))
            continue;
        ++offered;
        const QString path = entry.startsWith(QLatin1Char('/')) ? entry : QLatin1Char('/') + entry;
        const qint64 size = wholeMegabytes(path);
        // A file that does not fit is passed over without ending the walk: with 10 left, sizes 4,
        // 8 and 5 keep the first and the third and leave 1.
        if (left - double(size) >= 0) {
            kept << path;
            left -= double(size);
        }
    }
    result.available = left;
    result.trimmedList = kept;
    result.filesDropped = kept.size() < offered;
    return result;
}

std::optional<QStringList> OVRQuotaTrim::readEntries(const QString &path)
{
    const std::optional<QByteArray> bytes = regularFileBytes(path);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes).split(QLatin1Char('\r'));
}

double OVRQuotaTrim::readMegabytes(const QString &path)
{
    const std::optional<QByteArray> bytes = regularFileBytes(path);
    if (!bytes)
        return 0;
    const QByteArray text = bytes->trimmed();
    if (text.isEmpty() || text == "0")
        return 0;
    // Text that is not a number converts to 0; 1572864 gives 1.5.
    return text.toDouble() / (1024.0 * 1024.0);
}

qint64 OVRQuotaTrim::wholeMegabytesOf(const QString &path)
{
    const QFileInfo info(QFileInfo(path).canonicalFilePath());
    // The division drops the remainder, so a file under 1048576 bytes counts as 0 and takes
    // nothing off the quota in apply.
    return info.exists() ? info.size() / (1024 * 1024) : 0;
}
