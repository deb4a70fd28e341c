#pragma once

#include <QDateTime>
#include <QList>
#include <QProcess>
#include <QVersionNumber>
#include <QString>
#include <QVariantMap>
#include <QByteArray>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class User;

// Program-wide class operations; never instantiated. The few pieces of state
// are process-wide variables. Each family of operations lives in its own
// source file (HCUtility*.cpp) and its own block below.
class HCUtility {
public:
    HCUtility() = delete;

    // --- Account type and server environment (HCUtility.cpp) ---

    // 2 for a deduplicated account, 0 for any other.
    static void setUserTypeWithDedupState(bool isDedup);
    // Hot path: reads one word, no file access, no lock.
    static bool isDedupServer();
    static int isDedupUser();
    static bool checkDedupStatusFromPlist();
    static void setTabViewPlanType(int planType);
    static int getTabViewPlanType();

    static bool isPrivateCloud();
    static QString getZarnSrvPort();
    // Null when the login details have no web-server port.
    static QString getZarnWebSrvPort();
    static QString getWebSvrIP(const QString &key);
    static QString portParam();
    static void writePort(const QString &port);
    static QString getUserAgent();

    static QString applicationName();
    static bool isOrvaneApplication();
    static bool isThinClient();

    static bool shouldRetainLogs();
    static bool shouldRunCLUCommand();
    static bool isSyncActivatedForUser();
    static bool ShowHiddenFilesKey();
    static bool EnableExcludeHiddenFiles();
    static bool shouldExcludeSystemFiles();
    // The whole legacy preferences dictionary while the user's settings have
    // not been taken over; an empty dictionary stands for nothing.
    static QVariantMap GetUserDefaultsForRsyncUser(const QString &userName);
    static void SetSnapShotStatusToForUser(bool show, const QString &userName);
    static bool FetchSnapshotStatusForUser(const QString &userName);
    static QString userPreferencePath();

    // --- Files, sizes and size texts (HCUtilityFiles.cpp) ---
    // Neutral results on every failure: NO, 0, nothing or the empty text.

    static bool isFileExists(const QString &path);
    static bool isDirectory(const QString &path);
    // A plain file, or a folder that is a package (a bundle with a known
    // extension such as ".app"); NO for a plain folder and for nothing.
    static bool isMacDirectory(const QString &path);
    static bool isWritableFileAtPath(const QString &path);
    // Every existing ancestor from the top down must be readable.
    static bool hasReadPermissionForFile(const QString &path);
    static bool isFileExistsForAutoSync(const QString &path);
    static bool isEmptyFolder(const QString &path);
    static bool doesContainsFile(const QString &path);
    static void removeFile(const QString &path);
    static void removeFolder(const QString &path);

    // Up to size bytes from offset; fewer at the end of the file; nothing
    // when the file cannot be read or the offset is negative.
    static std::optional<QByteArray> dataWithContentsOfFileAtOffsetWithSize(const QString &path,
                                                                            qint64 offset,
                                                                            quint64 size);
    static std::optional<QByteArray> dataWithContentsOfFileWithSize(const QString &path, quint64 size);
    // From offset to the end; nothing when the offset lies beyond the end.
    static std::optional<QByteArray> dataWithContentsOfFileAtOffset(const QString &path, qint64 offset);

    // A path stands for the file-system reference here. Sums the logical
    // sizes of a folder's tree without following links.
    static quint64 fastFolderSizeAtFSRef(const QString &folderPath);
    // "/" and the listed volumes give their used space.
    static std::optional<quint64> getFolderSize(const QString &path);
    // The resolved path; null when it cannot be resolved.
    static QString stringWithFSRef(const QString &path);
    // Pauses 10 ms per entry of a folder walk so that a long walk does not
    // load the disk: call it off the main thread.
    static quint64 calculateSizeOfFile(const QString &path);
    static QString calculateSizeOfFileForUserWithExcludedDictionary(const QString &path,
                                                                    const QString &userName,
                                                                    const QVariantMap &excluded);
    static quint64 totalSizeOfDefaultExclusionForUserWithExcludedDictionary(const QString &userName,
                                                                            const QVariantMap &excluded);
    static quint64 totalSizeOfUserExclusionForUserWithExcludedDictionary(const QString &userName,
                                                                         const QVariantMap &excluded);
    static bool shouldExcludeUserFileUserDictionary(const QString &path, const QVariantMap &userEntry);
    static bool shouldExcludeHiddenFileUserDictionary(const QString &path, const QVariantMap &dictionary);
    static quint64 calculateTotalSizeInArray(const QStringList &paths);
    static QStringList getUserProfileSpecificDefaultExclude();

