/*
 * Drives the Cloud Drive settings pane: it turns sync on and off, shows the space used and moves
 * the sync folder. loadView creates and wires the widgets, and applyLook dresses them for a state
 * chosen by SyncPaneRules. Recorded state is read and written through files(), while changes are
 * announced by posted notifications and incoming ones reach onNotification. mLocateTag tells
 * whether the switch stands at on or off, and mMoveRunning keeps a second move out while one waits
 * or runs. A move passes from browseSyncHomeLocation through startMoveWhenIdle and
 * setMoveProgressUI to moveFinished.
 */
#include "sync/SyncViewController.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCLogger.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityVolumes.h"
#include "foundation/widgets/HCUtilityStyling.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/MainBundle.h"
#include "platform/MountRoot.h"
#include "platform/SidebarBookmarks.h"
#include "session/AccountFiles.h"
#include "session/Session.h"
#include "session/SessionValues.h"
#include "sync/SelectiveSyncViewController.h"
#include "sync/SyncAccount.h"
#include "sync/SyncFolderRules.h"
#include "ui/OVLevelIndicator.h"
#include "ui/QuietChange.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kFailedToEnable = QStringLiteral("Failed to enable sync. Try again.");
const QString kBusy = QStringLiteral("Cloud Drive folder location could not be modified as Sync operation is in progress.");
const QString kEnableDisable = QStringLiteral("EnableDisableSync");
// How often a move looks again whether the sync daemon is still busy.
constexpr int kBusyPollMs = 200;
constexpr int kLoginWindowWidth = 420;

QProgressBar *busyIndicator(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // A range from 0 to 0 makes QProgressBar show a busy animation instead of a percentage, which
    // suits work whose length is unknown.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumWidth(60);
    bar->hide();
    return bar;
}

void setAnimating(QProgressBar *bar, bool on)
{
    bar->setVisible(on);
    bar->setProperty("animating", on);
}

QLabel *label(const QString &text, QWidget *parent)
{
    auto *field = new QLabel(text, parent);
    field->setWordWrap(true);
    return field;
}

void setOpacityEnabled(QWidget *widget, bool enabled)
{
    widget->setEnabled(enabled);
    widget->setProperty("opacity", enabled ? 1.0 : 0.5);
}

} // namespace

SyncViewController::SyncViewController(QObject *parent)
    : OVViewController(QStringLiteral("SyncView"), parent)
    , mFolderPanel(std::make_unique<QtSyncFolderPanel>())
{
}

SyncViewController::~SyncViewController() = default;

// --- The view ---

