/*
 * Connects the scheduler line of the tab area with the scheduled jobs. A press there goes to
 * showSchedulerScreen, which may toggle the offer to enable all jobs or ask for scheduled
 * progress, and then opens the scheduler tab at the kind of job that the line names. The shown
 * texts serve as state: they are compared with localized strings, so whoever sets them has to use
 * the same keys. The flag, the catcher and the offer window change together in the show and hide
 * methods.
 */
#include "shell/OVTabViewController.h"

#include "backup/BackupViewController.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/AtomicFile.h"
#include "platform/DistributedNotificationCenter.h"
#include "restore/RemoteViewController.h"
#include "settings/OrvaneScheduleItem.h"
#include "settings/SchedulerController.h"
#include "ui/EventCatcherView.h"
#include "shell/OVMainController.h"
#include "session/AccountFiles.h"
#include "session/ScheduleArchive.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>

namespace {

// A lookup key, not the text on screen, so it is localized before each comparison.
const char *const kBackupStatusDisabled = "Backup status : Disabled";

} // namespace

std::optional<platform::ArchivedObject> OVTabViewController::GetScheduleItemForDateAndTime(const QString &time,
                                                                                          const QString &userName)
{
    // Static: asked where no session is at hand.
    const auto items =
        AccountFiles::unattached().readScheduleArchive(HCLocalizedString(QStringLiteral("SchedulerSettingsFile")));
    if (!items)
        return std::nullopt;
    // A name with ": " in it is taken as a complete owner key; otherwise the key is built from the
    // name and the current console user.
    const QString fullName = userName.contains(QLatin1String(": "))
                                 ? userName
                                 : ScheduleArchive::ownerKey(userName, HCUtility::currentConsoleUserName());
    for (const QVariant &entry : *items) {
        if (!ScheduleArchive::isJob(entry))
            continue;
        const platform::ArchivedObject item = entry.value<platform::ArchivedObject>();
        const QString owner = item.fields.value(QStringLiteral("username")).toString();
        // The owner may be stored in the full or the bare form. The time is compared as text, so
        // it has to be written as scheduleTimeString writes it. Of two jobs at the same time, the
        // first in the archive is returned.
        if ((owner == fullName || owner == userName) && OrvaneScheduleItem::fromArchived(item).scheduleTimeString() == time)
            return item;
    }
    return std::nullopt;
}

void OVTabViewController::showSchedulerScreen(QWidget *sender)
{
    ensureView();
    OVMainController *main = mainController();
    SchedulerController *scheduler = main ? main->schedulerController() : nullptr;
    if (scheduler)
        scheduler->setIsScheduleRestore(false);
    if (mobileOnlyOffered())
        return;
    // Without a sender this is no press, so the offer and the notification are skipped and just
    // the tab opens.
    if (sender) {
        if (mSchedulerLine->text() == HCLocalizedString(QString::fromLatin1(kBackupStatusDisabled))) {
            // A second press takes the offer away again. Either way the method goes on to open the
            // tab.
            if (mIsEnableScheduledJobsButtonVisible)
                hideEnableAllScheduleJobsWindow();
            else
                showEnableAllScheduledJobsWindow(sender);
        } else if (followsScheduledJob()) {
            postDistributedNotification(HCLocalizedString(QStringLiteral("ShowSchedulerProgress")));
        }
    }
    // Read before selectRow changes the selection, so it holds the tab that was in front until
    // now.
    mLastSelectedIndexValue = selectedRow();
    const auto item = GetScheduleItemForDateAndTime(mSchedulerLine->text(), User::sharedUser()->UserName());
    if (selectedRow() != 2) {
        selectRow(2);
        showItem(2);
    }
    // No matching job, or one without a readable type, gives 0 and so selects the first menu item.
    // A type outside 0 to 2 leaves the menu as it is.
    const int type = item ? item->fields.value(QStringLiteral("backupType")).toInt() : 0;
    if (scheduler && type >= 0 && type <= 2)
        scheduler->SelectOnlineMenuItem(type);
    // Set a second time because the row and the menu have changed since; the flag ends up false
    // whatever those steps did.
    if (scheduler)
        scheduler->setIsScheduleRestore(false);
}

