/*
 * Connects two tables over one shared ExclusionRows, a hidden-files box and a Save button to the
 * preferences, the file trees and the daemon. An edit changes the rows first, then the table is
 * reloaded, the trees get a notice and the settings are marked unsaved. Both save paths write rows
 * and box together through saveExcludePreference, and tell the daemon only after that write
 * succeeded. Loads run the other way, from preferences to rows to widgets. The widget members are
 * null until loadView has filled them, so a method that may run early has to go through view() or
 * an accessor first.
 */
#include "backupset/ExcludeViewController.h"

#include "ui/SwatchButton.h"
#include "ui/ViewLook.h"

#include "backupset/ExclusionNotices.h"
#include "backupset/ExclusionPreferences.h"
#include "foundation/config/ExclusionStore.h"
#include "backupset/ExclusionTableModel.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/rules/AlertPanelRules.h"
#include "platform/SharedFiles.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "ui/KeyDownInTableView.h"
#include "ui/LockImage.h"
#include "ui/SwatchButton.h"
#include "ui/ViewLook.h"
#include "session/Session.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The second is counted from the end of a save, because the timer is started as its last step.
const int kDismissSaveDelayMs = 1000;

QString lockTooltip()
{
    return HCLocalizedString(
        QStringLiteral("This option has been locked by Administrator. Contact your Administrator to unlock it."));
}

} // namespace

// Both models read the same mRows, so a change to the rows needs only a reload to show. The
// callbacks look up mFullTable and mPatternTable when a click arrives; at construction both are
// still null.
ExcludeViewController::ExcludeViewController(QObject *parent)
    : OVViewController(QStringLiteral("ExcludeView"), parent),
      mFullPathModel(new ExclusionTableModel(ExclusionTableModel::Kind::FullPath, &mRows, this)),
      mPatternModel(new ExclusionTableModel(ExclusionTableModel::Kind::Pattern, &mRows, this)),
      mFilePanel(std::make_unique<QtExclusionFilePanel>())
{
    mFullPathModel->setStateClicked([this](int row) { toggleCheckBoxState(mFullTable, row); });
    mPatternModel->setStateClicked([this](int row) { toggleCheckBoxState(mPatternTable, row); });
    mPatternModel->setNameEdited([this](int row, const QVariant &value) { patternNameEdited(row, value); });
    // The first notice only reads the rows again, while the second also runs the follow-ups in
    // treeExclusionChanged.
    mTreeNotices = platform::NotificationCenter::defaultCenter()->addObserver(
        ExclusionNotices::settingsViewNoticeName(), [this](const platform::Notification &) { loadExcludePreference(); });
    mTreeChanges = platform::NotificationCenter::defaultCenter()->addObserver(
        ExclusionNotices::treeExclusionChangedNoticeName(),
        [this](const platform::Notification &notice) { treeExclusionChanged(ExclusionNotices::tellsDaemon(notice.userInfo)); });
}

ExcludeViewController::~ExcludeViewController() = default;

// --- The view ---

