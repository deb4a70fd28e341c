/*
 * Draws a push button in two steps, the style's bevel and then the title at a place of its own.
 * titleRect works out that place from the style's contents area and CellGeometry.
 */
#include "ui/OVCenterButtonCellText.h"

#include "ui/CellGeometry.h"

#include <QPainter>
#include <QStyleOptionButton>

OVCenterButtonCellText::OVCenterButtonCellText(QWidget *parent)
    : QPushButton(parent)
{
}

QRectF OVCenterButtonCellText::titleRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRectF contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const double textHeight = fontMetrics().height();
    // Where a centred line would go: contents from 0 to 30 with a text height of 16 put its top at
    // 7.
    const QRectF standard(contents.x(), contents.center().y() - textHeight / 2, contents.width(), textHeight);
    return QRectF(contents.x(), CellGeometry::centerButtonTitleY(rect(), standard), contents.width(), textHeight);
}

void OVCenterButtonCellText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Only the bevel, as the style's own label would draw the title a second time.
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    // A disabled button keeps its title's colours instead of dimmed ones.
    painter.setPen(palette().color(QPalette::Active, QPalette::ButtonText));
    painter.drawText(titleRect(), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text());
}
