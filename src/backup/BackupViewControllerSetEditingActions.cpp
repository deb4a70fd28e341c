// The smaller actions of the backup tab around its set: the backup-type
// choice, the scheduler, settings and error report, and the exclusion and
// bandwidth windows.

#include "backup/BackupViewController.h"

#include "account/LoginViewController.h"
#include "backup/CenteredWindow.h"
#include "backup/ViewHostWindow.h"
#include "backupset/ExcludeViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/PropertyList.h"
#include "settings/NetworkViewController.h"
#include "settings/SchedulerController.h"
#include "shell/OVMainController.h"
#include "shell/OVTabViewController.h"
#include "shell/TabLayout.h"

#include <QLabel>
#include <QLineEdit>

namespace {

// The local backup destination remembered for the account, if any.
QString rememberedLocalDestination()
{
    const QString states =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::MultiplePCStateFilePath);
    const QString path = platform::PropertyList::readDictionary(states)
                             .value(User::sharedUser()->UserName())
                             .toMap()
                             .value(QStringLiteral("LocalBackupPath"))
                             .toString();
    return path.isEmpty() ? QString() : TextFormat::standardizedPath(path);
}

} // namespace

void BackupViewController::connectSetEditingButtons()
{
    connect(&mChangeBackupSetButton, &QPushButton::clicked, this, [this] { changeBackupset(); });
    connect(&mChangeBackupSetButtonMappedDrive, &QPushButton::clicked, this, [this] { changeBackupSetMappedDrive(); });
    connect(&mStartMappedDriveBackupNow, &QPushButton::clicked, this, [this] { backupMappedDriveNow(); });
    connect(&mScheduleBackupMappedDriveBtn, &QPushButton::clicked, this, [this] { scheduleMappedDriveOnlineBackup(); });
    connect(&mSchBtn, &QPushButton::clicked, this, [this] { scheduleOnlineBackupNow(); });
    connect(&mSchedulerButton, &QPushButton::clicked, this, [this] { scheduleNow(); });
    connect(&mBackupSettingsButton, &QPushButton::clicked, this, [this] { backupSetting(); });
    connect(&mSendReportButton, &QPushButton::clicked, this, [this] { sendErrorReport(); });
    connect(&mViewExcludeButton, &QPushButton::clicked, this, [this] { openExcludeSettings(); });
    connect(&mBandwidthThrottleButton, &QPushButton::clicked, this, [this] { openBandwidthTrottle(); });
}

// --- Backup type ---

void BackupViewController::changeBackupType(int tag)
{
    OVMainController *main = mainController();
    OVTabViewController *tabs = main ? main->tabViewController() : nullptr;
    LocalBackupViewController *local = main ? main->mLocalBackupViewController() : nullptr;
    if (tag == 1) {
        if (local)
            local->selectLocalBackupStateCell(1);
        if (tabs) {
            const TabLayout::Kind kind =
                TabLayout::kindFor(User::sharedUser()->isZarnUser(), HCUtility::isPrivateCloud());
            tabs->showItem(TabLayout::localBackupItem(kind));
        }
        selectBackupStateCell(1);
        if (tabs) {
            const QString placeholder = HCLocalizedString(QStringLiteral("Search your local disk"));
            tabs->setMLocalizablePlaceHolder(placeholder);
            tabs->mSearchField()->setPlaceholderText(placeholder);
        }
    }
    dismissSaveChanges();
    const QString destination = rememberedLocalDestination();
    if (local && !destination.isEmpty()) {
        if (auto *label = qobject_cast<QLabel *>(local->localBackupDestinationPath()))
            label->setText(destination);
        else if (auto *field = qobject_cast<QLineEdit *>(local->localBackupDestinationPath()))
            field->setText(destination);
    }
    if (isLocalBackupRunning() || mBackupRunningFlag)
        toggleProgressView(mProgressViewController, true);
}

// --- Scheduler, settings, error report ---

void BackupViewController::displaySchedulerView()
{
    OVMainController *main = mainController();
    if (main && main->tabViewController())
        main->tabViewController()->displaySchedulerView();
}

void BackupViewController::scheduleOnlineBackupNow()
{
    displaySchedulerView();
    showSchedulerBackButton();
}

void BackupViewController::scheduleNow()
{
    displaySchedulerView();
    OVMainController *main = mainController();
    if (main && main->schedulerController())
        main->schedulerController()->hideBackButton();
}

void BackupViewController::backupSetting()
{
    OVMainController *main = mainController();
    if (main && main->tabViewController())
        main->tabViewController()->displaySettingView();
}

void BackupViewController::sendErrorReport()
{
    OVMainController *main = mainController();
    if (main && main->mLoginViewController())
        main->mLoginViewController()->sendErrorReport();
}

// --- Exclusion and bandwidth windows ---

ViewHostWindow *BackupViewController::excludeWindow()
{
    if (!mExcludeWindow) {
        mExcludeWindow = new ViewHostWindow(QStringLiteral("excludeWindow"), HCLocalizedString(QStringLiteral("Exclusions")));
        // The window is no child of this object: it goes with it.
        connect(this, &QObject::destroyed, mExcludeWindow, [window = mExcludeWindow] { delete window; });
        mColors.addBackgroundWindow(mExcludeWindow);
    }
    return mExcludeWindow;
}

ViewHostWindow *BackupViewController::bandwidthWindow()
{
    if (!mBandwidthWindow) {
        mBandwidthWindow =
            new ViewHostWindow(QStringLiteral("bandwidthWindow"), HCLocalizedString(QStringLiteral("Bandwidth")));
        connect(this, &QObject::destroyed, mBandwidthWindow, [window = mBandwidthWindow] { delete window; });
        // The session ends with the window; the online set table reads its
        // file again, as after the set window.
        connect(mBandwidthWindow, &QDialog::finished, this, [this] {
            if (mBackupsetViewController) {
                mBackupsetViewController->readBackupSetFromFile();
                mBackupsetViewController->reloadData();
            }
        });
        mColors.addBackgroundWindow(mBandwidthWindow);
    }
    return mBandwidthWindow;
}

void BackupViewController::openExcludeSettings()
{
    if (HCUtility::isDedupServer())
        return;
    ViewHostWindow *window = excludeWindow();
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
        return;
    }
    OVMainController *main = mainController();
    ExcludeViewController *exclusions = main ? main->mExcludeViewController() : nullptr;
    if (!exclusions)
        return;
    exclusions->loadExcludeSet();
    exclusions->changePathView();
    window->setContentViewOf(exclusions);
    window->showModeless();
}

void BackupViewController::openBandwidthTrottle()
{
    if (HCUtility::isDedupServer())
        return;
    OVMainController *main = mainController();
    NetworkViewController *bandwidth = main ? main->mNetworkViewController() : nullptr;
    if (!bandwidth)
        return;
    ViewHostWindow *window = bandwidthWindow();
    bandwidth->loadPrefrences();
    window->setContentViewOf(bandwidth);
    bandwidth->lockbandWidth();
    CenteredWindow::place(window);
    window->runModalSession();
}
