// Where the restore tab browses from: the online account or a backup drive,
// the drive pop-up, the devices of a deduplicated account (online from the
// device listing, on a drive from its index), the buttons that follow the
// source, the guides and the "More ..." version chooser.

#include "restore/RemoteViewController.h"

#include "restore/RemoteViewControllerControls.h"

#include "account/DeviceFiles.h"
#include "account/OVDeviceController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCLogger.h"
#include "platform/MountRoot.h"
#include "restore/RestoreSourceVolume.h"
#include "session/AccountFiles.h"
#include "session/DeviceDBPathsWriter.h"
#include "session/Session.h"
#include "session/SessionState.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

namespace {

// The source is held in several places that must agree: the two radio buttons, the destination
// menu's title, and an image name that doubles as the stored choice, where kSelected means the
// drive. changeRestoreSet sets them all and ends in clickedDestMenu, which checks the source and
// then browses it. Programmatic changes are made with signals blocked, since a radio button's
// signal would start that chain again. Deduplicated accounts add a device menu, filled from a
// drive's index or from the online list before browsing. The remembered menu title lets
// clickedDestMenu skip a source that is already shown.
const QString kSelected = QStringLiteral("radio_btn_slctd");
const QString kNotSelected = QStringLiteral("folder_icon");
// The chooser's entries: the 4th to the 21th most recent version.
constexpr int kFirstOlderVersion = 4;
// Indexes run from 0 to 17, and 17 + 4 gives rank 21 for the last entry.
constexpr int kOlderVersionCount = 18;
constexpr int kGuideHideDelayMs = 10000;

// Besides being shown, this text identifies the source: a destination title that differs from it
// is taken to be a drive.
QString onlineTitle()
{
    return HCLocalizedString(QStringLiteral("Online Account"));
}

// "4th Most Recent" ... "21th Most Recent".
QString olderVersionName(int rank)
{
    return HCLocalizedString(QStringLiteral("%ldth Most Recent")).replace(QLatin1String("%ld"), QString::number(rank));
}

QString moreTitle()
{
    return HCLocalizedString(QStringLiteral("More ..."));
}

// A pop-up's title: the item of that title selected, added when missing.
void setPopupTitle(QComboBox *popup, const QString &title)
{
    const QSignalBlocker quiet(popup);
    int index = popup->findText(title);
    if (index < 0) {
        popup->addItem(title);
        index = popup->count() - 1;
    }
    popup->setCurrentIndex(index);
}

// Unlike setPopupTitle, this adds nothing: a title that is not in the menu leaves the selection as
// it was.
void selectTitle(QComboBox *popup, const QString &title)
{
    const QSignalBlocker quiet(popup);
    const int index = popup->findText(title);
    if (index >= 0)
        popup->setCurrentIndex(index);
}

// Trailing slashes are removed first, because fileName would return nothing for a path that ends
// in one: "/Volumes/Backup/" gives "Backup". A lone "/" is kept by the loop and gives an empty
// name.
QString lastComponent(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return QFileInfo(path).fileName();
}

void showChoice(QRadioButton *button, QLabel *image, bool chosen)
{
    // The radio button draws the choice's mark; the image beside it is the
    // look's, not a second mark.
    const QString name = chosen ? kSelected : kNotSelected;
    image->setProperty("imageName", name);
    QFont font = button->font();
    font.setBold(chosen);
    font.setPointSize(13);
    button->setFont(font);
    // Without the blocker, checking the button would emit toggled and call changeRestoreSet, which
    // leads back to this function.
    const QSignalBlocker quiet(button);
    button->setChecked(chosen);
}

QString interfaceLanguage()
{
    // Takes the language before the first hyphen, so "en-US" becomes "en". An empty system list
    // gives an empty string, which matches no language in the guide table.
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? QString() : languages.first().section(QLatin1Char('-'), 0, 0).toLower();
}

} // namespace

// --- The controls

