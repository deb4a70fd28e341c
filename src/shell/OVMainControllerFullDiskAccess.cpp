// Full disk access: the application's own access, the daemon's asked over
// the link and resent while the permission window is open, for at most one
// check period after sign-in.

#include "shell/OVMainController.h"

#include "backup/BackupViewController.h"
#include "backup/FullDiskAccessWindow.h"
#include "foundation/config/User.h"
#include "session/FullDiskAccessCheck.h"
#include "shell/OVMainWindow.h"
#include "shell/OVTabViewController.h"
#include "session/SessionValues.h"

#include <QDir>

namespace {

using SessionValues::keyPath;
using SessionValues::trace;

const long kFullDiskAccessTag = 100;

} // namespace

bool OVMainController::isOrvaneFullDiskAccess() const
{
    // A folder only a program with the access may list; a missing one
    // counts as no access too.
    const QDir probe(keyPath(QStringLiteral("FullDiskAccessProbeFolder")));
    return probe.exists() && probe.isReadable();
}

void OVMainController::shouldCheckFullDiskAccess()
{
    if (!mState.isFDAControlsSupported)
        return;
    if (!isOrvaneFullDiskAccess())
        presentFullDiskAccessWindow();
    else
        sendFullDiskAccess();
}

void OVMainController::sendFullDiskAccess()
{
    const QDateTime now = mClock ? mClock() : QDateTime::currentDateTimeUtc();
    if (mState.maxLimitForFDATimer.isValid()
        && mState.maxLimitForFDATimer.secsTo(now) > kFullDiskAccessPeriodSeconds) {
        mState.maxLimitForFDATimer = QDateTime();
        stopFullDiskTimer();
        return;
    }
    trace(QStringLiteral("Sent FullDiskAccess message Drive to Daemon"));
    sendDataTag({{QStringLiteral("type"), QStringLiteral("FullDiskAccess")},
                 {QStringLiteral("data"),
                  QVariantMap{{QStringLiteral("profileName"), mLoggedInprofileName},
                              {QStringLiteral("orvaneUserName"), User::sharedUser()->UserName()}}}},
                kFullDiskAccessTag);
}

void OVMainController::startFullDiskTimer(double seconds)
{
    stopFullDiskTimer();
    connect(&mFullDiskAccessTimer, &QTimer::timeout, this, &OVMainController::sendFullDiskAccess,
            Qt::UniqueConnection);
    mFullDiskAccessTimer.start(qMax(1, int(seconds * 1000 * mDelayScale)));
}

void OVMainController::stopFullDiskTimer()
{
    mFullDiskAccessTimer.stop();
    trace(QStringLiteral("---Stoped FullDiskAccess Timer---"));
}

bool OVMainController::isFullDiskTimerRunning() const
{
    return mFullDiskAccessTimer.isActive();
}

void OVMainController::checkDaemonFullDiskAccess(const QVariantList &message)
{
    const FullDiskAccessCheck check = FullDiskAccessCheck::read(message);
    trace(QStringLiteral("Daemon FullDiskAccess :: %1").arg(check.daemonHasAccess ? QStringLiteral("1") : QStringLiteral("0")));
    if (!check.daemonHasAccess) {
        presentFullDiskAccessWindow();
        return;
    }
    // The daemon has it; the window stays until the application has it too.
    if (!isOrvaneFullDiskAccess())
        return;
    mState.maxLimitForFDATimer = QDateTime();
    stopFullDiskTimer();
    closeFullDiskAccessWindow();
}

void OVMainController::showFDA()
{
    if (!isFullDiskAccessWindowVisible() && mBackupView)
        mBackupView->setForcefullyClosedFDAWindow(false);
    presentFullDiskAccessWindow();
    if (mMainWindow) {
        mMainWindow->raise();
        mMainWindow->activateWindow();
    }
}

void OVMainController::showFDAControls(bool show)
{
    if (mTabViewControllerPtr)
        mTabViewControllerPtr->showFDAControlsOnTabView(show);
}

// The permission window belongs to the backup view, which starts the
// resends when it opens it and stops them when it closes.
void OVMainController::presentFullDiskAccessWindow()
{
    if (neighbours.presentFullDiskAccessWindow)
        return neighbours.presentFullDiskAccessWindow();
    if (mBackupView)
        mBackupView->presentFullDiskAccessWindow();
}

void OVMainController::closeFullDiskAccessWindow()
{
    if (neighbours.closeFullDiskAccessWindow)
        return neighbours.closeFullDiskAccessWindow();
    if (mBackupView)
        mBackupView->closeFullDiskAccessWindow();
}

bool OVMainController::isFullDiskAccessWindowVisible() const
{
    if (neighbours.fullDiskAccessWindowVisible)
        return neighbours.fullDiskAccessWindowVisible();
    return mBackupView && mBackupView->fullDiskAccessWindow()->isVisible();
}
