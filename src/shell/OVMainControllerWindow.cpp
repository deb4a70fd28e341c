// The main window's delegate: clicks that close floating windows and help,
// and the windows that follow the main window's moves and resizes.

#include "shell/OVMainController.h"

#include "account/LoginViewController.h"
#include "backup/DedupBackupContainerViewController.h"
#include "shell/OVTabViewController.h"
#include "sync/SyncViewController.h"

#include <QMouseEvent>
#include <QPushButton>

// Passes on what happens to the main window, its presses, moves and resizes, to the views that
// float over it or depend on its size. Each view is checked for null at the time of the call, so
// an event that comes while one is not set does nothing. The press handlers close what is open;
// the move and resize handlers put it back in place.
void OVMainController::hideDisconnectView()
{
    if (mState.isLoginCompleted && mLoginView)
        mLoginView->closeDisconnectWindow();
}

void OVMainController::hideVisualHelp(QMouseEvent *event)
{
    OVTabViewController *tabs = mTabViewControllerPtr;
    if (!tabs || !event)
        return;
    QPushButton *help = tabs->visualHelpButton();
    // Help counts as open only while its button is both visible and checked; otherwise the press
    // leaves it alone.
    if (!help->isVisible() || !help->isChecked())
        return;
    // A click on the help button itself toggles it as usual.
    const QPoint local = help->mapFromGlobal(event->globalPosition().toPoint());
    if (!help->rect().contains(local))
        tabs->hideVisualHelp();
}

void OVMainController::hideDisableSyncButton(QMouseEvent *)
{
    if (mSyncView)
        mSyncView->hideStatusButton();
}

void OVMainController::hideEnableAllScheduleJobsButton(QMouseEvent *)
{
    if (mTabViewControllerPtr)
        mTabViewControllerPtr->hideEnableAllScheduleJobsWindow();
}

void OVMainController::windowDidMove()
{
    if (mLoginView)
        mLoginView->changeAttachedWindowFrame();
}

void OVMainController::windowDidResize()
{
    if (mLoginView) {
        // Only a panel already on screen is laid out again, so a resize leaves a closed one alone.
        if (QWidget *window = mLoginView->loginWindow(); window && window->isVisible())
            mLoginView->displayFloatingWindow();
        if (QWidget *window = mLoginView->disconnectWindow(); window && window->isVisible())
            mLoginView->showDisconnectWindow();
    }
    if (mTabViewControllerPtr)
        mTabViewControllerPtr->holdAllDefaultFrames();
}

void OVMainController::windowDidEndLiveResize()
{
    if (mBackupContainer)
        mBackupContainer->setMainUI();
}
