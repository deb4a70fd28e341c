/*
 * Helpers for tests that look at database files from outside, and that put unusable files where a
 * database is expected. The query helpers use a database object that lives for one call, opened
 * keyed or plain, while the file helpers read bytes, kind and mode from the file system.
 * sampleDatabase yields the bytes of a sound database, unusableDatabases turns such bytes into
 * damaged or wrong-kind files, and expectEachLeftUntouched compares each file before and after an
 * attempt to open it. TraceCapture stands apart: it diverts StorageTrace lines into a list while
 * it lives.
 */
#pragma once

#include "storage/sqlcipher/SqlCipherDatabase.h"
#include "storage/sqlcipher/StorageTrace.h"

#include <QCoreApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <functional>

#include <gtest/gtest.h>
#include <random>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace dbtest {

// All rows of a query, each column as text ("NULL" for NULL).
inline QList<QStringList> rows(const QString &path, const QString &sql, bool keyed = false,
                               const QVariantList &arguments = {})
{
    SqlCipherDatabase db(path);
    // A failed open gives the same empty list as a query that finds nothing, so only a non-empty
    // result proves that the open worked.
    if (!(keyed ? db.open() : db.openWithOutKey()))
        return {};
    QList<QStringList> result;
    SqlCipherResultSet set = db.executeQuery(sql, arguments);
    while (set.next()) {
        QStringList row;
        for (int i = 0; i < set.columnCount(); ++i)
            row << (set.columnIndexIsNull(i) ? QStringLiteral("NULL") : set.stringForColumnIndex(i));
        result << row;
    }
    return result;
}

// Goes through rows(), so a failed open gives an empty list here too.
inline QStringList column(const QString &path, const QString &sql, bool keyed = false,
                          const QVariantList &arguments = {})
{
    QStringList values;
    for (const QStringList &row : rows(path, sql, keyed, arguments))
        values << row.value(0);
    return values;
}

// The && keeps the statement from running when the open failed, so false covers both kinds of
// failure.
inline bool execute(const QString &path, const QString &sql, bool keyed = false,
                    const QVariantList &arguments = {})
{
    SqlCipherDatabase db(path);
    return (keyed ? db.open() : db.openWithOutKey()) && db.executeUpdate(sql, arguments);
}

inline mode_t modeOf(const QString &path)
{
    // Zeroed because the result of stat is not checked below: a missing path then reads as mode 0.
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits:
    // 0100600 becomes 0600.
    return info.st_mode & 07777;
}

// Gives fewer bytes when the file is shorter, and none when it cannot be opened.
inline QByteArray head(const QString &path, int bytes = 15)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(bytes);
}