QWidget *ExcludeViewController::buildPane(KeyDownInTableView *&table, ExclusionTableModel *model, QPushButton *&add,
                                          QPushButton *&remove, const PaneNames &names)
{
    // Fills the table, add and remove references on the way, so loadView can connect them only
    // after both panes are built.
    auto *pane = new QWidget;
    table = new KeyDownInTableView(pane);
    table->setAccessibleName(names.table);
    table->setModel(model);
    // Through this delegate interface the table reaches deleteItemFromTableView.
    table->setDelegate(this);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // selectedRow takes the first selected row as the whole answer, which holds only while one row
    // at most can be selected.
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    table->verticalHeader()->hide();
    table->setShowGrid(true);
    table->setStyleSheet(QStringLiteral("QTableView { background: white; gridline-color: rgb(236, 236, 236); }"));
    table->horizontalHeader()->setSectionResizeMode(ExclusionTableModel::StateColumn, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    add = new QPushButton(QStringLiteral("+"), pane);
    add->setAccessibleName(names.add);
    remove = new QPushButton(QStringLiteral("\u2212"), pane);
    remove->setAccessibleName(names.remove);
    // A new table has no selection, so there is nothing to remove until a selection handler
    // enables the button.
    remove->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(2, 0, 0, 0);
    layout->addWidget(table);
    layout->addLayout(buttons);
    return pane;
}

// Initial states are set before any signal is connected. Otherwise checking the first radio button
// would run changePathView while the panes and tables are still null, and setting the box would
// count as an edit.
QWidget *ExcludeViewController::loadView()
{
    auto *view = new QWidget;
    view->setObjectName(nibName());

    mHeaderBox = new QFrame(view);
    auto *radioFull = new QRadioButton(tr("Files and folders"), mHeaderBox);
    auto *radioPattern = new QRadioButton(tr("Names containing"), mHeaderBox);
    mRadios = new QButtonGroup(view);
    // The button ids are Pane values, so checkedId() can be compared with them directly.
    mRadios->addButton(radioFull, FullPathPane);
    mRadios->addButton(radioPattern, PatternPane);
    radioFull->setChecked(true);
    mLockIcon = new QLabel(mHeaderBox);
    mLockIcon->setPixmap(LockImage::pixmap());
    mLockIcon->hide();
    mExpand = new QPushButton(mHeaderBox);
    mExpand->setFlat(true);
    mExpand->setText(QStringLiteral("\u25BE"));
    // Only a picture: it has no action, so a user is not offered it.
    mExpand->hide();
    auto *header = new QHBoxLayout(mHeaderBox);
    header->addWidget(radioFull);
    header->addWidget(radioPattern);
    header->addWidget(mLockIcon);
    header->addStretch();
    header->addWidget(mExpand);

    mPanes = new QStackedWidget(view);
    mPanes->setFrameShape(QFrame::Box);
    mPanes->setLineWidth(1);
    mPanes->setStyleSheet(QStringLiteral("QStackedWidget { border: 1px solid rgb(130, 154, 179); }"));
    mFullPane = buildPane(mFullTable, mFullPathModel, mAddFull, mRemoveFull,
                          {tr("Excluded files and folders"), tr("Add files and folders"), tr("Remove the selected files and folders")});
    mPatternPane = buildPane(mPatternTable, mPatternModel, mAddPattern, mRemovePattern,
                             {tr("Excluded names"), tr("Add a name"), tr("Remove the selected name")});
    // The order matters: changePathView passes a Pane value straight to setCurrentIndex, so the
    // full-path pane has to be index 0 and the pattern pane index 1.
    mPanes->addWidget(mFullPane);
    mPanes->addWidget(mPatternPane);

    mHiddenBox = new QCheckBox(tr("Exclude hidden files"), view);
    mHiddenBox->setChecked(mExcludeHidden);
    auto *save = new SwatchButton(tr("Save"), view);
    save->setTitleColor(Qt::white);
    ViewLook::primarySwatches(save);
    mSave = save;
    // The settings pane saves for the view it holds; a window that holds the
    // view on its own shows this one.
    mSave->hide();

    auto *layout = new QVBoxLayout(view);
    layout->addWidget(mHeaderBox);
    layout->addWidget(mPanes, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(mHiddenBox);
    bottom->addStretch();
    bottom->addWidget(mSave);
    layout->addLayout(bottom);

    // Switching buttons emits two signals, for example (0, false) and (1, true) when going to the
    // patterns. Only the checked one acts, so the pane changes once.
    connect(mRadios, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            changePathView(id);
    });
    connect(mAddFull, &QPushButton::clicked, this, &ExcludeViewController::addFilesToExclusionList);
    connect(mRemoveFull, &QPushButton::clicked, this, &ExcludeViewController::removeFilesFromExclusionList);
    connect(mAddPattern, &QPushButton::clicked, this, &ExcludeViewController::addPartialPathToExclusionList);
    connect(mRemovePattern, &QPushButton::clicked, this, &ExcludeViewController::removePartialPathFromExclusionList);
    // The box's state, not a click: a keyboard or a screen reader changes it
    // too. A load sets the value before the box, so it is no change.
    connect(mHiddenBox, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked == mExcludeHidden)
            return;
        mExcludeHidden = checked;
        ExcludeHiddenChanged();
    });
    connect(mSave, &QPushButton::clicked, this, &ExcludeViewController::saveExcludeViewSettings);
    // The selection model exists only once buildPane has set the table's model. Setting another
    // model later would install a new selection model and leave these connections on the old one.
    connect(mFullTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ExcludeViewController::fullPathSelectionChanged);
    connect(mPatternTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ExcludeViewController::patternSelectionChanged);
    return view;
}

