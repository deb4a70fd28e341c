/*
 * Lets the mouse move a divider only while dragging is switched on, and holds it within limits
 * derived from the splitter's own range. The custom handle turns pointer positions into divider
 * positions and passes them to the view, which clamps them and moves the splitter. The handle's
 * cursor tells whether a drag would work, so switching the flag has to refresh the handles.
 */
#include "ui/OVSplitView.h"

#include "ui/SplitViewLimits.h"

#include <QMouseEvent>
#include <QSplitterHandle>

#include <algorithm>

namespace {

class OVSplitViewHandle : public QSplitterHandle {
public:
    OVSplitViewHandle(Qt::Orientation orientation, OVSplitView *parent)
        : QSplitterHandle(orientation, parent)
        , mSplitView(parent)
    {
    }
    void updateGrabArea()
    {
        if (mSplitView->mShouldDrag())
            setCursor(orientation() == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
        else
            setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override {}
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!mSplitView->mShouldDrag() || event->button() != Qt::LeftButton)
            return;
        // A thin divider grabs with margins around it; the divider itself
        // starts after the leading one.
        const QMargins margins = contentsMargins();
        // The offset is how far into the divider the press fell, which keeps the divider from
        // jumping on the first move: a press at 4 with a leading margin of 3 gives 1, and a later
        // pointer position of 201 then asks for 200.
        mOffset = pick(event->position().toPoint()) - (orientation() == Qt::Horizontal ? margins.left() : margins.top());
        mPressed = true;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // The flag is asked again here, so switching dragging off halts a drag already under way.
        if (!mPressed || !mSplitView->mShouldDrag())
            return;
        // The handle itself moves during the drag, so the position is taken in the splitter's
        // coordinates, which stay still.
        const int position = pick(parentWidget()->mapFromGlobal(event->globalPosition().toPoint())) - mOffset;
        mSplitView->dragDividerTo(position, mSplitView->indexOf(this));
    }
    void mouseReleaseEvent(QMouseEvent *) override { mPressed = false; }

private:
    int pick(const QPoint &point) const { return orientation() == Qt::Horizontal ? point.x() : point.y(); }

    OVSplitView *mSplitView;
    bool mPressed = false;
    int mOffset = 0;
};

} // namespace

OVSplitView::OVSplitView(Qt::Orientation orientation, QWidget *parent)
    : QSplitter(orientation, parent)
{
    setHandleWidth(1);
    setChildrenCollapsible(false);
}

QSplitterHandle *OVSplitView::createHandle()
{
    auto *handle = new OVSplitViewHandle(orientation(), this);
    // A splitter makes a handle when a child is added, which may be after the flag was set, so a
    // new handle takes its cursor from the current state.
    handle->updateGrabArea();
    return handle;
}

void OVSplitView::setShouldDrag(bool shouldDrag)
{
    mShouldDragFlag = shouldDrag;
    // Handle 0 stands before the first child and stays hidden, so the dividers start at 1. The
    // cast holds because createHandle makes no other kind of handle.
    for (int index = 1; index < count(); ++index)
        static_cast<OVSplitViewHandle *>(handle(index))->updateGrabArea();
}

int OVSplitView::constrainedMinimum(int index)
{
    int minimum = 0, maximum = 0;
    getRange(index, &minimum, &maximum);
    return qRound(SplitViewLimits::constrainMinCoordinate(minimum, size(), orientation()));
}

int OVSplitView::constrainedMaximum(int index)
{
    int minimum = 0, maximum = 0;
    getRange(index, &minimum, &maximum);
    return qRound(SplitViewLimits::constrainMaxCoordinate(maximum, size(), orientation()));
}

void OVSplitView::dragDividerTo(int position, int index)
{
    // This also turns away the -1 that indexOf gives for a widget the splitter does not hold.
    if (!mShouldDragFlag || index < 1 || index >= count())
        return;
    const int low = constrainedMinimum(index);
    const int high = constrainedMaximum(index);
    // Too small a view leaves no room between the limits: the divider stays.
    if (low > high)
        return;
    // With limits of 100 and 300, a position of 50 moves the divider to 100.
    moveSplitter(std::clamp(position, low, high), index);
}
