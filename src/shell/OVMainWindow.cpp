/*
 * Passes the main window's events to its delegate and signals, and remembers its frame. Left and
 * right presses are caught by a filter on the QWindow, ahead of the widgets, and a close asks the
 * delegate first. Moves and resizes of the visible window restart one 400 ms timer, whose timeout
 * saves the frame and ends a live resize.
 */
#include "shell/OVMainWindow.h"

#include "shell/OVMainWindowDelegate.h"

#include "foundation/rules/MainWindowFrame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <utility>

OVMainWindow::OVMainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    resize(kDefaultWidth, kDefaultHeight);
    setMinimumSize(820, 560);
    mSaveTimer.setSingleShot(true);
    mSaveTimer.setInterval(400);
    connect(&mSaveTimer, &QTimer::timeout, this, &OVMainWindow::saveFrame);
    connect(&mSaveTimer, &QTimer::timeout, this, [this] {
        // The exchange clears the flag as it reads it, so a timeout that follows moves alone emits
        // nothing.
        if (std::exchange(mLiveResize, false))
            emit windowDidEndLiveResize();
    });
    setMouseTracking(true);
}

bool OVMainWindow::event(QEvent *event)
{
    // The QWindow comes with the native window and can be replaced, so the filter is looked at
    // again on both events.
    if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)
        filterWindowEvents();
    // Without a title the desktop's frame shows the application's name: a
    // screen reader names the window the same, not with nothing.
    if (event->type() == QEvent::WindowTitleChange)
        setAccessibleName(windowTitle().isEmpty() ? QGuiApplication::applicationDisplayName() : QString());
    return QMainWindow::event(event);
}

void OVMainWindow::filterWindowEvents()
{
    QWindow *window = windowHandle();
    if (!window || window == mFilteredWindow)
        return;
    if (mFilteredWindow)
        mFilteredWindow->removeEventFilter(this);
    mFilteredWindow = window;
    window->installEventFilter(this);
}

bool OVMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mFilteredWindow && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::RightButton)
            mouseDownInWindow(mouse);
    }
    // Never swallowed: the press goes on to its widget.
    return QMainWindow::eventFilter(watched, event);
}

void OVMainWindow::mouseDownInWindow(QMouseEvent *event)
{
    if (!mDelegate)
        return;
    mDelegate->hideDisconnectView();
    mDelegate->hideVisualHelp(event);
    mDelegate->hideDisableSyncButton(event);
    mDelegate->hideEnableAllScheduleJobsButton(event);
}

void OVMainWindow::closeEvent(QCloseEvent *event)
{
    if (mDelegate && !mDelegate->windowShouldClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void OVMainWindow::setDelegate(OVMainWindowDelegate *delegate)
{
    mDelegate = delegate;
}

OVMainWindowDelegate *OVMainWindow::delegate() const
{
    return mDelegate;
}

void OVMainWindow::setFrameAutosaveName(const QString &name)
{
    mAutosaveName = name;
    restoreFrame();
}

bool OVMainWindow::hasSavedFrame() const
{
    return MainWindowFrame::savedFrame().has_value();
}

void OVMainWindow::saveFrame() const
{
    // The name only switches saving on: the frame is stored without it, and with no name nothing
    // is written.
    if (!mAutosaveName.isEmpty())
        MainWindowFrame::saveFrame(QRectF(geometry()));
}

void OVMainWindow::restoreFrame()
{
    const std::optional<QRectF> frame = MainWindowFrame::savedFrame();
    // A saved frame below the minimum size is ignored whole: 800 by 600 fails on its width against
    // 820, and the current geometry stays.
    if (frame && frame->width() >= minimumWidth() && frame->height() >= minimumHeight())
        setGeometry(frame->toRect());
}

void OVMainWindow::center()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = geometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void OVMainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // While the window is hidden a new size starts no timer and is no live resize, but the signal
    // below goes out all the same.
    if (isVisible()) {
        mLiveResize = true;
        mSaveTimer.start();
    }
    emit windowDidResize();
}

void OVMainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (isVisible())
        mSaveTimer.start();
    emit windowDidMove();
}
