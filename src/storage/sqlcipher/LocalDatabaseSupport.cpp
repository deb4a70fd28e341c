/*
 * Supplies the file, naming, SQL text and date helpers that the drive databases build on. A
 * temporary is created under a ".hct.progress" name and counts as complete once the suffix is
 * gone; the pattern that recognises it also yields the keys that sort temporaries by age. The LIKE
 * and exact-name helpers build SQL text and patterns whose values the caller binds. The only
 * shared state is the replaceable Wi-Fi check, kept behind a lock.
 */
#include "storage/sqlcipher/LocalDatabaseSupport.h"

#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityVolumes.h"
#include "platform/FileModes.h"
#include "storage/sqlcipher/StorageTrace.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalDatabaseSupport {

namespace {

void makePrivate(const QString &path)
{
    if (!platform::FileModes::apply(path, platform::FileAccess::Secret))
        StorageTrace::appInterface(QStringLiteral("DB mode of %1 not changed: %2")
                                       .arg(path, QString::fromLocal8Bit(std::strerror(errno))),
                                   false);
}

} // namespace

bool createPrivateFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).isDir())
        return true;
    if (!QDir().mkpath(path))
        return false;
    makePrivate(path);
    return true;
}

bool createPrivateFile(const QString &path, bool exclusive)
{
    const QByteArray native = QFile::encodeName(path);
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : 0);
    // There is no O_TRUNC, so an existing file keeps its content when exclusive is false.
    // createTemporary reads errno after a failure, so nothing that could change it belongs between
    // this call and the return.
    const int fd = ::open(native.constData(), flags, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    // The umask may have narrowed the mode given to open, and an existing file keeps its old one;
    // this sets it in both cases.
    makePrivate(path);
    return true;
}

