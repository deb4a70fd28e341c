/*
 * Checks how the container arranges the online and local backup panes: which boxes are hidden and
 * which box each pane's view is moved into. A test first sets the inputs, namely the flags file,
 * the account type, the system version or the languages, then calls the container and looks at the
 * resulting widgets. Those inputs live outside the container and carry over from one table row to
 * the next, so the loops set or remove them again before each call. Clicks on the container are
 * followed through to their effects, such as rewritten flags, opened pages, questions and the
 * cleanup window.
 */
#include "BackupTestSupport.h"

#include "backup/ArchiveCleanupWindow.h"
#include "backup/DedupBackupContainerViewController.h"

#include <QComboBox>
#include <QListView>
#include <QSettings>

namespace {

QString flagsPath()
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ExpendCollapse);
}

void writeFlags(const QVariantMap &flags)
{
    QDir().mkpath(QFileInfo(flagsPath()).absolutePath());
    // A failed ASSERT only returns from this helper; the test that called it records the failure
    // but goes on.
    ASSERT_TRUE(platform::PropertyList::write(flagsPath(), flags));
}

// The backup tab inside its container, in the main controller of the tab
// fixture.
class BackupContainerTest : public BackupTabTest {
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before its tab can be embedded.
        BackupTabTest::SetUp();
        embedInContainer({900, 700});
    }
    void TearDown() override
    {
        // Removed here and not at the end of the test that sets it, so that it also goes away when
        // an assertion ends that test early.
        env.removeKey(QStringLiteral("SystemVersion"));
        BackupTabTest::TearDown();
    }
    // Where the backup tab's view is now.
    QWidget *tabHost() const { return tab->view()->parentWidget(); }
};

} // namespace

TEST_F(BackupContainerTest, TheExpandFlagsChooseTheOnlineLayout)
{
    // On newer systems the drive layout also depends on the account type, so the type is fixed
    // here and only the flags vary.
    HCUtility::setUserTypeWithDedupState(true);
    // The stored "IsExpanded" reads the other way round from its name: "YES" goes with the
    // collapsed drive part and "NO" with the expanded one. Both flags are the strings "YES" and
    // "NO", not booleans. A row with nullopt runs without a flags file.
    const struct {
        const char *name;
        std::optional<QVariantMap> flags;
        bool split;
        bool collapsed;
    } cases[] = {
        {"no file", std::nullopt, false, false},
        {"no drive in the set", QVariantMap{{"IsMappedDriveSelectedForBackup", "NO"}, {"IsExpanded", "NO"}}, false, false},
        {"drives, collapsed", QVariantMap{{"IsMappedDriveSelectedForBackup", "YES"}, {"IsExpanded", "YES"}}, true, true},
        {"drives, expanded", QVariantMap{{"IsMappedDriveSelectedForBackup", "YES"}, {"IsExpanded", "NO"}}, true, false},
    };
    for (const auto &c : cases) {
        // Both the previous row and setMainUI itself can leave a flags file behind, which would
        // spoil the row that needs none.
        QFile::remove(flagsPath());
        if (c.flags)
            writeFlags(*c.flags);
        container->setMainUI();
        settle();
        EXPECT_EQ(container->mMappedDriveAdded(), c.split) << c.name;
        EXPECT_EQ(container->onlineBackupContainerBox()->isHidden(), c.split) << c.name;
        EXPECT_EQ(container->onlineExpendBackupContainerBox()->isHidden(), !c.split) << c.name;
        // The tab has one view that is moved between the two boxes, so its parent tells which
        // layout is in use.
        EXPECT_EQ(tabHost(), c.split ? container->onlineExpendBackupContainerBox() : container->onlineBackupContainerBox())
            << c.name;
        // The file type header stays in the same box in both layouts; only the view below it
        // moves.
        EXPECT_EQ(tab->headerBox()->parentWidget(), container->onlineBackupContainerFileTypeHeaderBox()) << c.name;
        if (c.split) {
            EXPECT_EQ(container->mappedBackupContainerBox()->isHidden(), c.collapsed) << c.name;
            EXPECT_EQ(container->mappedCollapseBackupContainerBox()->isHidden(), !c.collapsed) << c.name;
            EXPECT_EQ(tab->mappedDriveBackupSetView()->parentWidget(), container->mappedBackupContainerBox());
            EXPECT_EQ(tab->mappedNetworkDriveHeaderBox()->parentWidget(), container->networkDriveHeaderBox());
        } else {
            // Without drives neither form of the drive part may show, not even the collapsed one.
            EXPECT_TRUE(container->mappedBackupContainerBox()->isHidden()) << c.name;
            EXPECT_TRUE(container->mappedCollapseBackupContainerBox()->isHidden()) << c.name;
        }
        // The tab area's access warning makes room for an expanded drive part.
        main.tabViewController()->resetFDAControlFrames(false);
        // The reset above lowers the controls first, so a raised state can only come from this
        // call and not from an earlier row.
        tab->viewWillAppear();
        EXPECT_EQ(main.tabViewController()->fdaControlsRaised(), c.split && !c.collapsed) << c.name;
    }
    // A missing file was written for the next start.
    QFile::remove(flagsPath());
    // The last row left the expanded drive layout, so this also starts from a split container. The
    // file written contains "IsExpanded" alone, with no entry for the drives.
    container->setMainUI();
    settle();
    EXPECT_EQ(platform::PropertyList::readDictionary(flagsPath()), QVariantMap({{"IsExpanded", "YES"}}));
}

