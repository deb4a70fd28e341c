/*
 * Keeps a file listing in SQLite databases: change rows are collected in a temporary file, merged
 * into a main file named with ".hc", and read back as totals, path lists or cleanup lists. A
 * writer initializes a temporary, adds records and calls unInitializeDatabase, which gives the
 * file its final name; cleanupDatabaseAtPathMainDBNameError then merges such files and removes
 * those whose merge committed. Nearly all of this goes through one connection, mDatabase, so
 * opening another file ends the previous one and any search running on it. The paged scan compares
 * the listed paths with the local file system and writes what it finds to text files.
 */
#include "storage/sqlcipher/OVDatabaseWrapper.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/ListLine.h"
#include "foundation/core/TextFormat.h"
#include "platform/AtomicFile.h"
#include "platform/MountRoot.h"
#include "storage/sqlcipher/LocalDatabaseSupport.h"
#include "storage/sqlcipher/StorageTrace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <sys/stat.h>

#include <sqlite3.h>

using namespace LocalDatabaseSupport;

// These names also select the statement in insertValuesIntoTableError, so they have to match the
// table names spelled out in the create and insert statements.
const QString OVDatabaseWrapper::kFileTable = QStringLiteral("FILE_TABLE");
const QString OVDatabaseWrapper::kFileTableTemp = QStringLiteral("FILE_TABLE_TEMP");
const QString OVDatabaseWrapper::kCreateFileTable = QStringLiteral(
    "CREATE TABLE FILE_TABLE(FILEPATH char(1024) primary key,FILE_LMD char(256),FILE_SIZE __int64, "
    "ENC_METHOD char(3), ENC_PSWD char(300), FILE_OR_FOLDER bool, BKSET_LMD char(50), SYNC_DATE char(50))");
// OPERATION_TYPE sits at index 6, so BKSET_LMD and SYNC_DATE are at 7 and 8 here but at 6 and 7 in
// the main table. The merge reads by index and depends on this order. The primary key allows one
// change row per path in each temporary.
const QString OVDatabaseWrapper::kCreateFileTableTemp = QStringLiteral(
    "CREATE TABLE FILE_TABLE_TEMP(FILEPATH char(1024) primary key,FILE_LMD char(256),FILE_SIZE __int64, "
    "ENC_METHOD char(3), ENC_PSWD char(300), FILE_OR_FOLDER bool, OPERATION_TYPE char(32),BKSET_LMD "
    "char(50), SYNC_DATE char(50))");

namespace {

// The placeholders are bound by position: eight values in this column order. insertValues in the
// merge builds its list to match.
const QString kInsertMain = QStringLiteral(
    "INSERT INTO FILE_TABLE (FILEPATH, FILE_LMD, FILE_SIZE, ENC_METHOD, ENC_PSWD, FILE_OR_FOLDER, "
    "BKSET_LMD, SYNC_DATE) VALUES(?,?,?,?,?,?,?,?)");
const QString kInsertTemp = QStringLiteral(
    "INSERT INTO FILE_TABLE_TEMP  ( FILEPATH, FILE_LMD, FILE_SIZE, ENC_METHOD, ENC_PSWD, "
    "FILE_OR_FOLDER, OPERATION_TYPE, BKSET_LMD, SYNC_DATE ) VALUES(?,?,?,?,?,?,?,?,?)");

// Stored paths under a folder: the folder row itself or anything in
// [prefix, prefix with its final separator raised by one). The range keeps
// the primary-key index usable and compares whole components.
const QString kUnderPrefix = QStringLiteral("(FILEPATH = ? OR (FILEPATH >= ? AND FILEPATH < ?))");

// Adds the separator only when it is missing, so "\docs" and "\docs\" both give "\docs\".
QString withSeparator(const QString &storedFolder)
{
    return storedFolder.endsWith(u'\\') ? storedFolder : storedFolder + u'\\';
}

// Builds the three values for kUnderPrefix, in the order of its placeholders. For "\docs" or
// "\docs\" they are "\docs", "\docs\" and "\docs]", since "]" is the code unit after the
// backslash. "\docs\a.txt" falls inside the range, while "\docs2" does not. An empty folder gives
// "", "\" and "]", which covers every path that starts with a separator.
QVariantList underPrefixArguments(const QString &storedFolder)
{
    const QString exact = storedFolder.endsWith(u'\\') ? storedFolder.chopped(1) : storedFolder;
    const QString prefix = withSeparator(storedFolder);
    QString upper = prefix;
    upper[upper.size() - 1] = QChar(u'\\' + 1);
    return {exact, prefix, upper};
}

// The scramble moves every code unit but the apostrophe, the separators and
// surrogates (which would break pairs) along the sequence of the remaining
// code units, so that it is a bijection and a moved unit never becomes one
// of the kept ones.
constexpr int kScrambleDistance = 7;
// Must stay in ascending order: unitAt steps over the kept units one by one and compares each with
// the value already raised by the ones before it.
constexpr char16_t kKeptUnits[] = {u'\'', u'/', u'\\'};
constexpr int kSurrogateFirst = 0xD800;
constexpr int kSurrogateCount = 0x800;
// 65536 code units less 3 kept ones and 2048 surrogates leave 63485, the modulus of the shift.
constexpr int kMovableCount = 0x10000 - 3 - kSurrogateCount;

bool isKeptUnit(char16_t unit)
{
    return unit == kKeptUnits[0] || unit == kKeptUnits[1] || unit == kKeptUnits[2]
        || (unit >= kSurrogateFirst && unit < kSurrogateFirst + kSurrogateCount);
}

// Gives the position of a unit among the movable ones by subtracting the kept units below it, and
// the surrogate block if it lies above that. "a" is 97 with three kept units below it, so its
// index is 94. The argument must not be a kept unit.
int movableIndex(char16_t unit)
{
    int index = unit;
    for (char16_t kept : kKeptUnits)
        index -= unit > kept ? 1 : 0;
    return unit >= kSurrogateFirst + kSurrogateCount ? index - kSurrogateCount : index;
}

// The inverse of movableIndex: it raises the index past each kept unit it reaches, then past the
// surrogate block. Index 101 becomes 102, 103 and 104, which is "h".
char16_t unitAt(int index)
{
    int unit = index;
    for (char16_t kept : kKeptUnits)
        unit += unit >= kept ? 1 : 0;
    return char16_t(unit >= kSurrogateFirst ? unit + kSurrogateCount : unit);
}

// Works on single code units and keeps the length of the text. With direction 1, "a" goes from
// index 94 to 101 and becomes "h"; with direction -1, "h" goes back to "a".
QString shifted(const QString &text, int direction)
{
    QString result = text;
    for (QChar &c : result) {
        if (isKeptUnit(c.unicode()))
            continue;
        // The modulus is added before the remainder is taken because % in C++ keeps the sign:
        // index 2 moved back by 7 would be -5, but becomes 63480 this way.
        const int index = (movableIndex(c.unicode()) + direction * kScrambleDistance + kMovableCount) % kMovableCount;
        c = QChar(unitAt(index));
    }
    return result;
}

// Only a null string becomes "NA"; an empty one is kept. "NA" is also the default that the merge
// gives to columns it adds to an older table.
QString textOrNA(const SqlCipherResultSet &rows, int column)
{
    const QString value = rows.stringForColumnIndex(column);
    return value.isNull() ? QStringLiteral("NA") : value;
}

QString textOrEmpty(const SqlCipherResultSet &rows, int column)
{
    const QString value = rows.stringForColumnIndex(column);
    return value.isNull() ? QStringLiteral("") : value;
}

} // namespace

