// The SQLCipher functions the databases call. The program does not link the
// library: these forward to it, opened on the first call, so that a start
// which opens no database does not load it (nor the crypto library it
// needs). Without the library every call fails as SQLite fails a call it
// cannot serve, and the error texts say why.

#include "platform/LazyLibrary.h"

#include <QByteArray>

#include <sqlite3.h>

namespace {

// A function-local static is built once, on the first call from whichever thread comes first, and
// shared by all forwarders below.
platform::LazyLibrary &sqlCipher()
{
    static platform::LazyLibrary library(ORVANE_SQLCIPHER_SONAME);
    return library;
}

// The library's problem as an error text that lives as long as the process.
const char *unavailable()
{
    // Kept in a static because callers receive a bare pointer; the data of a local array would be
    // gone on return.
    static const QByteArray text = sqlCipher().problem().toUtf8();
    return text.constData();
}

} // namespace

extern "C" {

// Each forwarder passes its own address, the same name as a string, the result to give when the
// library cannot serve the call, and then the arguments unchanged. Name and address have to agree.
// An SQLite function newly used by the databases needs a forwarder here as well, because the
// program does not link the library.
int sqlite3_open_v2(const char *filename, sqlite3 **database, int flags, const char *vfs)
{
    // Cleared first so that a failed load leaves a null handle. SqlCipherDatabase::openFile then
    // takes its text from sqlite3_errstr instead of reading an unset pointer.
    if (database)
        *database = nullptr;
    return sqlCipher().call<&sqlite3_open_v2>("sqlite3_open_v2", SQLITE_CANTOPEN, filename, database, flags, vfs);
}

// A result other than SQLITE_OK makes openWithKey trace the failure, though the file stays open.
int sqlite3_key(sqlite3 *database, const void *key, int length)
{
    return sqlCipher().call<&sqlite3_key>("sqlite3_key", SQLITE_MISUSE, database, key, length);
}

int sqlite3_close_v2(sqlite3 *database)
{
    return sqlCipher().call<&sqlite3_close_v2>("sqlite3_close_v2", SQLITE_MISUSE, database);
}

int sqlite3_busy_timeout(sqlite3 *database, int milliseconds)
{
    return sqlCipher().call<&sqlite3_busy_timeout>("sqlite3_busy_timeout", SQLITE_MISUSE, database, milliseconds);
}

int sqlite3_get_autocommit(sqlite3 *database)
{
    // 1 means autocommit is on, so SqlCipherDatabase::inTransaction answers false without the
    // library.
    return sqlCipher().call<&sqlite3_get_autocommit>("sqlite3_get_autocommit", 1, database);
}

int sqlite3_errcode(sqlite3 *database)
{
    return sqlCipher().call<&sqlite3_errcode>("sqlite3_errcode", SQLITE_CANTOPEN, database);
}

const char *sqlite3_errmsg(sqlite3 *database)
{
    // The fallback text stands in for SQLite's own message, so the trace names the loading
    // problem.
    return sqlCipher().call<&sqlite3_errmsg>("sqlite3_errmsg", unavailable(), database);
}

const char *sqlite3_errstr(int code)
{
    return sqlCipher().call<&sqlite3_errstr>("sqlite3_errstr", unavailable(), code);
}

int sqlite3_prepare_v2(sqlite3 *database, const char *sql, int length, sqlite3_stmt **statement, const char **tail)
{
    // SqlCipherDatabase::prepare finalises whatever is in this pointer after a failure, so it must
    // be null and not unset.
    if (statement)
        *statement = nullptr;
    return sqlCipher().call<&sqlite3_prepare_v2>("sqlite3_prepare_v2", SQLITE_MISUSE, database, sql, length,
                                                 statement, tail);
}

// The fallback is neither SQLITE_ROW nor SQLITE_DONE: a result set ends at once and executeUpdate
// reports failure.
int sqlite3_step(sqlite3_stmt *statement)
{
    return sqlCipher().call<&sqlite3_step>("sqlite3_step", SQLITE_MISUSE, statement);
}

int sqlite3_reset(sqlite3_stmt *statement)
{
    return sqlCipher().call<&sqlite3_reset>("sqlite3_reset", SQLITE_MISUSE, statement);
}

int sqlite3_clear_bindings(sqlite3_stmt *statement)
{
    return sqlCipher().call<&sqlite3_clear_bindings>("sqlite3_clear_bindings", SQLITE_MISUSE, statement);
}

// SQLITE_OK matches what SQLite returns for finalising a null statement, the only kind there is
// when nothing could be prepared.
int sqlite3_finalize(sqlite3_stmt *statement)
{
    return sqlCipher().call<&sqlite3_finalize>("sqlite3_finalize", SQLITE_OK, statement);
}

// 0 is also SQLite's answer for a statement without placeholders.
int sqlite3_bind_parameter_count(sqlite3_stmt *statement)
{
    return sqlCipher().call<&sqlite3_bind_parameter_count>("sqlite3_bind_parameter_count", 0, statement);
}

// The bind forwarders fall back to SQLITE_MISUSE, which bindArgument turns into false, so the
// statement is not run with values left out.
int sqlite3_bind_null(sqlite3_stmt *statement, int index)
{
    return sqlCipher().call<&sqlite3_bind_null>("sqlite3_bind_null", SQLITE_MISUSE, statement, index);
}

int sqlite3_bind_int(sqlite3_stmt *statement, int index, int value)
{
    return sqlCipher().call<&sqlite3_bind_int>("sqlite3_bind_int", SQLITE_MISUSE, statement, index, value);
}

int sqlite3_bind_int64(sqlite3_stmt *statement, int index, sqlite3_int64 value)
{
    return sqlCipher().call<&sqlite3_bind_int64>("sqlite3_bind_int64", SQLITE_MISUSE, statement, index, value);
}

int sqlite3_bind_double(sqlite3_stmt *statement, int index, double value)
{
    return sqlCipher().call<&sqlite3_bind_double>("sqlite3_bind_double", SQLITE_MISUSE, statement, index, value);
}

// The destructor argument may be a marker such as SQLITE_TRANSIENT and not a real function, so it
// is handed on untouched and never called here.
int sqlite3_bind_text(sqlite3_stmt *statement, int index, const char *text, int length, void (*destructor)(void *))
{
    return sqlCipher().call<&sqlite3_bind_text>("sqlite3_bind_text", SQLITE_MISUSE, statement, index, text, length,
                                                destructor);
}

int sqlite3_bind_blob(sqlite3_stmt *statement, int index, const void *bytes, int length, void (*destructor)(void *))
{
    return sqlCipher().call<&sqlite3_bind_blob>("sqlite3_bind_blob", SQLITE_MISUSE, statement, index, bytes, length,
                                                destructor);
}

int sqlite3_column_count(sqlite3_stmt *statement)
{
    return sqlCipher().call<&sqlite3_column_count>("sqlite3_column_count", 0, statement);
}

// A null name becomes a null QString in columnName.
const char *sqlite3_column_name(sqlite3_stmt *statement, int column)
{
    return sqlCipher().call<&sqlite3_column_name>("sqlite3_column_name", nullptr, statement, column);
}

// SQLITE_NULL makes columnIndexIsNull true, so stringForColumnIndex returns before it asks for
// text or bytes.
int sqlite3_column_type(sqlite3_stmt *statement, int column)
{
    return sqlCipher().call<&sqlite3_column_type>("sqlite3_column_type", SQLITE_NULL, statement, column);
}

// The numeric readers fall back to zero, the same value SQLite gives for a NULL column.
int sqlite3_column_int(sqlite3_stmt *statement, int column)
{
    return sqlCipher().call<&sqlite3_column_int>("sqlite3_column_int", 0, statement, column);
}

sqlite3_int64 sqlite3_column_int64(sqlite3_stmt *statement, int column)
{
    return sqlCipher().call<&sqlite3_column_int64>("sqlite3_column_int64", 0, statement, column);
}

double sqlite3_column_double(sqlite3_stmt *statement, int column)
{
    return sqlCipher().call<&sqlite3_column_double>("sqlite3_column_double", 0.0, statement, column);
}

const unsigned char *sqlite3_column_text(sqlite3_stmt *statement, int column)
{
    return sqlCipher().call<&sqlite3_column_text>("sqlite3_column_text", nullptr, statement, column);
}

// 0 agrees with the null pointer that sqlite3_column_text falls back to, so the pair describes no
// text at all.
int sqlite3_column_bytes(sqlite3_stmt *statement, int column)
{
    return sqlCipher().call<&sqlite3_column_bytes>("sqlite3_column_bytes", 0, statement, column);
}

} // extern "C"
