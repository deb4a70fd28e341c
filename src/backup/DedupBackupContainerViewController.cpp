/*
 * Shows either the online or the local backup pane in one scrolling column under two buttons that
 * act as radio buttons, and folds or unfolds a network-drive part below the online set. The panes
 * belong to other controllers: host() moves them between the frames kept here, and the destructor
 * detaches them again. mSelectedTag holds the choice (0 online, 1 local), while the split layout
 * is rebuilt from the account's expand flags. awakeFromNib hosts the online pane just when its
 * controller was set before the view loads; otherwise the pane comes in with a later layout call.
 */
#include "backup/DedupBackupContainerViewController.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "foundation/widgets/HCUtilityStyling.h"
#include "ui/OVNamedColors.h"
#include "session/AccountFiles.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFileInfo>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>

namespace {

// These names are stored in the buttons' "imageName" property, which is also where the current
// choice is read back from.
const QString kSelected = QStringLiteral("radio_btn_slctd");
const QString kNotSelected = QStringLiteral("folder_icon");
// YES here means that the online set is expanded and the network-drive part is folded to one line;
// NO means that the network-drive part is open.
const QString kIsExpanded = QStringLiteral("IsExpanded");
const QString kMappedSelected = QStringLiteral("IsMappedDriveSelectedForBackup");
const QString kYes = QStringLiteral("YES");

// The radio marks, drawn: a ring, filled when chosen.
QIcon radioMark(bool selected)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0, 113, 188);
    painter.setPen(QPen(blue, 1.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(1.5, 1.5, 15, 15));
    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(blue);
        // Ring and dot share the centre (9, 9): 1.5 + 15 / 2 = 9 and 5 + 8 / 2 = 9.
        painter.drawEllipse(QRectF(5, 5, 8, 8));
    }
    return QIcon(pixmap);
}

// Gives the box the vertical layout that host() relies on: it uses the layout without a null check
// and casts it to QBoxLayout.
void setUpBox(QFrame &box, const char *name)
{
    box.setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(&box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

} // namespace

// The arrows that fold and unfold the network-drive part.
QIcon DedupBackupContainerViewController::foldArrow(bool up)
{
    QPixmap pixmap(14, 10);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(72, 72, 72));
    const QPolygonF down{QPointF(1, 2), QPointF(13, 2), QPointF(7, 9)};
    const QPolygonF upward{QPointF(1, 8), QPointF(13, 8), QPointF(7, 1)};
    painter.drawPolygon(up ? upward : down);
    return QIcon(pixmap);
}

DedupBackupContainerViewController::DedupBackupContainerViewController(QObject *parent)
    : OVViewController(QStringLiteral("DedupBackupContainerView"), parent)
{
}

DedupBackupContainerViewController::~DedupBackupContainerViewController()
{
    // The panes it shows belong to their own controllers.
    for (OVViewController *guest :
         {static_cast<OVViewController *>(mBackupView.data()), mLocalPane.controller.data()}) {
        // isViewLoaded comes before view(), so that no pane is built just to be detached. A pane
        // still inside the host view would be deleted with it as a Qt child, although its
        // controller owns it.
        if (guest && guest->isViewLoaded() && mHostView && mHostView->isAncestorOf(guest->view()))
            guest->view()->setParent(nullptr);
    }
    if (mHostView)
        mHostView->releaseOutlets();
    // These widgets are members of this object, so no Qt parent may delete them.
    OutletHostView::releaseEverywhere({&mScrollView, &mContent, &mChangeBackupTypeBtn, &mLocalBackupTypeChangeBtn,
                                       &mArchiveCleanupButton, &mOnlineHelp, &mHeaderBox, &mOnlineBox,
                                       &mOnlineExpandedBox, &mMappedContentBox, &mNetworkDriveHeaderBox, &mMappedBox,
                                       &mMappedCollapsedBox, &mNetworkCollapseHeader, &mExpendCollapseBtn,
                                       &mDropUpButton});
}

void DedupBackupContainerViewController::trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

void DedupBackupContainerViewController::setBackupViewController(BackupViewController *controller)
{
    mBackupView = controller;
    if (controller)
        controller->setDedupContainerView(this);
    // With the view already loaded, just the timer label is placed here; the controller's panes
    // are hosted by later layout calls such as changeBackupType(0).
    if (isViewLoaded())
        hostTimerDisplay();
}

