#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>

class QMouseEvent;
class QWidget;

// Moves or resizes a view's window while the left button drags on the view:
// a press in the resize box resizes, anywhere else moves. Where the window
// system refuses client-side moves (Wayland), the system move or resize
// takes over.
class WindowDragger {
public:
    explicit WindowDragger(QWidget *view);

    // Each answers whether it took the event.
    bool press(QMouseEvent *event);
    bool move(QMouseEvent *event);
    bool release(QMouseEvent *event);

private:
    QWidget *mView;
    bool mDragging = false;
    bool mResizing = false;
    QPointF mStartPoint;
    QRectF mStartFrame;
};
