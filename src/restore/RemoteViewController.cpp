/*
 * Builds the restore tab and brings it into line with the account and the chosen source.
 * loadView() makes the widgets and keeps them in mControls; the accessors load the view on first
 * use, so callers needn't care whether the tab has been shown. initializers() starts afresh: it
 * drops running listings, makes a new tree, asks for the first listing where the account kind
 * allows, and ends in restoreInitialise(), which shows and hides the controls. The busy bar
 * depends on three shared values, mAnimating, mListings and mProgressViewShown, and
 * updateBusyIndicator() must run after a change to them.
 */
#include "restore/RemoteViewController.h"

#include "restore/RemoteViewControllerAdopt.h"
#include "restore/RemoteViewControllerControls.h"
#include "restore/RestoreDestinationField.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "platform/DistributedNotificationCenter.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "restore/RestoreOutlineModel.h"
#include "restore/RestoreOutlineView.h"
#include "ui/SwatchButton.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>


namespace {

// The Refresh button's tag: a refresh it starts is the user's.
constexpr int kRefreshButtonTag = 1001;

// loadView() puts this text in the destination box and initializers() compares the box with it, so
// both have to take it from here.
QString onlineAccountTitle()
{
    return HCLocalizedString(QStringLiteral("Online Account"));
}

} // namespace

namespace {

QHBoxLayout *sourceRow(RemoteViewController::Controls *c)
{
    auto *row = new QHBoxLayout;
    row->addWidget(c->mRestoreFileFromOrvaneButton);
    row->addWidget(c->radioBtn);
    row->addSpacing(16);
    row->addWidget(c->mRestoreFromLocalButton);
    row->addWidget(c->secondRadioBtn);
    row->addWidget(c->selectLocalRestoreDevicePopup);
    row->addStretch(1);
    // What the view switches to sits above the commands on the item, so
    // that neither row is wider than the window's default size allows.
    row->addWidget(c->backButton);
    row->addWidget(c->changeDateBtn);
    row->addWidget(c->snapShotForDedup);
    row->addWidget(c->mViewTrashButton);
    return row;
}

QHBoxLayout *commandRow(RemoteViewController::Controls *c)
{
    auto *row = new QHBoxLayout;
    row->addWidget(c->mRestoreLabelForNonDedup);
    row->addWidget(c->mDestination);
    row->addWidget(c->mSelectDeviceLbl);
    row->addWidget(c->mNickName);
    row->addWidget(c->mRefreshButton);
    row->addWidget(c->mShareFileBUtton);
    row->addWidget(c->mDeleteFileFromServerButton);
    row->addStretch(1);
    return row;
}

QHBoxLayout *destinationRow(QWidget *view, RemoteViewController::Controls *c)
{
    auto *row = new QHBoxLayout;
    auto *title = new QLabel(HCLocalizedString(QStringLiteral("Restore to:")), view);
    // Makes the field the label's partner, so a shortcut in the label's text and a screen reader
    // lead to the field.
    title->setBuddy(c->mRestoreDestinationLabel);
    c->mRestoreDestinationTitle = title;
    row->addWidget(title);
    // The field takes most of the room there is: a path reads best whole.
    row->addWidget(c->mRestoreDestinationLabel, 4);
    row->addWidget(c->mrRestoreDestinationButton);
    row->addWidget(c->mContinuousProgress);
    row->addWidget(c->mOpLabel);
    // Spare width is shared four to one between the field and this gap, which keeps the Restore
    // button at the far end.
    row->addStretch(1);
    row->addWidget(c->mRestoreButton);
    return row;
}

} // namespace

RemoteViewController::RemoteViewController(QObject *parent)
    : OVViewController(QStringLiteral("RestoreView"), parent)
{
    // Other programs ask for a fresh tree after they changed the account.
    connect(platform::DistributedNotificationCenter::defaultCenter(),
            &platform::DistributedNotificationCenter::notificationPosted, this,
            [this](const QString &name, const QVariantMap &) {
                // The name is compared in its localised form; other notifications are ignored.
                // With this object as the context, the connection ends when it is destroyed.
                if (name == HCLocalizedString(QStringLiteral("updateRestoreView")))
                    refresh(name);
            });
}

RemoteViewController::~RemoteViewController()
{
    // The outline asks this view about every row: it goes first.
    delete mOutlineView;
    delete mAdoptHost;
    delete mControls;
}

