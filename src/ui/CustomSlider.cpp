/*
 * Puts one blue into the slider's palette at construction.
 */
#include "ui/CustomSlider.h"

CustomSlider::CustomSlider(QWidget *parent)
    : CustomSlider(Qt::Horizontal, parent)
{
}

CustomSlider::CustomSlider(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent)
{
    addFilter();
}

void CustomSlider::addFilter()
{
    const QColor blue(0, 113, 188);
    QPalette colours = palette();
    // Styles differ in the role they paint with, so both get the blue.
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::Button})
        colours.setColor(role, blue);
    setPalette(colours);
}