TEST_F(BackupContainerTest, ExpandingTheDrivePartIsRememberedAndKeepsTheOtherFlags)
{
    HCUtility::setUserTypeWithDedupState(true);
    // "IsExpanded" set to "YES" is the collapsed state, which is what the first click needs as its
    // starting point.
    writeFlags({{"IsMappedDriveSelectedForBackup", "YES"}, {"IsExpanded", "YES"}});
    container->setMainUI();
    settle();
    ASSERT_TRUE(container->isNetworkDriveCollapsed());
    container->expendCollapseBtn()->click();
    EXPECT_FALSE(container->isNetworkDriveCollapsed());
    EXPECT_FALSE(container->mappedBackupContainerBox()->isHidden());
    EXPECT_TRUE(container->mappedCollapseBackupContainerBox()->isHidden());
    // The whole dictionary is compared: the click may change "IsExpanded" only and must keep the
    // drive flag, or the next setMainUI would drop the split layout.
    EXPECT_EQ(platform::PropertyList::readDictionary(flagsPath()),
              QVariantMap({{"IsMappedDriveSelectedForBackup", "YES"}, {"IsExpanded", "NO"}}));

    // The pane's own button folds the part back and says so in the flags.
    auto *fold = tab->mappedNetworkDriveHeaderBox()->findChild<QPushButton *>(QStringLiteral("expandCollapseBtn"));
    // findChild gives null when no button has that object name, so the test stops here before
    // using the pointer.
    ASSERT_TRUE(fold);
    EXPECT_EQ(fold->accessibleName(), QStringLiteral("Hide network and external drives"));
    // isVisibleTo asks whether the button would show if the container's view did, so the window
    // itself need not be on screen.
    EXPECT_TRUE(fold->isVisibleTo(container->view()));
    fold->click();
    EXPECT_TRUE(container->isNetworkDriveCollapsed());
    EXPECT_TRUE(container->mappedBackupContainerBox()->isHidden());
    EXPECT_FALSE(container->mappedCollapseBackupContainerBox()->isHidden());
    EXPECT_EQ(platform::PropertyList::readDictionary(flagsPath()),
              QVariantMap({{"IsMappedDriveSelectedForBackup", "YES"}, {"IsExpanded", "YES"}}));
}

TEST_F(BackupContainerTest, TheLocalChoiceOnlyDefersTheDriveLayout)
{
    // These flags ask for the split layout, so it is the local choice, tag 1, that holds it back
    // below.
    writeFlags({{"IsMappedDriveSelectedForBackup", "YES"}, {"IsExpanded", "NO"}});
    container->changeBackupType(1);
    EXPECT_EQ(container->localBackupRadioButtonImageName(), "radio_btn_slctd");
    EXPECT_EQ(container->onlineBackupRadioButtonImageName(), "folder_icon");
    // The local pane takes the same two boxes that the online pane uses in its plain layout, so
    // only one of them can be in place at a time.
    EXPECT_EQ(local->view()->parentWidget(), container->onlineBackupContainerBox());
    EXPECT_EQ(local->localFileTypeBox()->parentWidget(), container->onlineBackupContainerFileTypeHeaderBox());
    // setMainUI does nothing while the local choice is shown.
    container->setMainUI();
    settle();
    EXPECT_FALSE(container->mMappedDriveAdded());

    // Going back to tag 0 must return the header box to the online pane, after the local file
    // types had taken its place.
    container->changeBackupType(0);
    EXPECT_EQ(container->onlineBackupRadioButtonImageName(), "radio_btn_slctd");
    EXPECT_EQ(tab->headerBox()->parentWidget(), container->onlineBackupContainerFileTypeHeaderBox());
}

