/*
 * Puts the version table and the progress panel into a view's split view and box, and takes them
 * out again. setPlaces has to come first, as the show methods do nothing without their place.
 * Repeated shows add a panel only once.
 */
#include "restore/RestorePaneHost.h"

#include "restore/VersionViewController.h"
#include "ui/OVSplitView.h"
#include "ui/ProgressViewController.h"

#include <QLayout>

void RestorePaneHost::setPlaces(OVSplitView *splitView, QWidget *progressBox)
{
    mSplitView = splitView;
    mProgressBox = progressBox;
}

void RestorePaneHost::showVersionPane(VersionViewController *versions)
{
    if (!versions || !mSplitView)
        return;
    QWidget *panel = versions->view();
    panel->setFixedHeight(kVersionPaneHeight);
    if (mSplitView->indexOf(panel) < 0)
        mSplitView->addWidget(panel);
    panel->show();
}

void RestorePaneHost::removeVersionPane(VersionViewController *versions)
{
    // A controller whose view was never loaded has nothing to remove, so its view is not asked
    // for.
    if (!versions || !versions->isViewLoaded())
        return;
    QWidget *panel = versions->view();
    panel->hide();
    // QSplitter has no call to remove a widget; clearing the parent takes it out.
    panel->setParent(nullptr);
}

void RestorePaneHost::showProgressPane(ProgressViewController *panel, ProgressViewDelegateProtocol *owner)
{
    if (!panel || !mProgressBox)
        return;
    panel->setDelegate(owner);
    QWidget *shown = panel->view();
    shown->setFixedHeight(kProgressPaneHeight);
    if (mProgressBox->layout()->indexOf(shown) < 0)
        mProgressBox->layout()->addWidget(shown);
    shown->show();
}

void RestorePaneHost::removeProgressPane(ProgressViewController *panel)
{
    if (!panel || !panel->isViewLoaded() || !mProgressBox)
        return;
    QWidget *shown = panel->view();
    // A panel that is now laid out elsewhere is left alone, so this does not hide it there.
    if (mProgressBox->layout()->indexOf(shown) >= 0) {
        mProgressBox->layout()->removeWidget(shown);
        // removeWidget only ends the layout's control; the panel is still a child of the box and
        // would stay visible.
        shown->hide();
    }
}