QLabel *DedupBackupContainerViewController::mBackupTimerDisplayButton() const
{
    return mBackupView ? mBackupView->mBackupTimerDisplayButton() : nullptr;
}

// Called from loadView and from setBackupViewController, because either the row or the label may
// come first. It returns until both exist, and also when the label already sits in the row.
void DedupBackupContainerViewController::hostTimerDisplay()
{
    QLabel *display = mBackupTimerDisplayButton();
    if (!display || !mChoiceRow || display->parentWidget() == &mContent)
        return;
    if (mHostView)
        mHostView->borrow(display);
    // Between the type choice and the archive-cleanup button.
    mChoiceRow->insertWidget(mChoiceRow->indexOf(&mArchiveCleanupButton), display);
    // Applies the state kept by setMBackupTimerDisplayButtonHidden, which may have been called
    // before there was a label.
    display->setHidden(mTimerDisplayHidden);
}

// Stores the pane without showing it; showLocalPane hosts it when the local type is chosen.
void DedupBackupContainerViewController::setLocalBackupPane(LocalBackupPane pane)
{
    mLocalPane = std::move(pane);
}

// --- The view ---

QWidget *DedupBackupContainerViewController::loadView()
{
    auto *root = new OutletHostView(nibName());
    mHostView = root;
    // While this is true ensureView does nothing. awakeFromNib below calls setRadioMarks, which
    // calls ensureView, and that would otherwise ask for the view again in the middle of building
    // it.
    mBuilding = true;
    auto *outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    mScrollView.setObjectName(QStringLiteral("scrollView"));
    mScrollView.setWidgetResizable(true);
    mScrollView.setFrameShape(QFrame::NoFrame);
    mScrollView.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(&mScrollView);

    mColumn = new QVBoxLayout(&mContent);
    mColumn->setContentsMargins(16, 12, 16, 12);
    mColumn->setSpacing(8);
    auto *choice = new QHBoxLayout;
    mChoiceRow = choice;
    mChangeBackupTypeBtn.setObjectName(QStringLiteral("changeBackupTypeBtn"));
    mLocalBackupTypeChangeBtn.setObjectName(QStringLiteral("localBackupTypeChangeBtn"));
    // Default titles; awakeFromNib replaces them with longer ones when the first language is "en".
    mChangeBackupTypeBtn.setText(QStringLiteral("Online Backup"));
    mLocalBackupTypeChangeBtn.setText(QStringLiteral("Local Backup"));
    for (QPushButton *radio : {&mChangeBackupTypeBtn, &mLocalBackupTypeChangeBtn}) {
        radio->setFlat(true);
        radio->setIconSize(QSize(18, 18));
        radio->setCursor(Qt::PointingHandCursor);
        choice->addWidget(radio);
    }
    choice->addStretch(1);
    mArchiveCleanupButton.setObjectName(QStringLiteral("archiveCleanupButton"));
    mArchiveCleanupButton.setText(QStringLiteral("Archive Cleanup"));
    mArchiveCleanupButton.setFlat(true);
    mOnlineHelp.setObjectName(QStringLiteral("onlineHelp"));
    mOnlineHelp.setText(QStringLiteral("?"));
    // The header's Help is beside it: a screen reader tells them apart.
    mOnlineHelp.setAccessibleName(tr("Online backup help"));
    mOnlineHelp.setFixedSize(24, 24);
    choice->addWidget(&mArchiveCleanupButton);
    choice->addWidget(&mOnlineHelp);
    mColumn->addLayout(choice);

    setUpBox(mHeaderBox, "onlineBackupContainerFileTypeHeaderBox");
    setUpBox(mOnlineBox, "onlineBackupContainerBox");
    setUpBox(mOnlineExpandedBox, "onlineExpendBackupContainerBox");
    setUpBox(mNetworkDriveHeaderBox, "networkDriveHeaderBox");
    setUpBox(mMappedBox, "mappedBackupContainerBox");
    setUpBox(mMappedCollapsedBox, "mappedCollapseBackupContainerBox");
    mMappedContentBox.setObjectName(QStringLiteral("mMappedDriveContentBox"));
    // The network-drive part stacks its header, the full set and the one-line form.
    // isNetworkDriveBanckupSetExpanded shows either the first two or the last.
    auto *mapped = new QVBoxLayout(&mMappedContentBox);
    mapped->setContentsMargins(0, 0, 0, 0);
    mapped->addWidget(&mNetworkDriveHeaderBox);
    mapped->addWidget(&mMappedBox, 1);
    mapped->addWidget(&mMappedCollapsedBox);

    mNetworkCollapseHeader.setObjectName(QStringLiteral("networkCollapseHeaher"));
    mNetworkCollapseHeader.setText(HCLocalizedString(QStringLiteral("Network and external drives")));
    mExpendCollapseBtn.setObjectName(QStringLiteral("expendCollapseBtn"));
    mDropUpButton.setObjectName(QStringLiteral("dropUpButton"));
    mExpendCollapseBtn.setAccessibleName(tr("Show network and external drives"));
    mDropUpButton.setAccessibleName(tr("Open network and external drives"));
    mExpendCollapseBtn.setIcon(foldArrow(false));
    mExpendCollapseBtn.setProperty("imageName", QStringLiteral("dropdown_icon"));
    mDropUpButton.setIcon(foldArrow(true));
    mDropUpButton.setProperty("imageName", QStringLiteral("dropup_icon"));
    mMappedCollapsedBox.setFrameShape(QFrame::StyledPanel);
    auto *collapsed = new QHBoxLayout;
    collapsed->setContentsMargins(10, 6, 10, 6);
    collapsed->addWidget(&mNetworkCollapseHeader, 1);
    collapsed->addWidget(&mDropUpButton);
    collapsed->addWidget(&mExpendCollapseBtn);
    static_cast<QVBoxLayout *>(mMappedCollapsedBox.layout())->addLayout(collapsed);

    mColumn->addWidget(&mHeaderBox);
    // mOnlineBox and mOnlineExpandedBox are alternatives for the same online view: the first for
    // the plain layout, the second for the split one. The hidden one takes no room in the column.
    mColumn->addWidget(&mOnlineBox, 1);
    mColumn->addWidget(&mOnlineExpandedBox, 1);
    mColumn->addWidget(&mMappedContentBox);
    mScrollView.setWidget(&mContent);

    connect(&mChangeBackupTypeBtn, &QPushButton::clicked, this, [this] { changeBackupType(0); });
    connect(&mLocalBackupTypeChangeBtn, &QPushButton::clicked, this, [this] { changeBackupType(1); });
    connect(&mExpendCollapseBtn, &QPushButton::clicked, this, &DedupBackupContainerViewController::expendCollapseBtnAction);
    connect(&mDropUpButton, &QPushButton::clicked, this, &DedupBackupContainerViewController::expendCollapseBtnAction);
    connect(&mArchiveCleanupButton, &QPushButton::clicked, this, &DedupBackupContainerViewController::archiveCleanupStart);
    connect(&mOnlineHelp, &QPushButton::clicked, this, [this] {
        if (mBackupView)
            mBackupView->onlineHelp();
    });
    root->borrow({&mScrollView, &mContent, &mChangeBackupTypeBtn, &mLocalBackupTypeChangeBtn, &mArchiveCleanupButton,
                  &mOnlineHelp, &mHeaderBox, &mOnlineBox, &mOnlineExpandedBox, &mMappedContentBox,
                  &mNetworkDriveHeaderBox, &mMappedBox, &mMappedCollapsedBox, &mNetworkCollapseHeader,
                  &mExpendCollapseBtn, &mDropUpButton});
    connect(root, &OutletHostView::willAppear, this, &DedupBackupContainerViewController::viewWillAppear);
    // Both calls need what was built above: the label needs the choice row, and awakeFromNib hosts
    // panes in boxes that must have their layouts.
    hostTimerDisplay();
    awakeFromNib();
    mBuilding = false;
    return root;
}

