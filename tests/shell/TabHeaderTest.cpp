// The header of the tab area: which controls show by plan and sign-in state,
// in which order, the shortened texts, and the full-disk-access warning.

#include "TabListFixture.h"

#include "foundation/config/HCLocalizedString.h"
#include "ui/OVLevelIndicator.h"

#include <QFile>

namespace {

// Gives letters that run from a to z and start over, so the two ends of a text can be told apart.
// A length of 22 starts with abcdefgh and ends with opqrstuv.
QString repeated(int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar(u'a' + i % 26);
    return text;
}

} // namespace

TEST_F(TabListTest, HeaderShowsTheControlsOfThePlanInOrder)
{
    struct Case {
        const char *name;
        Account account;
        const char *plan;
        bool signedIn;
        bool upgrade;
        bool levelBar;
        bool viewLogsEnabled;
    };
    // The three results do not move together: mobile only keeps the upgrade button but loses the
    // level bar, while unlimited keeps the bar and loses the button.
    const Case cases[] = {
        {"signed out", Account::Storage, "", false, false, true, false},
        {"standard plan", Account::Storage, "", true, true, true, true},
        {"legacy standard plan", Account::Legacy, "", true, true, true, true},
        {"sub-account", Account::Storage, "SubAccount", true, false, true, false},
        {"unlimited", Account::Legacy, "Unlimited", true, false, true, false},
        {"mobile only: the bar gives way", Account::Storage, "MobileOnly", true, true, false, false},
        {"private cloud", Account::PrivateCloud, "", true, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        install(c.account);
        // Every sign-in starts from the full header.
        tabs()->mQuotaProgressIndicator()->show();
        tabs()->resetFramesBeforeUpdatingFrames();
        // Disabled first, so that an enabled button can only come from the call below; the cases
        // with false expect it to stay disabled.
        tabs()->mViewLogsButton()->setEnabled(false);
        tabs()->setButtonFrameAccordingToUserTypeForAccoutType(QString::fromLatin1(c.plan), c.signedIn);
        const QStringList shown = tabs()->shownHeaderControls();
        EXPECT_EQ(shown.contains(QStringLiteral("mUpgradeButton")), c.upgrade);
        EXPECT_EQ(!tabs()->mQuotaProgressIndicator()->isHidden(), c.levelBar);
        // Stops here if the button is missing, since indexOf() would give -1 and the position
        // worked out below would mean nothing.
        ASSERT_TRUE(shown.contains(QStringLiteral("mViewLogsButton")));
        EXPECT_EQ(tabs()->mViewLogsButton()->isEnabled(), c.viewLogsEnabled);
        // The quota area comes before the upgrade button, or the view-logs
        // button in its absence, with no gap left.
        const qsizetype quota = shown.indexOf(QStringLiteral("mTriggerCalcQuotaView"));
        // With view-logs at index 2, the quota area must be at 0 when the upgrade button shows,
        // leaving 1 for that button, and at 1 when it does not.
        const qsizetype next = shown.indexOf(QStringLiteral("mViewLogsButton")) - (c.upgrade ? 2 : 1);
        EXPECT_EQ(quota, next) << shown.join(QLatin1Char(' ')).toStdString();
        if (c.upgrade) {
            EXPECT_EQ(shown.at(quota + 1), QStringLiteral("mUpgradeButton"));
        }
        // The alignment can carry vertical flags too, so only the right-align bit is compared.
        EXPECT_EQ(tabs()->mQuotaLable()->alignment() & Qt::AlignRight, Qt::AlignRight);
    }
}

TEST_F(TabListTest, SignInSwapsTheSignInOfferForTheAccountControls)
{
    for (const bool subAccount : {false, true}) {
        SCOPED_TRACE(subAccount ? "sub-account" : "account");
        // Here the sub-account is known by the user's flag, not by a plan name as in the test
        // above.
        User::sharedUser()->setMIsSubAccount(subAccount);
        install(Account::Storage);
        // The header as view-logs mode leaves it for someone signed out.
        controller.setIsLoginCompleted(false);
        QDir().mkpath(QFileInfo(OVTabViewController::viewLogMarkerPath()).absolutePath());
        // The temporary file closes at the end of the statement and leaves an empty marker.
        // loadViewLog() removes it when it takes it, so each round creates a new one.
        QFile(OVTabViewController::viewLogMarkerPath()).open(QIODevice::WriteOnly);
        tabs()->loadViewLog(false);
        // The sign-in offer must really be up at this point, or finding it hidden later would not
        // prove a swap.
        ASSERT_FALSE(tabs()->mLoginToYourAccountBtn()->isHidden());
        tabs()->mViewLogsButton()->setEnabled(false);

        // This call alone makes the swap: the controller's login flag is still false.
        tabs()->updateUI();
        const QStringList shown = tabs()->shownHeaderControls();
        EXPECT_TRUE(shown.contains(QStringLiteral("mLoginButton")));
        EXPECT_TRUE(shown.contains(QStringLiteral("mViewLogsButton")));
        EXPECT_TRUE(shown.contains(QStringLiteral("mShowLoginPanelBtn")));
        EXPECT_EQ(shown.contains(QStringLiteral("mUpgradeButton")), !subAccount);
        EXPECT_EQ(tabs()->mViewLogsButton()->isEnabled(), !subAccount);
        EXPECT_FALSE(tabs()->mQuotaLable()->isHidden());
        EXPECT_TRUE(tabs()->mTableView()->isEnabled());
        EXPECT_TRUE(tabs()->mLoginToYourAccountBtn()->isHidden());
        EXPECT_TRUE(tabs()->mLoginTopContainerView()->isHidden());
    }
    // The shared user outlives the test and TearDown() does not reset this flag, so a later test
    // would otherwise run as a sub-account.
    User::sharedUser()->setMIsSubAccount(false);
}

TEST_F(TabListTest, LongAccountTitlesAndQuotaTextsKeepTheirEnds)
{
    install(Account::Storage);
    struct Case {
        const char *name;
        int accountLength;
        int quotaLength;
        bool shortened;
    };
    // The limits differ: account titles are cut from 22 characters on, quota texts from 30. Each
    // pair sits right at the edge.
    const Case cases[] = {
        {"21 and 29 characters show whole", 21, 29, false},
        {"22 and 30 characters are shortened", 22, 30, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString account = repeated(c.accountLength);
        const QString quota = repeated(c.quotaLength);
        tabs()->mLoginButton()->setText(account);
        tabs()->setQuotaText(quota, QString());
        // Setting the texts comes first; the shortened forms are expected once this has run.
        tabs()->setUpButtons();
        // A cut text has 8 + 3 + 8 = 19 characters: 22 letters become abcdefgh...opqrstuv, and 30
        // become abcdefgh...wxyzabcd.
        const QString accountShown = c.shortened ? account.left(8) + "..." + account.right(8) : account;
        const QString quotaShown = c.shortened ? quota.left(8) + "..." + quota.right(8) : quota;
        EXPECT_EQ(tabs()->mLoginButton()->text(), accountShown);
        EXPECT_EQ(tabs()->mQuotaLable()->text(), quotaShown);
        EXPECT_EQ(tabs()->mQuotaLable()->toolTip(), quota) << "the tooltip keeps the whole text";
    }
    // The link of a failed request is no plain text to shorten.
    tabs()->ZarnQuotaCalculationDidFailWithError(QString(), nullptr);
    // Taken before the second set-up and compared with itself, so the test does not depend on the
    // wording of the link.
    const QString link = tabs()->mQuotaLable()->text();
    tabs()->setUpButtons();
    EXPECT_EQ(tabs()->mQuotaLable()->text(), link);
}

TEST_F(TabListTest, FullDiskAccessWarningShowsOnlyOnTheBackupRow)
{
    install(Account::Storage);
    EXPECT_TRUE(tabs()->fdaWarning()->isHidden()) << "hidden from the set-up on";
    struct Case {
        const char *name;
        bool supported;
        int row;
        bool shown;
    };
    // The warning needs both a system that supports it and row 0; the last case repeats the backup
    // row to show that the row alone is not enough.
    const Case cases[] = {
        {"backup row", true, 0, true},
        {"restore row", true, 1, false},
        {"settings row", true, 4, false},
        {"system without the permission", false, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        controller.setIsFDAControlsSupported(c.supported);
        // The row is picked before the warning is asked for, because the answer depends on the row
        // that is current then.
        pick(c.row);
        tabs()->showFDAControlsOnTabView(true);
        EXPECT_EQ(!tabs()->fdaWarning()->isHidden(), c.shown);
        EXPECT_EQ(!tabs()->fdAHelp()->isHidden(), c.shown);
    }
    // Shown on the backup row, hidden by a change to another row.
    controller.setIsFDAControlsSupported(true);
    pick(0);
    tabs()->setShowFDAControls(true);
    // Must be visible before the row changes, or the hidden state afterwards would say nothing
    // about the change.
    ASSERT_FALSE(tabs()->fdaWarning()->isHidden());
    pick(2);
    EXPECT_TRUE(tabs()->fdaWarning()->isHidden());
    EXPECT_TRUE(tabs()->fdAHelp()->isHidden());
}

TEST_F(TabListTest, FullDiskAccessWarningRisesOnlyForDeduplicatedAccounts)
{
    for (const bool deduplicated : {false, true}) {
        SCOPED_TRACE(deduplicated ? "deduplicated" : "not deduplicated");
        // The flag sets the user type and also hands over the deduplicated trash view in place of
        // the plain one. Lowering has to work for both kinds, raising only for one.
        install(Account::Storage, deduplicated);
        tabs()->resetFDAControlFrames(true);
        EXPECT_EQ(tabs()->fdaControlsRaised(), deduplicated);
        tabs()->resetFDAControlFrames(false);
        EXPECT_FALSE(tabs()->fdaControlsRaised());
    }
}

TEST_F(TabListTest, MappedDriveFlagFollowsTheExpandCollapseSettings)
{
    const QString path =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ExpendCollapse);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Writes the settings file anew for each value, or leaves it missing for nullopt, has the tabs
    // read it and returns their flag. The flag itself is not reset between calls.
    const auto flagAfter = [&](const std::optional<QString> &value) {
        QFile::remove(path);
        if (value) {
            const QVariantMap settings{{QStringLiteral("IsMappedDriveSelectedForBackup"), *value}};
            EXPECT_TRUE(platform::PropertyList::write(path, settings));
        }
        tabs()->mappedDriveAdded();
        return tabs()->isMappedDriveAdded();
    };
    EXPECT_FALSE(flagAfter(std::nullopt));
    // The order matters from here on: only the exact YES sets the flag, and the next two values
    // find it set and leave it so. Tried first, they would start from a cleared flag.
    EXPECT_TRUE(flagAfter(QStringLiteral("YES")));
    EXPECT_TRUE(flagAfter(QStringLiteral("yes"))) << "another value keeps the flag";
    EXPECT_TRUE(flagAfter(QStringLiteral("NO"))) << "another value keeps the flag";
    EXPECT_FALSE(flagAfter(std::nullopt)) << "a missing file clears it";
}

TEST_F(TabListTest, VisualHelpShowsTheGuideOfTheTabInFrontUnlessAJobRuns)
{
    install(Account::Storage);
    struct Case {
        const char *name;
        int row;
        const char *guide; // what the tab's view was asked, or none
    };
    // Each guide is seen in its own way: the backup guide as a recorded step, the scheduler guide
    // by its flag, the restore guide by asking the view. The settings row expects none.
    const Case cases[] = {
        {"backup", 0, "backup guide on"},
        {"restore", 1, nullptr},
        {"scheduler", 2, "scheduler guide"},
        {"settings", 4, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pick(c.row);
        // Cleared after the pick, so that steps recorded by the tab change itself do not count.
        gCalls.clear();
        // The flag stays set once the guide was shown, so it is cleared to tell about this call
        // only.
        scheduler->setMSchedulerGuideCalledOnce(false);
        tabs()->displayVisualHelp(true);
        if (schedulerGuideShown())
            gCalls << QStringLiteral("scheduler guide");
        const QStringList expected = c.guide ? QStringList{QString::fromLatin1(c.guide)} : QStringList();
        EXPECT_EQ(gCalls, expected);
        if (c.row == 1) {
            EXPECT_TRUE(remote->isFirstRunGuideShown());
        }
    }
    // Turning it off hides the guide of the tab in front.
    pick(1);
    gCalls.clear();
    tabs()->displayVisualHelp(false);
    EXPECT_TRUE(gCalls.isEmpty());
    // Asked of the view itself, since the restore guide has no entry among the recorded step names
    // and an empty gCalls cannot vouch for it.
    EXPECT_FALSE(remote->isFirstRunGuideShown());
    EXPECT_FALSE(tabs()->visualHelpButton()->isChecked());

    // A running backup leaves the guides alone.
    backup->setMBackupRunning(true);
    // The backup row showed its guide in the loop above, so silence here comes from the running
    // job.
    pick(0);
    gCalls.clear();
    tabs()->displayVisualHelp(true);
    EXPECT_TRUE(gCalls.isEmpty());
    backup->setMBackupRunning(false);

    // The refresh guide is kept only while a backup runs.
    tabs()->setDisplayRefreshGuide(true);
    // No backup runs any more, so the value just set reads back as false.
    EXPECT_FALSE(tabs()->mDisplayRefreshGuide());
}
