/*
 * Shows the restore set as a table with a context menu for removing entries and asking for their
 * details. updateRestoreSet picks the owner's set file, reads it into mRestoreSetMapDictionary and
 * pushes that map into the table model. Removals hold the chosen paths in mFilesToDelete while a
 * dialog asks, then go to the owner's tree rather than to the map. getInfo starts a
 * ZarnGetInfoController, and its answer returns through the delegate methods at the end, which
 * stop the animation and release that controller. The widget pointers are set in loadView, so
 * methods that need them call view() first.
 */
#include "restore/RestoresetViewController.h"

#include "backupset/TreeViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityFiles.h"
#include "restore/RestoreSetFiles.h"
#include "restore/RestoreSetOwner.h"
#include "restore/RestoreSourceVolume.h"
#include "session/AccountFiles.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "storage/operations/ZarnGetInfoController.h"
#include "storage/utility/UtilityRunEnd.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

// The panel's rows: the set file's paths in key order, each with the icon of
// a folder or of its file type.
class RestoreSetTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces all rows at once. The map and its key list must change together inside the reset,
    // because row n is mKeys[n] and its file flag is looked up in mMap by that path. The reset
    // also drops the table's selection, so row numbers taken earlier no longer hold.
    void setMap(const QVariantMap &map)
    {
        beginResetModel();
        mMap = map;
        mKeys = map.keys();
        endResetModel();
    }
    // A row outside 0..size-1, such as the -1 of an invalid index, gives an empty path instead of
    // an assertion. Callers use the empty path as the sign of a bad row.
    QString pathAt(int row) const { return row >= 0 && row < mKeys.size() ? mKeys.at(row) : QString(); }
    bool isFileAt(int row) const { return mMap.value(pathAt(row)).toBool(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A valid parent has no children, as the table model contract asks of a flat list.
        return parent.isValid() ? 0 : int(mKeys.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return pathAt(index.row());
        if (role == Qt::DecorationRole)
            return iconFor(index.row());
        return QVariant();
    }

private:
    QIcon iconFor(int row) const
    {
        // Built on the first call rather than at program start, because icon classes need the
        // running application object.
        static QFileIconProvider provider;
        if (!isFileAt(row))
            return provider.icon(QFileIconProvider::Folder);
        static QMimeDatabase types;
        // MatchExtension goes by the name alone, so painting a row opens no file and works for
        // paths that are not on this machine.
        const QMimeType type = types.mimeTypeForFile(pathAt(row), QMimeDatabase::MatchExtension);
        return QIcon::fromTheme(type.iconName(), provider.icon(QFileIconProvider::File));
    }

    QVariantMap mMap;
    QStringList mKeys;
};

namespace {

// Gives the name shown in messages. Trailing slashes go first, so "/a/b/" gives "b" and not an
// empty name. A path without a slash comes back whole, because lastIndexOf gives -1 and mid starts
// at 0. The path "/" gives an empty string.
QString lastComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

// Stored dates are read in the C locale.
QString shownDate(const QString &stored, const QLocale &locale)
{
    const QDateTime date = QLocale::c().toDateTime(stored, QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    // An unreadable date becomes an empty string, which the text builders test in order to leave
    // the date out.
    return date.isValid() ? locale.toString(date, QStringLiteral("MM/dd/yyyy HH:mm:ss")) : QString();
}

// Takes the first entry of the language list. An empty or absent list falls back to the C locale,
// so first() is not called on an empty list.
QLocale interfaceLocale()
{
    const QStringList languages = QSettings().value(QStringLiteral("AppleLanguages")).toStringList();
    return languages.isEmpty() ? QLocale::c() : QLocale(languages.first());
}

QString text(const char *key)
{
    return HCLocalizedString(QString::fromUtf8(key));
}

// Five seconds: how long a folder size failure stays in the owner's message line.
constexpr int kMessageClearMs = 5000;

} // namespace

RestoresetViewController::RestoresetViewController(QObject *parent)
    : OVViewController(QStringLiteral("RestoresetView"), parent)
{
}

RestoresetViewController::~RestoresetViewController()
{
    // The panel is a child of the view, so it may already be gone. The QPointer is null in that
    // case and the delete does nothing.
    delete mFileListingPanel.data();
}

// Builds the table, the placeholder, the context menu and the confirmation dialog. The widgets
// hang under the returned view, so the QPointer members turn null when it is destroyed.
QWidget *RestoresetViewController::loadView()
{
    auto *view = new QWidget;
    view->setObjectName(nibName());
    auto *layout = new QVBoxLayout(view);
    mTitle = new QLabel(HCLocalizedString(QStringLiteral("ApplicationFullName")), view);
    layout->addWidget(mTitle);
    // The model is owned by the controller and not by the view, as mModel is a plain pointer that
    // would not notice the view's deletion.
    mModel = new RestoreSetTableModel(this);
    mTable = new QTableView(view);
    mTable->setModel(mModel);
    mTable->horizontalHeader()->hide();
    mTable->horizontalHeader()->setStretchLastSection(true);
    mTable->verticalHeader()->hide();
    mTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mTable->setIconSize(QSize(16, 16));
    mTable->setShowGrid(false);
    // Without this policy the table does not emit customContextMenuRequested and the handler below
    // would not run.
    mTable->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(mTable);
    mPlaceholder = new QLabel(text("No items selected for restore"), view);
    mPlaceholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(mPlaceholder);

    mMenu = new QMenu(view);
    // The order of these three actions is relied on elsewhere: the kinds array below pairs with it
    // by index, and updateRestoreSet takes action 2 for Get Info. A new item has to keep those
    // indexes in step.
    QAction *removeSelected = mMenu->addAction(text("Remove Selected Items"));
    QAction *removeAll = mMenu->addAction(text("Remove All Items"));
    QAction *info = mMenu->addAction(text("Get Info"));
    connect(removeSelected, &QAction::triggered, this, [this] { deleteSeletedItems(); });
    connect(removeAll, &QAction::triggered, this, [this] { deleteAllItems(); });
    connect(info, &QAction::triggered, this, [this] { getInfo(); });
    connect(mTable, &QTableView::customContextMenuRequested, this, [this](const QPoint &at) {
        // Must come before validation, which reads the clicked row. A click below the last row
        // gives an invalid index, hence row -1, and that disables Get Info.
        setClickedRow(mTable->indexAt(at).row());
        const QList<QAction *> items = mMenu->actions();
        const MenuItem kinds[3] = {MenuItem::RemoveSelected, MenuItem::RemoveAll, MenuItem::GetInfo};
        for (int i = 0; i < 3; ++i) {
            const MenuState state = validateMenuItem(kinds[i]);
            items.at(i)->setEnabled(state.enabled);
            // Joined with the current visibility so that opening the menu does not bring back a
            // Get Info item that updateRestoreSet has hidden.
            items.at(i)->setVisible(!state.hidden && items.at(i)->isVisible());
        }
        // The signal's position is relative to the viewport, not to the table's frame, so the
        // viewport does the mapping.
        mMenu->popup(mTable->viewport()->mapToGlobal(at));
    });

    mFileListingPanel = new QDialog(view);
    mFileListingPanel->setWindowTitle(HCLocalizedString(QStringLiteral("ApplicationFullName")));
    auto *panelLayout = new QVBoxLayout(mFileListingPanel);
    theTextView = new QPlainTextEdit(mFileListingPanel);
    // The text is for reading only; the removal works from mFilesToDelete and not from what this
    // widget holds.
    theTextView->setReadOnly(true);
    theTextView->setLineWrapMode(QPlainTextEdit::NoWrap);
    panelLayout->addWidget(theTextView);
    auto *cancel = new QPushButton(text("Cancel"), mFileListingPanel);
    mDeleteSelectedFiles = new QPushButton(text("Remove"), mFileListingPanel);
    mDeleteSelectedFiles->setDefault(true);
    panelLayout->addWidget(cancel);
    panelLayout->addWidget(mDeleteSelectedFiles);
    connect(cancel, &QPushButton::clicked, this, [this] { doNotDeleteSelectedItems(); });
    connect(mDeleteSelectedFiles, &QPushButton::clicked, this, [this] { deleteChosenItems(); });
    addRemoveDefaultMessage();
    return view;
}

QTableView *RestoresetViewController::mRestoresetTableView()
{
    view();
    return mTable;
}

QLabel *RestoresetViewController::mDefaultLabel()
{
    view();
    return mPlaceholder;
}

QMenu *RestoresetViewController::mContextualMenuItem()
{
    view();
    return mMenu;
}

QStringList RestoresetViewController::restoreFiles() const
{
    // Same order as the table's rows, since the model takes its keys from a copy of this map.
    return mRestoreSetMapDictionary.keys();
}

// --- Reloading

void RestoresetViewController::updateRestoreSet()
{
    view();
    // The owner's session decides whose account files are read; the controller's own session
    // serves only while no owner is set.
    Session *session = mRemoteViewController ? mRemoteViewController->ownerSession() : this->session();
    const AccountFiles &files = AccountFiles::of(session);
    int number = mIsLocalRemoteViewValue ? ApplicationFile::LocalRestoresetPath : ApplicationFile::RestoresetPath;
    // Only on a dedup server, or for a Zarn user on the new database, may the owner's kind replace
    // the file number chosen above. Trash is tested before snapshot, so an owner that reports both
    // reads the trash set. The replacement applies to a local view as well.
    const bool ownerDecides =
        HCUtility::isDedupServer() || (User::sharedUser()->isZarnUser() && User::sharedUser()->isNewDBZarnUser());
    if (ownerDecides && mRemoteViewController) {
        if (mRemoteViewController->isDedupTrashOwner())
            number = ApplicationFile::RestoresetPathTS;
        else if (mRemoteViewController->isSnapShotForDedupOwner())
            number = ApplicationFile::RestoresetPathSnapShot;
    }
    bool exists = false;
    const QString volume = mRemoteViewController ? mRemoteViewController->getLocalRestoreSourceVolume() : QString();
    mRestoreSetMapDictionary =
        RestoreSetFiles::readSet(files, files.pathOf(number), mIsLocalRemoteViewValue, volume, &exists);
    // The owner shows or removes the panel by the flag readSet reports, not by whether the map is
    // empty.
    if (mRemoteViewController) {
        if (exists)
            mRemoteViewController->showRestoresetView();
        else
            mRemoteViewController->removeRestoresetView();
    }
    // Get Info is offered to Zarn users, except while the owner shows the dedup trash. This sets
    // the visibility that the context menu handler later keeps.
    const bool infoShown =
        User::sharedUser()->isZarnUser() && !(mRemoteViewController && mRemoteViewController->isDedupTrashOwner());
    mMenu->actions().at(2)->setVisible(infoShown);
    reloadRestoresetView();
}

void RestoresetViewController::reloadRestoresetView()
{
    // Needed before the next line, because mModel stays null until loadView has run.
    view();
    mModel->setMap(mRestoreSetMapDictionary);
    addRemoveDefaultMessage();
}

// Shows the placeholder exactly while the set is empty. It tests the pointer rather than calling
// view(), since loadView itself calls it while the view is still being built.
void RestoresetViewController::addRemoveDefaultMessage()
{
    if (mPlaceholder)
        mPlaceholder->setVisible(mRestoreSetMapDictionary.isEmpty());
}

// --- Menu validation

RestoresetViewController::MenuState RestoresetViewController::validateMenuItem(MenuItem item) const
{
    const int selected = mTable ? int(mTable->selectionModel()->selectedRows().size()) : 0;
    if (item == MenuItem::GetInfo && mClickedRow < 0)
        return {false, false};
    if (selected > 0) {
        if (item == MenuItem::GetInfo) {
            // Details are fetched for one path at a time, so a selection of two or more disables
            // the item.
            if (selected >= 2)
                return {false, false};
            const bool wifiDrive = mRemoteViewController && mRemoteViewController->ownerSession()
                                   && !mRemoteViewController->ownerSession()->state().flags.wifiDestDrive.isEmpty();
            // The title is compared with the localized text, so the owner has to supply its title
            // in the same language. For a Wi-Fi drive any other title hides Get Info, and so does
            // the trash below; enabled plays no part once an item is hidden.
            if (wifiDrive && mRemoteViewController->restoreSourceTitle() != text("Online Account"))
                return {true, true};
            if (mRemoteViewController && mRemoteViewController->isDedupTrashOwner())
                return {true, true};
        }
        return {true, false};
    }
    if (item == MenuItem::RemoveAll)
        return {!mRestoreSetMapDictionary.isEmpty(), false};
    return {false, false};
}

// --- Removing

QStringList RestoresetViewController::selectedPaths() const
{
    QList<int> rows;
    if (mTable) {
        for (const QModelIndex &index : mTable->selectionModel()->selectedRows())
            rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    QStringList paths;
    for (int row : rows)
        paths.append(mModel->pathAt(row));
    return paths;
}

// Passes on the selected rows in whatever order the selection model lists them; deleteIndexes does
// the sorting and the asking.
void RestoresetViewController::deleteSeletedItems()
{
    view();
    QList<int> rows;
    for (const QModelIndex &index : mTable->selectionModel()->selectedRows())
        rows.append(index.row());
    deleteIndexes(rows);
}

// Asks before removing the given rows. The rows are sorted into table order and turned into paths
// at once, so a later reload cannot shift what was chosen. Rows out of range are dropped: in a
// table of three, rows {5, 1, -1} leave only the path of row 1.
void RestoresetViewController::deleteIndexes(const QList<int> &rows)
{
    view();
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    QStringList paths;
    for (int row : sorted) {
        const QString path = mModel->pathAt(row);
        if (!path.isEmpty())
            paths.append(path);
    }
    // One string serves both as the dialog's list and as the store that deleteChosenItems splits
    // again, with one path on each line.
    mFilesToDelete = paths.join(QLatin1Char('\n'));
    theTextView->setPlainText(mFilesToDelete);
    // No valid row was given, so there is nothing to ask about and no dialog opens.
    if (mFilesToDelete.isEmpty())
        return;
    mDeleteSelectedFiles->setDefault(true);
    // exec() returns once the dialog is closed. A runner takes its place and gets the controller,
    // so it can call deleteChosenItems or doNotDeleteSelectedItems as the buttons would.
    if (mConfirmationRunner)
        mConfirmationRunner(*this);
    else
        mFileListingPanel->exec();
}

// Removes the paths through the owner's tree and leaves this controller's map as it is; the map
// changes when updateRestoreSet next reads the file.
void RestoresetViewController::removeContentsFromRestoreSetWithDetails(const QStringList &paths)
{
    if (!mRemoteViewController || !mRemoteViewController->treeViewController())
        return;
    TreeViewController *tree = mRemoteViewController->treeViewController();
    // Compares counts only, so the caller must pass distinct paths of the current set. Two of
    // three entries are removed by path; three of three clear the whole tree.
    if (paths.size() != mRestoreSetMapDictionary.size()) {
        tree->removeNodesWithPathArray(paths);
        // Saving follows the removal so that the reduced tree is what gets written, and the
        // owner's tree is reloaded after that.
        mRemoteViewController->saveDataToDisk();
        mRemoteViewController->reloadOwnerTree();
    } else {
        tree->removeAllNode();
    }
}

void RestoresetViewController::deleteChosenItems()
{
    // Runs before the cleanup below, which empties mFilesToDelete.
    removeContentsFromRestoreSetWithDetails(mFilesToDelete.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    doNotDeleteSelectedItems();
}

// Forgets the pending choice and closes the dialog. Cancel calls it directly and Remove calls it
// last, so the Rejected code says nothing about whether entries were removed; deleteIndexes
// ignores it. With a confirmation runner the dialog was not opened, and done() is skipped.
void RestoresetViewController::doNotDeleteSelectedItems()
{
    mFilesToDelete.clear();
    if (theTextView)
        theTextView->clear();
    if (mFileListingPanel && mFileListingPanel->isVisible())
        mFileListingPanel->done(QDialog::Rejected);
}

void RestoresetViewController::deleteAllItems()
{
    Session *session = mRemoteViewController ? mRemoteViewController->ownerSession() : this->session();
    if (!session || !mRemoteViewController || !mRemoteViewController->treeViewController())
        return;
    // The position in the button list carries the meaning: Yes stands first and matches
    // kFirstButton. Swapping the two texts would turn No into a removal, as any other answer
    // leaves the set alone.
    const qint64 answer = session->askUser(text("Are you sure you want to remove all item(s) from restore set ?"),
                                           {text("Yes"), text("No")});
    if (answer == AlertAnswer::kFirstButton)
        mRemoteViewController->treeViewController()->removeAllNode();
}

// --- Get Info

bool RestoresetViewController::driveModeEjected() const
{
    // Applies to a local source with an owner. Otherwise the answer is false, so an online source
    // is not held up by a missing drive.
    return mIsLocalRemoteViewValue && mRemoteViewController
           && isRestoreSourceVolumeEjected(mRemoteViewController->getLocalRestoreSourceVolume());
}

void RestoresetViewController::alert(const QString &message)
{
    // Emitted before askUser, which returns the user's answer, so listeners hear the text without
    // waiting for it and also when there is no session.
    emit infoShown(message);
    Session *session = mRemoteViewController ? mRemoteViewController->ownerSession() : this->session();
    if (session)
        session->askUser(message, {text("OK")});
}

// Starts a request for the clicked row and returns; the text is shown later by a delegate method.
// The ejected drive is tested first, so its alert appears even when no row was clicked.
void RestoresetViewController::getInfo()
{
    if (driveModeEjected()) {
        alert(text("Unable to proceed as destination volume ejected."));
        return;
    }
    // The clicked row is kept from when the menu opened, and a reload since then may have left
    // fewer rows.
    if (mClickedRow < 0 || !mRemoteViewController || mClickedRow >= mModel->rowCount())
        return;
    // Each delegate method below ends this animation while an owner is set. A new way for the
    // request to end has to do the same, or the spinner keeps running.
    mRemoteViewController->startAnimation();
    mRemoteViewController->DisplayMessage(QString());
    mRemoteViewController->setOperationName(text("Retrieving information... "));
    // Parented to this controller so that it goes away with it if no answer arrives; normally the
    // delegate methods release it.
    auto *controller = new ZarnGetInfoController(this);
    const AccountFiles &files = AccountFiles::of(mRemoteViewController->ownerSession());
    controller->setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    controller->setProxyObjectWithSettingsFile(files.pathOf(ApplicationFile::ProxySetting));
    controller->setDelegate(this);
    if (HCUtility::isDedupServer()) {
        controller->setDeviceId(mRemoteViewController->restoreDeviceId());
        controller->setLocalNickName(mRemoteViewController->restoreNickName());
    }
    // Kept because the two property callbacks are not handed the controller they come from. It is
    // set before the request starts, so an early answer finds it.
    mInfoController = controller;
    // Rows are shown without the leading slash that the request uses: "a/b" is asked for as
    // "/a/b".
    const QString path = QStringLiteral("/") + mModel->pathAt(mClickedRow);
    if (mIsLocalRemoteViewValue)
        controller->getLocalInfoForPathIsFolder(path, mModel->isFileAt(mClickedRow));
    else
        controller->getInfoForPath(path);
}

QString RestoresetViewController::onlineInfoText(const QString &path, const QVariantMap &properties,
                                                 const QLocale &locale)
{
    // The size comes as text whose first word is the number, so "2048 bytes" gives 2048. Empty
    // parts are skipped to allow for leading spaces, and a word that is no number counts as 0.
    const QString sizeWord = properties.value(QStringLiteral("FileSize")).toString().section(QLatin1Char(' '), 0, 0,
                                                                                             QString::SectionSkipEmpty);
    const QString size = HCUtility::formatedFileSizeAsString(sizeWord.toLongLong());
    QString message = TextFormat::fill(text("Size of '%@' is %@\n"), {lastComponent(path), size});
    const bool hasCount = properties.contains(QStringLiteral("FileCount"));
    if (hasCount)
        message += TextFormat::fill(text("Contains: %@ files\n"), {properties.value(QStringLiteral("FileCount")).toString()});
    // The creation date is added only together with a file count; the modification date below does
    // not depend on one.
    if (hasCount && properties.contains(QStringLiteral("CreationTime"))) {
        const QString created = shownDate(properties.value(QStringLiteral("CreationTime")).toString(), locale);
        if (!created.isEmpty())
            message += TextFormat::fill(text("Date Created: %@\n"), {created});
    }
    if (properties.contains(QStringLiteral("ModificationTime"))) {
        const QString modified = shownDate(properties.value(QStringLiteral("ModificationTime")).toString(), locale);
        if (!modified.isEmpty())
            message += TextFormat::fill(text("Date Modified: %@\n"), {modified});
    }
    return message;
}

QString RestoresetViewController::driveInfoText(const QString &path, const QVariantMap &output, const QLocale &locale)
{
    const QString date = shownDate(output.value(QStringLiteral("lastModifiedDate")).toString(), locale);
    const qint64 bytes = output.value(QStringLiteral("fileSize")).toString().toLongLong();
    // Negative values are status codes in place of a size, so both are handled before formatting.
    // A missing or unreadable size becomes 0 and is shown as a size of zero.
    if (bytes == -2)
        return HCLocalizedString(QStringLiteral("Your account is under maintenance. Try later."));
    if (bytes == -1)
        return text("Unable to retrieve the file size at this moment. Try again later. ");
    const QString size = HCUtility::formatedFileSizeAsString(bytes);
    // A file count marks a folder and is tested before the date, so the folder text carries no
    // date even if one was read.
    if (output.contains(QStringLiteral("FileCount")))
        return TextFormat::fill(text("Size of folder '%@'  is %@\nContains: %@ files"),
                                {lastComponent(path), size,
                                 TextExtensions::numberFormat(output.value(QStringLiteral("FileCount")).toString())});
    if (!date.isEmpty())
        return TextFormat::fill(text("Size of file '%@'  is %@\nDate Modified: %@"), {lastComponent(path), size, date});
    // Without a date the size is the stored byte count all the same.
    return TextFormat::fill(text("Size of file '%@'  is %@."), {lastComponent(path), size});
}

void RestoresetViewController::didFetchPropertiesForPath(const QVariantMap &properties, const QString &path)
{
    if (mRemoteViewController)
        mRemoteViewController->stopAnimation();
    if (mInfoController)
        mInfoController->deleteLater();
    alert(onlineInfoText(path, properties, interfaceLocale()));
}

void RestoresetViewController::unableToFetchPropertiesforFileWithError(const QString &path, const QString &error)
{
    if (mRemoteViewController)
        mRemoteViewController->stopAnimation();
    if (mInfoController)
        mInfoController->deleteLater();
    alert(UtilityRunEnd::withReason(TextFormat::fill(text("Unable to fetch information of '%@'."), {lastComponent(path)}),
                                    error, QLatin1Char('\n')));
}

void RestoresetViewController::FolderSizeCalculationDidFinishSuccessfullyWithOutput(ZarnGetInfoController *controller,
                                                                                    const QVariantMap &output)
{
    if (mRemoteViewController)
        mRemoteViewController->stopAnimation();
    // Read before the controller is released. Without a controller the message is still shown,
    // with an empty name.
    const QString path = controller ? controller->mPathForItem() : QString();
    if (controller)
        controller->deleteLater();
    alert(driveInfoText(path, output, interfaceLocale()));
}

// Reports in the owner's message line instead of an alert, so infoShown has to be emitted here.
// The error text is not used, and without an owner only the controller is released.
void RestoresetViewController::FolderSizeCalculationDidFailWithError(const QString &, ZarnGetInfoController *controller)
{
    if (controller)
        controller->deleteLater();
    if (!mRemoteViewController)
        return;
    mRemoteViewController->stopAnimation();
    const QString message = text("Unable to fetch folder size. Try later.");
    mRemoteViewController->DisplayMessage(message);
    emit infoShown(message);
    // The clearing call can come after this controller has been destroyed; self is null by then
    // and nothing is cleared.
    if (Session *session = mRemoteViewController->ownerSession())
        session->afterDelay(kMessageClearMs, [owner = mRemoteViewController, self = QPointer<RestoresetViewController>(this)] {
            if (self)
                owner->DisplayMessage(QString());
        });
}

// Ends quietly: the controller and the animation are dealt with, but no text is shown and
// infoShown is not emitted.
void RestoresetViewController::getInfoDidCancel(ZarnGetInfoController *controller)
{
    if (controller)
        controller->deleteLater();
    if (mRemoteViewController)
        mRemoteViewController->stopAnimation();
}
