/*
 * Paints the list's selection beneath its rows in place of the style's own highlight. A repaint
 * first draws the block and its shape for the selected row, then lets the list draw its items
 * through a delegate that hides the selected, focused and hovered states from the style. The
 * signed-in flag decides whether the block shows, so setting it schedules a repaint. A change of
 * selection is also carried over to the current item, which keeps the two in step.
 */
#include "ui/OVMainTableView.h"

#include "ui/OVNamedColors.h"
#include "ui/TabSelectionShape.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Rows draw their text only; the table draws the selection itself.
class RowWithoutHighlight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The option is const, so the states are cleared in a copy; left in, the style would paint
        // its own highlight over the block.
        QStyleOptionViewItem plain = option;
        plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
        QStyledItemDelegate::paint(painter, plain, index);
    }
};

} // namespace

OVMainTableView::OVMainTableView(QWidget *parent)
    : QListWidget(parent)
{
    setItemDelegate(new RowWithoutHighlight(this));
    setFrameShape(QFrame::NoFrame);
    // The viewport leaves its background unfilled, so what lies behind the list shows around the
    // block.
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(tr("Tabs"));
    // A screen reader selects a row without making it current; the tab the
    // user chose is the one selected, however it was chosen.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QList<QListWidgetItem *> selected = selectedItems();
        // The comparison ends the exchange: setCurrentItem can change the selection and lead back
        // here, and by then both agree. An empty or multiple selection leaves the current item as
        // it was.
        if (selected.size() == 1 && selected.first() != currentItem())
            setCurrentItem(selected.first());
    });
}

void OVMainTableView::setIsLoggedIn(bool loggedIn)
{
    mIsLoggedIn = loggedIn;
    viewport()->update();
}

void OVMainTableView::changeEvent(QEvent *event)
{
    QListWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        viewport()->update();
}

void OVMainTableView::paintEvent(QPaintEvent *event)
{
    {
        // The inner scope ends this painter before the base class opens its own on the same
        // viewport; a widget takes one active painter at a time.
        QPainter painter(viewport());
        highlightSelectionInClipRect(painter, event->rect());
    }
    QListWidget::paintEvent(event);
}

void OVMainTableView::highlightSelectionInClipRect(QPainter &painter, const QRect &clip)
{
    if (!mIsLoggedIn)
        return;
    const QColor selection = OVNamedColors::color(QStringLiteral("SideBarColor"));
    const QColor background = OVNamedColors::color(QStringLiteral("WindowBackgroundColor"));
    painter.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < count(); ++row) {
        const QRect rowRect = visualItemRect(item(row));
        if (!rowRect.intersects(clip) || !item(row)->isSelected())
            continue;
        const QRectF block = TabSelectionShape::blockRect(rowRect);
        painter.setPen(QPen(selection, 2));
        // Both stops hold the same colour, so the block is a plain fill of the window background
        // inside a 2-wide outline; the selection path is then filled over it.
        QLinearGradient fill(block.topLeft(), block.bottomLeft());
        fill.setColorAt(0, background);
        fill.setColorAt(1, background);
        painter.setBrush(fill);
        painter.drawRect(block);
        painter.setPen(QPen(selection, 1));
        painter.setBrush(selection);
        painter.drawPath(TabSelectionShape::selectionPath(rowRect));
    }
}