// Builds the view on first use, so that methods touching the boxes can be called before the view
// was ever shown.
void DedupBackupContainerViewController::ensureView()
{
    if (!mBuilding)
        view();
}

// Makes content the one visible pane of box. A null content or box changes nothing, so the box
// keeps what it held. Hosting a pane that is already there just shows it again, which lets the
// layout methods repeat the call freely.
void DedupBackupContainerViewController::host(QWidget *content, QFrame *box)
{
    if (!content || !box)
        return;
    QLayout *layout = box->layout();
    // A pane taken out before keeps the box as its parent: the box holds one
    // pane at a time whoever was its last.
    for (int index = layout->count() - 1; index >= 0; --index) {
        // Counting down keeps the remaining indexes valid while removeWidget shortens the layout.
        QWidget *previous = layout->itemAt(index)->widget();
        if (previous && previous != content) {
            layout->removeWidget(previous);
            previous->hide();
        }
    }
    if (layout->indexOf(content) < 0) {
        if (mHostView)
            mHostView->borrow(content);
        // Qt takes a widget out of its old parent's layout when another layout adds it. That is
        // how the online view moves between mOnlineBox and mOnlineExpandedBox without an explicit
        // removal.
        static_cast<QBoxLayout *>(layout)->addWidget(content);
    }
    // The pane may have been hidden when another one displaced it.
    content->show();
}