QWidget *RemoteViewController::loadView()
{
    // Made without a parent, so whoever receives it from this method has to own it or place it.
    auto *view = new QWidget;
    view->setObjectName(nibName());
    auto *c = new Controls;
    c->mDestination = new QComboBox(view);
    c->mDestination->addItem(onlineAccountTitle());
    c->mDestination->setCurrentIndex(0);
    c->mNickName = new QComboBox(view);
    c->mNickName->hide();
    c->selectLocalRestoreDevicePopup = new QComboBox(view);
    c->selectLocalRestoreDevicePopup->hide();
    c->mRefreshButton = new QPushButton(view);
    c->mRefreshButton->setProperty("tag", kRefreshButtonTag);
    // The button passes itself as the sender, which lets refresh() tell a press from a call by the
    // program. mControls is read at the click, when it is already set.
    connect(c->mRefreshButton, &QPushButton::clicked, this,
            [this] { refresh(QVariant::fromValue<QObject *>(mControls->mRefreshButton)); });
    c->mRestoreButton = new SwatchButton(HCLocalizedString(QStringLiteral("Restore Now")), view);
    // An event filter sees the button's events before the button does, and so before clicked is
    // emitted.
    c->mRestoreButton->installEventFilter(&mRestoreClickFilter);
    connect(c->mRestoreButton, &QPushButton::clicked, this, [this] { RstoreFileFromServer(); });
    c->backButton = new SwatchButton(HCLocalizedString(QStringLiteral("Snapshots")), view);
    c->backButton->hide();
    c->changeDateBtn = new SwatchButton(HCLocalizedString(QStringLiteral("Change Date")), view);
    c->changeDateBtn->hide();
    c->snapShotForDedup = new SwatchButton(HCLocalizedString(QStringLiteral("View Snapshots")), view);
    // Helpers called this early get c as an argument because mControls isn't set yet. An accessor
    // such as snapShotForDedup() would go through ensureControls() and ask for the view again in
    // the middle of building it.
    connectSnapshotControls(c);
    c->mrRestoreDestinationButton = new QPushButton(HCLocalizedString(QStringLiteral("Change")), view);
    c->mrRestoreDestinationButton->setAccessibleName(HCLocalizedString(QStringLiteral("Change restore destination")));
    connect(c->mrRestoreDestinationButton, &QPushButton::clicked, this, [this] { openPanel(); });
    c->mRestoreDestinationLabel = new RestoreDestinationField(view);
    c->mImgView2 = new QLabel(view);
    c->mImgView3 = new QLabel(view);
    c->mImgViewRefreshGuide = new QLabel(view);
    c->mImgView2->hide();
    c->mImgView3->hide();
    c->mImgViewRefreshGuide->hide();
    c->mOutputLabel = new QLabel(view);
    // A failure's reason may be long: it has a line of its own, the tab's
    // width, and wraps rather than widen the tab; with nothing to say it
    // takes no room.
    c->mOutputLabel->setWordWrap(true);
    c->mOutputLabel->hide();
    c->mOpLabel = new QLabel(view);
    c->mContinuousProgress = new QProgressBar(view);
    // A range of 0 to 0 makes the bar run without a percentage, as the length of the work isn't
    // known.
    c->mContinuousProgress->setRange(0, 0);
    c->mContinuousProgress->hide();
    c->mainContainerBox = new QWidget(view);
    auto *box = new QVBoxLayout(c->mainContainerBox);
    box->setContentsMargins(0, 0, 0, 0);
    c->mSplitView = new QSplitter(Qt::Horizontal, c->mainContainerBox);
    // No pane collapses, the side panel added later included; the divider
    // keeps the tree at least its minimum width.
    c->mSplitView->setChildrenCollapsible(splitViewCanCollapseSubview());
    c->mTreeArea = new QWidget(c->mSplitView);
    c->mTreeArea->setMinimumWidth(splitViewMinimumCoordinate(c->mTreeArea->minimumWidth()));
    c->mSplitView->addWidget(c->mTreeArea);
    box->addWidget(c->mSplitView, 1);
    // Has to run before the rows are laid out: they take widgets out of c, and those not made in
    // this method must exist by then.
    buildSourceControls(view, c);
    auto *layout = new QVBoxLayout(view);
    layout->addLayout(sourceRow(c));
    layout->addLayout(commandRow(c));
    // The only part with a stretch factor, so extra height goes to the tree and the rows around it
    // keep theirs.
    layout->addWidget(c->mainContainerBox, 1);
    layout->addWidget(c->mOutputLabel);
    layout->addLayout(destinationRow(view, c));
    // No folder named yet: "Restore to:" waits for one.
    c->mRestoreDestinationTitle->hide();
    c->mRestoreDestinationLabel->hide();
    // A second load replaces the struct of the first. From the next line on, the steps below may
    // use mControls.
    delete mControls;
    mControls = c;
    // Comes before setMenuForRemoteView(), which hands columns and menu to the outline only if
    // there is one.
    buildOutline(c->mTreeArea);
    // The name column's header until a source is chosen.
    if (mNameHeaderTitle.isEmpty())
        mNameHeaderTitle = HCLocalizedString(QStringLiteral("  My Account"));
    setMenuForRemoteView();
    setupButtons();
    watchViewAppearing(view);
    showSourceChoicesForAccount();
    return view;
}

