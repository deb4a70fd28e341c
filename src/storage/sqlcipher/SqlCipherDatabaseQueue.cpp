/*
 * Shares one database file between threads in two ways. The queue holds a single connection behind
 * a mutex, opens it on first use and runs each block under the lock; the pool lends each block a
 * connection of its own and makes callers wait once the limit is lent out.
 */
#include "storage/sqlcipher/SqlCipherDatabaseQueue.h"

SqlCipherDatabaseQueue::SqlCipherDatabaseQueue(const QString &path, SqlCipherKeying keying)
    : mDatabase(path), mKeying(keying)
{
}

bool SqlCipherDatabaseQueue::openLocked()
{
    if (mDatabase.isOpen())
        return true;
    return mKeying == SqlCipherKeying::NoKey ? mDatabase.openWithOutKey() : mDatabase.open();
}

// The lock is held while the block runs and is not recursive, so a block that calls its own queue
// deadlocks. True means that the block ran, not that its statements succeeded.
bool SqlCipherDatabaseQueue::inDatabase(const std::function<void(SqlCipherDatabase &)> &block)
{
    QMutexLocker locker(&mLock);
    if (!openLocked())
        return false;
    block(mDatabase);
    return true;
}

bool SqlCipherDatabaseQueue::inTransaction(
    const std::function<void(SqlCipherDatabase &, bool *)> &block)
{
    QMutexLocker locker(&mLock);
    if (!openLocked() || !mDatabase.beginTransaction())
        return false;
    bool rollback = false;
    block(mDatabase, &rollback);
    // A requested rollback returns false even when it succeeds.
    return rollback ? (mDatabase.rollback(), false) : mDatabase.commit();
}

// Waits for a running block; the next one reopens the file.
void SqlCipherDatabaseQueue::close()
{
    QMutexLocker locker(&mLock);
    mDatabase.close();
}

// At least 1, since a limit of 0 would leave take() waiting forever.
SqlCipherDatabasePool::SqlCipherDatabasePool(const QString &path, SqlCipherKeying keying,
                                             int maximumConnections)
    : mPath(path), mKeying(keying), mMaximum(qMax(1, maximumConnections))
{
}

SqlCipherDatabasePool::~SqlCipherDatabasePool() = default;

std::unique_ptr<SqlCipherDatabase> SqlCipherDatabasePool::take()
{
    QMutexLocker locker(&mLock);
    // Rechecked after each wake, as another caller may have taken the connection. With a limit of
    // 4 and all 4 lent, a fifth caller waits.
    while (mIdleConnections.empty() && mOpen >= mMaximum)
        mIdle.wait(&mLock);
    if (!mIdleConnections.empty()) {
        auto db = std::move(mIdleConnections.back());
        mIdleConnections.pop_back();
        return db;
    }
    auto db = std::make_unique<SqlCipherDatabase>(mPath);
    const bool opened = mKeying == SqlCipherKeying::NoKey ? db->openWithOutKey() : db->open();
    if (!opened)
        return nullptr;
    // Counted only after a successful open, so a failure uses up no place.
    ++mOpen;
    return db;
}

void SqlCipherDatabasePool::giveBack(std::unique_ptr<SqlCipherDatabase> db)
{
    QMutexLocker locker(&mLock);
    mIdleConnections.push_back(std::move(db));
    mIdle.wakeOne();
}

bool SqlCipherDatabasePool::inDatabase(const std::function<void(SqlCipherDatabase &)> &block)
{
    std::unique_ptr<SqlCipherDatabase> db = take();
    if (!db)
        return false;
    block(*db);
    giveBack(std::move(db));
    return true;
}

// Counts idle and lent connections together.
int SqlCipherDatabasePool::openConnectionCount() const
{
    QMutexLocker locker(&mLock);
    return mOpen;
}
