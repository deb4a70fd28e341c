/*
 * Runs SQL on one SQLCipher connection and hands rows back as Qt values. A database object opens
 * and optionally keys its file, then takes statements along two paths: executeUpdate steps a
 * statement to its end and keeps it in a cache by SQL text, while executeQuery prepares a fresh
 * one and passes its ownership to a SqlCipherResultSet. The scalar helpers, table checks and
 * transaction calls are built on these two. Both paths bind values through bindArgument and report
 * SQLite failures through noteFailure. An open must come first; close finalises the cached
 * statements before it lets go of the connection.
 */
#include "storage/sqlcipher/SqlCipherDatabase.h"

#include "foundation/config/HCLocalizedString.h"
#include "storage/sqlcipher/StorageTrace.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

// ---------------------------------------------------------------- result set

SqlCipherResultSet::~SqlCipherResultSet()
{
    close();
}

// Takes the statement over and leaves the source empty, so that exactly one of the two objects
// finalises it.
SqlCipherResultSet::SqlCipherResultSet(SqlCipherResultSet &&other) noexcept
    : mStatement(other.mStatement)
{
    other.mStatement = nullptr;
}

SqlCipherResultSet &SqlCipherResultSet::operator=(SqlCipherResultSet &&other) noexcept
{
    // Without the self check, close() would finalise the very statement that is about to be kept.
    if (this != &other) {
        close();
        mStatement = other.mStatement;
        other.mStatement = nullptr;
    }
    return *this;
}

// A false result does not tell the end from an error; goodConnection reads the connection's error
// code for that. Stop at the first false: SQLite restarts a finished statement when it is stepped
// again.
bool SqlCipherResultSet::next()
{
    return mStatement && sqlite3_step(mStatement) == SQLITE_ROW;
}

void SqlCipherResultSet::close()
{
    // A result set left before its last row can hold a read lock on the file until its statement
    // is finalised here. Clearing the pointer makes a second close, or the destructor after it, do
    // nothing.
    if (mStatement) {
        sqlite3_finalize(mStatement);
        mStatement = nullptr;
    }
}

int SqlCipherResultSet::columnCount() const
{
    return mStatement ? sqlite3_column_count(mStatement) : 0;
}

QString SqlCipherResultSet::columnName(int column) const
{
    return mStatement ? QString::fromUtf8(sqlite3_column_name(mStatement, column)) : QString();
}

// A closed or invalid result set counts as NULL in each column.
bool SqlCipherResultSet::columnIndexIsNull(int column) const
{
    return !mStatement || sqlite3_column_type(mStatement, column) == SQLITE_NULL;
}

QString SqlCipherResultSet::stringForColumnIndex(int column) const
{
    // The type is asked before the text is fetched, because SQLite leaves the reported type
    // undefined after a conversion.
    if (columnIndexIsNull(column))
        return QString();
    // Text first, then its byte count: sqlite3_column_bytes then measures the UTF-8 form just
    // produced. The pointer belongs to SQLite and is valid only until the next step or finalise,
    // hence the copy into a QString.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(mStatement, column));
    const int bytes = sqlite3_column_bytes(mStatement, column);
    QString value = QString::fromUtf8(text, bytes);
    // A value that is present must not come back as a null QString, since callers take null to
    // mean NULL.
    if (value.isNull())
        value = QStringLiteral("");
    return value;
}

qint64 SqlCipherResultSet::longLongIntForColumnIndex(int column) const
{
    return mStatement ? sqlite3_column_int64(mStatement, column) : 0;
}

// SQLite keeps only the low 32 bits of a larger integer; read wide columns with
// longLongIntForColumnIndex. NULL reads as 0.
int SqlCipherResultSet::intForColumnIndex(int column) const
{
    return mStatement ? sqlite3_column_int(mStatement, column) : 0;
}

bool SqlCipherResultSet::boolForColumnIndex(int column) const
{
    return intForColumnIndex(column) != 0;
}

