#include "shell/OVMainWindow.h"

#include "shell/OVMainController.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

OVMainWindow::OVMainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    resize(980, 640);
    setMinimumSize(820, 560);
}

void OVMainWindow::setDelegate(OVMainController *delegate)
{
    mDelegate = delegate;
}

OVMainController *OVMainWindow::delegate() const
{
    return mDelegate;
}

QString OVMainWindow::frameKey(const QString &name)
{
    return QStringLiteral("NSWindow Frame ") + name;
}

void OVMainWindow::setFrameAutosaveName(const QString &name)
{
    mAutosaveName = name;
    restoreFrame();
}

bool OVMainWindow::hasSavedFrame() const
{
    return !mAutosaveName.isEmpty() && QSettings().contains(frameKey(mAutosaveName));
}

void OVMainWindow::saveFrame() const
{
    if (!mAutosaveName.isEmpty())
        QSettings().setValue(frameKey(mAutosaveName), saveGeometry());
}

void OVMainWindow::restoreFrame()
{
    if (hasSavedFrame())
        restoreGeometry(QSettings().value(frameKey(mAutosaveName)).toByteArray());
}

void OVMainWindow::center()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = geometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void OVMainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (isVisible())
        saveFrame();
    emit windowDidResize();
}

void OVMainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (isVisible())
        saveFrame();
}
