#pragma once

#include "DaemonStandIn.h"
#include "ExclusionTestSupport.h"
#include "QuestionClicks.h"

#include "backup/BackupViewController.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "settings/SettingsViewController.h"
#include "shell/OVMainController.h"

#include <functional>

struct RecordingSettings : SettingsViewController {
    QList<bool> dirty;
    void setIsDirtyWindow(bool value) override { dirty << value; }
};

// Records the enumeration request and whether the store already held the
// change when it came.
struct RecordingBackup : BackupViewController {
    bool running = false;
    bool cdp = false;
    QStringList calls;
    std::function<bool()> storeHoldsChange = [] { return true; };
    bool isAnyBackupRinning() const override { return running; }
    bool isCDPOfDedup() const override { return cdp; }
    void setEnumNow(bool v) override { calls << QStringLiteral("enumNow %1").arg(v); }
    void setIsCallFromSetting(bool v) override { calls << QStringLiteral("fromSetting %1").arg(v); }
    void startEnumerationForFiles(const QVariant &files) override
    {
        calls << "enumerate " + files.toStringList().join(',') + (storeHoldsChange() ? " after write" : " before write");
    }
};

struct ExclusionMainController : OVMainController {
    RecordingSettings *settings = new RecordingSettings;
    RecordingBackup *backup = new RecordingBackup;
    QStringList questions;
    // Titles clicked; unscripted questions take the first button.
    QuestionClicks clicks;
    ExclusionMainController()
    {
        setSettingsViewController(settings);
        setMBackupViewController(backup);
        setDelayScale(0);
    }
    qint64 askUser(const QString &message, const QStringList &buttons) override
    {
        questions << message;
        return clicks.answer(message, buttons);
    }
};

// A main controller linked to the daemon stand-in, with recording settings
// and backup views, for "Alice" on a storage-service account.
class LinkedExclusionTest : public ExclusionStoreTest {
protected:
    void SetUp() override
    {
        ExclusionStoreTest::SetUp();
        User::sharedUser()->setZarnUser(true);
        HCUtility::setUserTypeWithDedupState(false);
    }
    void TearDown() override
    {
        HCUtility::setUserTypeWithDedupState(false);
        ExclusionStoreTest::TearDown();
    }

    void link()
    {
        ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
        controller.setReconnectBackoff(20, 80);
        controller.connectToDaemon();
        ASSERT_TRUE(daemon.waitForMessages(1));
        ASSERT_TRUE(waitForCondition([this] { return controller.connected(); }));
        daemon.clearReceived();
    }
    // Sends a message that must arrive after anything sent before it, and
    // answers the types received up to it.
    QStringList typesUpToSentinel()
    {
        controller.updateDetailsServer(QStringLiteral("Sentinel"));
        EXPECT_TRUE(waitForCondition([this] {
            for (const QVariantMap &m : daemon.received())
                if (m.value("data").toMap().value("ChannelType") == QLatin1String("Sentinel"))
                    return true;
            return false;
        }));
        QStringList types;
        for (const QVariantMap &m : daemon.received()) {
            if (m.value("data").toMap().value("ChannelType") != QLatin1String("Sentinel"))
                types << m.value("type").toString();
        }
        return types;
    }
    DaemonStandIn daemon;
    ExclusionMainController controller;
};