// A missing path, a folder and a pipe all give false. stat does not open the file, so a pipe
// cannot block here.
inline bool isRegularFile(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// An empty file and one that cannot be opened look alike here. Opening a named pipe for reading
// would wait for a writer, so check isRegularFile first.
inline QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held; a short write counts as failure.
inline bool writeContents(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A database of a few pages: keyed with the given key, or plain.
inline QByteArray sampleDatabase(const QString &path, const QByteArray &key)
{
    {
        // The inner block ends this object's life before the file is read back and removed.
        SqlCipherDatabase db(path);
        if (!(key.isEmpty() ? db.openWithOutKey() : db.openWithKey(key)) || !db.executeUpdate(QStringLiteral("CREATE TABLE t(a)")))
            return {};
        // 200 rows of 100 characters are about 20,000 bytes of text, enough to fill several pages.
        // One transaction spares a commit for each row.
        db.beginTransaction();
        for (int i = 0; i < 200; ++i)
            db.executeUpdate(QStringLiteral("INSERT INTO t VALUES(?)"), {QString(100, QChar(u'a' + i % 26))});
        db.commit();
    }
    const QByteArray bytes = contents(path);
    QFile::remove(path);
    return bytes;
}

// What can lie where a database is expected and is none of the kind asked
// (keyed with the drive key, or plain): each case makes its file at the path.
struct UnusableDatabase {
    const char *name;
    std::function<bool(const QString &path)> make;
};

// The damaged cases start from a sound sample of the kind asked, so the damage alone makes them
// unusable. The cases appended last are sound databases of the wrong kind.
inline QList<UnusableDatabase> unusableDatabases(bool keyed)
{
    const QByteArray ownKey = keyed ? SqlCipherDatabase::defaultKey() : QByteArray();
    // Builds the sample beside the target, so the target path receives nothing but the final
    // bytes.
    auto sample = [](const QString &path, const QByteArray &key) {
        return sampleDatabase(path + QStringLiteral(".sample"), key);
    };
    // The returned maker runs after this function has ended, so it holds copies of the key and of
    // sample; references would dangle.
    auto copyOf = [=](const QByteArray &key) {
        return [=](const QString &path) {
            const QByteArray bytes = sample(path, key);
            return !bytes.isEmpty() && writeContents(path, bytes);
        };
    };
    QList<UnusableDatabase> cases{
        {"random bytes",
         [](const QString &path) {
             // The fixed seed gives the same bytes on each run, so a failure can be repeated.
             std::mt19937 generator(7);
             QByteArray bytes(8192, Qt::Uninitialized);
             for (char &byte : bytes)
                 byte = char(generator());
             return writeContents(path, bytes);
         }},
        {"cut to half its size",
         [=](const QString &path) {
             const QByteArray good = sample(path, ownKey);
             return !good.isEmpty() && writeContents(path, good.left(good.size() / 2));
         }},
        {"cut inside its first page",
         [=](const QString &path) {
             const QByteArray good = sample(path, ownKey);
             return !good.isEmpty() && writeContents(path, good.left(600));
         }},
        {"one bit of its first page flipped",
         [=](const QString &path) {
             QByteArray bad = sample(path, ownKey);
             // A failed sample is an empty array; the check also keeps the index below in range.
             if (bad.size() < 100)
                 return false;
             bad[19] = char(bad.at(19) ^ 0x80);
             return writeContents(path, bad);
         }},
        {"a folder", [](const QString &path) { return QDir().mkpath(path); }},
        {"a named pipe", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
    };
    if (keyed) {
        cases.append({"plain", copyOf(QByteArray())});
        cases.append({"keyed with another key", copyOf("another key")});
    } else {
        cases.append({"keyed", copyOf(SqlCipherDatabase::defaultKey())});
    }
    return cases;
}

// Makes each unusable database as "<folder>/case<n><suffix>", lets tryOpen
// work on it (given "case<n>" and the case's name) and checks that it is
// left as it was: the same kind of file, bytes and mode.
inline void expectEachLeftUntouched(const QString &folder, bool keyed, const QString &suffix,
                                    const std::function<void(const QString &name, const char *what)> &tryOpen)
{
    QDir().mkpath(folder);
    const QList<UnusableDatabase> cases = unusableDatabases(keyed);
    for (int i = 0; i < cases.size(); ++i) {
        const char *what = cases.at(i).name;
        const QString name = QStringLiteral("case%1").arg(i);
        const QString path = folder + u'/' + name + suffix;
        // A failed ASSERT returns from this function, so the cases after it do not run.
        ASSERT_TRUE(cases.at(i).make(path)) << what;
        // The state is taken between make and tryOpen. A folder or pipe has no bytes to compare,
        // and reading the pipe would block.
        const bool regular = isRegularFile(path);
        const QByteArray before = regular ? contents(path) : QByteArray();
        const mode_t mode = modeOf(path);
        tryOpen(name, what);
        // Also catches a folder or pipe that was replaced by a regular file.
        EXPECT_EQ(isRegularFile(path), regular) << what;
        if (regular) {
            EXPECT_EQ(contents(path), before) << what;
        }
        EXPECT_EQ(modeOf(path), mode) << what;
    }
}

// Collects trace lines for the life of the object.
class TraceCapture {
public:
    // The sink holds this object's address. It takes the lock because a line may arrive on another
    // thread while a test reads lines().
    TraceCapture()
    {
        mPrevious = StorageTrace::setSink([this](const QString &text, bool) {
            QMutexLocker locker(&mLock);
            mLines << text;
        });
    }
    // Runs before the members are destroyed, so the sink is gone before the lock and list it uses.
    // Captures can nest if they end in reverse order.
    ~TraceCapture() { StorageTrace::setSink(mPrevious); }
    QStringList lines() const
    {
        QMutexLocker locker(&mLock);
        return mLines;
    }

private:
    mutable QMutex mLock;
    QStringList mLines;
    StorageTrace::Sink mPrevious;
};

} // namespace dbtest
