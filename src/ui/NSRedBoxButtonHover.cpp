/*
 * A button that paints itself as a flat box with centred text. Entering and leaving only store a
 * colour and ask for a repaint; paintEvent then reads it.
 */
#include "ui/NSRedBoxButtonHover.h"

#include "foundation/widgets/ViewExtensions.h"
#include "ui/OVNamedColors.h"

#include <QPainter>

NSRedBoxButtonHover::NSRedBoxButtonHover(QWidget *parent)
    : NSButtonHover(parent)
    , mBoxColor(OVNamedColors::color(QStringLiteral("TwoStepRedBoxColor")))
{
    setAttribute(Qt::WA_Hover);
}

void NSRedBoxButtonHover::enterEvent(QEnterEvent *event)
{
    // The base handler still runs, for the icon swap that depends on the tag.
    NSButtonHover::enterEvent(event);
    showSwatch(QColor(252, 102, 103));
}

void NSRedBoxButtonHover::leaveEvent(QEvent *event)
{
    NSButtonHover::leaveEvent(event);
    showSwatch(OVNamedColors::color(QStringLiteral("TwoStepRedBoxColor")));
}

void NSRedBoxButtonHover::showSwatch(const QColor &colour)
{
    mBoxColor = colour;
    update();
}

void NSRedBoxButtonHover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Corner radius 0 gives square corners, and the swatch is made at the widget's present size.
    painter.drawImage(rect(), ViewExtensions::swatchWithColorSizeCornerRadius(mBoxColor, size(), 0));
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}