void RemoteViewController::ensureControls()
{
    // The accessors use mControls straight after this call without a test, so loading the view has
    // to leave it set, as loadView() does.
    if (!mControls || !isViewLoaded()) {
        view();
    }
}

// Asking for one control may build the whole tab. The const methods further down test mControls
// instead and never load anything.
QComboBox *RemoteViewController::mDestination() { ensureControls(); return mControls->mDestination; }
QComboBox *RemoteViewController::mNickName() { ensureControls(); return mControls->mNickName; }
QComboBox *RemoteViewController::selectLocalRestoreDevicePopup()
{
    ensureControls();
    return mControls->selectLocalRestoreDevicePopup;
}
QPushButton *RemoteViewController::mRefreshButton() { ensureControls(); return mControls->mRefreshButton; }
QPushButton *RemoteViewController::mRestoreButton() { ensureControls(); return mControls->mRestoreButton; }
QPushButton *RemoteViewController::backButton() { ensureControls(); return mControls->backButton; }
QPushButton *RemoteViewController::changeDateBtn() { ensureControls(); return mControls->changeDateBtn; }
QPushButton *RemoteViewController::snapShotForDedup() { ensureControls(); return mControls->snapShotForDedup; }
QPushButton *RemoteViewController::mrRestoreDestinationButton()
{
    ensureControls();
    return mControls->mrRestoreDestinationButton;
}
QLineEdit *RemoteViewController::mRestoreDestinationLabel()
{
    ensureControls();
    return mControls->mRestoreDestinationLabel;
}
QLabel *RemoteViewController::mImgView2() { ensureControls(); return mControls->mImgView2; }
QLabel *RemoteViewController::mImgView3() { ensureControls(); return mControls->mImgView3; }
QLabel *RemoteViewController::mImgViewRefreshGuide() { ensureControls(); return mControls->mImgViewRefreshGuide; }
QLabel *RemoteViewController::mOutputLabel() { ensureControls(); return mControls->mOutputLabel; }
QLabel *RemoteViewController::mOpLabel() { ensureControls(); return mControls->mOpLabel; }

void RemoteViewController::setMRestoreDeviceId(const QString &value)
{
    // Stored before the signal, so a slot that reads the id gets the new one. The signal is sent
    // even for an unchanged value, so a directly connected slot that sets the id again would call
    // itself without end.
    mRestoreDeviceIdValue = value;
    emit mRestoreDeviceIdChanged(value);
}

void RemoteViewController::setMRestoreNickName(const QString &value)
{
    mRestoreNickNameValue = value;
    emit mRestoreNickNameChanged(value);
}

QString RemoteViewController::mDestinationTitle() const
{
    // Before the tab is loaded this gives the entry that loadView() will select, so the answer is
    // the same either way.
    if (!mControls)
        return onlineAccountTitle();
    return mControls->mDestination->currentText();
}

QString RemoteViewController::getLocalRestoreSourceVolume() const
{
    // An index below zero means that no drive is selected, as in an empty box.
    if (!mControls || mControls->selectLocalRestoreDevicePopup->currentIndex() < 0)
        return QString();
    return mControls->selectLocalRestoreDevicePopup->currentText();
}

bool RemoteViewController::isW2Account() const
{
    Session *session = this->session();
    return session && session->state().isW2Account();
}

QString RemoteViewController::portParam()
{
    return HCUtility::portParam();
}

// --- Set-up

