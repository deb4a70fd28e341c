/*
 * Sets a hand cursor, which children without their own inherit.
 */
#include "ui/NSBoxHover.h"

NSBoxHover::NSBoxHover(QWidget *parent)
    : QFrame(parent)
{
    setCursor(Qt::PointingHandCursor);
}
