/*
 * Drives the exclusion settings view through its edits, saves, lock and drawing, with a scripted
 * file panel in place of a dialog. An edit changes the view's rows and reaches the trees as a
 * notice at once, while the store changes only on a save. A save may first ask the user, then
 * writes the store, asks for a backup enumeration on deduplicated accounts and tells the daemon.
 * The tests follow that order and check that a refused or failed save stops the later steps. The
 * last test needs none of this and checks the real file dialog on its own.
 */
#include "EventLoopWait.h"
#include "ExclusionViewTestSupport.h"
#include "../foundation_widgets/ScreenshotFolder.h"
#include "WindowFit.h"

#include "backup/BackupViewController.h"
#include "backupset/ExcludeViewController.h"
#include "backupset/ExclusionDefaults.h"
#include "backupset/ExclusionFilePanel.h"
#include "backupset/ExclusionLists.h"
#include "backupset/ExclusionNotices.h"
#include "backupset/ExclusionTableModel.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "settings/SettingsViewController.h"
#include "ui/KeyDownInTableView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

namespace {

using namespace ExclusionKeys;

class ExcludeView : public LinkedExclusionTest {
protected:
    void SetUp() override
    {
        LinkedExclusionTest::SetUp();
        view = new ExcludeViewController;
        place(view);
        // The raw pointer is taken before the move empties the unique_ptr. The view owns the panel
        // afterwards, so chooser is valid only while the view keeps that panel.
        auto panel = std::make_unique<AnsweringPanel>();
        chooser = panel.get();
        view->setFilePanel(std::move(panel));
        view->loadExcludeSet();
        // Registered after the first load, so the list holds only notices caused by the test
        // itself.
        treeNotices = platform::NotificationCenter::defaultCenter()->addObserver(
            ExclusionNotices::treesNoticeName(), [this](const platform::Notification &n) {
                // The notice's object names the operation and is also the key of its value.
                // toStringList turns a single string into a list of one, so "Remove" with a string
                // and "add" with a list print alike, as in "Remove /mine".
                notices << n.object.toString() + " " + n.userInfo.value(n.object.toString()).toStringList().join(',');
            });
    }
    void TearDown() override
    {
        // The view goes first, while everything the base fixture set up for it still exists.
        delete view;
        LinkedExclusionTest::TearDown();
    }

    // Answers at once, so no modal dialog blocks the test. The answer stays in place until it is
    // replaced; with none set, the panel returns nullopt.
    struct AnsweringPanel : ExclusionFilePanel {
        std::optional<QStringList> answer;
        std::optional<QStringList> choosePaths(QWidget *) override { return answer; }
    };

    void addPath(const QString &path)
    {
        chooser->answer = QStringList{path};
        view->addFilesToExclusionList();
    }
    // Returns -1 when there is no such row. Names are compared with case, so "/mine" and "/MINE"
    // are different rows.
    int fullRow(const QString &name) const
    {
        const auto &rows = view->rows().mExcludeFileDataSource();
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).name() == name)
                return i;
        return -1;
    }
    // Looks up the name as the row shows it, "Report", not the "*Report*" form that is sent to the
    // trees.
    int patternRow(const QString &name) const
    {
        const auto &rows = view->rows().partialExcludeTagValueArr();
        for (int i = 0; i < rows.size(); ++i)
            if (rows.at(i).name() == name)
                return i;
        return -1;
    }
    void select(KeyDownInTableView *table, int row) { table->selectRow(row); }
    void pressDelete(KeyDownInTableView *table)
    {
        // sendEvent delivers the key before it returns, so the event can live on the stack, the
        // table needs no focus, and the result can be checked on the next line.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(table, &press);
    }

    ExcludeViewController *view = nullptr;
    AnsweringPanel *chooser = nullptr;
    QStringList notices;
    platform::NotificationCenter::Observation treeNotices;
};

