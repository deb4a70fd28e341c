/*
 * Checks how AccountFiles saves sets of paths in the background: the main thread stays free, the
 * newest save wins, and a failure leaves the old files in place. saveLater() queues the files and
 * answers through a callback, while readSet() already gives the set last asked for. Tests either
 * turn the event loop until the callback has run or call flush(), and then compare with what the
 * property list on disk holds.
 */
#include "EventLoopWait.h"
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"

#include "platform/PropertyList.h"
#include "session/AccountFiles.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Every path has spaces and an ampersand, which must survive being written and read back. The stem
// fills %1 first, then the number fills both places of %2: stem "big" and 3 give
// "/Users/alice/big/folder 3/file & more 3.txt".
QStringList manyPaths(int count, const QString &stem)
{
    QStringList paths;
    paths.reserve(count);
    for (int i = 0; i < count; ++i)
        paths.append(QStringLiteral("/Users/alice/%1/folder %2/file & more %2.txt").arg(stem).arg(i));
    return paths;
}

QStringList onDisk(const QString &path)
{
    QStringList paths;
    for (const QVariant &entry : platform::PropertyList::readArray(path))
        paths.append(entry.toString());
    return paths;
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SetSavesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServiceTestFiles::prepareTraceFolder();
        ASSERT_TRUE(QDir().mkpath(folder()));
    }

    QString folder() const { return env.root() + QStringLiteral("/account"); }
    QString setFile() const { return folder() + QStringLiteral("/set.plist"); }

    void save(const QStringList &paths, std::function<void(bool, const QString &)> done = {})
    {
        // The set file's path serves both as the key of the save and as the first file to write.
        files.saveLater(setFile(), {{setFile(), AccountFiles::setContent(paths)}}, &context, std::move(done));
    }

    // The last member is destroyed first, so saves still pending in files end while the context
    // and the environment exist.
    TestEnvironment env;
    QObject context;
    AccountFiles files{[this](int number) { return folder() + QStringLiteral("/file") + QString::number(number); }};
};

TEST_F(SetSavesTest, LargeSaveLeavesTheMainThreadAnswering)
{
    const QStringList paths = manyPaths(100000, QStringLiteral("big"));
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    // An interval of 0 fires on each turn of the event loop, so the count shows whether the loop
    // turned during the save.
    tick.start(0);

    // Here -1 means not answered yet; 0 would mean that the answer came before the loop had turned
    // once.
    int ticksWhenSaved = -1;
    bool written = false;
    save(paths, [&](bool ok, const QString &) {
        written = ok;
        ticksWhenSaved = ticks;
    });
    // A reader sees the new set at once, before it is on disk.
    EXPECT_EQ(files.readSet(setFile()), std::optional<QStringList>(paths));

    ASSERT_TRUE(waitForCondition([&] { return ticksWhenSaved >= 0; }));
    EXPECT_TRUE(written);
    EXPECT_GT(ticksWhenSaved, 0) << "the main thread waited for the write";
    EXPECT_EQ(onDisk(setFile()), paths);
    EXPECT_FALSE(files.hasPendingSaves());
}

TEST_F(SetSavesTest, TheLastOfSeveralSavesWinsAndQueuedOlderOnesAreDropped)
{
    // The first save is held on the worker until the other two are queued.
    QSemaphore started;
    QSemaphore proceed;
    // The hook runs on the worker as a save starts. It first tells the test that it got there,
    // then holds the save until a permit is released.
    files.setSaveStartHook([&] {
        started.release();
        proceed.acquire();
    });
    // Runs also when an assertion leaves the test early; otherwise the worker would stay blocked
    // in the hook. Declared after the semaphores, it is done before they are destroyed.
    const auto unhook = qScopeGuard([&] {
        proceed.release(3);
        files.setSaveStartHook({});
    });
    QList<int> answered;
    save(manyPaths(50000, QStringLiteral("first")), [&](bool, const QString &) { answered.append(1); });
    // By now the first save has left the queue and is held in the hook, so only the second can be
    // replaced by the third.
    ASSERT_TRUE(started.tryAcquire(1, kEventWaitMs));
    save({QStringLiteral("/second")}, [&](bool, const QString &) { answered.append(2); });
    save({QStringLiteral("/third")}, [&](bool ok, const QString &) { answered.append(ok ? 3 : -3); });
    // One permit for each of the three saves is enough however many of them actually start.
    proceed.release(3);

    EXPECT_EQ(files.readSet(setFile()), std::optional<QStringList>(QStringList{QStringLiteral("/third")}));
    ASSERT_TRUE(waitForCondition([&] { return answered.contains(3) || answered.contains(-3); }));
    EXPECT_EQ(answered.constLast(), 3);
    // The second was still queued when the third came.
    EXPECT_FALSE(answered.contains(2));
    EXPECT_EQ(onDisk(setFile()), QStringList({QStringLiteral("/third")}));
}

