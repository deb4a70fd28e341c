/*
 * Feeds hand-made Qt key, mouse and hover events to the shell's tables, click areas, buttons,
 * cells and header box, then checks what each one reports, selects or paints. The helpers deliver
 * events synchronously, so the outcome can be read as soon as they return. One recorder object
 * plays the delegate for three kinds of view, and several tests swap in a plain QObject to show
 * that a delegate lacking the wanted interface is passed over. Models and cells are declared
 * before the views that use them, because the views don't own them and must be destroyed first.
 */
#include "TestEnvironment.h"

#include "ui/BackupEventCatcherView.h"
#include "ui/CustomNSTableColumn.h"
#include "ui/CustomNSTableColumnDelegate.h"
#include "ui/DragButton.h"
#include "ui/DraggableTableView.h"
#include "ui/DraggableTableViewDelegate.h"
#include "ui/EventCatcherView.h"
#include "ui/EventCatcherViewDelegate.h"
#include "ui/ImageAndTextAndCheckBox.h"
#include "ui/ImageAndTextCell.h"
#include "ui/KeyDownInTableView.h"
#include "ui/KeyDownInTableViewDelegate.h"
#include "ui/NSButtonHover.h"
#include "shell/OVMainController.h"
#include "ui/OVSettingsHeaderGradientBox.h"

#include "foundation/config/HCLocalizedString.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

// Implements three delegate interfaces on one QObject, so the same object can be handed to each
// view's setDelegate. It keeps one entry or count per call, which lets a test notice a second,
// unwanted call as well as a missing one.
struct DeleteRecorder : QObject, KeyDownInTableViewDelegate, DraggableTableViewDelegate, EventCatcherViewDelegate {
    int itemDeletes = 0;
    QList<QList<int>> indexDeletes;
    QList<QPointF> clicks;
    void deleteItemFromTableView(KeyDownInTableView *) override { ++itemDeletes; }
    void deleteIndexes(DraggableTableView *, const QList<int> &rows) override { indexDeletes.append(rows); }
    // The position is relative to the view that was pressed, so presses at the same spot in two
    // views record equal points.
    void viewWasClicked(QMouseEvent *event) override { clicks.append(event->position()); }
};

// Gives the model two columns but fills only the first, so row selection has to span a cell
// without an item. The caller owns the model, and the model owns its items.
std::unique_ptr<QStandardItemModel> rows(int count)
{
    auto model = std::make_unique<QStandardItemModel>(count, 2);
    for (int row = 0; row < count; ++row)
        model->setItem(row, 0, new QStandardItem(QStringLiteral("row %1").arg(row)));
    return model;
}

// Returns whether the event was still accepted after the widget handled it. False means the key
// was left for others, which is how a test tells "handled and passed on" from "consumed".
bool sendKey(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    return press.isAccepted();
}

