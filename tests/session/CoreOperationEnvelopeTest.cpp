/*
 * Compares, byte for byte, the JSON bodies sent to the daemon for core operations with texts
 * written out in a table. Each row holds an operation's numbers, the account state it is sent
 * under and the expected data object. The test sets that shared state, sends the operation once
 * through the client and once as an envelope built for another account, then compares the two
 * received bodies in order. Login details are written and link() is called before the first send.
 * A separate test ties the operation kind numbers to their names.
 */
#include "DaemonClientFixture.h"

#include "daemonlink/CoreOperation.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The user name is set before the path is asked for, so the file lands where the manager looks
// with that name in place. It is the same "alice" the expected bodies carry.
void writeLoginDetails()
{
    OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("alice"));
    const QString path =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LoginDetailsFilePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(platform::PropertyList::write(path, QVariantMap{{"Username", "alice"}}));
}

// One row of the table. The two account flags decide the expected serverType: without
// storageService it is 3 whatever dedup says; with it, 0 without dedup and 1 with dedup.
struct EnvelopeCase {
    int type;
    // Sent as operationDetailedType. In the table, type 0 goes with kinds 0 and 1, type 1 with 8
    // and 9, type 2 with 2 to 7, and type 3 with 10 and 11.
    int kind;
    int action;
    // Not what the body carries: the rows that hand over 1 still expect operationStartType 0.
    int startType;             // as the view hands it over
    bool extraSetting;         // operationData {"extraOperationSetting":[0]}
    bool storageService;
    bool dedup;
    // The keys stand in alphabetical order, which matters because the body is compared as raw
    // bytes and not as parsed JSON.
    const char *data;          // the expected "data" object, %1 the console profile
};

// What the views send: the online backup view starts, pauses, resumes and
// stops kinds 0 and 1 (a stop of a local backup's run carries the extra
// setting); the restore and local backup kinds go through the same builder.
const QList<EnvelopeCase> kCases{
    {0, 0, 0, 0, false, true, false,
     R"({"actionType":0,"operationData":{},"operationDetailedType":0,"operationStartType":0,"operationType":0,"profileName":"%1","serverType":0,"userName":"alice"})"},
    {0, 0, 1, 0, false, true, true,
     R"({"actionType":1,"operationData":{},"operationDetailedType":0,"operationStartType":0,"operationType":0,"profileName":"%1","serverType":1,"userName":"alice"})"},
    {0, 0, 2, 0, false, false, false,
     R"({"actionType":2,"operationData":{},"operationDetailedType":0,"operationStartType":0,"operationType":0,"profileName":"%1","serverType":3,"userName":"alice"})"},
    {0, 0, 3, 1, true, true, false,
     R"({"actionType":3,"operationData":{"extraOperationSetting":[0]},"operationDetailedType":0,"operationStartType":0,"operationType":0,"profileName":"%1","serverType":0,"userName":"alice"})"},
    {0, 1, 0, 0, false, true, false,
     R"({"actionType":0,"operationData":{},"operationDetailedType":1,"operationStartType":0,"operationType":0,"profileName":"%1","serverType":0,"userName":"alice"})"},
    {0, 1, 3, 0, false, false, true,
     R"({"actionType":3,"operationData":{},"operationDetailedType":1,"operationStartType":0,"operationType":0,"profileName":"%1","serverType":3,"userName":"alice"})"},
    {1, 8, 0, 1, false, true, false,
     R"({"actionType":0,"operationData":{},"operationDetailedType":8,"operationStartType":0,"operationType":1,"profileName":"%1","serverType":0,"userName":"alice"})"},
    {1, 9, 3, 0, false, true, false,
     R"({"actionType":3,"operationData":{},"operationDetailedType":9,"operationStartType":0,"operationType":1,"profileName":"%1","serverType":0,"userName":"alice"})"},
    {2, 2, 0, 0, false, true, true,
     R"({"actionType":0,"operationData":{},"operationDetailedType":2,"operationStartType":0,"operationType":2,"profileName":"%1","serverType":1,"userName":"alice"})"},
    {2, 3, 0, 0, false, true, true,
     R"({"actionType":0,"operationData":{},"operationDetailedType":3,"operationStartType":0,"operationType":2,"profileName":"%1","serverType":1,"userName":"alice"})"},
    {2, 4, 1, 0, false, true, false,
     R"({"actionType":1,"operationData":{},"operationDetailedType":4,"operationStartType":0,"operationType":2,"profileName":"%1","serverType":0,"userName":"alice"})"},
    {2, 5, 2, 0, false, true, false,
     R"({"actionType":2,"operationData":{},"operationDetailedType":5,"operationStartType":0,"operationType":2,"profileName":"%1","serverType":0,"userName":"alice"})"},
    {2, 6, 0, 0, false, true, true,
     R"({"actionType":0,"operationData":{},"operationDetailedType":6,"operationStartType":0,"operationType":2,"profileName":"%1","serverType":1,"userName":"alice"})"},
    {2, 7, 3, 0, false, true, true,
     R"({"actionType":3,"operationData":{},"operationDetailedType":7,"operationStartType":0,"operationType":2,"profileName":"%1","serverType":1,"userName":"alice"})"},
    {3, 10, 0, 0, false, true, false,
     R"({"actionType":0,"operationData":{},"operationDetailedType":10,"operationStartType":0,"operationType":3,"profileName":"%1","serverType":0,"userName":"alice"})"},
    {3, 11, 3, 0, false, false, false,
     R"({"actionType":3,"operationData":{},"operationDetailedType":11,"operationStartType":0,"operationType":3,"profileName":"%1","serverType":3,"userName":"alice"})"},
};