TEST_F(BackupContainerTest, AccountsWithoutTheChoiceGetATallerPaneUntilReset)
{
    // Only the first row keeps the choice between online and local. The third is also a storage
    // service account, but its login details turn it into a private cloud one, which takes
    // precedence.
    const struct {
        const char *name;
        bool zarn;
        bool privateCloud;
        bool choice;
    } cases[] = {{"storage service", true, false, true}, {"legacy", false, false, false}, {"private cloud", true, true, false}};
    const QString loginDetails =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LoginDetailsFilePath);
    QDir().mkpath(QFileInfo(loginDetails).absolutePath());
    for (const auto &c : cases) {
        User::sharedUser()->setZarnUser(c.zarn);
        // Removed for each row, because a port entry left in the login details would make the
        // account count as private cloud.
        QFile::remove(loginDetails);
        if (c.privateCloud) {
            ASSERT_TRUE(platform::PropertyList::write(loginDetails, QVariantMap{{"zarnsrvrport", "6000"}}));
        }
        container->resetBackupViewFrame();
        // Measured right after a reset, so it is the normal height and not the extended one of an
        // earlier row.
        const int setViewHeight = tab->dummyView()->minimumHeight();
        container->loadBackupType();
        EXPECT_EQ(container->changeBackupTypeBtn()->isHidden(), !c.choice) << c.name;
        EXPECT_EQ(container->localBackupTypeChangeBtn()->isHidden(), !c.choice) << c.name;
        EXPECT_EQ(container->isPaneExtended(), !c.choice) << c.name;
        EXPECT_EQ(tab->isSetViewExtended(), !c.choice) << c.name;
        // Both sides are booleans: the pane must be taller when the choice is missing and must not
        // grow when it is there.
        EXPECT_EQ(tab->dummyView()->minimumHeight() > setViewHeight, !c.choice) << c.name;
        if (!c.choice) {
            // Without the buttons a person could not leave the local pane, so the online one, tag
            // 0, has to be selected.
            EXPECT_EQ(container->selectedTag(), 0) << c.name;
        }
        container->resetBackupViewFrame();
        // The reset brings the button back even for accounts that have no choice, so
        // loadBackupType has to run after a reset to hide it again.
        EXPECT_FALSE(container->changeBackupTypeBtn()->isHidden()) << c.name;
        EXPECT_FALSE(container->isPaneExtended()) << c.name;
        EXPECT_EQ(tab->dummyView()->minimumHeight(), setViewHeight) << c.name;
    }
}

TEST_F(BackupContainerTest, ReadjustingTheViewsIsForNewerSystemsOnly)
{
    // The flags are the same in every row and ask for the expanded drive part. On 12.6 they
    // suffice even without dedup, while on 13.1 the account must be a dedup one. The order of the
    // rows also takes the view out of the split box and back into it.
    const struct {
        const char *version;
        bool dedup;
        bool split;
    } cases[] = {{"12.6", false, true}, {"13.1", false, false}, {"13.1", true, true}};
    for (const auto &c : cases) {
        env.setKey(QStringLiteral("SystemVersion"), c.version);
        HCUtility::setUserTypeWithDedupState(c.dedup);
        writeFlags({{"IsMappedDriveSelectedForBackup", "YES"}, {"IsExpanded", "NO"}});
        container->setMainUI();
        settle();
        EXPECT_EQ(tabHost() == container->onlineExpendBackupContainerBox(), c.split) << c.version << " " << c.dedup;
        EXPECT_EQ(container->onlineBackupContainerBox()->isHidden(), c.split) << c.version << " " << c.dedup;
    }
}

TEST_F(BackupContainerTest, TheMiniProgressAfterATypeChangeShowsTheBackupThatIsOutOfView)
{
    OVTabViewController *tabs = main.tabViewController();
    const struct {
        const char *name;
        int tag;
        bool onlineRuns;
        bool localRuns;
        bool networkDriveMode;
        bool shown;
    } cases[] = {
        {"local chosen, online runs", 1, true, false, false, true},
        {"local chosen, nothing runs", 1, false, false, false, false},
        {"local chosen, local runs out of its view", 1, false, true, false, true},
        {"online chosen, local runs", 0, false, true, false, true},
        {"online chosen, nothing runs", 0, false, false, false, false},
        {"online chosen, online runs out of its box", 0, true, false, false, true},
        {"online chosen, drive mode", 0, false, false, true, true},
    };
    for (const auto &c : cases) {
        // No backup is started: these setters only put the panes into the state that
        // changeBackupType looks at.
        tab->setMBackupRunning(c.onlineRuns);
        tab->setIsNetworkDriveBackup(c.networkDriveMode);
        local->setMBackupRunning(c.localRuns);
        // Starts from the opposite of the expected result, so changeBackupType has to change the
        // box in each row. Where it should be shown, for example, it is hidden first.
        tabs->setBackupMiniProgressHidden(c.shown);
        container->changeBackupType(c.tag);
        EXPECT_EQ(tabs->mBackupMiniProgressBox()->isHidden(), !c.shown) << c.name;
    }
    // Leaves neither pane marked as running when the fixture is torn down.
    tab->setMBackupRunning(false);
    tab->setIsNetworkDriveBackup(false);
    local->setMBackupRunning(false);
}