QWidget *SyncViewController::loadView()
{
    auto *view = new QWidget;
    view->setObjectName(nibName());
    view->setAttribute(Qt::WA_StyledBackground, true);
    auto *column = new QVBoxLayout(view);

    headingLabelTextField = label(QStringLiteral("Cloud Drive"), view);
    column->addWidget(headingLabelTextField);

    enableSyncTitle = label(QStringLiteral("Sync your files and folders in real time across all the devices that you "
                                           "link using %1")
                                .arg(QStringLiteral("Cloud Drive")),
                            view);
    syncImage = new QLabel(view);
    syncImage->setObjectName(QStringLiteral("OrvaneSync"));
    syncBottomBorderBox = new QFrame(view);
    syncBottomBorderBox->setFrameShape(QFrame::HLine);
    column->addWidget(enableSyncTitle);
    column->addWidget(syncImage);
    column->addWidget(syncBottomBorderBox);

    statusAndNotificationBox = new QFrame(view);
    auto *statusRow = new QHBoxLayout(statusAndNotificationBox);
    mSyncStatusButton = new QPushButton(statusAndNotificationBox);
    mSyncStatusButton->setObjectName(QStringLiteral("mSyncStatusButton"));
    mSyncStatusButton->setAccessibleName(QStringLiteral("Sync"));
    mSyncStatusButton->setFlat(true);
    enableSyncProgressInd = busyIndicator(statusAndNotificationBox);
    enableSyncProgressInd->setFixedSize(12, 12);
    statusLabel = label(QString(), statusAndNotificationBox);
    statusTextLabel = label(QStringLiteral("Sync is turned off."), statusAndNotificationBox);
    mShowNotificationButton = new QCheckBox(QStringLiteral("Show sync notifications on desktop"), statusAndNotificationBox);
    statusRow->addWidget(mSyncStatusButton);
    statusRow->addWidget(enableSyncProgressInd);
    statusRow->addWidget(statusLabel);
    statusRow->addWidget(statusTextLabel);
    statusRow->addStretch();
    statusRow->addWidget(mShowNotificationButton);
    column->addWidget(statusAndNotificationBox);

    enableSyncMessage = label(QString(), view);
    column->addWidget(enableSyncMessage);

    auto *buttons = new QHBoxLayout;
    locateSyncFolder = new QPushButton(SyncPaneRules::enableSyncTitle(), view);
    mActivatingSyncProgressIndicator = busyIndicator(view);
    mActivatingUserLabelField = label(QStringLiteral("Activating..."), view);
    mActivatingUserLabelField->hide();
    enableSyncButton = new QPushButton(QStringLiteral("Enable Sync"), view);
    enableSyncButton->hide();
    mSelectiveSyncButton = new QPushButton(QStringLiteral("Selective Sync"), view);
    mOnlineTourButton = new QPushButton(QStringLiteral("Online Tour"), view);
    buttons->addWidget(locateSyncFolder);
    buttons->addWidget(mActivatingSyncProgressIndicator);
    buttons->addWidget(mActivatingUserLabelField);
    buttons->addWidget(enableSyncButton);
    buttons->addStretch();
    buttons->addWidget(mSelectiveSyncButton);
    buttons->addWidget(mOnlineTourButton);
    column->addLayout(buttons);

    bottomContainerBox = new QFrame(view);
    auto *bottom = new QVBoxLayout(bottomContainerBox);
    auto *pathRow = new QHBoxLayout;
    syncHomePathField = new QLineEdit(bottomContainerBox);
    syncHomePathField->setReadOnly(true);
    browseButton = new QPushButton(QStringLiteral("Browse"), bottomContainerBox);
    browseButton->hide();
    modifyButton = new QPushButton(QStringLiteral("Change"), bottomContainerBox);
    modifyButton->setToolTip(QStringLiteral("Content of the current Cloud Drive folder will be moved to the new location"));
    helpBtn = new QPushButton(QStringLiteral("?"), bottomContainerBox);
    helpBtn->setAccessibleName(QStringLiteral("Cloud Drive help"));
    // What a screen reader reads for the path and the symbols.
    auto *pathLabel = label(QStringLiteral("Cloud Drive folder:"), bottomContainerBox);
    pathLabel->setBuddy(syncHomePathField);
    pathRow->addWidget(pathLabel);
    pathRow->addWidget(syncHomePathField);
    pathRow->addWidget(browseButton);
    pathRow->addWidget(modifyButton);
    pathRow->addWidget(helpBtn);
    bottom->addLayout(pathRow);
    auto *quotaRow = new QHBoxLayout;
    usedSpaceLabel = label(QStringLiteral("Cloud Drive space utilized:"), bottomContainerBox);
    syncQuotaLevelIndicator = new OVLevelIndicator(bottomContainerBox);
    syncQuotaLevelIndicator->setMinimumWidth(160);
    syncQuotaDisplayField = label(QString(), bottomContainerBox);
    syncUsedQuotaDisplayField = label(QString(), bottomContainerBox);
    syncQuotaPercentageField = label(QString(), bottomContainerBox);
    syncQuotaHelpButton = new QPushButton(QStringLiteral("?"), bottomContainerBox);
    syncQuotaHelpButton->setAccessibleName(QStringLiteral("About the Cloud Drive space"));
    syncQuotaCalculateBtn = new QPushButton(QStringLiteral("Recalculate"), bottomContainerBox);
    mSyncQuotaProgressIndicator = busyIndicator(bottomContainerBox);
    // Short figures on one line: wrapped, the row cuts them at top and bottom.
    for (QLabel *figure : {usedSpaceLabel, syncQuotaDisplayField, syncUsedQuotaDisplayField, syncQuotaPercentageField})
        figure->setWordWrap(false);
    // The casts give the braced list one element type; with labels, buttons and bars mixed, the
    // loop could not deduce it. The order here is the order in the row.
    for (QWidget *widget : {static_cast<QWidget *>(usedSpaceLabel), static_cast<QWidget *>(syncQuotaLevelIndicator),
                            static_cast<QWidget *>(syncQuotaDisplayField), static_cast<QWidget *>(syncUsedQuotaDisplayField),
                            static_cast<QWidget *>(syncQuotaPercentageField), static_cast<QWidget *>(syncQuotaHelpButton),
                            static_cast<QWidget *>(syncQuotaCalculateBtn),
                            static_cast<QWidget *>(mSyncQuotaProgressIndicator)})
        quotaRow->addWidget(widget);
    bottom->addLayout(quotaRow);
    column->addWidget(bottomContainerBox);
    column->addStretch();

    // The password window of an unlinked computer.
    syncLoginWindow = new QDialog(view);
    syncLoginWindow->setWindowTitle(HCLocalizedString(QStringLiteral("ApplicationFullName")));
    // As wide as the application's other small windows, so that the
    // question reads in two lines rather than a narrow column.
    syncLoginWindow->setMinimumWidth(kLoginWindowWidth);
    auto *login = new QVBoxLayout(syncLoginWindow);
    login->addWidget(label(QStringLiteral("This computer has been unlinked from Cloud Drive. Enter your password to "
                                          "sync it again."),
                           syncLoginWindow));
    syncUserName = new QLineEdit(syncLoginWindow);
    syncPassword = new QLineEdit(syncLoginWindow);
    syncPassword->setEchoMode(QLineEdit::Password);
    syncUserName->setAccessibleName(QStringLiteral("User name"));
    syncPassword->setAccessibleName(QStringLiteral("Password"));
    errorMessage = label(QString(), syncLoginWindow);
    auto *ok = new QPushButton(QStringLiteral("OK"), syncLoginWindow);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), syncLoginWindow);
    ok->setObjectName(QStringLiteral("syncLoginOK"));
    cancel->setObjectName(QStringLiteral("syncLoginCancel"));
    login->addWidget(syncUserName);
    login->addWidget(syncPassword);
    login->addWidget(errorMessage);
    auto *loginButtons = new QHBoxLayout;
    loginButtons->addStretch();
    loginButtons->addWidget(cancel);
    loginButtons->addWidget(ok);
    login->addLayout(loginButtons);
    // The tag tells validateSyncUser which button was pressed: 0 checks the password, 1 cancels.
    connect(ok, &QPushButton::clicked, this, [this] { validateSyncUser(0); });
    connect(cancel, &QPushButton::clicked, this, [this] { validateSyncUser(1); });

    // The move sheet.
    moveFolderModalWindow = new QDialog(view);
    moveFolderModalWindow->setWindowModality(Qt::WindowModal);
    moveFolderModalWindow->setStyleSheet(QStringLiteral("background-color: rgb(247, 252, 252);"));
    auto *sheet = new QVBoxLayout(moveFolderModalWindow);
    sheet->addWidget(label(QStringLiteral("Moving your Cloud Drive folder..."), moveFolderModalWindow));
    moveFolderProgressIndicator = new QProgressBar(moveFolderModalWindow);
    moveFolderProgressIndicator->setRange(0, 0);
    moveFolderProgressIndicator->setTextVisible(false);
    sheet->addWidget(moveFolderProgressIndicator);

    // The button travels as a plain QObject pointer because setSyncStatus compares the exact type
    // held by the QVariant. With a QPushButton pointer inside, the click would be taken for a call
    // from code and would turn sync off without asking.
    connect(mSyncStatusButton, &QPushButton::clicked, this,
            [this] { setSyncStatus(QVariant::fromValue<QObject *>(mSyncStatusButton)); });
    connect(locateSyncFolder, &QPushButton::clicked, this, &SyncViewController::locateSyncHomeFolder);
    // The title is read at the moment of the click, since enableDisableActivateSync picks its
    // action by that text.
    connect(enableSyncButton, &QPushButton::clicked, this,
            [this] { enableDisableActivateSync(enableSyncButton->text()); });
    // 200 asks browseSyncHomeLocation to move the existing folder, while the 0 of the browse
    // button just chooses a location.
    connect(modifyButton, &QPushButton::clicked, this, [this] { browseSyncHomeLocation(200); });
    connect(browseButton, &QPushButton::clicked, this, [this] { browseSyncHomeLocation(0); });
    connect(mSelectiveSyncButton, &QPushButton::clicked, this, &SyncViewController::selectiveSync);
    connect(syncQuotaCalculateBtn, &QPushButton::clicked, this, &SyncViewController::calculateSyncQuota);
    // The box acts on its state change, so that a keyboard or a screen reader
    // turns it as a click does; the pane's own changes are quiet.
    connect(mShowNotificationButton, &QCheckBox::toggled, this, &SyncViewController::ChangeNotificationStatus);
    connect(mOnlineTourButton, &QPushButton::clicked, this, &SyncViewController::onlineTourAction);
    connect(helpBtn, &QPushButton::clicked, this, &SyncViewController::onlineHelp);

    // The observers stay for the pane's life.
    connect(platform::DistributedNotificationCenter::defaultCenter(),
            &platform::DistributedNotificationCenter::notificationPosted, this, &SyncViewController::onNotification);

    // The switch stays hidden until applyLook shows it for a state that has one.
    mSyncStatusButton->hide();
    mSyncQuotaProgressIndicator->hide();
    loadNotificationSetting();
    themeChanged();
    return view;
}

void SyncViewController::themeChanged()
{
    if (!isViewLoaded())
        return;
    // One light look: filled rounded buttons with white titles.
    const QString filled = QStringLiteral("QPushButton { background-color: rgb(0, 113, 188); color: white; "
                                          "border-radius: 2px; padding: 4px 10px; }"
                                          "QPushButton:pressed { background-color: rgb(0, 73, 122); }"
                                          "QPushButton:disabled { background-color: rgb(160, 190, 210); }");
    locateSyncFolder->setStyleSheet(filled + QStringLiteral("QPushButton { font: bold 12px; }"));
    modifyButton->setStyleSheet(filled + QStringLiteral("QPushButton { font-size: 13px; }"));
    view()->setStyleSheet(QStringLiteral("#SyncView { background-color: white; }"));
    if (mLocateTag == SyncPaneRules::kDisabledTag)
        mSyncStatusButton->setProperty("imageName", QStringLiteral("Switch_button_off"));
    if (auto *selective = qobject_cast<OVViewController *>(selectionViewController.data()))
        selective->themeChanged();
}

// --- Helpers ---

SyncStateFiles SyncViewController::files() const
{
    // The lambda holds a plain pointer to the account's files, so the returned object should be
    // used as a short-lived local, as the methods here do, and not kept beyond the session's
    // files.
    AccountFiles *accountFiles = &AccountFiles::of(session());
    return SyncStateFiles([accountFiles](int number) { return accountFiles->pathOf(number); });
}

QString SyncViewController::userName() const
{
    return User::sharedUser()->UserName();
}

QString SyncViewController::currentSyncFolder() const
{
    return mAccount ? mAccount->syncContainerPathForUser(userName(), QString()) : QString();
}