// Leaves mOnlineBox alone; the callers show it themselves, or the column would be left without a
// set.
void DedupBackupContainerViewController::hideSplitBoxes()
{
    mOnlineExpandedBox.hide();
    mMappedContentBox.hide();
    mNetworkDriveHeaderBox.hide();
    mMappedBox.hide();
    mMappedCollapsedBox.hide();
}

// Sets the initial state, with the online type chosen and the plain layout, and does so once;
// mAwake stops a second run from resetting a later choice.
void DedupBackupContainerViewController::awakeFromNib()
{
    if (mAwake)
        return;
    mAwake = true;
    mScrollView.verticalScrollBar()->setValue(0);
    if (mBackupView)
        host(mBackupView->view(), &mOnlineBox);
    mOnlineBox.show();
    hideSplitBoxes();
    mMappedDriveAddedFlag = false;
    mOnlineHelp.setToolTip(QStringLiteral("Online Help"));
    setFonts(false);
    setRadioMarks(false);
    // Just the first entry counts and it must be exactly "en". An empty list gives an empty string
    // here, so the titles from loadView stay.
    const QStringList languages = QSettings().value(QStringLiteral("AppleLanguages")).toStringList();
    if (languages.value(0) == QLatin1String("en")) {
        mChangeBackupTypeBtn.setText(QStringLiteral("Backup files to my Orvane account"));
        mLocalBackupTypeChangeBtn.setText(QStringLiteral("Backup files to Local, Wi-Fi or Trovel device"));
    }
    if (mBackupView)
        host(mBackupView->headerBox(), &mHeaderBox);
    applyBackground();
}

// --- The type choice ---

void DedupBackupContainerViewController::setRadioMarks(bool local)
{
    // setMainUI reads the mark set here to decide whether to lay out the online side, so callers
    // that switch type must set the marks first.
    ensureView();
    mChangeBackupTypeBtn.setProperty("imageName", local ? kNotSelected : kSelected);
    mLocalBackupTypeChangeBtn.setProperty("imageName", local ? kSelected : kNotSelected);
    mChangeBackupTypeBtn.setIcon(radioMark(!local));
    mLocalBackupTypeChangeBtn.setIcon(radioMark(local));
}

// This and changeStringBigFonts return the text as it is; the bold face of the chosen title comes
// from the font in setFonts.
QString DedupBackupContainerViewController::changeStringFonts(const QString &text)
{
    return text;
}

QString DedupBackupContainerViewController::changeStringBigFonts(const QString &text)
{
    return text;
}

void DedupBackupContainerViewController::setFonts(bool local)
{
    const QColor colour = OVNamedColors::color(QStringLiteral("RadioButtonHeader"));
    auto style = [&colour](QPushButton &button, bool chosen) {
        QFont font(QStringLiteral("HelveticaNeue"));
        // The system's 13-point titles, at the size they have there.
        font.setPixelSize(14);
        font.setBold(chosen);
        button.setFont(font);
        button.setText(chosen ? changeStringBigFonts(button.text()) : changeStringFonts(button.text()));
        button.setStyleSheet(QStringLiteral("color: %1; text-align: left;").arg(colour.name()));
    };
    style(mChangeBackupTypeBtn, !local);
    style(mLocalBackupTypeChangeBtn, local);
}

