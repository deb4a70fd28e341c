#pragma once

#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// What a screen reader sees of the running application: the accessible tree
// from every shown window down (dialogs and open pop-ups included), each
// control known by its accessible name. Nothing here looks at a widget's
// members; the roads act only through what this finds.
//
// A control's name is its accessible name; a field or pop-up without one of
// its own is named by the label that names it (a label's buddy). On Linux a
// pop-up's own accessible name is its current text, so a pop-up is known
// only by its label.
namespace ScreenReader {

// The windows shown, the active modal one first.
QList<QAccessibleInterface *> windows();

// The name a screen reader reads for the control.
QString nameOf(QAccessibleInterface *control);

// Shown and not hidden inside its window.
bool isShown(QAccessibleInterface *control);

// The shown controls named name, in every shown window or under within:
// of that role when one is given (StaticText for a label), else any control
// a user acts on (a button, box, field, pop-up, slider, view, cell or tab).
QList<QAccessibleInterface *> findAll(const QString &name, QAccessible::Role role = QAccessible::NoRole,
                                      QAccessibleInterface *within = nullptr);

// Every shown control under the windows (or under within), depth first.
QList<QAccessibleInterface *> shownControls(QAccessibleInterface *within = nullptr);

// The names shown, one line each with its role, for failure messages.
QString describeShown(QAccessibleInterface *within = nullptr);

// Shown controls a user acts on (buttons, boxes, fields, pop-ups, sliders,
// lists, tables and trees) whose name is empty or a lone symbol.
QStringList unnamedControls(QAccessibleInterface *within = nullptr);

// A control a user acts on or reads: a button, box, field, pop-up, slider,
// list, table, tree, link or text.
bool isUserControl(QAccessibleInterface *control);

// The widget behind a control, for geometry checks only.
QWidget *widgetOf(QAccessibleInterface *control);

// A table, list or tree read afresh. Qt keeps the row interfaces it has
// made and follows the model's changes only while a platform screen
// reader is active, which the off-screen platform never is: rows read
// after a model reset would be the stale ones of before.
QAccessibleInterface *readAfresh(QAccessibleInterface *view);

QString roleName(QAccessible::Role role);

} // namespace ScreenReader
