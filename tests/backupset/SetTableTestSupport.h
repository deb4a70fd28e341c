#pragma once

#include "DaemonStandIn.h"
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
#include "shell/OVMainController.h"
#include "ui/OVSplitView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

// The backup view as the set tables see it, recording what they ask.
struct TableBackupView : BackupViewController {
    QStringList calls;
    QList<bool> fda;
    bool anyRunning = false;
    bool continuous = false;
    QVariantMap cleanup;
    FileSystemController *tree = nullptr;
    OVSplitView *split = nullptr;

    FileSystemController *fileSystemController() const override { return tree; }
    void startEnumerationForFiles(const QVariant &) override { calls << QStringLiteral("enumerate"); }
    void showFDAControls(bool show) override { fda << show; }
    bool isAnyBackupRinning() const override { return anyRunning; }
    bool isCDPOfDedup() const override { return continuous; }
    void SelArchieveCleanup(const QVariantMap &paths) override { cleanup = paths; }
    void setMainUI() override { calls << QStringLiteral("setMainUI"); }
    OVSplitView *splitView() const override { return split; }
};

// Questions answered from a script: 1 the default button ("Yes", "OK"),
// 0 the alternate; 0 once the script runs out.
struct TableMainController : OVMainController {
    QStringList questions;
    // Titles clicked; unscripted questions are declined, notices acknowledged.
    QuestionClicks clicks{QuestionClicks::declining()};
    qint64 askUserWithTitle(const QString &message, const QString &, const QStringList &buttons) override
    {
        questions << message;
        return clicks.answer(message, buttons);
    }
    qint64 askUser(const QString &message, const QStringList &buttons) override
    {
        return askUserWithTitle(message, QString(), buttons);
    }
};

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
        platform::ConsoleUser::setOverride(QStringLiteral("tester"));
        platform::StartupVolume::setName(QStringLiteral("Disk"));
        for (int number : {20, 21, 22, 80, 82, 121})
            QDir().mkpath(QFileInfo(file(number)).path());
        main.setDelayScale(0);
        backup = new TableBackupView;
        main.setMBackupViewController(backup);
        QDir().mkpath(env.mountRoot());
        tree.mController().setRootNodeWithPath(env.mountRoot());
        tree.setOwner(&owner);
        tree.setMUserName(QStringLiteral("Alice"));
        tree.setRetryDelayMs(0);
        tree.setSession(&main);
        backup->tree = &tree;
    }
    void TearDown() override
    {
        platform::ConsoleUser::clearOverride();
        HCUtility::setUserTypeWithDedupState(false);
        platform::StartupVolume::setName(QString());
    }

    static QString file(int number) { return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number); }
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
    QString missing(const QString &relative) const { return env.root() + QStringLiteral("/data/gone/") + relative; }
    // Deduplicated account with its enumeration status on.
    static void enumerated() { HCUtility::setUserTypeWithDedupState(true); }

    void linkDaemon()
    {
        ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
        main.setReconnectBackoff(20, 80);
        main.connectToDaemon();
        ASSERT_TRUE(waitForCondition([this] { return main.connected(); }));
        ASSERT_TRUE(waitForCondition([this] { return !daemon.receivedOfType("PingMessage").isEmpty(); }));
        daemon.clearReceived();
    }
    // The messages sent before a marker sent now, which must arrive after
    // them: "type" or "type:channel".
    QStringList receivedUpToSentinel()
    {
        bool arrived = false;
        const QList<QVariantMap> sent =
            daemon.settledMessages([this](const QVariantMap &marker) { main.sendDataTag(marker, 0); }, &arrived);
        EXPECT_TRUE(arrived);
        QStringList out;
        for (const QVariantMap &m : sent) {
            const QVariantMap data = m.value("data").toMap();
            QString text = m.value("type").toString();
            if (data.contains("ChannelType"))
                text += ":" + data.value("ChannelType").toString();
            if (data.contains("ChangeType"))
                text += ":" + data.value("ChangeType").toString();
            out << text;
        }
        return out;
    }

    TestEnvironment env;
    DaemonStandIn daemon;
    TableMainController main;
    TableBackupView *backup = nullptr;
    OnlineOwner owner;
    FileSystemController tree;
};
