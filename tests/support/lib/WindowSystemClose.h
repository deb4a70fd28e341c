#pragma once

#include <QWindow>

// The entry through which the platform plugins hand Qt the window manager's
// events, declared as Qt exports it (its own header is not installed). A
// close asked through it is queued as the window manager's is, and reaches
// the window only through an event loop that takes user input.
class QWindowSystemInterface {
public:
    struct AsynchronousDelivery;
    struct SynchronousDelivery;
    template <typename Delivery>
    static bool handleCloseEvent(QWindow *window);
    template <typename Delivery>
    static bool handleKeyEvent(QWindow *window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                               const QString &text, bool autorepeat, ushort count);
};

// The title bar's close button, pressed.
inline void requestCloseAsTheWindowManagerDoes(QWindow *window)
{
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(window);
}

// The same close, handed to the window at once, before anything else that
// waits in the event loop.
inline void closeAtOnceAsTheWindowManagerDoes(QWindow *window)
{
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window);
}

// A key pressed and released on the window, as the window system hands it
// over: only an event loop that takes user input delivers it.
inline void pressKeyAsTheWindowSystemDoes(QWindow *window, int key)
{
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(window, type, key,
                                                                                            Qt::NoModifier, QString(),
                                                                                            false, 1);
}