OVDatabaseWrapper::OVDatabaseWrapper() = default;

// The search result set reads from mDatabase, so it is closed before the members are destroyed.
OVDatabaseWrapper::~OVDatabaseWrapper()
{
    mSearchResultSet.close();
}

// Separators stay in place, so the folder structure survives: "a\b" becomes "h\i", and a path that
// ends with a separator still does. The merge relies on that ending to recognize a deleted folder.
QString OVDatabaseWrapper::encryptPath(const QString &path)
{
    return shifted(path, 1);
}

QString OVDatabaseWrapper::decryptPath(const QString &path)
{
    return shifted(path, -1);
}

// A page of zero rows would look like the end of the table to the scan, so at least one row is
// asked for. A negative pause counts as none.
void OVDatabaseWrapper::setScanPaging(int rowsPerPage, int pauseMilliseconds)
{
    mRowsPerPage = qMax(1, rowsPerPage);
    mPagePauseMilliseconds = qMax(0, pauseMilliseconds);
}

// Replaces whatever was open. mDatabase is set before the first check, so after a false return
// callers can still ask it for isOpen and lastErrorMessage without testing for null. A missing
// file may be created here, which is why the reading methods test for existence first.
bool OVDatabaseWrapper::openFile(const QString &path)
{
    dropDatabase();
    mDatabase = std::make_unique<SqlCipherDatabase>(path);
    if (!canHoldDatabase(path))
        return false;
    // A missing file is created private before SQLite makes it world-readable;
    // one that exists is not changed before it proves to be a database.
    if (!QFileInfo::exists(path))
        createPrivateFile(path, false);
    return mDatabase->openWithOutKey();
}

// The result set goes first because it belongs to the connection that is destroyed next. mDatabase
// is null afterwards.
void OVDatabaseWrapper::dropDatabase()
{
    mSearchResultSet.close();
    mDatabase.reset();
}

// The number of values has to fit the table: eight for the main one, nine for the temporary. A
// mismatch or a closed database returns false and leaves error untouched; error is filled only
// when the statement itself fails.
bool OVDatabaseWrapper::insertValuesIntoTableError(const QVariantList &values, const QString &table,
                                                   QString *error)
{
    QString statement;
    if (table == kFileTable && values.size() == 8)
        statement = kInsertMain;
    else if (table == kFileTableTemp && values.size() == 9)
        statement = kInsertTemp;
    else
        return false;
    if (!mDatabase || !mDatabase->isOpen())
        return false;
    if (mDatabase->executeUpdate(statement, values))
        return true;
    if (error)
        *error = mDatabase->lastErrorMessage();
    return false;
}

bool OVDatabaseWrapper::isGoodConnection()
{
    return mDatabase && mDatabase->goodConnection();
}

// With listingCGI the main file is opened and given its table. Without it a new temporary is made
// in the folder, name is not used, and mTempFilePath remembers the file until
// unInitializeDatabase. On success the database stays open for the record methods.
bool OVDatabaseWrapper::initializeDatabaseAtPathMainDBNameListingCGIError(const QString &folder,
                                                                          const QString &name,
                                                                          bool listingCGI, QString *error)
{
    createPrivateFolder(folder);
    if (listingCGI) {
        // A main file that has the table already answers false too, with the
        // database's message; a file that is no database is not written.
        const QString path = TextFormat::standardizedPath(folder + u'/' + name + QStringLiteral(".hc"));
        if (openFile(path) && mDatabase->executeUpdate(kCreateFileTable))
            return true;
        if (error)
            *error = mDatabase->isOpen() ? mDatabase->lastErrorMessage() : QStringLiteral("unable to open database file ") + path;
        return false;
    }
    dropDatabase();
    mTempFilePath = createTemporary(folder);
    if (mTempFilePath.isEmpty()) {
        if (error)
            *error = QStringLiteral("unable to create a temporary in ") + folder;
        return false;
    }
    mDatabase = std::make_unique<SqlCipherDatabase>(mTempFilePath);
    if (mDatabase->openWithOutKey() && mDatabase->executeUpdate(kCreateFileTableTemp))
        return true;
    // The message is read before the connection that holds it is dropped. The file is then removed
    // and its path cleared, so that a later unInitializeDatabase has nothing to rename.
    if (error)
        *error = mDatabase->lastErrorMessage();
    dropDatabase();
    QFile::remove(mTempFilePath);
    mTempFilePath.clear();
    return false;
}