// A scheduled job runs or is paused and no view follows one of its own.
bool OVTabViewController::followsScheduledJob()
{
    const QString heading = mSchedulerHeading->text();
    const bool scheduled = heading == HCLocalizedString(QStringLiteral("Scheduled backup is in progress..."))
                           || heading == HCLocalizedString(QStringLiteral("Scheduled restore is in progress..."))
                           || heading == HCLocalizedString(QStringLiteral("Backup status : Paused"));
    OVMainController *main = mainController();
    if (!scheduled || !main)
        return false;
    const BackupViewController *backup = main->mBackupViewController();
    const LocalBackupViewController *local = main->mLocalBackupViewController();
    const RemoteViewController *remote = main->mRemoteViewController();
    // A missing controller does not stand in the way, but a single existing one whose flag is
    // false makes the answer no.
    return (!backup || backup->mInteractiveOperation()) && (!local || local->mInteractiveOperation())
           && (!remote || remote->isInteractive());
}

// A failure is just logged, and the caller does not hear of it.
void OVTabViewController::postDistributedNotification(const QString &name)
{
    QString error;
    if (!platform::DistributedNotificationCenter::post(name, {}, {}, &error))
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
            QStringLiteral("Could not post the notification %1: %2").arg(name, error), true);
}

void OVTabViewController::enableAllScheduledJobs()
{
    // The monitor reads the file: whole, and readable by it.
    const QString path = HCLocalizedString(QStringLiteral("SchedulerStatusFilePath"));
    // Set beforehand because a path that is not absolute ends the condition before the write could
    // fill in an error.
    QString error = QStringLiteral("no absolute path configured");
    // A missing key gives the key back: never a file relative to wherever
    // the application was started.
    if (!QDir::isAbsolutePath(path)
        || !platform::AtomicFile::write(path, QByteArrayLiteral("1"), platform::FileAccess::Shared, &error))
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
            QStringLiteral("Could not write the scheduler status file %1: %2").arg(path, error), true);
    // The offer closes whether or not the write succeeded.
    hideEnableAllScheduleJobsWindow();
}

// Must not be called while an offer is open: the member would then point to the new window and the
// old one could no longer be hidden. showSchedulerScreen checks the flag for this reason.
void OVTabViewController::showEnableAllScheduledJobsWindow(QWidget *sender)
{
    mIsEnableScheduledJobsButtonVisible = true;
    mHideStatusButton->show();
    // Raised above its siblings, so that presses beside the offer reach the catcher first.
    mHideStatusButton->raise();
    auto *offer = new QFrame(view()->window(), Qt::Tool | Qt::FramelessWindowHint);
    offer->setObjectName(QStringLiteral("showEnableAllScheduledJobsWindow"));
    offer->setStyleSheet(QStringLiteral("QFrame#showEnableAllScheduledJobsWindow { background: white; "
                                        "border: 0.5px solid white; border-radius: 4px; }"));
    auto *line = new QHBoxLayout(offer);
    auto *button = new QPushButton(tr("Enable all scheduled jobs"), offer);
    button->setObjectName(QStringLiteral("showEnableAllScheduledJobsButton"));
    button->setFixedSize(180, 30);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    line->addWidget(button);
    connect(button, &QPushButton::clicked, this, &OVTabViewController::enableAllScheduledJobs);
    // Right of the point 110 across, level with the middle of the sender
    // and 30 lower, at a distance of 50.
    QWidget *window = view()->window();
    // mapTo needs the window to be an ancestor of the sender. A sender 20 high with its top at 400
    // has its middle at 410, which puts the offer at 160, 440 in the window; without a sender it
    // goes to 160, 30.
    const int senderMiddle = sender ? sender->mapTo(window, QPoint(0, sender->height() / 2)).y() : 0;
    offer->move(window->mapToGlobal(QPoint(110 + 50, senderMiddle + 30)));
    offer->show();
    offer->raise();
    mEnableAllOffer = offer;
}

// May be called at any time and repeatedly, since with no flag and no offer it returns at once.
void OVTabViewController::hideEnableAllScheduleJobsWindow()
{
    if (!mIsEnableScheduledJobsButtonVisible && !mEnableAllOffer)
        return;
    mIsEnableScheduledJobsButtonVisible = false;
    mHideStatusButton->hide();
    if (mEnableAllOffer) {
        mEnableAllOffer->hide();
        // The click that leads here can come from the button inside the offer, so the window must
        // outlive the signal and is deleted from the event loop.
        mEnableAllOffer->deleteLater();
        mEnableAllOffer = nullptr;
    }
}
