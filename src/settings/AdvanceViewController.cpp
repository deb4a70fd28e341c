/*
 * Builds the advanced settings pane and keeps its list of Time Machine folders in step with the
 * mounted volumes and the account's saved list. The marks live in mRows; the item model is a copy
 * of them for the table, changed by code with its signals blocked so that the itemChanged handler
 * answers to the user's clicks. initialize starts the observers and loadPrefrences fills the
 * controls, after which a mounted or unmounted volume or the set tree's notification rebuilds the
 * rows from the saved list. A changed mark reaches the disk through saveTimeMachineBackupSet.
 */
#include "settings/AdvanceViewController.h"

#include "foundation/config/ExclusionStore.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/SettingsFile.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityVolumes.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/MountWatcher.h"
#include "platform/TimeMachine.h"
#include "session/AccountFiles.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// reloadTable appends its two items in this order, so the values have to match it.
enum Column { CheckColumn = 0, NameColumn = 1 };

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

} // namespace

AdvanceViewController::AdvanceViewController(QObject *parent)
    : OVViewController(QStringLiteral("AdvanceView"), parent)
{
    // Builds the widgets now, because loadPrefrences and the table methods use the member pointers
    // without a null check. Called from a constructor, this reaches the loadView of this class,
    // not an override in a subclass.
    view();
}

// Defined here, where MountWatcher is a complete type: the header only declares it, and the
// unique_ptr could not delete it there.
AdvanceViewController::~AdvanceViewController() = default;

QWidget *AdvanceViewController::loadView()
{
    auto *pane = new QWidget;
    pane->setObjectName(nibName());
    mAutomaticSyncForZarn = new QCheckBox(HCLocalizedString(QStringLiteral("Periodic Cleanup")), pane);
    mAutomaticSync = new QCheckBox(HCLocalizedString(QStringLiteral("Periodic Cleanup")), pane);
    mModel = new QStandardItemModel(0, 2, pane);
    mTable = new QTableView(pane);
    mTable->setModel(mModel);
    mTable->horizontalHeader()->hide();
    mTable->verticalHeader()->hide();
    mTable->horizontalHeader()->setStretchLastSection(true);
    mTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The label lies on the viewport, outside any layout, so it is placed by hand here and sized
    // by addRemoveDefaultMessage.
    mDefault = new QLabel(mTable->viewport());
    mDefault->move(60, 15);
    mNote = new QLabel(pane);
    mNote->setWordWrap(true);
    mNote->setText(HCLocalizedString(QStringLiteral("Time Machine Note"))
                       .replace(QStringLiteral("%@"), HCLocalizedString(QStringLiteral("ApplicationFullName"))));
    // The table lists Time Machine folders only: a system that makes none
    // shows neither the table, nor its empty-state words, nor its note.
    const bool timeMachine = platform::TimeMachine::isAvailable();
    mTable->setVisible(timeMachine);
    // An installation without a note for its platform shows none.
    mNote->setVisible(timeMachine && !mNote->text().trimmed().isEmpty());
    auto *layout = new QVBoxLayout(pane);
    layout->addWidget(mAutomaticSyncForZarn);
    layout->addWidget(mAutomaticSync);
    layout->addWidget(mTable, 1);
    layout->addWidget(mNote);
    if (!timeMachine)
        layout->addStretch(1);
    // Both boxes carry the same words; just one is shown, by the kind of account at the time the
    // pane is built.
    mAutomaticSyncForZarn->setVisible(User::sharedUser()->isZarnUser());
    mAutomaticSync->setVisible(!User::sharedUser()->isZarnUser());
    connect(mModel, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        // A click on a row's box: the row's mark follows the box.
        if (item->column() != CheckColumn || item->row() >= mRows.size())
            return;
        const bool checked = item->checkState() == Qt::Checked;
        // toggleCheckBoxSate flips the mark, so it may run only when box and mark differ: a box
        // turned on over a mark that is off gives on, while a call with both already on would turn
        // them off again.
        if (mRows[item->row()].checkState() != checked)
            toggleCheckBoxSate(item->row());
    });
    // clicked, unlike toggled, is not sent by setChecked, so loadPrefrences can fill the boxes
    // without starting a save from here.
    connect(mAutomaticSyncForZarn, &QCheckBox::clicked, this, &AdvanceViewController::savePreferences);
    connect(mAutomaticSync, &QCheckBox::clicked, this, &AdvanceViewController::savePreferences);
    return pane;
}

void AdvanceViewController::initialize()
{
    mPercentageOfFilesValue = 5;
    mNumberOfDaysValue = 30;
    mRows.clear();
    // The defaults above are set again on each call, but the observers are connected once; a
    // second connection would reload the table twice for one notification.
    if (mObserving)
        return;
    mObserving = true;
    // The set tree tells when it took a Time Machine folder out of a set.
    connect(platform::DistributedNotificationCenter::defaultCenter(),
            &platform::DistributedNotificationCenter::notificationPosted, this,
            [this](const QString &name, const QVariantMap &) {
                if (name == HCLocalizedString(QStringLiteral("MonitorTimeMachineFileBackup")))
                    loadTimeMachineBackupSet();
            });
    monitorVolumes();
}

void AdvanceViewController::monitorVolumes()
{
    // Replacing the watcher destroys the former one together with its connections, so a repeated
    // call does not double the reloads.
    mMountWatcher = std::make_unique<platform::MountWatcher>();
    connect(mMountWatcher.get(), &platform::MountWatcher::volumeDidMount, this, &AdvanceViewController::volumesChanged);
    connect(mMountWatcher.get(), &platform::MountWatcher::volumeDidUnmount, this,
            &AdvanceViewController::volumesChanged);
}

void AdvanceViewController::volumesChanged()
{
    loadTimeMachineBackupSet();
}

