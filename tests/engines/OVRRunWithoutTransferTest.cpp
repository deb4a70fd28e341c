// Runs of the legacy-account engine that end before any transfer: nothing
// selected, everything excluded, nothing to restore, a stop while listing.
// Each ends with exactly one outcome and starts no utility.

#include "engines/OVRBackupManager.h"

#include "EventLoopWait.h"
#include "RecordingLegacyOwner.h"
#include "ServiceTestFiles.h"
#include "TestAccount.h"
#include "TestEnvironment.h"

#include "foundation/config/ExclusionStore.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Fixture for runs that end without a transfer. One engine and one recording owner serve a whole
// test, so several runs within a test share their state.
class OVRRunWithoutTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount(TestAccount::Standard);
        ServiceTestFiles::prepareTraceFolder();
        // No tunnel in these runs.
        ASSERT_TRUE(platform::PropertyList::write(TextFormat::standardizedPath(HCLocalizedString("DeamonPreferencePath")),
                                                  QVariantMap{{"SKeyL", false}}));
        source = env.root() + "/src";
        // The source folder starts out empty; the "empty folder" case depends on that.
        ASSERT_TRUE(QDir().mkpath(source));
        // A program that must never run: any start would fail the run.
        engine.setExecutorPath(env.root() + "/no-utility");
        engine.setApplicationSupportFolder(env.root() + "/AS");
        engine.setDelegate(&owner);
        ZarnTiming timing;
        timing.msPerSecond = 5;
        engine.setTiming(timing);
    }

    // Waits for the run's end and checks that it ended once. An ASSERT here leaves this helper but
    // not the calling test, so after a timeout the caller still goes on to its own checks.
    void waitForEnd()
    {
        // Waiting for the outcome and for the listing to stop keeps the checks below from looking
        // at an engine that is still listing. The wait accepts more than one outcome, so a doubled
        // one shows up as a count of 2 further down rather than as a timeout.
        ASSERT_TRUE(waitForCondition([&] { return owner.outcomes() > 0 && !engine.isListing(); }))
            << owner.story().toStdString();
        // Anything late would come now.
        QCoreApplication::processEvents();
        EXPECT_EQ(owner.outcomes(), 1) << owner.story().toStdString();
        EXPECT_FALSE(engine.engineOne()->isRunning());
        EXPECT_FALSE(engine.engineTwo()->isRunning());
    }

    // Members are destroyed in reverse order, so the engine goes before the owner it was given a
    // pointer to, and both go before the environment.
    TestEnvironment env;
    RecordingLegacyOwner owner;
    OVRBackupManager engine;
    QString source;
};

} // namespace

// The order of the cases matters: "empty folder" needs the source folder still empty, and the "all
// excluded" case puts two files into it.
TEST_F(OVRRunWithoutTransferTest, BackupsThatHaveNothingToSend)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        QStringList selection;
        QString outcome;
        QString message;
    };
    const QString excludedText = "Unable to get the filelist due to following reasons:\n1. Empty or excluded folder(s) "
                                 "selected for Backup.\n2. Intermittent internet connection.";
    // Selecting nothing counts as success, while selecting a folder that yields no files is a
    // failure with the file-list text.
    const QList<Case> cases = {
        {"empty selection", [] {}, {}, "operationDidFinishSuccessfully", ""},
        {"empty folder", [] {}, {source}, "operationDidFailWithError", excludedText},
        {"all excluded",
         [&] {
             for (const char *name : {"a", "b"}) {
                 QFile file(source + "/" + name);
                 ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             }
             // The exclusion names the source folder itself, not the files "a" and "b", so a
             // folder with content still gives nothing to list.
             ASSERT_TRUE(ExclusionStore::write(
                 {{"Alice", QVariantMap{{"User specified Exclusion", QVariantMap{{source, true}}}}}}));
         },
         {source},
         "operationDidFailWithError",
         excludedText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the previous case's outcome would satisfy the wait at once and be counted
        // together with the new one.
        owner.clear();
        c.arrange();
        engine.setForOB(true);
        engine.setFileFolderSetForOperation(QVariantList(c.selection.begin(), c.selection.end()));
        engine.createTempFilePaths();
        engine.startBackup();
        waitForEnd();
        EXPECT_EQ(owner.outcomeNames(), QStringList{c.outcome}) << owner.story().toStdString();
        EXPECT_EQ(owner.failureMessage(), c.outcome == "operationDidFailWithError" ? c.message : QString());
        EXPECT_EQ(engine.listsWritten(), 0);
        EXPECT_TRUE(owner.allOnMainThread());
    }
    // Read after the loop, so it reflects the last case, the one with the exclusion.
    EXPECT_TRUE(engine.isExcludedFromBackupSet());
}

// Unlike a backup, which succeeds with an empty selection, a restore of nothing fails, and with
// its own wording of the message.
TEST_F(OVRRunWithoutTransferTest, ARestoreOfNothingCannotGetItsList)
{
    engine.setRestore(true);
    engine.createTempFilePaths();
    engine.setForOB(false);
    engine.setFileFolderSetForOperation({});
    engine.startRestore();
    waitForEnd();
    EXPECT_EQ(owner.failureMessage(), "Unable to get the filelist due to following reasons:\n1. Empty folder(s) "
                                      "selected for restore.\n2. Intermittent internet connection.");
}

TEST_F(OVRRunWithoutTransferTest, AStopBeforeAnyEngineRunsEndsTheRunOnce)
{
    // A start that waits (here for the resume) is not an engine that runs:
    // the stop ends the run itself, and the waiting start never happens.
    engine.createTempFilePaths();
    // Pausing before the start holds the run at the point where its list is written but no engine
    // has been launched.
    engine.pause(true);
    engine.setForOB(false);
    QFile file(source + "/a");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    engine.setFileFolderSetForOperation({source + "/a"});
    engine.startBackup();
    // Reaching one written list with the listing over makes the stop hit a waiting start, not a
    // listing in progress.
    ASSERT_TRUE(waitForCondition([&] { return engine.listsWritten() == 1 && !engine.isListing(); }));
    EXPECT_EQ(owner.outcomes(), 0) << owner.story().toStdString();
    // The stop has to come before the pause is lifted; the other way round the waiting start could
    // go ahead.
    engine.CancelBackupProcess();
    engine.pause(false);
    waitForEnd();
    EXPECT_EQ(owner.outcomeNames(), QStringList{"operationDidCancel"});
    EXPECT_EQ(QFile(engine.controlFiles().cancelFile).exists(), true);
}
