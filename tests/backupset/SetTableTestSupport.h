#pragma once

#include "DaemonStandIn.h"
#include "FakeSession.h"
#include "EventLoopWait.h"
#include "QuestionClicks.h"
#include "TestAccount.h"
#include "TestEnvironment.h"

#include "backup/BackupViewController.h"
#include "backupset/BackupsetViewController.h"
#include "backupset/FileSystemController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "platform/ConsoleUser.h"
#include "platform/PropertyList.h"
#include "platform/StartupVolume.h"
#include "session/SessionState.h"
#include "ui/OVSplitView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>

#include <gtest/gtest.h>

#include <ostream>

// Makes a failed expectation print a QString as quoted text. GoogleTest finds the function because
// it sits in the same global namespace as QString.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

// The backup tab as the set tables reach it: its state they consult,
// answered through the session's state, and the requests they make of it,
// recorded where the shell would pass them on.
struct BackupTabSide {
    // Holds enumeration and main UI requests, in the order they came. The other requests change
    // the field or label they concern.
    QStringList calls;
    QList<bool> fda;
    bool anyRunning = false;
    bool continuous = false;
    bool running = false;
    bool networkDriveRunning = false;
    bool changeButtonLocked = false;
    // Set by the table's own signal and read through the session state, so the table's request
    // shows up in its next query.
    bool enumNow = false;
    bool enumerationInProgress = false;
    QVariantMap cleanup;
    FileSystemController *tree = nullptr;
    OVSplitView *split = nullptr;
    // The tab's totals labels, as the requests leave them.
    QLabel totalBackupSize;
    // Neither label has a parent, so both count as hidden until shown. A test that expects a
    // request to hide one must show it first.
    QLabel totalBackupSizeMappedDrive;

    // The lambdas read the fields at the time of the question, so a test can flip a flag after
    // SetUp and the next query sees it.
    void answer(SessionState &state)
    {
        state.setAnyBackupRunningQuery([this] { return anyRunning; });
        state.setCDPOfDedupQuery([this] { return continuous; });
        state.setBackupRunningQuery([this] { return running; });
        state.setNetworkDriveBackupRunningQuery([this] { return networkDriveRunning; });
        state.setChangeButtonLockedQuery([this] { return changeButtonLocked; });
        state.setEnumNowQuery([this] { return enumNow; });
    }
    void listen(BackupsetViewController *table)
    {
        table->setFileSystemControllerQuery([this] { return tree; });
        // Without a split view the answer is false, so only a test about dragging needs to make
        // one.
        table->setShouldDragQuery([this] { return split && split->mShouldDrag(); });
        // With the table as context, a signal emitted on the table's thread runs its lambda at
        // once, so a request is recorded before the emitting call returns.
        QObject::connect(table, &BackupsetViewController::startEnumerationForFilesRequested, table,
                         [this] { calls << QStringLiteral("enumerate"); });
        QObject::connect(table, &BackupsetViewController::mainUIRequested, table,
                         [this] { calls << QStringLiteral("setMainUI"); });
        QObject::connect(table, &BackupsetViewController::showFDAControlsRequested, table, [this](bool show) { fda << show; });
        QObject::connect(table, &BackupsetViewController::SelArchieveCleanupRequested, table,
                         [this](const QVariantMap &paths) { cleanup = paths; });
        QObject::connect(table, &BackupsetViewController::enumNowRequested, table, [this](bool v) { enumNow = v; });
        QObject::connect(table, &BackupsetViewController::backupsetEnumerationInProgressRequested, table,
                         [this](bool v) { enumerationInProgress = v; });
        QObject::connect(table, &BackupsetViewController::totalBackupSizeVisibilityRequested, table,
                         [this](bool visible) { totalBackupSize.setVisible(visible); });
        QObject::connect(table, &BackupsetViewController::totalBackupSizeTextRequested, table,
                         [this](const QString &text) { totalBackupSize.setText(text); });
        QObject::connect(table, &BackupsetViewController::totalBackupSizeMappedDriveTextRequested, table,
                         [this](const QString &text) { totalBackupSizeMappedDrive.setText(text); });
    }
};

// Overrides the kind alone, so the notice of a saved set goes to the base class and is not
// recorded.
struct OnlineOwner : BackupSetOwner {
    BackupSetOwnerKind ownerKind() const override { return BackupSetOwnerKind::OnlineBackupView; }
};