double SqlCipherResultSet::doubleForColumnIndex(int column) const
{
    return mStatement ? sqlite3_column_double(mStatement, column) : 0.0;
}

// ------------------------------------------------------------------ database

SqlCipherDatabase::SqlCipherDatabase(const QString &path) : mPath(path) {}

SqlCipherDatabase::~SqlCipherDatabase()
{
    close();
}

QByteArray SqlCipherDatabase::defaultKey()
{
    return HCLocalizedString(QStringLiteral("DriveDatabaseKey")).toUtf8();
}

bool SqlCipherDatabase::openFile()
{
    // Reopening drops the old connection along with its cached statements, which could not be used
    // on the new one.
    close();
    sqlite3 *db = nullptr;
    const QByteArray native = QFile::encodeName(mPath);
    // NOMUTEX leaves out SQLite's own lock on the connection, so callers must keep it to one
    // thread at a time. CREATE makes a missing file instead of failing.
    const int rc = sqlite3_open_v2(native.constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        if (mLogsErrors)
            StorageTrace::appInterface(
                QStringLiteral("DB Error open %1 code %2")
                    .arg(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)))
                    .arg(rc),
                true);
        // SQLite usually hands out a handle even when the open fails, and it has to be closed;
        // closing a null one does nothing.
        sqlite3_close_v2(db);
        return false;
    }
    // A statement that meets another connection's lock retries for up to 5000 ms before it fails
    // as busy.
    sqlite3_busy_timeout(db, 5000);
    mDb = db;
    return true;
}

bool SqlCipherDatabase::open()
{
    return openWithKey(defaultKey());
}

bool SqlCipherDatabase::openWithKey(const QByteArray &key)
{
    if (!openFile())
        return false;
    // The key has to be set before the first statement touches the file. Setting it does not check
    // it: a wrong key shows only when a page is read, which is what goodConnection does.
    if (!key.isEmpty() && sqlite3_key(mDb, key.constData(), int(key.size())) != SQLITE_OK)
        StorageTrace::appInterface(QStringLiteral("DB Error setting the database key code %1")
                                       .arg(lastErrorCode()),
                                   true);
    return true;
}

bool SqlCipherDatabase::openWithOutKey()
{
    return openFile();
}

// Cached statements are finalised first. A result set still alive does not break this:
// sqlite3_close_v2 defers the real close until its statement is finalised too.
void SqlCipherDatabase::close()
{
    for (sqlite3_stmt *statement : std::as_const(mStatementCache))
        sqlite3_finalize(statement);
    mStatementCache.clear();
    if (mDb) {
        sqlite3_close_v2(mDb);
        mDb = nullptr;
    }
}

bool SqlCipherDatabase::goodConnection()
{
    if (!mDb)
        return false;
    // Reading the schema forces SQLite to decrypt and parse the file, so a wrong key or a damaged
    // header fails here.
    SqlCipherResultSet rows = executeQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table'"));
    if (!rows.isValid())
        return false;
    while (rows.next()) {
    }
    // The loop ends alike on the last row and on an error; the connection's code separates the
    // two.
    return sqlite3_errcode(mDb) == SQLITE_OK || sqlite3_errcode(mDb) == SQLITE_DONE;
}

// Picks the SQLite storage class from the QVariant's type; index counts from 1. An invalid
// QVariant binds NULL, but one that holds a null QString is not itself null in Qt 6 and binds as
// empty text.
static bool bindArgument(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(statement, index) == SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, index, value.toBool() ? 1 : 0) == SQLITE_OK;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return sqlite3_bind_int64(statement, index, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble()) == SQLITE_OK;
    case QMetaType::QByteArray: {
        const QByteArray data = value.toByteArray();
        // TRANSIENT makes SQLite copy the bytes at once, because the local array is gone before
        // the statement is stepped.
        return sqlite3_bind_blob(statement, index, data.constData(), int(data.size()),
                                 SQLITE_TRANSIENT)
            == SQLITE_OK;
    }
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(statement, index, text.constData(), int(text.size()),
                                 SQLITE_TRANSIENT)
            == SQLITE_OK;
    }
    }
}