QString DedupBackupContainerViewController::onlineBackupRadioButtonImageName() const
{
    return mChangeBackupTypeBtn.property("imageName").toString();
}

QString DedupBackupContainerViewController::localBackupRadioButtonImageName() const
{
    return mLocalBackupTypeChangeBtn.property("imageName").toString();
}

// Before setRadioMarks has run, the property is unset and both this and isLocalRadioSelected
// answer false.
bool DedupBackupContainerViewController::isOnlineRadioSelected() const
{
    return onlineBackupRadioButtonImageName() == kSelected;
}

bool DedupBackupContainerViewController::isLocalRadioSelected() const
{
    return localBackupRadioButtonImageName() == kSelected;
}

void DedupBackupContainerViewController::updateRadioButtonSelection(int local)
{
    setFonts(local != 0);
    setRadioMarks(local != 0);
}

// The local pane borrows the same two boxes as the online one: its view goes to mOnlineBox and its
// file type box to the header. On a dedup server the split layout is therefore folded away first.
void DedupBackupContainerViewController::showLocalPane()
{
    if (HCUtility::isDedupServer()) {
        mOnlineBox.show();
        hideSplitBoxes();
    }
    if (mLocalPane.controller) {
        // Without a file type box host() gets null and the header keeps its previous content.
        host(mLocalPane.fileTypeBox ? mLocalPane.fileTypeBox() : nullptr, &mHeaderBox);
        host(mLocalPane.controller->view(), &mOnlineBox);
    }
}

// Switches the column between the online (0) and the local (1) pane, together with marks, fonts,
// timer labels and mini progress. For any other tag the buttons are just repainted and the choice
// stays.
void DedupBackupContainerViewController::changeBackupType(int tag)
{
    ensureView();
    QLabel *tabTimerDisplay = mTabTimerDisplay ? mTabTimerDisplay() : nullptr;
    if (tag == 1) {
        mSelectedTag = 1;
        setRadioMarks(true);
        if (HCUtility::isDedupServer()) {
            if (tabTimerDisplay) {
                tabTimerDisplay->hide();
                tabTimerDisplay->setToolTip(QString());
            }
            // The state is remembered, so a timer label hosted later is hidden too.
            setMBackupTimerDisplayButtonHidden(true);
        }
        showLocalPane();
        setMiniProgressAfterTypeChange(true);
        setFonts(true);
        trace(QStringLiteral("Height of OnlineBackupContainerBox ----> 200, %1").arg(mOnlineBox.height()));
    } else if (tag == 0) {
        mSelectedTag = 0;
        if (tabTimerDisplay)
            tabTimerDisplay->show();
        if (!(mBackupView && mBackupView->isCustomBtnTap()))
            setMBackupTimerDisplayButtonHidden(false);
        // Has to come before setMainUI, which returns early unless the online mark is set.
        setRadioMarks(false);
        if (HCUtility::isDedupServer())
            setMainUI();
        else
            mHeaderBox.show();
        if (mBackupView) {
            // This gives the plain layout at once. On a dedup server the queued part of setMainUI
            // runs afterwards and may move the online view to the split layout.
            host(mBackupView->view(), &mOnlineBox);
            host(mBackupView->headerBox(), &mHeaderBox);
        }
        trace(QStringLiteral("Height of OnlineBackupContainerBox ----> 300, %1").arg(mOnlineBox.height()));
        setMiniProgressAfterTypeChange(false);
        setFonts(false);
    } else {
        mChangeBackupTypeBtn.update();
        mLocalBackupTypeChangeBtn.update();
    }
}

// Asks for the mini progress when a running backup would otherwise not be seen in the chosen pane.
// For example, with the local pane chosen, a running online backup is enough, while a running
// local backup counts just when its own path display is hidden.
void DedupBackupContainerViewController::setMiniProgressAfterTypeChange(bool local)
{
    const bool onlineRuns = mBackupView && mBackupView->mBackupRunning();
    const bool localRuns = mLocalPane.controller && mLocalPane.backupRunning && mLocalPane.backupRunning();
    bool shown;
    if (local) {
        shown = onlineRuns || (localRuns && mLocalPane.pathHidden && mLocalPane.pathHidden());
    } else {
        const bool networkDriveMode = mBackupView && mBackupView->isNetworkDriveBackup();
        // In network-drive mode the hidden state of the mapped-drive path box decides, whether or
        // not a backup runs. Both onlineRuns and networkDriveMode imply that mBackupView is set,
        // so it can be used after them.
        shown = localRuns
                || (onlineRuns && !networkDriveMode && mBackupView->backupPathViewBox()->isHidden())
                || (networkDriveMode && mBackupView->backupPathViewBoxMappedDrive()->isHidden());
    }
    // The signal carries "hidden", hence the negation.
    emit setBackupMiniProgressHiddenRequested(!shown);
}

