/*
 * Builds a controller's view on first request and deletes it at the end unless it has a parent.
 */
#include "ui/OVViewController.h"

OVViewController::OVViewController(const QString &nibName, QObject *parent)
    : QObject(parent)
    , mNibName(nibName)
{
    setObjectName(nibName);
}

OVViewController::~OVViewController()
{
    // A view placed into a window belongs to that window.
    if (mView && !mView->parent())
        delete mView;
}

QWidget *OVViewController::view()
{
    if (!mView) {
        // The view is stored before viewDidLoad runs, so a call to view() from there returns it
        // instead of building another.
        mView = loadView();
        viewDidLoad();
    }
    return mView;
}

QWidget *OVViewController::loadView()
{
    auto *widget = new QWidget;
    widget->setObjectName(mNibName);
    return widget;
}
