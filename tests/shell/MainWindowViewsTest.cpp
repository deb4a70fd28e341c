/*
 * Drives the main window and its views with synthetic mouse and key events and checks what reaches
 * the delegate, which widgets get the press, whether the window moves and how the divider follows.
 * Most events go to the native window and not to a widget, so they pass through filters and Qt's
 * own routing as real input does; the divider gets its events directly. Each window is therefore
 * shown and its events processed before a handle, a position or a size is read. The tab list is
 * checked by the pixels it paints.
 */
#include "EventLoopWait.h"
#include "TestEnvironment.h"

#include "ui/OVGroundView.h"
#include "ui/OVLogoGradientView.h"
#include "ui/OVMainTableView.h"
#include "shell/OVMainWindow.h"
#include "shell/OVMainWindowDelegate.h"
#include "ui/OVSplitView.h"
#include "shell/OVTabViewController.h"
#include "ui/whiteView.h"
#include "ui/winBGView.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSplitterHandle>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Records what the window asks of its delegate.
struct RecordingDelegate : OVMainWindowDelegate {
    // One list for all calls, so a comparison checks the order of the requests as well as their
    // number.
    QStringList calls;
    void hideDisconnectView() override { calls << QStringLiteral("disconnect"); }
    void hideVisualHelp(QMouseEvent *) override { calls << QStringLiteral("help"); }
    void hideDisableSyncButton(QMouseEvent *) override { calls << QStringLiteral("sync"); }
    void hideEnableAllScheduleJobsButton(QMouseEvent *) override { calls << QStringLiteral("schedules"); }
    bool windowShouldClose() override
    {
        calls << QStringLiteral("close");
        return true;
    }
};

// Counts the presses that reach it.
struct PressCounter : QWidget {
    int presses = 0;
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        // An accepted press is not offered to the parent. A count of zero on the outer widget
        // therefore means that the inner one took it.
        event->accept();
    }
};