// A lighter switch than changeBackupType: it sets marks, panes and tag but leaves fonts, timer
// labels and mini progress as they are. The online branch changes just the header pane.
void DedupBackupContainerViewController::isOnlineTab(bool online)
{
    ensureView();
    if (online) {
        if (mBackupView)
            host(mBackupView->headerBox(), &mHeaderBox);
        mSelectedTag = 0;
        setRadioMarks(false);
        return;
    }
    setRadioMarks(true);
    showLocalPane();
    mSelectedTag = 1;
}

void DedupBackupContainerViewController::loadBackupType()
{
    ensureView();
    // For such a user outside a private cloud nothing changes, and the type choice stays visible.
    if (User::sharedUser()->isZarnUser() && !HCUtility::isPrivateCloud())
        return;
    mPaneExtended = true;
    mSelectedTag = 0;
    setRadioMarks(false);
    changeBackupType(0);
    setTypeChoiceHidden(true);
    // The room of the choice goes to the set view.
    if (mBackupView)
        mBackupView->loadBackupType();
}

// Brings the type choice back after loadBackupType; the selected type is not touched.
void DedupBackupContainerViewController::resetBackupViewFrame()
{
    ensureView();
    mPaneExtended = false;
    setTypeChoiceHidden(false);
    if (mBackupView)
        mBackupView->resetBackupViewFrame();
}

void DedupBackupContainerViewController::setTypeChoiceHidden(bool hidden)
{
    ensureView();
    mTypeChoiceHidden = hidden;
    mChangeBackupTypeBtn.setHidden(hidden);
    mLocalBackupTypeChangeBtn.setHidden(hidden);
}

// --- The network-drive layout ---

QVariantMap DedupBackupContainerViewController::expandFlags()
{
    return AccountFiles::of(session()).expandFlags();
}

// A failed write is traced and reported to the caller, and the stored flags can then lag behind
// the layout on screen.
bool DedupBackupContainerViewController::writeExpandFlags(const QVariantMap &changes)
{
    const bool written = AccountFiles::of(session()).updateExpandFlags(changes);
    if (!written)
        trace(QStringLiteral("Could not write the expand flags file %1")
                  .arg(OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ExpendCollapse)));
    return written;
}

// Lays out the online side from the stored flags: plain, or split with the network-drive part open
// or folded. The backup type menu is adjusted even when the local type is chosen; the layout is
// not.
void DedupBackupContainerViewController::setMainUI()
{
    ensureView();
    if (mBackupTypeMenu) {
        QComboBox *types = mBackupTypeMenu();
        // Row 2 is the third entry, so the menu needs at least three before it can be hidden.
        if (types && types->count() >= 3)
            static_cast<QListView *>(types->view())->setRowHidden(2, !HCUtility::isDedupServer());
    }
    if (!isOnlineRadioSelected())
        return;
    // Queued, so it runs after the caller has finished: when changeBackupType(0) calls this, its
    // own hosting of the plain layout comes first and the flags have the last word. Qt drops the
    // call if this object is destroyed before then.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const QString path =
                OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ExpendCollapse);
            if (QFileInfo::exists(path)) {
                const QVariantMap flags = expandFlags();
                const bool expanded = flags.value(kIsExpanded).toString() == kYes;
                // Example: with both flags YES the online set gets the height and the
                // network-drive part is one line; with IsExpanded NO both sets are shown.
                if (flags.value(kMappedSelected).toString() == kYes) {
                    isNetworkDriveBanckupSetExpanded(expanded);
                    // Must be set before reAdjustViews, which returns at once without it.
                    mMappedDriveAddedFlag = true;
                    reAdjustViews();
                    return;
                }
                // A network-drive backup that is still running keeps its part on screen even when
                // no mapped drive is selected any more.
                if (mBackupView && mBackupView->isNetworkDriveBackupRunning()) {
                    isNetworkDriveBanckupSetExpanded(expanded);
                    reAdjustViews();
                    return;
                }
                showPlainOnlineLayout(flags.contains(kMappedSelected));
            } else {
                showPlainOnlineLayout(false);
                // The first run creates the file with YES, so the network-drive part starts folded
                // once a mapped drive is selected.
                writeExpandFlags({{kIsExpanded, kYes}});
            }
            reAdjustViews();
        },
        Qt::QueuedConnection);
}