QVariantMap detailsOf(const EnvelopeCase &c)
{
    // Stays an empty map without the extra setting. It is still handed over, and the body then
    // shows operationData as {} instead of leaving the key out.
    QVariantMap data;
    if (c.extraSetting)
        data.insert("extraOperationSetting", QVariantList{0});
    return {{"operationType", c.type}, {"operationDetailedType", c.kind}, {"actionType", c.action},
            {"operationStartType", c.startType}, {"operationData", data}};
}

// Builds the full body from a row's data object, so the table needs no second text for the other
// account: with "carol", only the userName value changes.
QByteArray expectedBody(const EnvelopeCase &c, const QString &userName = QStringLiteral("alice"))
{
    QString data = QString::fromLatin1(c.data).arg(HCUtility::currentConsoleUserName());
    // Matching the key together with its value leaves profileName alone, even when the console
    // user is also called alice.
    data.replace(QStringLiteral(R"("userName":"alice")"), QStringLiteral(R"("userName":"%1")").arg(userName));
    return R"({"data":)" + data.toUtf8() + R"(,"type":"clientCoreOperation"})";
}

} // namespace

TEST_F(DaemonClientTest, EveryOperationKindReachesTheDaemonInOneEnvelope)
{
    writeLoginDetails();
    link();
    for (const EnvelopeCase &c : kCases) {
        SCOPED_TRACE(QStringLiteral("type %1 kind %2 action %3").arg(c.type).arg(c.kind).arg(c.action).toStdString());
        // Both flags are set anew for each row, before anything is sent, so no row depends on the
        // state the previous one left.
        User::sharedUser()->setZarnUser(c.storageService);
        HCUtility::setUserTypeWithDedupState(c.dedup);
        // Without this, positions 0 and 1 below would still hold the bodies of the first row.
        daemon.clearReceived();
        // A view's start or action, completed by the client.
        EXPECT_TRUE(client.sendDataToDaemonForCoreOperationWithDetails(detailsOf(c)));
        // A schedule stop names another account; it is built the same way.
        client.sendDataTag(CoreOperation::envelope(detailsOf(c), HCUtility::currentConsoleUserName(), "carol"),
                           DaemonClient::kCoreOperationTag);
        // The bodies reach the daemon after the send calls, so the test waits for both before it
        // looks at them. The exact size also catches an extra message that has arrived by then.
        ASSERT_TRUE(daemon.waitForMessages(2));
        ASSERT_EQ(daemon.rawBodies().size(), 2);
        EXPECT_EQ(daemon.rawBodies().at(0), expectedBody(c));
        // The other account changes userName alone: profileName is still the console user, and
        // serverType still follows the shared account flags.
        EXPECT_EQ(daemon.rawBodies().at(1), expectedBody(c, "carol"));
    }
    // The last row leaves storageService false. Setting both flags here keeps that from carrying
    // over into later tests in the same process.
    HCUtility::setUserTypeWithDedupState(false);
    User::sharedUser()->setZarnUser(true);
    EXPECT_TRUE(notSent.isEmpty());
}

TEST(CoreOperationKinds, NamesFollowTheNumbersAndNothingOutsideThem)
{
    // A name's position is its kind number, the same number the table above uses: 2 is
    // OnlineRestoreOp and 8 is LocalBackupOp. Inserting a name anywhere but at the end shifts all
    // those after it.
    const QStringList names{"OnlineBackupOp",  "OnlineBackupNetworkDriveOp", "OnlineRestoreOp",
                            "OnlineRestoreTrashOp", "OnlineRestoreSearchOp", "OnlineRestoreSnapShotOp",
                            "ERestoreVersionOp", "ERestoreVersionTrashOp", "LocalBackupOp",
                            "LocalBackupWifiOp", "LocalRestoreOp", "LocalRestoreSearchOp"};
    for (int kind = 0; kind < names.size(); ++kind)
        EXPECT_EQ(CoreOperation::operationKindName(kind), names.at(kind));
    // The twelve names cover 0 to 11, so -1 and 12 are the nearest numbers outside on either side.
    // isNull asks for a null string; an empty but non-null one would fail.
    EXPECT_TRUE(CoreOperation::operationKindName(-1).isNull());
    EXPECT_TRUE(CoreOperation::operationKindName(12).isNull());
}
