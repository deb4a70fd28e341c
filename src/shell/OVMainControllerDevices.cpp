// The devices of a deduplicated account are the restore view's.

#include "shell/OVMainController.h"

#include "restore/RemoteViewController.h"

void OVMainController::checkForDevicesAndSHowAdoptWindowIsLoginTime(bool isLoginTime)
{
    if (mRemoteView)
        mRemoteView->checkForDevicesAndSHowAdoptWindowIsLoginTime(isLoginTime);
}
