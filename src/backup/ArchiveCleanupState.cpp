/*
 * Owns the cleanup's windows and the worker thread on which its lists are prepared. Windows are
 * created on first request and found again through QPointers. runOnQueue() posts work to an object
 * living on the worker thread, whose event loop runs the pieces in order, and then posts the
 * completion back to the main thread.
 */
#include "backup/ArchiveCleanupState.h"

#include "backup/ArchiveCleanupDeleteDelegate.h"
#include "backup/ArchiveCleanupWindow.h"
#include "backup/BackupViewController.h"
#include "backup/CleanupListWindow.h"
#include "backup/SelectiveCleanupWindow.h"

#include <QCoreApplication>

ArchiveCleanupState::ArchiveCleanupState(BackupViewController *view)
    : QObject(view), mView(view), mDeleteDelegate(std::make_unique<ArchiveCleanupDeleteDelegate>(view))
{
    mQueue.setObjectName(QStringLiteral("archiveCleanupQueue"));
    // Has no parent because a QObject with a parent cannot be moved to another thread.
    mQueueContext = new QObject;
    mQueueContext->moveToThread(&mQueue);
    connect(&mQueue, &QThread::finished, mQueueContext, &QObject::deleteLater);
    mQueue.start();
}

ArchiveCleanupState::~ArchiveCleanupState()
{
    // Must come before the wait below, which blocks until the work under way has returned.
    if (search)
        search->cancelled = true;
    mQueue.quit();
    mQueue.wait();
    delete mCleanupWindow;
    delete mSelectiveWindow;
    delete mListWindow;
}

template <typename Window>
Window *ArchiveCleanupState::windowOf(QPointer<Window> &window)
{
    // The QPointer also turns null when a window was destroyed elsewhere, so the next request
    // builds a new one.
    if (!window) {
        window = new Window;
        connect(window, &ArchiveCleanupToolWindow::windowWillClose, mView,
                [view = mView](ArchiveCleanupToolWindow *closing) { view->windowWillClose(closing); });
        mView->styleTabWindows();
    }
    return window;
}

ArchiveCleanupWindow *ArchiveCleanupState::cleanupWindow()
{
    return windowOf(mCleanupWindow);
}

SelectiveCleanupWindow *ArchiveCleanupState::selectiveWindow()
{
    return windowOf(mSelectiveWindow);
}

CleanupListWindow *ArchiveCleanupState::listWindow()
{
    return windowOf(mListWindow);
}

void ArchiveCleanupState::runOnQueue(std::function<void()> work, std::function<void()> done)
{
    // A plain int is enough as long as this is called on the main thread, where the count also
    // falls.
    ++mQueueBusy;
    QPointer<ArchiveCleanupState> self(this);
    QMetaObject::invokeMethod(mQueueContext, [self, work = std::move(work), done = std::move(done)] {
        work();
        // The state lives on the main thread: it is only looked at there.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, done] {
            if (!self)
                return;
            // Lowered before done runs, so done no longer sees its own work as busy.
            --self->mQueueBusy;
            done();
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}
