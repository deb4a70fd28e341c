/*
 * Reads the running application through Qt's accessible tree and answers questions about it by
 * name and role. A query starts from the windows shown, or from one given node, gathers the shown
 * descendants depth first, then filters them by role and by the name a listener would hear. The
 * module keeps no state of its own: each query walks the tree anew, and the walk first has a view
 * with dead cells drop them. The pointers handed out belong to Qt's accessibility cache, so use
 * them soon and never delete them.
 */
#include "ScreenReader.h"

#include <QApplication>
#include <QMetaEnum>
#include <QWidget>

namespace ScreenReader {

namespace {

bool isItemView(QAccessible::Role role)
{
    return role == QAccessible::Table || role == QAccessible::Tree || role == QAccessible::List
        || role == QAccessible::ComboBox;
}

// The roles of what a user acts on.
bool isControl(QAccessibleInterface *control)
{
    switch (control->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::List:
    case QAccessible::Link:
        return true;
    // An item counts only when it sits directly on a menu bar; one inside an opened menu does not.
    case QAccessible::MenuItem: {
        QAccessibleInterface *parent = control->parent();
        return parent && parent->role() == QAccessible::MenuBar;
    }
    default:
        return false;
    }
}

QString labelOf(QAccessibleInterface *control)
{
    // The first label with text wins; blank ones are passed over.
    for (const auto &relation : control->relations(QAccessible::Label)) {
        const QString label = relation.first->text(QAccessible::Name).trimmed();
        if (!label.isEmpty())
            return label;
    }
    return QString();
}

// A name made of one symbol or of symbols only says nothing to a listener.
bool isLoneSymbol(const QString &name)
{
    // An empty name also answers true, as the loop never runs. "+" is a lone symbol, "A+" is not.
    for (const QChar c : name) {
        if (c.isLetterOrNumber())
            return false;
    }
    return true;
}

// A view whose model was reset tells a listening screen reader, which then
// reads its rows anew. The platform here has no accessibility bridge, so no
// such notice comes: the reader sees the cells it read before, now pointing
// at rows that are gone, and reads the view anew itself.
void rereadResetView(QAccessibleInterface *node)
{
    QAccessibleTableInterface *table = node->tableInterface();
    if (!table)
        return;
    const int count = node->childCount();
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface *child = node->child(i);
        // One dead child is enough: the reset makes the table drop its cached cells together, so
        // there is nothing left to look for.
        if (child && !child->isValid()) {
            QAccessibleTableModelChangeEvent reset(node->object(), QAccessibleTableModelChangeEvent::ModelReset);
            table->modelChange(&reset);
            return;
        }
    }
}

void walk(QAccessibleInterface *node, bool intoItems, QList<QAccessibleInterface *> &out)
{
    // This has to precede the reading of the children: dead cells fail isShown, and the view's
    // rows would seem to be missing.
    rereadResetView(node);
    const int count = node->childCount();
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface *child = node->child(i);
        // A hidden child takes its whole subtree with it.
        if (!child || !isShown(child))
            continue;
        // Only descendants are added, so a search within a node never returns that node itself.
        out << child;
        if (intoItems || !isItemView(child->role()))
            walk(child, intoItems, out);
    }
}

bool isCellRole(QAccessible::Role role)
{
    return role == QAccessible::Cell || role == QAccessible::ListItem || role == QAccessible::TreeItem
        || role == QAccessible::Row;
}

} // namespace

QList<QAccessibleInterface *> windows()
{
    QList<QWidget *> order;
    // An open pop-up comes before the modal dialog, and this order is also the order of the search
    // results.
    if (QWidget *popup = QApplication::activePopupWidget())
        order << popup;
    if (QWidget *modal = QApplication::activeModalWidget())
        order << modal;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!order.contains(top) && top->isVisible() && top->windowType() != Qt::ToolTip)
            order << top;
    }
    QList<QAccessibleInterface *> result;
    for (QWidget *window : order) {
        if (QAccessibleInterface *face = QAccessible::queryAccessibleInterface(window))
            result << face;
    }
    return result;
}

