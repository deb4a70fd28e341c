/*
 * Answers questions about local files, measures sizes, turns sizes into text and orders file
 * lists. Folder sizes come from a walk that does not follow links below the starting folder, while
 * "/" and mounted volumes are answered by their used space. The size texts share unsignedValue,
 * stepText and decimalQuotient, which work in 128-bit integers, except for the outline view's,
 * which are based on a double. The comparison functions return -1, 0 or 1 and mostly build full
 * paths first, since some of them must look at the disk. No state is kept between calls apart from
 * constant lookup tables.
 */
#include "foundation/system/HCUtilityFiles.h"

#include "foundation/core/TextExtensions.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/system/HCUtilityVolumes.h"
#include "platform/HomeFolders.h"
#include "platform/VolumeSource.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <cmath>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Wide = unsigned __int128;

// Folders that are shown and handled as one item.
const QSet<QString> &packageExtensions()
{
    // Entries are lower case, so callers must lower the suffix before looking it up.
    static const QSet<QString> extensions{
        QStringLiteral("app"),    QStringLiteral("bundle"), QStringLiteral("framework"),
        QStringLiteral("plugin"), QStringLiteral("kext"),   QStringLiteral("pkg"),
        QStringLiteral("mpkg"),   QStringLiteral("rtfd"),   QStringLiteral("photoslibrary"),
    };
    return extensions;
}

// QFileInfo::isDir follows links, so a link to a folder has to be ruled out separately. Walking
// and deleting rely on this to stay out of a link's target.
bool isRealFolder(const QFileInfo &info)
{
    return info.isDir() && !info.isSymLink();
}

// A link counts with its own size, never with its target's.
quint64 entrySize(const QFileInfo &info)
{
    if (!info.isSymLink())
        return quint64(info.size());
    // QFileInfo::size would report the target, so the link itself is asked with lstat. A link to
    // "/a/b" typically counts 4 bytes, the length of the path it stores.
    struct stat status {};
    if (::lstat(QFile::encodeName(info.filePath()).constData(), &status) != 0)
        return 0;
    return quint64(status.st_size);
}

// "/" and the listed volumes are measured by their used space, not walked.
bool isVolumeRoot(const QString &path)
{
    // The match is on the exact text, so the path must be spelled as in the volume list.
    return path == QLatin1String("/") || HCUtility::listMountedVolumesPaths().contains(path);
}

quint64 usedSpace(const QString &path)
{
    const auto space = platform::VolumeSource::space(path);
    return space ? space->used : 0;
}

// The size of an item after resolving links; 0 when it has no attributes.
quint64 resolvedSize(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? quint64(info.size()) : 0;
}

// Visits every file (not folder) below a folder, links not followed.
template <typename Visit>
void walkFiles(const QString &folder, Visit visit)
{
    // Hidden and System are needed for dot files, special files and links whose target is gone.
    // Without the FollowSymlinks flag a linked folder is reported but not entered, which also
    // keeps link cycles from running forever.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Folders reach the visitor too, marked by the flag, so a visitor that sums sizes has to
        // skip them itself.
        visit(info, isRealFolder(info));
    }
}

quint64 treeSize(const QString &folder)
{
    quint64 total = 0;
    walkFiles(folder, [&total](const QFileInfo &info, bool isFolder) {
        if (!isFolder)
            total += entrySize(info);
    });
    return total;
}

quint64 exclusionTotal(const QString &userName, const QVariantMap &excluded, const QString &kind)
{
    if (userName.isEmpty() || excluded.isEmpty())
        return 0;
    // The dictionary is nested as user, then kind, then path with a flag. A missing level turns
    // into an empty map and so gives a total of 0.
    const QVariantMap paths = excluded.value(userName).toMap().value(kind).toMap();
    quint64 total = 0;
    for (auto it = paths.begin(); it != paths.end(); ++it) {
        // A path listed with false is an exclusion that is switched off.
        if (!it.value().toBool())
            continue;
        const QFileInfo info(it.key());
        // A real folder is walked; for anything else links are resolved, and a path that no longer
        // exists adds 0.
        total += isRealFolder(info) ? treeSize(it.key()) : resolvedSize(it.key());
    }
    return total;
}

