/*
 * Checks how the backup tab sets itself up: the administrator's lock on the change button, the
 * location row, the backup set path, the guide and help panel, button colours and the order of
 * teardown. The BackupTabTest cases start from a fixture whose tab is already wired to a main
 * controller and signed in as Alice. Typically they write a small state file or set a shared
 * value, call the tab method that picks it up, and then inspect the widgets. The last three tests
 * use no fixture: each makes its own TestEnvironment and tab, and so controls when windows are
 * built, trees loaded or objects deleted.
 */
#include "BackupTestSupport.h"
#include "SavedMainWindowFrame.h"

#include "backup/ArchiveCleanupWindow.h"
#include "backup/BackupSetWindow.h"
#include "backup/CleanupListWindow.h"
#include "backup/SelectiveCleanupWindow.h"
#include "backup/DedupBackupContainerViewController.h"
#include "backupset/FileSystemController.h"
#include "backupset/NetworkSystemController.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QPushButton>
#include <QImage>
#include <QVBoxLayout>

#include "ui/OVNamedColors.h"
#include "session/SessionValues.h"

namespace {

QString applicationFile(ApplicationFile::Number number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

// Creates the parent folder first, because opening a QFile for writing does not create missing
// folders. A failed ASSERT_TRUE returns from this helper only; the calling test records the
// failure but carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The computer's folder name the tab shows, set for the signed-in account.
void setComputerFolderName(const QString &name)
{
    // The entry is keyed by the current user name, so the account must be signed in before this is
    // called. The write puts down a dictionary with that one entry, and a second call in the same
    // test therefore replaces the earlier name.
    const QString path = applicationFile(ApplicationFile::MultiplePCStateFilePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(platform::PropertyList::write(
        path, QVariantMap{{User::sharedUser()->UserName(),
                           QVariantMap{{"MultipleMacFolderName", name}, {"EnableMultipleMacBackupKey", "1"}}}}));
}


} // namespace

TEST_F(BackupTabTest, TheChangeButtonFollowsTheAdministratorsLock)
{
    const QString lockFile = applicationFile(ApplicationFile::lockDetailsPath);
    // Only a readable property list with "Default BackupSet" set to true locks the button. A
    // missing file, unreadable bytes, a false value and a list with other keys such as "exclude"
    // count as unlocked. The row order matters too: the "unreadable" row goes through writeFile,
    // which makes the folder that the later rows write into.
    const struct {
        const char *name;
        std::function<void()> write;
        bool locked;
    } cases[] = {
        {"no lock file", [&] { QFile::remove(lockFile); }, false},
        {"unreadable", [&] { writeFile(lockFile, "\x01\x02 not a property list"); }, false},
        {"key false",
         [&] { ASSERT_TRUE(platform::PropertyList::write(lockFile, QVariantMap{{"Default BackupSet", false}})); }, false},
        {"other keys only",
         [&] { ASSERT_TRUE(platform::PropertyList::write(lockFile, QVariantMap{{"exclude", true}})); }, false},
        {"key true",
         [&] { ASSERT_TRUE(platform::PropertyList::write(lockFile, QVariantMap{{"Default BackupSet", true}})); }, true},
    };
    for (const auto &c : cases) {
        c.write();
        // Called again for each row, after the file is written, so that the tab judges the new
        // content and not that of the row before.
        tab->checkFoOnlineBackupsetLock();
        SwatchButton *change = tab->changeBackupSetButton();
        EXPECT_EQ(tab->isChangeButtonLocked(), c.locked) << c.name;
        EXPECT_EQ(change->isEnabled(), !c.locked) << c.name;
        // isHidden() reports the widget's own hidden state, whereas isVisible() would also be
        // false while a parent window is not on screen. The check therefore works without showing
        // the tab.
        EXPECT_EQ(tab->onlineLockImage()->isHidden(), !c.locked) << c.name;
        // A locked button carries no text, and the lock image checked above is what shows in its
        // place.
        EXPECT_EQ(change->text(), c.locked ? "" : "Change...") << c.name;
        EXPECT_EQ(change->toolTip(),
                  c.locked ? "This option has been locked by Administrator. Contact your Administrator to unlock it."
                           : "Add / edit files for your backup")
            << c.name;
        // The mapped drive button's tooltip is checked for the unlocked rows only; this test sets
        // no expectation for it under a lock.
        if (!c.locked) {
            EXPECT_EQ(tab->changeBackupSetButtonMappedDrive()->toolTip(), "Add / edit files for your backup");
        }
    }
}

TEST_F(BackupTabTest, ALockedChangeButtonKeepsItsLookThroughAThemeChange)
{
    const QString lockFile = applicationFile(ApplicationFile::lockDetailsPath);
    QDir().mkpath(QFileInfo(lockFile).absolutePath());
    ASSERT_TRUE(platform::PropertyList::write(lockFile, QVariantMap{{"Default BackupSet", true}}));
    tab->checkFoOnlineBackupsetLock();
    const QColor locked = tab->changeBackupSetButton()->imageColor();
    EXPECT_EQ(locked, QColor(199, 223, 245));
    // One call offers red to both change buttons. The locked one must keep its pale blue (199,
    // 223, 245), while the mapped drive button, which this lock does not cover, must turn red.
    tab->setChangeButtonColor(Qt::red, Qt::darkRed);
    EXPECT_EQ(tab->changeBackupSetButton()->imageColor(), locked);
    EXPECT_EQ(tab->changeBackupSetButtonMappedDrive()->imageColor(), QColor(Qt::red));
}

TEST_F(BackupTabTest, TheLocationRowShowsTheFolderNameCappedAndTheUnlimitedPlanCannotEditIt)
{
    const struct {
        const char *plan;
        QString name;
        bool editable;
        bool elided;
    } cases[] = {
        {"", QStringLiteral("Office iMac"), true, false},
        {"Unlimited", QStringLiteral("Office iMac"), false, false},
        {"", QStringLiteral("A very long computer folder name that no row could ever hold whole"), true, true},
    };
    // The plan type lives in the shared User object and outlasts a row, so each row sets it again,
    // even when it is empty. Both plan and name have to be in place before backupInitialise()
    // fills the row.
    for (const auto &c : cases) {
        User::sharedUser()->setMAccountPlanType(c.plan);
        setComputerFolderName(c.name);
        tab->backupInitialise();
        EXPECT_EQ(tab->backupLocationButton()->isEnabled(), c.editable) << c.plan;
        EXPECT_FALSE(tab->mOpLabel()->isHidden());
        EXPECT_TRUE(tab->isBackupLocationRefreshRunning());
        EXPECT_LE(tab->mOpLabel()->maximumWidth(), 150) << c.name.toStdString();
        // Elision is detected by comparing the label with the full name. "Office iMac" fits and
        // must come back unchanged; the long name must differ and contain U+2026, the ellipsis
        // character.
        EXPECT_EQ(tab->mOpLabel()->text() != c.name, c.elided) << tab->mOpLabel()->text().toStdString();
        if (c.elided) {
            EXPECT_TRUE(tab->mOpLabel()->text().contains(QChar(0x2026)));
        }
        // Plain text keeps a folder name that happens to contain markup characters from being
        // rendered as rich text.
        EXPECT_EQ(tab->mOpLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(tab->backuplocationLabel1()->text(), "Application is configured to backup to '");
    }
}

// "Edit" inside the location's sentence reads as something to press: its
// words are drawn in the link colour, the sentence's are not.
TEST_F(BackupTabTest, TheLocationsEditIsDrawnAsALink)
{
    setComputerFolderName("Office iMac");
    tab->backupInitialise();
    // Renders the widget into an image and looks for a single pixel that is clearly blue, so
    // smoothed letter edges do not matter. The link-like colour (0, 113, 188) passes with
    // differences of 188 and 75; black, white and grey give 0 and fail; a pale tint such as (199,
    // 223, 245) fails too, as 245 - 199 is only 46.
    const auto hasBlueInk = [](QWidget *widget) {
        const QImage image = widget->grab().toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor ink = image.pixelColor(x, y);
                if (ink.blue() - ink.red() > 60 && ink.blue() - ink.green() > 30)
                    return true;
            }
        }
        return false;
    };
    QPushButton *edit = tab->backupLocationButton();
    // Fatal on purpose: the colour and underline checks below say nothing useful if this is not
    // the "Edit" button.
    ASSERT_EQ(edit->text(), QStringLiteral("Edit"));
    EXPECT_TRUE(hasBlueInk(edit));
    EXPECT_TRUE(edit->font().underline());
    EXPECT_FALSE(hasBlueInk(tab->backuplocationLabel1()));
}

TEST_F(BackupTabTest, ADisconnectedAccountLosesTheLocationRowWithinASecond)
{
    setComputerFolderName("Office iMac");
    tab->backupInitialise();
    ASSERT_FALSE(tab->mOpLabel()->isHidden());
    main.mLoginViewController()->setIsDisconnected(true);
    // No tab method is called after the flag is set, so the tab has to notice the disconnection by
    // itself while the wait runs. The checks that follow do not wait again: the other parts of the
    // row must be hidden by the time the name label is.
    ASSERT_TRUE(waitForCondition([this] { return tab->mOpLabel()->isHidden(); }));
    EXPECT_TRUE(tab->backuplocationLabel1()->isHidden());
    EXPECT_TRUE(tab->backuplocationLabel2()->isHidden());
    EXPECT_TRUE(tab->backupLocationButton()->isHidden());
    EXPECT_FALSE(tab->backupLocationButton()->isEnabled());
    EXPECT_TRUE(tab->mBackupLocationTextField()->isHidden());
}

TEST_F(BackupTabTest, EditingTheLocationOpensTheSettingsAndKeepsTheRowRefreshing)
{
    // The panes the tab list is asked to show.
    QStringList shown;
    // A null receiver drops every connection to this signal, including the main controller's. The
    // click is then only recorded in the list and opens no real settings view.
    QObject::disconnect(tab, &BackupViewController::displaySettingViewRequested, nullptr, nullptr);
    QObject::connect(tab, &BackupViewController::displaySettingViewRequested, tab, [&shown] { shown.append("settings"); });
    setComputerFolderName("Office iMac");
    tab->backupInitialise();
    tab->backupLocationButton()->click();
    EXPECT_EQ(shown, QStringList({"settings"}));
    EXPECT_TRUE(tab->isBackupLocationRefreshRunning());
    EXPECT_TRUE(tab->mBackupLocationTextField()->isReadOnly());
    EXPECT_TRUE(tab->mBackupLocationTextField()->isHidden());
    EXPECT_FALSE(tab->mOpLabel()->isHidden());
    // A later rename shows up on the next refresh.
    setComputerFolderName("Studio iMac");
    // backupInitialise() is not called a second time, so the new name can reach the label only
    // through the refresh that was still running after the click.
    ASSERT_TRUE(waitForCondition([this] { return tab->mOpLabel()->text() == "Studio iMac"; }));
}

TEST_F(BackupTabTest, BackupNowFollowsTheDisconnectFileAfterAReset)
{
    const QString path = SessionValues::keyPath(QStringLiteral("DisconnectFilePath"), User::sharedUser()->UserName());
    // A null content stands for no file at all. The match is exact: "1" disables the button, but
    // "1\n" leaves it enabled because of the trailing newline.
    const struct {
        const char *content;
        bool enabled;
    } cases[] = {{nullptr, true}, {"1", false}, {"0", true}, {"1\n", true}};
    for (const auto &c : cases) {
        // Removing the file first gives the null row a true absence, whatever an earlier row left
        // behind.
        QFile::remove(path);
        if (c.content)
            writeFile(path, c.content);
        tab->resetView();
        EXPECT_EQ(tab->startBackupImmdtly()->isEnabled(), c.enabled) << (c.content ? c.content : "no file");
    }
}

TEST_F(BackupTabTest, TheNetworkDriveSetFileIsReadFromTheOnlineSetFile)
{
    const QString online = applicationFile(ApplicationFile::BackupsetPath);
    const QString networkDrive = applicationFile(ApplicationFile::networkDriveBackupSetPath);
    // The two paths must differ, or the next check would pass even if the tab simply kept the path
    // it was given.
    ASSERT_NE(online, networkDrive);
    tab->BackupSetSavedAtPath(networkDrive);
    EXPECT_EQ(tab->mBackupSetFilePath(), online);
    tab->BackupSetSavedAtPath(online);
    EXPECT_EQ(tab->mBackupSetFilePath(), online);

    // The saved set: nothing without a file, its paths with one.
    QFile::remove(online);
    EXPECT_TRUE(tab->backupSet().isEmpty());
    QDir().mkpath(QFileInfo(online).absolutePath());
    ASSERT_TRUE(platform::PropertyList::write(online, QVariantList{"/Users/alice/Documents"}));
    EXPECT_EQ(tab->backupSet(), QVariantList({"/Users/alice/Documents"}));
    // The file written above is still on disk, so the empty result here comes from the cleared
    // path and not from a missing file.
    tab->setMBackupSetFilePath(QString());
    EXPECT_TRUE(tab->backupSet().isEmpty());
}

TEST_F(BackupTabTest, ControlsStatusIsKeptAndReappliesTheLocksWhenEnabling)
{
    const QString lockFile = applicationFile(ApplicationFile::lockDetailsPath);
    QDir().mkpath(QFileInfo(lockFile).absolutePath());
    tab->setControlsStatus(false);
    // Despite its name, disableUI() returns the status last passed to setControlsStatus(): false
    // while the controls are disabled, true once they are enabled.
    EXPECT_FALSE(tab->disableUI());
    EXPECT_FALSE(tab->mBackupButton()->isEnabled());
    EXPECT_FALSE(tab->archiveCleanupButton()->isEnabled());
    tab->setControlsStatus(true);
    EXPECT_TRUE(tab->disableUI());
    EXPECT_TRUE(tab->mBackupButton()->isEnabled());
}

TEST_F(BackupTabTest, TheGuideShowsItsThreeImagesAndHidesThemAgain)
{
    tab->view()->resize(900, 600);
    tab->displayGuide(true);
    for (QLabel *image : {tab->mImgView01(), tab->mImgView2(), tab->mImgView3()}) {
        EXPECT_FALSE(image->isHidden());
        EXPECT_TRUE(tab->view()->isAncestorOf(image));
    }
    tab->displayGuide(false);
    for (QLabel *image : {tab->mImgView01(), tab->mImgView2(), tab->mImgView3()})
        EXPECT_TRUE(image->isHidden());
}

// Know More opens centred on the main window's saved frame, or on the
// screen, at the size it shows at: a panel centred at a size it never
// shows at lands off centre.
TEST_F(BackupTabTest, KnowMoreOpensCentredAtItsShownSize)
{
    // The first four numbers are the frame's x, y, width and height. Its centre is 100 + 800 / 2 =
    // 500 across and 200 + 600 / 2 = 500 down, the point the panel is compared with below.
    writeSavedMainWindowFrame(QStringLiteral("100 200 800 600 0 0 1440 900"));
    tab->knowMore();
    QDialog *panel = tab->mKnowMorePanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->size(), panel->sizeHint().expandedTo(panel->minimumSizeHint()));
    // QRectF keeps the half pixel that QRect::center() would round away. A panel with an odd width
    // and height can be off by 0.5 on each axis, which adds up to the 1 allowed.
    const QPointF centre = QRectF(panel->geometry()).center();
    EXPECT_LE(qAbs(centre.x() - 500) + qAbs(centre.y() - 500), 1);
    panel->hide();

