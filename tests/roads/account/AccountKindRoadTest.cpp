// Two accounts of different kinds, one after the other in one run: each is
// told and shown as what it is, never as the account before it.

#include "Road.h"

class AccountKindRoad : public Road {
protected:
    // On the Scheduler tab, the online job's desktop notice is switched and
    // saved: a sub-account's or an administrator's save registers the alerts
    // it changes with the daemon.
    void saveTheDesktopNoticeChoice()
    {
        showTab(QStringLiteral("Scheduler"));
        toggle(QStringLiteral("Show desktop notification"));
        press(QStringLiteral("Save Changes"));
    }
    void signOut(int signOutsBefore)
    {
        press(QStringLiteral("Account menu"));
        press(QStringLiteral("Disconnect"));
        ASSERT_TRUE(daemonReceived(QStringLiteral("Logout"), signOutsBefore + 1));
        find(QStringLiteral("Sign in"), QAccessible::PushButton);
    }
};

TEST_F(AccountKindRoad, ALegacyAccountAfterASubAccountIsNoSubAccount)
{
    account().kind = AccountKind::Storage;
    account().subAccount = true;
    signIn();
    showTab(QStringLiteral("Backup"));
    // A sub-account is offered no upgrade, and its alerts go to the daemon.
    EXPECT_FALSE(isShown(QStringLiteral("Upgrade"), QAccessible::PushButton));
    saveTheDesktopNoticeChoice();
    ASSERT_TRUE(daemonReceived(QStringLiteral("RegisterAlerts")));
    signOut(0);

    // Another account of the same service, a legacy one, through the button
    // beside the name (the link below it, "Sign in as a different user",
    // does the same).
    answer(QStringLiteral("If you switch to another Orvane account on this computer, you will lose all your scheduled "
                          "backup jobs. \n\nAre you sure you want to switch your account?"),
           QStringLiteral("Yes"));
    press(QStringLiteral("Switch user"), QAccessible::PushButton);
    check(waitForCondition([this] { return armedStepsRan(); }), QStringLiteral("the switch was not asked about"));
    account().kind = AccountKind::Legacy;
    account().subAccount = false;
    account().userName = QStringLiteral("legacy@example.com");
    serveAccount();
    signIn();
    showTab(QStringLiteral("Backup"));
    find(QStringLiteral("Upgrade"), QAccessible::PushButton);
    saveTheDesktopNoticeChoice();
    // The sign-out comes after whatever the save sent, on the same link.
    signOut(1);
    EXPECT_EQ(daemon.receivedOfType(QStringLiteral("RegisterAlerts")).size(), 1);
    const QList<QVariantMap> logins = daemonData(QStringLiteral("NormalLogin"));
    ASSERT_EQ(logins.size(), 2);
    EXPECT_EQ(logins.last().value(QStringLiteral("userType")).toInt(), 2);
}
