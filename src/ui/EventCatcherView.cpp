/*
 * Hands presses to a delegate found by a dynamic cast, so an object without the interface, or one
 * since destroyed, is passed over. An accessibility class makes the view a button: its press
 * action calls press(), which builds a left press at the centre and gives it to the delegate
 * directly. The constructor registers the factory that creates this class for Qt.
 */
#include "ui/EventCatcherView.h"

#include "ui/EventCatcherViewDelegate.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QMouseEvent>
#include <QTextDocumentFragment>

namespace {

class EventCatcherAccessible : public QAccessibleWidget {
public:
    explicit EventCatcherAccessible(EventCatcherView *view)
        : QAccessibleWidget(view, QAccessible::Button)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(t);
        // Visible labels at any depth are joined with spaces and freed of markup: a rich-text Disk
        // in bold and a plain Full give "Disk Full".
        QStringList shown;
        for (const QLabel *label : widget()->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            shown << (Qt::mightBeRichText(label->text()) ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                                                          : label->text());
        }
        return shown.join(QLatin1Char(' '));
    }
    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << pressAction();
    }
    void doAction(const QString &action) override
    {
        if (action == pressAction() && widget()->isEnabled())
            static_cast<EventCatcherView *>(widget())->press();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    // Qt asks with the class name and then those of its base classes, so subclasses of the view
    // are matched too.
    if (className == QLatin1String("EventCatcherView") && object && object->isWidgetType())
        return new EventCatcherAccessible(static_cast<EventCatcherView *>(object));
    return nullptr;
}

} // namespace

EventCatcherView::EventCatcherView(QWidget *parent)
    : QWidget(parent)
{
    // The static makes the registration happen once, however many views are built.
    static const bool installed = (QAccessible::installFactory(accessibleFor), true);
    Q_UNUSED(installed);
    setCursor(Qt::PointingHandCursor);
}

void EventCatcherView::press()
{
    const QPointF centre = QRectF(rect()).center();
    QMouseEvent event(QEvent::MouseButtonPress, centre, mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    if (auto *delegate = dynamic_cast<EventCatcherViewDelegate *>(mDelegate.data()))
        delegate->viewWasClicked(&event);
}

void EventCatcherView::mousePressEvent(QMouseEvent *event)
{
    if (auto *delegate = dynamic_cast<EventCatcherViewDelegate *>(mDelegate.data()))
        delegate->viewWasClicked(event);
    // QWidget ignores the press, so it goes on to the parent.
    QWidget::mousePressEvent(event);
}