// The number "taken as unsigned 64-bit": negative integers wrap as they do
// in a cast. Nothing for an invalid or non-numeric value.
std::optional<quint64> unsignedValue(const QVariant &number)
{
    if (!number.isValid() || number.isNull())
        return std::nullopt;
    bool ok = false;
    switch (number.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double value = number.toDouble();
        if (!std::isfinite(value))
            return std::nullopt;
        // Converting a negative double straight to an unsigned type is undefined in C++, so it
        // goes through qint64 first: -1.0 becomes 18446744073709551615.
        return value < 0 ? quint64(qint64(value)) : quint64(value);
    }
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return quint64(number.toLongLong());
    default: {
        // Unsigned is tried first so that values above the qint64 maximum survive. Text such as
        // "-5" fails here and is then read as signed and wrapped.
        const quint64 value = number.toULongLong(&ok);
        if (ok)
            return value;
        const qint64 signedValue = number.toLongLong(&ok);
        return ok ? std::optional<quint64>(quint64(signedValue)) : std::nullopt;
    }
    }
}

// value / divisor rounded half up to at most `decimals` places, printed with
// as few digits as needed and "." as the separator.
QString decimalQuotient(Wide value, Wide divisor, int decimals)
{
    // Rounding is done in integers: doubling both sides and adding the divisor once adds one half
    // before the division cuts. 1050 / 1000 with 2 decimals gives (1050 * 100 * 2 + 1000) / 2000 =
    // 105, so whole is 1 and fraction is 5. The scaled product can exceed 64 bits, hence Wide.
    Wide scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const Wide scaled = (value * scale * 2 + divisor) / (divisor * 2);
    const Wide whole = scaled / scale;
    Wide fraction = scaled % scale;

    // QString::number has no 128-bit form, so digits are taken off the low end. The do loop runs
    // at least once, which makes 0 print as "0".
    auto digits = [](Wide v) {
        QString text;
        do {
            text.prepend(QChar(u'0' + int(v % 10)));
            v /= 10;
        } while (v != 0);
        return text;
    };
    QString text = digits(whole);
    if (fraction != 0) {
        // Leading zeros must be restored before trailing ones are cut: 5 becomes "05" and prints
        // "1.05", while 50 prints "1.5".
        QString fractionText = digits(fraction).rightJustified(decimals, u'0');
        while (fractionText.endsWith(u'0'))
            fractionText.chop(1);
        text += QLatin1Char('.') + fractionText;
    }
    return text;
}

// One row of a unit table. Rows must stand in ascending order of limit, since stepText takes the
// first that fits.
struct SizeStep {
    Wide limit; // the step applies up to and including this value
    Wide divisor;
    const char *unit;
};

// "%d <small unit>" below the first step, then "<quotient> <unit>".
QString stepText(Wide value, const char *smallUnit, const SizeStep (&steps)[3], const char *lastUnit, Wide lastDivisor)
{
    // The first row contributes only its limit; the unit text comes from smallUnit and its divisor
    // is not read.
    if (value <= steps[0].limit)
        return QString::number(quint64(value)) + QLatin1Char(' ') + QLatin1String(smallUnit);
    // The step is chosen before rounding, so a value just below a limit keeps its unit: 999999
    // with the 1000-based table prints "1000 KB".
    for (int i = 1; i < 3; ++i) {
        if (value <= steps[i].limit)
            return decimalQuotient(value, steps[i].divisor, 2) + QLatin1Char(' ') + QLatin1String(steps[i].unit);
    }
    return decimalQuotient(value, lastDivisor, 2) + QLatin1Char(' ') + QLatin1String(lastUnit);
}

