/*
 * Turns a left press into a file drag that runs to its end inside the press handler, and then
 * calls one handler shared by all buttons. That handler sits in a function-local static with a
 * guarded pointer to its context, so it is skipped once the context is destroyed. The drag itself
 * goes through a replaceable runner, which by default offers a copy.
 */
#include "ui/DragButton.h"

#include "foundation/config/HCLocalizedString.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QUrl>

namespace {

struct DraggingEndedHandler {
    QPointer<QObject> context;
    std::function<void()> handler;
};

DraggingEndedHandler &sharedHandler()
{
    static DraggingEndedHandler handler;
    return handler;
}

} // namespace

DragButton::DragButton(QWidget *parent)
    : QPushButton(parent)
    , mDragRunner([](QDrag *drag) { return drag->exec(Qt::CopyAction); })
{
    setAcceptDrops(true);
}

void DragButton::setDraggingEndedHandler(QObject *context, std::function<void()> handler)
{
    sharedHandler() = {context, std::move(handler)};
}

QMimeData *DragButton::draggedItems()
{
    auto *items = new QMimeData;
    items->setUrls({QUrl::fromLocalFile(HCLocalizedString(QStringLiteral("ApplicationExecPath"))),
                    QUrl::fromLocalFile(HCLocalizedString(QStringLiteral("DaemonExecPath")))});
    return items;
}

void DragButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QPushButton::mousePressEvent(event);
        return;
    }
    // A left press never reaches QPushButton, so it neither sinks the button nor leads to
    // clicked().
    event->accept();
    auto *drag = new QDrag(this);
    drag->setMimeData(draggedItems());
    const QIcon icon = QApplication::windowIcon().isNull()
                           ? style()->standardIcon(QStyle::SP_ComputerIcon)
                           : QApplication::windowIcon();
    drag->setPixmap(icon.pixmap(32, 32));
    // The image's corner sits 16 points up and left of the press.
    drag->setHotSpot(QPoint(16, 16));
    if (mDragRunner)
        mDragRunner(drag);
    drag->deleteLater();
    // Called whatever the drop's result, so a cancelled drag also triggers the handler.
    draggingEnded();
}

void DragButton::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DragButton::draggingEnded()
{
    const DraggingEndedHandler &ended = sharedHandler();
    if (ended.context && ended.handler)
        ended.handler();
}