// Sends a press without a release. The point is in the widget's own coordinates, and the button is
// given twice: as the one that caused the event and as the one now held down.
void press(QWidget *widget, const QPoint &at, Qt::MouseButton button)
{
    QMouseEvent event(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// visualRect answers in viewport coordinates, so the result has to be used with table.viewport()
// and not with the table itself.
QPoint rowCentre(QTableView &table, int row)
{
    return table.visualRect(table.model()->index(row, 0)).center();
}

} // namespace

// Covers both tables that take deletes: one reports just the fact, the other reports the selected
// rows. The recorder is new for each key, so the expected count is 1 in both rounds.
TEST(TableKeys, DeleteKeysReachTheDelegateOnce)
{
    for (int key : {Qt::Key_Backspace, Qt::Key_Delete}) {
        DeleteRecorder recorder;
        auto model = rows(3);
        KeyDownInTableView exclusions;
        exclusions.setModel(model.get());
        exclusions.setDelegate(&recorder);
        sendKey(&exclusions, key);
        // An ordinary key follows the delete key; if it were reported too, the count below would
        // be 2.
        sendKey(&exclusions, Qt::Key_Down);
        EXPECT_EQ(recorder.itemDeletes, 1) << key;

        DraggableTableView backupSet;
        backupSet.setModel(model.get());
        backupSet.setDelegate(&recorder);
        // This table reports rows, so one has to be selected first. Index 2 is the last of the
        // three rows.
        backupSet.selectRow(2);
        sendKey(&backupSet, key);
        ASSERT_EQ(recorder.indexDeletes.size(), 1) << key;
        EXPECT_EQ(recorder.indexDeletes.front(), QList<int>{2});
    }

    // A delegate that does not take deletes gets nothing, and nothing breaks.
    QObject bystander;
    auto model = rows(2);
    KeyDownInTableView exclusions;
    exclusions.setModel(model.get());
    exclusions.setDelegate(&bystander);
    sendKey(&exclusions, Qt::Key_Delete);
    DraggableTableView backupSet;
    backupSet.setModel(model.get());
    backupSet.setDelegate(&bystander);
    // With a row selected there is something to delete, so the quiet outcome comes from the
    // delegate and not from an empty selection.
    backupSet.selectRow(0);
    sendKey(&backupSet, Qt::Key_Backspace);
}

// Ctrl+A has two results: the selection grows from row 1 to all four rows, and the event still
// comes back unaccepted, so whatever handles the key further on gets it as well.
TEST(TableKeys, SelectAllSelectsEveryRowAndGoesOn)
{
    auto model = rows(4);
    DraggableTableView table;
    table.setModel(model.get());
    table.selectRow(1);
    EXPECT_FALSE(sendKey(&table, Qt::Key_A, Qt::ControlModifier));
    EXPECT_EQ(table.selectedRowIndexes(), (QList<int>{0, 1, 2, 3}));
}

// A right click may open a menu for the selection, so pressing inside a multiple selection must
// keep it, while pressing outside moves it to the row under the mouse.
TEST(TableKeys, RightClickSelectsOnlyAnUnselectedRow)
{
    auto model = rows(4);
    DraggableTableView table;
    table.setModel(model.get());
    table.resize(300, 200);
    table.show();
    // The rows need their final geometry before rowCentre can say where they are.
    QApplication::processEvents();

    // Select without Clear adds to what is there, so the two calls together leave rows 0 and 1
    // selected.
    table.selectionModel()->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    table.selectionModel()->select(model->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    press(table.viewport(), rowCentre(table, 1), Qt::RightButton);
    EXPECT_EQ(table.selectedRowIndexes(), (QList<int>{0, 1})) << "a selected row keeps the selection";

    // Row 3 lies outside the selection {0, 1}, so it replaces that selection instead of joining
    // it.
    press(table.viewport(), rowCentre(table, 3), Qt::RightButton);
    EXPECT_EQ(table.selectedRowIndexes(), QList<int>{3});

    // Disabling the table disables its viewport too. Row 2 is unselected and would take over the
    // selection in an enabled table, so {3} staying put shows the press was ignored.
    table.setEnabled(false);
    press(table.viewport(), rowCentre(table, 2), Qt::RightButton);
    EXPECT_EQ(table.selectedRowIndexes(), QList<int>{3});
}

// The plain catcher shows the pointing hand and the backup one does not, yet both report a press
// in the same way.
TEST(ClickCatchers, ReportEveryPressToADelegateThatListens)
{
    DeleteRecorder recorder;
    EventCatcherView tabArea;
    BackupEventCatcherView backup;
    EXPECT_EQ(tabArea.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_NE(backup.cursor().shape(), Qt::PointingHandCursor);
    // The casts give both list elements one pointer type; without them the type of the braced list
    // could not be deduced.
    for (EventCatcherView *view : {static_cast<EventCatcherView *>(&tabArea), static_cast<EventCatcherView *>(&backup)}) {
        view->resize(100, 40);
        view->setDelegate(&recorder);
        press(view, QPoint(12, 7), Qt::LeftButton);
    }
    EXPECT_EQ(recorder.clicks, (QList<QPointF>{QPointF(12, 7), QPointF(12, 7)}));

    QObject bystander;
    // Replacing the delegate cuts off the old one: the recorder stays at two clicks after a third
    // press.
    tabArea.setDelegate(&bystander);
    press(&tabArea, QPoint(3, 3), Qt::LeftButton);
    EXPECT_EQ(recorder.clicks.size(), 2);
}

// The tag is what ties the cursor to the enabled state. The second button has no tag set and keeps
// the hand even when disabled.
TEST(HoverButton, TaggedButtonHidesTheHandOnlyWhileDisabled)
{
    NSButtonHover help;
    help.setTag(NSButtonHover::kNoHandWhenDisabledTag);
    EXPECT_EQ(help.cursor().shape(), Qt::PointingHandCursor);
    help.setEnabled(false);
    EXPECT_NE(help.cursor().shape(), Qt::PointingHandCursor);
    help.setEnabled(true);
    EXPECT_EQ(help.cursor().shape(), Qt::PointingHandCursor);

    NSButtonHover other;
    other.setEnabled(false);
    EXPECT_EQ(other.cursor().shape(), Qt::PointingHandCursor);
}

// A press alone starts the drag, and the new check must come after the drag has ended, not when it
// begins.
TEST(FullDiskAccessDrag, DragsBothProgramsThenAsksForANewCheck)
{
    TestEnvironment env;
    env.setKeys({{QStringLiteral("ApplicationExecPath"), QStringLiteral("/opt/orvane/bin/orvane")},
                 {QStringLiteral("DaemonExecPath"), QStringLiteral("/opt/orvane/libexec/orvane-daemon")}});
    QObject context;
    int checks = 0;
    // The handler is set on the class, not on a button, so it outlasts the button and has to be
    // cleared by hand at the end of the test.
    DragButton::setDraggingEndedHandler(&context, [&] { ++checks; });
    DragButton button;
    button.resize(120, 30);
    QList<QUrl> dragged;
    // Takes the place of the real drag loop, which would wait for a user. Inside it the drag is
    // still under way, so the counter must read 0 here and 1 once press() has returned.
    button.setDragRunner([&](QDrag *drag) {
        dragged = drag->mimeData()->urls();
        EXPECT_EQ(checks, 0) << "the check waits for the end of the drag";
        return Qt::CopyAction;
    });
    press(&button, QPoint(40, 10), Qt::LeftButton);
    EXPECT_EQ(dragged, (QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/opt/orvane/bin/orvane")),
                                    QUrl::fromLocalFile(QStringLiteral("/opt/orvane/libexec/orvane-daemon"))}));
    EXPECT_EQ(checks, 1);
    // The handler refers to the local counter; left in place, it would point at a dead variable
    // when a later drag ended.
    DragButton::setDraggingEndedHandler(nullptr, {});
}

// The clickable strip is counted from the cell's left edge and includes its last point: 21
// toggles, 22 does not.
TEST(CheckBoxCell, OnlyTheFirst21PointsToggle)
{
    QStandardItemModel model(1, 1);
    auto *item = new QStandardItem(QStringLiteral("report.pdf"));
    item->setCheckable(true);
    item->setCheckState(Qt::Unchecked);
    model.setItem(0, 0, item);
    ImageAndTextAndCheckBox cell;
    QStyleOptionViewItem option;
    // The cell starts at x = 30, so offset 8 is sent as x = 38. Code that measured from 0 would
    // find that beyond 21 and fail the last check.
    option.rect = QRect(30, 0, 300, 24);

    // Sends the press and release pair of a full click and returns the resulting state. The state
    // carries over between calls, so a later expectation depends on the earlier clicks.
    const auto click = [&](int offset) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(30 + offset, 12), QPointF(30 + offset, 12), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            // QStyledItemDelegate narrows editorEvent to protected, while the base class has it
            // public, so the call goes through a base reference.
            QAbstractItemDelegate &delegate = cell;
            delegate.editorEvent(&event, &model, option, model.index(0, 0));
        }
        return item->checkState();
    };
    EXPECT_EQ(click(22), Qt::Unchecked); // the icon
    EXPECT_EQ(click(120), Qt::Unchecked); // the title
    EXPECT_EQ(click(21), Qt::Checked);
    EXPECT_EQ(click(8), Qt::Unchecked);
}

