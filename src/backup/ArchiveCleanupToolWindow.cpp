/*
 * Base of the cleanup's tool windows: it places them over the main window, announces their closing
 * through a signal, and builds the labels and spinners they share.
 */
#include "backup/ArchiveCleanupToolWindow.h"

#include "foundation/widgets/HCUtilityStyling.h"

#include <QCloseEvent>

ArchiveCleanupToolWindow::ArchiveCleanupToolWindow(const QString &name, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(name);
    HCUtilityStyling::applyPanelAppearance(this);
}

void ArchiveCleanupToolWindow::showAbove(QWidget *mainWindow)
{
    // Passing the flags again matters: setParent() without them would turn the tool window into an
    // embedded child.
    if (mainWindow && parentWidget() != mainWindow)
        setParent(mainWindow, windowFlags());
    // The size has to be settled first, since the centring below depends on it.
    adjustSize();
    const QRectF frame = HCUtilityStyling::centerFrameForWindow(this);
    if (!frame.isEmpty())
        setGeometry(frame.toRect());
    else if (mainWindow)
        move(mainWindow->geometry().center() - rect().center());
    show();
    raise();
    activateWindow();
}

void ArchiveCleanupToolWindow::setSpinning(QProgressBar *spinner, bool spinning)
{
    // A range of 0 to 0 makes a QProgressBar show its busy animation; 0 to 1 ends it.
    spinner->setRange(0, spinning ? 0 : 1);
    spinner->setVisible(spinning);
}

void ArchiveCleanupToolWindow::closeEvent(QCloseEvent *event)
{
    // Emitted before the base class handles the event, so listeners run while the window is still
    // open.
    emit windowWillClose(this);
    QWidget::closeEvent(event);
}

QProgressBar *ArchiveCleanupToolWindow::newSpinner(const QString &name, QWidget *parent)
{
    auto *spinner = new QProgressBar(parent);
    spinner->setObjectName(name);
    spinner->setTextVisible(false);
    spinner->setMaximumHeight(8);
    setSpinning(spinner, false);
    return spinner;
}

QLabel *ArchiveCleanupToolWindow::newLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}
