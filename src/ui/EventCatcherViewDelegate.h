#pragma once

class QMouseEvent;

// What a click catcher tells its delegate; the delegate may read the
// event's position.
class EventCatcherViewDelegate {
public:
    virtual ~EventCatcherViewDelegate() = default;
    virtual void viewWasClicked(QMouseEvent *event) = 0;
};
