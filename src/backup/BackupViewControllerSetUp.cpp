// The backup tab's set-up after sign-in: the location sentence and its
// refresh, the administrator's lock of the Change button, the saved set's
// path, the enabling of the controls and the job type.

#include "backup/BackupViewController.h"

#include "backupset/FileSystemController.h"
#include "backupset/NetworkSystemController.h"
#include "ui/ChangeButtonTitle.h"
#include "ui/BackupSetLockLook.h"
#include "backup/DedupBackupContainerViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "session/AccountFiles.h"
#include "session/Session.h"
#include "session/SessionState.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QFontMetrics>

namespace {

// The widest the computer's folder name is shown; wider names are cut in
// the middle.
constexpr int kLocationNameCap = 150;

const QString kLockedTip =
    QStringLiteral("This option has been locked by Administrator. Contact your Administrator to unlock it.");
const QString kUnlockedTip = QStringLiteral("Add / edit files for your backup");

} // namespace

// Prepares the tab for the account just signed in: the location row is filled, and the paths kept
// from earlier sessions and from the saved set are cleared. Until BackupSetSavedAtPath() is called
// with a path, backupSet() returns an empty list.
void BackupViewController::initializers()
{
    // The view must exist before the labels and buttons below are touched. backupInitialise() asks
    // for it again because it can be called on its own.
    ensureView();
    if (DedupBackupContainerViewController *container = dedupContainerView())
        container->setTypeChoiceHidden(!User::sharedUser()->isZarnUser());
    backupInitialise();
    mBackupSessionFilePath.clear();
    mBackupSessionErrorsFilePath.clear();
    clearArchiveCleanupSessionLog();
    mBackupSetFilePathValue.clear();
    attachTrees();
}

// --- The backup-location sentence ---

QString BackupViewController::computerFolderName() const
{
    // Drops the first character: "/Studio" becomes "Studio". An empty name stays empty, and so
    // does the result without a session.
    return session() ? session()->mpcName().mid(1) : QString();
}

// Shows the location row, fills it and starts the timer whose activity
// isBackupLocationRefreshRunning() reports. An Unlimited plan sees the button but cannot use it.
void BackupViewController::backupInitialise()
{
    ensureView();
    mLocationLabel1.show();
    mLocationLabel2.show();
    mBackupLocationButton.show();
    mBackupLocationButton.setEnabled(User::sharedUser()->mAccountPlanType() != QLatin1String("Unlimited"));
    mOpLabelField.show();
    setOpLabel(computerFolderName());
    mBackupLocationTimer.start();
    if (mProgressViewController)
        mProgressViewController->progressStatuViewHideShow();
}

// The text field is hidden in both cases: showing the row brings back the labels and the button,
// never the field.
void BackupViewController::setLocationRowHidden(bool hidden)
{
    mLocationLabel1.setHidden(hidden);
    mLocationLabel2.setHidden(hidden);
    mOpLabelField.setHidden(hidden);
    mBackupLocationButton.setHidden(hidden);
    mLocationTextField.hide();
}

// While disconnected, the name is emptied along with the label. That also keeps setOpLabel() from
// taking the next name as unchanged and returning early. With no session at all, the row gets an
// empty name instead of being hidden.
void BackupViewController::updateOpLabel()
{
    if (session() && session()->state().isDisconnected()) {
        mOpLabelName.clear();
        mOpLabelField.clear();
        setLocationRowHidden(true);
        mBackupLocationButton.setEnabled(false);
        return;
    }
    setOpLabel(computerFolderName());
}

void BackupViewController::setOpLabel(const QString &name)
{
    // Compares with the stored full name, since the label itself may hold a shortened one. The
    // label must also have text; an emptied label is filled again even when the name is the same.
    if (name == mOpLabelName && !mOpLabelField.text().isEmpty())
        return;
    mOpLabelName = name;
    mOpLabelField.setText(name);
    // The tooltip carries the full name, which stays readable when the label is cut.
    mOpLabelField.setToolTip(name);
    mLocationTextField.setText(name);
    mLocationLabel1.setText(HCLocalizedString(QStringLiteral("Application is configured to backup to '")));
    resizeBackupLocationTextFields(&mOpLabelField);
}

void BackupViewController::resizeBackupLocationTextFields(QLabel *field)
{
    if (!field)
        return;
    // For the location label the full name is measured, not the text on show. Otherwise a name
    // once cut would be measured in its cut form and could never grow back. Other labels have only
    // their own text to go by.
    const QString name = field == &mOpLabelField ? mOpLabelName : field->text();
    const QFontMetrics metrics(field->font());
    const int natural = metrics.horizontalAdvance(name);
    // A name 200 pixels wide is cut in the middle and the label fixed at 150. One of 90 pixels is
    // shown whole in a label of 92, the 2 extra pixels being slack.
    if (natural > kLocationNameCap) {
        field->setText(metrics.elidedText(name, Qt::ElideMiddle, kLocationNameCap));
        field->setFixedWidth(kLocationNameCap);
    } else {
        field->setText(name);
        field->setFixedWidth(natural + 2);
    }
}

bool BackupViewController::isBackupLocationRefreshRunning() const
{
    return mBackupLocationTimer.isActive();
}

void BackupViewController::editBackupLocation()
{
    // The folder name is changed in the settings; the row keeps its look and
    // its refresh.
    emit displaySettingViewRequested();
}

// --- The Change button and its lock ---

