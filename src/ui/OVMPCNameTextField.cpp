/*
 * A line edit for typing only: the ways to paste or drop text into it are closed one by one. The
 * paste keys are claimed in event and dropped in keyPressEvent, the middle button in the two mouse
 * handlers, the rest in the constructor. Other input goes to QLineEdit and its validator.
 */
#include "ui/OVMPCNameTextField.h"

#include "ui/MultipleMacTextFieldFormatter.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>

OVMPCNameTextField::OVMPCNameTextField(QWidget *parent)
    : QLineEdit(parent)
{
    setValidator(new MultipleMacTextFieldFormatter(this));
    setAcceptDrops(false);
    // The standard menu has a Paste item.
    setContextMenuPolicy(Qt::NoContextMenu);
}

bool OVMPCNameTextField::isPasteKey(const QKeyEvent *event)
{
    // Shift+Insert is tested by itself, for platforms where it is not among the standard paste
    // keys.
    return event->matches(QKeySequence::Paste)
           || (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier);
}

bool OVMPCNameTextField::event(QEvent *event)
{
    // Claim the paste shortcut so that no menu action pastes either; the key
    // press below then drops it.
    if (event->type() == QEvent::ShortcutOverride && isPasteKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void OVMPCNameTextField::keyPressEvent(QKeyEvent *event)
{
    if (isPasteKey(event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void OVMPCNameTextField::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
}

void OVMPCNameTextField::mousePressEvent(QMouseEvent *event)
{
    // The middle button pastes the selection on X11.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void OVMPCNameTextField::mouseReleaseEvent(QMouseEvent *event)
{
    // QLineEdit pastes on the release, so dropping the press alone would not be enough.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