void RemoteViewController::createTree()
{
    // The assignment destroys the tree controller before it, together with what it alone owns.
    mController = std::make_unique<TreeViewController>();
    mController->setDelegate(this);
    mController->setRootNodeWithPath(QString());
    mController->setDummyNodeWithMessage(HCLocalizedString(QStringLiteral("Loading...")));
    if (TreeViewNodePtr root = mController->mRootItem()) {
        root->children();
        // Puts the "Loading..." row under the root, so the tree isn't blank while it waits for a
        // listing.
        root->appendChild(mController->mDummyNode());
    }
    // Each new tree raises the number, so a value noted earlier shows whether the tree has been
    // replaced since.
    ++mTreeGeneration;
}

void RemoteViewController::initializers()
{
    ensureControls();
    // Read once, so that all the branches below follow the same answer.
    const bool dedup = HCUtility::isDedupServer();
    if (dedup) {
        mGetResponse = false;
        mLocalSelectedIndex = 0;
        mOnlineSelectedIndex = 0;
    }
    // A listing of an earlier tree has nothing to say to the new one.
    for (const Listing &listing : std::as_const(mListings)) {
        // deleteLater() keeps the controller alive until the event loop runs again, so a reset
        // that begins inside one of its callbacks doesn't destroy it under its own feet. The test
        // covers a controller that is already gone.
        if (listing.controller)
            listing.controller->deleteLater();
    }
    mListings.clear();
    // Has to follow the clearing, since a listing still in mListings would keep the bar running.
    updateBusyIndicator();
    createTree();
    if (dedup)
        saveEmptyDataToDisk();
    if (dedup) {
        // The first listing comes from the device check.
        mControls->mNickName->show();
    } else {
        mControls->mNickName->clear();
        // One blank entry gives the box a valid selection with an empty name, though the box
        // itself is hidden.
        mControls->mNickName->addItem(QString());
        mControls->mNickName->setCurrentIndex(0);
        setShouldDisplayDedupTrashRfreshGuide(false);
        mControls->mNickName->hide();
        // The empty path asks for the root. The second argument is 0 while the box shows the
        // online account and 1 for another destination. The tree was made above, so the listing
        // has somewhere to go.
        fetchFilesFromServerAtPath(QString(), mDestinationTitle() == onlineAccountTitle() ? 0 : 1);
    }
    // Runs for both kinds of account and has the last word on which controls show.
    restoreInitialise();
}

void RemoteViewController::restoreInitialise()
{
    ensureControls();
    const bool dedup = HCUtility::isDedupServer();
    // The device box with its label and the plain restore label exclude each other: an account
    // shows one or the other.
    mControls->mNickName->setVisible(dedup);
    mControls->mSelectDeviceLbl->setVisible(dedup);
    mControls->mRestoreLabelForNonDedup->setVisible(!dedup);
    showSourceChoicesForAccount();
    if (dedup) {
        mControls->mRefreshButton->show();
        // Snapshots are offered for the online source only, so the button goes while a drive is
        // the source.
        mControls->snapShotForDedup->setVisible(!mIsLocalDiskRestoreFlag);
        // Deduplicated accounts rename nothing from the tree; the menu's
        // rules never show the item again for them.
        if (QAction *rename = outlineMenuItem(mZarnMenuValue, RestoreOutlineRules::Action::RenameFile))
            rename->setVisible(false);
        // The backup drive's devices, for when the drive is the source.
        getNickName();
        removeRestoresetView();
    } else {
        mControls->snapShotForDedup->hide();
    }
    changeFontColor();
    mSortKey = 0;
    mRestoreFilesListValue.clear();
    mControls->backButton->hide();
    mControls->changeDateBtn->hide();
    // A View Snapshots press of the account before waits no more.
    mCalendarAfterDeviceCheck = false;
    if (mRestoresetViewController) {
        // The set controller gets its view before the update, so that the update can already use
        // it.
        mRestoresetViewController->setRestoreViewController(this);
        mRestoresetViewController->updateRestoreSet();
    }
    if (mController) {
        // Read after updateRestoreSet(), so the new tree starts with the current files marked.
        // Without a set controller the list is empty and no marks carry over.
        const QStringList shown = mRestoresetViewController ? mRestoresetViewController->restoreFiles() : QStringList();
        mController->setMBackupSet(SavedPathSet(shown.cbegin(), shown.cend()));
    }
}

