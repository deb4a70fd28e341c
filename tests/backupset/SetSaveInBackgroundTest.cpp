#include "EventLoopWait.h"
#include "FakeSession.h"
#include "TestEnvironment.h"

#include "backupset/FileSystemController.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "platform/PropertyList.h"
#include "platform/StartupVolume.h"
#include "session/AccountFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QString file(int number) { return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number); }

QStringList array(int number)
{
    QStringList out;
    for (const QVariant &v : platform::PropertyList::readArray(file(number)))
        out << v.toString();
    return out;
}

struct RecordingOwner : BackupSetOwner {
    QStringList calls;
    // What the set file held when the owner heard of the save.
    qsizetype savedEntries = -1;
    BackupSetOwnerKind ownerKind() const override { return BackupSetOwnerKind::OnlineBackupView; }
    void BackupSetSavedAtPath(const QString &path) override
    {
        calls << QStringLiteral("saved ") + path;
        savedEntries = platform::PropertyList::readArray(path).size();
    }
    void resetFDAControls() override { calls << QStringLiteral("fda"); }
};

class SetSaveInBackground : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::StartupVolume::setName(QStringLiteral("Disk"));
        HCUtility::setUserTypeWithDedupState(false);
        for (int number : {20, 21, 57, 80, 121})
            QDir().mkpath(QFileInfo(file(number)).path());
        tree.setOwner(&owner);
        tree.setMUserName(QStringLiteral("alice"));
        tree.setRetryDelayMs(0);
        tree.setSession(&session);
    }
    void TearDown() override { platform::StartupVolume::setName(QString()); }

    // Paths under a folder that does not exist: their sizes stay "--".
    QStringList choose(int count)
    {
        SavedPathSet set;
        QStringList real;
        for (int i = 0; i < count; ++i) {
            const QString path = env.root() + QStringLiteral("/gone/item %1").arg(i, 6, 10, QLatin1Char('0'));
            real.append(path);
            set.insert(platform::StartupVolume::treePath(path));
        }
        tree.mController().setMBackupSet(set);
        real.sort();
        return real;
    }

    TestEnvironment env;
    FakeSession session;
    RecordingOwner owner;
    FileSystemController tree;
};

TEST_F(SetSaveInBackground, ALargeSetIsWrittenWhileTheMainThreadAnswers)
{
    const QStringList chosen = choose(100000);
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(0);

    tree.saveDataToDiskInBackground();
    const int ticksAtReturn = ticks;
    // The tables read the new set before it is on disk.
    EXPECT_EQ(session.files().readSet(file(20)), std::optional<QStringList>(chosen));

    // A hundred thousand paths on a busy machine: the bound is generous.
    ASSERT_TRUE(waitForCondition([&] { return !owner.calls.isEmpty(); }, 4 * kEventWaitMs));
    EXPECT_GT(ticks, ticksAtReturn) << "the main thread waited for the write";
    // The owner hears of the save once the set and its size list are on disk.
    EXPECT_EQ(owner.calls, QStringList({QStringLiteral("saved ") + file(20)}));
    EXPECT_EQ(owner.savedEntries, chosen.size());
    EXPECT_EQ(array(20), chosen);
    EXPECT_EQ(platform::PropertyList::readDictionary(file(80)).size(), chosen.size());
}

TEST_F(SetSaveInBackground, TheLastSaveWinsAndAFlushLeavesItOnDisk)
{
    choose(30000);
    tree.saveDataToDiskInBackground();
    const QStringList last = choose(3);
    tree.saveDataToDiskInBackground();
    // What the shell does before it ends.
    ASSERT_TRUE(session.files().flush(kEventWaitMs));
    EXPECT_EQ(array(20), last);
    EXPECT_EQ(platform::PropertyList::readDictionary(file(80)).keys(), last);
    EXPECT_TRUE(owner.calls.endsWith(QStringLiteral("saved ") + file(20)));
}

TEST_F(SetSaveInBackground, AFailedSetWriteIsReportedOnTheMainThread)
{
    choose(2);
    ASSERT_TRUE(platform::PropertyList::write(file(20), AccountFiles::setContent({QStringLiteral("/old")})));
    // A folder where the set file's temporary should go: the write fails.
    ASSERT_TRUE(QFile::remove(file(20)));
    ASSERT_TRUE(QDir().mkpath(file(20)));
    tree.saveDataToDiskInBackground();
    ASSERT_TRUE(waitForCondition([&] { return !session.clicks.messages().isEmpty(); }));
    EXPECT_TRUE(session.clicks.messages().constFirst().contains(file(20)));
    EXPECT_TRUE(owner.calls.isEmpty());
    EXPECT_TRUE(QFileInfo(file(20)).isDir());
}

} // namespace