// Puts the online pane back into the single box. mMappedDriveAddedFlag is cleared just when the
// flags lack the mapped-drive key; with the key present it keeps its value, and reAdjustViews acts
// on it.
void DedupBackupContainerViewController::showPlainOnlineLayout(bool keyPresent)
{
    if (mBackupView) {
        host(mBackupView->view(), &mOnlineBox);
        host(mBackupView->headerBox(), &mHeaderBox);
    }
    if (keyPresent)
        trace(QStringLiteral("Height of OnlineBackupContainerBox ----> 500, %1").arg(mOnlineBox.height()));
    mOnlineBox.show();
    mHeaderBox.show();
    hideSplitBoxes();
    if (!keyPresent)
        mMappedDriveAddedFlag = false;
}

// True expands the online set and so folds the network-drive part: mMappedBox and its header are
// hidden and the one-line box is shown. False does the reverse. In both cases mOnlineBox gives way
// to mOnlineExpandedBox.
void DedupBackupContainerViewController::isNetworkDriveBanckupSetExpanded(bool expanded)
{
    ensureView();
    customizeBackupSetInterface(expanded);
    mMappedBox.setHidden(expanded);
    mMappedCollapsedBox.setHidden(!expanded);
    // The boxes are arranged by now, but without a controller there are no panes to put in them.
    if (!mBackupView)
        return;
    host(mBackupView->mappedDriveBackupSetView(), &mMappedBox);
    host(mBackupView->headerBox(), &mHeaderBox);
    host(mBackupView->view(), &mOnlineExpandedBox);
    host(mBackupView->mappedNetworkDriveHeaderBox(), &mNetworkDriveHeaderBox);
    mNetworkDriveHeaderBox.setHidden(expanded);
    mOnlineBox.hide();
}

void DedupBackupContainerViewController::customizeBackupSetInterface(bool collapsed)
{
    ensureView();
    mCollapsed = collapsed;
    // Collapsed: the online set takes the height and the network-drive part
    // is one line; expanded: the two share it.
    mColumn->setStretchFactor(&mOnlineExpandedBox, collapsed ? 3 : 1);
    // Stretch 0 leaves this part the height it asks for, and the online box with 3 takes the rest;
    // 1 and 1 share the spare height evenly.
    mColumn->setStretchFactor(&mMappedContentBox, collapsed ? 0 : 1);
    mMappedContentBox.show();
    if (mBackupView)
        host(mBackupView->view(), &mOnlineExpandedBox);
    mOnlineExpandedBox.show();
    mOnlineBox.hide();
}

// Both arrow buttons end here, and the action goes one way: it opens the network-drive part and
// never folds it.
void DedupBackupContainerViewController::expendCollapseBtnAction()
{
    ensureView();
    const QVariantMap flags = expandFlags();
    mOnlineBox.hide();
    mMappedBox.show();
    if (flags.value(kIsExpanded).toString() == kYes && mBackupView)
        host(mBackupView->mappedNetworkDriveHeaderBox(), &mNetworkDriveHeaderBox);
    customizeBackupSetInterface(false);
    mNetworkDriveHeaderBox.show();
    mMappedCollapsedBox.hide();
    // Stored before reAdjustViews because resetMainUI may read the flag back there. With the old
    // YES it would fold the part again right after the click.
    writeExpandFlags({{kIsExpanded, QStringLiteral("NO")}});
    reAdjustViews();
}