TEST_F(ExcludeView, FullSaveWritesTheStoreThenTellsTheDaemon)
{
    link();
    struct Case {
        const char *name;
        bool dedup;
        bool backupRunning;
        const char *clicked;
        bool saved;
        QStringList backupCalls;
    };
    const QStringList enumeration{"enumNow 1", "fromSetting 1", "enumerate ExcludeSettings after write"};
    // The question depends on both flags: a running backup alone does not raise it, nor does a
    // deduplicated account that is idle. Only the pair does, and then the answer decides whether
    // anything is written.
    const QList<Case> cases = {
        {"standard account", false, true, "Yes", true, {}},
        {"deduplicated, idle", true, false, "Yes", true, enumeration},
        {"deduplicated, backup running, Yes", true, true, "Yes", true, enumeration},
        {"deduplicated, backup running, No", true, true, "No", false, {}},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case gets its own path, "/case/0" to "/case/3", so an entry saved by an earlier
        // case cannot make a later check pass.
        const QString path = QStringLiteral("/case/%1").arg(n++);
        HCUtility::setUserTypeWithDedupState(c.dedup);
        backup.running = c.backupRunning;
        backup.calls.clear();
        // Looks in the store at the moment it is called, not when it is set. It captures this
        // pass's path by reference, so each pass has to install a new one.
        backup.storeHoldsChange = [&] { return list(kUserSpecifiedExclusion).contains(path); };
        session.clicks.asked.clear();
        session.clicks.script = {c.clicked};
        settings.dirty.clear();
        daemon.clearReceived();

        addPath(path);
        view->saveExcludeSettings();
        EXPECT_EQ(list(kUserSpecifiedExclusion).contains(path), c.saved) << c.name;
        // Expects one question only when both flags are set; the first case has a running backup
        // and still expects 0.
        EXPECT_EQ(session.clicks.asked.size(), c.dedup && c.backupRunning ? 1 : 0) << c.name;
        EXPECT_EQ(backup.calls, c.backupCalls) << c.name;
        EXPECT_EQ(typesUpToSentinel(), c.saved ? QStringList{"ExcludeChanged"} : QStringList{}) << c.name;
        if (c.saved) {
            // value(0) gives an empty map when no message came, so a missing message fails the
            // comparison instead of reading past the end.
            EXPECT_EQ(daemon.receivedOfType("ExcludeChanged").value(0).value("data").toMap().value("UserName"), "Alice");
            EXPECT_TRUE(daemon.receivedOfType("ExcludeChanged").value(0).value("data").toMap().contains("Profile"));
            // The list was emptied before the edit, so the last entry belongs to this pass. last()
            // needs at least one entry.
            EXPECT_EQ(settings.dirty.last(), false) << c.name;
            EXPECT_FALSE(view->isExcludeSettingChanged());
        } else {
            // "No" reloads the stored exclusions: the edit is gone, and with
            // it anything unsaved; a save with nothing changed asks nothing.
            EXPECT_EQ(fullRow(path), -1) << c.name;
            EXPECT_FALSE(view->isExcludeSettingChanged());
            EXPECT_EQ(settings.dirty.last(), false);
            session.clicks.asked.clear();
            daemon.clearReceived();
            // The account is still deduplicated and the backup still running here, so only the
            // lack of changes keeps the question away.
            view->saveExcludeSettings();
            EXPECT_TRUE(session.clicks.asked.isEmpty());
            // The calls were not cleared after the first save, so this covers both saves.
            EXPECT_EQ(backup.calls, QStringList{});
            EXPECT_EQ(typesUpToSentinel(), QStringList{});
        }
    }
}

TEST_F(ExcludeView, SaveWithNothingChangedWritesTheStoreAndSendsNothing)
{
    link();
    // With the store gone, the entries checked below can only come from this save, although no row
    // was edited.
    QFile::remove(ExclusionStore::path());
    view->saveExcludeSettings();
    EXPECT_EQ(list(kDefaultExclusion).size(), ExclusionDefaults::systemList().size());
    EXPECT_EQ(typesUpToSentinel(), QStringList{});
}

TEST_F(ExcludeView, AFailedSaveKeepsEverythingUnsavedAndSendsNothing)
{
    link();
    addPath("/mine");
    // The store is damaged after the edit, so the view holds a valid unsaved row when the write
    // fails.
    const QByteArray corrupt = writeCorruptStore();
    // Drops the entries made by the edit; the single true expected below is therefore reported by
    // the failed save.
    settings.dirty.clear();
    view->saveExcludeSettings();
    EXPECT_EQ(storeBytes(), corrupt);
    // Told once the step has ended.
    EXPECT_TRUE(waitForCondition([this] { return session.clicks.asked.size() == 1; }));
    EXPECT_TRUE(view->isExcludeSettingChanged());
    EXPECT_EQ(settings.dirty, QList<bool>{true});
    EXPECT_EQ(typesUpToSentinel(), QStringList{});

    // The view's own save has to stop at the same failure, before it announces anything on either
    // channel.
    view->saveExcludeViewSettings();
    EXPECT_EQ(typesUpToSentinel(), QStringList{});
}

