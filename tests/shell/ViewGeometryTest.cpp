/*
 * Checks the arithmetic behind the custom views' drawing without creating a widget: plain
 * rectangles, points and sizes go in, and the results are compared with numbers worked out by
 * hand. Tests with several inputs walk a table of cases. The cell tests build on one another's
 * results: the icon's place fixes the middle line on which the text is levelled, and the row
 * height has to leave room for both.
 */
#include "ui/CellGeometry.h"
#include "ui/OVLevelIndicator.h"
#include "ui/OVProgressIndicator.h"
#include "ui/SplitViewLimits.h"
#include "ui/TabSelectionShape.h"
#include "ui/WindowDragGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Compares side by side, so a failure tells which of x, y, width and height is off, and one wrong
// side does not stop the check of the others. A failure carries this helper's line, not the
// caller's, so a loop that calls it sets a SCOPED_TRACE first.
void expectRect(const QRectF &actual, const QRectF &expected)
{
    EXPECT_DOUBLE_EQ(actual.x(), expected.x());
    EXPECT_DOUBLE_EQ(actual.y(), expected.y());
    EXPECT_DOUBLE_EQ(actual.width(), expected.width());
    EXPECT_DOUBLE_EQ(actual.height(), expected.height());
}

} // namespace

TEST(WindowDragGeometry, ResizeBoxSitsBesideTheBottomRightCorner)
{
    // The box starts 5.5 past the frame's right and bottom edges. The second frame, away from the
    // origin, shows that position counts as well as size: 40 + 100 + 5.5 = 145.5 and 30 + 50 + 5.5
    // = 85.5.
    expectRect(WindowDragGeometry::resizeBox(QRectF(0, 0, 800, 600)), QRectF(805.5, 605.5, 16, 16));
    expectRect(WindowDragGeometry::resizeBox(QRectF(40, 30, 100, 50)), QRectF(145.5, 85.5, 16, 16));
}

TEST(WindowDragGeometry, MovesAndResizesWithinTheWindowLimits)
{
    const QRectF start(100, 100, 900, 600);
    const QSizeF minimum(820, 560);
    const QSizeF maximum(1200, 900);
    expectRect(WindowDragGeometry::movedFrame(start, QPointF(30, -20)), QRectF(130, 80, 900, 600));

    struct Case {
        QPointF delta;
        QSizeF size;
    };
    // The delta is added to 900 x 600 and the sum is then held between the limits: in the last
    // case 900 + 400 = 1300 stops at 1200, while 600 - 300 = 300 is raised to 560. The top-left
    // corner stays at (100, 100) throughout.
    const Case cases[] = {
        {{50, 40}, {950, 640}},     // the corner follows the mouse
        {{500, 500}, {1200, 900}},  // never above the maximum
        {{-200, -100}, {820, 560}}, // never below the minimum
        {{400, -300}, {1200, 560}}, // each side held on its own
    };
    for (const Case &c : cases) {
        const QRectF frame = WindowDragGeometry::resizedFrame(start, c.delta, minimum, maximum);
        SCOPED_TRACE(testing::Message() << c.delta.x() << "," << c.delta.y());
        expectRect(frame, QRectF(start.topLeft(), c.size));
    }
}

TEST(SplitViewLimits, KeepsTheDividerAwayFromBothEnds)
{
    struct Case {
        Qt::Orientation orientation;
        QSizeF size;
        double proposedMinimum, minimum, proposedMaximum, maximum;
    };
    // The orientation is the direction in which the views follow one another, not that of the
    // divider. Stacked views are therefore limited along their height: 20 + 150 = 170 and 480 -
    // 100 = 380.
    const Case cases[] = {
        // Stacked views (a horizontal divider), 500 high: +150 and -100.
        {Qt::Vertical, {300, 500}, 20, 170, 480, 380},
        // Side by side (vertical dividers), 1000 wide: +500 and -450.
        {Qt::Horizontal, {1000, 400}, 0, 500, 1000, 550},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(SplitViewLimits::constrainMinCoordinate(c.proposedMinimum, c.size, c.orientation), c.minimum);
        EXPECT_DOUBLE_EQ(SplitViewLimits::constrainMaxCoordinate(c.proposedMaximum, c.size, c.orientation), c.maximum);
    }
    const QRectF drawn(0, 249, 300, 1);
    expectRect(SplitViewLimits::effectiveRect(drawn, true), drawn);
    EXPECT_TRUE(SplitViewLimits::effectiveRect(drawn, false).isEmpty());
}