// Tells whether sync has been set up before: either user name, password and container path are all
// recorded, or the folder itself is on disk. The folder test covers details that are incomplete,
// so that setSyncStatus can switch on without a new login.
bool SyncViewController::detailsCompleteOrFolderExists() const
{
    const QVariantMap details = files().read(SyncStateFiles::Details);
    const bool complete = !details.value(QStringLiteral("OrvaneSync username")).toString().isEmpty()
                          && !details.value(QStringLiteral("OrvaneSync password")).toString().isEmpty()
                          && !details.value(QStringLiteral("Sync container path")).toString().isEmpty();
    if (complete)
        return true;
    const QString folder = currentSyncFolder();
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

bool SyncViewController::isUnlinked() const
{
    // The sync daemon marks the account under its name as the account
    // model holds it.
    return files().read(SyncStateFiles::Unlink).value(userName()).toBool();
}

// The key is localised first and the result is the notification's name, which is why
// onNotification localises its keys too before comparing. The operation goes into the map when
// there is one; calculateSyncQuota posts without it.
void SyncViewController::post(const QString &key, const QString &operation)
{
    QVariantMap info;
    if (!operation.isEmpty())
        info.insert(QStringLiteral("Operation"), operation);
    SessionValues::postNotification(HCLocalizedString(key), info);
}

void SyncViewController::trace(const QString &text) const
{
    SessionValues::trace(text);
}

// Without a session nobody can be asked, and the first button counts as the answer. The order of
// the buttons therefore matters: setSyncStatus lists "No" first and leaves sync on in that case,
// while disableSync lists "Yes" first and goes ahead.
qint64 SyncViewController::ask(const QString &message, const QStringList &buttons, const QString &title)
{
    if (!session())
        return AlertAnswer::kFirstButton;
    return title.isEmpty() ? session()->askUser(message, buttons)
                           : session()->askUserWithTitle(message, title, buttons);
}

// Locks the switch and shows the small busy bar while a login is under way. setSyncStatus starts
// the wait; handleSyncEnable, showSyncEnableError and stopSyncActivateAnimationWithError end it,
// so a new way out of the login has to end it as well.
void SyncViewController::setSwitchWaiting(bool waiting)
{
    view();
    mSyncStatusButton->setEnabled(!waiting);
    setAnimating(enableSyncProgressInd, waiting);
}

// --- States ---

void SyncViewController::applyLook(SyncPaneRules::State state)
{
    // The widgets are made in loadView, so the view is asked for before any of them is touched.
    // The other methods that begin with this call do it for the same reason.
    view();
    const SyncPaneRules::Look look = SyncPaneRules::lookOf(state);
    locateSyncFolder->setText(look.mainTitle);
    locateSyncFolder->setEnabled(look.mainEnabled);
    locateSyncFolder->setToolTip(look.mainToolTip);
    // The optional parts of a look are applied when they are set and otherwise leave the pane as
    // it was. A look without a main tag keeps mLocateTag, so the switch goes on meaning what it
    // meant before; the status label, the message and the bottom box follow the same rule.
    if (look.mainTag)
        mLocateTag = *look.mainTag;
    modifyButton->setEnabled(look.changeEnabled);
    mSyncStatusButton->setVisible(look.switchShown);
    if (look.switchShown) {
        // The switch is its picture; the words "ON" or "OFF" stand once, in
        // the status label beside it.
        HCUtilityStyling::setSwitchButtonStateForButton(look.switchImage == QLatin1String("Switch_button_on"),
                                                        mSyncStatusButton);
        mSyncStatusButton->setProperty("imageName", look.switchImage);
        mSyncStatusButton->setToolTip(look.switchToolTip);
    }
    if (look.statusLabel)
        statusLabel->setText(*look.statusLabel);
    mShowNotificationButton->setVisible(look.notificationsShown);
    mShowNotificationButton->setEnabled(look.notificationsEnabled);
    mSelectiveSyncButton->setVisible(look.selectiveSyncShown);
    // The tour button sits left of the selective-sync button, or in its place.
    const int selectiveX = mSelectiveSyncButton->x();
    mOnlineTourButton->setProperty("placedX", look.selectiveSyncShown
                                                  ? selectiveX - mOnlineTourButton->width() - 12
                                                  : selectiveX + 58);
    enableSyncTitle->setVisible(look.introductionShown);
    syncImage->setVisible(look.introductionShown);
    syncBottomBorderBox->setVisible(look.introductionShown);
    enableSyncMessage->setVisible(look.messageShown);
    if (look.message)
        enableSyncMessage->setText(*look.message);
    statusAndNotificationBox->setVisible(look.statusBoxesShown);
    bottomContainerBox->setVisible(look.statusBoxesShown);
    statusTextLabel->setVisible(look.statusTextShown);
    if (look.bottomEnabled) {
        for (QWidget *widget : {static_cast<QWidget *>(headingLabelTextField), static_cast<QWidget *>(usedSpaceLabel),
                                static_cast<QWidget *>(syncQuotaDisplayField)})
            setOpacityEnabled(widget, *look.bottomEnabled);
        helpBtn->setEnabled(*look.bottomEnabled);
        syncHomePathField->setEnabled(*look.bottomEnabled);
        syncQuotaCalculateBtn->setEnabled(*look.bottomEnabled);
    }
    // Each look ends the display of a running activation. It does not clear
    // mIsSyncUserCreationInProcess, which loadSyncWindowWithButtonOption and the error path of
    // stopSyncActivateAnimationWithError reset.
    setAnimating(mActivatingSyncProgressIndicator, false);
    mActivatingUserLabelField->hide();
    enableSyncButton->hide();
}

void SyncViewController::showEnabledUI()
{
    applyLook(SyncPaneRules::State::Enable);
}

void SyncViewController::showDisabledUI()
{
    applyLook(SyncPaneRules::State::Disable);
}

void SyncViewController::showActivateUI()
{
    applyLook(SyncPaneRules::State::Activate);
}

// Takes the state as a word. "hideDisablebutton" is not a look: it closes the small window and
// leaves the rest of the pane alone. The Enable state also drops the selective-sync window and
// stops the quota's busy bar, so a recalculation that was still shown as running can be asked for
// again.
void SyncViewController::updateSyncViewWithState(const QString &state)
{
    if (state == QLatin1String("hideDisablebutton")) {
        hideStatusButton();
        return;
    }
    const SyncPaneRules::State chosen = SyncPaneRules::stateOf(state);
    applyLook(chosen);
    if (chosen == SyncPaneRules::State::Enable) {
        removeSSChildWindowOnDisconnect();
        setAnimating(mSyncQuotaProgressIndicator, false);
    }
}

// Draws the pane for a tab that was just shown, using two flags that each work once. During an
// activation the first call clears mIsSyncUserCreationInProcess and leaves the look as it is, with
// isSyncButtonClicked still set, so the next call draws. Without a preceding syncClicked nothing
// is drawn at all.
void SyncViewController::loadSyncWindowWithButtonOption(const QString &state)
{
    if (mIsSyncUserCreationInProcess) {
        mIsSyncUserCreationInProcess = false;
        return;
    }
    if (!isSyncButtonClicked)
        return;
    isSyncButtonClicked = false;
    applyLook(SyncPaneRules::stateOf(state));
    syncHomePathField->setText(currentSyncFolder());
    updateSyncQuota();
}

void SyncViewController::syncClicked(QObject *)
{
    hideStatusButton();
    // This has to be set before loadSyncWindowWithButtonOption is called below, which otherwise
    // returns without drawing.
    isSyncButtonClicked = true;
    const SyncPaneRules::TabChoice choice = SyncPaneRules::choiceOnTabShown(
        files().enableStateOf(userName()), detailsCompleteOrFolderExists(), HCUtility::getTabViewPlanType());
    if (!choice.trace.isEmpty())
        trace(choice.trace);
    if (choice.showsPath) {
        view();
        // The path is filled in here because the call below may return early during an activation
        // and leave the field untouched.
        syncHomePathField->setText(currentSyncFolder());
    }
    loadSyncWindowWithButtonOption(SyncPaneRules::wordOf(choice.state));
}

void SyncViewController::enableDisableBottomBoxComponent(bool enable)
{
    view();
    for (QWidget *widget : {static_cast<QWidget *>(headingLabelTextField), static_cast<QWidget *>(helpBtn),
                            static_cast<QWidget *>(syncHomePathField), static_cast<QWidget *>(modifyButton),
                            static_cast<QWidget *>(usedSpaceLabel), static_cast<QWidget *>(syncQuotaDisplayField),
                            static_cast<QWidget *>(syncQuotaCalculateBtn),
                            static_cast<QWidget *>(mShowNotificationButton)})
        widget->setEnabled(enable);
    // The main button is greyed with the box while it leads to the folder. Under another title it
    // offers something else, such as enabling sync, and keeps its state.
    if (locateSyncFolder->text() == SyncPaneRules::goToFolderTitle())
        locateSyncFolder->setEnabled(enable);
}

void SyncViewController::setButtonStates(bool enable)
{
    view();
    modifyButton->setEnabled(enable);
    browseButton->setEnabled(enable);
    locateSyncFolder->setEnabled(enable);
}

// --- The switch ---

void SyncViewController::setSyncStatus(const QVariant &sender)
{
    // A sender that is no QObject pointer, or a null one, means the call comes from code. Such a
    // call turns sync off at once, without a question and whatever the switch shows.
    const bool fromControl = sender.metaType() == QMetaType::fromType<QObject *>() && sender.value<QObject *>();
    if (!fromControl) {
        forceOff();
        return;
    }
    // The switch stands at on, so a click means off. "Yes" is the second button in this question,
    // unlike the one in disableSync, and anything but that answer leaves sync running.
    if (mLocateTag == SyncPaneRules::kEnabledTag) {
        const qint64 answer = ask(QStringLiteral("If you stop sync, your files will no longer be in sync with the "
                                                 "linked computers. Are you sure, you wish to proceed?"),
                                  {QStringLiteral("No"), QStringLiteral("Yes")},
                                  HCLocalizedString(QStringLiteral("ApplicationFullName")));
        if (answer != AlertAnswer::kSecondButton)
            return;
        forceOff();
        return;
    }
    // A tag that is neither on nor off gives the switch nothing to do.
    if (mLocateTag != SyncPaneRules::kDisabledTag)
        return;
    // With the details or the folder at hand no login is needed. Otherwise the switch waits while
    // the account logs in, and handleSyncEnable then finishes the job through switchOn.
    if (detailsCompleteOrFolderExists()) {
        switchOn();
        return;
    }
    trace(QStringLiteral("Sync details not found"));
    setSwitchWaiting(true);
    if (mAccount) {
        mAccount->setIsPerformSyncLogingCalledOnce(false);
        mAccount->setHandleSyncEnable(true);
        mAccount->performSyncLogin();
    }
}

// Turns sync off without asking: the daemon is told, the tag and the recorded state follow, and
// the pane is drawn last. The recorded state matters beyond this moment, since syncClicked reads
// it to choose the look the next time the tab is shown.
void SyncViewController::forceOff()
{
    post(kEnableDisable, QStringLiteral("DisableSync"));
    mLocateTag = SyncPaneRules::kDisabledTag;
    files().setEnableState(userName(), false);
    updateSyncViewWithState(QStringLiteral("Disable"));
}

void SyncViewController::switchOn()
{
    // An unlinked computer asks for the password before anything is
    // recorded, so that a cancelled window leaves sync off.
    if (isUnlinked()) {
        // enableSync sees the same unlinked mark and opens the password window instead of
        // enabling. The flag makes validateSyncUser come back to switchOn after a correct
        // password, so that the steps below, skipped now, are still carried out.
        mSwitchOnAfterPassword = true;
        enableSync();
        return;
    }
    mLocateTag = SyncPaneRules::kEnabledTag;
    removeSSChildWindowOnDisconnect();
    updateSyncViewWithState(QStringLiteral("Enable"));
    files().setEnableState(userName(), true);
    enableSync();
}

// Carries on after the login that setSyncStatus started. The folder on disk decides: when it is
// there, sync is switched on as if its details had been known from the start, and otherwise the
// user is told that it failed and the switch is free for another try.
void SyncViewController::handleSyncEnable()
{
    setSwitchWaiting(false);
    const QString folder = currentSyncFolder();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        switchOn();
        return;
    }
    ask(kFailedToEnable, {QStringLiteral("OK")}, HCLocalizedString(QStringLiteral("ApplicationFullName")));
}

