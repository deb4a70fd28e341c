/*
 * Places a dialog at a stored origin or the primary screen's centre, and turns Escape and close
 * requests into dismissRequested, so the window stays up until the signal's receiver acts.
 */
#include "foundation/widgets/OVAlertCenterWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

OVAlertCenterWindow::OVAlertCenterWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
}

void OVAlertCenterWindow::setXPos(double x)
{
    mXPos = x;
    mHasOrigin = true;
}

void OVAlertCenterWindow::setYPos(double y)
{
    mYPos = y;
    mHasOrigin = true;
}

void OVAlertCenterWindow::center()
{
    // Setting one coordinate is enough to get here; the other keeps its stored value.
    if (mHasOrigin) {
        move(qRound(mXPos), qRound(mYPos));
        return;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void OVAlertCenterWindow::reject()
{
    emit dismissRequested();
}

void OVAlertCenterWindow::closeEvent(QCloseEvent *event)
{
    event->ignore();
    emit dismissRequested();
}
