#include "platform/MainThread.h"
#include "platform/MountRoot.h"
#include "platform/PrivateTempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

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

    QString expectedFolder() const { return mDir.filePath(QStringLiteral("orvane-%1").arg(::getuid())); }

    QTemporaryDir mDir;
    QByteArray mOldTmp;
};

} // namespace

TEST_F(PrivateTempDirTest, IsCreatedClosedToOthers)
{
    const QString folder = platform::PrivateTempDir::path();
    EXPECT_EQ(folder, expectedFolder());
    EXPECT_EQ(modeOf(folder) & 0777, 0700u);
}

TEST_F(PrivateTempDirTest, AnOpenFolderIsClosedAndALinkIsRefused)
{
    QDir().mkpath(expectedFolder());
    ::chmod(QFile::encodeName(expectedFolder()).constData(), 0777);
    EXPECT_EQ(platform::PrivateTempDir::path(), expectedFolder());
    EXPECT_EQ(modeOf(expectedFolder()) & 0777, 0700u);

    QDir(expectedFolder()).removeRecursively();
    QDir().mkpath(mDir.filePath(QStringLiteral("elsewhere")));
    ASSERT_TRUE(QFile::link(mDir.filePath(QStringLiteral("elsewhere")), expectedFolder()));
    EXPECT_TRUE(platform::PrivateTempDir::path().isEmpty());
}

TEST_F(PrivateTempDirTest, UniqueFilesDoNotCollide)
{
    const QString first = platform::PrivateTempDir::createUniqueFile(QStringLiteral("args-XXXXXX.txt"));
    const QString second = platform::PrivateTempDir::createUniqueFile(QStringLiteral("args-XXXXXX.txt"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.startsWith(expectedFolder() + QLatin1Char('/')));
    EXPECT_EQ(modeOf(first) & 0777, 0600u);
}

TEST(MountRoot, OverrideAndVolumeNames)
{
    platform::MountRoot::setOverride(QStringLiteral("/tmp/mnt/"));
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
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    QCoreApplication::processEvents();
    worker->wait();
    delete worker;
    EXPECT_TRUE(waited);
    EXPECT_EQ(ranOn, mainThread);
}