// --- Enabling ---

void SyncViewController::enableSync()
{
    view();
    // The title is taken before applyLook at the end can change it. It shows what the user
    // pressed: if the button still offered to enable sync, the folder is opened afterwards, while
    // a start through switchOn has already drawn the Enable look by now.
    const QString noted = locateSyncFolder->text();
    if (isUnlinked()) {
        trace(QStringLiteral("Sync is unlinked for user %1, prompt login panel in Orvane app").arg(userName()));
        showPasswordWindow();
        return;
    }
    const SyncStateFiles stateFiles = files();
    SyncStateFiles::createEmptyWhenMissing(SyncStateFiles::keyPath(QStringLiteral("KeepSDAlive")));
    post(kEnableDisable, QStringLiteral("EnableSync"));
    stateFiles.remove(SyncStateFiles::FirstUse);
    // The old copy goes first and is then made anew from the details. If there are no details, no
    // copy is left, and updateSyncQuota falls back to reading the details file.
    stateFiles.remove(SyncStateFiles::GeneralCopy);
    // The file manager of this desktop has no extension agent to load.
    trace(QStringLiteral("Loading FinderPlugin APP as agent because sync enabled"));
    trace(QStringLiteral("LaunchAgentSyncStatus:%1").arg(0));
    if (stateFiles.exists(SyncStateFiles::Details)
        && !stateFiles.write(SyncStateFiles::GeneralCopy, stateFiles.read(SyncStateFiles::Details))) {
        trace(QStringLiteral("Sync file copy failed due to %1").arg(QStringLiteral("the copy could not be written")));
        trace(QStringLiteral("Killing Old FinderPluginApp called because sync plist already exist during enable"));
    }
    displayFolderOnSidebar();
    stateFiles.setEnableState(userName(), true);
    // An empty message stops the animation but leaves mIsSyncUserCreationInProcess set, and the
    // test below depends on that. A first activation gets the help file copied, while a plain
    // enabling opens the folder.
    stopSyncActivateAnimationWithError(QString());
    if (mIsSyncUserCreationInProcess) {
        if (mAccount)
            mAccount->copySyncHelpFile();
    } else if (noted == SyncPaneRules::enableSyncTitle() && session()) {
        session()->openPage(QUrl::fromLocalFile(syncHomePathField->text()));
    }
    mLocateTag = SyncPaneRules::kEnabledTag;
    applyLook(SyncPaneRules::State::Enable);
}

// Asks for the password of the current user, whose name is filled in and locked, so just the
// password can be typed. The password and the error of an earlier attempt are cleared, because the
// same window is used again each time.
void SyncViewController::showPasswordWindow()
{
    view();
    syncUserName->setText(userName());
    syncUserName->setEnabled(false);
    syncPassword->clear();
    errorMessage->clear();
    syncLoginWindow->adjustSize();
    const QRectF frame = HCUtilityStyling::centerFrameForWindow(syncLoginWindow);
    // An empty frame means that no position was worked out. The window is then centred on the
    // primary screen within the area left free by panels and docks.
    if (!frame.isEmpty()) {
        syncLoginWindow->setGeometry(frame.toRect());
    } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect centred = syncLoginWindow->frameGeometry();
        centred.moveCenter(screen->availableGeometry().center());
        syncLoginWindow->move(centred.topLeft());
    }
    syncLoginWindow->show();
    syncLoginWindow->raise();
}

