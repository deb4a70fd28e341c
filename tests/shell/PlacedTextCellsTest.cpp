/*
 * Opens editors in a real one-cell table and renders password fields to images, to pin down where
 * the placed cells put their editor and the secure field its text. EditingTable sends synthetic
 * mouse and key events to the widgets, so an opening passes through the view and the delegate as a
 * user's would. The first test compares the editor's geometry with the cell's own title rectangle
 * or the whole cell, depending on how it was opened. The second compares the first inked row of
 * two fields. Both need a running QApplication, which they do not create.
 */
#include "ui/MyTextFieldCell.h"
#include "ui/OVCenteredTextFieldCell.h"
#include "ui/OVCustomSecureTextFieldCell.h"
#include "ui/OVVerticalSecureTextField.h"
#include "ui/OVVerticalSecureTextFieldCell.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A one-row table with tall rows, so that a placed editor and one that fills
// the cell differ.
struct EditingTable {
    QStandardItemModel model{1, 1};
    QTableView table;
    // A view does not take ownership of its delegate, so the cell must outlive this table; the
    // test declares the cell first for that reason.
    explicit EditingTable(QAbstractItemDelegate *cell)
    {
        model.setItem(0, 0, new QStandardItem(QStringLiteral("Macintosh HD")));
        table.setModel(&model);
        table.setItemDelegate(cell);
        table.verticalHeader()->setDefaultSectionSize(40);
        table.horizontalHeader()->setDefaultSectionSize(200);
        table.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
        table.resize(300, 200);
        table.show();
        // Lets the layout settle, so that cell() answers with the final rectangle.
        QApplication::processEvents();
    }
    QModelIndex index() const { return model.index(0, 0); }
    QRect cell() const { return table.visualRect(index()); }
    QWidget *editor() const { return table.indexWidget(index()); }
    void clickToEdit()
    {
        const QPoint at = cell().center();
        // The view opens an editor on a double click only if the same index was pressed before,
        // hence the complete sequence of press, release, double click and release.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            const bool down = type != QEvent::MouseButtonRelease;
            QMouseEvent event(type, at, table.viewport()->mapToGlobal(at), Qt::LeftButton,
                              down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(table.viewport(), &event);
        }
    }
    void keyToEdit()
    {
        // F2 edits the current index, so one has to be set first.
        table.setCurrentIndex(index());
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        QApplication::sendEvent(&table, &press);
    }
    // Escape closes the editor as a user would.
    void close()
    {
        if (QWidget *open = editor()) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(open, &escape);
        }
        table.setCurrentIndex(QModelIndex());
        QApplication::processEvents();
    }
};

} // namespace

TEST(PlacedTextCells, EditorsOpenedByClickOrKeyboardGoWhereEachCellSays)
{
    struct Case {
        const char *cell;
        // A factory, so that every row of the table gets a fresh cell.
        std::function<std::unique_ptr<OVPlacedTextCell>()> make;
        bool placedByClick;
        bool placedByKey;
    };
    const Case cases[] = {
        {"secure", [] { return std::make_unique<OVVerticalSecureTextFieldCell>(); }, true, true},
        {"custom secure", [] { return std::make_unique<OVCustomSecureTextFieldCell>(); }, true, true},
        {"centered", [] { return std::make_unique<OVCenteredTextFieldCell>(); }, false, true},
        {"plain", [] { return std::make_unique<MyTextFieldCell>(); }, false, false},
    };
    for (const Case &c : cases) {
        const auto cell = c.make();
        EditingTable table(cell.get());
        const QRect whole = table.cell();
        const double textHeight = table.table.fontMetrics().height();
        const QRect placed = cell->titleRectForBounds(QRectF(whole), textHeight).toRect();
        // If the two rectangles coincided, the checks below would pass wherever the editor went.
        ASSERT_NE(placed, whole) << c.cell;

        table.clickToEdit();
        ASSERT_NE(table.editor(), nullptr) << c.cell << ": a double click opens an editor";
        EXPECT_EQ(table.editor()->geometry(), c.placedByClick ? placed : whole) << c.cell << " by click";
        table.close();

        table.keyToEdit();
        ASSERT_NE(table.editor(), nullptr) << c.cell << ": F2 opens an editor";
        EXPECT_EQ(table.editor()->geometry(), c.placedByKey ? placed : whole) << c.cell << " by key";
        table.close();

        // A press earlier on does not make a later editor opened by the
        // program count as a click.
        table.clickToEdit();
        table.close();
        QApplication::processEvents();
        // This call carries no event, so the outcome expected is the one for the keyboard.
        table.table.edit(table.index());
        ASSERT_NE(table.editor(), nullptr) << c.cell;
        EXPECT_EQ(table.editor()->geometry(), c.placedByKey ? placed : whole) << c.cell << " by the program";
    }
}

namespace {

// The first row, from the top, with a dark pixel: where the dots begin.
int firstInkRow(QLineEdit &field)
{
    const QImage image = field.grab().toImage();
    // Skips the first 8 columns, so that a dark left edge does not count as ink, and searches the
    // left half, where the text starts.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 8; x < image.width() / 2; ++x)
            if (qGray(image.pixel(x, y)) < 100)
                return y;
    return -1;
}

} // namespace

TEST(PlacedTextCells, SecureFieldShowsItsTextFivePointsAboveTheMiddle)
{
    for (const int height : {30, 40}) {
        OVVerticalSecureTextField secure;
        // The reference: a plain line edit centres its text vertically.
        QLineEdit centred;
        for (QLineEdit *field : {static_cast<QLineEdit *>(&secure), &centred}) {
            field->setEchoMode(QLineEdit::Password);
            field->setFrame(false);
            field->setText(QStringLiteral("secret"));
            field->resize(200, height);
        }
        const int placedTop = firstInkRow(secure);
        // With the reference at row 17, a placed row of 11, 12 or 13 passes.
        const int centredTop = firstInkRow(centred);
        ASSERT_GE(placedTop, 0) << height;
        ASSERT_GE(centredTop, 0) << height;
        // Centred text less half a pixel of rounding, 5 points higher.
        EXPECT_NEAR(placedTop, centredTop - 5, 1) << height;
    }
}