// filePath is written only on success and receives mTempFilePath, which is set when listingCGI is
// false. The name it gets is the one in use while writing; unInitializeDatabase may shorten it.
bool OVDatabaseWrapper::initializeDatabaseAtPathFor1000MainDBNameListingCGIErrorAtFilePath(
    const QString &folder, const QString &name, bool listingCGI, QString *error, QString *filePath)
{
    const bool ok = initializeDatabaseAtPathMainDBNameListingCGIError(folder, name, listingCGI, error);
    if (ok && filePath)
        *filePath = mTempFilePath;
    return ok;
}

// A null name reopens the current temporary, while an empty but non-null name is treated as a file
// name. There is no return value, so the caller learns of a failure from error or
// isGoodConnection.
void OVDatabaseWrapper::openDatabaseAtPathMainDBNameError(const QString &folder, const QString &name,
                                                          QString *error)
{
    const QString path = name.isNull() ? mTempFilePath : folder + u'/' + name;
    if (path.isEmpty() || !openFile(TextFormat::standardizedPath(path))) {
        // mDatabase is null here if the path was empty and nothing had been opened before, since
        // openFile was then not reached.
        if (error)
            *error = mDatabase ? mDatabase->lastErrorMessage() : QStringLiteral("no database");
    }
}

// Takes its own copy of the values because the path, which must be the first one, is scrambled in
// place. The other values are written as they are given.
bool OVDatabaseWrapper::writeRecord(QVariantList values, bool shouldEncrypt, bool listingCGI, QString *error)
{
    if (shouldEncrypt && !values.isEmpty())
        values[0] = encryptPath(values.at(0).toString());
    return insertValuesIntoTableError(values, listingCGI ? kFileTable : kFileTableTemp, error);
}

// Takes the eight values of the main table in column order. For the temporary, "INSERT" is put in
// at index 6, which makes the nine values that insertValuesIntoTableError expects there.
bool OVDatabaseWrapper::insertRecordShouldEncryptListingCGIError(const QVariantList &values,
                                                                 bool shouldEncrypt, bool listingCGI,
                                                                 QString *error)
{
    QVariantList row = values;
    if (!listingCGI && row.size() >= 6)
        row.insert(6, QStringLiteral("INSERT"));
    return writeRecord(row, shouldEncrypt, listingCGI, error);
}

// Unlike an insert, no operation word is added: for the temporary the caller passes nine values
// with "RENAME" at index 6, the word the merge selects by.
bool OVDatabaseWrapper::renameRecordShouldEncryptListingCGIError(const QVariantList &values,
                                                                 bool shouldEncrypt, bool listingCGI,
                                                                 QString *error)
{
    return writeRecord(values, shouldEncrypt, listingCGI, error);
}

// As with a rename, the caller supplies the operation word, here "UPDATE", at index 6 when writing
// to the temporary.
bool OVDatabaseWrapper::updateRecordShouldEncryptListingCGIError(const QVariantList &values,
                                                                 bool shouldEncrypt, bool listingCGI,
                                                                 QString *error)
{
    return writeRecord(values, shouldEncrypt, listingCGI, error);
}

// A deletion is recorded only as a change row, so a call for the main table is refused. Of this
// row the merge reads just the path and the operation; the other values fill the columns. A path
// ending with a separator will delete the whole folder.
bool OVDatabaseWrapper::deleteRecordShouldEncryptListingCGIError(const QString &path, bool shouldEncrypt,
                                                                 bool listingCGI, QString *error)
{
    if (listingCGI)
        return false;
    const QString empty = QStringLiteral("");
    return writeRecord({path, QStringLiteral("NA"), 0, empty, empty, false, QStringLiteral("DELETE"), empty, empty},
                       shouldEncrypt, false, error);
}

// The connection is closed before the rename, so the file gets its final name only once nothing
// here writes to it. Without a temporary this just closes the database.
void OVDatabaseWrapper::unInitializeDatabase(QString *)
{
    dropDatabase();
    if (!mTempFilePath.isEmpty() && mTempFilePath.endsWith(QStringLiteral(".progress"))) {
        // The suffix marks a file still being written: "x.progress" becomes "x". Both names are in
        // the same folder, so the rename replaces the name in one step.
        const QString complete = mTempFilePath.chopped(int(qstrlen(".progress")));
        ::rename(QFile::encodeName(mTempFilePath).constData(), QFile::encodeName(complete).constData());
    }
    mTempFilePath.clear();
}

// Steps the shared search by one row and reads columns 0, 1, 2 and 5 of the main table's layout.
// Output pointers that are null are skipped. At the end the set is closed and error says "No
// Records", so the end of a search also comes back as false.
bool OVDatabaseWrapper::readFoundRow(QString *itemPath, QString *lastModifiedDate, QString *size,
                                     bool *isFolder, QString *error)
{
    if (!mSearchResultSet.next()) {
        mSearchResultSet.close();
        if (error)
            *error = QStringLiteral("No Records");
        return false;
    }
    if (itemPath)
        *itemPath = mSearchResultSet.stringForColumnIndex(0);
    if (lastModifiedDate)
        *lastModifiedDate = mSearchResultSet.stringForColumnIndex(1);
    if (size)
        *size = QString::number(mSearchResultSet.longLongIntForColumnIndex(2));
    if (isFolder)
        *isFolder = mSearchResultSet.boolForColumnIndex(5);
    return true;
}

// Starts a search whose result set stays in mSearchResultSet for the find-next method, so opening
// another file or closing the database ends it. The pattern is compared with paths in their stored
// form.
bool OVDatabaseWrapper::findFirstSearchPatternItemPathLstModifiedDateSizeFileTypeFlagShouldEncryptError(
    const QString &pattern, const QString &, QString *itemPath, QString *lastModifiedDate, QString *size,
    bool *isFolder, bool, QString *error)
{
    if (!mDatabase || !mDatabase->isOpen())
        return false;
    // "\docs\*" becomes "\docs\%". A "%" or "_" already in the pattern also works as a LIKE
    // wildcard, and the backslash is an ordinary character because no ESCAPE is given.
    QString like = pattern;
    like.replace(u'*', u'%');
    mSearchResultSet = mDatabase->executeQuery(
        QStringLiteral("SELECT * FROM FILE_TABLE WHERE FILEPATH LIKE ? ORDER BY 1"), {like});
    return readFoundRow(itemPath, lastModifiedDate, size, isFolder, error);
}

