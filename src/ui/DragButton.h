#pragma once

#include <QPointer>
#include <QPushButton>

#include <functional>

class QDrag;
class QMimeData;

// The button of the full-disk-access window that drags the application and
// the daemon, as files, into the system's access list. When the drag ends,
// the access is checked again through the handler set for all buttons.
class DragButton : public QPushButton {
    Q_OBJECT
public:
    // Runs a drag to its end; tests replace it, as a real drag needs a
    // pointer.
    using DragRunner = std::function<Qt::DropAction(QDrag *drag)>;

    explicit DragButton(QWidget *parent = nullptr);

    // Kept for all buttons, as the window is shown again and again; it is
    // called while the context object lives.
    static void setDraggingEndedHandler(QObject *context, std::function<void()> handler);
    void setDragRunner(DragRunner runner) { mDragRunner = std::move(runner); }

    // The dragged items: "ApplicationExecPath", then "DaemonExecPath", as
    // file URLs.
    static QMimeData *draggedItems();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;

private:
    void draggingEnded();

    DragRunner mDragRunner;
};