TEST_F(ExcludeView, OwnSaveWritesThenAnnouncesTheSettingsChannel)
{
    link();
    HCUtility::setUserTypeWithDedupState(true);
    addPath("/mine");
    view->saveExcludeViewSettings();
    // Has to be checked before the event loop runs, because the button is enabled again once
    // events are processed.
    EXPECT_FALSE(view->ExcludeSaveSettings()->isEnabled());
    EXPECT_EQ(list(kUserSpecifiedExclusion).value("/mine"), QVariant(1));
    EXPECT_EQ(backup.calls.value(2), "enumerate ExcludeSettings after write");
    // The order counts: the settings channel is announced before the daemon hears of the change.
    EXPECT_EQ(typesUpToSentinel(), (QStringList{"RemoteManage", "ExcludeChanged"}));
    EXPECT_TRUE(waitForCondition([this] { return view->ExcludeSaveSettings()->isEnabled(); }));
}

TEST_F(ExcludeView, DefaultRowsCannotBeRemoved)
{
    KeyDownInTableView *table = view->mExcludeFilesTableView();
    addPath("/mine");
    // The count includes the removable "/mine", so a removal that hits the wrong row would show up
    // as well.
    const qsizetype count = view->rows().mExcludeFileDataSource().size();
    // One row from the system defaults and one from the profile defaults, since both kinds are
    // protected.
    for (const QString &name : {QStringLiteral("/System"), ExclusionDefaults::profileList().at(0)}) {
        select(table, fullRow(name));
        EXPECT_FALSE(view->removeFromExclusionListButton()->isEnabled()) << name.toStdString();
        EXPECT_FALSE(view->validateMenuItem(ExcludeViewController::MenuItem::RemoveFullPath));
        pressDelete(table);
        // Called directly, past the disabled button, so the method itself has to refuse a default
        // row.
        view->removeFilesFromExclusionList();
        EXPECT_EQ(view->rows().mExcludeFileDataSource().size(), count);
    }
    // Adding "/mine" has already posted an "add", which would otherwise stand before the expected
    // "Remove".
    notices.clear();
    select(table, fullRow("/mine"));
    EXPECT_TRUE(view->removeFromExclusionListButton()->isEnabled());
    pressDelete(table);
    EXPECT_EQ(fullRow("/mine"), -1);
    EXPECT_EQ(notices, QStringList{"Remove /mine"});
    EXPECT_EQ(settings.dirty.last(), true);
}

