#include "RemoteFileCommandsFixture.h"

#include "restore/RestoresetViewController.h"
#include "restore/TrashDeduplicationViewController.h"

#include <QPushButton>

namespace {

QByteArray deletedItem(const char *path)
{
    return QByteArray("<item op=\"deleted\" fname=\"") + path + "\" />\n";
}

} // namespace

// The deduplicated trash's Empty Trash against the utility stand-in, with the
// session record, the day's record and the daemon's log report of the run.
class TrashEmptyTest : public RemoteFileCommandsTest {
protected:
    void SetUp() override
    {
        RemoteFileCommandsTest::SetUp();
        signIn(TestAccount::Dedup, true);
        dedupTrash.setSession(&session);
        dedupTrash.setRemoteView(&view);
        dedupTrash.setRestoresetViewController(&trashPanel);
        dedupTrash.initializers();
        dedupTrash.setMRestoreDeviceId("DEV");
    }
    void writeTrashSet(const QVariantMap &set)
    {
        ASSERT_TRUE(platform::PropertyList::write(appFile(ApplicationFile::RestoresetPathTS), set));
        ASSERT_TRUE(platform::PropertyList::write(appFile(ApplicationFile::RestoreSetSizePathTS), QVariantList{}));
    }
    // Empties the trash with the utility runs given (a success lists the
    // trash again), answering "Yes".
    void emptyTrash(const QList<ZarnStandIn::Run> &runs)
    {
        zarn.script(runs);
        Emissions ended(&dedupTrash, &TrashDeduplicationViewController::emptyTrashEnded);
        session.clicks.script = {"Yes"};
        dedupTrash.performEmptyTrash();
        ASSERT_TRUE(waitForCondition([&] { return ended.count() == 1; }));
        // The trash listed again after a success.
        ASSERT_TRUE(waitForCondition([&] { return dedupTrash.listingsInFlight() == 0; }));
    }
    QStringList reportStatuses()
    {
        QStringList statuses;
        for (const QVariant &report : daemonData("LogReports"))
            statuses << report.toMap().value("operationStatus").toString();
        return statuses;
    }

    RestoresetViewController trashPanel;
};

// An item the utility could not delete: the run ends "Failure" in the
// session log, the day's record and the log report, and the checks stay.
TEST_F(TrashEmptyTest, ItemErrorsEndEmptyTrashAsFailure)
{
    writeTrashSet({{"Docs", false}});
    emptyTrash({ZarnStandIn::Run::printing(
                    {deletedItem("/DEV/a.txt") + "IOERROR [/DEV/Docs/b.txt] Reason: Permission denied\n"}),
                ZarnStandIn::Run::printing({"<item fname=\"Docs\" file_ver=\"2\" size=\"0\" restype=\"D\" "
                                            "mod_time=\"2024/01/15 10:00:00\" />\n"})});
    const QString log = readText(dedupTrash.mDeleteSessionFilePath());
    EXPECT_TRUE(log.contains("Deleted [12-14-2026 10:01:02] File: DEV/a.txt")) << log.toStdString();
    EXPECT_TRUE(log.contains("/DEV/Docs/b.txt")) << log.toStdString();
    EXPECT_FALSE(log.contains("Emptied Trash successfully")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("\nEnd Time: 12-14-2026 10:01:02 \n")) << log.toStdString();
    EXPECT_EQ(reportStatuses(), QStringList{"Failure"});
    const QString records = dayRecords();
    EXPECT_TRUE(records.contains("<status>Failure</status>")) << records.toStdString();
    EXPECT_EQ(platform::PropertyList::read(appFile(ApplicationFile::RestoresetPathTS)).toMap(),
              (QVariantMap{{"Docs", false}}))
        << "what is left keeps its checks";
    EXPECT_TRUE(dedupTrash.mEmptyTrashBtn()->isEnabled());
    EXPECT_EQ(stagedUpload().value("opType"), "Delete");
}