void sendMouse(QWindow *window, QEvent::Type type, const QPoint &at, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // The buttons argument is the state after the event: held on a press, empty on a release. A
    // move names no button of its own and tells a drag by the buttons still held.
    QMouseEvent event(type, at, window->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

// Presses at the point, drags by the delta and lets go, all through the window.
void dragInWindow(QWindow *window, const QPoint &at, const QPoint &delta)
{
    sendMouse(window, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    sendMouse(window, QEvent::MouseMove, at + delta, Qt::NoButton, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonRelease, at + delta, Qt::LeftButton, Qt::NoButton);
}

// Two views in a split view 500 points high, the divider in the middle.
void showHalved(OVSplitView &split)
{
    split.addWidget(new QWidget);
    split.addWidget(new QWidget);
    split.resize(300, 500);
    // 250 and 249 leave one of the 500 points for the divider. Events are processed after showing,
    // so the layout has settled before a test reads the sizes.
    split.setSizes({250, 249});
    split.show();
    QApplication::processEvents();
}

} // namespace

TEST(MainWindowFilter, LeftAndRightPressesCloseThePanelsInOrderOnce)
{
    RecordingDelegate controller;
    OVMainWindow window;
    auto *content = new PressCounter;
    auto *inner = new PressCounter;
    // Nested in the content so that a press at one point could land on either of them; the two
    // counters tell which one got it.
    inner->setParent(content);
    inner->setGeometry(10, 10, 100, 100);
    window.setCentralWidget(content);
    window.setDelegate(&controller);
    window.show();
    QApplication::processEvents();
    // The native window exists once the window has been shown, so the handle is fetched after
    // that.
    QWindow *handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);

    struct Case {
        const char *name;
        std::function<void()> send;
        bool asks;
    };
    // The inner widget's own point (20, 20) is mapped to window coordinates, as the events are
    // sent to the window.
    const QPoint onInner = inner->mapTo(&window, QPoint(20, 20));
    const Case cases[] = {
        {"left press", [&] { sendMouse(handle, QEvent::MouseButtonPress, onInner, Qt::LeftButton, Qt::LeftButton); },
         true},
        {"right press",
         [&] { sendMouse(handle, QEvent::MouseButtonPress, onInner, Qt::RightButton, Qt::RightButton); }, true},
        {"middle press",
         [&] { sendMouse(handle, QEvent::MouseButtonPress, onInner, Qt::MiddleButton, Qt::MiddleButton); }, false},
        {"release", [&] { sendMouse(handle, QEvent::MouseButtonRelease, onInner, Qt::LeftButton, Qt::NoButton); },
         false},
        {"move", [&] { sendMouse(handle, QEvent::MouseMove, onInner, Qt::NoButton, Qt::NoButton); }, false},
        {"key",
         [&] {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
             QApplication::sendEvent(handle, &key);
         },
         false},
    };
    for (const Case &c : cases) {
        controller.calls.clear();
        c.send();
        const QStringList expected = c.asks ? QStringList{QStringLiteral("disconnect"), QStringLiteral("help"),
                                                          QStringLiteral("sync"), QStringLiteral("schedules")}
                                            : QStringList{};
        EXPECT_EQ(controller.calls, expected) << c.name;
    }
    // The presses went on to the widget under them.
    EXPECT_EQ(inner->presses, 3);
    EXPECT_EQ(content->presses, 0);

    // Without a delegate that answers, presses still reach their widget.
    window.setDelegate(nullptr);
    sendMouse(handle, QEvent::MouseButtonPress, onInner, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(inner->presses, 4);
}

TEST(WindowBackground, OnlyTheBareBackgroundMovesTheWindow)
{
    QWidget window;
    window.setGeometry(100, 100, 600, 400);
    auto *ground = new OVGroundView(&window);
    ground->setGeometry(0, 0, 600, 400);
    auto *background = new winBGView(ground);
    // The three views lie side by side, each 100 points wide, and the ground fills the rest. The
    // loop's points at x 50, 150 and 250 hit their middles, and (400, 300) hits bare ground.
    background->setGeometry(0, 0, 100, 100);
    auto *panel = new whiteView(ground);
    panel->setGeometry(100, 0, 100, 100);
    auto *logo = new OVLogoGradientView(ground);
    logo->setGeometry(200, 0, 100, 100);
    window.show();
    QApplication::processEvents();
    QWindow *handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    // Taken after showing, so the comparisons use the position the window really has.
    const QRect start = window.geometry();

    for (const QPoint at : {QPoint(50, 50), QPoint(150, 50), QPoint(250, 50)}) {
        dragInWindow(handle, at, QPoint(30, 20));
        EXPECT_EQ(window.geometry(), start) << at.x();
    }
    dragInWindow(handle, QPoint(400, 300), QPoint(30, 20));
    // The window follows the pointer by the whole drag: 30 points right and 20 down.
    EXPECT_EQ(window.geometry(), start.translated(30, 20));
}

TEST(WindowBackground, WhitePanelTakesNoFocusFromTheClickThatActivatesItsWindow)
{
    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    auto *field = new QLineEdit(&window);
    field->setGeometry(10, 10, 100, 24);
    auto *panel = new whiteView(&window);
    panel->setGeometry(10, 100, 200, 100);
    QWidget other;
    other.setGeometry(600, 100, 200, 200);
    window.show();
    other.show();
    // The field holds the window's focus first, so a panel that took it would be noticed.
    field->setFocus();
    other.activateWindow();
    ASSERT_TRUE(waitForCondition([&] { return other.isActiveWindow(); }));
    ASSERT_FALSE(window.isActiveWindow());

    const QPoint onPanel = panel->mapTo(&window, QPoint(50, 50));
    const auto click = [&] {
        // A drag by nothing: press, a move on the spot and release at one point.
        dragInWindow(window.windowHandle(), onPanel, QPoint());
    };
    click();
    ASSERT_TRUE(waitForCondition([&] { return window.isActiveWindow(); })) << "the click activates the window";
    // A window remembers its focus widget even while it is inactive, so this compares what the
    // activating click left behind.
    EXPECT_EQ(window.focusWidget(), field) << "and nothing more";
    click();
    EXPECT_EQ(window.focusWidget(), panel) << "a click in the active window focuses the panel";
}

TEST(TabList, SelectionBlockAndNotchOnlyWhileSignedIn)
{
    OVMainTableView list;
    list.resize(190, 200);
    for (const char *title : {"Backup", "Restore", "Settings"}) {
        auto *item = new QListWidgetItem(QString::fromLatin1(title), &list);
        // Every row is 190 by 44 points, so the offsets used below, up to 186 across and 17 down,
        // stay within a row.
        item->setSizeHint(QSize(190, 44));
    }
    list.setCurrentRow(1);
    QPalette colours = list.palette();
    // A white background gives the notch a known colour to be compared with, and differs from the
    // blue of the block.
    colours.setColor(QPalette::Window, Qt::white);
    list.setPalette(colours);
    list.setAutoFillBackground(true);
    list.show();
    QApplication::processEvents();
    const QRect row = list.visualItemRect(list.item(1));
    const QPoint inBlock(row.left() + 140, row.top() + 6);
    const QPoint inNotch(row.left() + 186, row.top() + 17);
    const QColor blue(0, 113, 188);

    QImage image = list.viewport()->grab().toImage();
    EXPECT_NE(QColor(image.pixel(inBlock)), blue) << "signed out: no highlight";

    list.setIsLoggedIn(true);
    image = list.viewport()->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(inBlock)), blue);
    // This point is 4 short of the row's width of 190, near the right edge, where the notch lets
    // the background show through the blue.
    EXPECT_EQ(QColor(image.pixel(inNotch)), QColor(Qt::white));
    // A row that is not selected gets nothing.
    const QRect other = list.visualItemRect(list.item(2));
    // The same offset as in the selected row, so the selection is the one difference between the
    // two points.
    EXPECT_NE(QColor(image.pixel(other.left() + 140, other.top() + 6)), blue);
}