// Ends the password window. Cancel also clears mSwitchOnAfterPassword, so that a later password
// entered for another reason does not run switchOn. A wrong password leaves the window open with
// its message, and the flag stays for the next try.
void SyncViewController::validateSyncUser(int tag)
{
    view();
    if (tag != 0) {
        mSwitchOnAfterPassword = false;
        syncLoginWindow->close();
        return;
    }
    const QString stored = TextExtensions::decryptedString(
        files().read(SyncStateFiles::RememberedSignIn).value(QStringLiteral("OrvanePassword")).toString());
    const QString typed = syncPassword->text();
    // An empty password never matches.
    if (typed.isEmpty() || stored.isEmpty() || typed != stored) {
        errorMessage->setText(QStringLiteral("Invalid password"));
        return;
    }
    // The unlinked mark has to be cleared before switchOn or enableSync runs. Both test it first
    // and would open the password window again.
    const QString unlinkPath = files().pathOf(SyncStateFiles::Unlink);
    if (SyncStateFiles::readPath(unlinkPath).value(userName()).toBool())
        SyncStateFiles::setValueAt(unlinkPath, userName(), false);
    syncLoginWindow->close();
    if (mSwitchOnAfterPassword) {
        // The flag is reset before switchOn, which sets it itself when it needs another round with
        // the password.
        mSwitchOnAfterPassword = false;
        switchOn();
        return;
    }
    enableSync();
}

// --- Activation ---

void SyncViewController::locateSyncHomeFolder()
{
    view();
    // One button does two jobs, told apart by its title: with the enabling title it starts sync,
    // and with any other it opens the folder shown in the path field.
    if (locateSyncFolder->text() != SyncPaneRules::enableSyncTitle()) {
        const QUrl folder = QUrl::fromLocalFile(syncHomePathField->text());
        if (session())
            session()->openPage(folder);
        trace(QStringLiteral("Sync container path:%1 state:%2").arg(folder.toString()).arg(session() ? 1 : 0));
        return;
    }
    if (files().enableStateOf(userName())) {
        enableSync();
        return;
    }
    // The animation starts before the account is asked to create the user, so that
    // mIsSyncUserCreationInProcess is already set if an answer comes back during that call.
    startSyncActivateAnimation();
    activateSync();
}

void SyncViewController::activateSync()
{
    trace(QStringLiteral("Enabling sync for the user %1").arg(userName()));
    if (mAccount)
        mAccount->createSyncUser();
    SyncStateFiles::createEmptyWhenMissing(SyncStateFiles::keyPath(QStringLiteral("KeepSDAlive")));
}

// Marks an activation as running and shows it. A second call while the mark is set changes
// nothing, so it is harmless from several places; locateSyncHomeFolder, browseSyncHomeLocation and
// moveFinished all use it.
void SyncViewController::startSyncActivateAnimation()
{
    if (mIsSyncUserCreationInProcess)
        return;
    view();
    mActivatingUserLabelField->hide();
    setAnimating(mActivatingSyncProgressIndicator, true);
    enableSyncButton->setEnabled(false);
    mIsSyncUserCreationInProcess = true;
}

// Ends the waiting state, with an error text or without. The switch is freed even if no activation
// was running, since a login started from the switch can end here too. An empty text means success
// and keeps the activation mark for enableSync; with a text the user is told, the mark is cleared
// and the pane offers activation again.
void SyncViewController::stopSyncActivateAnimationWithError(const QString &message)
{
    setSwitchWaiting(false);
    if (!mIsSyncUserCreationInProcess)
        return;
    setAnimating(mActivatingSyncProgressIndicator, false);
    mActivatingUserLabelField->hide();
    enableSyncButton->setEnabled(true);
    if (message.isEmpty())
        return;
    if (ask(message, {QStringLiteral("OK")}, HCLocalizedString(QStringLiteral("ApplicationFullName")))
        == AlertAnswer::kFirstButton) {
        mIsSyncUserCreationInProcess = false;
        showActivateUI();
    }
}

void SyncViewController::showSyncEnableError()
{
    setSwitchWaiting(false);
    ask(kFailedToEnable, {QStringLiteral("OK")}, HCLocalizedString(QStringLiteral("ApplicationFullName")));
}

// Brings the pane back to a defined look when the login did not work. The controls that need a
// working sync are put away first, and then the recorded state decides between the Enable and the
// Disable look. It changes what is shown, not what is recorded.
void SyncViewController::disableSyncInCaseOfLoginFail(bool fromLogin)
{
    view();
    trace(QStringLiteral("disableSyncInCaseOfLoginFail"));
    enableSyncButton->hide();
    mShowNotificationButton->setEnabled(false);
    removeSSChildWindowOnDisconnect();
    mSelectiveSyncButton->hide();
    mOnlineTourButton->setProperty("placedX", mSelectiveSyncButton->x() + 58);
    // The recorded state is optional, and just an explicit false counts as off here. For a user
    // with no record the comparison holds, just as it does for a recorded true, and the details or
    // the folder then decide.
    if (fromLogin && files().enableStateOf(userName()) != std::optional<bool>(false)) {
        if (detailsCompleteOrFolderExists()) {
            applyLook(SyncPaneRules::State::Enable);
            return;
        }
        trace(QStringLiteral("Sync Details not found,Show Disable UI"));
    }
    applyLook(SyncPaneRules::State::Disable);
}

void SyncViewController::enableDisableActivateSync(const QString &title)
{
    // On this plan none of the titles below is carried out. The user is offered the upgrade, and
    // the signal leaves it to the listener to open it.
    if (User::sharedUser()->mAccountPlanType() == QLatin1String("MobileOnly")) {
        const qint64 answer = ask(QStringLiteral("Your current plan allows data backup only from mobiles. Upgrade "
                                                 "your account to backup unlimited computers and devices."),
                                  {QStringLiteral("Upgrade"), QStringLiteral("Close")},
                                  HCLocalizedString(QStringLiteral("ApplicationFullName")));
        if (answer == AlertAnswer::kFirstButton)
            emit upgradeRequested();
        return;
    }
    if (title == QLatin1String("Activate Sync"))
        activateSync();
    else if (title == SyncPaneRules::enableSyncTitle())
        enableSync();
    else if (title == QLatin1String("Disable Sync"))
        disableSync();
}

// Turns sync off from the button's title rather than from the switch. The question, and the
// closing message too, appear when a signed-in user is remembered; without one it goes straight
// ahead. "No" leaves sync on, although the small status window has been closed by then.
void SyncViewController::disableSync()
{
    hideStatusButton();
    const QString remembered =
        files().read(SyncStateFiles::RememberedSignIn).value(QStringLiteral("OrvaneUsername")).toString();
    const bool asked = !remembered.isEmpty();
    if (asked && ask(QStringLiteral("If you stop sync, your files will no longer be in sync with the linked "
                                    "computers. Do you wish to proceed?"),
                     {QStringLiteral("Yes"), QStringLiteral("No")},
                     HCLocalizedString(QStringLiteral("ApplicationFullName")))
                     != AlertAnswer::kFirstButton)
        return;
    post(kEnableDisable, QStringLiteral("DisableSync"));
    view();
    enableSyncButton->hide();
    mShowNotificationButton->setEnabled(false);
    removeSSChildWindowOnDisconnect();
    mSelectiveSyncButton->hide();
    // Sync is off now: shown and recorded as the forced off does.
    mLocateTag = SyncPaneRules::kDisabledTag;
    files().setEnableState(userName(), false);
    applyLook(SyncPaneRules::State::Disable);
    if (asked)
        ask(QStringLiteral("The Sync feature has been stopped"), {QStringLiteral("OK")});
}

// --- Quota ---

