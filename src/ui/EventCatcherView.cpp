#include "ui/EventCatcherView.h"

#include "ui/EventCatcherViewDelegate.h"

#include <QMouseEvent>

EventCatcherView::EventCatcherView(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void EventCatcherView::mousePressEvent(QMouseEvent *event)
{
    if (auto *delegate = dynamic_cast<EventCatcherViewDelegate *>(mDelegate.data()))
        delegate->viewWasClicked(event);
    QWidget::mousePressEvent(event);
}
