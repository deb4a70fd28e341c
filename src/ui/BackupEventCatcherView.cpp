/*
 * Drops any cursor the base constructor set, so the parent's shows.
 */
#include "ui/BackupEventCatcherView.h"

BackupEventCatcherView::BackupEventCatcherView(QWidget *parent)
    : EventCatcherView(parent)
{
    unsetCursor();
}