// Returns a statement with its values bound, owned by the caller, or null after finalising it.
// Only failures reported by SQLite are traced; a wrong number of arguments is refused silently.
sqlite3_stmt *SqlCipherDatabase::prepare(const QString &sql, const QVariantList &arguments)
{
    if (!mDb)
        return nullptr;
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(mDb, text.constData(), int(text.size()), &statement, nullptr)
        != SQLITE_OK) {
        noteFailure(sql);
        sqlite3_finalize(statement);
        return nullptr;
    }
    if (sqlite3_bind_parameter_count(statement) != arguments.size()) {
        // A statement whose placeholders and values disagree is a programming
        // error; refuse it rather than run it with NULLs.
        sqlite3_finalize(statement);
        return nullptr;
    }
    for (int i = 0; i < arguments.size(); ++i) {
        // QVariantList counts from 0 and SQLite parameters from 1, so arguments.at(0) goes to
        // parameter 1.
        if (!bindArgument(statement, i + 1, arguments.at(i))) {
            noteFailure(sql);
            sqlite3_finalize(statement);
            return nullptr;
        }
    }
    return statement;
}

void SqlCipherDatabase::noteFailure(const QString &sql)
{
    if (mLogsErrors && mDb)
        StorageTrace::appInterface(QStringLiteral("DB Error %1 code %2 in %3")
                                       .arg(lastErrorMessage())
                                       .arg(lastErrorCode())
                                       .arg(sql),
                                   true);
}

// The SQL text is the cache key, so values belong in the arguments: text built around values would
// add a new statement for each value until close().
bool SqlCipherDatabase::executeUpdate(const QString &sql, const QVariantList &arguments)
{
    // Writers repeat a few statements many times: keep them prepared.
    sqlite3_stmt *statement = mStatementCache.value(sql, nullptr);
    if (statement) {
        // SQLite refuses to bind to a statement that has been stepped and not reset; clearing then
        // drops the values of the previous call.
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (sqlite3_bind_parameter_count(statement) != arguments.size())
            return false;
        for (int i = 0; i < arguments.size(); ++i) {
            if (!bindArgument(statement, i + 1, arguments.at(i))) {
                noteFailure(sql);
                return false;
            }
        }
    } else {
        statement = prepare(sql, arguments);
        if (!statement)
            return false;
        mStatementCache.insert(sql, statement);
    }
    // Rows are discarded, which lets statements that return some, such as the export SELECT in
    // removeKey, run to completion.
    int rc = sqlite3_step(statement);
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(statement);
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        noteFailure(sql);
    // Reset now so that the statement holds no lock between calls; the
    // error code stays readable through the connection.
    sqlite3_reset(statement);
    return ok;
}

SqlCipherResultSet SqlCipherDatabase::executeQuery(const QString &sql, const QVariantList &arguments)
{
    return SqlCipherResultSet(prepare(sql, arguments));
}

// Narrows the 64-bit result to int: 4294967296 would come back as 0. Use longForQuery where values
// may pass 2147483647.
int SqlCipherDatabase::intForQuery(const QString &sql, const QVariantList &arguments)
{
    return int(longForQuery(sql, arguments));
}

qint64 SqlCipherDatabase::longForQuery(const QString &sql, const QVariantList &arguments)
{
    SqlCipherResultSet rows = executeQuery(sql, arguments);
    return rows.next() ? rows.longLongIntForColumnIndex(0) : 0;
}

double SqlCipherDatabase::doubleForQuery(const QString &sql, const QVariantList &arguments)
{
    SqlCipherResultSet rows = executeQuery(sql, arguments);
    return rows.next() ? rows.doubleForColumnIndex(0) : 0.0;
}

QString SqlCipherDatabase::stringForQuery(const QString &sql, const QVariantList &arguments)
{
    SqlCipherResultSet rows = executeQuery(sql, arguments);
    return rows.next() ? rows.stringForColumnIndex(0) : QString();
}

