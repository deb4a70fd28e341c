#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>

#include "storage/sqlcipher/SqlCipherDatabase.h"

// The listing database of the account: a plain SQLite file "<user>.hc" with
// table FILE_TABLE, and temporaries ("<stamp>.hct.progress" while written,
// ".hct" when complete) with table FILE_TABLE_TEMP holding change rows that
// the merge replays into the main file. Paths are stored in the listing path
// form (see OrvaneDBManager::ldbWindowsPathWithStringForBackup). One wrapper
// holds at most one open file and is used by one thread at a time.
class OVDatabaseWrapper {
public:
    static const QString kFileTable;
    static const QString kFileTableTemp;
    static const QString kCreateFileTable;
    static const QString kCreateFileTableTemp;

    OVDatabaseWrapper();
    ~OVDatabaseWrapper();
    OVDatabaseWrapper(const OVDatabaseWrapper &) = delete;
    OVDatabaseWrapper &operator=(const OVDatabaseWrapper &) = delete;

    // --- files and records ---
    bool insertValuesIntoTableError(const QVariantList &values, const QString &table, QString *error);
    bool isGoodConnection();
    // listingCGI true: the main file "<folder>/<name>.hc" gets FILE_TABLE;
    // false: a new temporary, left open.
    bool initializeDatabaseAtPathMainDBNameListingCGIError(const QString &folder, const QString &name,
                                                           bool listingCGI, QString *error);
    bool initializeDatabaseAtPathFor1000MainDBNameListingCGIErrorAtFilePath(
        const QString &folder, const QString &name, bool listingCGI, QString *error, QString *filePath);
    SqlCipherDatabase *dataBaseHandle() const { return mDatabase.get(); }
    // Opens "<folder>/<name>" (no extension added) or, with no name, this
    // wrapper's temporary.
    void openDatabaseAtPathMainDBNameError(const QString &folder, const QString &name, QString *error);
    bool insertRecordShouldEncryptListingCGIError(const QVariantList &values, bool shouldEncrypt,
                                                  bool listingCGI, QString *error);
    bool renameRecordShouldEncryptListingCGIError(const QVariantList &values, bool shouldEncrypt,
                                                  bool listingCGI, QString *error);
    bool updateRecordShouldEncryptListingCGIError(const QVariantList &values, bool shouldEncrypt,
                                                  bool listingCGI, QString *error);
    bool deleteRecordShouldEncryptListingCGIError(const QString &path, bool shouldEncrypt,
                                                  bool listingCGI, QString *error);
    // Closes the temporary and completes it: ".hct.progress" becomes ".hct".
    void unInitializeDatabase(QString *error = nullptr);
    bool findFirstSearchPatternItemPathLstModifiedDateSizeFileTypeFlagShouldEncryptError(
        const QString &pattern, const QString &searchPattern, QString *itemPath,
        QString *lastModifiedDate, QString *size, bool *isFolder, bool shouldEncrypt, QString *error);
    bool findNextSearchPatternItemPathLstModifiedDateSizeFileTypeFlagShouldEncryptError(
        const QString &pattern, const QString &searchPattern, QString *itemPath,
        QString *lastModifiedDate, QString *size, bool *isFolder, bool shouldEncrypt, QString *error);
    void closeDatabase(QString *error = nullptr);
    void writeTrace(const QString &) {}
    void updateWithCGIListingForSourcePathDestPath(const QString &, const QString &) {}
    void dummyReadOperation() {}
    void beginTransaction();
    void commitTransaction();
    double doubleForQuery(const QString &sql, const QVariantList &arguments = {});
    int intForQuery(const QString &sql, const QVariantList &arguments = {});
    SqlCipherResultSet performQuery(const QString &sql, const QVariantList &arguments = {});
    bool performUpdate(const QString &sql, const QVariantList &arguments = {});
    QString lastErrorMessage() const;

    // --- totals (the folder path ends with a separator) ---
    double getFolderSizeFolderPathFilesCountMainDBNameShouldEncryptError(
        const QString &folder, const QString &storedFolderPath, qint64 *filesCount,
        const QString &name, bool shouldEncrypt, QString *error);
    double usedQuotaForUserMasterDBPathMainDBNameRootPathShouldEncryptError(
        const QString &user, const QString &folder, const QString &name, const QString &rootPath,
        bool shouldEncrypt, QString *error);

