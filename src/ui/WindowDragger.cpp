/*
 * Carries a left-button drag from press through move to release and applies it to the view's
 * window. The press stores the pointer's place and the window's geometry; each move works from
 * those two until the release clears mDragging. On Wayland the window system runs the drag
 * instead, so mDragging stays unset and the later events are not taken.
 */
#include "ui/WindowDragger.h"

#include "ui/WindowDragGeometry.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

WindowDragger::WindowDragger(QWidget *view)
    : mView(view)
{
}

bool WindowDragger::press(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return false;
    QWidget *window = mView->window();
    const QRectF content(QPointF(0, 0), window->size());
    const QPointF inWindow = mView->mapTo(window, event->position());
    mResizing = WindowDragGeometry::resizeBox(content).contains(inWindow);
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && window->windowHandle()) {
        if (mResizing)
            window->windowHandle()->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
        else
            window->windowHandle()->startSystemMove();
        return true;
    }
    mDragging = true;
    mStartPoint = event->globalPosition();
    mStartFrame = window->geometry();
    return true;
}

bool WindowDragger::move(QMouseEvent *event)
{
    if (!mDragging)
        return false;
    QWidget *window = mView->window();
    // Measured from the press, not from the last move, so rounding does not add up. Global
    // positions are needed because the window moves under the pointer: from (100, 100) to (130,
    // 90) gives (30, -10).
    const QPointF delta = event->globalPosition() - mStartPoint;
    const QRectF frame = mResizing ? WindowDragGeometry::resizedFrame(mStartFrame, delta, window->minimumSize(),
                                                                       window->maximumSize())
                                   : WindowDragGeometry::movedFrame(mStartFrame, delta);
    window->setGeometry(frame.toRect());
    return true;
}

bool WindowDragger::release(QMouseEvent *event)
{
    if (!mDragging || event->button() != Qt::LeftButton)
        return false;
    mDragging = false;
    return true;
}
