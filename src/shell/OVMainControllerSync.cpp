// The Cloud Drive: the sync sign-in the session starts, and the account side
// each Cloud Drive view is handed.

#include "shell/OVMainController.h"

#include "account/LoginViewController.h"
#include "sync/SyncAccount.h"
#include "sync/SyncViewController.h"

SyncAccount &OVMainController::syncAccount()
{
    if (!mSyncAccount) {
        mSyncAccount = new SyncAccount(this, this);
        mSyncAccount->displaySyncView = [this] { displaySyncView(); };
        mSyncAccount->injectFinderPluginAfterDelay = [this] { InjectFinderPluginAfterDelay(); };
        mSyncAccount->lastLoggedInUser = [this] { return mLoginView ? mLoginView->mLastLoggedInUser() : QString(); };
        mSyncAccount->setPane(mSyncView);
    }
    return *mSyncAccount;
}

void OVMainController::performSyncLogin()
{
    SyncAccount &account = syncAccount();
    // The account sign-in's mark passes to the sync sign-in, which clears it
    // when its replies have been handled.
    if (mIsFromLogin) {
        account.setIsFromLogin(true);
        mIsFromLogin = false;
    }
    account.performSyncLogin();
}

bool OVMainController::isFromLogin() const
{
    return mIsFromLogin || (mSyncAccount && mSyncAccount->isFromLogin());
}

void OVMainController::wireView(SyncViewController *sync)
{
    sync->setSyncAccount(&syncAccount());
    syncAccount().setPane(sync);
    connect(sync, &SyncViewController::upgradeRequested, this, [this] { upgrade(); });
}
