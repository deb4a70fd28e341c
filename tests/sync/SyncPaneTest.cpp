#include "SyncTestSupport.h"

#include "foundation/core/TextExtensions.h"
#include "session/SessionValues.h"
#include "ui/OVLevelIndicator.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

// The Cloud Drive pane against the sync daemon stand-in: the state shown,
// the switch, enabling, the password window, the quota and the daemon's
// notifications.

namespace {

using Reply = WebServiceStandIn::Reply;

// Loads the pane before each test but leaves the tab unshown, so a test can still write the files
// that decide the first state.
class SyncPane : public SyncFixture {
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        pane.view();
    }
    // isVisibleTo() tells whether the widget would show if the pane did, so no window has to be
    // opened; isVisible() would be false for every widget of a hidden pane.
    bool shown(QWidget *widget) { return widget->isVisibleTo(pane.view()); }
    // With user name, password and container path recorded, the switch can enable sync without
    // signing in.
    void completeDetails()
    {
        write(SyncStateFiles::Details, {{"OrvaneSync username", "su1"}, {"OrvaneSync password", "x"},
                                        {"Sync container path", homeFolder()}});
    }
    // The entry is written under the lower-case name, while enableState() asks for "Alice".
    void setEnableState(bool on) { write(SyncStateFiles::EnableState, {{"alice", on}}); }
    // The tab takes its state from the files when it is shown, so this has to follow the writes.
    void showTab() { pane.syncClicked(nullptr); }
    // nullopt means that there is no entry, which the pane treats differently from a recorded
    // false.
    std::optional<bool> enableState() const { return account.files().enableStateOf(QStringLiteral("Alice")); }
};

} // namespace

