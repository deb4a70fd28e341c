#pragma once

#include <QPointer>

class OVSplitView;
class ProgressViewController;
class ProgressViewDelegateProtocol;
class QWidget;
class VersionViewController;

// The lower panes of a view that restores through the restore view (the
// search and both trash views): the version table of one file, below the
// view's rows in its split view, and the restore view's progress panel,
// lent to the view while its restore runs, at the foot of a box of the view.
// Only the widgets move here; each view keeps what else its panes change.
class RestorePaneHost {
public:
    static constexpr int kVersionPaneHeight = 220;
    static constexpr int kProgressPaneHeight = 140;

    // The split view the version table joins, and the box the progress
    // panel is laid out in.
    void setPlaces(OVSplitView *splitView, QWidget *progressBox);

    void showVersionPane(VersionViewController *versions);
    // Out of the split view, so that another view can take the table.
    static void removeVersionPane(VersionViewController *versions);

    // The panel's delegate becomes the view showing it.
    void showProgressPane(ProgressViewController *panel, ProgressViewDelegateProtocol *owner);
    void removeProgressPane(ProgressViewController *panel);

private:
    QPointer<OVSplitView> mSplitView;
    QPointer<QWidget> mProgressBox;
};
