/*
 * Paints a row in two steps: the style draws the panel from an option stripped of its content,
 * then one line of text goes on top. Neither call changes the caller's option, so a cell can still
 * read its text after the background is drawn. Pen and font are put back after the text.
 */
#include "ui/CellPainting.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace CellPainting {

void drawBackground(QPainter *painter, const QStyleOptionViewItem &option)
{
    QStyleOptionViewItem plain = option;
    plain.text.clear();
    plain.icon = QIcon();
    plain.features &= ~(QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay
                        | QStyleOptionViewItem::HasCheckIndicator);
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, option.widget);
}

void drawText(QPainter *painter, const QStyleOptionViewItem &option, const QRectF &rect, const QString &text,
              const QColor &colour)
{
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    // A row in an inactive window also uses the Normal group.
    const QPalette::ColorGroup group =
        option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter->setPen(colour.isValid() ? colour
                                     : option.palette.color(group, selected ? QPalette::HighlightedText
                                                                            : QPalette::Text));
    painter->setFont(option.font);
    // The width is cut to whole pixels, so 80.9 gives 80, and a negative width counts as 0.
    const QString shown = option.fontMetrics.elidedText(text, Qt::ElideRight, qMax(0, int(rect.width())));
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    painter->restore();
}

} // namespace CellPainting