    // Size texts. An invalid QVariant is "no number"; other values are read
    // as unsigned 64-bit byte counts.
    static QString formatedFileSizeForOutlineView(const QVariant &number);
    static QString formatedFileSizeAsString(const QVariant &number);
    static QString quotaUsedFormatedSizeAsString(const QVariant &number);
    static QString formatedFileSizeAsStringWithDecimalTruncated(const QVariant &number);
    // A byte rate shown in bits; a zero rate shows as "0 B".
    static QString formatedFileSizeInBits(const QVariant &number);
    static QVariant formatedFileSize(const QVariant &number);

    static bool isSupportedImage(const QString &path);
    static bool isSupportedImageFileIsVideoFile(const QString &path, bool isVideoFile);
    static bool isSupportedImageFileWithExtensions(const QString &path, const QStringList &extensions);

    // Custom folder icons, sidebar favourites and window refreshes have no
    // counterpart on this desktop: each writes a trace line and does nothing.
    static void setIconForDirectory(const QString &iconPath, const QString &folderPath);
    static bool setAsCustomIconForDirectoryFamilyHandle(const QString &folderPath, const QByteArray &iconFamily);
    static void removeFolderFromSideBar();
    static void refreshWindow();
    static void refreshWindow(const QString &desktopPath);

    // Sort callbacks: -1 ascending, 0 same, 1 descending; strict weak orders.
    static int sortRemoteFilesAndFolder(const QVariantMap &a, const QVariantMap &b, const QString &parentPath);
    static int sortSearchedFiles(const QVariantMap &a, const QVariantMap &b);
    static int sortLocalFilesAndFolder(const QString &a, const QString &b, const QString &parentFolder);
    static int sortFiles(const QString &a, const QString &b, const QString &parentFolder);
    static int sortSnapshotObjects(const QVariantMap &a, const QVariantMap &b);

    // --- Volumes, drives and the external-device list (HCUtilityVolumes.cpp) ---
    // Volumes come from platform::VolumeSource; "/Volumes" is the mount root.

    static QStringList listMountedVolumesPaths();
    static QStringList getListOfVolume();
    static bool isNetworkVolume(const QString &volumePath);
    static bool isVolume(const QString &volumePath);
    static bool isConnectedViaUSB(const QString &volumePath);
    static bool isConnectedViaNetworkOrUSB(const QString &volumePath);
    // "vfat" and "msdos" count as FAT.
    static bool isFATFileSystem(const QString &path);
    static QStringList getLocalDrive();
    static void writeAppleFileSystemPartionDetails();

    static QStringList timeMachineFolders();
    static bool isTimeMachineFolderPresent();
    static bool isTimeMachineFolderPresentLocallyAndInBackupSet(const QStringList &backupSetPaths);

    // NO when the drive list is missing or has no usable "WifiDrive".
    static bool isWifiDisk();
    static bool isWifiDiskForUser(const QString &userName);

    // The set is rebuilt aside and swapped in whole, so readers never see a
    // half-filled set.
    static void updateListOfNetworkDevices();
    static void listOfNetworkDevices();
    static void getUsbDeviceList();
    static bool AnyNetworkDevices();
    static bool IsNetworkDrive(const QString &path);
    static QSet<QString> listOfNetworkDevice();

    // --- Cryptography, checksums and the trust-info archive (HCUtilityCrypto.cpp) ---