// Goes on with the search started by the find-first method; the pattern passed here has no effect.
bool OVDatabaseWrapper::findNextSearchPatternItemPathLstModifiedDateSizeFileTypeFlagShouldEncryptError(
    const QString &, const QString &, QString *itemPath, QString *lastModifiedDate, QString *size,
    bool *isFolder, bool, QString *error)
{
    return readFoundRow(itemPath, lastModifiedDate, size, isFolder, error);
}

// Closes the connection but keeps the object and mTempFilePath, so the temporary can be reopened
// by passing a null name to openDatabaseAtPathMainDBNameError. unInitializeDatabase is what
// completes the temporary.
void OVDatabaseWrapper::closeDatabase(QString *)
{
    mSearchResultSet.close();
    if (mDatabase)
        mDatabase->close();
}

// Grouping many record calls in one transaction spares SQLite a commit to disk for each row.
// Without a database the call does nothing.
void OVDatabaseWrapper::beginTransaction()
{
    if (mDatabase)
        mDatabase->beginTransaction();
}

void OVDatabaseWrapper::commitTransaction()
{
    if (mDatabase)
        mDatabase->commit();
}

// Zero is also the answer when there is no database, so it does not prove that the query ran.
double OVDatabaseWrapper::doubleForQuery(const QString &sql, const QVariantList &arguments)
{
    return mDatabase ? mDatabase->doubleForQuery(sql, arguments) : 0.0;
}

int OVDatabaseWrapper::intForQuery(const QString &sql, const QVariantList &arguments)
{
    return mDatabase ? mDatabase->intForQuery(sql, arguments) : 0;
}

// The returned set is separate from mSearchResultSet and dropDatabase does not close it, so finish
// with it before calling a method that opens or drops a database.
SqlCipherResultSet OVDatabaseWrapper::performQuery(const QString &sql, const QVariantList &arguments)
{
    return mDatabase ? mDatabase->executeQuery(sql, arguments) : SqlCipherResultSet();
}

bool OVDatabaseWrapper::performUpdate(const QString &sql, const QVariantList &arguments)
{
    return mDatabase && mDatabase->executeUpdate(sql, arguments);
}

QString OVDatabaseWrapper::lastErrorMessage() const
{
    return mDatabase ? mDatabase->lastErrorMessage() : QString();
}

// ------------------------------------------------------------------- totals

double OVDatabaseWrapper::getFolderSizeFolderPathFilesCountMainDBNameShouldEncryptError(
    const QString &folder, const QString &storedFolderPath, qint64 *filesCount, const QString &name, bool,
    QString *error)
{
    if (!openFile(folder + name + QStringLiteral(".hc"))) {
        if (error)
            *error = mDatabase->lastErrorMessage();
        dropDatabase();
        return 0;
    }
    // The same three values serve both queries, so the size and the count cover the same rows: the
    // folder's own row and everything below it.
    const QVariantList range = underPrefixArguments(storedFolderPath);
    const double sum = mDatabase->doubleForQuery(
        QStringLiteral("SELECT SUM(FILE_SIZE) FROM FILE_TABLE WHERE ") + kUnderPrefix, range);
    if (filesCount)
        *filesCount = mDatabase->longForQuery(
            QStringLiteral("SELECT COUNT(FILE_SIZE) FROM FILE_TABLE WHERE ") + kUnderPrefix, range);
    dropDatabase();
    return sum;
}

double OVDatabaseWrapper::usedQuotaForUserMasterDBPathMainDBNameRootPathShouldEncryptError(
    const QString &, const QString &folder, const QString &name, const QString &, bool, QString *error)
{
    // Here folder and name are joined without a separator, so folder has to end with "/". The sum
    // covers the whole table, and a file that cannot be opened gives 0 with error set.
    double sum = 0;
    if (openFile(folder + name + QStringLiteral(".hc")))
        sum = mDatabase->doubleForQuery(QStringLiteral("SELECT SUM(FILE_SIZE) FROM FILE_TABLE"));
    else if (error)
        *error = mDatabase->lastErrorMessage();
    dropDatabase();
    return sum;
}

// -------------------------------------------------------- merge and compaction

bool OVDatabaseWrapper::cleanupDatabaseAtPathMainDBNameError(const QString &folder, const QString &name,
                                                             QString *error)
{
    // Becomes true as soon as one temporary has been merged; a failure with another does not stop
    // the loop or reset it.
    bool merged = false;
    for (const QString &temporary : completeTemporaries(folder, true)) {
        if (mergeDatabaseMasterDBPathMainDBNameError(temporary, folder, name, error)) {
            merged = true;
            // The file is removed only after the main file has committed its rows. Should it be
            // left behind, the next cleanup merges it again, and INSERT rows for listed paths then
            // update them.
            QFile::remove(temporary);
        } else {
            // Kept for the next cleanup: its rows are not in the main file.
            StorageTrace::appInterface(QStringLiteral("Listing database merge failed, kept %1").arg(temporary),
                                       true);
        }
    }
    return merged;
}

// Opens the temporary as mDatabase, which is where the worker reads the change rows from, and
// closes it before returning so that the caller can remove the file. A file that is missing or has
// no FILE_TABLE_TEMP returns false.
bool OVDatabaseWrapper::mergeDatabaseMasterDBPathMainDBNameError(const QString &temporaryPath,
                                                                 const QString &folder, const QString &name,
                                                                 QString *error)
{
    dropDatabase();
    if (!QFileInfo::exists(temporaryPath))
        return false;
    mDatabase = std::make_unique<SqlCipherDatabase>(temporaryPath);
    bool committed = false;
    if (mDatabase->openWithOutKey() && mDatabase->tableExists(kFileTableTemp))
        committed = updateMasterDatabaseWorkerMainDBNameError(folder, name, error);
    dropDatabase();
    return committed;
}

// Needs a temporary already open as mDatabase, and leaves it open.
bool OVDatabaseWrapper::updateMasterDatabaseMainDBNameError(const QString &folder, const QString &name,
                                                            QString *error)
{
    return updateMasterDatabaseWorkerMainDBNameError(folder, name, error);
}