void RemoteViewController::setMenuForRemoteView()
{
    const QString version = QStringLiteral("Version");
    const QStringList plain = {QStringLiteral("checkBox"), QStringLiteral("Name"), QStringLiteral("Size"),
                               QStringLiteral("Date Modified")};
    // Such accounts have no version column, whatever the source is.
    if (!User::sharedUser()->isZarnUser()) {
        mOutlineMenu = OutlineMenu::Rsync;
        mOutlineColumns = plain;
    } else {
        mOutlineMenu = OutlineMenu::Zarn;
        if (mIsLocalDiskRestoreFlag) {
            // Drops the version column and keeps the order of the rest, so five columns become
            // four. On a first call the list is empty, and the plain set takes its place.
            mOutlineColumns.removeAll(version);
            if (mOutlineColumns.isEmpty())
                mOutlineColumns = plain;
        } else {
            // The version column comes fourth, between the size and the date.
            mOutlineColumns = {QStringLiteral("checkBox"), QStringLiteral("Name"), QStringLiteral("Size"), version,
                               QStringLiteral("Date Modified")};
        }
    }
    // Without an outline the choice just stays in the two members.
    if (mOutlineView) {
        mOutlineView->setColumns(mOutlineColumns);
        mOutlineView->setContextMenu(mOutlineMenu == OutlineMenu::Rsync ? mRsyncMenuValue : mZarnMenuValue);
    }
}

void RemoteViewController::setRestoreSetLocalRemote(bool local)
{
    if (mRestoresetViewController)
        mRestoresetViewController->setMIsLocalRemoteView(local);
}

void RemoteViewController::setSnapShotForDedupEnabled(bool enabled)
{
    snapShotForDedup()->setEnabled(enabled);
}

void RemoteViewController::setDevicePopUpsEnabled(bool enabled)
{
    mDestination()->setEnabled(enabled);
    mNickName()->setEnabled(enabled);
}

void RemoteViewController::setRefreshButtonEnabled(bool enabled)
{
    mRefreshButton()->setEnabled(enabled);
}

void RemoteViewController::startAnimation()
{
    mOpLabel()->show();
    mAnimating = true;
    // Work on the backup drive keeps the other drive operations off.
    Session *session = this->session();
    // The flag is raised only if it was down, and mMarkedDriveOperation remembers that this view
    // did it. Starts aren't counted: after two starts, the first stop takes the flag down.
    if (mIsLocalDiskRestoreFlag && session && !session->state().flags.mBackupOrRestoreOperationIsActive) {
        session->state().flags.mBackupOrRestoreOperationIsActive = true;
        mMarkedDriveOperation = true;
    }
    updateBusyIndicator();
}

void RemoteViewController::stopAnimation()
{
    mOpLabel()->clear();
    mAnimating = false;
    // Only the mark this view made goes: a local backup's stays.
    if (mMarkedDriveOperation) {
        // Depends on the mark and not on mIsLocalDiskRestoreFlag, so a source changed since the
        // start doesn't leave the flag up. The mark goes even when there is no session any more.
        if (Session *session = this->session())
            session->state().flags.mBackupOrRestoreOperationIsActive = false;
        mMarkedDriveOperation = false;
    }
    updateBusyIndicator();
}

void RemoteViewController::updateBusyIndicator()
{
    // Can be called before the tab is loaded, and then leaves it unloaded.
    if (!mControls)
        return;
    // Work of the view (a command, a listing) spins it; the progress pane,
    // when up, shows the restore instead.
    const bool busy = (mAnimating || !mListings.isEmpty()) && !mProgressViewShown;
    mControls->mContinuousProgress->setVisible(busy);
    // The bar says what it waits for: a listing has no operation name of
    // its own, so it reads as loading.
    const QString loading = HCLocalizedString(QStringLiteral("Loading..."));
    QLabel *label = mControls->mOpLabel;
    // Fills the label only when it is empty, so the name of a running operation stays. When the
    // work ends, only this text is removed; an operation's name is left for stopAnimation() to
    // clear.
    if (busy && label->text().isEmpty()) {
        label->setText(loading);
        label->show();
    } else if (!busy && label->text() == loading) {
        label->clear();
    }
}

bool RemoteViewController::isBusyIndicatorShown() const
{
    // isHidden() tells whether the bar itself was hidden. isVisible() would also be false whenever
    // the tab around it isn't on screen.
    return mControls && !mControls->mContinuousProgress->isHidden();
}

void RemoteViewController::DisplayMessage(const QString &text)
{
    mOutputLabel()->setText(text);
    // An empty text hides the label, and the layout gives its line back to the tree.
    mOutputLabel()->setVisible(!text.isEmpty());
}

void RemoteViewController::setOperationName(const QString &text)
{
    // Replaces a "Loading..." that is showing. An empty name stays blank until
    // updateBusyIndicator() next runs during work.
    mOpLabel()->setText(text);
}