// These accessors call view() before they read a member, since loadView is what fills it. The
// widgets stay owned by the view's widget tree, so callers must not delete them.
KeyDownInTableView *ExcludeViewController::mExcludeFilesTableView() { view(); return mFullTable; }
KeyDownInTableView *ExcludeViewController::mPartialExcludeListTableView() { view(); return mPatternTable; }
QWidget *ExcludeViewController::fullPathFilesView() { view(); return mFullPane; }
QWidget *ExcludeViewController::partialPathFilesview() { view(); return mPatternPane; }
QStackedWidget *ExcludeViewController::dummyCustomView() { view(); return mPanes; }
QFrame *ExcludeViewController::headerBox() { view(); return mHeaderBox; }
QButtonGroup *ExcludeViewController::excludeRadios() { view(); return mRadios; }
QCheckBox *ExcludeViewController::excludeCheckbox() { view(); return mHiddenBox; }
QPushButton *ExcludeViewController::addToExclusionListButton() { view(); return mAddFull; }
QPushButton *ExcludeViewController::removeFromExclusionListButton() { view(); return mRemoveFull; }
QPushButton *ExcludeViewController::addToPartialExclusionListButton() { view(); return mAddPattern; }
QPushButton *ExcludeViewController::removeFromPartialExclusionListButton() { view(); return mRemovePattern; }
QPushButton *ExcludeViewController::ExcludeSaveSettings() { view(); return mSave; }
QPushButton *ExcludeViewController::expandButton() { view(); return mExpand; }
QLabel *ExcludeViewController::excludeLockIcon() { view(); return mLockIcon; }

void ExcludeViewController::reloadFullPathTable() { mFullPathModel->reloadData(); }
void ExcludeViewController::reloadPatternTable() { mPatternModel->reloadData(); }