TEST(TabSelectionShape, BlockWithANotchAtItsRightEnd)
{
    const QRectF row(0, 0, 190, 44);
    const QRectF block = TabSelectionShape::blockRect(row);
    // The block ends at x = 192, two past the row, and spans y 1.5 to 32.5, so its middle is 17,
    // the height of the notch's tip. The notch's open side reaches one beyond the block's top and
    // bottom, to 0.5 and 33.5.
    expectRect(block, QRectF(1, 1.5, 191, 31));
    const QPolygonF notch = TabSelectionShape::notch(block);
    ASSERT_EQ(notch.size(), 3);
    EXPECT_EQ(notch[0], QPointF(191, 0.5));
    EXPECT_EQ(notch[1], QPointF(175.5, 17));
    EXPECT_EQ(notch[2], QPointF(191, 33.5));

    const QPainterPath path = TabSelectionShape::selectionPath(row);
    EXPECT_TRUE(path.contains(QPointF(50, 15)));
    // At x = 185 the notch has opened to (185 - 175.5) / 15.5 of its half height of 16.5, about 10
    // either side of 17. It covers roughly y 7 to 27 there, so 3 is still block and 17 is not.
    EXPECT_TRUE(path.contains(QPointF(185, 3)));   // above the notch
    EXPECT_FALSE(path.contains(QPointF(185, 17))); // inside the notch: a hole
    EXPECT_FALSE(path.contains(QPointF(50, 36)));  // below the block
}

TEST(CellGeometry, IconAndTextPlaces)
{
    const QRectF frame(10, 20, 200, 24);
    const double text = 14;
    // The icon's middle, 23 + 8 = 31, is one above the row's own middle of 32. Text 14 high
    // therefore starts at 31 - 7 = 24.
    expectRect(CellGeometry::imageRect(frame, true), QRectF(13, 23, 16, 16));
    EXPECT_TRUE(CellGeometry::imageRect(frame, false).isNull());
    // The text's line is centred on the icon's middle (31), with or without
    // an icon.
    expectRect(CellGeometry::titleRect(frame, text, true), QRectF(27, 24, 181, 24));
    expectRect(CellGeometry::titleRect(frame, text, false), frame);
    expectRect(CellGeometry::titleRectRegular(frame, text), QRectF(10, 24, 200, 24));
    // Text begins 3 in from the cell's left edge, or 25 in with an icon, which leaves 6 between
    // the icon's right side at 29 and the text at 35.
    EXPECT_EQ(CellGeometry::textOrigin(frame, text, false), QPointF(13, 24));
    EXPECT_EQ(CellGeometry::textOrigin(frame, text, true), QPointF(35, 24));

    // With an icon, x = 14 hits even though y = 21 is above the icon's top at 23. Without one the
    // same point misses, as does x = 40, past the icon's right side.
    EXPECT_TRUE(CellGeometry::hitsContent(frame, QPointF(14, 21), true));
    EXPECT_FALSE(CellGeometry::hitsContent(frame, QPointF(14, 21), false));
    EXPECT_FALSE(CellGeometry::hitsContent(frame, QPointF(40, 21), true));
}

// At every font a desktop gives and every row a view makes: the text lies in
// its row, level with the icon's middle, and the icon in the row; a row of
// the cells' own height holds both with their gaps.
TEST(CellGeometry, TextLevelWithTheIconInsideItsRow)
{
    struct Case {
        double rowHeight;
        double textHeight;
    };
    const Case cases[] = {{17, 14}, {18, 14}, {20, 17.5}, {24, 14}, {30, 14}, {30, 22}, {26, 22}, {19, 15}, {45, 37}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rowHeight << " high, text " << c.textHeight);
        const QRectF row(4, 100, 300, c.rowHeight);
        const QRectF icon = CellGeometry::imageRect(row, true);
        for (const bool hasImage : {true, false}) {
            const double top = CellGeometry::textOrigin(row, c.textHeight, hasImage).y();
            EXPECT_GE(top, row.top());
            EXPECT_LE(top + c.textHeight, row.bottom());
            // The icon's middle is the measure even when the cell has no icon, so that rows with
            // and without one keep their text on the same level, to within a pixel.
            EXPECT_LE(std::abs(top + c.textHeight / 2 - icon.center().y()), 1.0);
            EXPECT_EQ(CellGeometry::titleRectRegular(row, c.textHeight).top(), top);
        }
        EXPECT_EQ(CellGeometry::titleRect(row, c.textHeight, true).top(),
                  CellGeometry::textOrigin(row, c.textHeight, true).y());
        EXPECT_GE(icon.top(), row.top());
        EXPECT_LE(icon.bottom(), row.bottom());
    }

    struct Height {
        double text;
        double row;
    };
    // The least row where the font allows it; the icon's side and the
    // text's line with their gaps where it does not.
    const Height heights[] = {{10, 18}, {14, 18}, {17.5, 22}, {22, 26}, {37, 41}};
    // The expected rows fit the text plus 4, rounded up, and at least 18: 17.5 + 4 = 21.5 gives
    // 22, while 10 + 4 = 14 gives 18. At least one pixel must stay free above and below the text.
    for (const Height &h : heights) {
        SCOPED_TRACE(h.text);
        EXPECT_EQ(CellGeometry::rowHeight(h.text), h.row);
        const QRectF row(0, 0, 300, h.row);
        const double top = CellGeometry::textOrigin(row, h.text, true).y();
        EXPECT_GE(top, 1.0);
        EXPECT_LE(top + h.text, h.row - 1.0);
    }
    // The width grows by 3, or by 19 with an icon (3 + 16). The height is the larger of the one
    // given and the row height for the text: 20 stays, 14 becomes 18 and 22 becomes 26.
    EXPECT_EQ(CellGeometry::cellSize(QSizeF(100, 20), 14, false), QSizeF(103, 20));
    EXPECT_EQ(CellGeometry::cellSize(QSizeF(100, 14), 14, true), QSizeF(119, 18));
    EXPECT_EQ(CellGeometry::cellSize(QSizeF(100, 22), 22, true), QSizeF(119, 26));

    // A row lower than the text: centred on the row, the icon kept inside.
    const QRectF low(0, 50, 300, 12);
    // The row's middle is 56, so the text starts at 56 - 7 = 49, one above the row. The icon, 16
    // high, would start at 48 if centred, but stops at the row's top.
    EXPECT_EQ(CellGeometry::textOrigin(low, 14, true).y(), 49);
    EXPECT_EQ(CellGeometry::imageRect(low, true).top(), 50);
}

