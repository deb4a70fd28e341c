#pragma once

#include "storage/sqlcipher/SqlCipherDatabase.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <optional>

class LocalDBQueryDelegate;

// The database a local backup drive keeps of its own contents: a keyed
// master "<user>.hcenc" (tables hcfolder and hcfile) in the drive's database
// folder, and temporaries of change rows ("<stamp>.hct.progress", then
// ".hct") that the merge folds into the master. Names are stored between
// apostrophes; folder names end with "/" inside them. One wrapper holds one
// connection and is used by one thread at a time.
class LocalOVDatabaseWrapper {
public:
    static const QStringList kMasterSchema;
    static const QString kCreateFileTableTemp;
    static const QString kZeroDate;

    LocalOVDatabaseWrapper();
    ~LocalOVDatabaseWrapper();
    LocalOVDatabaseWrapper(const LocalOVDatabaseWrapper &) = delete;
    LocalOVDatabaseWrapper &operator=(const LocalOVDatabaseWrapper &) = delete;

    // Not owned; a delegate that is gone is not called. The object must
    // implement LocalDBQueryDelegate.
    void setDelegate(QObject *delegate);

    static QString encryptPath(const QString &path);
    static QString decryptPath(const QString &path);

    // --- format and records ---
    // mode 0: a new temporary, left open inside a transaction; other modes:
    // create or upgrade the master "<name>.hcenc" and leave it closed.
    bool initializeDatabaseAtPathMainDBNameListingCGIError(const QString &folder, const QString &name, int mode,
                                                           QString *error);
    // Opens "<folder>/<name>" or, with no name, this wrapper's temporary.
    void openDatabaseAtPathMainDBNameError(const QString &folder, const QString &name, QString *error);
    bool insertRecordShouldEncryptListingCGIError(const QVariantList &values, bool shouldEncrypt, int mode,
                                                  QString *error);
    bool deleteRecordShouldEncryptListingCGIError(const QString &path, bool shouldEncrypt, int mode, QString *error);
    bool renameRecordShouldEncryptListingCGIError(const QVariantList &values, bool shouldEncrypt, int mode,
                                                  QString *error);
    bool updateRecordShouldEncryptListingCGIError(const QVariantList &values, bool shouldEncrypt, int mode,
                                                  QString *error);
    bool insertValuesIntoTableError(const QVariantList &values, const QString &table, QString *error);
    void unInitializeDatabase(QString *error = nullptr);
    void renameHctProgressToHct();
    void removeDataBaseAtPath(const QString &path);
    void closeDatabase(QString *error = nullptr);
    void beginTransaction();
    bool commitTransaction();
    bool isGoodConnection();
    SqlCipherDatabase *dataBaseHandle() const { return mDatabase.get(); }
    double doubleForQuery(const QString &sql, const QVariantList &arguments = {});
    int intForQuery(const QString &sql, const QVariantList &arguments = {});
    SqlCipherResultSet performQuery(const QString &sql, const QVariantList &arguments = {});
    bool performUpdate(const QString &sql, const QVariantList &arguments = {});
    QString lastErrorMessage() const;
    QString tempFilePath() const { return mTempFilePath; }
    bool isCalledFromReindexing() const { return mIsCalledFromReindexing; }
    void setIsCalledFromReindexing(bool value) { mIsCalledFromReindexing = value; }

