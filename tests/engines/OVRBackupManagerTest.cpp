// The legacy-account engine's working folder, control files, throttle and
// pause, source lists and tunnel setting.

#include "engines/OVRBackupManager.h"
#include "engines/OVRBackupRestoreHandlerProtocol.h"

#include "ServiceTestFiles.h"
#include "FileInspection.h"
#include "TestEnvironment.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using FileInspection::modeOf;
using FileInspection::readText;

// Keeps only the throttle reports, with the value as text so that a number and a string compare
// alike. The other callbacks do nothing, and both session paths are empty.
struct ThrottleOwner : OVRBackupRestoreHandlerProtocol {
    QList<QPair<QString, QString>> told;
    void operationDidStart(OVRBackupManager *) override {}
    void bandwidthThrottleValueDidChanged(const QVariant &value, const QString &key) override
    {
        told.append({value.toString(), key});
    }
    void operationDidReceiveData(const QVariantMap &, OVRBackupManager *) override {}
    void backupsetSizeCalculationDidFinishSuccessfully() override {}
    void operationDidFinishFileListGeneration(qint64) override {}
    void operationStartedRetrying(int) override {}
    void operationDidFinishSuccessfully(OVRBackupManager *) override {}
    void operationDidFailWithError(const QString &, OVRBackupManager *) override {}
    void operationDidFailWithOverQuota(const QString &) override {}
    void operationDidCancel(OVRBackupManager *) override {}
    QString mBackupSessionFilePath() const override { return QString(); }
    QString mRestoreSessionFilePath() const override { return QString(); }
};

class OVRBackupManagerTest : public ::testing::Test {
protected:
    // The user is shared by the whole process and its name is the key under which the tests store
    // preferences, so it is set before each test and emptied afterwards.
    void SetUp() override
    {
        User::sharedUser()->setUserName("Alice");
        manager.setApplicationSupportFolder(env.root() + "/AS");
        manager.setDelegate(&owner);
        ServiceTestFiles::prepareTraceFolder();
    }
    void TearDown() override { User::sharedUser()->setUserName(QString()); }

    // The manager reads its preferences from this configured path, so the tests have to write them
    // there and not to a path of their own.
    QString preferencesPath() const
    {
        return TextFormat::standardizedPath(HCLocalizedString("DeamonPreferencePath"));
    }
    // Returns the path so that a list can be written within the call that uses it.
    QString writeList(const QString &name, const QString &text)
    {
        const QString path = env.root() + "/" + name;
        platform::AtomicFile::write(path, text.toUtf8());
        return path;
    }

    TestEnvironment env;
    // Declared before the manager, which is given a pointer to it, so that it is destroyed later.
    ThrottleOwner owner;
    OVRBackupManager manager;
};

} // namespace

TEST_F(OVRBackupManagerTest, TheWorkingFolderHasNoTrailingSlashAndFixedErrorLogs)
{
    // This call makes the folder and its control files and also tells the delegate the throttle,
    // so the paths and the report can be checked only after it.
    manager.createTempFilePaths();
    const QString W = env.root() + "/AS/Operation/Backup";
    const EngineControlFiles &files = manager.controlFiles();
    EXPECT_EQ(files.folder, W);
    EXPECT_EQ(files.errorA, W + "/ErrorA");
    EXPECT_EQ(files.errorB, W + "/ErrorB");
    // Engine 1 uses the files ending in A, engine 2 those ending in B.
    EXPECT_EQ(files.sourceFile(2), W + "/SourceB");
    EXPECT_EQ(files.listStem, W + "/File");
    EXPECT_EQ(modeOf(W), 0700);
    // The cancel file holds "0" when made, "1" once an operation starts and "3" after a stop. The
    // utility is given its path with --chk-cancel.
    EXPECT_EQ(readText(W + "/intCancel"), "0");
    EXPECT_EQ(readText(W + "/HCThrottle"), "100");
    EXPECT_EQ(owner.told, (QList<QPair<QString, QString>>{{"100", "BandwidthThrottleKey"}}));
    manager.startRSyncOperation();
    EXPECT_EQ(readText(W + "/intCancel"), "1");
    manager.stopRSyncOperation();
    EXPECT_EQ(readText(W + "/intCancel"), "3");

    // Only the explicit delete removes the folder.
    manager.removeTempFilePaths();
    EXPECT_TRUE(QFileInfo::exists(W + "/intCancel"));
    manager.deleteTempFilePaths();
    EXPECT_FALSE(QFileInfo::exists(W));

    OVRBackupManager restore;
    restore.setApplicationSupportFolder(env.root() + "/AS");
    // Set before the paths are made, since it decides between the folders Backup and Restore.
    restore.setRestore(true);
    restore.createTempFilePaths();
    EXPECT_EQ(restore.controlFiles().folder, env.root() + "/AS/Operation/Restore");
    // A restore is not throttled.
    EXPECT_FALSE(QFileInfo::exists(env.root() + "/AS/Operation/Restore/HCThrottle"));
}