TEST_F(BackupContainerTest, TheSchedulersDriveEntryIsForDedupAccountsOnly)
{
    for (const bool dedup : {true, false}) {
        HCUtility::setUserTypeWithDedupState(dedup);
        container->setMainUI();
        // isRowHidden belongs to QListView, not to the QAbstractItemView that view() returns. The
        // cast is unchecked and relies on the combo box using its usual list view.
        auto *list = static_cast<QListView *>(scheduler->mBackupTypePopUpButton()->view());
        // The entry is hidden and not removed, so the rows keep their numbers for either account
        // type; row 1 must stay visible throughout.
        EXPECT_EQ(list->isRowHidden(2), !dedup);
        EXPECT_FALSE(list->isRowHidden(1));
    }
}

TEST(BackupContainerTitles, EnglishTitlesReplaceTheDefaultOnesOnlyInEnglish)
{
    TestEnvironment env;
    const struct {
        QStringList languages;
        const char *online;
        const char *local;
    } cases[] = {
        {{"en", "fr"}, "Backup files to my Orvane account", "Backup files to Local, Wi-Fi or Trovel device"},
        {{"fr", "en"}, "Online Backup", "Local Backup"},
    };
    for (const auto &c : cases) {
        // The languages are set before the container is built, which is why each case makes its
        // own instead of using the fixture. The first language decides: with French ahead of
        // English the default titles stay.
        QSettings().setValue(QStringLiteral("AppleLanguages"), c.languages);
        DedupBackupContainerViewController container;
        // Called for its effect, before the titles are read; the returned view is not used.
        container.view();
        EXPECT_EQ(container.onlineChoiceTitle(), c.online);
        EXPECT_EQ(container.localChoiceTitle(), c.local);
        EXPECT_EQ(container.onlineHelp()->toolTip(), "Online Help");
    }
    // QSettings keeps its values beyond this test, so the language list is taken out again.
    QSettings().remove(QStringLiteral("AppleLanguages"));
}

TEST_F(BackupContainerTest, OnlineHelpOpensTheBackupHelpPage)
{
    container->onlineHelp()->click();
    // The size is asserted first because calling first() on an empty list is not allowed.
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages.first().toString().endsWith("/help/Mac/backup")) << pages.first().toString().toStdString();
}

// While a network drive is part of the online backup the status line is the
// container's own field, which sits in the container's view.
TEST_F(BackupContainerTest, TheStatusFieldOfADriveBackupIsShownInTheContainer)
{
    QLabel *field = container->mBackupTimerDisplayButton();
    // Both accessors must return the same label, so text set through the tab appears in the
    // container without being copied.
    ASSERT_EQ(field, tab->mBackupTimerDisplayButton());
    EXPECT_TRUE(container->view()->isAncestorOf(field));
    // Hiding the field first means that the timer update below has to be what shows it again.
    container->setMBackupTimerDisplayButtonHidden(true);
    EXPECT_TRUE(field->isHidden());

    writeFlags({{"IsMappedDriveSelectedForBackup", "YES"}});
    // Comes after the flag is on disk and before the timer update, whose count of 3 then has to
    // appear in this field as "within 3 minutes".
    tab->mappedDriveAdded();
    tab->updateTimerDetails(QVariantMap{{"timerCount", 3}});
    EXPECT_FALSE(field->isHidden());
    EXPECT_TRUE(field->text().contains("Your Backup will start within 3 minutes")) << field->text().toStdString();

    // The tab's reset hides it with its tool tip.
    field->setToolTip("Next backup");
    tab->resetView();
    EXPECT_TRUE(field->isHidden());
    EXPECT_TRUE(field->toolTip().isEmpty());
}

// The container's Archive Cleanup button and the tab's own (legacy accounts)
// both open the cleanup, or say why not.
TEST_F(BackupContainerTest, BothArchiveCleanupButtonsOpenTheCleanup)
{
    for (QPushButton *button : {container->archiveCleanupButton(), tab->archiveCleanupButton()}) {
        SCOPED_TRACE(button->objectName().toStdString());
        questions.clear();
        // An empty path stands for an empty backup set: the click must ask the question and leave
        // the cleanup window closed.
        tab->setMBackupSetFilePath(QString());
        button->click();
        EXPECT_EQ(questionTexts(), QStringList{"Unable to proceed as your backup set is empty"});
        EXPECT_FALSE(tab->otlSyncMsgWindow()->isVisible());

        // Drops the question from the first click, so the empty list below speaks for the second
        // click alone.
        questions.clear();
        writeOnlineSet({env.root()});
        button->click();
        EXPECT_TRUE(questions.isEmpty());
        EXPECT_TRUE(tab->otlSyncMsgWindow()->isVisible());
        // Closed again because the next button's first check expects the window not to be visible.
        tab->otlSyncMsgWindow()->close();
    }
}
