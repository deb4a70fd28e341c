/*
 * Runs the SQLCipher wrapper against real files: opening with and without a key, binding values,
 * and sharing connections through a queue and a pool. Inner blocks limit how long a connection
 * lives, so the file is let go before it is opened another way or its first bytes are read.
 */
#include "DatabaseTestSupport.h"
#include "TestEnvironment.h"

#include "storage/sqlcipher/SqlCipherDatabaseQueue.h"

#include <gtest/gtest.h>

using namespace dbtest;

TEST(SqlCipherDatabase, KeyedFileNeedsTheConfiguredKeyUntilTheKeyIsRemoved)
{
    TestEnvironment env;
    env.setKey(QStringLiteral("DriveDatabaseKey"), QStringLiteral("k3y-for-test"));
    const QString path = env.root() + QStringLiteral("/keyed.db");
    {
        SqlCipherDatabase db(path);
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(db.executeUpdate(QStringLiteral("CREATE TABLE t(a)")));
        // The value reads like SQL; bound to the placeholder it must come back as plain text.
        ASSERT_TRUE(db.executeUpdate(QStringLiteral("INSERT INTO t VALUES(?)"), {QStringLiteral("x'; DROP TABLE t; --")}));
    }
    // An unencrypted SQLite file begins with these 15 characters.
    EXPECT_NE(head(path), QByteArray("SQLite format 3"));
    {
        SqlCipherDatabase plain(path);
        // Opening succeeds even without the right key, since the content has not been read yet;
        // goodConnection is what finds out.
        ASSERT_TRUE(plain.openWithOutKey());
        EXPECT_FALSE(plain.goodConnection());
        SqlCipherDatabase wrongKey(path);
        ASSERT_TRUE(wrongKey.openWithKey("e3a9d06b"));
        EXPECT_FALSE(wrongKey.goodConnection());
    }
    {
        SqlCipherDatabase db(path);
        ASSERT_TRUE(db.open());
        ASSERT_TRUE(db.goodConnection());
        ASSERT_TRUE(db.removeKey());
        EXPECT_EQ(db.stringForQuery(QStringLiteral("SELECT a FROM t")), QStringLiteral("x'; DROP TABLE t; --"));
    }
    EXPECT_EQ(head(path), QByteArray("SQLite format 3"));
    EXPECT_EQ(column(path, QStringLiteral("SELECT a FROM t")), QStringList{QStringLiteral("x'; DROP TABLE t; --")});
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".plain")));
}

TEST(SqlCipherDatabase, RefusesStatementsWhoseValuesDoNotMatchTheirPlaceholders)
{
    TestEnvironment env;
    SqlCipherDatabase db(env.root() + QStringLiteral("/a.db"));
    ASSERT_TRUE(db.openWithOutKey());
    ASSERT_TRUE(db.executeUpdate(QStringLiteral("CREATE TABLE t(a, b)")));
    // One value for two placeholders is refused, while an explicit null QVariant counts as a value
    // and is stored as NULL.
    EXPECT_FALSE(db.executeUpdate(QStringLiteral("INSERT INTO t VALUES(?, ?)"), {1}));
    EXPECT_TRUE(db.executeUpdate(QStringLiteral("INSERT INTO t VALUES(?, ?)"), {1, QVariant()}));
    EXPECT_EQ(db.intForQuery(QStringLiteral("SELECT count(*) FROM t WHERE b IS NULL")), 1);
    EXPECT_FALSE(db.executeUpdate(QStringLiteral("INSERT INTO missing VALUES(1)")));
    EXPECT_TRUE(db.lastErrorMessage().contains(QStringLiteral("no such table")));
}

TEST(SqlCipherDatabase, QueueRollsBackABlockThatAsksForItAndPoolReusesConnections)
{
    TestEnvironment env;
    const QString path = env.root() + QStringLiteral("/q.db");
    SqlCipherDatabaseQueue queue(path, SqlCipherKeying::NoKey);
    ASSERT_TRUE(queue.inDatabase([](SqlCipherDatabase &db) { db.executeUpdate(QStringLiteral("CREATE TABLE t(a)")); }));
    EXPECT_TRUE(queue.inTransaction([](SqlCipherDatabase &db, bool *) {
        db.executeUpdate(QStringLiteral("INSERT INTO t VALUES(1)"));
    }));
    EXPECT_FALSE(queue.inTransaction([](SqlCipherDatabase &db, bool *rollback) {
        db.executeUpdate(QStringLiteral("INSERT INTO t VALUES(2)"));
        *rollback = true;
    }));
    queue.close();
    SqlCipherDatabasePool pool(path, SqlCipherKeying::NoKey, 2);
    int total = 0;
    for (int i = 0; i < 3; ++i)
        pool.inDatabase([&total](SqlCipherDatabase &db) { total += db.intForQuery(QStringLiteral("SELECT sum(a) FROM t")); });
    // Three reads of the sum 1 give 3; had the row with 2 stayed, they would give 9. The reads
    // come one after another, so one connection serves them although two are allowed.
    EXPECT_EQ(total, 3);
    EXPECT_EQ(pool.openConnectionCount(), 1);
}