// The local pane's expand button: the online set takes its expanded place.
void DedupBackupContainerViewController::expandOnlineBox()
{
    ensureView();
    mOnlineBox.hide();
    if (mBackupView)
        host(mBackupView->view(), &mOnlineExpandedBox);
    mOnlineExpandedBox.show();
}

// Rebuilds the online layout from the plain state, on Ventura or later, once a mapped drive was
// added and while the online type is chosen. On a dedup server resetMainUI then splits it again
// from the flags; elsewhere the plain layout stays.
void DedupBackupContainerViewController::reAdjustViews()
{
    ensureView();
    if (!HCUtility::isVenturaOrLaterOS() || !mMappedDriveAddedFlag || mSelectedTag != 0)
        return;
    trace(QStringLiteral("View readjusting is enabled"));
    if (mBackupView) {
        host(mBackupView->view(), &mOnlineBox);
        host(mBackupView->headerBox(), &mHeaderBox);
    }
    mOnlineBox.show();
    hideSplitBoxes();
    if (HCUtility::isDedupServer())
        resetMainUI();
    else
        mHeaderBox.show();
}

// The immediate counterpart of setMainUI's queued part. It does not call reAdjustViews, which is
// its caller, so the two cannot loop. With no flags file or no selected mapped drive the plain
// layout stays.
void DedupBackupContainerViewController::resetMainUI()
{
    const QString path = OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ExpendCollapse);
    if (!QFileInfo::exists(path))
        return;
    const QVariantMap flags = expandFlags();
    if (flags.value(kMappedSelected).toString() != kYes)
        return;
    isNetworkDriveBanckupSetExpanded(flags.value(kIsExpanded).toString() == kYes);
    mMappedDriveAddedFlag = true;
}

// Opens the network-drive part whatever fold state is stored, and leaves the stored state
// unchanged.
void DedupBackupContainerViewController::showNetworkDriveBackupSet()
{
    if (expandFlags().value(kMappedSelected).toString() == kYes)
        isNetworkDriveBanckupSetExpanded(false);
}

bool DedupBackupContainerViewController::isMappedPartShown() const
{
    // isHidden looks at each box's own state and not at its parents', so the answer does not
    // depend on the window being on screen.
    return !mMappedContentBox.isHidden() && !(mMappedBox.isHidden() && mMappedCollapsedBox.isHidden());
}

// --- Appearance and controls ---

void DedupBackupContainerViewController::applyBackground()
{
    HCUtilityStyling::systemAppearanceIsDarkMode();
    BackupViewColors::fill(mScrollView.viewport(), OVNamedColors::color(QStringLiteral("WindowBackgroundColor")));
    BackupViewColors::fill(&mContent, Qt::white);
    if (mHostView)
        BackupViewColors::fill(mHostView, Qt::white);
}

void DedupBackupContainerViewController::viewWillAppear()
{
    ensureView();
    applyBackground();
    // A hidden expanded box means that no split layout is in use, so the plain one is restored; a
    // split layout is left as it is.
    if (mOnlineExpandedBox.isHidden()) {
        mOnlineBox.show();
        hideSplitBoxes();
    }
    // Only the first appearance resets marks and fonts to the online type; later ones, including a
    // theme change, keep the user's choice.
    if (!mIsViewLoaded) {
        setFonts(false);
        setRadioMarks(false);
    }
    mIsViewLoaded = true;
    if (mBackupView)
        mBackupView->viewWillAppear();
    mContent.update();
}

void DedupBackupContainerViewController::themeChanged()
{
    // viewWillAppear paints the background again.
    viewWillAppear();
}

void DedupBackupContainerViewController::setControlsStatus(bool enabled)
{
    mArchiveCleanupButton.setEnabled(enabled);
    mDisableUI = enabled;
}

void DedupBackupContainerViewController::archiveCleanupStart()
{
    if (mBackupView)
        mBackupView->onSync();
}

void DedupBackupContainerViewController::setArchiveCleanupButtonHidden(bool hidden)
{
    mArchiveCleanupButton.setHidden(hidden);
}

void DedupBackupContainerViewController::setMBackupTimerDisplayButtonHidden(bool hidden)
{
    // Kept even without a label, so that hostTimerDisplay can apply it when one arrives.
    mTimerDisplayHidden = hidden;
    if (QLabel *display = mBackupTimerDisplayButton())
        display->setHidden(hidden);
}
