#pragma once

#include <QSplitter>

// The split view of the backup, restore, trash and log views: an invisible
// divider that can be grabbed only while dragging is on, and that stays
// away from both ends.
class OVSplitView : public QSplitter {
    Q_OBJECT
public:
    explicit OVSplitView(Qt::Orientation orientation = Qt::Vertical, QWidget *parent = nullptr);

    bool mShouldDrag() const { return mShouldDragFlag; }
    void setMShouldDrag(bool shouldDrag) { setShouldDrag(shouldDrag); }
    void setShouldDrag(bool shouldDrag);

    // The limits of divider index (1-based, as the splitter counts
    // handles) within the ones the splitter proposes.
    int constrainedMinimum(int index);
    int constrainedMaximum(int index);
    // Moves the divider, held within the limits.
    void dragDividerTo(int position, int index);

protected:
    QSplitterHandle *createHandle() override;

private:
    bool mShouldDragFlag = false;
};