// Applies the change rows to the main file in one transaction, grouped by operation: INSERT,
// DELETE, UPDATE, RENAME. The order in which they were written does not count: an INSERT of "\a\b"
// and a DELETE of "\a\" in the same temporary leave "\a\b" unlisted.
bool OVDatabaseWrapper::updateMasterDatabaseWorkerMainDBNameError(const QString &folder, const QString &name,
                                                                  QString *error)
{
    if (!mDatabase || !mDatabase->isOpen())
        return false;
    // This is a reference into mDatabase, so openFile and dropDatabase must not be called before
    // the merge is finished.
    SqlCipherDatabase &temp = *mDatabase;
    // No separator is added, so folder has to end with "/".
    const QString mainPath = folder + name + QStringLiteral(".hc");
    if (!QFileInfo::exists(mainPath))
        createPrivateFile(mainPath, false);
    else
        platform::FileModes::apply(mainPath, platform::FileAccess::Secret);
    SqlCipherDatabase main(mainPath);
    if (!main.openWithOutKey()) {
        if (error)
            *error = main.lastErrorMessage();
        return false;
    }
    // Readers of the main file see either none or all of a temporary's changes. Schema changes are
    // part of the transaction too, as SQLite allows that.
    if (!main.beginTransaction()) {
        if (error)
            *error = main.lastErrorMessage();
        return false;
    }

    // Schema: create the table, or widen the older six-column layout.
    if (!main.tableExists(kFileTable)) {
        if (!main.executeUpdate(kCreateFileTable) && error)
            *error = main.lastErrorMessage();
    } else if (main.columnCountOfTable(kFileTable) == 6) {
        // The two columns missing from the older layout are added because kInsertMain names all
        // eight. Rows already present read as "NA" in them.
        main.executeUpdate(QStringLiteral("ALTER TABLE FILE_TABLE ADD COLUMN BKSET_LMD char(50) DEFAULT 'NA'"));
        if (!main.executeUpdate(QStringLiteral("ALTER TABLE FILE_TABLE ADD COLUMN SYNC_DATE char(50) DEFAULT 'NA'"))
            && error)
            *error = main.lastErrorMessage();
    }

    const QString select = QStringLiteral("SELECT * FROM FILE_TABLE_TEMP WHERE OPERATION_TYPE = ?");
    // Turns a row of the temporary into the eight values of kInsertMain. Index 6, the operation,
    // is left out, so columns 7 and 8 become values 6 and 7.
    auto insertValues = [](const SqlCipherResultSet &rows) -> QVariantList {
        return {rows.stringForColumnIndex(0), textOrEmpty(rows, 1), rows.longLongIntForColumnIndex(2),
                textOrEmpty(rows, 3), textOrEmpty(rows, 4), rows.boolForColumnIndex(5),
                textOrNA(rows, 7), textOrNA(rows, 8)};
    };

    // INSERT rows: a path already listed has its row brought up to date.
    {
        SqlCipherResultSet rows = temp.executeQuery(select, {QStringLiteral("INSERT")});
        while (rows.next()) {
            // SQLite accepts NULL in a primary key that is not an integer key, so a row without a
            // path is possible and is passed over.
            if (rows.columnIndexIsNull(0))
                continue;
            const QVariantList values = insertValues(rows);
            // The insert is tried first, and a constraint error is taken to mean that the path is
            // listed already. Any other error moves on to the next row.
            if (main.executeUpdate(kInsertMain, values) || main.lastErrorCode() != SQLITE_CONSTRAINT)
                continue;
            // ENC_METHOD, ENC_PSWD and FILE_OR_FOLDER of the listed row keep their old values.
            main.executeUpdate(QStringLiteral("UPDATE FILE_TABLE SET FILE_LMD = ?, FILE_SIZE = ?, BKSET_LMD = ? "
                                              ", SYNC_DATE = ?   WHERE FILEPATH = ?"),
                               {values.at(1), values.at(2), values.at(6), values.at(7), values.at(0)});
        }
    }
    // DELETE rows: a path ending with a separator is a folder and takes its
    // whole subtree with it.
    {
        SqlCipherResultSet rows = temp.executeQuery(select, {QStringLiteral("DELETE")});
        while (rows.next()) {
            const QString path = rows.stringForColumnIndex(0);
            if (path.isEmpty())
                continue;
            // "\docs\" removes the row "\docs" and all rows below it, but not "\docs2". Without
            // the final separator only the exact path is removed.
            if (path.endsWith(u'\\'))
                main.executeUpdate(QStringLiteral("DELETE FROM FILE_TABLE WHERE ") + kUnderPrefix,
                                   underPrefixArguments(path));
            else
                main.executeUpdate(QStringLiteral("DELETE FROM FILE_TABLE WHERE FILEPATH = ?"), {path});
        }
    }
    // UPDATE rows: a statement that fails inserts the row instead.
    {
        SqlCipherResultSet rows = temp.executeQuery(select, {QStringLiteral("UPDATE")});
        while (rows.next()) {
            if (rows.columnIndexIsNull(0))
                continue;
            const QVariantList values = insertValues(rows);
            // BKSET_LMD and SYNC_DATE are not touched by this statement; they are used only if the
            // row is inserted.
            if (!main.executeUpdate(QStringLiteral("UPDATE FILE_TABLE SET FILE_LMD = ?, FILE_SIZE = ? WHERE FILEPATH = ?"),
                                    {values.at(1), values.at(2), values.at(0)}))
                main.executeUpdate(kInsertMain, values);
        }
    }
    // RENAME rows: FILE_LMD carries the new path; a folder moves its subtree,
    // replacing only the leading folder path of each row.
    {
        SqlCipherResultSet rows = temp.executeQuery(select, {QStringLiteral("RENAME")});
        while (rows.next()) {
            const QString oldPath = rows.stringForColumnIndex(0);
            const QString newPath = rows.stringForColumnIndex(1);
            if (oldPath.isEmpty() || newPath.isEmpty())
                continue;
            if (rows.boolForColumnIndex(5)) {
                const QString oldPrefix = withSeparator(oldPath);
                const QString newPrefix = withSeparator(newPath);
                const QVariantList range = underPrefixArguments(oldPath);
                // With "\a" renamed to "\b", the old prefix "\a\" has length 3, so substr starts
                // at 4: "\a\x.txt" keeps "x.txt" and becomes "\b\x.txt". A later "\a\" inside the
                // same path is not changed.
                main.executeUpdate(QStringLiteral("UPDATE FILE_TABLE SET FILEPATH = ? || substr(FILEPATH, length(?) + 1) "
                                                  "WHERE FILEPATH >= ? AND FILEPATH < ?"),
                                   {newPrefix, oldPrefix, range.at(1), range.at(2)});
                // The folder's own row has no final separator and so lies outside the range above.
                // The new path is cut the same way: "\b\" is stored as "\b".
                main.executeUpdate(QStringLiteral("UPDATE FILE_TABLE SET FILEPATH = ? WHERE FILEPATH = ?"),
                                   {newPath.endsWith(u'\\') ? newPath.chopped(1) : newPath, range.at(0)});
            } else {
                main.executeUpdate(QStringLiteral("UPDATE FILE_TABLE SET FILEPATH = ? WHERE FILEPATH = ?"),
                                   {newPath, oldPath});
            }
        }
    }

    // A failed commit is rolled back and returns false, which makes the cleanup keep the temporary
    // for another attempt.
    if (!main.commit()) {
        if (error)
            *error = main.lastErrorMessage();
        main.rollback();
        return false;
    }
    return true;
}

