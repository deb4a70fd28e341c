#pragma once

#include <QWindow>

// The entry through which the platform plugins hand Qt the window manager's
// events, declared as Qt exports it (its own header is not installed). A
// close asked through it is queued as the window manager's is, and reaches
// the window only through an event loop that takes user input.
class QWindowSystemInterface {
public:
    struct AsynchronousDelivery;
    template <typename Delivery>
    static bool handleCloseEvent(QWindow *window);
};

// The title bar's close button, pressed.
inline void requestCloseAsTheWindowManagerDoes(QWindow *window)
{
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(window);
}
