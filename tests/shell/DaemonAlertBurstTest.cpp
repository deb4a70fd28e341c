// A burst of daemon messages that each raise an alert, answered on the real
// alert panel: the alerts wait until their message has been handled, the
// same alert is shown once, and the link keeps reading and answering while
// it is on screen.

#include "DaemonStandIn.h"
#include "EventLoopWait.h"
#include "TestEnvironment.h"
#include "foundation/config/User.h"
#include "foundation/widgets/OVAlertCenterWindow.h"
#include "shell/OVMainController.h"
#include "shell/OVTabViewController.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

constexpr int kBurst = 2000;
const QString kRestartAlert = QStringLiteral("Backup is about to restart.Try later.");

// Counts how often the answered restart alert hides the backup's mini
// progress on the real tab list.
struct HideCounter : QObject {
    int hides = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::HideToParent)
            ++hides;
        return false;
    }
};

OVAlertCenterWindow *panelOnScreen()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *panel = qobject_cast<OVAlertCenterWindow *>(widget); panel && panel->isVisible())
            return panel;
    }
    return nullptr;
}

bool showsText(const OVAlertCenterWindow *panel, const QString &text)
{
    const QList<QLabel *> labels = panel->findChildren<QLabel *>();
    return std::any_of(labels.cbegin(), labels.cend(), [&text](const QLabel *label) { return label->text() == text; });
}

bool press(OVAlertCenterWindow *panel, const QString &title)
{
    for (QPushButton *button : panel->findChildren<QPushButton *>()) {
        if (button->isVisible() && button->text() == title) {
            button->click();
            return true;
        }
    }
    return false;
}

} // namespace

TEST(DaemonAlertBurst, ManyAlertFramesShowOneAlertWhileTheLinkKeepsWorking)
{
    TestEnvironment env;
    User::sharedUser()->setUserName(QStringLiteral("alice"));
    DaemonStandIn daemon;
    ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
    OVMainController controller;
    auto *tabs = new OVTabViewController;
    controller.setMTabViewController(tabs);
    HideCounter miniProgress;
    tabs->mBackupMiniProgressBox()->installEventFilter(&miniProgress);
    controller.setLoggedInprofileName(QStringLiteral("tester"));
    controller.connectToDaemon();
    ASSERT_TRUE(daemon.waitForMessages(1));

    const QVariantMap restart{{QStringLiteral("type"), QStringLiteral("BackupWillRestart")}};
    // Handled after the burst: a job of the signed-in account joins the running list.
    const QVariantMap marker{{QStringLiteral("type"), QStringLiteral("Progress")},
                             {QStringLiteral("data"), QVariantMap()},
                             {QStringLiteral("State"), QStringLiteral("s")},
                             {QStringLiteral("UserName"), QStringLiteral("alice")},
                             {QStringLiteral("operation"), QStringLiteral("IntBackup")}};
    const QList<std::pair<const char *, std::function<void()>>> cases{
        {"separate writes",
         [&] {
             for (int i = 0; i < kBurst; ++i)
                 daemon.send(restart);
             daemon.send(marker);
         }},
        {"one write", [&] { daemon.sendRaw(DaemonStandIn::frame(restart).repeated(kBurst) + DaemonStandIn::frame(marker)); }},
    };
    for (const auto &[name, sendBurst] : cases) {
        SCOPED_TRACE(name);
        controller.setCurrentProcess({});
        daemon.clearReceived();
        tabs->setBackupMiniProgressHidden(false);
        miniProgress.hides = 0;

        // Plays the user, looking at the screen at every turn of whichever
        // event loop runs: the alert is answered only once the link has
        // shown, with the alert on screen, that it reads every frame of the
        // burst and still writes.
        int panelsShown = 0;
        int answers = 0;
        bool wrote = false;
        QPointer<OVAlertCenterWindow> lastSeen;
        QTimer user;
        user.setInterval(1);
        QObject::connect(&user, &QTimer::timeout, [&] {
            OVAlertCenterWindow *panel = panelOnScreen();
            if (!panel)
                return;
            if (panel != lastSeen) {
                lastSeen = panel;
                ++panelsShown;
                EXPECT_TRUE(showsText(panel, kRestartAlert));
            }
            if (!controller.currentProcess().contains(QStringLiteral("IntBackup")))
                return;
            if (!wrote) {
                wrote = true;
                controller.sendDataTag({{QStringLiteral("type"), QStringLiteral("Marker")},
                                        {QStringLiteral("data"), QVariantMap()}},
                                       0);
            }
            if (daemon.receivedOfType(QStringLiteral("Marker")).isEmpty())
                return;
            if (press(panel, QStringLiteral("OK")))
                ++answers;
        });
        user.start();

        sendBurst();
        // A panel for each frame, each in the event loop of the one before,
        // would need as many answers as frames; one is enough.
        EXPECT_TRUE(waitForCondition(
            [&] { return answers > 0 && !panelOnScreen() && controller.daemonAlertsWaiting() == 0; }, 30000));
        user.stop();
        EXPECT_EQ(panelsShown, 1);
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(miniProgress.hides, 1);
        EXPECT_TRUE(controller.connected());
        EXPECT_EQ(daemon.connectionCount(), 1);
        if (OVAlertCenterWindow *left = panelOnScreen())
            press(left, QStringLiteral("OK"));
    }
    User::sharedUser()->setUserName(QString());
}

TEST(DaemonAlertBurst, AnAlertThatSaysAllAnotherWaitingOneSaysIsShownInstead)
{
    TestEnvironment env;
    OVMainController controller;
    const QString step = QStringLiteral("The settings file /x/Settings.plist cannot be written: Permission denied");
    const QString save = QStringLiteral("Your settings could not be saved.\n\n") + step
                         + QStringLiteral("\n/x/Names.plist cannot be written: Permission denied");
    struct Case {
        const char *name;
        QStringList told;
        QStringList shown;
    };
    const QList<Case> cases{
        {"the step's first", {step, save}, {save}},
        {"the save's first", {save, step}, {save}},
        {"unrelated", {step, QStringLiteral("Backup is about to restart.Try later.")},
         {step, QStringLiteral("Backup is about to restart.Try later.")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &message : c.told)
            controller.showAlertAfterDaemonMessage(message, {QStringLiteral("OK")});
        QStringList shown;
        QTimer user;
        user.setInterval(1);
        QObject::connect(&user, &QTimer::timeout, [&] {
            OVAlertCenterWindow *panel = panelOnScreen();
            if (!panel)
                return;
            for (const QString &message : c.told + c.shown) {
                if (showsText(panel, message) && !shown.contains(message)) {
                    shown << message;
                    break;
                }
            }
            press(panel, QStringLiteral("OK"));
        });
        user.start();
        EXPECT_TRUE(waitForCondition([&] { return !panelOnScreen() && controller.daemonAlertsWaiting() == 0; }));
        user.stop();
        EXPECT_EQ(shown, c.shown);
    }
}