void RemoteViewController::buildSourceControls(QWidget *view, Controls *c)
{
    // Builds the controls that follow the source. The device, destination and drive menus, the
    // Refresh button and its guide are used here without being made, so they must exist before
    // this call.
    const bool english = interfaceLanguage() == QLatin1String("en");
    c->radioBtn = new QRadioButton(HCLocalizedString(english ? QStringLiteral("Restore files from my Orvane account")
                                                             : QStringLiteral("Online Account")),
                                   view);
    c->secondRadioBtn = new QRadioButton(
        HCLocalizedString(english ? QStringLiteral("Restore files from Local, Wi-Fi or Trovel device")
                                  : QStringLiteral("Local Device")),
        view);
    // The group makes the choices exclusive, so checking one unchecks the other. The unchecked
    // button emits toggled with false, which the handlers below ignore.
    auto *choices = new QButtonGroup(view);
    choices->addButton(c->radioBtn, 0);
    choices->addButton(c->secondRadioBtn, 1);
    c->mRestoreFileFromOrvaneButton = new QLabel(view);
    c->mRestoreFromLocalButton = new QLabel(view);
    // The initial choice is drawn before the handlers are connected, so building the controls does
    // not start browsing.
    showChoice(c->radioBtn, c->mRestoreFileFromOrvaneButton, true);
    showChoice(c->secondRadioBtn, c->mRestoreFromLocalButton, false);
    // The choice is made on the state change: a keyboard or screen reader
    // toggles, it does not click.
    connect(c->radioBtn, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            changeRestoreSet(0);
    });
    connect(c->secondRadioBtn, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            changeRestoreSet(1);
    });
    c->mSelectDeviceLbl = new QLabel(HCLocalizedString(QStringLiteral("Select Device:")), view);
    c->mSelectDeviceLbl->hide();
    c->mSelectDeviceLbl->setBuddy(c->mNickName);
    c->mRestoreLabelForNonDedup = new QLabel(HCLocalizedString(QStringLiteral("Restore from:")), view);
    // Pop-ups are read by their labels; the source's stands hidden on
    // deduplicated accounts, the drive's and the versions' are never shown.
    c->mRestoreLabelForNonDedup->setBuddy(c->mDestination);
    auto *driveLabel = new QLabel(HCLocalizedString(QStringLiteral("Backup drive:")), view);
    driveLabel->setBuddy(c->selectLocalRestoreDevicePopup);
    driveLabel->hide();
    c->mRefreshButton->setText(HCLocalizedString(QStringLiteral("Refresh")));
    c->mRefreshButton->setProperty("imageName", QStringLiteral("refresh_icon"));
    c->mShareFileBUtton = new QPushButton(HCLocalizedString(QStringLiteral("Share")), view);
    c->mShareFileBUtton->setProperty("imageName", QStringLiteral("share_icon_light"));
    c->mDeleteFileFromServerButton = new QPushButton(HCLocalizedString(QStringLiteral("Delete")), view);
    c->mDeleteFileFromServerButton->setProperty("imageName", QStringLiteral("delete_icon"));
    c->mViewTrashButton = new QPushButton(HCLocalizedString(QStringLiteral("View Trash")), view);
    // The command buttons' actions.
    connect(c->mShareFileBUtton, &QPushButton::clicked, this, [this] { shareFile(); });
    connect(c->mDeleteFileFromServerButton, &QPushButton::clicked, this, [this] { deleteFileFromServer(); });
    connect(c->mViewTrashButton, &QPushButton::clicked, this, [this] { viewTrashButton(); });
    c->mImgView1 = new QLabel(view);
    c->mImgView1->hide();
    c->mImgViewRefreshGuide->setProperty("imageName", QStringLiteral("ove_refresh_tooltip"));
    c->xtraRestoreOpt = new QComboBox(view);
    c->xtraRestoreOpt->setPlaceholderText(moreTitle());
    for (int i = 0; i < kOlderVersionCount; ++i)
        c->xtraRestoreOpt->addItem(
            olderVersionName(i + kFirstOlderVersion));
    // Adding the first entry to an empty menu selects it; going back to -1 brings out the
    // placeholder text.
    c->xtraRestoreOpt->setCurrentIndex(-1);
    c->xtraRestoreOpt->hide();
    auto *olderLabel = new QLabel(HCLocalizedString(QStringLiteral("Older versions:")), view);
    olderLabel->setBuddy(c->xtraRestoreOpt);
    olderLabel->hide();
    // The activated signal comes from the user's choice and not from setCurrentIndex, so putting
    // the menu back to -1 does not ask the question again.
    connect(c->xtraRestoreOpt, &QComboBox::activated, this, [this](int index) { comboBoxSelectionDidChange(index); });
    // Room for a device or drive name, whatever the menu holds now.
    for (QComboBox *popup : {c->mNickName, c->selectLocalRestoreDevicePopup}) {
        popup->setMinimumContentsLength(18);
        popup->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }
    // These menus also use activated, so filling them or selecting an item from code does not
    // browse.
    connect(c->mDestination, &QComboBox::activated, this, [this] { clickedDestMenu(); });
    connect(c->selectLocalRestoreDevicePopup, &QComboBox::activated, this, [this] { clickedLocalRestoreDestMenu(); });
    connect(c->mNickName, &QComboBox::activated, this, [this](int index) { machineIdChanged(index); });
    mSelectedMenuTitle = onlineTitle();
}

// The source choices show only where a drive can be a source; legacy
// accounts share nothing. The account is known from the sign-in on, so the
// re-initialisation for the account applies this again.
void RemoteViewController::showSourceChoicesForAccount()
{
    // Before the controls exist there is nothing to apply, and the one-time guide layout is not
    // used up.
    if (!mControls)
        return;
    const bool zarn = User::sharedUser()->isZarnUser();
    const bool storage = zarn && !HCUtility::isPrivateCloud();
    for (QWidget *choice : std::initializer_list<QWidget *>{mControls->radioBtn, mControls->secondRadioBtn,
                                                            mControls->mRestoreFileFromOrvaneButton,
                                                            mControls->mRestoreFromLocalButton})
        choice->setVisible(storage);
    // This only hides the button for such accounts; showing it is left to the layouts that follow
    // the source.
    if (!zarn)
        mControls->mShareFileBUtton->hide();
    layoutGuidesForLanguageOnce(interfaceLanguage());
}