bool canHoldDatabase(const QString &path)
{
    struct stat info {};
    // stat follows links, so a link to a regular file counts as one. Errors other than a missing
    // path, such as a denied folder, answer false.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

namespace {

const QRegularExpression &temporaryPattern()
{
    // The captures are the stamp, the optional milliseconds and the optional counter: "2024-05-01
    // 10:20:30.123 +0000 0007.hct" gives the stamp up to the seconds, "123" and "0007". The end
    // anchor keeps out names that still end in ".progress".
    static const QRegularExpression pattern(QStringLiteral(
        "^(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2})(?:\\.(\\d{3}))? \\+0000(?: (\\d{4,}))?\\.hct$"));
    return pattern;
}

struct TemporaryOrder {
    QString stamp;
    int milliseconds;
    qint64 counter;
    QString path;
};

} // namespace

QString createTemporary(const QString &folder)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString stamp = QLocale::c().toString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
        + QStringLiteral(" +0000");
    const QString base = QDir::cleanPath(folder) + u'/';
    // The time is taken once and the counter alone tells the tries apart. Only a name already
    // taken leads to the next number; another error would repeat for each name, so it ends the
    // search.
    for (int counter = 0; counter < 10000; ++counter) {
        const QString path = base + stamp + QStringLiteral(" %1.hct.progress").arg(counter, 4, 10, QChar(u'0'));
        if (createPrivateFile(path, true))
            return path;
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

bool isCompleteTemporaryName(const QString &fileName)
{
    return temporaryPattern().match(fileName).hasMatch();
}

QStringList completeTemporaries(const QString &folder, bool deep)
{
    std::vector<TemporaryOrder> found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden,
                    deep ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        const QRegularExpressionMatch match = temporaryPattern().match(it.fileName());
        if (!match.hasMatch())
            continue;
        // A name without milliseconds or counter has empty captures, which convert to 0, so it
        // sorts before others of the same second.
        found.push_back({match.captured(1), match.captured(2).toInt(),
                         match.captured(3).toLongLong(), path});
    }
    // Stamps have fixed-width fields from year down to second, so comparing text compares time.
    // The path comes last, so the order does not depend on how the folder is read.
    std::stable_sort(found.begin(), found.end(), [](const TemporaryOrder &a, const TemporaryOrder &b) {
        if (a.stamp != b.stamp)
            return a.stamp < b.stamp;
        if (a.milliseconds != b.milliseconds)
            return a.milliseconds < b.milliseconds;
        if (a.counter != b.counter)
            return a.counter < b.counter;
        return a.path < b.path;
    });
    QStringList paths;
    for (const TemporaryOrder &entry : found)
        paths << entry.path;
    return paths;
}

QString likeEscaped(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        // The escape character must be escaped too, or it would swallow the character after it:
        // "a_b%" becomes "a\_b\%".
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

QString likePrefix(const QString &text)
{
    return likeEscaped(text) + u'%';
}

QString likeContains(const QString &text)
{
    return u'%' + likeEscaped(text) + u'%';
}

QString exactName(const char *column, const char *parameter)
{
    return QStringLiteral("(%1 = %2 AND %1 = %2 COLLATE BINARY)").arg(QLatin1String(column), QLatin1String(parameter));
}

QString exactPrefix(const char *column, const char *likeParameter, const char *prefixParameter)
{
    // LIKE alone would let the prefix "'/a/" match "'/A/x/'"; the substr comparison rejects it.
    // The ESCAPE character is the one likeEscaped writes.
    return QStringLiteral("(%1 LIKE %2 ESCAPE '\\' AND substr(%1, 1, length(%3)) = %3 COLLATE BINARY)")
        .arg(QLatin1String(column), QLatin1String(likeParameter), QLatin1String(prefixParameter));
}

QString defaultDateText(const QDateTime &date)
{
    return QLocale::c().toString(date.toUTC(), QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

QString defaultDateText(qint64 secondsSinceEpoch)
{
    // The writer queue dates every row: digits written straight out of the
    // calendar fields cost a fraction of a formatted QDateTime.
    const time_t seconds = time_t(secondsSinceEpoch);
    struct tm fields {};
    // Times that do not fit time_t or a four-digit year take the slower QDateTime form.
    if (qint64(seconds) != secondsSinceEpoch || !::gmtime_r(&seconds, &fields) || fields.tm_year + 1900 < 1
        || fields.tm_year + 1900 > 9999)
        return defaultDateText(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch, Qt::UTC));
    char16_t text[] = u"0000-00-00 00:00:00 +0000";
    // Fills digits from the right, so short values keep leading zeros: put(5, 3, 2) writes "03"
    // over the month.
    auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, fields.tm_year + 1900, 4);
    put(5, fields.tm_mon + 1, 2);
    put(8, fields.tm_mday, 2);
    put(11, fields.tm_hour, 2);
    put(14, fields.tm_min, 2);
    put(17, fields.tm_sec, 2);
    // The length 25 leaves out the terminating null, and the QString copies the text before the
    // array goes away.
    return QString(reinterpret_cast<const QChar *>(text), 25);
}

QString driveDateText(const QDateTime &date)
{
    return QLocale::c().toString(date.toLocalTime(), QStringLiteral("MM/dd/yyyy HH:mm:ss"));
}

bool isSupportedImage(const QString &path)
{
    return HCUtility::isSupportedImage(path);
}

bool isThumbnailImage(const QString &path)
{
    return HCUtility::isSupportedImageFileIsVideoFile(path, false);
}

bool isThumbnailVideo(const QString &path)
{
    return HCUtility::isSupportedImageFileIsVideoFile(path, true);
}

bool isFATFileSystem(const QString &path)
{
    return HCUtility::isFATFileSystem(path);
}

namespace {

QMutex &wifiLock()
{
    static QMutex lock;
    return lock;
}

std::function<bool()> &wifiCheck()
{
    static std::function<bool()> check;
    return check;
}

} // namespace

bool isWifiDisk()
{
    std::function<bool()> check;
    {
        QMutexLocker locker(&wifiLock());
        check = wifiCheck();
    }
    // Called on a copy after the lock is released, so a slow check holds up nobody and a check may
    // itself call setWifiDiskCheck. An empty function brings back the built-in test.
    return check ? check() : HCUtility::isWifiDisk();
}

void setWifiDiskCheck(std::function<bool()> check)
{
    QMutexLocker locker(&wifiLock());
    wifiCheck() = std::move(check);
}

} // namespace LocalDatabaseSupport
