#pragma once

#include "storage/sqlcipher/SqlCipherDatabase.h"

#include <QMutex>
#include <QWaitCondition>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// How a queue or pool opens its connections.
enum class SqlCipherKeying { DefaultKey, NoKey };

// A serial queue over one connection: each block runs alone, in the order
// the callers reach the queue, on the caller's thread.
class SqlCipherDatabaseQueue {
public:
    SqlCipherDatabaseQueue(const QString &path, SqlCipherKeying keying);

    // False when the file does not open; the block is then not run.
    bool inDatabase(const std::function<void(SqlCipherDatabase &db)> &block);
    // Runs the block inside a transaction; it rolls back when the block sets
    // rollback, else commits. False when the file or the transaction fails.
    bool inTransaction(const std::function<void(SqlCipherDatabase &db, bool *rollback)> &block);
    void close();

private:
    bool openLocked();

    QMutex mLock;
    SqlCipherDatabase mDatabase;
    SqlCipherKeying mKeying;
};

// A pool of connections to one file for readers on several threads: a block
// takes an idle connection or opens a new one, up to the limit, and waits
// otherwise.
class SqlCipherDatabasePool {
public:
    SqlCipherDatabasePool(const QString &path, SqlCipherKeying keying, int maximumConnections = 4);
    ~SqlCipherDatabasePool();

    bool inDatabase(const std::function<void(SqlCipherDatabase &db)> &block);
    int openConnectionCount() const;

private:
    std::unique_ptr<SqlCipherDatabase> take();
    void giveBack(std::unique_ptr<SqlCipherDatabase> db);

    QString mPath;
    SqlCipherKeying mKeying;
    int mMaximum;
    mutable QMutex mLock;
    QWaitCondition mIdle;
    std::vector<std::unique_ptr<SqlCipherDatabase>> mIdleConnections;
    int mOpen = 0;
};
