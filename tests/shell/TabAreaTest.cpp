/*
 * Drives the tab area of the real main controller through the shared fixture: view-logs mode and
 * its marker file, the search field, the disabled state, the logo link and the scheduler heading.
 * A test installs an account kind, sets the sign-in state and any files, calls methods of tabs()
 * and reads the widgets back. The marker lives on disk, so the marker tests place or remove it
 * before they act. isHidden() reads a widget's own flag, so results do not depend on a window
 * being on screen.
 */
#include "TabListFixture.h"

#include "foundation/config/HCLocalizedString.h"

#include <QFile>
#include <QUrl>

#include <unistd.h>

namespace {

// Brings the marker to the state asked for, whatever an earlier case left. The folder is made
// first because QFile::open does not create it. ASSERT_TRUE needs a void function and on failure
// leaves only this helper, not the calling test.
void placeMarker(bool present)
{
    const QString marker = OVTabViewController::viewLogMarkerPath();
    if (!present) {
        QFile::remove(marker);
        return;
    }
    QDir().mkpath(QFileInfo(marker).absolutePath());
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST_F(TabListTest, ViewLogsMarkerOpensTheLogsWithTheControlsOfTheSignInState)
{
    struct Case {
        const char *name;
        bool marker;
        bool signedIn;
        const char *block; // the trace of the branch taken, or none
    };
    const Case cases[] = {
        {"marker, signed in", true, true, "-------   loadViewLog (IF BLOCK)  --------"},
        {"marker, signed out", true, false, "-------   loadViewLog (ELSE BLOCK)  --------"},
        {"no marker, signed in", false, true, nullptr},
        {"no marker, signed out", false, false, nullptr},
    };
    install(Account::Storage);
    for (const Case &c : cases) {
        ServiceTestFiles::prepareTraceFolder();
        // Only trace text past this length belongs to the case. Without the cut, a BLOCK line from
        // the first two cases could fail the last two.
        const qsizetype before = ServiceTestFiles::appInterfaceTrace().size();
        placeMarker(c.marker);
        controller.setIsLoginCompleted(c.signedIn);
        // A tab change leaves view-logs mode.
        pick(0);
        // Two different rows guarantee at least one real change, whichever row was current before.
        pick(1);
        tabs()->loadViewLog(false);
        const QString trace = ServiceTestFiles::appInterfaceTrace().mid(before);
        EXPECT_TRUE(trace.contains(QStringLiteral("-------   loadViewLog END  --------"))) << c.name;
        EXPECT_EQ(!tabs()->mViewLogContainerView()->isHidden(), c.marker) << c.name;
        // Without the marker the call still reaches its END line but enters neither block, so the
        // control checks below do not apply.
        if (!c.block) {
            EXPECT_FALSE(trace.contains(QStringLiteral("BLOCK"))) << c.name;
            continue;
        }
        EXPECT_TRUE(trace.contains(QString::fromLatin1(c.block))) << c.name;
        EXPECT_FALSE(QFileInfo::exists(OVTabViewController::viewLogMarkerPath())) << c.name << ": taken once";
        // Holds for the signed-in case too: opening the logs turns the tabs' own state to signed
        // out, although the controller was told that the login is complete.
        EXPECT_FALSE(tabs()->isLoggedIn()) << c.name;
        // The account controls and the sign-in offer exclude each other: exactly one of the two
        // sets shows, by the sign-in state.
        EXPECT_EQ(!tabs()->mLoginButton()->isHidden(), c.signedIn) << c.name;
        EXPECT_EQ(!tabs()->mViewLogsButton()->isHidden(), c.signedIn) << c.name;
        EXPECT_EQ(!tabs()->mLoginToYourAccountBtn()->isHidden(), !c.signedIn) << c.name;
        EXPECT_EQ(tabs()->mTableView()->isEnabled(), c.signedIn) << c.name;
        EXPECT_FALSE(tabs()->mShowLoginPanelBtn()->isHidden()) << c.name;
        // The signed-out case leaves the list disabled; this keeps that out of the next case.
        tabs()->mTableView()->setEnabled(true);
    }
}

// Another user's monitor left it for that user: this user's tabs do not
// turn to signed out, no logs open, and the marker stays for its user.
TEST_F(TabListTest, AnotherUsersViewLogsMarkerIsLeftForThatUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the marker to another user";
    install(Account::Storage);
    placeMarker(true);
    const QString marker = OVTabViewController::viewLogMarkerPath();
    // Any owner other than the one running the test will do, and that one is root here. The
    // encoded name is a temporary that lives until the call ends, so the pointer stays valid.
    ASSERT_EQ(::chown(QFile::encodeName(marker).constData(), 65534, 65534), 0);
    controller.setIsLoginCompleted(true);
    pick(0);
    pick(1);
    // Checked before loadViewLog() as well, because the tab change alone must not react to a
    // marker of another user.
    EXPECT_TRUE(tabs()->isLoggedIn());
    tabs()->loadViewLog(false);
    EXPECT_TRUE(tabs()->mViewLogContainerView()->isHidden());
    EXPECT_FALSE(tabs()->isViewLogMode());
    EXPECT_TRUE(QFileInfo::exists(marker));
    QFile::remove(marker);
}

TEST_F(TabListTest, ViewLogsNotificationShowsAccountControlsOnlyAfterSignIn)
{
    struct Case {
        const char *name;
        bool marker;
        bool launched;
        bool signedIn;
        bool logs;
        bool accountControls;
    };
    // Either a launched app or a marker is enough to open the logs; the sign-in state then decides
    // only about the account controls and the list.
    const Case cases[] = {
        {"launched, nobody signed in", false, true, false, true, false},
        {"launched, signed in", false, true, true, true, true},
        {"marker, signed in", true, false, true, true, true},
        {"marker, nobody signed in", true, false, false, true, false},
        {"neither", false, false, true, false, false},
    };
    install(Account::Storage);
    for (const Case &c : cases) {
        placeMarker(c.marker);
        controller.setIsLoginCompleted(c.signedIn);
        pick(0);
        pick(1);
        // Hidden first, so finding it shown proves that the call showed it. In the last case it
        // stays hidden although someone is signed in, as no logs open.
        tabs()->mLoginButton()->hide();
        tabs()->loadViewLogFromNotification({{QStringLiteral("appIsLaunchedAlready"), c.launched}});
        EXPECT_EQ(!tabs()->mViewLogContainerView()->isHidden(), c.logs) << c.name;
        EXPECT_EQ(!tabs()->mLoginButton()->isHidden(), c.accountControls) << c.name;
        if (c.logs) {
            EXPECT_EQ(tabs()->mTableView()->isEnabled(), c.accountControls) << c.name;
        }
        tabs()->mTableView()->setEnabled(true);
    }
}

TEST_F(TabListTest, SearchFieldStartsOneSearchOfNonBlankText)
{
    install(Account::Legacy);
    pick(2);
    SearchViewController *search = controller.searchViewController();
    tabs()->mSearchField()->setText(QStringLiteral("   "));
    tabs()->search(1);
    EXPECT_EQ(tabs()->selectedRow(), 2) << "a blank text starts nothing";
    tabs()->mSearchField()->setText(QStringLiteral("tax"));
    // The double click has to come before the single one: once a search has started, the searched
    // path is no longer empty.
    tabs()->search(2);
    EXPECT_TRUE(search->searchedPath().isEmpty()) << "a double click starts nothing";
    tabs()->search(1);
    EXPECT_EQ(search->searchedPath(), QStringLiteral("*tax*"));
    EXPECT_EQ(tabs()->selectedRow(), 1);
    // Row and tab item are separate counts. The list moves to the restore row, 1, while item 4
    // matches the place of the search controller in what handedOver() lists for a legacy account:
    // container 0, restore 1, scheduler 2, settings 3, search 4.
    EXPECT_EQ(tabs()->selectedTabItem(), 4);

    // Re-indexing a local source refuses with a message.
    remote->selectRadioBtnCellWithTag(1);
    controller.setMIsReIndexInProgress(true);
    pick(2);
    tabs()->mSearchField()->setText(QStringLiteral("tax"));
    tabs()->search(1);
    // Comparing the whole list also shows that the searches before asked nothing.
    EXPECT_EQ(questions, QStringList{QStringLiteral("Unable to proceed as database re-indexing is underway.")});
    EXPECT_EQ(tabs()->selectedRow(), 2);
}

TEST_F(TabListTest, DisablingTheTabAreaHidesTheBoxesAndSchedulerLines)
{
    install(Account::Storage);
    // Both boxes are shown first, so that the hidden state below is the work of
    // setControlsStatus(false).
    tabs()->setBackupMiniProgressHidden(false);
    tabs()->setRestoreMiniProgressHidden(false);
    tabs()->setControlsStatus(false);
    EXPECT_FALSE(tabs()->mTableView()->isEnabled());
    EXPECT_FALSE(tabs()->mSearchField()->isEnabled());
    EXPECT_TRUE(tabs()->mBackupMiniProgressBox()->isHidden());
    EXPECT_TRUE(tabs()->mRestoreMiniProgressBox()->isHidden());
    EXPECT_TRUE(tabs()->mSchedulerMiniText()->isHidden());
    EXPECT_FALSE(tabs()->mUpgradeButton()->isEnabled());
    EXPECT_TRUE(tabs()->mUpgradeButton()->toolTip().isEmpty());
    tabs()->setControlsStatus(true);
    EXPECT_FALSE(tabs()->mSchedulerMiniText()->isHidden());
    EXPECT_TRUE(tabs()->mBackupMiniProgressBox()->isHidden()) << "enabling leaves the boxes to their views";
    EXPECT_EQ(tabs()->mUpgradeButton()->toolTip(), QStringLiteral("Upgrade to a higher storage plan"));
}

TEST_F(TabListTest, LogoOpensThePartnerPageOverHttps)
{
    QList<QUrl> opened;
    // Stands in for the browser: it records the page and reports success.
    tabs()->setOpener([&](const QUrl &page) {
        opened << page;
        return true;
    });
    env.setKey(QStringLiteral("PartnerWebSiteHostURL"), QStringLiteral("http://partners.example"));
    env.setKey(QStringLiteral("ApplicationURLShortName"), QStringLiteral("ovbackup"));
    tabs()->clickLogo();
    // An empty short name and a missing one both fall back to the lower-case application name.
    env.setKey(QStringLiteral("ApplicationURLShortName"), QString());
    tabs()->clickLogo();
    env.removeKey(QStringLiteral("ApplicationURLShortName"));
    tabs()->clickLogo();
    const QString name = HCLocalizedString(QStringLiteral("ApplicationName")).toLower();
    // The configured host says http, yet each page is https. The extra parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://partners.example/ovbackup/index.html")),
                                   QUrl(QStringLiteral("https://partners.example/%1/index.html").arg(name)),
                                   QUrl(QStringLiteral("https://partners.example/%1/index.html").arg(name))}));
}

TEST_F(TabListTest, SchedulerHeadingCarriesTheItemsAccountInItsTooltip)
{
    install(Account::Storage);
    tabs()->setSchedulerMiniHeadingString(QStringLiteral("Scheduled backup..."), true, QStringLiteral("alice: bob"));
    EXPECT_EQ(tabs()->mSchedulerMiniHeadingText()->toolTip(),
              QStringLiteral("Scheduled backup is paused for the account 'alice: bob'."));
    // Flag and account are the same as before; only the heading differs, and that alone drops the
    // tooltip.
    tabs()->setSchedulerMiniHeadingString(QStringLiteral("Next Scheduled Event"), true, QStringLiteral("alice: bob"));
    EXPECT_TRUE(tabs()->mSchedulerMiniHeadingText()->toolTip().isEmpty());
    tabs()->onDisconnectDisableNextSch();
    EXPECT_TRUE(tabs()->mSchedulerMiniHeadingText()->isHidden());
    tabs()->enableScheduleEventButtons();
    EXPECT_FALSE(tabs()->mSchedulerMiniHeadingText()->isHidden());
    EXPECT_TRUE(tabs()->mSchedulerMiniText()->isEnabled());
}
