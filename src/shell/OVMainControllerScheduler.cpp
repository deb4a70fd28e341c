// The scheduler's requests of the tab list and of the views that run the
// jobs it stops, and its answers to the views' questions on running
// scheduled jobs: only the main controller knows both ends.

#include "shell/OVMainController.h"

#include "foundation/config/HCLocalizedString.h"

#include "backup/BackupViewController.h"
#include "localbackup/LocalBackupViewController.h"
#include "restore/RemoteViewController.h"
#include "settings/SchedulerController.h"
#include "shell/OVTabViewController.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>

// Connects each request to a lambda that finds its target when the signal arrives, so views may be
// created or replaced later, and a request whose target is missing is dropped. Call it once for
// each scheduler: Qt does not recognise repeated lambda connections, and a second call would make
// each request act twice.
void wireScheduler(OVMainController *main, SchedulerController *scheduler)
{
    using S = SchedulerController;
    // The signal connections end with the main controller, which is their context object, but the
    // queries stored in the session at the end have no such tie. The guarded pointer makes them
    // answer false or 0 once the controller is gone.
    const QPointer<OVMainController> guarded(main);
    const auto tabs = [guarded]() -> OVTabViewController * { return guarded ? guarded->tabViewController() : nullptr; };
    const auto backup = [guarded] { return guarded ? guarded->mBackupViewController() : nullptr; };
    const auto local = [guarded] { return guarded ? guarded->mLocalBackupViewController() : nullptr; };
    const auto remote = [guarded] { return guarded ? guarded->mRemoteViewController() : nullptr; };
    // The scheduler in place when asked: a test may hand over another.
    const auto current = [guarded] { return guarded ? guarded->schedulerController() : nullptr; };
    QObject::connect(scheduler, &S::setNextScheduleStringRequested, main, [tabs](const QString &text) {
        if (tabs())
            tabs()->setNextScheduleString(text);
    });
    QObject::connect(scheduler, &S::setSchedulerMiniHeadingStringRequested, main,
            [tabs](const QString &heading, bool hasItem, const QString &owner) {
                if (tabs())
                    tabs()->setSchedulerMiniHeadingString(heading, hasItem, owner);
            });
    QObject::connect(scheduler, &S::displayTabHeaderButtonsRequested, main, [tabs](bool shown) {
        if (tabs())
            tabs()->displayTabHeaderButtons(shown);
    });
    QObject::connect(scheduler, &S::backupLocationButtonEnabledRequested, main, [backup](bool enabled) {
        if (backup())
            backup()->backupLocationButton()->setEnabled(enabled);
    });
    QObject::connect(scheduler, &S::volumesPopUpButtonEnabledRequested, main, [local](bool enabled) {
        if (local())
            local()->setVolumesPopUpEnabled(enabled);
    });
    // The view that owns the job's kind: network-drive jobs are the online
    // backup view's too.
    QObject::connect(scheduler, &S::stopProcessRequested, main, [backup, local, remote](int backupType) {
        // Types 0 and 2 go to the online backup view and 1 to the local one. Any other number, 3
        // for example, is taken as a restore, so a new kind of job needs its own branch before the
        // last.
        if (backupType == 0 || backupType == 2) {
            if (backup())
                backup()->stopProcess(nullptr);
        } else if (backupType == 1) {
            // The progress stays until the daemon reports the stop.
            if (local())
                local()->stopProcess();
        } else if (remote()) {
            remote()->stopProcess();
        }
    });
    // Must sort the types exactly as the stop request above does, or the two kinds of stop for one
    // job would reach different views.
    QObject::connect(scheduler, &S::sendScheduleStopForUserRequested, main,
                     [backup, local, remote](int backupType, const QString &userName) {
                         if (backupType == 0 || backupType == 2) {
                             if (backup())
                                 backup()->sendScheduleStopForUser(userName);
                         } else if (backupType == 1) {
                             if (local())
                                 local()->sendScheduleStopForUser(userName);
                         } else if (remote()) {
                             remote()->sendScheduleStopForUser(userName);
                         }
                     });
    QObject::connect(scheduler, &S::launchMonitorRequested, main, [guarded] {
        if (guarded)
            guarded->launchMonitor();
    });
    // --- The schedule editor's requests of the tab list and the main window.
    QObject::connect(scheduler, &S::showSchedulerScreenRequested, main, [tabs] {
        if (tabs())
            tabs()->showSchedulerScreen(nullptr);
    });
    QObject::connect(scheduler, &S::saveChangesBoxHiddenRequested, main, [tabs](bool hidden) {
        if (tabs())
            tabs()->setSaveChangesBoxHidden(hidden);
    });
    QObject::connect(scheduler, &S::displayBackupViewRequested, main, [guarded] {
        if (guarded)
            guarded->displayBackupView();
    });
    QObject::connect(scheduler, &S::upgradeRequested, main, [guarded] {
        if (guarded)
            guarded->upgrade();
    });
    // The English text serves as the lookup key. It is translated once, and the same result goes
    // to the search field and to the tab controller's stored copy, so the two agree.
    QObject::connect(scheduler, &S::searchPlaceholderRequested, main, [tabs](const QString &english) {
        if (!tabs())
            return;
        const QString text = HCLocalizedString(english);
        tabs()->mSearchField()->setPlaceholderText(text);
        tabs()->setMLocalizablePlaceHolder(text);
    });
    // --- end of the schedule editor

    SessionState &session = main->state();
    // The queries let code that knows only the session ask about running jobs. Each one looks up
    // its scheduler or views when it is asked, so the answer is as fresh as theirs.
    session.setScheduledBackupRunningQuery([current] { return current() && current()->isScheduleBackupInProgress(); });
    // Without a scheduler the answer is 0, which is also the number of an online backup job, so 0
    // alone does not show that such a job is running.
    session.setRunningScheduleBackupTypeQuery([current] { return current() ? current()->runningScheduleBackupType() : 0; });
    session.setScheduleBackupInProgressForAccountQuery([current](const QString &account) {
        return current() && current()->isScheduleBackupInProgressForUser(account);
    });
    // Both conditions must hold in the same view. An online backup started by hand beside a
    // scheduled local one gives true through the second half, while two backups started by hand
    // give false.
    session.setNonInteractiveBackupRunningQuery([backup, local] {
        return (backup() && backup()->mBackupRunning() && !backup()->mInteractiveOperation())
               || (local() && local()->mBackupRunning() && !local()->mInteractiveOperation());
    });
    // Applies the same rule to restores, with a missing restore view counting as none running.
    session.setNonInteractiveRestoreRunningQuery(
        [remote] { return remote() && remote()->isRestoreRunning() && !remote()->isInteractive(); });
}
