#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Program-wide operations on files, sizes and size texts (HCUtilityFiles.cpp).
// Neutral results on every failure: NO, 0, nothing or the empty text.
namespace HCUtility {

bool isFileExists(const QString &path);
bool isDirectory(const QString &path);
// A plain file, or a folder that is a package (a bundle with a known
// extension such as ".app"); NO for a plain folder and for nothing.
bool isMacDirectory(const QString &path);
bool isWritableFileAtPath(const QString &path);
// Every existing ancestor from the top down must be readable.
bool hasReadPermissionForFile(const QString &path);
bool isFileExistsForAutoSync(const QString &path);
bool isEmptyFolder(const QString &path);
bool doesContainsFile(const QString &path);
void removeFile(const QString &path);
void removeFolder(const QString &path);

// Up to size bytes from offset; fewer at the end of the file; nothing
// when the file cannot be read or the offset is negative.
std::optional<QByteArray> dataWithContentsOfFileAtOffsetWithSize(const QString &path,
                                                                 qint64 offset,
                                                                 quint64 size);
std::optional<QByteArray> dataWithContentsOfFileWithSize(const QString &path, quint64 size);
// From offset to the end; nothing when the offset lies beyond the end.
std::optional<QByteArray> dataWithContentsOfFileAtOffset(const QString &path, qint64 offset);

// A path stands for the file-system reference here. Sums the logical
// sizes of a folder's tree without following links.
quint64 fastFolderSizeAtFSRef(const QString &folderPath);
// "/" and the listed volumes give their used space.
std::optional<quint64> getFolderSize(const QString &path);
// The resolved path; null when it cannot be resolved.
QString stringWithFSRef(const QString &path);
// Pauses 10 ms per entry of a folder walk so that a long walk does not
// load the disk: call it off the main thread.
quint64 calculateSizeOfFile(const QString &path);
QString calculateSizeOfFileForUserWithExcludedDictionary(const QString &path,
                                                         const QString &userName,
                                                         const QVariantMap &excluded);
quint64 totalSizeOfDefaultExclusionForUserWithExcludedDictionary(const QString &userName,
                                                                 const QVariantMap &excluded);
quint64 totalSizeOfUserExclusionForUserWithExcludedDictionary(const QString &userName,
                                                              const QVariantMap &excluded);
bool shouldExcludeUserFileUserDictionary(const QString &path, const QVariantMap &userEntry);
bool shouldExcludeHiddenFileUserDictionary(const QString &path, const QVariantMap &dictionary);
quint64 calculateTotalSizeInArray(const QStringList &paths);
QStringList getUserProfileSpecificDefaultExclude();

// Size texts. An invalid QVariant is "no number"; other values are read
// as unsigned 64-bit byte counts.
QString formatedFileSizeForOutlineView(const QVariant &number);
// The same text for a byte count, worked out in integers: a listing formats
// one per file.
QString formatedFileSizeOfBytesForOutlineView(qint64 bytes);
QString formatedFileSizeAsString(const QVariant &number);
QString quotaUsedFormatedSizeAsString(const QVariant &number);
QString formatedFileSizeAsStringWithDecimalTruncated(const QVariant &number);
// A byte rate shown in bits; a zero rate shows as "0 B".
QString formatedFileSizeInBits(const QVariant &number);
QVariant formatedFileSize(const QVariant &number);

bool isSupportedImage(const QString &path);
bool isSupportedImageFileIsVideoFile(const QString &path, bool isVideoFile);
bool isSupportedImageFileWithExtensions(const QString &path, const QStringList &extensions);

// Custom folder icons, sidebar favourites and window refreshes have no
// counterpart on this desktop: each writes a trace line and does nothing.
void setIconForDirectory(const QString &iconPath, const QString &folderPath);
bool setAsCustomIconForDirectoryFamilyHandle(const QString &folderPath, const QByteArray &iconFamily);
void removeFolderFromSideBar();
void refreshWindow();
void refreshWindow(const QString &desktopPath);

// Sort callbacks: -1 ascending, 0 same, 1 descending; strict weak orders.
int sortRemoteFilesAndFolder(const QVariantMap &a, const QVariantMap &b, const QString &parentPath);
int sortSearchedFiles(const QVariantMap &a, const QVariantMap &b);
int sortLocalFilesAndFolder(const QString &a, const QString &b, const QString &parentFolder);
int sortFiles(const QString &a, const QString &b, const QString &parentFolder);
int sortSnapshotObjects(const QVariantMap &a, const QVariantMap &b);

} // namespace HCUtility
