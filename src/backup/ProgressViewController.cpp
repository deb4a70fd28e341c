#include "backup/ProgressViewController.h"

#include "backup/ProgressViewDelegateProtocol.h"

void ProgressViewController::toggle()
{
    if (!mDelegateObject)
        return;
    mDelegateObject->setIsCustomBtnTap(false);
    mDelegateObject->toggleProgressView(this, true);
}

void ProgressViewController::pause()
{
    if (!mDelegateObject)
        return;
    if (!mReadsResume) {
        mReadsResume = true;
        mDelegateObject->pauseProcess(this);
    } else {
        mDelegateObject->resumeProcess(this);
        mReadsResume = false;
    }
}

void ProgressViewController::stop()
{
    mIsStopped = true;
    mReadsResume = false;
    if (mDelegateObject)
        mDelegateObject->stopProcess(this);
}