QPushButton *RemoteViewController::mViewTrashButton() { ensureControls(); return mControls->mViewTrashButton; }
QPushButton *RemoteViewController::mShareFileBUtton() { ensureControls(); return mControls->mShareFileBUtton; }
QPushButton *RemoteViewController::mDeleteFileFromServerButton()
{
    ensureControls();
    return mControls->mDeleteFileFromServerButton;
}
QComboBox *RemoteViewController::xtraRestoreOpt() { ensureControls(); return mControls->xtraRestoreOpt; }

// The online image is derived from the drive's stored one, so the two choices cannot both read as
// selected.
QString RemoteViewController::restoreChoiceImage(int tag) const
{
    if (tag == 1)
        return mDriveChoiceImage;
    return mDriveChoiceImage == kSelected ? kNotSelected : kSelected;
}

// Before the controls are built the answer is 0, the online account.
int RemoteViewController::radioBtnTag() const
{
    return mControls && mControls->secondRadioBtn->isChecked() ? 1 : 0;
}

void RemoteViewController::selectRadioBtnCellWithTag(int tag)
{
    ensureControls();
    // Both buttons are blocked because the exclusive group changes both. Just the marks move here;
    // no source is applied and nothing is listed.
    const QSignalBlocker quietOnline(mControls->radioBtn);
    const QSignalBlocker quietDrive(mControls->secondRadioBtn);
    (tag == 1 ? mControls->secondRadioBtn : mControls->radioBtn)->setChecked(true);
}

void RemoteViewController::setSelectedMenuTitle(const QString &title)
{
    // clickedDestMenu compares the menu with this title to tell whether the source has changed.
    mSelectedMenuTitle = title;
}

// --- Files 6 and 7 and the titles built from them

QString RemoteViewController::driveNameFromFile(int number) const
{
    // The numbered file holds a path, and its last component is the drive's name. A file that
    // cannot be read gives an empty name.
    const AccountFiles &files = AccountFiles::of(session());
    const std::optional<QString> text = files.readText(files.pathOf(number));
    return text ? lastComponent(*text) : QString();
}

QString RemoteViewController::localDeviceTitle(const QString &volume) const
{
    return TextFormat::fill(HCLocalizedString(QStringLiteral("Local Device: [%@]")), {volume});
}

// Returns true when the change must be refused, having already told the user. It applies while the
// drive is the stored choice, so the callers' part is to put their menus back.
bool RemoteViewController::reindexRefused()
{
    Session *session = this->session();
    if (!session || !session->state().flags.mIsReIndexInProgress || mDriveChoiceImage != kSelected)
        return false;
    session->askUserWithTitle(HCLocalizedString(QStringLiteral("Unable to proceed as database re-indexing is underway.")),
                              HCLocalizedString(QStringLiteral("ApplicationFullName")),
                              {HCLocalizedString(QStringLiteral("OK"))});
    return true;
}

// --- Choosing the source

void RemoteViewController::applySourceChoice(int tag)
{
    ensureControls();
    const bool drive = tag == 1;
    // The stored choice is updated first; the marks, the drive menu and the button layout then
    // follow from the same value.
    mDriveChoiceImage = drive ? kSelected : kNotSelected;
    showChoice(mControls->radioBtn, mControls->mRestoreFileFromOrvaneButton, !drive);
    showChoice(mControls->secondRadioBtn, mControls->mRestoreFromLocalButton, drive);
    mControls->selectLocalRestoreDevicePopup->setVisible(drive);
    applyButtonLayout(drive);
}

// Picks a layout by source and account kind. The deduplicated variants pass straight on to the
// ordinary ones but give each kind its own place to differ.
void RemoteViewController::applyButtonLayout(bool drive)
{
    const bool dedup = HCUtility::isDedupUser();
    if (drive)
        dedup ? resetMenuItemsOfLocalRestoreDedupAccount() : resetMenuItemsOfLocalRestoreZarnAccount();
    else
        dedup ? resetMenuItemsOfOnlineRestoreDedupAccount() : resetMenuItemsOfOnlineRestoreZarnAccount();
}

// Applies a source and browses it. Menu title, restore type and stored choice are all set before
// the last call, because clickedDestMenu at the end of the chain reads the title and the choice.
void RemoteViewController::changeRestoreSet(int tag)
{
    ensureControls();
    // The chosen device is forgotten because the two sources identify devices differently: online
    // by device id, on a drive by server root.
    setMRestoreDeviceId(QString());
    setMRestoreNickName(QString());
    if (tag == 0) {
        mRestoreType = 0;
        setPopupTitle(mControls->mDestination, onlineTitle());
        applySourceChoice(0);
    } else if (tag == 1) {
        setPopupTitle(mControls->mDestination, localDeviceTitle(driveNameFromFile(ApplicationFile::DestinationDrivePath)));
        mRestoreType = 1;
        applySourceChoice(1);
    }
    selectLocalRestoreDestination();
}