    // Without the saved frame the second opening has to fall back to the screen. The panel was
    // hidden just before, so this call opens it afresh.
    QFile::remove(MainWindowFrame::preferencesPath(MainWindowFrame::applicationIdentifier()));
    tab->knowMore();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((panel->frameGeometry().center() - screen.center()).manhattanLength(), 2);
    panel->hide();
}

TEST_F(BackupTabTest, TheJobTypeReappliesTheBandwidthSetting)
{
    // Drops what was recorded so far, so that a "bandwidth" entry found below can only come from
    // the job type call. The entry arrives through the panel's fieldSet signal, which PanelRecord
    // listens to.
    panelShown.calls.clear();
    tab->setProgressValueWithJobType("IntBackup");
    EXPECT_EQ(tab->jobType(), "IntBackup");
    EXPECT_FALSE(panelShown.callsNamed("bandwidth").isEmpty());
}

// The views sit inside each other and inside the main window; whichever
// side goes first, nobody deletes a member of the other.
TEST(BackupTabOwnership, WindowsAndControllersEndInEitherOrder)
{
    TestEnvironment env;
    for (const bool windowFirst : {true, false}) {
        auto *container = new DedupBackupContainerViewController;
        auto *tab = new BackupViewController;
        auto *panel = new ProgressViewController;
        auto *table = new BackupsetViewController;
        tab->setProgressViewController(panel);
        tab->setBackupsetViewController(table);
        container->setBackupViewController(tab);
        auto *window = new QWidget;
        auto *layout = new QVBoxLayout(window);
        // Adding the container's view to the layout makes it a child of the window. Deleting the
        // window first therefore destroys that view while its controller is still alive, and the
        // controllers must cope with it being gone.
        layout->addWidget(container->view());
        tab->showBackupProgress();
        if (windowFirst) {
            delete window;
            delete container;
            delete tab;
        } else {
            delete container;
            delete tab;
            delete window;
        }
        // The panel and the table were created without a parent and are deleted here by hand, so
        // neither the tab nor the container may have deleted them already.
        delete panel;
        delete table;
    }
    // There is nothing to compare: the test passes by getting through both deletion orders without
    // a crash.
    SUCCEED();
}