void BackupViewController::checkFoOnlineBackupsetLock()
{
    // Applies the administrator's lock to the online Change button: tooltip, enabled state, lock
    // image and look move together. An entry missing from the lock details reads as false and so
    // means unlocked.
    const QVariantMap locks = AccountFiles::of(session()).lockDetails();
    if (locks.value(QStringLiteral("Default BackupSet")).toBool()) {
        mChangeBackupSetButton.setToolTip(kLockedTip);
        mChangeBackupSetButton.setEnabled(false);
        setIsChangeButtonLocked(true);
        mOnlineLockImage.show();
        changeToLockButton(&mChangeBackupSetButton);
        setChangeBtnTitleAlignment(Qt::AlignCenter, &mChangeBackupSetButton);
        return;
    }
    // Must come before changeToUnlockButton(), which returns at once while the button still counts
    // as locked and would leave the locked look in place.
    setIsChangeButtonLocked(false);
    mChangeBackupSetButton.setEnabled(true);
    mOnlineLockImage.hide();
    changeToUnlockButton();
    mChangeBackupSetButton.setToolTip(kUnlockedTip);
    mChangeBackupSetButtonMappedDrive.setToolTip(kUnlockedTip);
    // Comes after the look has changed, because the alignment step writes the button's current
    // title again.
    setChangeBtnTitleAlignment(Qt::AlignCenter, &mChangeBackupSetButton);
}

void BackupViewController::changeToLockButton(SwatchButton *button)
{
    BackupSetLockLook::changeToLockButton(button);
}

void BackupViewController::changeToUnlockButton()
{
    // Guards against a caller that would give a locked button the unlocked look; the lock flag has
    // to be lowered first.
    if (isChangeButtonLocked())
        return;
    ChangeButtonTitle::changeToUnLockButton(&mChangeBackupSetButton);
}

void BackupViewController::setChangeBtnTitleAlignment(Qt::Alignment alignment, QPushButton *button)
{
    if (!button)
        return;
    // Any button takes the title of the online Change button.
    button->setText(mChangeBackupSetButton.text());
    ChangeButtonTitle::setChangeBtnTitleAlignment(alignment, button);
}

// --- The saved set and the controls ---

void BackupViewController::BackupSetSavedAtPath(const QString &path)
{
    OVSupportFileManager *files = OVSupportFileManager::ovFileManager();
    // The network-drive set is kept with the online set; the table reads
    // the file the online tree writes.
    const bool networkDriveSet = !path.isEmpty()
                                 && QFileInfo(path).absoluteFilePath()
                                        == QFileInfo(files->pathForApplicationFile(
                                                         ApplicationFile::networkDriveBackupSetPath))
                                               .absoluteFilePath();
    // Both paths were made absolute for the comparison, so a relative and an absolute spelling of
    // the same file match. The network drive file is replaced by the online set's file; any other
    // path, an empty one included, is kept as given.
    mBackupSetFilePathValue =
        networkDriveSet ? files->pathForApplicationFile(ApplicationFile::BackupsetPath) : path;
    if (mBackupsetViewController)
        mBackupsetViewController->readBackupSetFromFile();
}

// Returns an empty list when no path is set, the file does not exist or it cannot be read, so
// callers cannot tell these cases from an empty set.
QVariantList BackupViewController::backupSet() const
{
    if (mBackupSetFilePathValue.isEmpty() || !QFileInfo::exists(mBackupSetFilePathValue))
        return {};
    return AccountFiles::setContent(
               AccountFiles::of(session()).readSet(mBackupSetFilePathValue).value_or(QStringList()))
        .toList();
}

void BackupViewController::setControlsStatus(bool enabled)
{
    mLegacyBackupButton.setEnabled(enabled);
    // The casts give the two trees one common type, which the braced list needs. A tree that is
    // missing, or whose outline is not a widget, is skipped.
    for (BackupSetFileController *tree : {static_cast<BackupSetFileController *>(fileSystemController()),
                                          static_cast<BackupSetFileController *>(networkSystemController())}) {
        if (auto *outline = tree ? dynamic_cast<QWidget *>(tree->outlineView()) : nullptr)
            outline->setEnabled(enabled);
    }
    mArchiveCleanupButton.setEnabled(enabled);
    if (mBackupsetViewController)
        mBackupsetViewController->setControlsStatus(enabled);
    setDisableUI(enabled);
    // Enabling everything could undo the administrator's lock, so the lock check is requested
    // again as the last step. Disabling needs no such check.
    if (enabled)
        emit checkFoBackupsetLockRequested();
}

void BackupViewController::setProgressValueWithJobType(const QString &jobType)
{
    // Stored before the bandwidth call, so whatever that call reads of the job type is already the
    // new one. The call is made with the current value and key, as if the throttle had just been
    // changed.
    mJobType = jobType;
    bandwidthThrottleValueDidChangedForKey(getBandwidthThrottleVal(), getCurrentBandwidthThrottleValKey());
}

// --- The container ---

void BackupViewController::setDedupContainerView(DedupBackupContainerViewController *container)
{
    mDedupContainerView = container;
}

DedupBackupContainerViewController *BackupViewController::dedupContainerView() const
{
    return mDedupContainerView;
}

// Does nothing until setDedupContainerView() has been given a container, so resetViewPostBackup()
// may call it at any time.
void BackupViewController::setMainUI()
{
    if (mDedupContainerView)
        mDedupContainerView->setMainUI();
}

void BackupViewController::resetFrameForBackupTypeWithStatus(const QString &type, int status)
{
    if (mDedupContainerView)
        mDedupContainerView->resetFrameForBackupTypeWithStatus(type, status);
}

void BackupViewController::onlineHelp()
{
    QString host = HCLocalizedString(QStringLiteral("WebApplicationHostURL"));
    // Removes every trailing slash, so a host ending in two slashes is still joined to the path
    // with exactly one.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    openPage(QUrl(host + QStringLiteral("/help/Mac/backup")));
}