TEST(CellGeometry, CheckBoxCellPlacesAndClickLimit)
{
    const QRectF frame(10, 0, 200, 24);
    const QRectF box = CellGeometry::checkBoxFrame(frame);
    expectRect(box, QRectF(15, 0, 200, 24));
    // The image origin takes the cell's own frame, the title rectangle the box already shifted by
    // 5. Both arrive at 36, as 10 + 5 + 21 and as 15 + 21; passing the wrong one would be 5 off.
    EXPECT_EQ(CellGeometry::checkBoxImageOrigin(frame, true), QPointF(36, 4));
    expectRect(CellGeometry::checkBoxTitleRect(box, true), QRectF(36, 0, 179, 24));
    expectRect(CellGeometry::checkBoxTitleRect(box, false), box);

    struct Case {
        double offset;
        bool toggles;
    };
    // The limit counts from the cell's left edge, not from the shifted box, and 21 itself still
    // toggles.
    for (const Case c : {Case{0, true}, Case{21, true}, Case{21.5, false}, Case{22, false}, Case{120, false}})
        EXPECT_EQ(CellGeometry::clickTogglesCheckBox(frame, frame.x() + c.offset), c.toggles) << c.offset;
}

TEST(CellGeometry, TextCellTitleOffsets)
{
    struct Case {
        const char *cell;
        double y;
        double expected;
    };
    // An odd height makes rounding visible: (29 - 14) / 2 = 7.5 has a half in it, which the secure
    // field keeps (2.5) and the centered one does not (3).
    const QRectF odd(0, 40, 100, 29);
    const Case cases[] = {
        {"secure", CellGeometry::secureFieldTitleY(odd, 14), 2.5}, // not offset by the origin
        {"centered", CellGeometry::centeredFieldTitleY(odd, 14), 3},
        {"plain", CellGeometry::plainFieldTitleY(QRectF(0, 10, 100, 30), 14), 12.7},
        {"button", CellGeometry::centerButtonTitleY(QRectF(0, 0, 80, 30), QRectF(0, 8, 80, 14)), 6},
        {"button rounded up", CellGeometry::centerButtonTitleY(QRectF(0, 0, 80, 30), QRectF(0, 7.5, 80, 14)), 7},
    };
    // A tolerance is needed because 12.7 has no exact binary form.
    for (const Case &c : cases)
        EXPECT_NEAR(c.y, c.expected, 1e-9) << c.cell;
}

TEST(QuotaBar, WidthColoursAndPercentageRule)
{
    EXPECT_DOUBLE_EQ(OVLevelIndicator::barWidth(200, 1), 2);
    EXPECT_DOUBLE_EQ(OVLevelIndicator::barWidth(200, 100), 200);
    // Only the leading channel is compared, so the shades may change but the step from green to
    // red between 98 and 99 may not.
    EXPECT_GT(OVLevelIndicator::barColours(98).bottom.green(), OVLevelIndicator::barColours(98).bottom.red());
    EXPECT_GT(OVLevelIndicator::barColours(99).bottom.red(), OVLevelIndicator::barColours(99).bottom.green());
    EXPECT_EQ(OVLevelIndicator::barColours(99).text, QColor(Qt::white));
    EXPECT_LT(OVLevelIndicator::barColours(98).text.lightness(), 80);
}

TEST(ProgressPie, AngleOverTheRange)
{
    // The angle is the value's share of the range times 360: 15 in 10 to 20 is half, so 180. A
    // value below the minimum gives a negative angle.
    EXPECT_DOUBLE_EQ(OVProgressIndicator::pieAngle(90, 0, 100), 324);
    EXPECT_DOUBLE_EQ(OVProgressIndicator::pieAngle(100, 0, 100), 360);
    EXPECT_DOUBLE_EQ(OVProgressIndicator::pieAngle(15, 10, 20), 180);
    EXPECT_LT(OVProgressIndicator::pieAngle(-1, 0, 100), 0);
    // A busy indicator (empty range) neither divides by zero nor fills.
    EXPECT_LT(OVProgressIndicator::pieAngle(-1, 0, 0), 0);
    EXPECT_NEAR(OVProgressIndicator::degreesToRadians(180), 3.14159, 1e-4);
}
