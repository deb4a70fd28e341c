#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// File and text helpers shared by the listing database and the drive
// databases.
namespace LocalDatabaseSupport {

// Database folders and files hold account paths: private to the user. A
// missing folder is made with its parents and given mode 0700; a folder that
// exists is used as it is (the daemon makes the drive-database folders). A
// mode that cannot be set (a folder of another user, a file system without
// Unix modes such as FAT) is traced, never fatal. False only when the folder
// is not there afterwards.
bool createPrivateFolder(const QString &path);
// Creates the file with mode 0600 when missing; with exclusive, fails when
// it already exists. The file is left empty. As with folders, a mode that
// cannot be set is traced, not fatal.
bool createPrivateFile(const QString &path, bool exclusive);

// Whether a database may be opened at the path: a regular file, or nothing
// yet. A folder, a pipe or a device is none (a pipe would hang the reader).
bool canHoldDatabase(const QString &path);

// A new, empty temporary in the folder, named after the current time in UTC
// with milliseconds and a counter ("2024-05-01 10:20:30.123 +0000 0000"),
// followed by ".hct.progress". The name is taken with an exclusive create,
// so two temporaries made in the same millisecond never share a file.
// Empty when the folder cannot take a file.
QString createTemporary(const QString &folder);
// Whether a file name is a complete temporary that this code names (or
// earlier versions of it named: the stamp without milliseconds and counter).
bool isCompleteTemporaryName(const QString &fileName);
// Complete temporaries in the folder (and below it when deep), oldest first
// by the time and counter in their names.
QStringList completeTemporaries(const QString &folder, bool deep);

// LIKE pattern matching the text literally, followed by "%"; used with
// ESCAPE '\'.
QString likePrefix(const QString &text);
QString likeContains(const QString &text);
QString likeEscaped(const QString &text);

// The drive databases' names collate without case (a schema the daemon
// shares), and here two names that differ only by case are two names. A
// statement that picks rows by name or by folder compares exactly: these
// fragments keep the case-blind test, which the name indexes serve, and add
// the exact one. Each parameter is a named one (":folder"), bound once
// however often it appears.
// "(COLUMN = PARAMETER AND COLUMN = PARAMETER COLLATE BINARY)"
QString exactName(const char *column, const char *parameter);
// COLUMN starts with the text of PREFIX: LIKE with likePrefix(PREFIX) bound
// to LIKEPARAMETER, and the exact leading characters.
QString exactPrefix(const char *column, const char *likeParameter, const char *prefixParameter);

// "2024-05-01 10:20:30 +0000": the default text form of a date, in UTC and
// the C locale.
QString defaultDateText(const QDateTime &date);
// The same for a time in seconds since the epoch.
QString defaultDateText(qint64 secondsSinceEpoch);
// "MM/dd/yyyy HH:mm:ss" in local time and the C locale.
QString driveDateText(const QDateTime &date);

// Image names whose drive rows are marked as having a thumbnail, and the
// images and videos whose thumbnails the account keeps.
bool isSupportedImage(const QString &path);
bool isThumbnailImage(const QString &path);
bool isThumbnailVideo(const QString &path);

// Drives where write-ahead logging cannot work.
bool isFATFileSystem(const QString &path);
// Whether the database folder in use is on a Wi-Fi disk; tests replace the
// check.
bool isWifiDisk();
void setWifiDiskCheck(std::function<bool()> check);

} // namespace LocalDatabaseSupport