void OVDatabaseWrapper::vacuumMasterDBPathMainDBNameError(const QString &subFolder, const QString &folder,
                                                          const QString &name, QString *error)
{
    const QString path = folder + u'/' + subFolder + u'/' + name + QStringLiteral(".hc");
    // The existence test comes first because openFile would create a missing file. When it fails,
    // openFile is not called, so mDatabase can be null below.
    if (!QFileInfo::exists(path) || !openFile(path)) {
        if (error)
            *error = mDatabase ? mDatabase->lastErrorMessage() : QStringLiteral("unable to open database file");
        dropDatabase();
        return;
    }
    // SQLite refuses VACUUM inside a transaction; the connection was opened just above and has
    // none.
    mDatabase->vacuum();
    dropDatabase();
}

// -------------------------------------------------------------- read queries

QString OVDatabaseWrapper::ldbMacPathForStringIsUserZarn(const QString &stored, bool isUserZarn)
{
    // Turns a stored path into a local one: "C:\docs\it''s" becomes "C:/docs/it''s", then
    // "C:/docs/it's", and loses its first two characters to give "/docs/it's". A path shorter than
    // three characters after the replacements gives an empty string.
    if (stored.isEmpty())
        return QStringLiteral("");
    QString path = stored;
    path.replace(u'\\', u'/');
    // Done after the separators are converted: "!%" stands for a real backslash in a name, which
    // the earlier replacement would have turned into "/".
    if (isUserZarn)
        path.replace(QStringLiteral("!%"), QStringLiteral("\\"));
    path.replace(QStringLiteral("''"), QStringLiteral("'"));
    if (path.size() < 3)
        return QStringLiteral("");
    return TextFormat::standardizedPath(path.mid(2));
}

// The answer depends on whether a file built from the stored user name exists. It reads a setting
// and the file system, so callers ask once before their loop instead of for each row.
bool OVDatabaseWrapper::isZarnAccountForQueries()
{
    const QString user = OVSupportFileManager::ovFileManager()->loginDetailForKey(QStringLiteral("OrvaneUsername"));
    const QString path = TextFormat::standardizedPath(
        TextFormat::fill(HCLocalizedString(QStringLiteral("ZarnUserDetails")), {user}));
    return !user.isEmpty() && QFileInfo::exists(path);
}

// Shared by the three methods below. A database that is missing or cannot be opened gives an empty
// list, the same as an empty table. Paths go through a set, so duplicates collapse and the order
// of the result is not defined.
QStringList OVDatabaseWrapper::selectPaths(const QString &folder, const QString &user,
                                           const QString &storedPrefix, bool restrictToPrefix,
                                           bool doubleApostrophes)
{
    const QString path = TextFormat::standardizedPath(folder + u'/' + user + QStringLiteral(".hc"));
    if (!QFileInfo::exists(path) || !openFile(path)) {
        dropDatabase();
        return {};
    }
    const bool zarn = isZarnAccountForQueries();
    // An empty prefix reads the whole table even when a restriction was asked for.
    SqlCipherResultSet rows = restrictToPrefix && !storedPrefix.isEmpty()
        ? mDatabase->executeQuery(QStringLiteral("SELECT FILEPATH FROM FILE_TABLE WHERE ") + kUnderPrefix,
                                  underPrefixArguments(storedPrefix))
        : mDatabase->executeQuery(QStringLiteral("SELECT FILEPATH FROM FILE_TABLE"));
    QSet<QString> found;
    while (rows.next()) {
        QString local = ldbMacPathForStringIsUserZarn(rows.stringForColumnIndex(0), zarn);
        if (doubleApostrophes)
            local.replace(QStringLiteral("'"), QStringLiteral("''"));
        found.insert(local);
    }
    // The rows belong to the connection, so they are closed before it is dropped.
    rows.close();
    dropDatabase();
    return QStringList(found.begin(), found.end());
}

QStringList OVDatabaseWrapper::SelectAllFilesUser(const QString &folder, const QString &user)
{
    return selectPaths(folder, user, QString(), false, true);
}

QStringList OVDatabaseWrapper::SelectAllFilesUserForMPC(const QString &folder, const QString &user,
                                                        const QString &storedPrefix)
{
    return selectPaths(folder, user, storedPrefix, true, true);
}

// Differs from the method above only in leaving apostrophes single: "it's" stays "it's" instead of
// becoming "it''s".
QStringList OVDatabaseWrapper::SelectAllFilesForRsyncUserWithPathLike(const QString &folder, const QString &user,
                                                                      const QString &storedPrefix)
{
    return selectPaths(folder, user, storedPrefix, true, false);
}

