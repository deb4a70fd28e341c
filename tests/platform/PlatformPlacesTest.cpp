/*
 * Checks where the program puts its temporary files and finds its volumes, and how work gets from
 * another thread to the main one. The temporary folder tests move TMPDIR to a directory of their
 * own, so the folder the process remembers from an earlier test is of no use to the next. The
 * mount root is an override that has to be cleared again, and the thread test needs a running
 * event loop on the main thread.
 */
#include "platform/MainThread.h"
#include "platform/MountRoot.h"
#include "platform/PrivateTempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Uses lstat so that a symbolic link is reported as a link and not as the folder it leads to. If
// the path is missing, the zeroed struct gives 0, which is not a directory.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode;
}

// Points the temporary folder at a fresh directory for one test.
class PrivateTempDirTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mOldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(mDir.path()));
    }
    void TearDown() override { qputenv("TMPDIR", mOldTmp); }

    // The name the folder had when it was predictable.
    QString predictableFolder() const { return mDir.filePath(QStringLiteral("orvane-%1").arg(::getuid())); }
    // Checks the name, the mode and the type of the folder. The mask 07777 also covers the setuid,
    // setgid and sticky bits, so the mode has to be exactly 0700.
    void expectPrivateFolderUnderTmp(const QString &folder) const
    {
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_TRUE(folder.startsWith(mDir.path() + QStringLiteral("/orvane-"))) << folder.toStdString();
        EXPECT_EQ(modeOf(folder) & 07777, 0700u);
        EXPECT_TRUE(S_ISDIR(modeOf(folder)));
    }

    QTemporaryDir mDir;
    QByteArray mOldTmp;
};

} // namespace

TEST_F(PrivateTempDirTest, IsCreatedClosedToOthersAndKeptForTheProcess)
{
    const QString folder = platform::PrivateTempDir::path();
    expectPrivateFolderUnderTmp(folder);
    EXPECT_NE(folder, predictableFolder());
    // A second call must return the same folder, since callers build paths from it at different
    // times.
    EXPECT_EQ(platform::PrivateTempDir::path(), folder);

    // Removed behind our back: a new one is made, never a missing path.
    QDir(folder).removeRecursively();
    const QString again = platform::PrivateTempDir::path();
    expectPrivateFolderUnderTmp(again);
}

TEST_F(PrivateTempDirTest, ANameTakenByAnotherUserDoesNotStopIt)
{
    // Another local user can make any fixed name first; a link to a folder
    // of theirs, or a folder they own.
    QDir().mkpath(mDir.filePath(QStringLiteral("theirs")));
    ASSERT_TRUE(QFile::link(mDir.filePath(QStringLiteral("theirs")), predictableFolder()));
    // Only root may give a folder to another user. Without root the link still takes the name, but
    // its target belongs to the user running the test.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(mDir.filePath(QStringLiteral("theirs"))).constData(), 65534, 65534), 0);
    }
    const QString folder = platform::PrivateTempDir::path();
    expectPrivateFolderUnderTmp(folder);
    // Compares the resolved paths, so a result that reached the other folder through the link
    // would be found too.
    EXPECT_NE(QFileInfo(folder).canonicalFilePath(), QFileInfo(mDir.filePath(QStringLiteral("theirs"))).canonicalFilePath());
    EXPECT_TRUE(QDir(mDir.filePath(QStringLiteral("theirs"))).isEmpty());
}

TEST_F(PrivateTempDirTest, UniqueFilesDoNotCollide)
{
    // The same template is used twice; the X's are replaced, and the ".txt" after them is part of
    // the template.
    const QString first = platform::PrivateTempDir::createUniqueFile(QStringLiteral("args-XXXXXX.txt"));
    const QString second = platform::PrivateTempDir::createUniqueFile(QStringLiteral("args-XXXXXX.txt"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.startsWith(platform::PrivateTempDir::path() + QLatin1Char('/')));
    EXPECT_EQ(modeOf(first) & 0777, 0600u);
}

TEST(MountRoot, OverrideAndVolumeNames)
{
    platform::MountRoot::setOverride(QStringLiteral("/tmp/mnt/"));
    // The slash at the end of the override is dropped, so that joining a volume name gives one
    // slash and not two.
    EXPECT_EQ(platform::MountRoot::path(), QStringLiteral("/tmp/mnt"));
    EXPECT_EQ(platform::MountRoot::volumePath(QStringLiteral("My Drive")), QStringLiteral("/tmp/mnt/My Drive"));
    EXPECT_EQ(platform::MountRoot::volumeName(QStringLiteral("/tmp/mnt/My Drive/")), QStringLiteral("My Drive"));
    platform::MountRoot::setOverride(QString());
    EXPECT_FALSE(platform::MountRoot::path().isEmpty());
}

TEST(MainThread, WorkFromAWorkerRunsOnTheMainThread)
{
    QThread *mainThread = QThread::currentThread();
    QThread *ranOn = nullptr;
    bool waited = false;
    QThread *worker = QThread::create([&] {
        platform::MainThread::runAndWait([&] { waited = platform::MainThread::isCurrent(); });
        platform::MainThread::run([&] { ranOn = QThread::currentThread(); });
    });
    // The loop runs on the main thread while the worker is blocked in runAndWait; without it that
    // call could not be served and the worker would not finish.
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // Runs work that run() queued and that the loop had not reached when it quit.
    QCoreApplication::processEvents();
    // The finished signal comes shortly before the thread has really ended, and deleting a QThread
    // that still runs aborts the program.
    worker->wait();
    delete worker;
    EXPECT_TRUE(waited);
    EXPECT_EQ(ranOn, mainThread);
}