void RemoteViewController::showRestoreView()
{
    // Brings up the drive source from outside, provided the menu has a drive entry or the account
    // may have one.
    ensureControls();
    // Only storage-service accounts off a private cloud have a drive source.
    if (mControls->mDestination->count() < 2 && !(User::sharedUser()->isZarnUser() && !HCUtility::isPrivateCloud()))
        return;
    // The drive is applied as the drive choice: applying the pop-up's second
    // item while the online choice stands would browse the account.
    if (mDriveChoiceImage != kSelected) {
        changeRestoreSet(1);
        return;
    }
    {
        // The second entry is the drive. Selecting it is silent, and the explicit call below does
        // the browsing.
        const QSignalBlocker quiet(mControls->mDestination);
        if (mControls->mDestination->count() > 1)
            mControls->mDestination->setCurrentIndex(1);
    }
    clickedDestMenu();
}

// Puts the controls back to the online account without listing it and without forgetting the
// chosen device.
void RemoteViewController::resetOnlieRestoreUI()
{
    ensureControls();
    mRestoreType = 0;
    setPopupTitle(mControls->mDestination, onlineTitle());
    applySourceChoice(0);
}

// Runs for both sources: it refreshes the list of mounted drives, then reads the device index and
// browses. With no usable drive name the drive menu and file 7 stay as they are, and browsing
// still follows.
void RemoteViewController::selectLocalRestoreDestination()
{
    ensureControls();
    Session *session = this->session();
    // Each name becomes "<mount root>/<name>", file 7 and a set-file key:
    // only one plain path component is a drive.
    QStringList names;
    if (session) {
        for (const QVariantMap &row : session->state().volumesDetails()) {
            const QString name = row.value(QStringLiteral("path")).toString();
            // A name that occurs twice is listed once.
            if (name == QLatin1String(".DS_Store") || names.contains(name))
                continue;
            if (!TextFormat::isPlainPathComponent(name)) {
                HCLogger::logAppInterfaceTrace(QStringLiteral("Restore drive list: a name that is not a folder name was left out"));
                continue;
            }
            names << name;
        }
    }
    if (!names.isEmpty()) {
        QComboBox *drives = mControls->selectLocalRestoreDevicePopup;
        const QSignalBlocker quiet(drives);
        drives->clear();
        drives->addItems(names);
        AccountFiles &files = AccountFiles::of(session);
        const QString file7 = files.pathOf(ApplicationFile::LocalRestoreDestinationDrivePath);
        // The drive last restored from is preferred; before one has been recorded, the backup
        // destination is used instead.
        const QString preferred = driveNameFromFile(QFileInfo::exists(file7) ? ApplicationFile::LocalRestoreDestinationDrivePath
                                                                            : ApplicationFile::DestinationDrivePath);
        // A preferred drive that is not mounted gives -1, which max turns into 0, the first drive
        // in the list.
        drives->setCurrentIndex(std::max(0, int(names.indexOf(preferred))));
        const QString path = platform::MountRoot::volumePath(getLocalRestoreSourceVolume());
        files.writeText(file7, path);
        bool changed = false;
        OVSupportFileManager::ovFileManager()->setLocalRestoreDestinationDriveIsChanged(path, &changed);
    }
    setTableColumnHeader();
    // Must come before clickedDestMenu, which fills the device menu from the list read here.
    getNickName();
    clickedDestMenu();
}

// Switches to another drive: the old drive's checked items are dropped, the new drive is recorded,
// and its devices are read before it is browsed.
void RemoteViewController::clickedLocalRestoreDestMenu()
{
    ensureControls();
    AccountFiles &files = AccountFiles::of(session());
    const QString file7 = files.pathOf(ApplicationFile::LocalRestoreDestinationDrivePath);
    if (reindexRefused()) {
        // Nothing has been written yet, so both menus can be put back to the source still in use,
        // the drive's name coming from file 7.
        selectTitle(mControls->mDestination, mSelectedMenuTitle);
        selectTitle(mControls->selectLocalRestoreDevicePopup, driveNameFromFile(ApplicationFile::LocalRestoreDestinationDrivePath));
        return;
    }
    // The previous drive's checked items go; other drives' stay.
    if (QFileInfo::exists(file7)) {
        // Must happen before file 7 is overwritten, as that file still names the previous drive.
        // The set file is a map keyed by drive name: with entries for A and B, leaving A removes
        // A's and keeps B's. It is rewritten only if something was removed.
        const QString setFile = files.pathOf(ApplicationFile::LocalRestoresetPath);
        std::optional<QVariantMap> volumes = files.readList(setFile);
        if (volumes && volumes->remove(driveNameFromFile(ApplicationFile::LocalRestoreDestinationDrivePath)) > 0)
            files.writeList(setFile, *volumes);
    }
    const QString volume = getLocalRestoreSourceVolume();
    const QString path = platform::MountRoot::volumePath(volume);
    files.writeText(file7, path);
    // The new title makes clickedDestMenu see a changed source; with the old one, an account that
    // is not deduplicated would return there without listing.
    setPopupTitle(mControls->mDestination, localDeviceTitle(volume));
    bool changed = false;
    OVSupportFileManager::ovFileManager()->setLocalRestoreDestinationDriveIsChanged(path, &changed);
    getNickName();
    clickedDestMenu();
}

