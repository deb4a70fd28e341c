/*
 * Forwards the panel's buttons to its owner and keeps the pause and stop state, which the owner
 * can read or override.
 */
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
        // Titled first: an owner that cannot resume says so by titling it back.
        mReadsResume = false;
        mDelegateObject->resumeProcess(this);
    }
}

void ProgressViewController::stop()
{
    // Set before the owner is called, and even without one, so stopProcess() already finds
    // isStopped() true.
    mIsStopped = true;
    mReadsResume = false;
    if (mDelegateObject)
        mDelegateObject->stopProcess(this);
}