// Returns nothing: the paths go to list files while the table is read page by page, so memory use
// does not grow with the table. A cancelled scan leaves in the files what was written until then.
void OVDatabaseWrapper::SelectAllFilesUserWithPathLike(const QString &folder, const QString &user,
                                                       const QString &storedPrefix)
{
    const QString path = TextFormat::standardizedPath(folder + u'/' + user + QStringLiteral(".hc"));
    if (!QFileInfo::exists(path) || !openFile(path)) {
        dropDatabase();
        return;
    }
    auto listPath = [&user](const char *key) {
        return TextFormat::standardizedPath(TextFormat::fill(HCLocalizedString(QString::fromLatin1(key)), {user}));
    };
    // Each list path is worked out only while it is empty, so one that was set earlier stays in
    // use.
    if (mOldDbCleanupFilePath.isEmpty())
        mOldDbCleanupFilePath = listPath("ArchiveCleanupOldDBDeletedFileList");
    if (mOldDbConsideredFilePath.isEmpty())
        mOldDbConsideredFilePath = listPath("ArchiveCleanupOldDBTotalFileList");
    if (mThumbNailFilePath.isEmpty())
        mThumbNailFilePath = listPath("ArchiveCleanupOldDbThumbnailList");
    const bool zarn = isZarnAccountForQueries();
    // Asked once: a scan may test millions of paths.
    mScanMountRoot = mountRootFolder();

    // A null string marks the first page; the fetch sets it to the last path read, and the next
    // page starts from there.
    QString lastPath;
    qint64 rowsRead = 0;
    int count = fetchFilesFromOldDbWithPathLikeIsUserZarnAfterPath(*mDatabase, storedPrefix, zarn, &lastPath);
    // The scan ends at a page without rows. A page shorter than the limit does not end it, so one
    // more query follows the last rows.
    while (count > 0 && !isCancelled()) {
        rowsRead += count;
        StorageTrace::appInterface(QStringLiteral("RowOffset for old DB: %1").arg(rowsRead), true);
        if (mPagePauseMilliseconds > 0)
            QThread::msleep(mPagePauseMilliseconds);
        count = fetchFilesFromOldDbWithPathLikeIsUserZarnAfterPath(*mDatabase, storedPrefix, zarn, &lastPath);
    }
    StorageTrace::appInterface(QStringLiteral("Fetch completed from old db"), true);
    mScanMountRoot.clear();
    dropDatabase();
}

// Reads one page, writes its paths to the lists and returns the number of rows taken, with zero
// telling the caller to stop. lastPath carries the position between calls and must be null on the
// first one.
int OVDatabaseWrapper::fetchFilesFromOldDbWithPathLikeIsUserZarnAfterPath(SqlCipherDatabase &db,
                                                                          const QString &storedPrefix,
                                                                          bool isUserZarn, QString *lastPath)
{
    // Keyed paging: each page starts after the last path of the previous one,
    // so rows are neither skipped nor read twice. Every page is one range of
    // the path index read in key order: a condition with OR in it would make
    // each page read and sort all rows under the folder again.
    const bool firstPage = lastPath->isNull();
    const QVariantList range = storedPrefix.isEmpty() ? QVariantList() : underPrefixArguments(storedPrefix);
    QStringList folderRow;
    SqlCipherResultSet rows;
    if (storedPrefix.isEmpty()) {
        // The first page starts after the empty string, which lets every non-empty path through.
        rows = db.executeQuery(QStringLiteral("SELECT FILEPATH FROM FILE_TABLE WHERE FILEPATH > ? ORDER BY FILEPATH LIMIT ?"),
                               {firstPage ? QStringLiteral("") : *lastPath, mRowsPerPage});
    } else {
        // The folder's own row sorts before its contents (and before
        // siblings that extend its name): it opens the first page.
        if (firstPage) {
            SqlCipherResultSet exact =
                db.executeQuery(QStringLiteral("SELECT FILEPATH FROM FILE_TABLE WHERE FILEPATH = ?"), {range.at(0)});
            if (exact.next())
                folderRow << exact.stringForColumnIndex(0);
            exact.close();
        }
        // The folder's row counts towards the page. With one row per page the remainder would be 0
        // and read nothing, so at least one row is asked for.
        const qint64 limit = qMax<qint64>(1, mRowsPerPage - folderRow.size());
        // The first page includes its lower bound, the folder path with its separator; later pages
        // exclude theirs, as that row has been read. The upper bound is the same for all pages.
        rows = firstPage
            ? db.executeQuery(QStringLiteral("SELECT FILEPATH FROM FILE_TABLE WHERE FILEPATH >= ? AND FILEPATH < ? "
                                             "ORDER BY FILEPATH LIMIT ?"),
                              {range.at(1), range.at(2), limit})
            : db.executeQuery(QStringLiteral("SELECT FILEPATH FROM FILE_TABLE WHERE FILEPATH > ? AND FILEPATH < ? "
                                             "ORDER BY FILEPATH LIMIT ?"),
                              {*lastPath, range.at(2), limit});
    }
    QSet<QString> toDelete;
    QStringList considered;
    int count = 0;
    // Handles one stored path: converts it, drops the computer's folder, tests whether the file is
    // gone and adds it to the lists.
    auto take = [&](const QString &stored) {
        ++count;
        QString local = ldbMacPathForStringIsUserZarn(stored, isUserZarn);
        if (!local.startsWith(u'/'))
            local.prepend(u'/');
        // Removes mMpcName when it is a whole leading part of the path. With "/mac", "/MAC/docs"
        // becomes "/docs" and "/macbook/docs" stays as it is. It has to begin with "/" to match,
        // because local does by now.
        if (!mMpcName.isEmpty() && local.startsWith(mMpcName, Qt::CaseInsensitive)
            && (local.size() == mMpcName.size() || local.at(mMpcName.size()) == u'/'))
            local.remove(0, mMpcName.size());
        // An empty answer means the path is kept. A row that was just mMpcName is empty by now, so
        // it is not put on the deletion list either.
        const QString deleted = getFileToDelete(local);
        considered << local;
        if (!deleted.isEmpty())
            toDelete.insert(deleted);
        // Writing in batches of 5000 bounds the memory used when the page size is large. The set
        // removes duplicates only within a batch.
        if (toDelete.size() >= 5000) {
            writeToDeletedCleanupFile(toDelete);
            toDelete.clear();
        }
        if (considered.size() >= 5000) {
            writeToCleanupFile(considered);
            considered.clear();
        }
    };
    for (const QString &stored : std::as_const(folderRow))
        take(stored);
    // Cancelling is tested before the next row is read, and the paths taken so far are still
    // written below.
    while (!isCancelled() && rows.next()) {
        *lastPath = rows.stringForColumnIndex(0);
        take(*lastPath);
    }
    rows.close();
    // A first page of the folder's row alone: the next starts past it.
    if (lastPath->isNull() && !range.isEmpty())
        *lastPath = range.at(1).toString();
    StorageTrace::appInterface(QStringLiteral("Record count for old DB: %1 | Deleted file count: %2")
                                   .arg(count)
                                   .arg(toDelete.size()),
                               true);
    if (!toDelete.isEmpty())
        writeToDeletedCleanupFile(toDelete);
    writeToCleanupFile(considered);
    return count;
}