// The last step of every source change. It settles whether the selected source can be used,
// refuses or returns early where it cannot or need not act, and otherwise switches the view's
// mode, lists the source and brings the buttons, columns and menus in step.
void RemoteViewController::clickedDestMenu()
{
    ensureControls();
    Session *session = this->session();
    const bool dedup = HCUtility::isDedupServer();
    const QString title = mDestinationTitle();
    // The pop-up's drive, mounted, while the account is the source: the
    // drive is applied as the drive choice, whose list of drives follows
    // what is mounted now (the list is empty until that choice is made).
    if (title != onlineTitle() && mDriveChoiceImage != kSelected && !dedup
        && !isRestoreSourceVolumeEjected(driveNameFromFile(ApplicationFile::DestinationDrivePath))) {
        // The call comes back to this method, but the drive is the stored choice by then, so this
        // branch is not taken a second time.
        changeRestoreSet(1);
        return;
    }
    if (title != onlineTitle()) {
        // A drive counts as present when its volume is mounted and the account is of the kind that
        // can restore from one.
        const bool present = !isRestoreSourceVolumeEjected(getLocalRestoreSourceVolume()) && User::sharedUser()->isZarnUser();
        if (!present) {
            // The menu goes back to the online title if the account is what the view still shows.
            // When a drive was being browsed, its title stays.
            if (!mIsLocalDiskRestoreFlag)
                selectTitle(mControls->mDestination, onlineTitle());
            if (session)
                session->askUserWithTitle(HCLocalizedString(QStringLiteral("Unable to proceed as destination volume ejected.")),
                                          HCLocalizedString(QStringLiteral("ApplicationFullName")),
                                          {HCLocalizedString(QStringLiteral("OK"))});
            // A deduplicated account switches to the drive all the same: its device menu is filled
            // and the list then shows that there is no data.
            if (dedup) {
                setMIsLocalDiskRestore(true);
                setNickNameMenu();
                mControls->snapShotForDedup->hide();
                refresh(QVariant());
                noData();
            }
            return;
        }
    }
    // The source is already shown, so there is nothing to do. Deduplicated accounts go on even
    // then.
    if (mSelectedMenuTitle == title && !dedup)
        return;
    if (reindexRefused()) {
        selectTitle(mControls->mDestination, mSelectedMenuTitle);
        return;
    }
    if (isRestoreRunning())
        toggleProgressView(true);
    // The stored choice decides the branch, not the title. In both branches the mode is set before
    // refresh, so the listing is made for the new source.
    if (mDriveChoiceImage == kSelected) {
        setMIsLocalDiskRestore(true);
        if (dedup) {
            setNickNameMenu();
            mControls->snapShotForDedup->hide();
        }
        mControls->mDestination->setEnabled(false);
        setRestoreSetLocalRemote(true);
        refresh(QVariant());
        if (mRestoresetViewController)
            mRestoresetViewController->updateRestoreSet();
        emit searchPlaceholderRequested(HCLocalizedString(QStringLiteral("Search your local disk")), 1);
    } else {
        setMIsLocalDiskRestore(false);
        // In snapshot mode the snapshot controls have replaced the device menu and the snapshot
        // button, so neither is brought back.
        if (dedup && !mIsSnapShotForDedup) {
            mControls->snapShotForDedup->show();
            setNickNameMenu();
            mControls->mNickName->setEnabled(false);
        }
        mControls->mDestination->setEnabled(false);
        emit searchPlaceholderRequested(HCLocalizedString(QStringLiteral("Search your account")), -1);
        setRestoreSetLocalRemote(false);
        refresh(QVariant());
        if (mRestoresetViewController)
            mRestoresetViewController->updateRestoreSet();
    }
    shouldHideButtons(mIsLocalDiskRestoreFlag);
    // Recorded once the switch has gone through, so a refused or failed attempt does not count as
    // the source already shown.
    mSelectedMenuTitle = mDestinationTitle();
    removeVersionView();
    setTableColumnHeader();
    setMenuForRemoteView();
}

// Rebuilds the destination menu: the online account first, then one drive entry if the account may
// use a drive. The selection is restored from the remembered title without browsing.
void RemoteViewController::addDestinationsToPopupButton()
{
    ensureControls();
    const QString drive = driveNameFromFile(ApplicationFile::DestinationDrivePath);
    // isHidden tells whether the menu itself was hidden, whereas isVisible would also be false
    // while the whole tab is out of sight.
    const bool drivePopupShown = !mControls->selectLocalRestoreDevicePopup->isHidden();
    QStringList titles{onlineTitle()};
    QString local;
    if (User::sharedUser()->isZarnUser() && !HCUtility::isPrivateCloud()) {
        local = localDeviceTitle(drivePopupShown ? getLocalRestoreSourceVolume() : drive);
        titles << local;
    }
    QComboBox *popup = mControls->mDestination;
    {
        const QSignalBlocker quiet(popup);
        popup->clear();
        for (const QString &title : std::as_const(titles)) {
            if (title != QLatin1String(".DS_Store"))
                popup->addItem(title);
        }
    }
    // The drive entry is selected if a source other than the online account was remembered and the
    // entry exists; every other case falls back to online.
    if (!mSelectedMenuTitle.isEmpty() && mSelectedMenuTitle != onlineTitle() && !local.isEmpty())
        selectTitle(popup, local);
    else
        selectTitle(popup, onlineTitle());
    mSelectedMenuTitle = drivePopupShown ? getLocalRestoreSourceVolume() : popup->currentText();
    setTableColumnHeader();
}