// In a list, Space on the current row ticks its box and ticks it off again,
// as the table's standard cells answer it.
TEST(CheckBoxCell, SpaceOnTheCurrentRowToggles)
{
    QStandardItemModel model(2, 1);
    for (int row = 0; row < 2; ++row) {
        auto *item = new QStandardItem(QStringLiteral("file %1").arg(row));
        item->setCheckable(true);
        item->setCheckState(Qt::Unchecked);
        model.setItem(row, 0, item);
    }
    ImageAndTextAndCheckBox cell;
    QTableView table;
    table.setItemDelegate(&cell);
    table.setModel(&model);
    table.resize(300, 120);
    table.show();
    // The key acts on the current index, so it has to be set first. Row 1 is used so that row 0
    // can show that other boxes stay as they were.
    table.setCurrentIndex(model.index(1, 0));
    sendKey(&table, Qt::Key_Space);
    EXPECT_EQ(model.item(1, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(model.item(0, 0)->checkState(), Qt::Unchecked);
    sendKey(&table, Qt::Key_Space);
    EXPECT_EQ(model.item(1, 0)->checkState(), Qt::Unchecked);
}

// The three rows share one title, so the differences in size come from the icon alone.
TEST(IconCell, SizeCountsA16PointIconWhateverTheImage)
{
    QStandardItemModel model(3, 1);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("Documents")));
    QPixmap small(16, 16), large(32, 32);
    small.fill(Qt::blue);
    large.fill(Qt::blue);
    model.setItem(1, 0, new QStandardItem(QIcon(small), QStringLiteral("Documents")));
    model.setItem(2, 0, new QStandardItem(QIcon(large), QStringLiteral("Documents")));
    ImageAndTextCell cell;
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 200, 24);
    const QSize none = cell.sizeHint(option, model.index(0, 0));
    const QSize sixteen = cell.sizeHint(option, model.index(1, 0));
    const QSize thirtyTwo = cell.sizeHint(option, model.index(2, 0));
    EXPECT_EQ(sixteen.width(), none.width() + 16);
    // Compares the whole size, so a 32 pixel image may add neither width nor height over the 16
    // pixel one.
    EXPECT_EQ(thirtyTwo, sixteen);
    EXPECT_TRUE(cell.hitsContent(option, model.index(2, 0), QPointF(5, 3)));
    // The same point counts as content in the row with an icon and not in the row without one.
    EXPECT_FALSE(cell.hitsContent(option, model.index(0, 0), QPointF(5, 3)));
}