TEST_F(ExcludeView, EditsReachTheTreesAtOnce)
{
    addPath("/mine");
    addPath("/MINE");
    EXPECT_EQ(notices, (QStringList{"add /mine", "add /MINE"}));
    // The defaults and a row for each spelling: here they name two files.
    EXPECT_EQ(view->rows().mExcludeFileDataSource().size(),
              ExclusionDefaults::systemList().size() + ExclusionDefaults::profileList().size() + 2);

    // A check-box click flips the row once and says which way.
    notices.clear();
    auto *model = view->mExcludeFilesTableView()->model();
    const QModelIndex state = model->index(fullRow("/mine"), ExclusionTableModel::StateColumn);
    // Goes through the model as a click would. Unticking sets the state to 0 and posts "Remove",
    // but the row stays in the list.
    model->setData(state, Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(view->rows().mExcludeFileDataSource().at(fullRow("/mine")).state(), 0);
    model->setData(state, Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(view->rows().mExcludeFileDataSource().at(fullRow("/mine")).state(), 1);
    EXPECT_EQ(notices, (QStringList{"Remove /mine", "add /mine"}));

    // A new pattern, reused while unnamed, renamed, and sent as the set.
    notices.clear();
    view->addPartialPathToExclusionList();
    view->addPartialPathToExclusionList();
    // The row number is taken before the rename, since a search for "New Item" finds nothing
    // afterwards. The second add reused this row, so the count grows by 1, not 2.
    const int item = patternRow("New Item");
    EXPECT_EQ(view->rows().partialExcludeTagValueArr().size(), ExclusionDefaults::patterns().size() + 1);
    auto *patterns = view->mPartialExcludeListTableView()->model();
    patterns->setData(patterns->index(item, ExclusionTableModel::PathColumn), "Report", Qt::EditRole);
    EXPECT_EQ(view->rows().partialExcludeTagValueArr().at(item).name(), "Report");
    // The notice carries the whole set, default patterns included, so only its start and the new
    // member are checked.
    EXPECT_TRUE(notices.last().startsWith("PartialExcludeSet"));
    EXPECT_TRUE(notices.last().contains("*Report*"));
}

TEST_F(ExcludeView, TheLockFreezesOnlyThePatternPane)
{
    // Written after the view has loaded, so the lock must take effect without loading the
    // exclusions again.
    ASSERT_TRUE(platform::PropertyList::write(file(ApplicationFile::lockDetailsPath), QVariantMap{{"exclude", true}}));
    view->changePathView(ExcludeViewController::PatternPane);
    EXPECT_EQ(view->dummyCustomView()->currentIndex(), 1);
    EXPECT_TRUE(view->shouldLockPartialExcludeChanges());
    EXPECT_FALSE(view->excludeLockIcon()->isHidden());
    EXPECT_FALSE(settings.excludeLockIcon.isHidden());
    EXPECT_FALSE(view->ExcludeSaveSettings()->isEnabled());
    EXPECT_FALSE(view->addToPartialExclusionListButton()->isEnabled());
    const qsizetype count = view->rows().partialExcludeTagValueArr().size();
    view->addPartialPathToExclusionList();
    // Put straight into the rows, past the locked add button, so that there is a row of the user's
    // own to try to delete.
    view->rows().partialExcludeTagValueArr().append(SourceListNode("mine", 1));
    select(view->mPartialExcludeListTableView(), int(count));
    pressDelete(view->mPartialExcludeListTableView());
    // Exactly count + 1 shows two things: the locked add made no row, and the delete key removed
    // none.
    EXPECT_EQ(view->rows().partialExcludeTagValueArr().size(), count + 1);
    auto *patterns = view->mPartialExcludeListTableView()->model();
    EXPECT_FALSE(patterns->flags(patterns->index(0, ExclusionTableModel::StateColumn)) & Qt::ItemIsEnabled);

    // The lock file still says locked; the change of pane alone lifts the lock and hides both
    // icons.
    view->changePathView(ExcludeViewController::FullPathPane);
    EXPECT_FALSE(view->shouldLockPartialExcludeChanges());
    EXPECT_TRUE(view->excludeLockIcon()->isHidden());
    EXPECT_TRUE(settings.excludeLockIcon.isHidden());
    addPath("/mine");
    EXPECT_NE(fullRow("/mine"), -1);
}

TEST_F(ExcludeView, TheTreesExcludeActionReloadsTheFullPathRows)
{
    // The store is written before the notice, because the view answers the notice by reading the
    // store again.
    ASSERT_TRUE(ExclusionLists::writeFilePathToExcludePreferences("Alice", "/from/tree", 1, false));
    ExclusionNotices::postToSettingsView(QStringLiteral("add"), QStringLiteral("/from/tree"));
    EXPECT_NE(fullRow("/from/tree"), -1);
}

TEST_F(ExcludeView, BothPanesRenderOffscreen)
{
    const ScreenshotFolder folder;
    addPath(env.root());
    view->rows().partialExcludeTagValueArr().append(SourceListNode("Report", 0));
    // The pattern was appended to the rows directly, so the tables have to be loaded again to show
    // it.
    view->loadTableViews();
    QWidget *widget = view->view();
    widget->resize(560, 380);
    widget->show();
    for (int pane : {ExcludeViewController::FullPathPane, ExcludeViewController::PatternPane}) {
        view->changePathView(pane);
        const QImage image = widget->grab().toImage();
        EXPECT_FALSE(image.isNull());
        // The choice of name relies on FullPathPane being 0.
        const QString name = pane == 0 ? "exclusions-full-path.png" : "exclusions-patterns.png";
        ASSERT_TRUE(image.save(folder.filePath(name), "PNG")) << name.toStdString();
        // The misdrawn rows are joined and compared with an empty text, so a failure prints which
        // rows they are.
        EXPECT_EQ(WindowFit::misdrawnRows(widget).join(QLatin1Char('\n')).toStdString(), "") << name.toStdString();
    }
}

} // namespace

namespace {

// The real panel: files by default, one folder once its box is ticked.
TEST(ExclusionFilePanelDialog, OffersFoldersBesideFiles)
{
    // The dialog is only built, never run, so nothing blocks. It has no parent, so the unique_ptr
    // is its sole owner.
    const std::unique_ptr<QFileDialog> dialog = QtExclusionFilePanel::makeDialog(nullptr);
    auto *folders = dialog->findChild<QCheckBox *>(QStringLiteral("chooseFolders"));
    ASSERT_NE(folders, nullptr);
    // The extra check box is a Qt widget, which a native system dialog could not show.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    struct Case {
        bool ticked;
        QFileDialog::FileMode mode;
    };
    // Ticks first and unticks second, so the way back to choosing files is covered too.
    for (const Case &c : {Case{true, QFileDialog::Directory}, Case{false, QFileDialog::ExistingFiles}}) {
        folders->setChecked(c.ticked);
        EXPECT_EQ(dialog->fileMode(), c.mode) << c.ticked;
        EXPECT_EQ(dialog->testOption(QFileDialog::ShowDirsOnly), c.ticked);
    }
}

} // namespace
