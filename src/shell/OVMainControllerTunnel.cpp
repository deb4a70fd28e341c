// The TLS tunnel of legacy accounts and the checksums of the stored key files.

#include "shell/OVMainController.h"

#include "foundation/config/User.h"
#include "foundation/system/HCUtilityCrypto.h"
#include "foundation/system/HCUtilityTunnel.h"

#include <QThreadPool>

void OVMainController::launchStunnel()
{
    // The sign-in hand-over and the post-login sequence both ask for it: one
    // worker runs the launches one after the other, and each launch stops
    // the tunnel before it, so the last one stays.
    if (!mStunnelQueue) {
        mStunnelQueue = new QThreadPool(this);
        mStunnelQueue->setMaxThreadCount(1);
    }
    User *user = User::sharedUser();
    mStunnelQueue->start([user] { HCUtility::launchStunnel(user); });
}

void OVMainController::waitForStunnelLaunch()
{
    if (mStunnelQueue)
        mStunnelQueue->waitForDone();
}

void OVMainController::createCheckSums()
{
    HCUtility::createCheckSums(User::sharedUser()->UserName());
}
