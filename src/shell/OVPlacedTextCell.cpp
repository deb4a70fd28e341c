/*
 * Draws a cell's text and places its editor in one rectangle, worked out by titleRectForBounds
 * from the subclass's titleY and titleIndent. Sharing it keeps the text in place when editing
 * starts.
 */
#include "shell/OVPlacedTextCell.h"

#include "shell/CellPainting.h"

#include <QPainter>

OVPlacedTextCell::OVPlacedTextCell(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QRectF OVPlacedTextCell::titleRectForBounds(const QRectF &bounds, double textHeight) const
{
    // The indent comes off the width too, so the right edge stays: x 10, width 100 and indent 4
    // give x 14, width 96.
    return QRectF(bounds.x() + titleIndent(), titleY(bounds, textHeight), bounds.width() - titleIndent(),
                  textHeight);
}

void OVPlacedTextCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    CellPainting::drawBackground(painter, opt);
    const QColor colour = textColour();
    CellPainting::drawText(painter, opt, titleRectForBounds(opt.rect, opt.fontMetrics.height()), shownText(text),
                           colour);
}

void OVPlacedTextCell::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    if (!placesEditor()) {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    editor->setGeometry(titleRectForBounds(option.rect, option.fontMetrics.height()).toRect());
}