QString nameOf(QAccessibleInterface *control)
{
    // A pop-up without a label gets an empty name here, which is how unnamedControls comes to
    // report it.
    if (control->role() == QAccessible::ComboBox)
        return labelOf(control);
    const QString name = control->text(QAccessible::Name).trimmed();
    return name.isEmpty() ? labelOf(control) : name;
}

bool isShown(QAccessibleInterface *control)
{
    // Validity is tested before the state, because an interface whose object is gone cannot be
    // asked for it.
    return control && control->isValid() && !control->state().invisible;
}

QList<QAccessibleInterface *> shownControls(QAccessibleInterface *within)
{
    QList<QAccessibleInterface *> all;
    const QList<QAccessibleInterface *> roots = within ? QList<QAccessibleInterface *>{within} : windows();
    for (QAccessibleInterface *root : roots)
        walk(root, false, all);
    return all;
}

QList<QAccessibleInterface *> findAll(const QString &name, QAccessible::Role role, QAccessibleInterface *within)
{
    QList<QAccessibleInterface *> candidates;
    const QList<QAccessibleInterface *> roots = within ? QList<QAccessibleInterface *>{within} : windows();
    // Cells are visited only when they could match. Asked for "Photos" without a role, the walk
    // enters a tree's rows; asked for it as StaticText, it stops at the tree.
    for (QAccessibleInterface *root : roots)
        walk(root, role == QAccessible::NoRole || isCellRole(role), candidates);
    // Without a role, what a user acts on: a label is read, not acted on.
    const auto wanted = [role](QAccessibleInterface *candidate) {
        return role == QAccessible::NoRole ? isControl(candidate) || isCellRole(candidate->role())
                                                 || candidate->role() == QAccessible::PageTab
                                           : candidate->role() == role;
    };
    QList<QAccessibleInterface *> found;
    for (QAccessibleInterface *candidate : candidates) {
        // The match is exact and case-sensitive against a trimmed name, so a name asked for with
        // outer blanks finds nothing.
        if (wanted(candidate) && nameOf(candidate) == name)
            found << candidate;
    }
    return found;
}

QString describeShown(QAccessibleInterface *within)
{
    QStringList lines;
    for (QAccessibleInterface *control : shownControls(within)) {
        if (isControl(control) || control->role() == QAccessible::StaticText || control->role() == QAccessible::PageTab)
            lines << QStringLiteral("  %1 \"%2\"").arg(roleName(control->role()), nameOf(control));
    }
    return lines.join(QLatin1Char('\n'));
}

QStringList unnamedControls(QAccessibleInterface *within)
{
    QStringList unnamed;
    for (QAccessibleInterface *control : shownControls(within)) {
        if (!isControl(control))
            continue;
        const QString name = nameOf(control);
        if (!name.isEmpty() && !isLoneSymbol(name))
            continue;
        QString where;
        // Climbs from the control's own object to the nearest one with an object name; the place
        // stays empty if there is none.
        for (QObject *object = control->object(); object; object = object->parent()) {
            if (!object->objectName().isEmpty()) {
                where = object->objectName();
                break;
            }
        }
        // All four values go into one arg call, so a "%1" inside a control's name is not itself
        // replaced.
        unnamed << QStringLiteral("%1 \"%2\" (in %3, %4)")
                       .arg(roleName(control->role()), name, where,
                            control->object() ? QString::fromLatin1(control->object()->metaObject()->className())
                                              : QString());
    }
    return unnamed;
}

bool isUserControl(QAccessibleInterface *control)
{
    return isControl(control) || control->role() == QAccessible::StaticText;
}

QWidget *widgetOf(QAccessibleInterface *control)
{
    return control ? qobject_cast<QWidget *>(control->object()) : nullptr;
}

QAccessibleInterface *readAfresh(QAccessibleInterface *view)
{
    QWidget *widget = widgetOf(view);
    if (!widget || !view->tableInterface())
        return view;
    // From here on view and the row interfaces it made are gone: callers must go on with the
    // returned one. The widget was fetched beforehand for this reason.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(view));
    return QAccessible::queryAccessibleInterface(widget);
}

QString roleName(QAccessible::Role role)
{
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    const char *key = roles.valueToKey(role);
    // A role value with no key in the enum is shown as its number.
    return key ? QString::fromLatin1(key) : QString::number(int(role));
}

} // namespace ScreenReader
