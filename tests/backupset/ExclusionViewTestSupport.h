#pragma once

#include "DaemonStandIn.h"
#include "EventLoopWait.h"
#include "FakeSession.h"
#include "ExclusionTestSupport.h"
#include "QuestionClicks.h"

#include "backupset/ExcludeViewController.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "session/SessionState.h"

#include <QLabel>

#include <functional>

// The settings window as the exclusion view reaches it through the shell.
struct ExclusionSettingsWindow {
    QList<bool> dirty;
    QLabel excludeLockIcon;
};

// The backup tab as the exclusion view reaches it: its state through the
// session, and the calls the shell makes of it on an enumeration request,
// recorded with whether the store already held the change when they came.
struct ExclusionBackupTab {
    bool running = false;
    bool cdp = false;
    QStringList calls;
    std::function<bool()> storeHoldsChange = [] { return true; };
    void answer(SessionState &state)
    {
        state.setAnyBackupRunningQuery([this] { return running; });
        state.setCDPOfDedupQuery([this] { return cdp; });
    }
    void enumerationRequested()
    {
        calls << QStringLiteral("enumNow 1") << QStringLiteral("fromSetting 1");
        calls << QStringLiteral("enumerate ExcludeSettings") + (storeHoldsChange() ? " after write" : " before write");
    }
};

// A session linked to the daemon stand-in, the backup tab and the settings
// window recorded, for "Alice" on a storage-service account; unscripted
// questions take the first button.
class LinkedExclusionTest : public ExclusionStoreTest {
protected:
    void SetUp() override
    {
        ExclusionStoreTest::SetUp();
        User::sharedUser()->setZarnUser(true);
        HCUtility::setUserTypeWithDedupState(false);
        session.clicks = QuestionClicks();
        backup.answer(session.state());
    }
    void TearDown() override
    {
        HCUtility::setUserTypeWithDedupState(false);
        ExclusionStoreTest::TearDown();
    }

    void link()
    {
        ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
        session.daemon().setReconnectBackoff(20, 80);
        session.daemon().connectToDaemon();
        ASSERT_TRUE(daemon.waitForMessages(1));
        ASSERT_TRUE(waitForCondition([this] { return session.daemon().connected(); }));
        daemon.clearReceived();
        session.markChannelsOnDaemonLink();
    }
    // Sends a message that must arrive after anything sent before it, and
    // answers the types received up to it.
    QStringList typesUpToSentinel()
    {
        session.updateDetailsServer(QStringLiteral("Sentinel"));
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
    // The exclusion view as the shell wires it to the tab and the window.
    void place(ExcludeViewController *view)
    {
        view->setSession(&session);
        QObject::connect(view, &ExcludeViewController::enumerationRequested, view, [this] { backup.enumerationRequested(); });
        QObject::connect(view, &ExcludeViewController::isDirtyWindowRequested, view, [this](bool d) { settings.dirty << d; });
        QObject::connect(view, &ExcludeViewController::excludeLockIconShownRequested, view,
                         [this](bool shown) { settings.excludeLockIcon.setVisible(shown); });
    }

    DaemonStandIn daemon;
    FakeSession session;
    ExclusionSettingsWindow settings;
    ExclusionBackupTab backup;
};
