/*
 * Builds a header view and gives it a white background when constructed.
 */
#include "ui/CustomTableHeaderView.h"

#include "ui/HeaderBackground.h"

CustomTableHeaderView::CustomTableHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QHeaderView(orientation, parent)
{
    HeaderBackground::apply(this, Qt::white);
}