// Returns the path if the file is gone and an empty string if it is to be kept. For a gone file
// the thumbnail names are written to their own list as a side effect.
QString OVDatabaseWrapper::getFileToDelete(const QString &localPath)
{
    if (!isGoneFromComputer(localPath, mScanMountRoot))
        return QStringLiteral("");
    getThumbnailFilesIfSupported(localPath);
    return localPath;
}

namespace {

// One probe for the whole process, created on first use; while it is empty the real file system is
// asked. Access is not locked, so it should be set before scans run on other threads.
OVDatabaseWrapper::StatusProbe &statusProbe()
{
    static OVDatabaseWrapper::StatusProbe probe;
    return probe;
}

// Returns 0 for a path that exists, otherwise the errno of the failed stat, so that the caller can
// tell a missing file from one it could not reach.
int statusError(const QString &localPath)
{
    if (const OVDatabaseWrapper::StatusProbe &probe = statusProbe())
        return probe(localPath);
    struct stat info {};
    return ::stat(QFile::encodeName(localPath).constData(), &info) == 0 ? 0 : errno;
}

} // namespace

// Passing an empty function brings back the real stat call.
void OVDatabaseWrapper::setStatusProbe(StatusProbe probe)
{
    statusProbe() = std::move(probe);
}

// cleanPath drops a final separator, so adding one gives the same form with or without it:
// "/Volumes" and "/Volumes/" both give "/Volumes/".
QString OVDatabaseWrapper::mountRootFolder()
{
    return QDir::cleanPath(platform::MountRoot::path()) + u'/';
}

bool OVDatabaseWrapper::isGoneFromComputer(const QString &localPath)
{
    return isGoneFromComputer(localPath, QString());
}

bool OVDatabaseWrapper::isGoneFromComputer(const QString &localPath, const QString &mountRoot)
{
    // These lists feed the archive cleanup, which deletes from the account:
    // a path counts as gone only when the file system says it does not
    // exist and the volume it lives on is there to ask.
    const int error = statusError(localPath);
    // Errors such as EACCES or EIO say nothing about existence, so the path counts as present.
    // ENOTDIR means that a parent is not a folder, so nothing can exist below it.
    if (error != ENOENT && error != ENOTDIR)
        return false;
    // A scan passes the root it looked up at its start; an empty one is looked up here.
    const QString root = mountRoot.isEmpty() ? mountRootFolder() : mountRoot;
    if (localPath.startsWith(root)) {
        // For "/Volumes/Disk/a/b" and the root "/Volumes/" this gives "/Volumes/Disk". If that is
        // not a folder, the volume is not mounted, and its files must not be listed as gone.
        const QString volume = root + localPath.mid(root.size()).section(u'/', 0, 0);
        if (!QFileInfo(volume).isDir())
            return false;
    }
    return true;
}

void OVDatabaseWrapper::getThumbnailFilesIfSupported(const QString &localPath)
{
    const bool video = isThumbnailVideo(localPath);
    if (!video && !isThumbnailImage(localPath))
        return;
    // Names are derived from the full local path, extension included: "/p/a.jpg" gives
    // "/p/a.jpg_THINT" and two more, and a video gets a fourth. They are listed without testing
    // whether such thumbnails exist.
    QStringList names{localPath + QStringLiteral("_THINT"), localPath + QStringLiteral("_THSML"),
                      localPath + QStringLiteral("_THTIN")};
    if (video)
        names << localPath + QStringLiteral("_THVID");
    if (!mThumbNailFilePath.isEmpty())
        appendToList(mThumbNailFilePath, names);
}

// Gathers the entries into one buffer, one per line in UTF-8, and writes it at once. True means
// that the whole buffer was written; entries left out do not count as a failure.
bool OVDatabaseWrapper::appendToList(const QString &path, const QStringList &entries)
{
    QByteArray data;
    data.reserve(entries.size() * 96);
    for (const QString &entry : entries) {
        // A stored name that is not one line would put other paths on the
        // cleanup's lists: it is left out.
        if (!ListLine::fits(entry)) {
            StorageTrace::appInterface(QStringLiteral("Archive cleanup: a name that is not one line left out: %1")
                                           .arg(TextFormat::printable(entry)),
                                       true);
            continue;
        }
        data += entry.toUtf8();
        data += '\n';
    }
    // An existing list is extended, which lets the batches and pages of a scan add up. Only a new
    // list goes through AtomicFile, which also sets its access mode.
    if (QFileInfo::exists(path)) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        return file.write(data) == data.size();
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    return platform::AtomicFile::write(path, data, platform::FileAccess::Secret);
}

void OVDatabaseWrapper::writeToDeletedCleanupFile(const QSet<QString> &paths)
{
    if (!paths.isEmpty() && !mOldDbCleanupFilePath.isEmpty())
        appendToList(mOldDbCleanupFilePath, QStringList(paths.begin(), paths.end()));
}

// Having nothing to write counts as success, while paths without a list file to take them return
// false.
bool OVDatabaseWrapper::writeToCleanupFile(const QStringList &paths)
{
    if (paths.isEmpty())
        return true;
    return !mOldDbConsideredFilePath.isEmpty() && appendToList(mOldDbConsideredFilePath, paths);
}