    // --- merge and compaction ---
    // Replays every complete temporary below the folder, oldest first, and
    // deletes each one once its rows are committed.
    bool cleanupDatabaseAtPathMainDBNameError(const QString &folder, const QString &name, QString *error);
    // Replays one temporary; true when its rows were committed.
    bool mergeDatabaseMasterDBPathMainDBNameError(const QString &temporaryPath, const QString &folder,
                                                  const QString &name, QString *error);
    bool updateMasterDatabaseMainDBNameError(const QString &folder, const QString &name, QString *error);
    bool updateMasterDatabaseWorkerMainDBNameError(const QString &folder, const QString &name, QString *error);
    void vacuumMasterDBPathMainDBNameError(const QString &subFolder, const QString &folder,
                                           const QString &name, QString *error);

    // --- read queries (paths come back in local form) ---
    QStringList SelectAllFilesUser(const QString &folder, const QString &user);
    QStringList SelectAllFilesForRsyncUserWithPathLike(const QString &folder, const QString &user,
                                                       const QString &storedPrefix);
    QStringList SelectAllFilesUserForMPC(const QString &folder, const QString &user,
                                         const QString &storedPrefix);
    // Archive-cleanup scan: writes the lists of deleted, considered and
    // thumbnail files.
    void SelectAllFilesUserWithPathLike(const QString &folder, const QString &user,
                                        const QString &storedPrefix);
    QString getFileToDelete(const QString &localPath);
    // Whether a backed-up local path is gone from this computer: nothing is
    // there (links followed), the error is no permission error, and the
    // volume it lives on is mounted. The cleanup deletes such paths from the
    // account, so every doubt keeps the file.
    static bool isGoneFromComputer(const QString &localPath);
    // The same with the mount root given, asked once (mountRootFolder) by a
    // caller that tests many paths.
    static bool isGoneFromComputer(const QString &localPath, const QString &mountRoot);
    static QString mountRootFolder();
    // The errno a path's status gives, 0 when it exists. Tests run as root,
    // where no permission error happens: they may answer for some paths.
    using StatusProbe = std::function<int(const QString &localPath)>;
    static void setStatusProbe(StatusProbe probe);
    // The scan stops between rows once the flag is set (not owned).
    void setCancelFlag(const std::atomic<bool> *flag) { mCancel = flag; }
    void getThumbnailFilesIfSupported(const QString &localPath);
    // One page of the scan: rows after lastPath in path order; lastPath moves
    // to the last row read. Returns the number of rows read.
    int fetchFilesFromOldDbWithPathLikeIsUserZarnAfterPath(SqlCipherDatabase &db, const QString &storedPrefix,
                                                           bool isUserZarn, QString *lastPath);
    void writeToDeletedCleanupFile(const QSet<QString> &paths);
    bool writeToCleanupFile(const QStringList &paths);

    static QString ldbMacPathForStringIsUserZarn(const QString &stored, bool isUserZarn);

    QString mpcName() const { return mMpcName; }
    void setMpcName(const QString &name) { mMpcName = name; }
    QString tempFilePath() const { return mTempFilePath; }
    QString oldDbCleanupFilePath() const { return mOldDbCleanupFilePath; }
    QString oldDbConsideredFilePath() const { return mOldDbConsideredFilePath; }
    QString thumbNailFilePath() const { return mThumbNailFilePath; }

    // Rows per page of the scan and the pause between pages, so that a scan
    // of a large listing does not hold the disk.
    void setScanPaging(int rowsPerPage, int pauseMilliseconds);

    static QString encryptPath(const QString &path);
    static QString decryptPath(const QString &path);

private:
    bool openFile(const QString &path);
    void dropDatabase();
    bool readFoundRow(QString *itemPath, QString *lastModifiedDate, QString *size, bool *isFolder,
                      QString *error);
    bool writeRecord(QVariantList values, bool shouldEncrypt, bool listingCGI, QString *error);
    QStringList selectPaths(const QString &folder, const QString &user, const QString &storedPrefix,
                            bool restrictToPrefix, bool doubleApostrophes);
    static bool isZarnAccountForQueries();
    static bool appendToList(const QString &path, const QStringList &entries);

    std::unique_ptr<SqlCipherDatabase> mDatabase;
    SqlCipherResultSet mSearchResultSet;
    QString mTempFilePath;
    QString mMpcName;
    QString mOldDbCleanupFilePath;
    QString mOldDbConsideredFilePath;
    QString mThumbNailFilePath;
    int mRowsPerPage = 15000;
    // The mount root while a scan runs.
    QString mScanMountRoot;
    int mPagePauseMilliseconds = 1000;
    const std::atomic<bool> *mCancel = nullptr;
    bool isCancelled() const { return mCancel && mCancel->load(); }
};
