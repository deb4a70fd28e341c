#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// Listing parsers and text formats (HCUtilityParsers.cpp). Parsers skip what
// does not fit; dates are read and written in the C locale. The older parsers'
// checklists are process-wide variables there.
namespace HCUtility {

// NO when either is empty; literal and case-sensitive.
bool isStringContainsKeyString(const QString &text, const QString &key);
bool isStringContainsKeyStringCaseInsesitive(const QString &text, const QString &key);
// Shell-wildcard match of the whole text, ignoring case.
bool isStringMatchesPattern(const QString &text, const QString &pattern);
bool CompareStringWithStringCaseSensitive(const QString &first, const QString &second, bool caseSensitive);
// -1 when the character does not occur.
int LocateCharecterInChar(const QString &text, QChar character);

// The legacy file-list reply: "FileName", "FileSize",
// "FileModificationDate" (local "yyyy/MM/dd HH:mm:ss") and "FileType".
QList<QVariantMap> parseOutput(const QString &reply);
// Whether the reply reads as a file list: blank (an empty folder), or at
// least one record of the list's shape, shown or not.
bool isLegacyFileList(const QString &reply);
// The older parsers and their process-wide checklists: one thread only.
QList<QVariantMap> collectServerFilesForUser(const QString &reply, const QString &user);
QList<QVariantMap> collectServerFilesInFileIsSnapshotEnabled(const QString &parentFolder,
                                                             const QString &linesFile, bool snapshots);
QList<QVariantMap> collectZarnServerFilesInFile(const QString &parentFolder, const QString &lines);
void setDirNodeSizeForFileWithParentFile(const QString &type, const QString &size, const QString &name,
                                         const QString &parentFolder);
bool isRemoteDirectory(const QString &path);
QString remoteFileSize(const QString &path);
void setRemoteSizeForFile(const QString &size, const QString &path);
void setRemoteDirectoryStateForFile(const QString &state, const QString &path);
void resetRemoteFileSize();
void printRemoteDirectoryCheckList();
// Always nothing.
std::optional<QList<QVariantMap>> serverFiles();
void parsedEntriesForInfoFileSizeFilePath(const QString &line, QString *size, QString *path);
void parsedEntriesForOutputInfoSearchFileSizeFilePathFileModifiedDate(const QString &line, QString *size,
                                                                     QString *path, QString *date);
void parsedEntriesForOutputInfoSearchFileSizeFilePathFileModifiedDateVersion1FilePermissionVersion2ForZarnUser(
    const QString &line, QString *size, QString *path, QString *date, QString *version1, QString *permission,
    QString *version2, bool zarnUser);
void parsedEntriesForOutputInfoSearch1FileSizeFilePathFileModifiedDateVersion1(
    const QString &line, QString *size, QString *path, QString *date, QString *version);
void parseErrorForVerificationFailedFile(const QString &line, QString *path);
QString getZarnOutFileName(const QString &text);
void filterUndeletableFiles(QStringList &paths);

// Snapshot folders of legacy accounts ("BackUp_nightly.").
QString snapshotVersion(const QString &path);
// (version, "/" + path inside the snapshot), or ("", "/" + path).
QStringList parentFolderAndFilePath(const QString &path);
void moveSnapshotFoldersToTop(QList<QVariantMap> &records);
QList<QVariantMap> &sortMacFoldersInSnapshots(QList<QVariantMap> &records);

bool isEmailID(const QString &text);
bool isValidEmailID(const QString &text);

QString getLogTime();
QString getSessionLogTime();
QString getSessionLogDisplayTime();
// "HH:MM:SS" between two "MM-dd-yyyy HH:mm:ss" texts; "--:--:--" when
// not positive or not readable.
QString getSessionDurationWithStartDateAndEndDate(const QString &start, const QString &end);
QString timeDisplayFormatHourMinuteSeconds(int hour, int minute, int seconds);
// Microseconds since the epoch; "0" when unreadable, null for null.
QString convertDateFormatToUnix(const QString &text);
// "yyyy-MM-dd HH:mm:ss" read by position; nothing when shorter.
std::optional<QDateTime> dateFromString(const QString &text);
std::optional<QDateTime> serverDateFromString(const QString &text);
int compareDateWithLMDOfFile(const QString &text, const QString &path);
QDateTime getDefault5AMDateValue();
bool is24HourTimeFormatEnabled();

} // namespace HCUtility