TEST(SplitView, DividerMovesOnlyWhileDraggingIsOnAndStaysWithinItsLimits)
{
    OVSplitView split(Qt::Vertical);
    showHalved(split);
    const QList<int> start = split.sizes();

    // Dragging is off in a new split view, and a move asked for in code is then ignored just like
    // one by mouse.
    EXPECT_FALSE(split.mShouldDrag());
    EXPECT_EQ(split.handle(1)->cursor().shape(), Qt::ArrowCursor);
    split.dragDividerTo(0, 1);
    EXPECT_EQ(split.sizes(), start);

    split.setShouldDrag(true);
    EXPECT_EQ(split.handle(1)->cursor().shape(), Qt::SplitVCursor);
    split.dragDividerTo(0, 1);
    // Position 0 is below the lower limit, so the first view keeps 150 points.
    EXPECT_EQ(split.sizes().front(), 150);
    split.dragDividerTo(500, 1);
    EXPECT_EQ(split.sizes().front(), split.constrainedMaximum(1));
    // Of the 500 points the first view may take no more than 400, which leaves the second view
    // room at the far end.
    EXPECT_LE(split.sizes().front(), 400);
    split.dragDividerTo(300, 1);
    // Between the limits the divider goes exactly where it is told.
    EXPECT_EQ(split.sizes().front(), 300);
}

TEST(SplitView, TheMouseMovesTheDividerOnlyWhileDraggingIsOn)
{
    OVSplitView split(Qt::Vertical);
    showHalved(split);
    const QList<int> start = split.sizes();
    // Presses the divider and moves the mouse by dy in the split view.
    const auto drag = [&](int index, int dy) {
        // Divider 1 lies between the first and the second view; Qt counts a hidden one as 0 before
        // the first.
        QSplitterHandle *divider = split.handle(index);
        const QPoint at = divider->rect().center();
        const QPoint to = at + QPoint(0, dy);
        const auto send = [&](QEvent::Type type, const QPoint &point, Qt::MouseButton button,
                              Qt::MouseButtons buttons) {
            // Each event carries both the point in the divider and the matching global point,
            // worked out from where the divider is at that moment.
            QMouseEvent event(type, point, divider->mapToGlobal(point), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(divider, &event);
        };
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    };

    drag(1, -100);
    EXPECT_EQ(split.sizes(), start) << "no grab area while dragging is off";

    split.setShouldDrag(true);
    drag(1, -60);
    // The first view started at 250, and 60 points up gives 190. The next drag would lead to -10
    // and is held at 150.
    EXPECT_EQ(split.sizes().front(), 190);
    drag(1, -200);
    EXPECT_EQ(split.sizes().front(), 150) << "held at the minimum";
    drag(1, 400);
    EXPECT_EQ(split.sizes().front(), split.constrainedMaximum(1)) << "held at the maximum";

    // A divider added while dragging is on can be grabbed too, and one
    // switched off again cannot.
    split.addWidget(new QWidget);
    // Lets the split view lay out the third view, so that its new divider is in place before it is
    // examined.
    QApplication::processEvents();
    EXPECT_EQ(split.handle(2)->cursor().shape(), Qt::SplitVCursor);
    split.setShouldDrag(false);
    // Adding the third view has shared the space anew, so the sizes are read again here and not
    // compared with the start.
    const QList<int> held = split.sizes();
    drag(2, -50);
    drag(1, -50);
    EXPECT_EQ(split.sizes(), held);
}

TEST(TabController, PlacesTheCustomTabListAndTabView)
{
    TestEnvironment env;
    OVTabViewController tabs;
    // The cast gives null for any other class, so this checks that the custom list was built and
    // not a plain one.
    EXPECT_NE(qobject_cast<OVMainTableView *>(tabs.mTableView()), nullptr);
    // The tab view has to report back to the controller that created it, hence the comparison with
    // its address.
    EXPECT_EQ(tabs.mTabView()->controllerDelegate(), &tabs);
    EXPECT_NE(qobject_cast<OVGroundView *>(tabs.mainBGView()), nullptr);
}