    enum AESOperation { AESEncrypt = 0, AESDecrypt = 1 };
    // AES-128-CBC with PKCS#7. Key and IV are the texts' UTF-8 bytes in
    // 16-byte fields, zero-filled or cut; a null IV is 16 zero bytes.
    // Nothing on any cipher error.
    static std::optional<QByteArray> AES128OperationDataKeyIv(int operation, const QByteArray &data,
                                                              const QString &key, const QString &iv);
    static QByteArray randomDataOfLength(int length);
    static QString getBase64EncodedStringFromString(const QString &text);
    // "" when nothing exists at the path; a folder or unreadable file gives
    // the digest of empty input.
    static QString md5HashOfFilePath(const QString &path);
    static QString md5HashOfString(const QString &text);
    static void createTempCheckSums(const QString &userName);
    static bool validateCheckSums(const QString &userName);
    // The archive is written whole with mode 0600; only the entries named
    // after this computer are read, in memory.
    static void updateTrustInfoForUserWithValue(const QString &userName, const QVariantMap &value);
    static int readTrustInfoForUser(const QString &userName);

    // --- TLS tunnel for legacy accounts (HCUtilityTunnel.cpp) ---

    // Stops the previous tunnel, writes its configuration (mode 0600) and
    // starts stunnel detached. Refuses, with a trace line, proxy values that
    // would change the configuration's shape and a missing pinned root.
    static void launchStunnel(User *user);
    // The configuration text; null with a reason when a value is refused.
    static QString stunnelConfigurationText(const QString &storageServer, const QVariantMap &proxySettings,
                                            QString *error = nullptr);
    // Signals only the pid of the tunnel's pid file, and only when that
    // process runs the configured stunnel: SIGTERM, then SIGKILL.
    static bool terminateStunnel();

    // --- Machine identity and remote folder names (HCUtilityMachine.cpp) ---

    // "machineId" of the machine-information file, else the platform serial
    // number, else "null".
    static QString machineID();
    // getMachineName() for storage-service accounts, "" for every other.
    static QString machineName();
    static QString getMachineName();
    static QString getValidMachineName();
    // "(null)" when the system has no computer name.
    static QString currentMachineName();
    // "/" + this computer's folder name on the account.
    static QString mpcName();
    static QString remoteManageComputereName();
    // The same computer name always gives the same folder name.
    static QString getRemoteFolderName(const QString &computerName);
    static QString getValidRemoteFolderName(const QString &text);
    static QString validateText(const QString &text);
    // A copy of the last entry of the profile's remote-management list; an
    // invalid QVariant for nothing.
    static QVariant isAnyUserDeletedForProfile(const QString &profile);
    static bool isMachineDeletedForUserAndProfile(const QString &userName, const QString &profile);

    // --- Listing parsers and text formats (HCUtilityParsers.cpp) ---
    // Parsers skip what does not fit; dates are read and written in the C
    // locale.

    // NO when either is empty; literal and case-sensitive.
    static bool isStringContainsKeyString(const QString &text, const QString &key);
    static bool isStringContainsKeyStringCaseInsesitive(const QString &text, const QString &key);
    // Shell-wildcard match of the whole text, ignoring case.
    static bool isStringMatchesPattern(const QString &text, const QString &pattern);
    static bool CompareStringWithStringCaseSensitive(const QString &first, const QString &second, bool caseSensitive);
    // -1 when the character does not occur.
    static int LocateCharecterInChar(const QString &text, QChar character);

    // The legacy file-list reply: "FileName", "FileSize",
    // "FileModificationDate" (local "yyyy/MM/dd HH:mm:ss") and "FileType".
    static QList<QVariantMap> parseOutput(const QString &reply);
    // The older parsers and their process-wide checklists: one thread only.
    static QList<QVariantMap> collectServerFilesForUser(const QString &reply, const QString &user);
    static QList<QVariantMap> collectServerFilesInFileIsSnapshotEnabled(const QString &parentFolder,
                                                                        const QString &linesFile, bool snapshots);
    static QList<QVariantMap> collectZarnServerFilesInFile(const QString &parentFolder, const QString &lines);
    static void setDirNodeSizeForFileWithParentFile(const QString &type, const QString &size, const QString &name,
                                                    const QString &parentFolder);
    static bool isRemoteDirectory(const QString &path);
    static QString remoteFileSize(const QString &path);
    static void setRemoteSizeForFile(const QString &size, const QString &path);
    static void setRemoteDirectoryStateForFile(const QString &state, const QString &path);
    static void resetRemoteFileSize();
    static void printRemoteDirectoryCheckList();
    // Always nothing.
    static std::optional<QList<QVariantMap>> serverFiles();
    static void parsedEntriesForInfoFileSizeFilePath(const QString &line, QString *size, QString *path);
    static void parsedEntriesForOutputInfoSearchFileSizeFilePathFileModifiedDate(const QString &line, QString *size,
                                                                                QString *path, QString *date);
    static void parsedEntriesForOutputInfoSearchFileSizeFilePathFileModifiedDateVersion1FilePermissionVersion2ForZarnUser(
        const QString &line, QString *size, QString *path, QString *date, QString *version1, QString *permission,
        QString *version2, bool zarnUser);
    static void parsedEntriesForOutputInfoSearch1FileSizeFilePathFileModifiedDateVersion1(
        const QString &line, QString *size, QString *path, QString *date, QString *version);
    static void parseErrorForVerificationFailedFile(const QString &line, QString *path);
    static QString getZarnOutFileName(const QString &text);
    static void filterUndeletableFiles(QStringList &paths);