QString extensionOf(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

// QString::compare promises only the sign, so the result is brought down to exactly -1, 0 or 1.
int compareResult(int comparison)
{
    return comparison < 0 ? -1 : (comparison > 0 ? 1 : 0);
}

// A null or empty parent gives "/name". Both sides of a comparison get the same prefix, so it does
// not affect their order, but it lets the disk or the remote check see a full path.
QString joinedPath(const QString &parent, const QString &name)
{
    return (parent.isNull() ? QString() : parent) + QLatin1Char('/') + name;
}

// Remote folders before files; within a kind, by path ignoring case.
int compareRemotePaths(const QString &pathA, const QString &pathB)
{
    const bool folderA = HCUtility::isRemoteDirectory(pathA);
    const bool folderB = HCUtility::isRemoteDirectory(pathB);
    if (folderA != folderB)
        return folderA ? -1 : 1;
    return compareResult(pathA.compare(pathB, Qt::CaseInsensitive));
}

// Stands in for operations that have no effect here; the trace line is the only sign that one was
// called.
void traceNoDesktopCounterpart(const char *operation)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
        QStringLiteral("%1: no desktop counterpart, nothing done").arg(QLatin1String(operation)), true);
}

} // namespace

bool HCUtility::isFileExists(const QString &path)
{
    // QFileInfo::exists follows links, so a link whose target is gone counts as not existing.
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool HCUtility::isDirectory(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// True for whatever is shown as a single item: a plain file or a folder with a package extension.
// "/a/x.txt" and a folder "/a/Foo.app" give true, an ordinary folder "/a/docs" and a missing path
// give false. sortLocalFilesAndFolder uses this to put folders first.
bool HCUtility::isMacDirectory(const QString &path)
{
    if (!isFileExists(path))
        return false;
    const QFileInfo info(path);
    if (!info.isDir())
        return true;
    return packageExtensions().contains(info.suffix().toLower());
}

bool HCUtility::isWritableFileAtPath(const QString &path)
{
    // Asks for read and write permission together; a file that can only be written gives false.
    return !path.isEmpty() && ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0;
}

bool HCUtility::hasReadPermissionForFile(const QString &path)
{
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Paths with fewer than two components, such as "/" or "/home", are accepted without a look at
    // the disk.
    if (components.size() < 2)
        return true;
    QString prefix = QStringLiteral("/");
    for (const QString &component : components) {
        // Tests each prefix in turn, "/home/", then "/home/a/". With the slash at the end stat
        // fails on a plain file, so only the folders on the path are tested.
        prefix += component + QLatin1Char('/');
        const QByteArray native = QFile::encodeName(prefix);
        struct stat status {};
        // A prefix that cannot be examined is passed over rather than counted as refused, so a
        // missing path gives true if the folders that can be examined are readable.
        if (::stat(native.constData(), &status) != 0)
            continue;
        if (::access(native.constData(), R_OK) != 0)
            return false;
    }
    return true;
}

bool HCUtility::isFileExistsForAutoSync(const QString &path)
{
    if (path.isEmpty())
        return false;
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        return true;
    // Only "no such file" and "a parent is not a folder" mean the item is gone. Other errors, such
    // as a denied parent folder, count as existing, so an unreachable file is not taken for a
    // deleted one.
    return errno != ENOENT && errno != ENOTDIR;
}

bool HCUtility::isEmptyFolder(const QString &path)
{
    const QDir folder(path);
    // Missing and unreadable folders count as empty. The empty path needs its own test because
    // QDir would take it as the current folder.
    if (path.isEmpty() || !folder.isReadable())
        return true;
    return folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

bool HCUtility::doesContainsFile(const QString &path)
{
    // Anything but a real folder gives true, including a missing path and a link to a folder.
    if (!isRealFolder(QFileInfo(path)))
        return true;
    const QDir base(path);
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Subfolders do not count by themselves, so a tree made only of nested empty folders gives
        // false. Links do count, even those that lead to folders.
        if (isRealFolder(it.fileInfo()))
            continue;
        // Looks at the path relative to the start, so a ".DS_Store" in the folder's own location
        // does not hide its files.
        if (!base.relativeFilePath(it.filePath()).contains(QLatin1String(".DS_Store")))
            return true;
    }
    return false;
}

void HCUtility::removeFile(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // A link to a folder takes the other branch, which deletes the link and leaves its target
    // untouched.
    if (isRealFolder(info))
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

void HCUtility::removeFolder(const QString &path)
{
    removeFile(path);
}

std::optional<QByteArray> HCUtility::dataWithContentsOfFileAtOffsetWithSize(const QString &path, qint64 offset,
                                                                            quint64 size)
{
    QFile file(path);
    if (path.isEmpty() || offset < 0 || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Never allocate more than the file can give.
    const qint64 available = std::max<qint64>(0, file.size() - offset);
    // With a file of 100 bytes, offset 90 and size 50, only 10 bytes are available and wanted is
    // 10. An offset beyond the end leaves 0 and yields an empty array, not a failure.
    const qint64 wanted = qint64(std::min<quint64>(size, quint64(available)));
    if (!file.seek(std::min(offset, file.size())))
        return std::nullopt;
    QByteArray buffer(wanted, Qt::Uninitialized);
    const qint64 got = wanted == 0 ? 0 : file.read(buffer.data(), wanted);
    if (got < 0)
        return std::nullopt;
    // A read may deliver less than asked, for instance when the file shrinks meanwhile; the
    // uninitialized rest is cut off.
    buffer.resize(got);
    return buffer;
}

std::optional<QByteArray> HCUtility::dataWithContentsOfFileWithSize(const QString &path, quint64 size)
{
    return dataWithContentsOfFileAtOffsetWithSize(path, 0, size);
}

std::optional<QByteArray> HCUtility::dataWithContentsOfFileAtOffset(const QString &path, qint64 offset)
{
    const QFileInfo info(path);
    // Stricter than the sized variant: an offset past the end fails here, and the test also keeps
    // the subtraction below from turning negative. An offset equal to the size gives an empty
    // array.
    if (!info.exists() || offset < 0 || offset > info.size())
        return std::nullopt;
    return dataWithContentsOfFileAtOffsetWithSize(path, offset, quint64(info.size() - offset));
}

quint64 HCUtility::fastFolderSizeAtFSRef(const QString &folderPath)
{
    DIR *folder = ::opendir(QFile::encodeName(folderPath).constData());
    // A folder that cannot be opened counts as 0, so the total of a tree with closed parts is a
    // lower bound.
    if (!folder)
        return 0;
    quint64 total = 0;
    const int folderFd = ::dirfd(folder);
    while (const dirent *entry = ::readdir(folder)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat status {};
        // Looks names up relative to the open folder. Because links are not followed, a link to a
        // folder is no directory here: it adds its own size and is not descended into, so cycles
        // cannot occur.
        if (::fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // The parent stays open during the recursion, which takes one descriptor per nesting
        // level. A folder's own entry size is not added, only what lies inside.
        if (S_ISDIR(status.st_mode))
            total += fastFolderSizeAtFSRef(folderPath + QLatin1Char('/') + QFile::decodeName(name));
        else
            total += quint64(status.st_size);
    }
    ::closedir(folder);
    return total;
}

std::optional<quint64> HCUtility::getFolderSize(const QString &path)
{
    // Nothing means there is no such item, while 0 may be an empty or unreadable folder or a plain
    // file, which opendir rejects.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return std::nullopt;
    if (isVolumeRoot(path))
        return usedSpace(path);
    return fastFolderSizeAtFSRef(path);
}

QString HCUtility::stringWithFSRef(const QString &path)
{
    if (path.isEmpty())
        return {};
    // Resolves links and "..", and is empty when the item does not exist.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? QString() : resolved;
}

quint64 HCUtility::calculateSizeOfFile(const QString &path)
{
    const QFileInfo info(path);
    if (isRealFolder(info)) {
        if (isVolumeRoot(path))
            return usedSpace(path);
        quint64 total = 0;
        walkFiles(path, [&total](const QFileInfo &entry, bool isFolder) {
            if (!isFolder)
                total += entrySize(entry);
            // Pauses 10 ms for each entry, folders included, so 1000 entries take at least 10
            // seconds. Do not call this on a thread that must stay responsive; getFolderSize
            // measures without pauses.
            QThread::msleep(10);
        });
        return total;
    }
    return resolvedSize(path);
}

QString HCUtility::calculateSizeOfFileForUserWithExcludedDictionary(const QString &path, const QString &userName,
                                                                    const QVariantMap &excluded)
{
    quint64 total = 0;
    if (isVolumeRoot(path)) {
        // Exclusions are subtracted only for "/"; any other volume reports its plain used space.
        // With 500 used and 700 excluded the result is 0.
        total = usedSpace(path);
        if (path == QLatin1String("/")) {
            const quint64 exclusions = totalSizeOfDefaultExclusionForUserWithExcludedDictionary(userName, excluded)
                                       + totalSizeOfUserExclusionForUserWithExcludedDictionary(userName, excluded);
            // Exclusions measured on other volumes must not wrap the total.
            total = exclusions >= total ? 0 : total - exclusions;
        }
    } else if (isRealFolder(QFileInfo(path))) {
        // The two filters expect different levels: the user filter gets this user's entry, the
        // hidden-file filter gets the whole dictionary, where its switch is looked up.
        const QVariantMap userEntry = excluded.value(userName).toMap();
        const QDir base(path);
        walkFiles(path, [&](const QFileInfo &entry, bool isFolder) {
            // Rebuilt from the path as the caller spelled it, because exclusions are matched as
            // text prefixes.
            const QString fullPath = path + QLatin1Char('/') + base.relativeFilePath(entry.filePath());
            // An excluded folder is still walked; its files are rejected one by one.
            if (isFolder || shouldExcludeUserFileUserDictionary(fullPath, userEntry)
                || shouldExcludeHiddenFileUserDictionary(fullPath, excluded))
                return;
            total += entrySize(entry);
        });
    } else {
        total = resolvedSize(path);
    }
    return formatedFileSizeAsString(QVariant::fromValue(total));
}

quint64 HCUtility::totalSizeOfDefaultExclusionForUserWithExcludedDictionary(const QString &userName,
                                                                            const QVariantMap &excluded)
{
    return exclusionTotal(userName, excluded, QStringLiteral("Default Exclusion"));
}

quint64 HCUtility::totalSizeOfUserExclusionForUserWithExcludedDictionary(const QString &userName,
                                                                         const QVariantMap &excluded)
{
    return exclusionTotal(userName, excluded, QStringLiteral("User specified Exclusion"));
}

bool HCUtility::shouldExcludeUserFileUserDictionary(const QString &path, const QVariantMap &userEntry)
{
    // Expects the entry of a single user, one level below the dictionary that the total functions
    // take.
    const QVariantMap exclusions = userEntry.value(QStringLiteral("User specified Exclusion")).toMap();
    for (auto it = exclusions.begin(); it != exclusions.end(); ++it) {
        const QString &excludedPath = it.key();
        if (excludedPath.isEmpty() || !it.value().toBool())
            continue;
        // Whole components: excluding "/a/Doc" must not exclude "/a/Documents".
        const bool inside = excludedPath.endsWith(QLatin1Char('/'))
                                ? path.startsWith(excludedPath)
                                : path.startsWith(excludedPath + QLatin1Char('/'));
        if (path == excludedPath || inside)
            return true;
    }
    return false;
}

bool HCUtility::shouldExcludeHiddenFileUserDictionary(const QString &path, const QVariantMap &dictionary)
{
    return dictionary.value(QStringLiteral("enableExcludeHiddenFilesKey")).toBool()
           && TextExtensions::isChildOfHiddenFolder(path);
}

quint64 HCUtility::calculateTotalSizeInArray(const QStringList &paths)
{
    quint64 total = 0;
    for (const QString &path : paths) {
        if (!isFileExists(path))
            continue;
        // isDir follows links, so a link to a folder is measured through its target. A path listed
        // twice is added twice.
        if (QFileInfo(path).isDir())
            total += getFolderSize(path).value_or(0);
        else
            total += resolvedSize(path);
    }
    return total;
}

QStringList HCUtility::getUserProfileSpecificDefaultExclude()
{
    // This system's counterparts of the profile's caches and logs and of the
    // trash; saved application states, cookies and the assistants' data have
    // none here and are not listed.
    return {
        platform::HomeFolders::cacheFolder(),
        QStringLiteral("/var/cache"),
        QStringLiteral("/var/log"),
        platform::HomeFolders::trashFolder(),
    };
}

QString HCUtility::formatedFileSizeForOutlineView(const QVariant &number)
{
    // A missing value counts as 0 and shows "0 bytes", unlike the negative sizes below, which show
    // nothing.
    const double d = number.isValid() && !number.isNull() ? number.toDouble() : 0.0;
    // A size that is no count (a listing's -1 for "unknown") shows nothing.
    if (std::isnan(d) || d < 0)
        return QStringLiteral("");
    // The texts of "%.0lf bytes" and "%.2lf KB" without parsing a format:
    // a large folder formats one per file.
    if (d < 1000)
        return QString::number(d, 'f', 0) + QLatin1String(" bytes");
    // Units are chosen before rounding, so 999999 shows as "1000.00 KB".
    if (d < 1000000)
        return QString::number(d / 1000, 'f', 2) + QLatin1String(" KB");
    if (d < 1000000000)
        return QString::number(d / 1000000, 'f', 2) + QLatin1String(" MB");
    return QString::number(d / 1000000000, 'f', 2) + QLatin1String(" GB");
}

// Gives the same text as formatedFileSizeForOutlineView but builds it with integers, handing over
// to that function where rounding could differ. Any change to units or limits there has to be
// repeated here.
QString HCUtility::formatedFileSizeOfBytesForOutlineView(qint64 bytes)
{
    // Beyond a petabyte the quotient's double is too coarse for the integer
    // rounding to be sure to agree with it.
    constexpr qint64 kExactBelow = 1000000000000000;
    if (bytes < 0)
        return QStringLiteral("");
    if (bytes >= kExactBelow)
        return formatedFileSizeForOutlineView(QVariant(bytes));
    // "<whole> bytes" or "<whole>.<hundredths> <unit>", written from the end.
    char text[32];
    // Filled from the back, so no length has to be known beforehand. The longest text below the
    // limit is "1000000.00 GB" with 13 characters, well inside the 32.
    char *const end = text + sizeof text;
    char *at = end;
    const auto put = [&at](const char *piece, size_t size) {
        at -= size;
        std::memcpy(at, piece, size);
    };
    qint64 whole = bytes;
    if (bytes < 1000) {
        put(" bytes", 6);
    } else {
        put(bytes < 1000000 ? " KB" : (bytes < 1000000000 ? " MB" : " GB"), 3);
        // The step is one hundredth of the unit. 1234567 bytes use 10000, which gives 123
        // hundredths and a rest of 4567; twice that is below the step, so the text is "1.23 MB".
        const qint64 step = bytes < 1000000 ? 10 : (bytes < 1000000000 ? 10000 : 10000000);
        qint64 hundredths = bytes / step;
        const qint64 rest = bytes % step;
        // An exact half is decided by the double the text has always been
        // made from, which may lie on either side of it.
        if (rest * 2 == step)
            return formatedFileSizeForOutlineView(QVariant(bytes));
        if (rest * 2 > step)
            ++hundredths;
        *--at = char('0' + hundredths % 10);
        *--at = char('0' + hundredths / 10 % 10);
        *--at = '.';
        // The two decimals are already written; only the part before the point is left for the
        // loop.
        whole = hundredths / 100;
    }
    do {
        *--at = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    return QString::fromLatin1(at, end - at);
}

QString HCUtility::formatedFileSizeAsString(const QVariant &number)
{
    const auto n = unsignedValue(number);
    if (!n)
        return QStringLiteral("0.0 bytes");
    // Decimal units: 1500 gives "1.5 KB". A negative number has wrapped by now, so -1 prints as
    // "18446744073.71 GB".
    static const SizeStep steps[3] = {{999, 1, "bytes"}, {999999, 1000, "KB"}, {999999999, 1000000, "MB"}};
    return stepText(*n, "bytes", steps, "GB", 1000000000);
}

QString HCUtility::quotaUsedFormatedSizeAsString(const QVariant &number)
{
    const auto n = unsignedValue(number);
    if (!n)
        return QStringLiteral("0.0 bytes");
    // Same unit names as formatedFileSizeAsString but with steps of 1024: 1500 bytes give "1.46
    // KB" here and "1.5 KB" there.
    static const SizeStep steps[3] = {{1023, 1, "bytes"}, {1048575, 1024, "KB"}, {1073741823, 1048576, "MB"}};
    return stepText(*n, "bytes", steps, "GB", 1073741824);
}

QString HCUtility::formatedFileSizeInBits(const QVariant &number)
{
    const auto n = unsignedValue(number);
    if (!n)
        return QStringLiteral("1 B");
    static const SizeStep steps[3] = {{1023, 1, "B"}, {1048575, 1024, "Kb"}, {1073741823, 1048576, "Mb"}};
    // Takes bytes and compares bits, so the limits apply after the multiplication: 127 bytes give
    // "1016 B", 128 give "1 Kb". Widening first keeps the product from overflowing 64 bits.
    return stepText(Wide(*n) * 8, "B", steps, "Gb", 1073741824);
}

QString HCUtility::formatedFileSizeAsStringWithDecimalTruncated(const QVariant &number)
{
    const auto n = unsignedValue(number);
    if (!n)
        return QStringLiteral("0.0 bytes");
    const Wide value = *n;
    if (*n <= 1023)
        return QString::number(*n) + QStringLiteral("B");
    // No decimals and no space before the unit, rounded half up rather than cut: 1536 gives "2KB".
    if (*n <= 1048575)
        return decimalQuotient(value, 1024, 0) + QStringLiteral("KB");
    const double m = double(*n) / 1048576.0;
    // Tells whether the size is an exact multiple of 1048576, and picks the divisor in all the
    // branches below. 5242880 is exact and gives 5242880 / 1048576, "5MB"; 5000000 is not and
    // gives 5000000 / 1024000, about 4.88, also "5MB".
    const bool whole = m == std::floor(m);
    if (*n <= 1073741823)
        return decimalQuotient(value, whole ? 1048576 : 1024000, 0) + QStringLiteral("MB");
    if (*n < 1073741824000ULL)
        return decimalQuotient(value, whole ? 1073741824ULL : 1048576000ULL, 0) + QStringLiteral("GB");
    return decimalQuotient(value, whole ? 1073741824000ULL : 1048576000000ULL, 0) + QStringLiteral("TB");
}

QVariant HCUtility::formatedFileSize(const QVariant &number)
{
    // Returns a number rather than a text: the value as unsigned 64-bit, or an invalid QVariant if
    // it is not numeric.
    const auto n = unsignedValue(number);
    return n ? QVariant::fromValue(*n) : QVariant();
}

bool HCUtility::isSupportedImage(const QString &path)
{
    static const QSet<QString> types{
        QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("bmp"),  QStringLiteral("dib"),
        QStringLiteral("rle"), QStringLiteral("gif"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
        QStringLiteral("jpe"), QStringLiteral("jfif"), QStringLiteral("png"),  QStringLiteral("jp2"),
        QStringLiteral("psd"), QStringLiteral("tga"),
    };
    // Goes by the extension alone and does not open the file. This list is wider than the image
    // list of isSupportedImageFileIsVideoFile, which lacks jp2, psd and tga.
    return types.contains(extensionOf(path));
}

bool HCUtility::isSupportedImageFileIsVideoFile(const QString &path, bool isVideoFile)
{
    static const QSet<QString> images{
        QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("bmp"), QStringLiteral("dib"),
        QStringLiteral("rle"), QStringLiteral("gif"),  QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("jpe"), QStringLiteral("jfif"), QStringLiteral("png"),
    };
    static const QSet<QString> videos{
        QStringLiteral("wmv"), QStringLiteral("avi"), QStringLiteral("mov"),  QStringLiteral("mpeg"),
        QStringLiteral("mpg"), QStringLiteral("flv"), QStringLiteral("3gp"),  QStringLiteral("3gpp"),
        QStringLiteral("mp4"), QStringLiteral("m4v"),
    };
    // The flag selects one list, so a video tested as an image gives false.
    return (isVideoFile ? videos : images).contains(extensionOf(path));
}

bool HCUtility::isSupportedImageFileWithExtensions(const QString &path, const QStringList &extensions)
{
    // Only the path's suffix is lowered, so the given extensions must be lower case and without a
    // dot.
    return extensions.contains(QFileInfo(path).suffix().toLower());
}

void HCUtility::setIconForDirectory(const QString &, const QString &)
{
    traceNoDesktopCounterpart("setIcon:forDirectory:");
}

bool HCUtility::setAsCustomIconForDirectoryFamilyHandle(const QString &, const QByteArray &)
{
    traceNoDesktopCounterpart("setAsCustomIconForDirectory:familyHandle:");
    // Reports failure so that the caller does not assume an icon was set.
    return false;
}

void HCUtility::removeFolderFromSideBar()
{
    traceNoDesktopCounterpart("removeFolderFromSideBar");
}

void HCUtility::refreshWindow()
{
    traceNoDesktopCounterpart("refreshWindow");
}

void HCUtility::refreshWindow(const QString &)
{
    traceNoDesktopCounterpart("refreshWindow:");
}

int HCUtility::sortRemoteFilesAndFolder(const QVariantMap &a, const QVariantMap &b, const QString &parentPath)
{
    // The stored paths are relative to the parent, which is put in front so that the folder check
    // sees the whole path.
    return compareRemotePaths(joinedPath(parentPath, a.value(QStringLiteral("filePath")).toString()),
                              joinedPath(parentPath, b.value(QStringLiteral("filePath")).toString()));
}

int HCUtility::sortSearchedFiles(const QVariantMap &a, const QVariantMap &b)
{
    // Entries are compared by their stored path as it is, with no parent to add.
    return compareRemotePaths(a.value(QStringLiteral("filePath")).toString(),
                              b.value(QStringLiteral("filePath")).toString());
}

int HCUtility::sortLocalFilesAndFolder(const QString &a, const QString &b, const QString &parentFolder)
{
    const QString pathA = joinedPath(parentFolder, a);
    const QString pathB = joinedPath(parentFolder, b);
    // Ordinary folders come first; packages sort among the files. An entry that has vanished gives
    // false as well and so lands among the folders. Each comparison looks at the disk for both
    // items, which counts when sorting long lists.
    const bool laterA = isMacDirectory(pathA);
    const bool laterB = isMacDirectory(pathB);
    if (laterA != laterB)
        return laterA ? 1 : -1;
    return compareResult(pathA.compare(pathB, Qt::CaseInsensitive));
}

int HCUtility::sortFiles(const QString &a, const QString &b, const QString &parentFolder)
{
    // Compares by character code without a folder check, so "B" comes before "a", unlike in
    // sortLocalFilesAndFolder.
    return compareResult(joinedPath(parentFolder, a).compare(joinedPath(parentFolder, b)));
}

int HCUtility::sortSnapshotObjects(const QVariantMap &a, const QVariantMap &b)
{
    // Case counts here as well, and entries without "filePath" compare as empty text and come
    // first.
    return compareResult(
        a.value(QStringLiteral("filePath")).toString().compare(b.value(QStringLiteral("filePath")).toString()));
}
