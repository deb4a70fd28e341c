/*
 * Sets the colour on both the header and its viewport, which have palettes of their own, and turns
 * on filling so that Qt paints it before the widget's own drawing.
 */
#include "ui/HeaderBackground.h"

#include <QHeaderView>

namespace HeaderBackground {

void apply(QHeaderView *header, const QColor &colour)
{
    for (QWidget *widget : {static_cast<QWidget *>(header), header->viewport()}) {
        QPalette colours = widget->palette();
        colours.setColor(QPalette::Window, colour);
        colours.setColor(QPalette::Base, colour);
        widget->setPalette(colours);
        widget->setAutoFillBackground(true);
    }
}

} // namespace HeaderBackground
