/*
 * Fills the stack's background with white through its palette's window colour.
 */
#include "ui/OVTabView.h"

OVTabView::OVTabView(QWidget *parent)
    : QStackedWidget(parent)
{
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
}