void AdvanceViewController::loadPrefrences()
{
    User *user = User::sharedUser();
    const ExclusionStore::Contents contents = ExclusionStore::read();
    const QVariantMap entry = ExclusionStore::entry(contents.store, user->UserName());
    const ArchiveCleanupPreferences::Values cleanup = ArchiveCleanupPreferences::fromEntry(entry);
    // The day and percentage values are taken over in this branch alone; otherwise they stay as
    // initialize or a setter left them.
    if (user->isZarnUser() && !user->UserName().isEmpty()) {
        mAutomaticSyncForZarn->setChecked(cleanup.automaticSync);
        mNumberOfDaysValue = cleanup.numberOfDays;
        mPercentageOfFilesValue = cleanup.percentageOfFiles;
    } else {
        mAutomaticSync->setChecked(cleanup.automaticSync);
    }
    loadTimeMachineBackupSet();
    savePreferences();
}

void AdvanceViewController::savePreferences()
{
    // The panes and the backup tab write the cleanup keys; this keeps the
    // account's entry (an empty one for an account without) and nothing more.
    const QString user = User::sharedUser()->UserName();
    // A store that did not read as Ok is not written to, since the update would rest on contents
    // nobody could read.
    if (user.isEmpty() || ExclusionStore::read().status != ExclusionStore::Status::Ok)
        return;
    QString error;
    if (!ExclusionStore::updateEntry(user, [](QVariantMap &) {}, &error))
        trace(error);
}

// The first row has no volume name. Later rows take the name of the directory that holds the
// folder: "/Volumes/Disk/Backups" gives "/Volumes/Disk", then "Disk".
QString AdvanceViewController::rowTitle(int row) const
{
    if (row == 0)
        return QStringLiteral("Time Machine backup");
    const QString volume = QFileInfo(QFileInfo(mRows.value(row).Path()).path()).fileName();
    return QStringLiteral("Time Machine backup - %1").arg(volume);
}

// Rows follow the mounted folders and the saved list decides the marks. With A and B saved and B
// and C mounted, the rows are B (marked) and C (unmarked), and the set becomes B. Without a
// readable list no row is marked and the set stays as it was. The file is not written here.
void AdvanceViewController::loadTimeMachineBackupSet()
{
    mRows.clear();
    const QString user = User::sharedUser()->UserName();
    const std::optional<QStringList> saved = AccountFiles::of(session()).readTimeMachineList(user);
    QStringList checked;
    for (const QString &folder : HCUtility::timeMachineFolders()) {
        const bool inSet = saved && saved->contains(folder);
        if (inSet)
            checked.append(folder);
        mRows.append(TimeMachineNode(folder, inSet));
    }
    // Saved folders whose volume is not mounted leave the set.
    if (saved)
        mTimeMachineBackupSet = checked;
    reloadTable();
    addRemoveDefaultMessage();
}

void AdvanceViewController::saveTimeMachineBackupSet()
{
    const QString user = User::sharedUser()->UserName();
    if (user.isEmpty())
        return;
    AccountFiles &files = AccountFiles::of(session());
    const QString path = AccountFiles::timeMachineListPath(user);
    if (QFileInfo::exists(path) && !files.readTimeMachineList(user)) {
        // The set tree's folders may be in it: left as it is.
        trace(QStringLiteral("The Time Machine folders were not saved: %1 cannot be read").arg(path));
        return;
    }
    // Taken from the rows, not from mTimeMachineBackupSet. With no row marked an empty list is
    // written, which clears the saved choice.
    QStringList paths;
    for (const TimeMachineNode &row : std::as_const(mRows)) {
        if (row.checkState())
            paths.append(row.Path());
    }
    files.writeTimeMachineList(user, paths);
}

void AdvanceViewController::toggleCheckBoxSate(int row)
{
    if (row < 0 || row >= mRows.size())
        return;
    // Sent before the mark changes, so a directly connected slot still sees the old one.
    emit dirtied();
    mRows[row].setCheckState(!mRows[row].checkState());
    if (QStandardItem *box = mModel->item(row, CheckColumn)) {
        // The blocked signals also keep the change from the table view, hence the explicit repaint
        // of the viewport below.
        const QSignalBlocker blocker(mModel);
        box->setCheckState(mRows[row].checkState() ? Qt::Checked : Qt::Unchecked);
    }
    mTable->viewport()->update();
}

void AdvanceViewController::addRemoveDefaultMessage()
{
    if (mRows.isEmpty()) {
        mDefault->setText(User::sharedUser()->mAccountPlanType() == QLatin1String("Unlimited")
                              ? QStringLiteral("Time Machine Backup is not allowed")
                              : HCLocalizedString(QStringLiteral("There are no Time Machine drives")));
        mDefault->adjustSize();
    }
    mDefault->setVisible(mRows.isEmpty());
}

// A row's index in the model equals its index in mRows; the itemChanged handler and
// toggleCheckBoxSate rely on that.
void AdvanceViewController::reloadTable()
{
    const QSignalBlocker blocker(mModel);
    mModel->removeRows(0, mModel->rowCount());
    for (int row = 0; row < mRows.size(); ++row) {
        auto *box = new QStandardItem;
        box->setCheckable(true);
        box->setEditable(false);
        box->setCheckState(mRows.at(row).checkState() ? Qt::Checked : Qt::Unchecked);
        auto *name = new QStandardItem(rowTitle(row));
        name->setEditable(false);
        // The title names at most the volume, so the tooltip gives the full path.
        name->setData(mRows.at(row).Path(), Qt::ToolTipRole);
        mModel->appendRow({box, name});
    }
    mTable->resizeColumnToContents(CheckColumn);
    mTable->viewport()->update();
}