// --- The devices of a deduplicated account

void RemoteViewController::getNickName()
{
    // Reads the devices that a drive holds into mLocalDiskDetailArray. Accounts without
    // deduplication have no device list, so nothing is read for them.
    if (!HCUtility::isDedupServer())
        return;
    ensureControls();
    const AccountFiles &files = AccountFiles::of(session());
    // While the drive menu is hidden the local backup's folder is used; once it is shown, the
    // restore source's folder takes over.
    const int folderFile = mControls->selectLocalRestoreDevicePopup->isHidden() ? ApplicationFile::LDBLocalFolder
                                                                                : ApplicationFile::LDBLocalRestoreFolder;
    const QString folder = TextFormat::standardizedPath(files.pathOf(folderFile));
    // The index lies beside the folder, not in it: for a folder "/a/b/c" the file is
    // "/a/b/dbpaths.xml".
    const QString index = QFileInfo(folder).path() + QStringLiteral("/dbpaths.xml");
    // Emptied before the index is looked for, so a drive without a readable one leaves no devices
    // from the previous drive.
    mLocalDiskDetailArray.clear();
    const std::optional<QString> text = QFileInfo::exists(index) ? files.readText(index) : std::nullopt;
    if (!text)
        return;
    for (const DeviceDBPathsWriter::Entry &entry : DeviceDBPathsWriter::keptEntries(*text, QString())) {
        // Entries without a name are skipped. Each pair has the identifier first and the nickname
        // second, the order in which setNickNameMenu and machineIdChanged read both lists.
        if (entry.named)
            mLocalDiskDetailArray.append(QVariant(QVariantList{entry.serverRoot, entry.nickname}));
    }
    mLocalSelectedIndex = 0;
}

// Fills the device menu for the current source, marks this computer's entry and chooses which
// device to browse. Snapshot mode keeps the device that was chosen before it, so the menu is left
// alone then.
void RemoteViewController::setNickNameMenu()
{
    if (!HCUtility::isDedupServer() || mIsSnapShotForDedup)
        return;
    ensureControls();
    QComboBox *popup = mControls->mNickName;
    popup->show();
    const bool drive = mIsLocalDiskRestoreFlag;
    const QVariantList list = drive ? mLocalDiskDetailArray : onlineDeviceList();
    // A reference, so the writes below go to the index of the source in use and the other source's
    // index is kept.
    int &remembered = drive ? mLocalSelectedIndex : mOnlineSelectedIndex;
    remembered = 0;
    bool haveRecord = false;
    const QVariantMap record = DeviceFiles().readDeviceInfo(&haveRecord);
    // A record that was read but is empty counts as none: no entry is then marked as this
    // computer, and the first device is chosen.
    haveRecord = haveRecord && !record.isEmpty();
    const QString recordId = record.value(QStringLiteral("device_id")).toString();
    const QString recordRoot = record.value(QStringLiteral("server_root")).toString();
    const bool fromLogin = deviceController()->isFromLogin;
    mMpcNameUpdateFromWeb.clear();
    const QString thisComputer = HCLocalizedString(QStringLiteral("%@ (This Computer)"));

    QStringList titles;
    int preferred = -1;
    int computer = -1;
    for (int i = 0; i < list.size(); ++i) {
        const QVariantList entry = list.at(i).toList();
        const QString id = entry.value(0).toString();
        const QString nickname = entry.value(1).toString();
        QString title = nickname;
        if (haveRecord) {
            // Right after a login this computer is preferred, matched by device id online and by
            // server root on a drive.
            if (fromLogin && ((!drive && recordId == id) || (drive && recordRoot == id))) {
                title = TextFormat::fill(thisComputer, {nickname});
                mMpcNameUpdateFromWeb = nickname;
                preferred = i;
            } else {
                // Otherwise the device already being browsed is preferred, and this computer is
                // noted as the second choice.
                if (mRestoreDeviceIdValue == id) {
                    if (recordId == id) {
                        title = TextFormat::fill(thisComputer, {nickname});
                        mMpcNameUpdateFromWeb = nickname;
                    }
                    preferred = i;
                }
                if (recordId == id) {
                    title = TextFormat::fill(thisComputer, {nickname});
                    mMpcNameUpdateFromWeb = nickname;
                    computer = i;
                } else if (drive && recordRoot == id) {
                    title = TextFormat::fill(thisComputer, {nickname});
                    computer = i;
                }
            }
        }
        titles << title;
    }

    Session *session = this->session();
    // When the name listed online for this computer differs from a non-empty name in the field,
    // the field is asked to take the listed one. A drive's index does not trigger this, as it may
    // hold an older name.
    if (!drive && !mMpcNameUpdateFromWeb.isEmpty() && session) {
        const QString field = session->state().mpcNameFieldText();
        if (!field.isEmpty() && field != mMpcNameUpdateFromWeb) {
            HCLogger::logAppInterfaceTrace(
                QStringLiteral("Current MPC name:%1 Updated MPC name:%2 \n").arg(field, mMpcNameUpdateFromWeb));
            emit updateMPCNameInTextFieldRequested(mMpcNameUpdateFromWeb);
            session->updateDetailsServer(QStringLiteral("Settings"));
        }
    }

    const QSignalBlocker quiet(popup);
    popup->clear();
    // With no devices the menu gets a single entry, and the device id and nickname are cleared so
    // that no earlier device remains in use. On a drive the entry is this computer's name without
    // its first character.
    if (list.isEmpty()) {
        popup->addItem(drive && session ? session->mpcName().mid(1) : QString());
        setMRestoreDeviceId(QString());
        setMRestoreNickName(QString());
        popup->setCurrentIndex(0);
        return;
    }
    // Suppose there are three devices, with this computer at index 2. If the device at 1 was being
    // browsed, 1 is chosen; if none matches, 2; and without a record of this computer, 0.
    const int chosen = preferred >= 0 ? preferred : (haveRecord && computer >= 0 ? computer : 0);
    const QVariantList entry = list.at(chosen).toList();
    setMRestoreDeviceId(entry.value(0).toString());
    setMRestoreNickName(entry.value(1).toString());
    popup->addItems(titles);
    popup->setCurrentIndex(chosen);
    // Kept so that machineIdChanged can tell a real change from choosing the same device again.
    remembered = chosen;
}

