/*
 * Keeps a drive's file list in two stages: changes are written as rows of a temporary database,
 * and a merge later folds complete temporaries into the master's folder and file tables.
 * Initialising with mode 0 makes a temporary and leaves its transaction open; another mode opens
 * the master, prepares its schema and closes it. mDatabase is the one current connection, so
 * opening one file drops the other, while mTempFilePath names the temporary until it is finished.
 * The master stores names inside single quotes, folders also with a slash at both ends, and
 * look-ups must build the same text.
 */
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "platform/AtomicFile.h"
#include "storage/sqlcipher/LocalDBQueryDelegate.h"
#include "storage/sqlcipher/LocalDatabaseSupport.h"
#include "storage/sqlcipher/OVDatabaseWrapper.h"
#include "storage/sqlcipher/StorageTrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>

using namespace LocalDatabaseSupport;

namespace {

// The two master layouts differ in this one column. NAME collates without case, so UNIQUE(dirid,
// name) refuses "a.txt" beside "A.txt" in one folder; the merge relies on that refusal to find
// rows that need an update instead of an insert.
QString hcfileTable(const char *hashColumn)
{
    return QStringLiteral(
               "CREATE table if not exists hcfile (FILEID integer primary key autoincrement, DIRID integer not null, NAME "
               "char(1024) not null collate nocase,FILE_LMD char(256),FILE_SIZE __int64,FILE_OR_FOLDER integer DEFAULT "
               "0,BKSET_LMD char(50), SYNC_DATE char(50),BACKUP_STATUS integer DEFAULT 0,BKSET_NAME char(50),%1,THUMB "
               "integer DEFAULT 0, FOLDER_ID char(1024),MPC char(50),ENC_NAME char(1024),foreign key (DIRID) references "
               "hcfolder (DIRID),UNIQUE(dirid, name))")
        .arg(QLatin1String(hashColumn));
}

// UNIQUE(NAME) makes inserting a known folder fail, which the merge takes as the sign that the
// rest of the chain above it is there.
const QString kCreateFolderTable = QStringLiteral(
    "CREATE table if not exists hcfolder (DIRID integer primary key autoincrement, NAME char(1024) not null collate "
    "nocase,FILE_LMD char(256),FILE_SIZE __int64,LEVEL_NO integer DEFAULT 0,UNIQUE(NAME))");
const QString kCreateFolderIndex = QStringLiteral("CREATE index hcfolder_indx ON hcfolder (NAME)");
const QString kCreateFileIndex = QStringLiteral("CREATE index hcfile_indx ON hcfile (NAME)");
const QString kInsertFolder = QStringLiteral("INSERT INTO hcFolder (NAME, FILE_LMD, FILE_SIZE,LEVEL_NO) VALUES(?,?,?,?)");
// The thirteen columns follow the order of the table itself. Callers place values by position and
// the merge reads them back by index, so both statements and the merge must change together.
const QString kInsertTemp = QStringLiteral(
    "INSERT INTO FILE_TABLE_TEMP  ( FILEPATH, FILE_LMD, FILE_SIZE, ENC_METHOD, ENC_PSWD, FILE_OR_FOLDER, "
    "OPERATION_TYPE, BKSET_LMD, SYNC_DATE,VERSION,FOLDER_ID,MPC,ENC_NAME ) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)");

QString parentOf(const QString &path)
{
    // "/a/b.txt" gives "/a", while "/a" and a text without a slash give "/". Repeated calls
    // therefore end at "/", which is what stops the folder loop in the merge.
    const int slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString lastComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

// createSchema picks the file table by position: 2 has CHECKSUM, 3 has HASH_VALUE. The list is
// built from the constants above, which must stay defined before it in this same source for their
// values to be ready.
const QStringList LocalOVDatabaseWrapper::kMasterSchema{kCreateFolderTable, kCreateFolderIndex,
                                                        hcfileTable("CHECKSUM char(256)"),
                                                        hcfileTable("HASH_VALUE __int64"), kCreateFileIndex};
// FILEPATH is a primary key that ignores case, so one temporary holds at most one change for a
// path, whatever the operation.
const QString LocalOVDatabaseWrapper::kCreateFileTableTemp = QStringLiteral(
    "CREATE TABLE FILE_TABLE_TEMP(FILEPATH char(1024) primary key collate nocase,FILE_LMD char(256),FILE_SIZE __int64, "
    "ENC_METHOD char(3), ENC_PSWD char(300), FILE_OR_FOLDER bool, OPERATION_TYPE char(32),BKSET_LMD char(50), "
    "SYNC_DATE char(50),VERSION integer(3),FOLDER_ID char(1024),MPC char(50),ENC_NAME char(1024))");
const QString LocalOVDatabaseWrapper::kZeroDate = QStringLiteral("0000/00/00 00:00:00");

LocalOVDatabaseWrapper::LocalOVDatabaseWrapper() = default;
LocalOVDatabaseWrapper::~LocalOVDatabaseWrapper() = default;

void LocalOVDatabaseWrapper::setDelegate(QObject *delegate)
{
    mDelegateObj = delegate;
}

LocalDBQueryDelegate *LocalOVDatabaseWrapper::delegate() const
{
    // Null when no delegate is set or when the object does not implement the interface, so callers
    // have to test the result.
    return dynamic_cast<LocalDBQueryDelegate *>(mDelegateObj.data());
}

QString LocalOVDatabaseWrapper::encryptPath(const QString &path)
{
    return OVDatabaseWrapper::encryptPath(path);
}

QString LocalOVDatabaseWrapper::decryptPath(const QString &path)
{
    return OVDatabaseWrapper::decryptPath(path);
}

QString LocalOVDatabaseWrapper::storedFolderName(const QString &path)
{
    QString folder = path;
    // Brings each spelling of a folder to one stored form: "a/b//" and "/a/b" both become
    // "'/a/b/'", and an empty text or plain slashes become "'/'". A look-up that skipped this
    // would miss the row.
    while (folder.endsWith(u'/'))
        folder.chop(1);
    if (folder.isEmpty())
        return QStringLiteral("'/'");
    if (!folder.startsWith(u'/'))
        folder.prepend(u'/');
    return u'\'' + folder + QStringLiteral("/'");
}

QString LocalOVDatabaseWrapper::trimFirstLastCharacters(const QString &text)
{
    return TextExtensions::trimFirstLastCharacters(text);
}

void LocalOVDatabaseWrapper::traceError(const QString &format, SqlCipherDatabase *db)
{
    StorageTrace::appInterface(QString(format)
                                   .replace(QStringLiteral("%@"), db ? db->lastErrorMessage() : QStringLiteral("no database"))
                                   .replace(QStringLiteral("%d"), QString::number(db ? db->lastErrorCode() : SQLITE_MISUSE)),
                               true);
}

void LocalOVDatabaseWrapper::noteUnrecorded(const QString &path)
{
    ++mUnrecordedNames;
    StorageTrace::appInterface(QStringLiteral("Not recorded in the drive database: %1 (a name that differs from it "
                                              "only by case is recorded in the same folder)")
                                   .arg(path),
                               true);
}

// --------------------------------------------------------------- the files

bool LocalOVDatabaseWrapper::prepareFolder(QString *folder)
{
    const QString localName = TextFormat::fill(QStringLiteral("%@Local"), {HCLocalizedString(QStringLiteral("ApplicationName"))});
    // Positions are counted from the end, before the path is standardized. "/v/LDBNEW/srv/joe"
    // splits into five parts with LDBNEW third from the end and "srv" after it, so it passes;
    // "/v/LDBNEW/srv" is refused because "v" stands in that place. A slash at the end counts as
    // one more, empty part.
    if (folder->contains(localName) && HCUtility::isDedupServer()) {
        // Deduplicated drives keep one database per server root below LDBNEW.
        const QStringList parts = folder->split(u'/');
        if (parts.size() < 4 || parts.at(parts.size() - 3) != QStringLiteral("LDBNEW")
            || parts.at(parts.size() - 2).isEmpty())
            return false;
    }
    *folder = TextFormat::standardizedPath(*folder);
    if (!createPrivateFolder(*folder))
        return false;
    return true;
}

bool LocalOVDatabaseWrapper::openMaster(const QString &path, const QString &traceFormat)
{
    mDatabase.reset();
    // Checked before the open, because opening a pipe could block.
    if (!canHoldDatabase(path)) {
        StorageTrace::appInterface(QString(traceFormat)
                                       .replace(QStringLiteral("%@"), QStringLiteral("not a file: ") + path)
                                       .replace(QStringLiteral("%d"), QString::number(SQLITE_CANTOPEN)),
                                   true);
        return false;
    }
    // Making the file here gives it the private mode before the database code opens it.
    if (!QFileInfo::exists(path))
        createPrivateFile(path, false);
    mDatabase = std::make_unique<SqlCipherDatabase>(path);
    if (mDatabase->open())
        return true;
    // The error text belongs to the connection, so it is traced before the reset.
    traceError(traceFormat, mDatabase.get());
    mDatabase.reset();
    return false;
}

bool LocalOVDatabaseWrapper::createSchema(SqlCipherDatabase &db)
{
    const bool dedup = HCUtility::isDedupServer();
    // The index statements have no "if not exists" and would fail on a second run, so this list is
    // for a master without a schema.
    const QStringList steps{kCreateFolderTable, kCreateFolderIndex, kMasterSchema.at(dedup ? 2 : 3), kCreateFileIndex};
    for (const QString &statement : steps)
        if (!db.executeUpdate(statement))
            return false;
    // The merge stops climbing at "/" and never inserts that folder. Without this row, files that
    // lie directly in the root would find no folder id and be left out.
    return db.executeUpdate(kInsertFolder,
                            {QStringLiteral("'/'"), QStringLiteral(""), QStringLiteral("1024"), QStringLiteral("0")});
}

bool LocalOVDatabaseWrapper::prepareMaster(SqlCipherDatabase &db, bool writeAheadLog)
{
    // Reading the schema proves the key and the first page before anything
    // is written: a file that is no drive database stays as it is.
    const std::optional<bool> hasSchema = db.findTable(QStringLiteral("hcfolder"));
    if (!hasSchema)
        return false;
    // A file system that cannot hold the index keeps the old mode; only a
    // failed statement counts.
    if (writeAheadLog && !db.enableWriteAheadLogging())
        return false;
    if (*hasSchema)
        return true;
    // All tables, indexes and the root row appear together or not at all. A half-built schema
    // would have hcfolder, and the next call would take the master for complete.
    if (!db.beginTransaction())
        return false;
    if (createSchema(db) && db.commit())
        return true;
    db.rollback();
    return false;
}

bool LocalOVDatabaseWrapper::initializeDatabaseAtPathMainDBNameListingCGIError(const QString &folderPath,
                                                                               const QString &name, int mode, QString *)
{
    QString folder = folderPath;
    if (!prepareFolder(&folder))
        return false;

    // Older deduplicated drives named the master "<user>_Dedup.hcenc".
    const QString dedupName = folder + QStringLiteral("/") + name + QStringLiteral("_Dedup.hcenc");
    const QString masterPath = folder + u'/' + name + QStringLiteral(".hcenc");
    // rename replaces an existing target, so the old file is moved only when no master of the new
    // name is there. The index is rewritten only after the move worked, so it does not name a file
    // that does not exist.
    if (!name.isEmpty() && QFileInfo::exists(dedupName) && !QFileInfo::exists(masterPath)) {
        if (::rename(QFile::encodeName(dedupName).constData(), QFile::encodeName(masterPath).constData()) == 0) {
            // The index lies two levels above the folder: "/v/LDBNEW/srv/joe" leads to
            // "/v/LDBNEW/dbpaths.xml".
            const QString index = QDir::cleanPath(folder + QStringLiteral("/../../dbpaths.xml"));
            QFile file(index);
            if (file.open(QIODevice::ReadOnly)) {
                QString text = QString::fromUtf8(file.readAll());
                file.close();
                text.replace(QStringLiteral("_Dedup.hcenc"), QStringLiteral(".hcenc"));
                // Other programs of the product read the drive index.
                platform::AtomicFile::write(index, text.toUtf8(), platform::FileAccess::Shared);
            }
        }
    }

    if (mode == 0)
        return createTemporary(folder);

    if (!openMaster(masterPath, QStringLiteral("DB Error 1 %@ code %d")))
        return false;
    // Write-ahead logging is asked for only when the folder is neither on FAT nor on a Wi-Fi disk;
    // elsewhere the master keeps its present journal mode.
    if (!prepareMaster(*mDatabase, !isFATFileSystem(folder) && !isWifiDisk())) {
        traceError(QStringLiteral("DB Error 1 %@ code %d"), mDatabase.get());
        mDatabase.reset();
        return false;
    }
    // The connection object stays although the file is closed, so ensureOpen can open the same
    // master again later.
    mDatabase->close();
    return true;
}

bool LocalOVDatabaseWrapper::createTemporary(const QString &folder)
{
    QMutexLocker locker(&mTempDBLock);
    mDatabase.reset();
    mTempFilePath = LocalDatabaseSupport::createTemporary(folder);
    if (mTempFilePath.isEmpty()) {
        StorageTrace::appInterface(QStringLiteral("DB Error while Creating temp DB %1 code %2")
                                       .arg(QStringLiteral("no temporary name in ") + folder)
                                       .arg(SQLITE_CANTOPEN),
                                   true);
        return false;
    }
    mDatabase = std::make_unique<SqlCipherDatabase>(mTempFilePath);
    if (!mDatabase->open()) {
        traceError(QStringLiteral("DB Error while Creating temp DB %@ code %d"), mDatabase.get());
    } else if (!mDatabase->beginTransaction() || !mDatabase->executeUpdate(kCreateFileTableTemp)) {
        traceError(QStringLiteral("DB Error while Creating Temp Table %@ code %d"), mDatabase.get());
        mDatabase->rollback();
    } else {
        return true;
    }
    // The connection goes before its file is removed, and the path is cleared so that
    // unInitializeDatabase does not try to rename a file that is gone.
    mDatabase.reset();
    QFile::remove(mTempFilePath);
    mTempFilePath.clear();
    return false;
}

void LocalOVDatabaseWrapper::openDatabaseAtPathMainDBNameError(const QString &folder, const QString &name,
                                                               QString *error)
{
    // A null name means the temporary now being written; otherwise the name is looked up in the
    // folder.
    const QString path = name.isNull() ? mTempFilePath : TextFormat::standardizedPath(folder + u'/' + name);
    mDatabase.reset();
    // A missing file is reported as an error before any connection is made, so a wrong name does
    // not leave an empty database behind.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("unable to open database file");
        return;
    }
    mDatabase = std::make_unique<SqlCipherDatabase>(path);
    if (!mDatabase->open()) {
        traceError(QStringLiteral("DB Error openDatabaseAtPath %@ code %d"), mDatabase.get());
        if (error)
            *error = mDatabase->lastErrorMessage();
    }
}

bool LocalOVDatabaseWrapper::insertValuesIntoTableError(const QVariantList &values, const QString &table, QString *error)
{
    // kInsertTemp binds thirteen values to this one table, so another table or count is refused
    // before the connection is used.
    if (table != QStringLiteral("FILE_TABLE_TEMP") || values.size() != 13)
        return false;
    if (!mDatabase || !mDatabase->isOpen())
        return false;
    if (mDatabase->executeUpdate(kInsertTemp, values))
        return true;
    // Saved first, because the look-up below runs on the same connection and replaces its last
    // error.
    const QString message = mDatabase->lastErrorMessage();
    if (mDatabase->lastErrorCode() == SQLITE_CONSTRAINT) {
        const QString path = values.value(0).toString();
        const QString listed =
            mDatabase->stringForQuery(QStringLiteral("SELECT FILEPATH FROM FILE_TABLE_TEMP WHERE FILEPATH = ?"), {path});
        // The column ignores case, so the query returns the spelling already listed. With
        // "/a/Photo.jpg" listed, "/a/photo.jpg" is noted as unrecorded, while a repeat of the same
        // spelling is a plain duplicate and is not counted.
        if (!listed.isNull() && listed != path)
            noteUnrecorded(path);
    }
    if (error)
        *error = message;
    return false;
}

bool LocalOVDatabaseWrapper::insertRecordShouldEncryptListingCGIError(const QVariantList &values, bool shouldEncrypt,
                                                                      int mode, QString *error)
{
    QVariantList row = values;
    if (shouldEncrypt && !row.isEmpty())
        row[0] = encryptPath(row.at(0).toString());
    if (mode != 0)
        return false;
    // Callers leave out the operation: twelve values become the thirteen of the table, with
    // "INSERT" at index 6, the place of OPERATION_TYPE. Only mode 0 writes a row.
    if (row.size() >= 6)
        row.insert(6, QStringLiteral("INSERT"));
    return insertValuesIntoTableError(row, QStringLiteral("FILE_TABLE_TEMP"), error);
}

bool LocalOVDatabaseWrapper::deleteRecordShouldEncryptListingCGIError(const QString &path, bool shouldEncrypt, int mode,
                                                                      QString *error)
{
    if (mode != 0)
        return false;
    const QString empty = QStringLiteral("");
    // The merge reads just the path of a DELETE row; the other columns are filled to reach
    // thirteen. A path that ends in "/" later deletes the folder with all below it, any other path
    // a single file.
    return insertValuesIntoTableError({shouldEncrypt ? encryptPath(path) : path, QStringLiteral("NA"), 0, empty, empty,
                                       false, QStringLiteral("DELETE"), empty, empty, empty, empty, empty, empty},
                                      QStringLiteral("FILE_TABLE_TEMP"), error);
}

bool LocalOVDatabaseWrapper::renameRecordShouldEncryptListingCGIError(const QVariantList &values, bool shouldEncrypt,
                                                                      int mode, QString *error)
{
    QVariantList row = values;
    if (shouldEncrypt && !row.isEmpty())
        row[0] = encryptPath(row.at(0).toString());
    // Unlike an insert, the row arrives with all thirteen values and its own operation text at
    // index 6. The merge selects rows marked INSERT or DELETE.
    return mode == 0 && insertValuesIntoTableError(row, QStringLiteral("FILE_TABLE_TEMP"), error);
}

bool LocalOVDatabaseWrapper::updateRecordShouldEncryptListingCGIError(const QVariantList &values, bool shouldEncrypt,
                                                                      int mode, QString *error)
{
    return renameRecordShouldEncryptListingCGIError(values, shouldEncrypt, mode, error);
}

void LocalOVDatabaseWrapper::unInitializeDatabase(QString *)
{
    // The connection is closed before the rename. Dropping ".progress" is what publishes the
    // temporary: "... 0000.hct.progress" becomes "... 0000.hct", a name completeTemporaries
    // accepts.
    mDatabase.reset();
    // Deduplicated drives keep the name being written: their daemon takes
    // the temporaries itself.
    if (!mTempFilePath.isEmpty() && !HCUtility::isDedupServer() && mTempFilePath.endsWith(QStringLiteral(".progress")))
        ::rename(QFile::encodeName(mTempFilePath).constData(),
                 QFile::encodeName(mTempFilePath.chopped(int(qstrlen(".progress")))).constData());
    mTempFilePath.clear();
}

void LocalOVDatabaseWrapper::renameHctProgressToHct()
{
    // Publishes the temporary on deduplicated servers too and leaves the connection as it is. It
    // has to come before unInitializeDatabase, which forgets the path; after it, that call finds
    // no path and renames nothing.
    if (!mTempFilePath.isEmpty() && mTempFilePath.endsWith(QStringLiteral(".progress")))
        ::rename(QFile::encodeName(mTempFilePath).constData(),
                 QFile::encodeName(mTempFilePath.chopped(int(qstrlen(".progress")))).constData());
    mTempFilePath.clear();
}

void LocalOVDatabaseWrapper::removeDataBaseAtPath(const QString &path)
{
    mDatabase.reset();
    QFile::remove(path);
}

void LocalOVDatabaseWrapper::closeDatabase(QString *)
{
    // Keeps the connection object, unlike a reset, so ensureOpen can reopen it.
    if (mDatabase)
        mDatabase->close();
}

void LocalOVDatabaseWrapper::beginTransaction()
{
    if (mDatabase)
        mDatabase->beginTransaction();
}

bool LocalOVDatabaseWrapper::commitTransaction()
{
    return mDatabase && mDatabase->commit();
}

bool LocalOVDatabaseWrapper::isGoodConnection()
{
    if (!mDatabase)
        return false;
    const bool good = mDatabase->goodConnection();
    // Also lets go of the delegate: after this call delegate() answers null until setDelegate is
    // called again.
    mDelegateObj.clear();
    return good;
}

bool LocalOVDatabaseWrapper::ensureOpen()
{
    // Reopens a connection that was closed but kept, as after initialising the master. Once
    // mDatabase is reset it answers false.
    return mDatabase && (mDatabase->isOpen() || mDatabase->open());
}

double LocalOVDatabaseWrapper::doubleForQuery(const QString &sql, const QVariantList &arguments)
{
    // Without a connection the query helpers answer 0, an empty result set or false, so a 0 does
    // not prove that the query ran.
    return mDatabase ? mDatabase->doubleForQuery(sql, arguments) : 0.0;
}

int LocalOVDatabaseWrapper::intForQuery(const QString &sql, const QVariantList &arguments)
{
    return mDatabase ? mDatabase->intForQuery(sql, arguments) : 0;
}

SqlCipherResultSet LocalOVDatabaseWrapper::performQuery(const QString &sql, const QVariantList &arguments)
{
    return mDatabase ? mDatabase->executeQuery(sql, arguments) : SqlCipherResultSet();
}

bool LocalOVDatabaseWrapper::performUpdate(const QString &sql, const QVariantList &arguments)
{
    return mDatabase && mDatabase->executeUpdate(sql, arguments);
}

QString LocalOVDatabaseWrapper::lastErrorMessage() const
{
    return mDatabase ? mDatabase->lastErrorMessage() : QString();
}

// -------------------------------------------------------------------- merge

void LocalOVDatabaseWrapper::setMergePacing(int every, int pauseMilliseconds)
{
    mPacingEvery = qMax(0, every);
    mPacingMilliseconds = qMax(0, pauseMilliseconds);
}

void LocalOVDatabaseWrapper::pace(int *counter) const
{
    if (mPacingEvery <= 0)
        return;
    // With every = 100 and a pause of 5, each hundredth call sleeps 5 ms and starts counting
    // again. The counter is the caller's, so the merge spreads its pauses over folders, files and
    // deletes alike. They fall inside the master's transaction, so longer pauses keep it open
    // longer.
    if (++*counter >= mPacingEvery) {
        *counter = 0;
        if (mPacingMilliseconds > 0)
            QThread::msleep(mPacingMilliseconds);
    }
}

QString LocalOVDatabaseWrapper::insertFileStatement() const
{
    // The hash column must be the one createSchema chose, so both ask the same server test.
    return QStringLiteral("INSERT INTO hcFile (DIRID, NAME, FILE_LMD, FILE_SIZE, FILE_OR_FOLDER, BKSET_LMD, SYNC_DATE, "
                          "BACKUP_STATUS, BKSET_NAME, %1,THUMB,FOLDER_ID,MPC,ENC_NAME) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
        .arg(HCUtility::isDedupServer() ? QStringLiteral("CHECKSUM") : QStringLiteral("HASH_VALUE"));
}

bool LocalOVDatabaseWrapper::insertFolderRow(SqlCipherDatabase &db, const QString &path, const QVariant &date,
                                             const QVariant &size, const QVariant &level)
{
    return db.executeUpdate(kInsertFolder, {storedFolderName(path), date, size, level});
}

LocalOVDatabaseWrapper::FolderRow LocalOVDatabaseWrapper::folderRow(SqlCipherDatabase &db, const QString &path)
{
    // The look-up ignores case, so that a folder named otherwise is found
    // and told apart: it is another folder, not this one.
    FolderRow row;
    const QString stored = storedFolderName(path);
    SqlCipherResultSet ids = db.executeQuery(QStringLiteral("SELECT dirid, NAME FROM hcFolder WHERE NAME = ?"), {stored});
    // UNIQUE(NAME) ignores case, so at most one row comes back. If "'/A/'" is stored and "/a" is
    // looked up, its id is returned with isOther set; callers take a negative id as not found.
    while (ids.next()) {
        row.id = ids.longLongIntForColumnIndex(0);
        row.isOther = ids.stringForColumnIndex(1) != stored;
    }
    return row;
}

bool LocalOVDatabaseWrapper::updateMasterDatabaseWorkerMainDBNameError(const QString &folder, const QString &name,
                                                                       QString *)
{
    if (!mDatabase || !mDatabase->isOpen())
        return false;
    SqlCipherDatabase &temp = *mDatabase;
    // The folder must end with a slash, since the name follows it directly.
    const QString masterPath = folder + name + QStringLiteral(".hcenc");
    if (!QFileInfo::exists(masterPath))
        createPrivateFile(masterPath, false);
    SqlCipherDatabase master(masterPath);
    // The whole temporary is applied in one transaction on a second connection, so a failed commit
    // leaves the master as it was and the temporary can be merged again.
    if (!master.open() || !master.beginTransaction()) {
        traceError(QStringLiteral("DB Error updateMasterDatabaseWorker %@ code %d"), &master);
        return false;
    }
    const QString fileInsert = insertFileStatement();
    // Sorting by path tends to bring files of one folder together, so its id can be reused from
    // row to row instead of being looked up for each file.
    const QString select = QStringLiteral("SELECT * FROM FILE_TABLE_TEMP WHERE OPERATION_TYPE = ? order by FILEPATH");
    int counter = 0;

    {
        SqlCipherResultSet rows = temp.executeQuery(select, {QStringLiteral("INSERT")});
        QString previousFolder;
        qint64 folderId = -1;
        bool folderIsOther = false;
        while (rows.next()) {
            const QString path = rows.stringForColumnIndex(0);
            const QString parent = parentOf(path);
            if (path.isEmpty())
                continue;
            if (parent != previousFolder || folderId < 0) {
                // Create the missing folder chain, stopping at the first
                // folder that exists (and so do those above it).
                for (QString step = parent; step != QStringLiteral("/"); step = parentOf(step)) {
                    // For "/a/b/c.txt" this inserts "/a/b", then "/a", and stops at "/". A refused
                    // insert undoes only its own statement, so the transaction goes on.
                    const bool inserted = insertFolderRow(master, step, QStringLiteral("'"), QStringLiteral("1024"),
                                                          QStringLiteral("0"));
                    pace(&counter);
                    if (!inserted)
                        break;
                }
                const FolderRow row = folderRow(master, parent);
                folderId = row.id;
                folderIsOther = row.isOther;
                previousFolder = parent;
            }
            pace(&counter);
            if (folderId < 0)
                continue;
            // The files belong to a folder whose name differs by case from the stored one; filing
            // them there would mix two folders.
            if (folderIsOther) {
                noteUnrecorded(path);
                continue;
            }
            bool missing = false;
            // These are the date, size, version, folder id, MPC and encrypted name, the columns
            // copied to the master. A row with a null in one of them is skipped.
            for (int column : {1, 2, 9, 10, 11, 12})
                missing = missing || rows.columnIndexIsNull(column);
            if (missing)
                continue;
            const QString fileName = u'\'' + lastComponent(path) + u'\'';
            // The version is stored in the master's FILE_OR_FOLDER column.
            const qint64 version = rows.longLongIntForColumnIndex(9);
            const QString thumb = isSupportedImage(path) ? QStringLiteral("1") : QStringLiteral("0");
            const QVariant lmd = rows.stringForColumnIndex(1);
            const QVariant size = rows.longLongIntForColumnIndex(2);
            const QVariant folderIdentifier = rows.stringForColumnIndex(10);
            const QVariant mpc = rows.stringForColumnIndex(11);
            const QVariant encName = rows.stringForColumnIndex(12);
            const QString na = QStringLiteral("NA");
            const QString one = QStringLiteral("1");
            const QString set = QStringLiteral("Default Backupset");
            if (master.executeUpdate(fileInsert, {folderId, fileName, lmd, size, version, na, na, one, set,
                                                  QStringLiteral("1234566"), thumb, folderIdentifier, mpc, encName}))
                continue;
            // A constraint failure means the folder already has a row under this name, ignoring
            // case. That is the one failure the update below can answer.
            if (master.lastErrorCode() != SQLITE_CONSTRAINT)
                continue;
            // The row the constraint found is this file's only when its name
            // is the same text: another file's record is never overwritten.
            if (master.stringForQuery(QStringLiteral("SELECT NAME FROM hcfile WHERE NAME = ? AND DIRID = ?"),
                                      {fileName, folderId})
                != fileName) {
                noteUnrecorded(path);
                continue;
            }
            // Already there: bring it up to date; a first version keeps the
            // stored version number. The folder's id finds its rows; the
            // name is compared exactly.
            if (version == 1)
                master.executeUpdate(QStringLiteral("UPDATE hcfile SET FILE_LMD=?,FILE_SIZE=?,BKSET_LMD=?,SYNC_DATE=?,"
                                                    "BACKUP_STATUS=?,BKSET_NAME=?,THUMB=?,FOLDER_ID=?,MPC=?,ENC_NAME=? "
                                                    "WHERE DIRID = ? AND NAME = ? COLLATE BINARY"),
                                     {lmd, size, na, na, one, set, thumb, folderIdentifier, mpc, encName, folderId, fileName});
            else
                master.executeUpdate(QStringLiteral("UPDATE hcfile SET FILE_LMD=?,FILE_SIZE=?,FILE_OR_FOLDER=?,BKSET_LMD=?,"
                                                    "SYNC_DATE=?,BACKUP_STATUS=?,BKSET_NAME=?,THUMB=?,FOLDER_ID=?,MPC=?,"
                                                    "ENC_NAME=? WHERE DIRID = ? AND NAME = ? COLLATE BINARY"),
                                     {lmd, size, version, na, na, one, set, thumb, folderIdentifier, mpc, encName, folderId,
                                      fileName});
        }
    }
    {
        // Deletes run after the inserts, so a delete of "/a/" also removes files that this same
        // temporary has just added below it.
        SqlCipherResultSet rows = temp.executeQuery(QStringLiteral("SELECT FILEPATH FROM FILE_TABLE_TEMP WHERE OPERATION_TYPE = ?"),
                                                    {QStringLiteral("DELETE")});
        while (rows.next()) {
            pace(&counter);
            const QString path = rows.stringForColumnIndex(0);
            if (path.isEmpty())
                continue;
            if (path.endsWith(u'/')) {
                // The folder, every folder below it and their files, named
                // exactly so; the pattern takes "_" and "%" in names literally.
                const QString prefix = u'\'' + path;
                // The prefix has no closing quote: "'/a/" covers "'/a/'" itself and "'/a/b/'" but
                // not "'/ab/'".
                const QString subtree = exactPrefix("NAME", ":pattern", ":prefix");
                // Files go first, because their folders are found through the hcfolder rows that
                // the second statement deletes. If the files cannot be deleted, the folder rows
                // stay.
                if (master.executeUpdate(QStringLiteral("DELETE FROM hcfile WHERE DIRID IN (SELECT DIRID FROM hcfolder WHERE ")
                                             + subtree + u')',
                                         {likePrefix(prefix), prefix}))
                    master.executeUpdate(QStringLiteral("DELETE FROM hcfolder WHERE ") + subtree, {likePrefix(prefix), prefix});
            } else {
                // "/a/c.txt" is looked up as "'c.txt'" in the folder "'/a/'", both compared with
                // case, so "C.txt" keeps its row.
                master.executeUpdate(QStringLiteral("DELETE FROM hcfile WHERE NAME = :name COLLATE BINARY AND DIRID = "
                                                    "(SELECT DIRID FROM hcfolder WHERE ")
                                         + exactName("NAME", ":folder") + u')',
                                     {u'\'' + lastComponent(path) + u'\'', storedFolderName(parentOf(path))});
            }
        }
    }
    if (!master.commit()) {
        traceError(QStringLiteral("DB Error updateMasterDatabaseWorker %@ code %d"), &master);
        master.rollback();
        return false;
    }
    return true;
}

bool LocalOVDatabaseWrapper::updateMasterDatabaseMainDBNameError(const QString &folder, const QString &name,
                                                                 QString *error)
{
    // Works on the temporary that is already open in mDatabase; the folder must exist, as only the
    // master file is created when missing.
    return QFileInfo(folder).isDir() && updateMasterDatabaseWorkerMainDBNameError(folder, name, error);
}

bool LocalOVDatabaseWrapper::mergeDatabaseMasterDBPathMainDBNameError(const QString &temporaryPath,
                                                                      const QString &folder, const QString &name,
                                                                      QString *error)
{
    mDatabase.reset();
    bool committed = false;
    mDatabase = std::make_unique<SqlCipherDatabase>(temporaryPath);
    // The file must exist before it is opened. The column count guards the merge, which reads by
    // index: a temporary of another layout would put values in the wrong columns, so it is refused
    // and left in place.
    if (QFileInfo::exists(temporaryPath) && mDatabase->open() && mDatabase->columnCountOfTable(QStringLiteral("FILE_TABLE_TEMP")) == 13)
        committed = updateMasterDatabaseWorkerMainDBNameError(folder, name, error);
    else
        traceError(QStringLiteral("DB Error mergeDatabase %@ code %d"), mDatabase.get());
    // Closes the temporary so that the caller can delete it.
    mDatabase.reset();
    return committed;
}

bool LocalOVDatabaseWrapper::cleanupDatabaseAtPathMainDBNameError(const QString &folder, const QString &name,
                                                                  QString *error)
{
    bool merged = false;
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    // Takes the folders below as well, oldest first, so later changes land on top of earlier ones.
    // Each file is removed only once its merge is committed; the answer is true if at least one
    // was.
    for (const QString &temporary : completeTemporaries(folder, true)) {
        if (mergeDatabaseMasterDBPathMainDBNameError(temporary, base, name, error)) {
            merged = true;
            QFile::remove(temporary);
        }
    }
    return merged;
}

void LocalOVDatabaseWrapper::vacuumMasterDBPathMainDBNameError(const QString &subFolder, const QString &folder,
                                                               const QString &name, QString *error)
{
    const QString path = folder + u'/' + subFolder + u'/' + name + QStringLiteral(".hcenc");
    SqlCipherDatabase db(path);
    // Uses a connection of its own and leaves mDatabase alone. The order matters: the file is
    // checked before open, and vacuum needs the open connection. Failure shows only through error.
    if (!QFileInfo::exists(path) || !db.open() || !db.vacuum()) {
        if (error)
            *error = db.lastErrorMessage();
    }
}

double LocalOVDatabaseWrapper::usedQuotaForUserMasterDBPathMainDBNameRootPathShouldEncryptError(
    const QString &, const QString &folder, const QString &name, const QString &, bool, QString *error)
{
    const QString path = folder + name + QStringLiteral(".hcenc");
    SqlCipherDatabase db(path);
    if (!QFileInfo::exists(path) || !db.open()) {
        if (error)
            *error = db.lastErrorMessage();
        // A failure also answers 0, the same as a sum of nothing, so the error text is what tells
        // them apart. As in the merge, the folder must end with a slash.
        return 0;
    }
    // The master keeps one row for a file in its folder, so each counts once, with the size last
    // merged.
    return db.doubleForQuery(QStringLiteral("SELECT SUM(FILE_SIZE) FROM hcFile"));
}