// Returns -1 when nothing is selected; callers hand that on to the row rules. The argument is read
// before view() runs here, so a caller that may come before the view exists has to pass an
// accessor's result, not the member.
int ExcludeViewController::selectedRow(KeyDownInTableView *table)
{
    view();
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Clearing a selection that was not empty runs the selection handlers, which set the Remove
// buttons and the pattern Add button again. Code that wants another state for them has to set it
// afterwards.
void ExcludeViewController::deselectAll()
{
    mExcludeFilesTableView()->clearSelection();
    mPartialExcludeListTableView()->clearSelection();
}

// The flag is what saveExcludeSettings reads to decide whether to ask and whom to tell; the signal
// is only for the window.
void ExcludeViewController::markUnsaved()
{
    mIsExcludeSettingChanged = true;
    emit isDirtyWindowRequested(true);
}

void ExcludeViewController::reportFailure(const QString &message)
{
    ExclusionNotices::reportFailure(session(), message);
}

// Only the full-path rows and the hidden-files flag are read again; pattern rows keep their
// unsaved edits. Nothing is marked unsaved, as the change is already in the store.
void ExcludeViewController::treeExclusionChanged(bool tellsDaemon)
{
    loadExcludePreference();
    if (HCUtility::isDedupUser())
        emit enumerationRequested();
    if (tellsDaemon)
        ExclusionNotices::sendExcludeChanged(session());
}

// --- Loading ---

void ExcludeViewController::fetchPreferenceValuesFromFile()
{
    // A failure is shown but not returned, so loadExcludeSet carries on with the loads that
    // follow.
    QString error;
    if (!ExclusionPreferences::fetchPreferenceValuesFromFile(User::sharedUser()->UserName(), &error))
        reportFailure(error);
}

void ExcludeViewController::loadExcludePreference()
{
    QString error;
    const User *user = User::sharedUser();
    const auto loaded = ExclusionPreferences::loadExcludePreference(user->UserName(), user->isZarnUser(), &error);
    mRows.mExcludeFileDataSource() = loaded.rows;
    // With the flag at true and false loaded, the flag becomes false first; the box then emits
    // toggled(false), the handler finds both equal and returns. In the reverse order every such
    // load would mark the settings unsaved.
    mExcludeHidden = loaded.excludeHidden;
    excludeCheckbox()->setChecked(mExcludeHidden);
    reloadFullPathTable();
    // The error is shown after the table has been reloaded, and excludePreferenceLoaded is emitted
    // whether or not there was one.
    if (!error.isEmpty())
        reportFailure(error);
    emit excludePreferenceLoaded();
}

void ExcludeViewController::loadPartialExcludePreference()
{
    const User *user = User::sharedUser();
    mRows.partialExcludeTagValueArr() =
        ExclusionPreferences::loadPartialExcludePreference(user->UserName(), user->isZarnUser());
    reloadPatternTable();
}

// The fetch comes before both loads. The Remove buttons are turned off by hand because the rows
// they would have acted on have just been replaced.
void ExcludeViewController::loadExcludeSet()
{
    fetchPreferenceValuesFromFile();
    loadExcludePreference();
    removeFromExclusionListButton()->setEnabled(false);
    loadPartialExcludePreference();
    removeFromPartialExclusionListButton()->setEnabled(false);
}

// --- Saving ---

bool ExcludeViewController::saveExcludePreference()
{
    QString error;
    // Has to be a named local: it lasts until the method returns, so it covers both the write and
    // the report, whereas a temporary would be gone before the write began.
    const platform::SharedFiles::FailureToldByWriter told;
    if (ExclusionPreferences::saveExcludePreference(User::sharedUser()->UserName(), mRows, mExcludeHidden, &error))
        return true;
    reportFailure(error);
    return false;
}

void ExcludeViewController::saveExcludeSettings()
{
    reloadPatternTable();
    // Copied because the flag is cleared before the question and the write. The copy decides
    // whether to ask, whether a failed write restores the flag, and whether the daemon is told.
    const bool changed = mIsExcludeSettingChanged;
    bool enumerate = false;
    // Asked or not, what was unsaved is now either saved or thrown away.
    mIsExcludeSettingChanged = false;
    if (changed && HCUtility::isDedupServer()) {
        Session *session = this->session();
        // Without a session, with the CDP state set or with no backup running, no question is
        // asked, but the enumeration is still requested after the write.
        if (session && !session->state().isCDPOfDedup() && session->state().isAnyBackupRinning()) {
            const qint64 answer = session->askUser(
                HCLocalizedString(QStringLiteral("Backup is in progress. Click on 'Yes' if you wish to restart the "
                                                 "ongoing backup and save exclude settings. Click 'No' otherwise.")),
                {QStringLiteral("Yes"), QStringLiteral("No")});
            // "Yes" is the first button, so any other answer counts as No: the rows are loaded
            // again over the edits, the window is marked clean, and nothing is written or sent.
            if (answer != AlertAnswer::kFirstButton) {
                loadExcludeSet();
                reloadFullPathTable();
                reloadPatternTable();
                emit isDirtyWindowRequested(false);
                return;
            }
        }
        enumerate = true;
    }
    reloadFullPathTable();
    // The daemon re-reads the store when told, so it is told only after the
    // store holds the change; a failed write keeps everything unsaved.
    if (!saveExcludePreference()) {
        if (changed) {
            mIsExcludeSettingChanged = true;
            emit isDirtyWindowRequested(true);
        }
        return;
    }
    emit isDirtyWindowRequested(false);
    // The store is written even when nothing was edited, but the enumeration and the daemon notice
    // follow only a real change.
    if (changed) {
        if (enumerate)
            emit enumerationRequested();
        ExclusionNotices::sendExcludeChanged(session());
    }
    dismissSaveChangesLater();
}

// Asks no question and does not look at the unsaved flag: each successful write with a session is
// announced. Save is switched off first, so a second click cannot start another save before the
// delay has passed.
void ExcludeViewController::saveExcludeViewSettings()
{
    ExcludeSaveSettings()->setEnabled(false);
    reloadFullPathTable();
    reloadPatternTable();
    Session *current = session();
    // The write stands first in the condition, so it happens even without a session; only the
    // announcements are then left out.
    if (saveExcludePreference() && current) {
        current->updateDetailsServer(QStringLiteral("Settings"));
        if (HCUtility::isDedupUser())
            emit enumerationRequested();
        ExclusionNotices::sendExcludeChanged(current);
    }
    dismissSaveChangesLater();
}

void ExcludeViewController::dismissSaveChangesLater()
{
    Session *session = this->session();
    // The delay is run by the session, so without one the button comes back at once.
    if (!session) {
        dismissSaveChanges();
        return;
    }
    // The controller may be destroyed during the delay; the QPointer is then null and the callback
    // does nothing.
    session->afterDelay(kDismissSaveDelayMs, [self = QPointer<ExcludeViewController>(this)] {
        if (self)
            self->dismissSaveChanges();
    });
}

void ExcludeViewController::dismissSaveChanges()
{
    ExcludeSaveSettings()->setEnabled(true);
}

// --- Display ---

void ExcludeViewController::loadTableViews()
{
    // The accessor comes first so that the widgets exist before the members below are used
    // directly.
    addToExclusionListButton()->setEnabled(true);
    mAddPattern->setEnabled(true);
    mHiddenBox->setEnabled(true);
    mFullTable->setEnabled(true);
    mPatternTable->setEnabled(true);
    // A disabled Save also stands for the pattern lock, so Add is taken back after the general
    // enabling above.
    if (!mSave->isEnabled())
        mAddPattern->setEnabled(false);
    reloadFullPathTable();
    reloadPatternTable();
}

void ExcludeViewController::disableSaveButton(bool disable)
{
    view();
    // The hidden Save's state carries the pattern lock: the end of a backup
    // must not lift it.
    mSave->setEnabled(!disable && !mRows.shouldLockPartialExcludeChanges());
}

// The shown value drives the icon, its tooltip and the signal to the window, while locked affects
// only the tooltip of Save.
void ExcludeViewController::showLock(bool shown, bool locked)
{
    excludeLockIcon()->setVisible(shown);
    mLockIcon->setToolTip(shown ? lockTooltip() : QString());
    mSave->setToolTip(locked ? lockTooltip() : QString());
    emit excludeLockIconShownRequested(shown);
}

void ExcludeViewController::lockExcludeDetails()
{
    view();
    const std::optional<bool> lock = ExclusionStore::excludeLock();
    // A stored lock counts only while the pattern button is checked. A stored false also comes
    // through here and turns Save on; an absent value is handled below as no lock.
    if (lock && mRadios->checkedId() == PatternPane) {
        showLock(*lock, *lock);
        mSave->setEnabled(!*lock);
        mRows.setShouldLockPartialExcludeChanges(*lock);
        reloadPatternTable();
        return;
    }
    mRows.setShouldLockPartialExcludeChanges(false);
    showLock(false, false);
    reloadPatternTable();
}

void ExcludeViewController::changePathView(std::optional<int> tag)
{
    view();
    if (tag) {
        // An unknown tag must stop here, since the button group has no button for it and button()
        // would return null.
        if (*tag != FullPathPane && *tag != PatternPane)
            return;
        // If this button was not yet checked, the toggle signal calls this method again with the
        // same tag. That inner call finds it checked, emits nothing and finishes, so the nesting
        // is one level deep.
        mRadios->button(*tag)->setChecked(true);
        mPanes->setCurrentIndex(*tag);
        deselectAll();
        lockExcludeDetails();
        // Has to follow both deselectAll, whose handler may set Add, and lockExcludeDetails, which
        // sets the Save state copied here.
        if (*tag == PatternPane)
            mAddPattern->setEnabled(mSave->isEnabled());
    } else {
        // The selection is kept on this path; only a call with a tag clears it.
        mPanes->setCurrentIndex(mRadios->checkedId() == FullPathPane ? FullPathPane : PatternPane);
        lockExcludeDetails();
    }
    reloadFullPathTable();
    reloadPatternTable();
}

void ExcludeViewController::fullPathSelectionChanged()
{
    mRemoveFull->setEnabled(mRows.canRemoveFullPath(selectedRow(mFullTable)));
}

// Add is worked out again here as well, so a selection change replaces whatever state was set on
// it before.
void ExcludeViewController::patternSelectionChanged()
{
    mRemovePattern->setEnabled(mRows.canRemovePattern(selectedRow(mPatternTable)));
    mAddPattern->setEnabled(mRows.canAddPattern());
}

bool ExcludeViewController::validateMenuItem(MenuItem item) const
{
    // The accessors may have to build the view and are therefore not const, so the cast is needed
    // even for a mere query.
    auto *self = const_cast<ExcludeViewController *>(this);
    switch (item) {
    case MenuItem::RemoveFullPath:
        return mRows.canRemoveFullPath(self->selectedRow(self->mExcludeFilesTableView()));
    case MenuItem::RemovePattern: {
        const int row = self->selectedRow(self->mPartialExcludeListTableView());
        // The range test has to come first: it keeps -1 and rows past the end away from
        // isDefaultPattern. The state of Save brings in the pattern lock.
        return row >= 0 && row < mRows.partialExcludeTagValueArr().size() && !mRows.isDefaultPattern(row)
               && mSave->isEnabled();
    }
    case MenuItem::AddFullPath:
        return true;
    case MenuItem::AddPattern:
        return self->addToPartialExclusionListButton()->isEnabled();
    case MenuItem::Other:
        break;
    }
    return false;
}

// --- Actions ---

void ExcludeViewController::addFilesToExclusionList()
{
    markUnsaved();
    const std::optional<QStringList> paths = mFilePanel->choosePaths(view());
    if (!paths)
        return;
    mRows.addToExclusionList(*paths);
    reloadFullPathTable();
    // The trees get the paths just as the panel returned them, whatever addToExclusionList did
    // with each one.
    ExclusionNotices::postToTrees(QStringLiteral("add"),
                                  {{QStringLiteral("add"), QVariantList(paths->cbegin(), paths->cend())}});
}

void ExcludeViewController::removeFilesFromExclusionList()
{
    // No notice means that no row was removed, so the trees are not told and nothing is marked
    // unsaved.
    const std::optional<ExclusionRows::Notice> notice = mRows.removeFullPath(selectedRow(mExcludeFilesTableView()));
    if (!notice)
        return;
    ExclusionNotices::postToTrees(notice->object, notice->userInfo);
    // The rows below have moved up: after row 2 is removed, the former row 3 is row 2. A selection
    // left in place would point at it, and a second Delete would remove it.
    deselectAll();
    reloadFullPathTable();
    markUnsaved();
}

// A full-path toggle sends the notice built for that row, while a pattern toggle sends the notice
// for the pattern set. A refused toggle ends before anything is sent or marked.
void ExcludeViewController::toggleCheckBoxState(KeyDownInTableView *table, int row)
{
    if (table == mFullTable) {
        const std::optional<ExclusionRows::Notice> notice = mRows.toggleFullPath(row);
        if (!notice)
            return;
        ExclusionNotices::postToTrees(notice->object, notice->userInfo);
        reloadFullPathTable();
    } else {
        if (!mRows.togglePattern(row))
            return;
        reloadPatternTable();
        sendPartialExcludeSetToMainApp();
    }
    markUnsaved();
}

void ExcludeViewController::ExcludeHiddenChanged()
{
    markUnsaved();
}

void ExcludeViewController::addPartialPathToExclusionList()
{
    if (!mRows.canAddPattern())
        return;
    const int row = mRows.addPartialPath();
    // The model has to know the new row before index() can give a valid cell for it, so the reload
    // comes before the editor is opened.
    reloadPatternTable();
    KeyDownInTableView *table = mPartialExcludeListTableView();
    table->clearSelection();
    const QModelIndex cell = mPatternModel->index(row, ExclusionTableModel::PathColumn);
    table->setCurrentIndex(cell);
    table->edit(cell);
    // Goes out while the editor has just been opened, so the row still has its initial name;
    // patternNameEdited sends the set again once a name is entered.
    sendPartialExcludeSetToMainApp();
    markUnsaved();
}

void ExcludeViewController::removePartialPathFromExclusionList()
{
    const int row = selectedRow(mPartialExcludeListTableView());
    if (!mRows.canRemovePattern(row))
        return;
    // The name has to be read before removePattern, after which the index means another row.
    // Removing a row that still has the new-item name lets the user add one again.
    if (mRows.partialExcludeTagValueArr().at(row).name() == ExclusionRows::newItemName())
        mAddPattern->setEnabled(true);
    mRows.removePattern(row);
    deselectAll();
    reloadPatternTable();
    sendPartialExcludeSetToMainApp();
    markUnsaved();
}

// An empty value still passes through renamePattern and is sent to the trees, but it neither
// enables Add nor marks the settings unsaved.
void ExcludeViewController::patternNameEdited(int row, const QVariant &value)
{
    mRows.renamePattern(row, value);
    reloadPatternTable();
    sendPartialExcludeSetToMainApp();
    if (!value.toString().isEmpty()) {
        // isHidden() asks whether the icon itself was hidden, not whether it is on screen, so the
        // test also works while the window is not shown.
        if (mLockIcon->isHidden())
            mAddPattern->setEnabled(true);
        markUnsaved();
    }
}

// Builds the notice from the rows as they are now, so callers have to change the rows first.
void ExcludeViewController::sendPartialExcludeSetToMainApp()
{
    const ExclusionRows::Notice notice = mRows.partialExcludeSetNotice();
    ExclusionNotices::postToTrees(notice.object, notice.userInfo);
}

// Deletion from a table takes the same path as its Remove button, with the same row rules; any
// other table is ignored.
void ExcludeViewController::deleteItemFromTableView(KeyDownInTableView *tableView)
{
    if (tableView == mFullTable)
        removeFilesFromExclusionList();
    else if (tableView == mPatternTable)
        removePartialPathFromExclusionList();
}