void SyncViewController::updateSyncQuota()
{
    view();
    const SyncStateFiles stateFiles = files();
    // The copy written while sync is enabled is preferred, and the details serve when there is no
    // copy. A figure that is absent from the map reads as 0.
    const QVariantMap figures = stateFiles.exists(SyncStateFiles::GeneralCopy)
                                    ? stateFiles.read(SyncStateFiles::GeneralCopy)
                                    : stateFiles.read(SyncStateFiles::Details);
    const QVariant used = figures.value(QStringLiteral("USEDQUOTASIZE"));
    const QVariant total = figures.value(QStringLiteral("TOTALQUOTASIZE"));
    const SyncPaneRules::QuotaLook look =
        SyncPaneRules::quotaLook(used.toDouble(), total.toDouble(), User::sharedUser()->mIsSubAccount());
    // The look decides between three layouts: the full row with bar and help, the used size alone,
    // or nothing. In the last case the label is hidden as well, so the row does not end in a
    // caption without a figure.
    const bool full = look.kind == SyncPaneRules::QuotaLook::Kind::Full;
    const bool usedOnly = look.kind == SyncPaneRules::QuotaLook::Kind::UsedOnly;
    syncQuotaDisplayField->setVisible(full);
    syncQuotaLevelIndicator->setVisible(full);
    syncQuotaPercentageField->setVisible(full);
    syncQuotaHelpButton->setVisible(full);
    syncUsedQuotaDisplayField->setVisible(usedOnly);
    usedSpaceLabel->setVisible(full || usedOnly);
    usedSpaceLabel->setText(look.usedLabel);
    if (full) {
        syncQuotaHelpButton->setToolTip(QStringLiteral(
            "Orvane offers you sync storage space - equivalent to your Orvane plan, to assist you with the extra "
            "space needed for keeping significant files in sync!"));
        syncQuotaDisplayField->setText(QStringLiteral("%1 out of %2").arg(
            HCUtility::quotaUsedFormatedSizeAsString(used), HCUtility::quotaUsedFormatedSizeAsString(total)));
        // The bar shows the percentage in its middle: the field beside it
        // stays without words of its own.
        syncQuotaLevelIndicator->setPercentage(look.percentage);
        syncQuotaLevelIndicator->update();
    } else if (usedOnly) {
        syncUsedQuotaDisplayField->setText(HCUtility::quotaUsedFormatedSizeAsString(used));
    }
}

void SyncViewController::calculateSyncQuota()
{
    view();
    // A request is refused while one is running, while the bar is not part of the current look, or
    // while the enabling button is shown. isVisibleTo asks about the widgets relative to the pane,
    // so the answer does not change when the whole pane is hidden behind another tab.
    if (mSyncQuotaProgressIndicator->isVisibleTo(view()) || !syncQuotaLevelIndicator->isVisibleTo(view())
        || enableSyncButton->isVisibleTo(view()))
        return;
    // The busy bar also serves as the mark of a running request. It is taken away when
    // "RecalQuotaForSyncDone" arrives or when updateSyncViewWithState draws the Enable state.
    setAnimating(mSyncQuotaProgressIndicator, true);
    post(QStringLiteral("RecalQuotaForSync"));
}

// --- Notifications ---

void SyncViewController::loadNotificationSetting()
{
    const SyncStateFiles stateFiles = files();
    // Notifications count as on unless "0" is recorded. A user without a record gets the box
    // checked and "1" written, so that file and box agree from the start. The box is set quietly,
    // because its toggled signal would lead to ChangeNotificationStatus and write the value once
    // more.
    if (stateFiles.read(SyncStateFiles::ProcessState).value(QStringLiteral("Notify")).toString() == QLatin1String("0")) {
        QuietChange::setChecked(mShowNotificationButton, false);
        return;
    }
    QuietChange::setChecked(mShowNotificationButton, true);
    stateFiles.setValue(SyncStateFiles::ProcessState, QStringLiteral("Notify"), QStringLiteral("1"));
}

