#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

class SqlCipherDatabase;

// The rows of one query. Movable, not copyable; finalises its statement when
// closed or destroyed. A result set that failed to prepare is not valid and
// has no rows.
class SqlCipherResultSet {
public:
    SqlCipherResultSet() = default;
    ~SqlCipherResultSet();
    SqlCipherResultSet(SqlCipherResultSet &&other) noexcept;
    SqlCipherResultSet &operator=(SqlCipherResultSet &&other) noexcept;
    SqlCipherResultSet(const SqlCipherResultSet &) = delete;
    SqlCipherResultSet &operator=(const SqlCipherResultSet &) = delete;

    bool isValid() const { return mStatement != nullptr; }
    // Steps to the next row; false at the end or on an error.
    bool next();
    void close();

    int columnCount() const;
    QString columnName(int column) const;
    bool columnIndexIsNull(int column) const;
    // A null text for NULL.
    QString stringForColumnIndex(int column) const;
    qint64 longLongIntForColumnIndex(int column) const;
    int intForColumnIndex(int column) const;
    bool boolForColumnIndex(int column) const;
    double doubleForColumnIndex(int column) const;

private:
    friend class SqlCipherDatabase;
    explicit SqlCipherResultSet(sqlite3_stmt *statement) : mStatement(statement) {}

    sqlite3_stmt *mStatement = nullptr;
};

// One connection to an SQLite file through SQLCipher. Statements are constant
// text; every value travels as a bound argument. Not thread-safe: a
// connection is used by one thread at a time (see SqlCipherDatabaseQueue).
class SqlCipherDatabase {
public:
    explicit SqlCipherDatabase(const QString &path);
    ~SqlCipherDatabase();
    SqlCipherDatabase(const SqlCipherDatabase &) = delete;
    SqlCipherDatabase &operator=(const SqlCipherDatabase &) = delete;

    // The key of drive databases, from the configuration.
    static QByteArray defaultKey();

    QString databasePath() const { return mPath; }

    // Opens and keys the file with the default key. A key that cannot be set
    // is traced and the file stays open.
    bool open();
    bool openWithKey(const QByteArray &key);
    bool openWithOutKey();
    bool isOpen() const { return mDb != nullptr; }
    void close();
    // The file is open and readable with the key it was opened with.
    bool goodConnection();

    bool executeUpdate(const QString &sql, const QVariantList &arguments = {});
    SqlCipherResultSet executeQuery(const QString &sql, const QVariantList &arguments = {});
    int intForQuery(const QString &sql, const QVariantList &arguments = {});
    qint64 longForQuery(const QString &sql, const QVariantList &arguments = {});
    double doubleForQuery(const QString &sql, const QVariantList &arguments = {});
    // Null when the query gives no row or NULL.
    QString stringForQuery(const QString &sql, const QVariantList &arguments = {});

    bool beginTransaction();
    bool commit();
    bool rollback();
    bool inTransaction() const;

    // False too when the schema cannot be read; see findTable.
    bool tableExists(const QString &table);
    // Whether the table exists; nothing when the schema cannot be read.
    std::optional<bool> findTable(const QString &table);
    // Number of columns of a table; 0 when it does not exist.
    int columnCountOfTable(const QString &table);

    // Switches the file to write-ahead logging: true when it is on, false
    // when the mode stayed (a file system that cannot hold the shared-memory
    // index), nothing when the statement failed (the file is unreadable).
    std::optional<bool> enableWriteAheadLogging();
    bool vacuum();

    // Turns a keyed file into a plain one: its content goes into a plain copy
    // beside it, which then replaces the file. The connection is reopened on
    // the plain file. SQLCipher cannot rekey to an empty key in place.
    bool removeKey();

    QString lastErrorMessage() const;
    int lastErrorCode() const;
    // Traces every failed statement.
    void setLogsErrors(bool logsErrors) { mLogsErrors = logsErrors; }

    sqlite3 *handle() const { return mDb; }

private:
    bool openFile();
    sqlite3_stmt *prepare(const QString &sql, const QVariantList &arguments);
    void noteFailure(const QString &sql);

    QString mPath;
    sqlite3 *mDb = nullptr;
    bool mLogsErrors = false;
    QHash<QString, sqlite3_stmt *> mStatementCache;
};
