// The tab area's hand-overs: help of the view in front, the account panel by
// sign-in state, "Know More" and the local backup guides; and the
// appearance set-up of the header.

#include "TabListFixture.h"

#include "backup/FullDiskAccessWindow.h"
#include "ui/OVTabView.h"

// The install and the row together decide whose help is asked: row 3 is the cloud drive under
// Account::Storage but settings under Account::Legacy. Row -1 stands for no selection, and there
// the click must ask nobody.
TEST_F(TabListTest, HelpButtonAsksTheViewInFront)
{
    struct Case {
        const char *name;
        Account account;
        int row;
        const char *asked; // the view's help, or none
    };
    const Case cases[] = {
        {"backup", Account::Storage, 0, "backup help"},
        {"restore", Account::Storage, 1, "restore help"},
        {"scheduler", Account::Storage, 2, "scheduler help"},
        {"cloud drive", Account::Storage, 3, "sync help"},
        {"settings of the cloud drive layout", Account::Storage, 4, "settings help"},
        {"settings of the four-row layout", Account::Legacy, 3, "settings help"},
        {"no row selected", Account::Legacy, -1, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        install(c.account);
        pick(c.row);
        // Cleared after install() and pick(), so that only calls made by the click are compared.
        gCalls.clear();
        tabs()->onlineHelp()->click();
        // The whole list is compared, so a second help call in the same click fails as well as a
        // wrong one.
        EXPECT_EQ(gCalls, c.asked ? QStringList{QString::fromLatin1(c.asked)} : QStringList());
    }
}

TEST_F(TabListTest, PanelButtonOpensThePanelOfTheSignInState)
{
    install(Account::Storage);
    LoginViewController *login = controller.mLoginViewController();
    for (const bool signedIn : {true, false}) {
        SCOPED_TRACE(signedIn ? "signed in" : "signed out");
        controller.setIsLoginCompleted(signedIn);
        tabs()->mShowLoginPanelBtn()->click();
        // Fetched anew after each click, and asserted non-null before isVisible() is called on it.
        QWidget *panel = login->disconnectWindow();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(panel->isVisible());
        // The casts give both arms of the conditional the common type QWidget *.
        QWidget *expected = signedIn ? static_cast<QWidget *>(login->mDiconnectView())
                                     : static_cast<QWidget *>(login->mViewLogDisconnectView());
        // window() gives the top-level ancestor, so this proves that the expected view sits inside
        // the panel that opened, not merely that some panel did.
        EXPECT_EQ(expected->window(), panel);
        // Closed before the next pass, so that a visible panel there is the work of that pass's
        // own click.
        login->closeDisconnectWindow();
    }
}

TEST_F(TabListTest, KnowMoreBringsBackTheFullDiskAccessWindow)
{
    install(Account::Storage);
    struct Case {
        const char *name;
        const char *system;
        bool openBefore;
        bool shown;
        bool closedByUserAfter; // the window's flag after the click
    };
    const Case cases[] = {
        {"closed by the user: shown again", "13.0.0", false, true, false},
        {"already open: left as it is", "13.0.0", true, true, true},
        {"system without the permission: nothing", "10.13.6", false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case is set up under 13.0.0, whatever system it names; the case's own version is
        // set just before the click.
        env.setKey(QStringLiteral("SystemVersion"), QStringLiteral("13.0.0"));
        backup->closeFullDiskAccessWindow();
        if (c.openBefore) {
            backup->setForcefullyClosedFDAWindow(false);
            backup->presentFullDiskAccessWindow();
            ASSERT_TRUE(backup->fullDiskAccessWindow()->isVisible());
        }
        // Raised after the set-up, so a false after the click can only come from the click. In the
        // already open case it must still be true, which shows that the click left flag and window
        // alone.
        backup->setForcefullyClosedFDAWindow(true);
        env.setKey(QStringLiteral("SystemVersion"), QString::fromLatin1(c.system));

        tabs()->fdAHelp()->click();
        EXPECT_EQ(backup->fullDiskAccessWindow()->isVisible(), c.shown);
        EXPECT_EQ(backup->forcefullyClosedFDAWindow(), c.closedByUserAfter);
    }
    backup->closeFullDiskAccessWindow();
}

TEST_F(TabListTest, LocalBackupGuidesShowOnceAndGoAway)
{
    install(Account::Storage);
    tabs()->showVisualHelpOfLocal();
    EXPECT_TRUE(visualHelpHidden.isEmpty()) << "nothing before a first sign-in asks for them";

    tabs()->setMShouldShowLocalVisualHelp(true);
    tabs()->showVisualHelpOfLocal();
    // An assert, because first() must not be called on an empty list. The list holds the hidden
    // state reported each time: false for shown, true for hidden.
    ASSERT_FALSE(visualHelpHidden.isEmpty());
    EXPECT_FALSE(visualHelpHidden.first()) << "shown first";
    // Showing the guides uses up the request, which is why the later call without a new request
    // adds nothing.
    EXPECT_FALSE(tabs()->mShouldShowLocalVisualHelp());
    // The second entry, the hiding, is waited for rather than expected as soon as the call
    // returns.
    ASSERT_TRUE(waitForCondition([&] { return visualHelpHidden.size() == 2; }));
    EXPECT_TRUE(visualHelpHidden.last()) << "then hidden again";

    tabs()->showVisualHelpOfLocal();
    EXPECT_EQ(visualHelpHidden.size(), 2) << "once only";

    // Hiding visual help on row 4 hides the local guides too; other rows
    // leave them alone.
    for (const int row : {4, 2}) {
        SCOPED_TRACE(row);
        pick(row);
        // Emptied after pick(), so that only entries caused by displayVisualHelp(false) count:
        // exactly one true for row 4, none for row 2.
        visualHelpHidden.clear();
        tabs()->displayVisualHelp(false);
        EXPECT_EQ(visualHelpHidden, row == 4 ? QList<bool>{true} : QList<bool>());
    }
}

TEST(TabAppearance, ViewWillAppearAndThemeChangeStyleTheHeaderForTheSystem)
{
    struct Case {
        const char *name;
        const char *system;
        bool themeChange;
    };
    const Case cases[] = {
        {"appearing before 10.14", "10.13.6", false},
        {"appearing from 10.14", "10.14", false},
        {"theme change before 10.14", "10.13.6", true},
        {"theme change from 10.14", "13.0.0", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new environment for each case, with the version set before the controller is
        // constructed, so construction and styling see the same system.
        TestEnvironment env;
        env.setKey(QStringLiteral("SystemVersion"), QString::fromLatin1(c.system));
        // Tells the table's one old version from the others by its text; it does not compare
        // versions. A further case below 10.14 would need this line changed too.
        const bool mojave = QByteArray(c.system) != "10.13.6";
        OVTabViewController tabs;
        // 32 characters, long enough to be shortened: the first eight, "someone.", three dots and
        // the last eight, ".example".
        const QString account = QStringLiteral("someone.with.a.long@name.example");
        tabs.mLoginButton()->setText(account);
        // Starts from the opposite alignment, so that the right alignment found later must come
        // from the call under test.
        tabs.mQuotaLable()->setAlignment(Qt::AlignLeft);
        if (c.themeChange)
            tabs.themeChanged();
        else
            tabs.viewWillAppear();
        // The buttons were set up again: a long account title is shortened.
        EXPECT_EQ(tabs.mLoginButton()->text(), account.left(8) + "..." + account.right(8));
        // Masked, so that vertical alignment flags do not affect the result.
        EXPECT_EQ(tabs.mQuotaLable()->alignment() & Qt::AlignRight, Qt::AlignRight);
        // Grey behind the tab view before 10.14; white behind everything since.
        QWidget *painted = mojave ? tabs.view() : static_cast<QWidget *>(tabs.mTabView());
        EXPECT_TRUE(painted->autoFillBackground());
        EXPECT_EQ(painted->palette().color(QPalette::Window), mojave ? QColor(Qt::white) : QColor(Qt::lightGray));
        EXPECT_EQ(tabs.view()->autoFillBackground(), mojave) << "the whole view stays as it is before 10.14";
    }
}