// Makes the chosen device the one to browse. An index outside the list changes no device, and the
// listing is refreshed all the same.
void RemoteViewController::machineIdChanged(int index)
{
    if (!HCUtility::isDedupServer())
        return;
    if (isVersionViewShown())
        removeVersionView();
    const bool drive = mIsLocalDiskRestoreFlag;
    const QVariantList list = drive ? mLocalDiskDetailArray : onlineDeviceList();
    int &remembered = drive ? mLocalSelectedIndex : mOnlineSelectedIndex;
    if (!list.isEmpty() && index >= 0 && index < list.size()) {
        const QVariantList entry = list.at(index).toList();
        setMRestoreDeviceId(entry.value(0).toString());
        setMRestoreNickName(entry.value(1).toString());
        // Compared before the index is updated. The checked items belong to the device being left,
        // so a different device starts with an empty restore set, while the same one keeps its
        // items.
        if (remembered != index)
            saveEmptyDataToDisk();
        remembered = index;
    }
    refresh(QVariant());
}

void RemoteViewController::writeInRootDeviceInfoForUser(const QString &user, const QVariant &info)
{
    deviceController()->writeInRootDeviceInfoForUser(user, info.toMap());
}

// --- The buttons that follow the source

void RemoteViewController::shouldHideButtons(bool hide)
{
    // In snapshot mode these two buttons are governed by setSnapshotControlsShown, and showing
    // them here would undo that.
    if (mIsSnapShotForDedup)
        return;
    mViewTrashButton()->setHidden(hide);
    mShareFileBUtton()->setHidden(hide);
}

// The layouts keep the buttons' order, Refresh, Share, Delete, then View
// Trash; a drive has no sharing and no trash.
void RemoteViewController::resetMenuItemsOfOnlineRestoreZarnAccount()
{
    // Shows all four, including those that the drive layout hid, so switching back from a drive
    // needs no other step.
    ensureControls();
    for (QPushButton *button : {mControls->mRefreshButton, mControls->mShareFileBUtton,
                                mControls->mDeleteFileFromServerButton, mControls->mViewTrashButton})
        button->show();
}

void RemoteViewController::resetMenuItemsOfLocalRestoreZarnAccount()
{
    ensureControls();
    mControls->mRefreshButton->show();
    mControls->mDeleteFileFromServerButton->show();
    mControls->mShareFileBUtton->hide();
    mControls->mViewTrashButton->hide();
}

void RemoteViewController::resetMenuItemsOfOnlineRestoreDedupAccount()
{
    resetMenuItemsOfOnlineRestoreZarnAccount();
}

void RemoteViewController::resetMenuItemsOfLocalRestoreDedupAccount()
{
    resetMenuItemsOfLocalRestoreZarnAccount();
}

void RemoteViewController::shouldDisableRestoreButton(bool enabled)
{
    // The argument is the state the button takes: true enables it and false disables it.
    mRestoreButton()->setEnabled(enabled);
}

// Returns the progress state and panel to idle, and tells the other parts of the interface that no
// restore is running.
void RemoteViewController::resetView()
{
    mProgressState.isInteractive = true;
    mProgressState.isRestoreRunning = false;
    mIsOnlineRestoreRunning = false;
    mProgressState.mOtherClient = false;
    toggleProgressView(true);
    emit setRestoreMiniProgressHiddenRequested(true);
    emit setBackupOrDeleteInProgressRequested(false);
    // With the account disconnected the button stays disabled even though nothing is running.
    mRestoreButton()->setEnabled(!isAccountDisconnected());
}

// --- Guides and help