    // --- merge and maintenance ---
    // Folds the temporary open in this wrapper into the master; true when
    // the master committed.
    bool updateMasterDatabaseWorkerMainDBNameError(const QString &folder, const QString &name, QString *error);
    bool updateMasterDatabaseMainDBNameError(const QString &folder, const QString &name, QString *error);
    bool mergeDatabaseMasterDBPathMainDBNameError(const QString &temporaryPath, const QString &folder,
                                                  const QString &name, QString *error);
    // Merges every complete temporary below the folder, oldest first, each
    // deleted once its rows are committed.
    bool cleanupDatabaseAtPathMainDBNameError(const QString &folder, const QString &name, QString *error);
    void vacuumMasterDBPathMainDBNameError(const QString &subFolder, const QString &folder, const QString &name,
                                           QString *error);
    double usedQuotaForUserMasterDBPathMainDBNameRootPathShouldEncryptError(const QString &user,
                                                                           const QString &folder,
                                                                           const QString &name,
                                                                           const QString &rootPath,
                                                                           bool shouldEncrypt, QString *error);
    // A pause of pauseMilliseconds every `every` merge statements.
    void setMergePacing(int every, int pauseMilliseconds);

    // --- browsing, search and properties (answers go to the delegate) ---
    void fetchChildrenForPath(const QVariantMap &request);
    void searchForKeyInsidePath(const QVariantMap &request);
    void searchEncryptedNameForPath(const QString &path);
    void searchEncryptedNameForPaths(const QVariantMap &namesByFolder);
    void searchEncryptedNameInsidePaths(const QStringList &folders);
    void searchEncryptedNameInsidePath(const QString &folder);
    void searchEncryptedNameInsidePathForFolderVersion(const QVariantMap &request);
    QString searchTimeMachineFolderForPath(const QString &folder);
    std::optional<QStringList> getAllFilesInside(const QString &folder);
    bool doesFileExistOnPortable(const QString &path);
    void getProperties(const QVariantMap &request);

    // --- rebuild writes and renames ---
    void initializeReIndex();
    void addFolderToDatabase(const QVariantMap &entry);
    void addFilesToDatabaseWithParent(const QVariantList &entries, const QString &parent);
    void concludeReIndex();
    void renameFile(const QVariantMap &request);
    void renameFolder(const QVariantMap &request);

    // "'<path>/'", or "'/'" for the root.
    static QString storedFolderName(const QString &path);
    // The names this object could not record: the database's names ignore
    // case (a schema the daemon shares), so of two names in one folder that
    // differ only by case the second has no row of its own. Each is traced.
    int unrecordedNames() const { return mUnrecordedNames; }
    // A name read back without its apostrophes.
    static QString trimFirstLastCharacters(const QString &text);

private:
    bool prepareFolder(QString *folder);
    bool createTemporary(const QString &folder);
    bool openMaster(const QString &path, const QString &traceFormat);
    bool ensureOpen();
    // Each statement only if the one before succeeded; true when all did.
    bool createSchema(SqlCipherDatabase &db);
    // Checks that the open master is readable, switches the journal mode and
    // adds the schema to a new file.
    bool prepareMaster(SqlCipherDatabase &db, bool writeAheadLog);
    QString insertFileStatement() const;
    bool insertFolderRow(SqlCipherDatabase &db, const QString &path, const QVariant &date, const QVariant &size,
                         const QVariant &level);
    // The row of a folder: its id (-1 when it has none), and whether the
    // row found is another folder's, named like it but for case.
    struct FolderRow {
        qint64 id = -1;
        bool isOther = false;
    };
    static FolderRow folderRow(SqlCipherDatabase &db, const QString &path);
    void pace(int *counter) const;
    LocalDBQueryDelegate *delegate() const;
    void finish(const QVariant &output);
    void fail(const QString &message);
    QVariantList storedNameRows(SqlCipherResultSet &rows);
    void answerStoredNames(const QString &sql, const QVariantList &arguments, bool firstOnly,
                           const char *errorTrace);
    void traceError(const QString &format, SqlCipherDatabase *db);
    void noteUnrecorded(const QString &path);

    std::unique_ptr<SqlCipherDatabase> mDatabase;
    QPointer<QObject> mDelegateObj;
    QString mTempFilePath;
    QMutex mFetchLock;
    QMutex mTempDBLock;
    bool mIsCalledFromReindexing = false;
    int mPacingEvery = 50;
    int mPacingMilliseconds = 100;
    int mUnrecordedNames = 0;
};
