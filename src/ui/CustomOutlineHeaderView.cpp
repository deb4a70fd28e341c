/*
 * Builds a header view whose background is set once, in the constructor, to Qt::darkGray.
 */
#include "ui/CustomOutlineHeaderView.h"

#include "ui/HeaderBackground.h"

CustomOutlineHeaderView::CustomOutlineHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
    HeaderBackground::apply(this, Qt::darkGray);
}