void RemoteViewController::displayGuide(bool show)
{
    ensureControls();
    // The guide is shown once. A later request to show it takes the hiding path below, like a
    // request to hide it.
    if (show && !mRemoteGuideCalledOnce) {
        mControls->mImgViewRefreshGuide->hide();
        mControls->mImgView1->show();
        mControls->mImgView2->show();
        // The third image is for the online source of these accounts and stays hidden when a drive
        // is browsed.
        mControls->mImgView3->setVisible(User::sharedUser()->isZarnUser() && !mIsLocalDiskRestoreFlag);
        applyButtonLayout(false);
        mRemoteGuideCalledOnce = true;
        mGuideShown = true;
        if (Session *session = this->session())
            session->afterDelay(kGuideHideDelayMs, [self = QPointer<RemoteViewController>(this)] {
                if (self)
                    self->displayGuide(false);
            });
        return;
    }
    mGuideShown = false;
    mControls->mImgView1->hide();
    mControls->mImgView2->hide();
    mControls->mImgView3->hide();
}

void RemoteViewController::setRemoteGuideCalledOnce(bool shown)
{
    // Passing false lets displayGuide show the guide once more.
    mRemoteGuideCalledOnce = shown;
    HCLogger::logAppInterfaceTrace(QStringLiteral("mRemoteGuideCalledOnce==%1").arg(shown ? 1 : 0));
}

void RemoteViewController::displayRefreshGuide(bool show)
{
    ensureControls();
    // The Refresh button is hidden in snapshot mode, so a guide pointing at it is not shown then.
    mRefreshGuideShown = show && !mIsSnapShotForDedup;
    mControls->mImgViewRefreshGuide->setVisible(mRefreshGuideShown);
    if (!mRefreshGuideShown)
        return;
    if (Session *session = this->session())
        session->afterDelay(kGuideHideDelayMs, [self = QPointer<RemoteViewController>(this)] {
            if (self)
                self->displayRefreshGuide(false);
        });
}

void RemoteViewController::onlineHelp()
{
    QString host = HCLocalizedString(QStringLiteral("WebApplicationHostURL"));
    // The path added below starts with a slash, so trailing ones are removed to leave exactly one
    // between host and path.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    if (Session *session = this->session())
        session->openPage(QUrl(host + QStringLiteral("/help/Mac/restore.htm")));
}

// --- The guide offsets of the interface language

std::optional<int> RemoteViewController::guideOffsetForLanguage(const QString &language)
{
    // Horizontal shifts in pixels for the third guide image. A language that is not listed gives
    // nullopt, and the guides then keep their positions.
    static const QList<QPair<QString, int>> table = {
        {QStringLiteral("fr"), 70}, {QStringLiteral("de"), 40}, {QStringLiteral("en"), 135}, {QStringLiteral("es"), 30}};
    for (const auto &[code, offset] : table) {
        if (code == language)
            return offset;
    }
    return std::nullopt;
}

bool RemoteViewController::layoutGuidesForLanguageOnce(const QString &language)
{
    // One flag for the whole process, because the shift is relative and would add up: an image at
    // x 100 moves to 235 in English, and a second run would put it at 370. The flag is set before
    // the language is looked up, so a language without an entry also uses up the single run.
    static bool done = false;
    if (done)
        return false;
    done = true;
    const std::optional<int> offset = guideOffsetForLanguage(language);
    if (!offset || !mControls)
        return false;
    QLabel *guide = mControls->mImgView3;
    guide->move(guide->x() + *offset, guide->y());
    QLabel *hint = mControls->mImgViewRefreshGuide;
    // Places the hint's right edge 90 pixels to the right of the Refresh button's left edge. With
    // the button at 200 and a hint 120 wide, x is 170 and the right edge 290.
    hint->move(mControls->mRefreshButton->x() + 90 - hint->width(), hint->y());
    return true;
}

// --- "More ..."

void RemoteViewController::menuDidEndTracking()
{
    // Arms the version chooser: comboBoxSelectionDidChange acts on a choice only after this has
    // been set, and then clears it.
    if (!mIsTrackingDone)
        mIsTrackingDone = true;
}

// Asks for confirmation of an older version and starts its restore. Each way out puts the menu
// back to its placeholder, so it does not keep showing a version as chosen.
void RemoteViewController::comboBoxSelectionDidChange(int index)
{
    QComboBox *chooser = xtraRestoreOpt();
    const auto backToMore = [chooser] {
        const QSignalBlocker quiet(chooser);
        chooser->setCurrentIndex(-1);
    };
    if (index < 0 || !mIsTrackingDone) {
        backToMore();
        return;
    }
    // Cleared before the question is asked, so a second selection signal arriving meanwhile is
    // ignored until the menu has been tracked again.
    mIsTrackingDone = false;
    const QString name = olderVersionName(index + kFirstOlderVersion);
    Session *session = this->session();
    const QString yes = HCLocalizedString(QStringLiteral("Yes"));
    const qint64 answer =
        session ? session->askUserWithTitle(
                      TextFormat::fill(HCLocalizedString(QStringLiteral(
                                           "You have chosen '%@' version to restore. \n\n Would you like to continue?")),
                                       {name}),
                      HCLocalizedString(QStringLiteral("ApplicationFullName")),
                      {yes, HCLocalizedString(QStringLiteral("No"))})
                : 0;
    // Just an answer of 1 restores; without a session the answer is 0 and nothing happens. The
    // number passed on is one less than the rank shown, so index 0, named as the 4th most recent,
    // passes 3, and index 17, the 21st, passes 20.
    if (answer == 1)
        restoreFolderVersion(index + 3);
    backToMore();
}