// EXCLUSIVE takes the write lock at the start, so waiting for other writers happens here and not
// halfway through the work. SQLite does not nest transactions; a second begin fails.
bool SqlCipherDatabase::beginTransaction()
{
    return executeUpdate(QStringLiteral("BEGIN EXCLUSIVE TRANSACTION"));
}

bool SqlCipherDatabase::commit()
{
    return executeUpdate(QStringLiteral("COMMIT TRANSACTION"));
}

bool SqlCipherDatabase::rollback()
{
    return executeUpdate(QStringLiteral("ROLLBACK TRANSACTION"));
}

bool SqlCipherDatabase::inTransaction() const
{
    // SQLite turns autocommit off for the length of an explicit transaction, so 0 means that one
    // is open.
    return mDb && sqlite3_get_autocommit(mDb) == 0;
}

bool SqlCipherDatabase::tableExists(const QString &table)
{
    return findTable(table).value_or(false);
}

std::optional<bool> SqlCipherDatabase::findTable(const QString &table)
{
    SqlCipherResultSet rows = executeQuery(
        QStringLiteral("select count(*) from sqlite_master where type='table' and lower(name)=lower(?)"), {table});
    // count(*) gives one row even for no match, so a missing row means that the query itself
    // failed. A table named Files is found as files: the count is 1 and the result true.
    if (!rows.next())
        return std::nullopt;
    return rows.longLongIntForColumnIndex(0) > 0;
}

int SqlCipherDatabase::columnCountOfTable(const QString &table)
{
    SqlCipherResultSet rows = executeQuery(QStringLiteral("PRAGMA table_info(") + table + u')');
    int count = 0;
    while (rows.next())
        ++count;
    return count;
}

std::optional<bool> SqlCipherDatabase::enableWriteAheadLogging()
{
    const QString mode = stringForQuery(QStringLiteral("PRAGMA journal_mode = WAL;"));
    if (mode.isNull())
        return std::nullopt;
    return mode.compare(u"wal", Qt::CaseInsensitive) == 0;
}

// SQLite refuses VACUUM inside an open transaction.
bool SqlCipherDatabase::vacuum()
{
    return executeUpdate(QStringLiteral("VACUUM"));
}

bool SqlCipherDatabase::removeKey()
{
    if (!mDb)
        return false;
    const QString plainPath = mPath + QStringLiteral(".plain");
    // A leftover copy would make the NewOnly open below fail.
    QFile::remove(plainPath);
    {
        // Keep the plain copy private until it replaces the file.
        QFile placeholder(plainPath);
        if (!placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        placeholder.setPermissions(QFileInfo(mPath).permissions());
    }
    // The export runs only when the attach succeeded; the detach after it runs either way and its
    // result is ignored.
    const bool exported
        = executeUpdate(QStringLiteral("ATTACH DATABASE ? AS plaintext KEY ''"), {plainPath})
        && executeUpdate(QStringLiteral("SELECT sqlcipher_export('plaintext')"));
    executeUpdate(QStringLiteral("DETACH DATABASE plaintext"));
    if (!exported) {
        QFile::remove(plainPath);
        return false;
    }
    // The connection must let go of the keyed file before it is replaced. If the rename then
    // fails, the keyed file stays in place and this object stays closed.
    close();
    if (::rename(QFile::encodeName(plainPath).constData(), QFile::encodeName(mPath).constData())
        != 0) {
        QFile::remove(plainPath);
        return false;
    }
    // Journal files of the keyed file would not match the plain one.
    QFile::remove(mPath + QStringLiteral("-wal"));
    QFile::remove(mPath + QStringLiteral("-shm"));
    return openWithOutKey();
}

QString SqlCipherDatabase::lastErrorMessage() const
{
    return mDb ? QString::fromUtf8(sqlite3_errmsg(mDb)) : QStringLiteral("database not open");
}

int SqlCipherDatabase::lastErrorCode() const
{
    return mDb ? sqlite3_errcode(mDb) : SQLITE_MISUSE;
}