TEST_F(OVRBackupManagerTest, APauseWritesMinusOneAndTheResumeTheRememberedValue)
{
    // Written first, because createTempFilePaths() takes the throttle from it.
    ASSERT_TRUE(platform::PropertyList::write(
        preferencesPath(), QVariantMap{{"Alice", QVariantMap{{"BandwidthThrottleKey", 50}}}}));
    manager.createTempFilePaths();
    EXPECT_EQ(manager.bandWidthThrottleValue(), "50");
    manager.pause(true);
    EXPECT_EQ(manager.bandWidthThrottleValue(), "-1");
    // A settings change while paused does not end the pause.
    ASSERT_TRUE(platform::PropertyList::write(
        preferencesPath(), QVariantMap{{"Alice", QVariantMap{{"BandwidthThrottleKey", 1}}}}));
    // The new value 1 is not taken up while paused, and the second pause must not replace the
    // remembered 50 with -1.
    manager.setBandwidthThrottle();
    manager.pause(true);
    EXPECT_EQ(manager.bandWidthThrottleValue(), "-1");
    manager.pause(false);
    EXPECT_EQ(manager.bandWidthThrottleValue(), "50");
    // Only a fresh read after the resume brings in the 1 from the settings.
    manager.setBandwidthThrottle();
    EXPECT_EQ(manager.bandWidthThrottleValue(), "1");
}

TEST_F(OVRBackupManagerTest, SourceListsOfBackupsAndOfRestoresOnBothAccountKinds)
{
    manager.createTempFilePaths();
    const EngineControlFiles &files = manager.controlFiles();
    manager.setSourceFileContents(writeList("File_0", "/a/x\n/b/y"), 1);
    EXPECT_EQ(readText(files.sourceA), "/a/x\n/b/y");

    // The first line names the folder, the rest are names inside it. With false the folder is
    // returned and the names are written as they stand; with true each name is joined to the
    // folder, as in /Docs/x.txt, and "/" is returned.
    const QString list = writeList("File_1", "/Docs\nx.txt\ny.txt");
    EXPECT_EQ(manager.setRestoreSourceFileContents(list, 2, false), "/Docs");
    EXPECT_EQ(readText(files.sourceB), "x.txt\ny.txt");
    EXPECT_EQ(manager.setRestoreSourceFileContents(list, 1, true), "/");
    EXPECT_EQ(readText(files.sourceA), "/Docs/x.txt\n/Docs/y.txt");

    // A missing list leaves the source file and names no folder.
    EXPECT_EQ(manager.setRestoreSourceFileContents(env.root() + "/none", 1, false), "");
    EXPECT_EQ(readText(files.sourceA), "/Docs/x.txt\n/Docs/y.txt");
}