    // Snapshot folders of legacy accounts ("BackUp_nightly.").
    static QString snapshotVersion(const QString &path);
    // (version, "/" + path inside the snapshot), or ("", "/" + path).
    static QStringList parentFolderAndFilePath(const QString &path);
    static void moveSnapshotFoldersToTop(QList<QVariantMap> &records);
    static QList<QVariantMap> &sortMacFoldersInSnapshots(QList<QVariantMap> &records);

    static bool isEmailID(const QString &text);
    static bool isValidEmailID(const QString &text);

    static QString getLogTime();
    static QString getSessionLogTime();
    static QString getSessionLogDisplayTime();
    // "HH:MM:SS" between two "MM-dd-yyyy HH:mm:ss" texts; "--:--:--" when
    // not positive or not readable.
    static QString getSessionDurationWithStartDateAndEndDate(const QString &start, const QString &end);
    static QString timeDisplayFormatHourMinuteSeconds(int hour, int minute, int seconds);
    // Microseconds since the epoch; "0" when unreadable, null for null.
    static QString convertDateFormatToUnix(const QString &text);
    // "yyyy-MM-dd HH:mm:ss" read by position; nothing when shorter.
    static std::optional<QDateTime> dateFromString(const QString &text);
    static std::optional<QDateTime> serverDateFromString(const QString &text);
    static int compareDateWithLMDOfFile(const QString &text, const QString &path);
    static QDateTime getDefault5AMDateValue();
    static bool is24HourTimeFormatEnabled();

    // --- Processes and system information (HCUtilityProcesses.cpp) ---

    // The console user's short name; null when nobody is logged in.
    static QString currentConsoleUserName();
    static QString lastConsoleUserName();
    // Null for no name or an unknown user.
    static QString getConsoleUserPathForUser(const QString &userName);
    // The application names of the running processes, in table order.
    static QStringList getBSDProcessList();
    // "CFBundleName" (the short name), "CFBundleExecutable" (the executable
    // path) and "pid"; nothing for an unknown process or a kernel thread.
    static std::optional<QVariantMap> infoForPID(qint64 pid);
    // 0 without doing anything below 1, else the result of SIGKILL.
    static int killProcess(int pid);
    static bool isApplicationRunningForUserUser(const QString &applicationName, const QString &userName);
    // Fixed command lines only (see ShellTask).
    static std::unique_ptr<QProcess> taskForShellCommand(const QString &command);
    static void executeShellCommandAsynchronously(const QString &command);
    // Runs the command (which writes the output file itself) and returns the
    // file's text; "" without a command, null when the file cannot be read.
    static QString executCommandCommand(const QString &outputFile, const QString &command);
    // There is no AppleScript here: a trace line and nothing else.
    static void runEmbeddedScriptSource(const QString &source);

    // The system version is the configured "SystemVersion"; compare it as a
    // version, never as a number.
    static QVersionNumber systemVersion();
    static QString MacOSVersion();
    static QString MacOSVersionWithAllDigits();
    static QString getOSVersion();
    static bool isMojaveOrLaterOS();
    static bool isVenturaOrLaterOS();
    static QString systemArchitecture();
    static bool optimizeCpuDefaultValue();
    static QString getHardwareType();
    // Whether the service's public home page ("WebApplicationHostURL") can
    // be fetched; blocks its caller for at most timeoutMs.
    static bool isActiveInternetAvailable(int timeoutMs = 30000);
};