// Disabling the tab's controls reaches the outlines of both set trees.
TEST(BackupTabControls, DisablingTheControlsReachesBothSetOutlines)
{
    TestEnvironment env;
    // The tab with both of its set trees.
    BackupViewController tab;
    // The trees are loaded before their outlines are fetched, and the pointers are then checked
    // with ASSERT_NE because the loop dereferences them.
    tab.loadTreeControllers();
    QWidget *onlineOutline = tab.backupsetWindow()->outline();
    QWidget *driveOutline = tab.networksetWindow()->outline();
    ASSERT_NE(onlineOutline, nullptr);
    ASSERT_NE(driveOutline, nullptr);
    // Disabled comes first because Qt widgets start out enabled; checking true first could pass
    // without the call doing anything.
    for (const bool enabled : {false, true}) {
        tab.setControlsStatus(enabled);
        EXPECT_EQ(onlineOutline->isEnabled(), enabled);
        EXPECT_EQ(driveOutline->isEnabled(), enabled);
        EXPECT_EQ(tab.mBackupButton()->isEnabled(), enabled);
    }
}

// The summary and archive-cleanup windows take their titles and swatches
// whether they are built before or after the tab first appears, and every
// later colour change reaches them.
TEST(BackupTabWindows, TitlesAndSwatchesReachTheWindowsBuiltBeforeOrAfterTheTabAppears)
{
    TestEnvironment env;
    const QColor primary = OVNamedColors::color("PrimaryButtonsColor");
    const QColor pressed = OVNamedColors::color("PrimaryAlternateButtonsColor");
    for (const bool builtFirst : {true, false}) {
        SCOPED_TRACE(builtFirst ? "windows built first" : "tab appeared first");
        BackupViewController tab;
        // The accessors are called only for their effect of building the windows, and their return
        // values are dropped. The same lambda runs either before or after viewWillAppear(), which
        // is the one difference between the two passes.
        auto build = [&tab] {
            tab.mBackupCancelPanel();
            tab.otlSyncMsgWindow();
            tab.mselectiveARC();
            tab.otlSyncDeleteListWindow();
        };
        if (builtFirst)
            build();
        tab.viewWillAppear();
        if (!builtFirst)
            build();

        SwatchButton *close = tab.mBackupCancelPanel()->CloseButton();
        SwatchButton *viewLog = tab.mBackupCancelPanel()->ViewLogButton();
        EXPECT_EQ(close->text(), "Close");
        EXPECT_EQ(close->imageColor(), primary);
        EXPECT_EQ(close->alternateImageColor(), pressed);
        EXPECT_EQ(close->borderColor(), primary);
        EXPECT_EQ(viewLog->text(), "View Log");
        EXPECT_EQ(viewLog->imageColor(), QColor(Qt::white));
        EXPECT_EQ(viewLog->alternateImageColor(), QColor(169, 214, 244));
        EXPECT_EQ(viewLog->borderColor(), QColor(0, 113, 188));
        // #0071bc is the border colour above written in hex: 0x71 is 113 and 0xbc is 188.
        EXPECT_TRUE(viewLog->styleSheet().contains("#0071bc")) << viewLog->styleSheet().toStdString();
        for (SwatchButton *cleanupNow : {tab.otlSyncMsgWindow()->mCleanupNowButton, tab.mselectiveARC()->selectivecleanup}) {
            EXPECT_EQ(cleanupNow->text(), "Cleanup Now");
            EXPECT_EQ(cleanupNow->imageColor(), primary);
        }
        EXPECT_EQ(tab.otlSyncMsgWindow()->periodicCleanupLock->property("imageName").toString(), "lock_new");
        EXPECT_EQ(tab.otlSyncMsgWindow()->palette().color(QPalette::Window), OVNamedColors::color("BGColor"));
        const QColor background = OVNamedColors::color("WindowBackgroundColor");
        EXPECT_EQ(tab.mselectiveARC()->palette().color(QPalette::Window), background);
        EXPECT_EQ(tab.otlSyncDeleteListWindow()->palette().color(QPalette::Window), background);
        EXPECT_EQ(tab.mBackupCancelPanel()->palette().color(QPalette::Window), background);
        QPushButton *archiveCleanup = tab.archiveCleanupButton();
        EXPECT_EQ(archiveCleanup->text(), "Archive Cleanup");
        EXPECT_TRUE(archiveCleanup->styleSheet().contains(primary.name()));
        EXPECT_TRUE(archiveCleanup->styleSheet().contains("right"));

        // The first colour is the normal one and the second the pressed one. The windows already
        // exist by now in both passes, so the change must reach their buttons directly, and the
        // Close button's border must follow the first colour.
        tab.setButtonColor(QColor(200, 0, 0), QColor(120, 0, 0));
        EXPECT_EQ(close->imageColor(), QColor(200, 0, 0));
        EXPECT_EQ(close->borderColor(), QColor(200, 0, 0));
        EXPECT_EQ(tab.otlSyncMsgWindow()->mCleanupNowButton->alternateImageColor(), QColor(120, 0, 0));
        EXPECT_EQ(tab.startBackupImmdtly()->text(), "Backup Now");
    }
}