// "Alice" signed in on a storage-service account in a private root, the
// startup disk named "Disk", a home folder with a few folders to put into
// the set, and the set files written by the test.
class SetTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount();
        User::sharedUser()->setZarnUser(true);
        // Replaces the real console user, so that results do not depend on who runs the tests.
        platform::ConsoleUser::setOverride(QStringLiteral("tester"));
        platform::StartupVolume::setName(QStringLiteral("Disk"));
        for (int number : {20, 21, 22, 80, 82, 121})
            QDir().mkpath(QFileInfo(file(number)).path());
        backup.answer(session.state());
        QDir().mkpath(env.mountRoot());
        // The folder is made first, so the root node names a directory that exists.
        tree.mController().setRootNodeWithPath(env.mountRoot());
        tree.setOwner(&owner);
        tree.setMUserName(QStringLiteral("Alice"));
        // A test that runs into a retry should not have to wait for it.
        tree.setRetryDelayMs(0);
        tree.setSession(&session);
        backup.tree = &tree;
    }
    void TearDown() override
    {
        // These three settings are static and outlive the fixture. Left in place, they would give
        // the next test this one's console user, account type and disk name.
        platform::ConsoleUser::clearOverride();
        HCUtility::setUserTypeWithDedupState(false);
        platform::StartupVolume::setName(QString());
    }

    static QString file(int number) { return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number); }
    // A failed write is reported, but ASSERT_TRUE returns only from this helper and the calling
    // test goes on.
    static void write(int number, const QVariant &value) { ASSERT_TRUE(platform::PropertyList::write(file(number), value)); }
    static void writeSet(int number, const QStringList &paths) { write(number, QVariantList(paths.cbegin(), paths.cend())); }
    static QVariantMap dictionary(int number) { return platform::PropertyList::readDictionary(file(number)); }
    static QStringList array(int number)
    {
        QStringList out;
        for (const QVariant &v : platform::PropertyList::readArray(file(number)))
            out << v.toString();
        return out;
    }
    // A folder (or, with content, a file) under the test's root.
    QString make(const QString &relative, const QByteArray &content = QByteArray())
    {
        const QString path = env.root() + QStringLiteral("/data/") + relative;
        // The test is for null, not for empty: make("A") creates a folder, while an empty but
        // non-null content creates an empty file. make("share.txt", "12") gives a file of two
        // bytes.
        if (content.isNull()) {
            QDir().mkpath(path);
        } else {
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        return path;
    }
    // Only builds the path and creates nothing, so tests must not make anything under data/gone if
    // it is to stay missing.
    QString missing(const QString &relative) const { return env.root() + QStringLiteral("/data/gone/") + relative; }
    // Deduplicated account with its enumeration status on.
    static void enumerated() { HCUtility::setUserTypeWithDedupState(true); }

    // Returns with the link up and the received list empty. It waits for the first PingMessage
    // before clearing, because a ping arriving later would be counted among the test's own
    // messages.
    void linkDaemon()
    {
        ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
        // Short pauses between attempts, so a connection that fails at first is soon tried again.
        session.daemon().setReconnectBackoff(20, 80);
        session.daemon().connectToDaemon();
        ASSERT_TRUE(waitForCondition([this] { return session.daemon().connected(); }));
        ASSERT_TRUE(waitForCondition([this] { return !daemon.receivedOfType("PingMessage").isEmpty(); }));
        daemon.clearReceived();
        session.markChannelsOnDaemonLink();
    }
    // The messages sent before a marker sent now, which must arrive after
    // them: "type" or "type:channel".
    QStringList receivedUpToSentinel()
    {
        bool arrived = false;
        // The marker goes over the same link as the messages before it, so its arrival shows that
        // they are in too. This is how a test can claim that nothing was sent without waiting for
        // a fixed time.
        const QList<QVariantMap> sent =
            daemon.settledMessages([this](const QVariantMap &marker) { session.daemon().sendDataTag(marker, 0); }, &arrived);
        // ASSERT cannot be used in a function that returns a value, so a lost marker is recorded
        // and the messages are returned anyway.
        EXPECT_TRUE(arrived);
        QStringList out;
        for (const QVariantMap &m : sent) {
            const QVariantMap data = m.value("data").toMap();
            QString text = m.value("type").toString();
            // A BackupSetChanged with ChangeType "Local" becomes "BackupSetChanged:Local". A
            // message with both keys gets both tags, the channel first, and one with neither stays
            // a bare type.
            if (data.contains("ChannelType"))
                text += ":" + data.value("ChannelType").toString();
            if (data.contains("ChangeType"))
                text += ":" + data.value("ChangeType").toString();
            out << text;
        }
        return out;
    }

    // Declared first and so destroyed last, which keeps the private root in place while the other
    // members go away.
    TestEnvironment env;
    DaemonStandIn daemon;
    // Questions are declined unless scripted, notices acknowledged.
    FakeSession session;
    // Parent of the views a test makes.
    QObject views;
    BackupTabSide backup;
    OnlineOwner owner;
    // Declared last and so destroyed first, while the owner and session it was given pointers to
    // still exist.
    FileSystemController tree;
};
