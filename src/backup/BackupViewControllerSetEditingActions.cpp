// The smaller actions of the backup tab around its set: the backup-type
// choice, the scheduler, settings and error report, and the exclusion and
// bandwidth windows.

#include "backup/BackupViewController.h"

#include "backup/CenteredWindow.h"
#include "backup/ViewHostWindow.h"
#include "backupset/ExcludeViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "session/AccountFiles.h"

#include <QLabel>
#include <QLineEdit>

// To be called once per object: these connections are not unique, so a second call would make
// every click run its action twice.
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
    // Only tag 1 switches to the local backup. Any other tag skips to the steps below, which run
    // for every tag.
    if (tag == 1) {
        emit selectLocalBackupStateCellRequested(1);
        emit showItemLocalBackupRequested();
        selectBackupStateCell(1);
        emit setMLocalizablePlaceHolderRequested(HCLocalizedString(QStringLiteral("Search your local disk")));
    }
    dismissSaveChanges();
    // The remembered destination is one volume's name, shown as it is.
    if (const std::optional<QString> destination =
            AccountFiles::of(session()).localBackupVolumeName(User::sharedUser()->UserName()))
        emit localBackupDestinationPathRequested(*destination);
    // Either kind of running backup sends the progress view through the same toggle that
    // resetViewPostBackup() uses, with the flag set to true.
    if (isLocalBackupRunning() || mBackupRunningFlag)
        toggleProgressView(mProgressViewController, true);
}

// --- Scheduler, settings, error report ---

void BackupViewController::displaySchedulerView()
{
    emit displaySchedulerViewRequested();
}

// The scheduler is requested before its back button. scheduleNow() opens the same view but asks
// for the button to be hidden, so each entry sets the button's state itself.
void BackupViewController::scheduleOnlineBackupNow()
{
    displaySchedulerView();
    showSchedulerBackButton();
}

void BackupViewController::scheduleNow()
{
    displaySchedulerView();
    emit hideBackButtonRequested();
}

void BackupViewController::backupSetting()
{
    emit displaySettingViewRequested();
}

void BackupViewController::sendErrorReport()
{
    emit sendErrorReportRequested();
}

// --- Exclusion and bandwidth windows ---

ViewHostWindow *BackupViewController::excludeWindow()
{
    // Created on first use and then kept, so every later opening works with the same window.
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
        // destroyed is emitted when this object's own members are already gone, so the lambda
        // holds the pointer itself and does not read mBandwidthWindow. The window as context
        // removes the connection if the window is deleted first, which prevents a second delete.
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

// The dedup check stands only here. showExcludeWindow() does not repeat it, so a direct caller
// gets the window on a dedup server too.
void BackupViewController::openExcludeSettings()
{
    if (HCUtility::isDedupServer())
        return;
    showExcludeWindow();
}

void BackupViewController::showExcludeWindow()
{
    ViewHostWindow *window = excludeWindow();
    // An open window is only brought to the front. Going on would load the exclusion set again
    // under the user and add another handler for the close.
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
        return;
    }
    ExcludeViewController *exclusions = mNeighbours.excludeViewController ? mNeighbours.excludeViewController() : nullptr;
    if (!exclusions)
        return;
    // The set is loaded before the view is placed in the window, so it opens with its contents in
    // place.
    exclusions->loadExcludeSet();
    exclusions->changePathView();
    window->setContentViewOf(exclusions);
    // Alone in this window the view saves with its own button; the
    // settings pane, which holds it otherwise, has its own Save.
    exclusions->ExcludeSaveSettings()->show();
    // The window is reused, so the handler must go after one close; otherwise each opening would
    // add one more. With the view as context, nothing is called on it once it has been destroyed.
    connect(window, &QDialog::finished, exclusions, [exclusions] { exclusions->ExcludeSaveSettings()->hide(); },
            Qt::SingleShotConnection);
    window->showModeless();
}

void BackupViewController::openBandwidthTrottle()
{
    if (HCUtility::isDedupServer())
        return;
    OVViewController *bandwidth = mNeighbours.bandwidthViewWithPreferences ? mNeighbours.bandwidthViewWithPreferences() : nullptr;
    if (!bandwidth)
        return;
    ViewHostWindow *window = bandwidthWindow();
    // Set at each opening, since the view comes from a neighbour while the window is kept between
    // openings.
    window->setContentViewOf(bandwidth);
    emit lockbandWidthRequested();
    // Placed before the modal session starts, so the window comes up in its position.
    CenteredWindow::place(window);
    window->runModalSession();
}