TEST_F(OVRBackupManagerTest, TheTunnelSettingIsReadAsGiven)
{
    const QList<QPair<std::optional<QVariant>, bool>> cases = {
        {std::nullopt, true},
        {QVariant(true), true},
        {QVariant(false), false},
        {QVariant(QStringLiteral("NO")), false},
    };
    for (const auto &c : cases) {
        QVariantMap preferences{{"Alice", QVariantMap{}}};
        // No value means that the key is absent, which counts as true. The key sits beside the
        // user's own map, not in it, and each pass writes the whole file, so nothing is left from
        // the case before.
        if (c.first)
            preferences.insert("SKeyL", *c.first);
        ASSERT_TRUE(platform::PropertyList::write(preferencesPath(), preferences));
        EXPECT_EQ(OVRBackupManager::shouldEnableSSL(), c.second) << (c.first ? c.first->toString().toStdString() : "");
        // Read only: the file keeps what it held.
        EXPECT_EQ(platform::PropertyList::readDictionary(preferencesPath()), preferences);
    }
}

TEST_F(OVRBackupManagerTest, CommandLinesComeFromTheRunsSettingsAndTheAccount)
{
    User::sharedUser()->setZarnServerIP("srv.example");
    ASSERT_TRUE(platform::PropertyList::write(
        preferencesPath(), QVariantMap{{"Alice", QVariantMap{{"BandwidthThrottleKey", 50}}}}));
    manager.setExecutorPath("/E");
    manager.setDestinationPath("/MyMac");
    manager.createTempFilePaths();
    const QString W = env.root() + "/AS/Operation/Backup";
    // Engine 2 gives ErrorB and SourceB. The throttle of 50 becomes 32765 * 50 / 100 = 16382.5,
    // written as 16383. The tunnel is reached at localhost, so the account's server does not
    // appear.
    const QStringList backup = manager.commandLineFor(2, false).arguments();
    EXPECT_EQ(backup, (QStringList{"/E", "--compress", "-v", "-t", "--inplace", "--bwlimit=16383", "--relative",
                                   "--timeout=900", "--port=43720", "--errlog-from=" + W + "/ErrorB", "--progress",
                                   "--block-size=30720", "--files-from=" + W + "/SourceB",
                                   "--chk-cancel=" + W + "/intCancel", "/", "Alice@localhost::halcove/MyMac"}));
    // The pause value never reaches a command line built after the resume.
    manager.pause(true);
    manager.pause(false);
    // With -1 still in force this would read --bwlimit=-327.
    EXPECT_TRUE(manager.commandLineFor(1, true).arguments().contains("--bwlimit=16383"));

    OVRBackupManager restore;
    restore.setApplicationSupportFolder(env.root() + "/AS");
    restore.setRestore(true);
    restore.setSSL(false);
    restore.setExecutorPath("/E");
    restore.setBackupSourceFolder("/Users/alice/Restored");
    restore.createTempFilePaths();
    // Belongs to engine 1 and becomes the remote source; the backup source folder set above is the
    // local target.
    restore.setParentFolder(1, "/Docs");
    const QStringList arguments = restore.commandLineFor(1, false).arguments();
    EXPECT_EQ(arguments.mid(arguments.size() - 2),
              (QStringList{"Alice@srv.example::halcove/Docs/", "/Users/alice/Restored"}));
    EXPECT_TRUE(arguments.contains("--port=65368"));

    // An empty computer folder stands for the module's root.
    manager.setDestinationPath(QString());
    EXPECT_EQ(manager.commandLineFor(1, false).arguments().last(), "Alice@localhost::halcove/");
}

TEST_F(OVRBackupManagerTest, ThePasswordGoesOnlyToTheUtilitysEnvironment)
{
    User::sharedUser()->setPassword("s3cret pass");
    // A variable already set outside would make the later check of this process's own environment
    // meaningless.
    ASSERT_FALSE(qEnvironmentVariableIsSet("RSYNC_PASSWORD"));
    const QProcessEnvironment environment = OVRBackupManager::engineEnvironment();
    EXPECT_EQ(environment.value("RSYNC_PASSWORD"), "s3cret pass");
    EXPECT_EQ(environment.value("SHELL"), "/bin/sh");
    EXPECT_EQ(environment.value("HOME"), qEnvironmentVariable("HOME"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("RSYNC_PASSWORD"));
    // The shared user outlives the test, and TearDown() empties only the name.
    User::sharedUser()->setPassword(QString());
}
