#include "ui/whiteView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

whiteView::whiteView(QWidget *parent)
    : ClickAbsorbingView(parent)
{
    followActivation();
}

void whiteView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()).adjusted(1, 4, -1, -4), 4.5, 4.5);
    painter.fillPath(panel, QColor::fromRgbF(0.98f, 0.98f, 0.98f));
}

// The application gives focus on a press before the press reaches the view,
// so an inactive window's panel refuses focus until the window is active.
void whiteView::followActivation()
{
    setFocusPolicy(isActiveWindow() ? Qt::ClickFocus : Qt::NoFocus);
}

bool whiteView::event(QEvent *event)
{
    const bool handled = ClickAbsorbingView::event(event);
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowActivate || type == QEvent::WindowDeactivate || type == QEvent::ActivationChange)
        followActivation();
    return handled;
}

void whiteView::mousePressEvent(QMouseEvent *event)
{
    if (!acceptsFirstMouse() && !isActiveWindow())
        window()->activateWindow();
    event->accept();
}