namespace {

// Picks a special cell for row 1 and answers null elsewhere, which tells the column to fall back
// to its own cell.
struct LoadingRowChooser : QObject, CustomNSTableColumnDelegate {
    QStyledItemDelegate loadingCell;
    QAbstractItemDelegate *tableColumnInTableViewDataCellForRow(CustomNSTableColumn *, QAbstractItemView *,
                                                                int row) override
    {
        return row == 1 ? &loadingCell : nullptr;
    }
};

} // namespace

// Row 1 is asked three times: with no delegate, with one that chooses a cell, and with one that
// cannot choose. Only the middle case may leave the column's own cell.
TEST(ChoosingColumn, RowsWithoutAChosenCellUseTheColumnsCell)
{
    QTableView table;
    ImageAndTextCell ownCell;
    CustomNSTableColumn column(&table, &ownCell);
    EXPECT_EQ(column.dataCellForRow(1), &ownCell);
    LoadingRowChooser chooser;
    column.setTableDelegate(&chooser);
    EXPECT_EQ(column.dataCellForRow(0), &ownCell);
    EXPECT_EQ(column.dataCellForRow(1), &chooser.loadingCell);
    QObject bystander;
    column.setTableDelegate(&bystander);
    EXPECT_EQ(column.dataCellForRow(1), &ownCell);
}

TEST(SettingsHeader, GradientOnlyWhileExpanded)
{
    OVSettingsHeaderGradientBox box;
    box.resize(200, 40);
    box.setIsExpanded(true);
    // grab() paints the widget into an image without showing it, so no window is needed.
    const QImage open = box.grab().toImage();
    // The top of the gradient is the light blue-grey of an open section.
    EXPECT_EQ(QColor(open.pixel(100, 0)).name(), QStringLiteral("#eaf0f4"));
    box.setIsExpanded(false);
    const QImage closed = box.grab().toImage();
    EXPECT_NE(QColor(closed.pixel(100, 1)).name(), QStringLiteral("#eaf0f4"));
}

TEST(HoverButton, OnlyTheTaggedButtonSwapsItsImageUnderTheMouse)
{
    // The centre of the shipped images: white at rest, light blue under the mouse.
    const auto centre = [](const NSButtonHover &button) {
        // (65, 14) is the middle of the requested 130 by 28 pixels.
        return QColor(button.icon().pixmap(QSize(130, 28)).toImage().pixel(65, 14));
    };
    const auto hover = [](NSButtonHover &button, QEvent::Type type) {
        if (type == QEvent::Enter) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(&button, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&button, &leave);
        }
    };
    NSButtonHover cleanup;
    cleanup.setTag(NSButtonHover::kSwapsImageTag);
    hover(cleanup, QEvent::Enter);
    // Stops the test here if there is no icon, because reading a pixel from an empty image would
    // be out of range.
    ASSERT_FALSE(cleanup.icon().isNull()) << "the hover image is shipped";
    EXPECT_EQ(centre(cleanup), QColor(169, 214, 244));
    hover(cleanup, QEvent::Leave);
    ASSERT_FALSE(cleanup.icon().isNull()) << "the resting image is shipped";
    EXPECT_EQ(centre(cleanup), QColor(Qt::white));

    NSButtonHover other;
    other.setTag(NSButtonHover::kNoHandWhenDisabledTag);
    hover(other, QEvent::Enter);
    // A button with another tag gets no image at all on hover, not even the resting one.
    EXPECT_TRUE(other.icon().isNull());
}