// Each row sets up the files and looks at them with a new controller. A missing entry gives the
// first look on plan 0 but the off state on plan 1, and a recorded "on" with neither details nor
// folder also shows as off.
TEST_F(SyncPane, TheTabShowsTheStateTheFilesRecord)
{
    struct Case {
        const char *name;
        std::optional<bool> entry;
        bool details;
        bool folder;
        int planType;
        QString title;
        // 3001 is the tag of the enabled state and 3002 that of the disabled one; 0 goes with the
        // first look.
        int tag;
        bool switchShown;
        bool pathShown;
    } cases[] = {
        {"never activated", std::nullopt, false, false, 0, "Enable Sync", 0, false, true},
        {"never activated, plan 1", std::nullopt, false, false, 1, "Go to My Cloud Drive folder", 3002, true, true},
        {"on with details", true, true, false, 0, "Go to My Cloud Drive folder", 3001, true, false},
        {"on with the folder only", true, false, true, 0, "Go to My Cloud Drive folder", 3001, true, false},
        {"on without details or folder", true, false, false, 0, "Go to My Cloud Drive folder", 3002, true, false},
        {"off with details", false, true, true, 0, "Go to My Cloud Drive folder", 3002, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SyncFixture::TearDown();
        // What the previous row wrote is removed, since a row with no entry or no details must not
        // find the old ones.
        QFile::remove(pathOf(SyncStateFiles::EnableState));
        QFile::remove(pathOf(SyncStateFiles::Details));
        QDir(homeFolder()).removeRecursively();
        if (c.entry)
            setEnableState(*c.entry);
        if (c.details)
            completeDetails();
        if (c.folder)
            QDir().mkpath(homeFolder());
        // The plan type is set on the class and not on a controller, so every row sets it, 0
        // included.
        HCUtility::setTabViewPlanType(c.planType);
        // A new controller carries no state over from the previous row.
        SyncViewController fresh;
        fresh.setSession(&session);
        fresh.setSyncAccount(&account);
        fresh.view();
        // Emptied so that a path found afterwards can only come from syncClicked.
        fresh.syncHomePathField->clear();
        fresh.syncClicked(nullptr);
        EXPECT_EQ(fresh.locateSyncFolder->text(), c.title);
        EXPECT_EQ(fresh.locateSyncFolderTag(), c.tag);
        EXPECT_EQ(fresh.mSyncStatusButton->isVisibleTo(fresh.view()), c.switchShown);
        // The path is shown by the state in every case but the first look.
        EXPECT_EQ(fresh.syncHomePathField->text(), homeFolder());
        EXPECT_EQ(fresh.enableSyncTitle->isVisibleTo(fresh.view()), c.title == QLatin1String("Enable Sync"));
    }
}

// The message under the switch says what sync does whichever state came
// before: never the first look's text, which names a button these states
// do not show.
TEST_F(SyncPane, TheMessageUnderTheSwitchIsTheSameInEveryStateThatShowsIt)
{
    // Starts from the first look, whose message would remain if a later state did not set its own.
    showTab();
    ASSERT_EQ(pane.locateSyncFolder->text(), SyncPaneRules::enableSyncTitle());
    // Activate stands between two other states, so the last Enable has to replace whatever text it
    // left.
    for (const char *state : {"Enable", "Disable", "Activate", "Enable"}) {
        SCOPED_TRACE(state);
        pane.updateSyncViewWithState(QString::fromLatin1(state));
        if (shown(pane.enableSyncMessage)) {
            EXPECT_EQ(pane.enableSyncMessage->text(), SyncPaneRules::inSyncMessage());
        }
    }
    // The loop checks the text only while the message is shown; this makes sure that the final
    // Enable does show it, so the check was really made.
    EXPECT_TRUE(shown(pane.enableSyncMessage));
}

// No sign-in is scripted, because complete details let the click enable sync directly: tag, label
// and entry are right as soon as click() returns.
TEST_F(SyncPane, TheSwitchTurnsSyncOnAtOnceWhenTheDetailsAreComplete)
{
    completeDetails();
    QDir().mkpath(homeFolder());
    setEnableState(false);
    showTab();
    ASSERT_EQ(pane.locateSyncFolderTag(), SyncPaneRules::kDisabledTag);

    pane.mSyncStatusButton->click();
    EXPECT_EQ(pane.locateSyncFolderTag(), SyncPaneRules::kEnabledTag);
    EXPECT_EQ(pane.statusLabel->text(), QStringLiteral("ON"));
    EXPECT_EQ(enableState(), std::optional<bool>(true));
    ASSERT_TRUE(daemon.waitForOperations(1));
    EXPECT_EQ(daemon.operations(), QStringList{QStringLiteral("EnableSync")});
    EXPECT_TRUE(QFileInfo::exists(env.home() + QStringLiteral("/.orvane/KeepSDAlive")));
    // Enabling also brings the copy in the general location to the same content as the details.
    EXPECT_EQ(read(SyncStateFiles::GeneralCopy), read(SyncStateFiles::Details));
    EXPECT_EQ(platform::SidebarBookmarks::lines(), QStringList{QUrl::fromLocalFile(homeFolder()).toString()});
    // Started from the switch: the folder is not opened.
    EXPECT_TRUE(session.openedPages.isEmpty());
}

// The switch asks first, and "No" must leave the entry, the tag and the daemon alone.
// setSyncStatus with nothing or with false takes the same way to off but without the question.
TEST_F(SyncPane, TurningSyncOffAsksAndAForcedOffDoesNot)
{
    completeDetails();
    setEnableState(true);
    showTab();
    ASSERT_EQ(pane.locateSyncFolderTag(), SyncPaneRules::kEnabledTag);

    session.clicks.script = {QStringLiteral("No")};
    pane.mSyncStatusButton->click();
    EXPECT_EQ(operations(), QStringList());
    EXPECT_EQ(enableState(), std::optional<bool>(true));
    EXPECT_EQ(pane.locateSyncFolderTag(), SyncPaneRules::kEnabledTag);

    session.clicks.script = {QStringLiteral("Yes")};
    pane.mSyncStatusButton->click();
    EXPECT_EQ(operations(), QStringList{QStringLiteral("DisableSync")});
    EXPECT_EQ(enableState(), std::optional<bool>(false));
    EXPECT_EQ(pane.locateSyncFolderTag(), SyncPaneRules::kDisabledTag);
    EXPECT_EQ(session.clicks.asked.size(), 2);

    // The daemon's sign-out message, a deleted computer (nothing) and an
    // adopted one (false) force it off without a question.
    for (const QVariant &sender : {QVariant(), QVariant(false)}) {
        // Switched on again, because the click above and the previous round each leave sync off.
        setEnableState(true);
        showTab();
        pane.setSyncStatus(sender);
        EXPECT_EQ(enableState(), std::optional<bool>(false));
        EXPECT_EQ(pane.statusLabel->text(), QStringLiteral("OFF"));
    }
    // One operation from the answered question and one from each of the two forced rounds.
    EXPECT_EQ(operations(), (QStringList{"DisableSync", "DisableSync", "DisableSync"}));
    // Still the two questions from the clicks, so neither forced round asked.
    EXPECT_EQ(session.clicks.asked.size(), 2);
}

// Without details the click first starts a sign-in. Until its replies are in, the switch is
// locked, the progress shows and the tag stays off, while handleSyncEnable remembers that sync is
// to be enabled afterwards.
TEST_F(SyncPane, TheSwitchWithoutDetailsSignsInAndThenEnables)
{
    setEnableState(false);
    showTab();
    // The replies must be ready before the click, which sends the requests.
    scriptSignIn();
    pane.mSyncStatusButton->click();
    EXPECT_FALSE(pane.mSyncStatusButton->isEnabled());
    EXPECT_TRUE(shown(pane.enableSyncProgressInd));
    EXPECT_EQ(pane.locateSyncFolderTag(), SyncPaneRules::kDisabledTag);
    EXPECT_TRUE(session.state().flags.handleSyncEnable);

    // The sign-in takes two replies; the state changes after the second.
    ASSERT_TRUE(waitForReplies(2));
    EXPECT_TRUE(pane.mSyncStatusButton->isEnabled());
    EXPECT_FALSE(shown(pane.enableSyncProgressInd));
    EXPECT_EQ(pane.locateSyncFolderTag(), SyncPaneRules::kEnabledTag);
    EXPECT_EQ(enableState(), std::optional<bool>(true));
    ASSERT_TRUE(daemon.waitForOperations(1));
    EXPECT_EQ(daemon.operations().first(), QStringLiteral("EnableSync"));
    // The flag is taken back once enabling has been carried out.
    EXPECT_FALSE(session.state().flags.handleSyncEnable);
}

// The unlink mark puts a password window before the switch, even though the details are complete.
// Until the right password is given, the entry, the tag and the daemon stay as they were.
TEST_F(SyncPane, AnUnlinkedComputerAsksForThePasswordBeforeAnythingIsRecorded)
{
    completeDetails();
    setEnableState(false);
    // The password is stored encrypted, so the check has to decrypt it before comparing it with
    // what was typed.
    write(SyncStateFiles::RememberedSignIn,
          {{"OrvaneUsername", "Alice"}, {"OrvanePassword", TextExtensions::encryptedString(QStringLiteral("pw1"))}});
    SyncDaemonStandIn::setUnlinkMark(pathOf(SyncStateFiles::Unlink), QStringLiteral("Alice"), true);
    showTab();

    pane.mSyncStatusButton->click();
    EXPECT_TRUE(pane.syncLoginWindow->isVisible());
    EXPECT_EQ(pane.syncUserName->text(), QStringLiteral("Alice"));
    // The name is fixed; the window asks for the password of this account alone.
    EXPECT_FALSE(pane.syncUserName->isEnabled());
    // Argument 1 closes the window without checking anything, and 0 checks what was typed.
    pane.validateSyncUser(1);
    EXPECT_FALSE(pane.syncLoginWindow->isVisible());
    EXPECT_EQ(enableState(), std::optional<bool>(false));
    EXPECT_EQ(pane.locateSyncFolderTag(), SyncPaneRules::kDisabledTag);

    pane.mSyncStatusButton->click();
    // An empty password and a wrong one get the same message, and the window stays open for
    // another try.
    for (const QString &typed : {QString(), QStringLiteral("wrong")}) {
        pane.syncPassword->setText(typed);
        pane.validateSyncUser(0);
        EXPECT_EQ(pane.errorMessage->text(), QStringLiteral("Invalid password"));
        EXPECT_TRUE(pane.syncLoginWindow->isVisible());
    }
    EXPECT_EQ(operations(), QStringList());

    pane.syncPassword->setText(QStringLiteral("pw1"));
    pane.validateSyncUser(0);
    EXPECT_FALSE(pane.syncLoginWindow->isVisible());
    // The right password takes the unlink mark back, so the entry now reads false, and only then
    // is sync recorded as on.
    EXPECT_EQ(read(SyncStateFiles::Unlink), (QVariantMap{{"Alice", false}}));
    EXPECT_EQ(enableState(), std::optional<bool>(true));
    EXPECT_EQ(pane.locateSyncFolderTag(), SyncPaneRules::kEnabledTag);
    EXPECT_EQ(operations(), QStringList{QStringLiteral("EnableSync")});
}

// No password is stored here, so a plain comparison would find the empty input equal to it. It
// must be refused, and the unlink mark must stay.
TEST_F(SyncPane, AnEmptyStoredPasswordNeverMatches)
{
    write(SyncStateFiles::RememberedSignIn, {{"OrvaneUsername", "Alice"}});
    SyncDaemonStandIn::setUnlinkMark(pathOf(SyncStateFiles::Unlink), QStringLiteral("Alice"), true);
    pane.enableSync();
    ASSERT_TRUE(pane.syncLoginWindow->isVisible());
    pane.syncPassword->setText(QString());
    pane.validateSyncUser(0);
    EXPECT_EQ(pane.errorMessage->text(), QStringLiteral("Invalid password"));
    EXPECT_EQ(read(SyncStateFiles::Unlink), (QVariantMap{{"Alice", true}}));
}

// The first look's button creates the sync account, then signs in, then enables sync, all from one
// click.
TEST_F(SyncPane, ActivationCreatesTheSyncAccountAndEnablesSync)
{
    showTab();
    ASSERT_EQ(pane.locateSyncFolder->text(), QStringLiteral("Enable Sync"));
    server.setReply(kCreate, creationReply("res=\"SUCCESS\" desc=\"CONFIGURED SUCCESSFULLY\""));
    scriptSignIn();

    pane.locateSyncFolder->click();
    EXPECT_TRUE(pane.isSyncUserCreationInProcess());
    EXPECT_TRUE(shown(pane.mActivatingSyncProgressIndicator));
    EXPECT_TRUE(QFileInfo::exists(env.home() + QStringLiteral("/.orvane/KeepSDAlive")));
    // One reply for the creation and two for the sign-in, the same two the switch waits for when
    // details are missing.
    ASSERT_TRUE(waitForReplies(3));
    EXPECT_EQ(pane.locateSyncFolderTag(), SyncPaneRules::kEnabledTag);
    EXPECT_EQ(enableState(), std::optional<bool>(true));
    EXPECT_FALSE(shown(pane.mActivatingSyncProgressIndicator));
    EXPECT_FALSE(QFileInfo::exists(pathOf(SyncStateFiles::FirstUse)));
    ASSERT_TRUE(daemon.waitForOperations(1));
    EXPECT_EQ(daemon.operations().first(), QStringLiteral("EnableSync"));
}

// Only the creation reply is needed, since a failure stops before the sign-in.
TEST_F(SyncPane, AFailedActivationShowsActivateAgain)
{
    showTab();
    server.setReply(kCreate, creationReply("message=\"ERROR\" desc=\"INVALID USER\""));
    pane.locateSyncFolder->click();
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(session.clicks.messages(), QStringList{SyncAccount::failedToEnableText()});
    EXPECT_FALSE(pane.isSyncUserCreationInProcess());
    EXPECT_EQ(pane.locateSyncFolder->text(), QStringLiteral("Enable Sync"));
    // No entry may be written, not even false: an entry would make the tab show sync as off
    // instead of offering activation again.
    EXPECT_FALSE(enableState().has_value());
}

// The action is chosen by the title passed in, so the test needs no click. The question is
// answered first, and the message that sync has stopped comes after it.
TEST_F(SyncPane, DisablingFromTheHiddenButtonShowsAndRecordsSyncOff)
{
    completeDetails();
    setEnableState(true);
    write(SyncStateFiles::RememberedSignIn, {{"OrvaneUsername", "Alice"}});
    showTab();
    session.clicks.script = {QStringLiteral("Yes")};
    pane.enableDisableActivateSync(QStringLiteral("Disable Sync"));
    EXPECT_EQ(pane.locateSyncFolderTag(), SyncPaneRules::kDisabledTag);
    EXPECT_EQ(enableState(), std::optional<bool>(false));
    EXPECT_EQ(session.clicks.messages().last(), QStringLiteral("The Sync feature has been stopped"));
    EXPECT_EQ(operations(), QStringList{QStringLiteral("DisableSync")});
}

// Used and total together give the full display. A missing total or a total of 0 gives no
// percentage, so everything is hidden, and a sub-account sees the used space alone.
TEST_F(SyncPane, TheQuotaFollowsTheFiguresAndTheRecalculation)
{
    struct Case {
        const char *name;
        QVariantMap figures;
        bool subAccount;
        bool full;
        bool usedOnly;
        QString label;
    } cases[] = {
        {"standard", {{"USEDQUOTASIZE", 25.0}, {"TOTALQUOTASIZE", 100.0}}, false, true, false,
         "Cloud Drive space utilized:"},
        {"no total", {{"USEDQUOTASIZE", 25.0}}, false, false, false, ""},
        {"total 0", {{"USEDQUOTASIZE", 25.0}, {"TOTALQUOTASIZE", 0}}, false, false, false, ""},
        {"sub-account", {{"USEDQUOTASIZE", 25.0}}, true, false, true, "Space used:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The user object is shared, so the last row would leave the sub-account setting behind;
        // it is taken back after the loop.
        User::sharedUser()->setMIsSubAccount(c.subAccount);
        write(SyncStateFiles::Details, c.figures);
        pane.updateSyncQuota();
        EXPECT_EQ(shown(pane.syncQuotaLevelIndicator), c.full);
        EXPECT_EQ(shown(pane.syncQuotaDisplayField), c.full);
        EXPECT_EQ(shown(pane.syncUsedQuotaDisplayField), c.usedOnly);
        EXPECT_EQ(shown(pane.usedSpaceLabel), c.full || c.usedOnly);
        if (c.full || c.usedOnly) {
            EXPECT_EQ(pane.usedSpaceLabel->text(), c.label);
        }
    }
    // The general-location copy wins over the details file.
    User::sharedUser()->setMIsSubAccount(false);
    // 10 of 40 gives 25 percent. The details file still holds the last row's figure without a
    // total, which could not give any percentage.
    write(SyncStateFiles::GeneralCopy, {{"USEDQUOTASIZE", 10.0}, {"TOTALQUOTASIZE", 40.0}});
    pane.updateSyncQuota();
    EXPECT_EQ(pane.syncQuotaLevelIndicator->percentageText(), QStringLiteral("25 %"));

    // The sync daemon recomputes the figures and says so.
    daemon.setQuotaAnswer(pathOf(SyncStateFiles::GeneralCopy), {{"USEDQUOTASIZE", 30.0}});
    pane.calculateSyncQuota();
    EXPECT_TRUE(shown(pane.mSyncQuotaProgressIndicator));
    ASSERT_TRUE(daemon.waitForQuotaRequests(1));
    // The request's arrival is not enough: the indicator goes away when the daemon's answer has
    // been handled, and the new figures show from then on.
    ASSERT_TRUE(waitForCondition([&] { return !shown(pane.mSyncQuotaProgressIndicator); }));
    // The answer changes the used figure alone, so 30 of the earlier total of 40 gives 75 percent.
    EXPECT_EQ(pane.syncQuotaLevelIndicator->percentageText(), QStringLiteral("75 %"));
}

// The notifications build on one another, each checked from the state the one before left. They
// are delivered through the event loop, so each effect is waited for before the next is posted.
TEST_F(SyncPane, TheDaemonsNotificationsChangeThePane)
{
    completeDetails();
    setEnableState(true);
    showTab();
    ASSERT_EQ(pane.locateSyncFolderTag(), SyncPaneRules::kEnabledTag);

    daemon.postDisablingFromMonitor();
    ASSERT_TRUE(waitForCondition([&] { return pane.locateSyncFolderTag() == SyncPaneRules::kDisabledTag; }));
    // Checked before the next notification, so that the button's change can be put down to it.
    EXPECT_FALSE(pane.modifyButton->isEnabled());
    daemon.postEnableModifyButton();
    ASSERT_TRUE(waitForCondition([&] { return pane.modifyButton->isEnabled(); }));
    daemon.postSyncFolderDeleted();
    // The pane was in the disabled state until now, so the enabled tag comes from this last
    // notification.
    ASSERT_TRUE(waitForCondition([&] { return pane.locateSyncFolderTag() == SyncPaneRules::kEnabledTag; }));
}

TEST_F(SyncPane, TheNotificationsBoxKeepsItsSetting)
{
    // Loaded without the file: on, and the file says so.
    EXPECT_TRUE(pane.mShowNotificationButton->isChecked());
    // Loading writes the default at once, and nothing else into the file.
    EXPECT_EQ(read(SyncStateFiles::ProcessState), (QVariantMap{{"Notify", "1"}}));
    // Adds a second entry, so the comparison after the click also shows that saving the box keeps
    // what the daemon wrote.
    SyncDaemonStandIn::setInProcess(pathOf(SyncStateFiles::ProcessState), false);
    // click() does nothing on a disabled button, so the box is enabled first.
    pane.mShowNotificationButton->setEnabled(true);
    pane.mShowNotificationButton->show();
    pane.mShowNotificationButton->click();
    EXPECT_EQ(read(SyncStateFiles::ProcessState), (QVariantMap{{"Notify", "0"}, {"InProcess", "0"}}));

    // A second controller has only the file to go by, so an unchecked box proves that the setting
    // was read back.
    SyncViewController again;
    again.setSession(&session);
    again.view();
    EXPECT_FALSE(again.mShowNotificationButton->isChecked());
}

TEST_F(SyncPane, HelpAndTourOpenTheirPages)
{
    pane.onlineHelp();
    pane.onlineTourAction();
    ASSERT_EQ(session.openedPages.size(), 2);
    // Only the ends are compared, so the test does not depend on the host the pages are on.
    EXPECT_TRUE(session.openedPages.at(0).toString().endsWith(QStringLiteral("/help/Mac/sync.htm")));
    EXPECT_TRUE(session.openedPages.at(1).toString().endsWith(QStringLiteral("/online-file-sync.htm?frm=syncpop")));
}