void SyncViewController::ChangeNotificationStatus()
{
    view();
    const SyncStateFiles stateFiles = files();
    HCLogger::logMonitorTrace(QStringLiteral("Notify path:%1").arg(stateFiles.pathOf(SyncStateFiles::ProcessState)));
    // The choice is stored in an existing state file; if there is none, the click changes the box
    // but records nothing.
    if (!stateFiles.exists(SyncStateFiles::ProcessState))
        return;
    stateFiles.setValue(SyncStateFiles::ProcessState, QStringLiteral("Notify"),
                        mShowNotificationButton->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
}

void SyncViewController::onNotification(const QString &name, const QVariantMap &)
{
    // An empty name is dropped before the comparisons, where it would match any key whose
    // localised text was empty.
    if (name.isEmpty())
        return;
    if (name == HCLocalizedString(QStringLiteral("RecalQuotaForSyncDone"))) {
        trace(QStringLiteral("RecalQuotaForSyncDone Notification recieved"));
        setAnimating(mSyncQuotaProgressIndicator, false);
        updateSyncQuota();
    } else if (name == HCLocalizedString(QStringLiteral("disablingSyncFromMonitor"))) {
        updateSyncViewWithState(QStringLiteral("Disable"));
    } else if (name == HCLocalizedString(QStringLiteral("EnableModifyButtonToChooseThePath"))) {
        // The button can be used without asking for the view first, because the connection to this
        // method is made in loadView after the widgets.
        modifyButton->setEnabled(true);
    } else if (name == HCLocalizedString(QStringLiteral("syncFolderDeleted"))) {
        updateSyncViewWithState(QStringLiteral("Enable"));
    }
}

// --- Help, tour, selective sync, pop-over ---

void SyncViewController::onlineHelp()
{
    openWebPage(QStringLiteral("/help/Mac/sync.htm"));
}

void SyncViewController::onlineTourAction()
{
    openWebPage(QStringLiteral("/online-file-sync.htm?frm=syncpop"));
}

void SyncViewController::openWebPage(const QString &path)
{
    // The paths given here begin with a slash, so the slashes at the end of the host are cut off:
    // "host//" and "/help" join as "host/help".
    QString base = HCLocalizedString(QStringLiteral("WebApplicationHostURL"));
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (session())
        session()->openPage(QUrl(base + path));
}

// Opens the selective-sync window, building its controller the first time and showing the same one
// afterwards. A kept controller looks for changes in the tree when it has been marked for a
// refresh. removeSSChildWindowOnDisconnect throws the controller away, so the next call starts
// with a fresh one.
void SyncViewController::selectiveSync()
{
    SelectiveSyncViewController *controller = getSelectiveSyncController();
    if (!controller) {
        controller = new SelectiveSyncViewController(view()->window(), this);
        // The session is shared before initializers runs, so that the controller has it from its
        // first steps on.
        if (mShareSession)
            mShareSession(controller);
        controller->initializers();
        selectionViewController = controller;
        controller->themeChanged();
    } else if (controller->shouldRefreshSWindow()) {
        // The mark is cleared before the check, so a new request raised during the check is kept
        // for the next opening.
        controller->setRefreshSWindow(false);
        controller->CheckForChangesInTree();
    }
    QWidget *window = controller->window();
    window->show();
    window->raise();
    window->activateWindow();
    controller->checkForRefresh();
}

SelectiveSyncViewController *SyncViewController::getSelectiveSyncController()
{
    return qobject_cast<SelectiveSyncViewController *>(selectionViewController.data());
}

void SyncViewController::removeSSChildWindowOnDisconnect()
{
    if (SelectiveSyncViewController *controller = getSelectiveSyncController()) {
        if (controller->isViewLoaded())
            controller->window()->hide();
        // Later: this may be asked while the controller is still on the
        // stack (an alert of its own waiting for an answer).
        controller->deleteLater();
    }
    // The pointer is cleared at once, although the object lives until the event loop deletes it.
    // selectiveSync may thus build a new controller right away instead of showing one that is
    // about to go.
    selectionViewController = nullptr;
}

void SyncViewController::hideStatusButton()
{
    if (showDisableSyncWindow) {
        showDisableSyncWindow->hide();
        showDisableSyncWindow->deleteLater();
    }
    showDisableSyncWindow = nullptr;
}

// --- The folder's location ---

bool SyncViewController::panelShouldEnableURL(const QString &path) const
{
    // Called by the folder panel for the paths it shows. It relies on mLocalDrives, which
    // browseSyncHomeLocation fills just before the panel opens.
    return SyncFolderRules::shouldEnablePath(path, platform::MountRoot::path(), QDir::homePath(), mLocalDrives);
}

void SyncViewController::restorePath(const QString &oldPath)
{
    syncHomePathField->setText(oldPath);
}

// Lets the user pick a place for the Cloud Drive folder. With tag 200 the present folder is moved
// there; with another tag the new place is just recorded, and sync is activated if asked for.
// Nothing is recorded before the checks are passed. A move while sync is enabled, or with an old
// folder on disk, goes on in startMoveWhenIdle, and its result is announced by moveEnded after
// this method has returned.
void SyncViewController::browseSyncHomeLocation(int tag, bool activatesSync)
{
    view();
    const bool move = tag == 200;
    // The flag is set before the wait for the daemon begins, so a second click is refused during
    // the wait as well as during the move itself.
    if (mMoveRunning) {
        ask(kBusy, {QStringLiteral("OK")});
        return;
    }
    const SyncStateFiles stateFiles = files();
    if (move) {
        // "1" means that the daemon is at work. Asking here spares the user the whole choice; the
        // state is read again in startMoveWhenIdle, because it can change while the panel is open.
        if (stateFiles.read(SyncStateFiles::ProcessState).value(QStringLiteral("InProcess")).toString()
            == QLatin1String("1")) {
            ask(kBusy, {QStringLiteral("OK")});
            return;
        }
        if (ask(QStringLiteral("Content of the current Cloud Drive folder will be moved to the new location. Do you "
                               "wish to proceed?"),
                {QStringLiteral("Yes"), QStringLiteral("No")})
            != AlertAnswer::kFirstButton)
            return;
    }
    QStringList drives;
    // An entry may be a bare volume name or a full path. Names are turned into paths under the
    // mount root, so that the list can be compared with the paths from the panel.
    for (const QString &volume : HCUtility::getListOfVolume())
        drives << (volume.startsWith(QLatin1Char('/')) ? volume : platform::MountRoot::volumePath(volume));
    setMLocalDrive(drives);

    const QString oldPath = syncHomePathField->text();
    SyncFolderPanel::Choice choice;
    choice.prompt = QStringLiteral("Choose");
    choice.directory = SyncFolderRules::parentOf(oldPath);
    choice.shouldEnable = [this](const QString &path) { return panelShouldEnableURL(path); };
    // Without a panel the result is the same as a cancelled one: no folder, and nothing changes.
    const std::optional<QString> chosenFolder = mFolderPanel ? mFolderPanel->chooseFolder(view(), choice)
                                                             : std::nullopt;
    if (!chosenFolder)
        return;
    const QString chosen = QDir::cleanPath(*chosenFolder);
    // Both rights are needed, since files are written to the new place and read from it
    // afterwards. The path field still shows the old folder here, so there is nothing to restore.
    if (!HCUtility::isWritableFileAtPath(chosen) || !QFileInfo(chosen).isReadable()) {
        ask(QStringLiteral("The selected folder does not have appropriate permissions"), {QStringLiteral("OK")},
            QStringLiteral("Permission denied!"));
        return;
    }
    // The user picks the place that will contain the sync folder, not the folder itself. Without
    // an account the folder's standard name is appended, so choosing "/data" gives "/data/"
    // followed by that name.
    const QString newPath = mAccount ? mAccount->syncContainerPathForUser(userName(), chosen)
                                     : chosen + QLatin1Char('/') + SyncFolderRules::folderName();
    // From here on the field shows a path that is not yet in use. The refusals and the "No" below
    // therefore put oldPath back before they return.
    syncHomePathField->setText(newPath);
    const bool enabled = stateFiles.enableStateOf(userName()).value_or(false);
    const QVariantMap map = stateFiles.read(SyncStateFiles::FolderMap);

    // Choosing a place without a move leaves existing files where they are. The location is
    // recorded before the sync user is created, so that the activation finds the new path.
    if (!move) {
        recordLocation(newPath, enabled);
        if (activatesSync) {
            startSyncActivateAnimation();
            if (mAccount)
                mAccount->createSyncUser();
        }
        return;
    }
    const QString orvane = HCLocalizedString(QStringLiteral("Orvane"));
    // Compared where they really are: a link may lead into the current folder.
    QVariantMap realMap;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        realMap.insert(it.key(), SyncFolderRules::realPath(it.value().toString()));
    // The place picked by the user is tested, not newPath, which lies one level deeper and need
    // not exist yet.
    switch (SyncFolderRules::refusalFor(SyncFolderRules::realPath(chosen), SyncFolderRules::realPath(oldPath), realMap)) {
    case SyncFolderRules::Refusal::ExistingFolder:
        ask(QStringLiteral("You cannot choose the existing Cloud Drive folder as the destination. Choose a different "
                           "location."),
            {QStringLiteral("OK")}, orvane);
        restorePath(oldPath);
        return;
    case SyncFolderRules::Refusal::InsideCurrent:
        ask(QStringLiteral("This folder is inside your current Cloud Drive!"), {QStringLiteral("OK")});
        restorePath(oldPath);
        return;
    case SyncFolderRules::Refusal::None:
        break;
    }
    if (ask(QStringLiteral("Existing files will be transferred to the new location. Do you want to continue?"),
            {QStringLiteral("Yes"), QStringLiteral("No")}, orvane)
        != AlertAnswer::kFirstButton) {
        restorePath(oldPath);
        return;
    }
    trace(QStringLiteral(" isSyncEnabled:%1").arg(enabled ? 1 : 0));
    // The folder map is keyed by the user name in lower case, whereas the unlink marks and the
    // enable state use the name as it stands. A mixed-case name looked up here without toLower
    // would not be found.
    const QString source = map.value(userName().toLower()).toString();
    if (enabled) {
        trace(QStringLiteral("Move sync container path from %1 to %2 operation started for sync enabled user %3 "
                             "isSyncEnabled:%4")
                  .arg(oldPath, newPath, userName())
                  .arg(1));
        // The daemon is asked to stop before the folder is touched, and the selective-sync window
        // goes because it shows a tree that is about to move. Each end of the move posts
        // "EnableSync" again for a user who had sync on.
        post(kEnableDisable, QStringLiteral("DisableSync"));
        removeSSChildWindowOnDisconnect();
        mMoveRunning = true;
        startMoveWhenIdle(source, newPath, oldPath, enabled, activatesSync, 0);
        return;
    }
    trace(QStringLiteral("Move sync container path from %1 to %2 operation started for sync disabled user %3")
              .arg(oldPath, newPath, userName()));
    if (!source.isEmpty() && QFileInfo(source).isDir()) {
        mMoveRunning = true;
        // Passing the full waiting time as already used up means that there is no waiting: with
        // sync off no stop was requested, so a daemon that is still busy leads to the refusal at
        // once and an idle one to the move.
        startMoveWhenIdle(source, newPath, oldPath, enabled, activatesSync, mBusyWaitMs);
        return;
    }
    if (!QDir().mkpath(newPath))
        trace(QStringLiteral("Could not create the Cloud Drive folder %1").arg(newPath));
    SyncStateFiles::setValueAt(stateFiles.pathOf(SyncStateFiles::FolderMap), userName().toLower(), newPath);
    stateFiles.setValue(SyncStateFiles::Details, QStringLiteral("Sync container path"), newPath);
}

// Looks at the daemon's state, and while it is busy calls itself again by timer instead of
// blocking the window. waitedMs adds up the planned pauses, not measured time. With a limit of
// 1000 ms the state is read at 0, 200, 400, 600, 800 and 1000, and if the daemon is still busy at
// the last reading the move is given up.
void SyncViewController::startMoveWhenIdle(const QString &source, const QString &newPath, const QString &oldPath,
                                           bool enabled, bool activatesSync, int waitedMs)
{
    // The sync daemon finishes what it is doing before the folder goes.
    const bool busy = files().read(SyncStateFiles::ProcessState).value(QStringLiteral("InProcess")).toString()
                      == QLatin1String("1");
    if (busy && waitedMs < mBusyWaitMs) {
        // The lambda copies the paths, which it must do because the caller's strings are gone when
        // the timer fires. With this object as the timer's context, no call comes after the pane
        // has been destroyed.
        QPointer<SyncViewController> self(this);
        QTimer::singleShot(kBusyPollMs, this, [=] {
            if (self)
                self->startMoveWhenIdle(source, newPath, oldPath, enabled, activatesSync, waitedMs + kBusyPollMs);
        });
        return;
    }
    // Giving up undoes what was done ahead of the move: sync is enabled again if it had been on,
    // the running mark is cleared and the field shows the old path. The user is told after that,
    // so the pane is already usable while the alert is open.
    if (busy) {
        if (enabled)
            post(kEnableDisable, QStringLiteral("EnableSync"));
        mMoveRunning = false;
        restorePath(oldPath);
        ask(kBusy, {QStringLiteral("OK")});
        emit moveEnded(false);
        return;
    }
    // This must be filled in before setMoveProgressUI, which takes the destination from it.
    // moveFinished uses it as well, since the mover reports the result but not which request it
    // belongs to.
    mPendingMove = {oldPath, newPath, enabled, activatesSync};
    Q_UNUSED(source);
    setMoveProgressUI();
}

bool SyncViewController::setMoveProgressUI()
{
    view();
    moveFolderModalWindow->show();
    setAnimating(moveFolderProgressIndicator, true);
    // The source comes from the folder map, read again at this point, and not from the path field.
    const QString source = files().read(SyncStateFiles::FolderMap).value(userName().toLower()).toString();
    // Worked out when the folder was chosen: the field may show another
    // path by now (the tab shown again while the move waited).
    const QString destination = mPendingMove.newPath;
    mMoveRunning = true;
    mMover = std::make_unique<SyncFolderMove>();
    // The connection is made before start, so that even a move which ends at once is reported. The
    // mover is a member because it has to outlive this method, and starting a new one destroys the
    // one before it.
    connect(mMover.get(), &SyncFolderMove::finished, this, &SyncViewController::moveFinished);
    mMover->start(source, destination);
    return true;
}

void SyncViewController::closeMoveSheet()
{
    if (!moveFolderModalWindow)
        return;
    setAnimating(moveFolderProgressIndicator, false);
    moveFolderModalWindow->close();
}

// Closes the move on success and on failure. Sync is enabled again in both cases if it was on
// before. After that a failure is explained and the old path put back, while a success records the
// new path and may activate sync. moveEnded comes last in each branch, so a listener finds the
// pane in its final state.
void SyncViewController::moveFinished(const SyncFolderMove::Result &original)
{
    closeMoveSheet();
    // Both the request and the result are copied: alerts further down can let other events run,
    // and the result may be corrected below.
    const PendingMove move = mPendingMove;
    if (move.enabled)
        post(kEnableDisable, QStringLiteral("EnableSync"));
    SyncFolderMove::Result result = original;
    // Only a folder that now holds the files is recorded.
    if (result.moved && !QFileInfo(move.newPath).isDir()) {
        result.moved = false;
        result.error = QStringLiteral("The Cloud Drive folder is not at %1").arg(move.newPath);
    }
    if (!result.moved) {
        // A failed rename is reported with the system's error number in the trace and an
        // introduction in the alert. Other errors carry a text that can stand alone.
        if (result.renameFailed) {
            trace(QStringLiteral("Sync move home path operation failed due to: %1 error Number: %2")
                      .arg(result.error)
                      .arg(result.errorNumber));
            ask(QStringLiteral("Moving sync folder failed due to %1").arg(result.error), {QStringLiteral("OK")});
        } else {
            trace(QStringLiteral("Sync move home path operation failed due to %1").arg(result.error));
            ask(result.error, {QStringLiteral("OK")});
        }
        trace(QStringLiteral("Move sync container path operation failed for user %1 and resetting to sync container "
                             "path to older value")
                  .arg(userName()));
        restorePath(move.oldPath);
        // The mark is cleared after the alert above has been answered, so no new move can begin
        // while the old path is still being restored.
        mMoveRunning = false;
        emit moveEnded(false);
        return;
    }
    syncHomePathField->setText(move.newPath);
    trace(QStringLiteral("Sync folder moved to some other location so injucting plugin removed plugin injuct code from "
                         "SyncViewController BrowseSyncHomeLocation function due to new design restarting FinderPlugin "
                         "app done"));
    trace(QStringLiteral("Killing Old FinderPluginApp called111"));
    // Recording comes before the activation, for the same reason as when a place is chosen without
    // a move.
    recordLocation(move.newPath, move.enabled);
    if (move.activatesSync) {
        startSyncActivateAnimation();
        if (mAccount)
            mAccount->createSyncUser();
    }
    mMoveRunning = false;
    // The files left out are mentioned after the move has been completed and recorded; they do not
    // make it a failure.
    tellSkipped(result.skipped);
    emit moveEnded(true);
}

void SyncViewController::tellSkipped(const QStringList &skipped)
{
    if (skipped.isEmpty())
        return;
    QStringList shown;
    // File names can hold characters that do not belong in a message, such as line breaks, so each
    // path is made printable before it is joined with the others.
    for (const QString &path : skipped)
        shown << TextFormat::printable(path);
    trace(QStringLiteral("Sync folder move left out special files: %1").arg(shown.join(QStringLiteral(", "))));
    ask(QStringLiteral("The Cloud Drive folder was moved without these special files, which cannot be copied:\n%1")
            .arg(shown.join(QLatin1Char('\n'))),
        {QStringLiteral("OK")});
}

// Writes the new place to the files that hold it: the folder map, the details and, with sync
// enabled, the general copy. All of them have to agree, because different methods read different
// ones: a later move takes its source from the map, while the quota is read from the copy or the
// details.
void SyncViewController::recordLocation(const QString &newPath, bool enabled)
{
    const SyncStateFiles stateFiles = files();
    const bool mapWritten =
        SyncStateFiles::setValueAt(stateFiles.pathOf(SyncStateFiles::FolderMap), userName().toLower(), newPath);
    // The details are read, changed in one entry and written back whole, which keeps the user
    // name, password and quota figures next to the path.
    QVariantMap details = stateFiles.read(SyncStateFiles::Details);
    details.insert(QStringLiteral("Sync container path"), newPath);
    stateFiles.write(SyncStateFiles::Details, details);
    trace(QStringLiteral(" isSyncEnabled1:%1 syncPliststate:%2").arg(enabled ? 1 : 0).arg(mapWritten ? 1 : 0));
    // With sync off the copy and the sidebar are left alone; enableSync brings both up to date
    // when sync is turned on.
    if (!enabled)
        return;
    const bool copied = stateFiles.write(SyncStateFiles::GeneralCopy, details);
    trace(QStringLiteral(" isSyncEnabled1:%1 syncPliststate:%2").arg(1).arg(copied ? 1 : 0));
    displayFolderOnSidebar();
}

// --- The sidebar entry ---

void SyncViewController::displayFolderOnSidebar()
{
    const QString current = currentSyncFolder();
    if (current.isEmpty())
        return;
    const QString folder = current + QLatin1Char('/');
    // The old entries go before a new one is added, so repeated calls do not pile up, and the
    // entry of a former location disappears after a move. If the folder turns out not to exist,
    // the sidebar is left without an entry.
    removeFolderFromSideBar();
    const QString application = HCLocalizedString(QStringLiteral("ApplicationName"));
    // The slash added above is part of the path tested here. A folder that does not pass as a sync
    // folder gets neither the icon nor a sidebar entry.
    if (!SyncFolderRules::namesSyncFolder(folder, application))
        return;
    HCUtility::setIconForDirectory(
        platform::MainBundle::pathForResource(QStringLiteral("folder_512_yosmite"), QStringLiteral("png")), folder);
    if (!QFileInfo(current).isDir())
        return;
    QString error;
    // A sidebar that cannot be changed is noted in the trace and nothing more, because sync itself
    // works without the entry.
    if (!platform::SidebarBookmarks::insertFirst(current, &error))
        trace(QStringLiteral("Could not add the Cloud Drive folder to the sidebar: %1").arg(error));
}

void SyncViewController::removeFolderFromSideBar()
{
    QString error;
    if (!platform::SidebarBookmarks::removeEntries(
            SyncFolderRules::sidebarPrefixes(HCLocalizedString(QStringLiteral("ApplicationName"))), &error))
        trace(QStringLiteral("Could not remove the Cloud Drive entries from the sidebar: %1").arg(error));
}