TEST_F(TrashEmptyTest, ASuccessRecordsSuccessWithDashesForItsCounts)
{
    writeTrashSet({{"Docs", false}});
    emptyTrash({ZarnStandIn::Run::printing({deletedItem("/DEV/Docs")}), ZarnStandIn::Run::printing({})});
    const QString log = readText(dedupTrash.mDeleteSessionFilePath());
    EXPECT_TRUE(log.contains("\nEnd Time: 12-14-2026 10:01:02 \nEmptied Trash successfully \n")) << log.toStdString();
    EXPECT_EQ(reportStatuses(), QStringList{"Success"});
    const QString records = dayRecords();
    EXPECT_TRUE(records.contains("<status>Success</status>")) << records.toStdString();
    EXPECT_TRUE(records.contains("<files>-</files>")) << records.toStdString();
    EXPECT_FALSE(QFileInfo::exists(appFile(ApplicationFile::RestoresetPathTS)));
}

// A sign-out cancels the run: the day's record says "Cancelled", and
// neither the upload nor the log report follows.
TEST_F(TrashEmptyTest, ACancelledEmptyTrashRecordsCancelled)
{
    zarn.script({ZarnStandIn::Run::hanging()});
    Emissions ended(&dedupTrash, &TrashDeduplicationViewController::emptyTrashEnded);
    session.clicks.script = {"Yes"};
    dedupTrash.performEmptyTrash();
    ASSERT_TRUE(waitForCondition([&] { return !zarn.received().isEmpty(); }));
    dedupTrash.cancelDelete();
    ASSERT_TRUE(waitForCondition([&] { return ended.count() == 1; }));
    EXPECT_FALSE(dedupTrash.isEmptyTrashInProgress());
    EXPECT_TRUE(dedupTrash.mPutBackBtn()->isEnabled());
    const QString records = dayRecords();
    EXPECT_TRUE(records.contains("<status>Cancelled</status>")) << records.toStdString();
    EXPECT_FALSE(records.contains("<status>Success</status>")) << records.toStdString();
    EXPECT_TRUE(reportStatuses().isEmpty());
    EXPECT_TRUE(stagedUpload().isEmpty());
    EXPECT_TRUE(readText(dedupTrash.mDeleteSessionFilePath()).endsWith("\nEnd Time: 12-14-2026 10:01:02 \n"));
}

TEST_F(TrashEmptyTest, FailuresLogTheirReasonAndAskForTheirSteps)
{
    QStringList asked;
    QObject::connect(&dedupTrash, &TrashDeduplicationViewController::ShowAlertForEncryptionVerificationRequested,
                     &context, [&] { asked << "key"; });
    QObject::connect(&dedupTrash, &TrashDeduplicationViewController::logoutOnMachineAdoptRequested, &context,
                     [&] { asked << "replaced"; });
    QObject::connect(&dedupTrash, &TrashDeduplicationViewController::performLogoutOnComputerDeleteRequested, &context,
                     [&] { asked << "deleted"; });
    struct Case {
        QByteArray error;
        QString logged;
        QStringList steps;
    };
    const QList<Case> cases = {
        {"encryption verification failed", "Reason: encryption verification failed", {"key"}},
        {"failed to get the device information", "Reason: failed to get the device information", {"replaced"}},
        {"device is deleted/removed\n", "Reason: Unable to proceed as device is deleted/removed", {"deleted"}},
        {"unauthorized user", "Reason: Unexpected error", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        asked.clear();
        forgetDaemonMessages();
        // Every case's log has the same name under the fixed clock.
        QFile::remove(dedupTrash.mDeleteSessionFilePath());
        emptyTrash({ZarnStandIn::Run::failing(c.error)});
        const QString log = readText(dedupTrash.mDeleteSessionFilePath());
        EXPECT_TRUE(log.contains("Unable to perform delete operation.\n" + c.logged)) << log.toStdString();
        EXPECT_EQ(asked, c.steps);
        EXPECT_EQ(reportStatuses(), QStringList{"Failure"});
        EXPECT_FALSE(dedupTrash.isEmptyTrashInProgress());
        EXPECT_TRUE(dedupTrash.mEmptyTrashBtn()->isEnabled());
    }
}