TEST_F(SetSavesTest, AWriteNowLandsAfterTheSavesAskedBeforeIt)
{
    save(manyPaths(50000, QStringLiteral("older")));
    // The older save is large and probably still running. Were it to finish after this write, it
    // would put 50000 old paths over the new one.
    ASSERT_TRUE(files.writeSet(setFile(), {QStringLiteral("/now")}));
    ASSERT_TRUE(files.flush(kEventWaitMs));
    EXPECT_EQ(onDisk(setFile()), QStringList({QStringLiteral("/now")}));
}

TEST_F(SetSavesTest, SavesPendingAtFlushOrAtTheEndAreOnDisk)
{
    const QStringList paths = manyPaths(20000, QStringLiteral("flushed"));
    bool answered = false;
    save(paths, [&](bool ok, const QString &) { answered = ok; });
    ASSERT_TRUE(files.flush(kEventWaitMs));
    // Without a turn of the event loop: on disk and answered.
    EXPECT_EQ(onDisk(setFile()), paths);
    // flush() runs the callback itself; no event loop turn lies between the save and this check.
    EXPECT_TRUE(answered);

    const QString other = folder() + QStringLiteral("/other.plist");
    {
        // The destructor at the end of this block has to finish the save. No context and no
        // callback are given, and the data must reach the disk all the same.
        AccountFiles ending;
        ending.saveLater(other, {{other, AccountFiles::setContent(paths)}}, nullptr, {});
    }
    EXPECT_EQ(onDisk(other), paths);
}

TEST_F(SetSavesTest, AFailedWriteIsReportedAndTheOldFileStays)
{
    // The writer's temporary beside a name this long cannot be made.
    const QString path = folder() + QLatin1Char('/') + QString(250, QLatin1Char('s'));
    // The name has 250 characters, within the usual limit of 255 bytes, so this plain write
    // succeeds; a temporary name with more than five characters added does not fit.
    ASSERT_TRUE(platform::PropertyList::write(path, AccountFiles::setContent({QStringLiteral("/old")})));
    const QByteArray before = bytesOf(path);
    const QString sizes = folder() + QStringLiteral("/sizes.plist");

    std::optional<std::pair<bool, QString>> answer;
    // The set file comes first and the sizes second; when the first cannot be written, the second
    // is not attempted, so the two stay in step.
    files.saveLater(path,
                    {{path, AccountFiles::setContent({QStringLiteral("/new")})},
                     {sizes, QVariantMap{{QStringLiteral("/new"), QStringLiteral("1")}}}},
                    &context, [&](bool ok, const QString &failed) { answer.emplace(ok, failed); });

    ASSERT_TRUE(waitForCondition([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->first);
    EXPECT_EQ(answer->second, path);
    EXPECT_EQ(bytesOf(path), before);
    // The files after the set file stay as they were too.
    EXPECT_FALSE(QFile::exists(sizes));
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains(QStringLiteral("Could not write %1").arg(path)));
    // After the failure a reader gets the set on disk again, no longer the "/new" that was asked
    // for.
    EXPECT_EQ(files.readSet(path), std::optional<QStringList>(QStringList{QStringLiteral("/old")}));
}

} // namespace
