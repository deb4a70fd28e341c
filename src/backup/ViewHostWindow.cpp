/*
 * Shows another controller's view as the only content of a dialog. The view counts as content only
 * while this window is its parent, so another owner takes it back simply by reparenting it.
 */
#include "backup/ViewHostWindow.h"

#include "ui/OVViewController.h"

#include <QVBoxLayout>

ViewHostWindow::ViewHostWindow(const QString &objectName, const QString &title, QWidget *parent)
    : QDialog(parent)
    , mColumn(new QVBoxLayout(this))
{
    setObjectName(objectName);
    setWindowTitle(title);
    mColumn->setContentsMargins(0, 0, 0, 0);
}

ViewHostWindow::~ViewHostWindow()
{
    // The view goes back to its controller, which deletes it in its turn;
    // a view whose controller has gone goes with the window.
    if (mController && contentView())
        mContent->setParent(nullptr);
}

void ViewHostWindow::setContentViewOf(OVViewController *controller)
{
    if (!controller)
        return;
    QWidget *view = controller->view();
    mController = controller;
    if (mContent == view && view->parentWidget() == this)
        return;
    // Lets the previous view go without deleting it; one already taken elsewhere is left alone.
    if (contentView())
        mContent->setParent(nullptr);
    mContent = view;
    // Reparents the view to this window; a change of parent hides a widget, hence the show() after
    // it.
    mColumn->addWidget(view);
    view->show();
}

QWidget *ViewHostWindow::contentView() const
{
    return mContent && mContent->parentWidget() == this ? mContent.data() : nullptr;
}

void ViewHostWindow::runModalSession()
{
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}

void ViewHostWindow::showModeless()
{
    setWindowModality(Qt::NonModal);
    show();
    raise();
    activateWindow();
}
