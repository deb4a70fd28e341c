#include "ui/CellGeometry.h"
#include "ui/OVLevelIndicator.h"
#include "ui/OVProgressIndicator.h"
#include "ui/SplitViewLimits.h"
#include "ui/TabSelectionShape.h"
#include "ui/WindowDragGeometry.h"

#include <gtest/gtest.h>

namespace {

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
    expectRect(block, QRectF(1, 1.5, 191, 31));
    const QPolygonF notch = TabSelectionShape::notch(block);
    ASSERT_EQ(notch.size(), 3);
    EXPECT_EQ(notch[0], QPointF(191, 0.5));
    EXPECT_EQ(notch[1], QPointF(175.5, 17));
    EXPECT_EQ(notch[2], QPointF(191, 33.5));

    const QPainterPath path = TabSelectionShape::selectionPath(row);
    EXPECT_TRUE(path.contains(QPointF(50, 15)));
    EXPECT_TRUE(path.contains(QPointF(185, 3)));   // above the notch
    EXPECT_FALSE(path.contains(QPointF(185, 17))); // inside the notch: a hole
    EXPECT_FALSE(path.contains(QPointF(50, 36)));  // below the block
}

TEST(CellGeometry, IconAndTextPlaces)
{
    const QRectF frame(10, 20, 200, 24);
    const double text = 14;
    expectRect(CellGeometry::imageRect(frame, true), QRectF(13, 23, 16, 16));
    EXPECT_TRUE(CellGeometry::imageRect(frame, false).isNull());
    expectRect(CellGeometry::titleRect(frame, text, true), QRectF(27, 26.3, 181, 24));
    expectRect(CellGeometry::titleRect(frame, text, false), frame);
    // The drawn text sits low in the row with or without an icon.
    expectRect(CellGeometry::titleRectRegular(frame, text), QRectF(10, 26.3, 200, 24));
    EXPECT_EQ(CellGeometry::textOrigin(frame, text, false), QPointF(13, 26.3));
    EXPECT_EQ(CellGeometry::textOrigin(frame, text, true), QPointF(35, 26.3));

    EXPECT_EQ(CellGeometry::cellSize(QSizeF(100, 20), false), QSizeF(103, 20));
    EXPECT_EQ(CellGeometry::cellSize(QSizeF(100, 20), true), QSizeF(119, 20));

    EXPECT_TRUE(CellGeometry::hitsContent(frame, QPointF(14, 21), true));
    EXPECT_FALSE(CellGeometry::hitsContent(frame, QPointF(14, 21), false));
    EXPECT_FALSE(CellGeometry::hitsContent(frame, QPointF(40, 21), true));
}

TEST(CellGeometry, CheckBoxCellPlacesAndClickLimit)
{
    const QRectF frame(10, 0, 200, 24);
    const QRectF box = CellGeometry::checkBoxFrame(frame);
    expectRect(box, QRectF(15, 0, 200, 24));
    EXPECT_EQ(CellGeometry::checkBoxImageOrigin(frame, true), QPointF(36, 4));
    expectRect(CellGeometry::checkBoxTitleRect(box, true), QRectF(36, 0, 179, 24));
    expectRect(CellGeometry::checkBoxTitleRect(box, false), box);

    struct Case {
        double offset;
        bool toggles;
    };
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
    const QRectF odd(0, 40, 100, 29);
    const Case cases[] = {
        {"secure", CellGeometry::secureFieldTitleY(odd, 14), 2.5}, // not offset by the origin
        {"centered", CellGeometry::centeredFieldTitleY(odd, 14), 3},
        {"plain", CellGeometry::plainFieldTitleY(QRectF(0, 10, 100, 30), 14), 12.7},
        {"button", CellGeometry::centerButtonTitleY(QRectF(0, 0, 80, 30), QRectF(0, 8, 80, 14)), 6},
        {"button rounded up", CellGeometry::centerButtonTitleY(QRectF(0, 0, 80, 30), QRectF(0, 7.5, 80, 14)), 7},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(c.y, c.expected, 1e-9) << c.cell;
}

TEST(QuotaBar, WidthColoursAndPercentageRule)
{
    EXPECT_DOUBLE_EQ(OVLevelIndicator::barWidth(200, 1), 2);
    EXPECT_DOUBLE_EQ(OVLevelIndicator::barWidth(200, 100), 200);
    EXPECT_GT(OVLevelIndicator::barColours(98).bottom.green(), OVLevelIndicator::barColours(98).bottom.red());
    EXPECT_GT(OVLevelIndicator::barColours(99).bottom.red(), OVLevelIndicator::barColours(99).bottom.green());
    EXPECT_EQ(OVLevelIndicator::barColours(99).text, QColor(Qt::white));
    EXPECT_LT(OVLevelIndicator::barColours(98).text.lightness(), 80);
}

TEST(ProgressPie, AngleOverTheRange)
{
    EXPECT_DOUBLE_EQ(OVProgressIndicator::pieAngle(90, 0, 100), 324);
    EXPECT_DOUBLE_EQ(OVProgressIndicator::pieAngle(100, 0, 100), 360);
    EXPECT_DOUBLE_EQ(OVProgressIndicator::pieAngle(15, 10, 20), 180);
    EXPECT_LT(OVProgressIndicator::pieAngle(-1, 0, 100), 0);
    // A busy indicator (empty range) neither divides by zero nor fills.
    EXPECT_LT(OVProgressIndicator::pieAngle(-1, 0, 0), 0);
    EXPECT_NEAR(OVProgressIndicator::degreesToRadians(180), 3.14159, 1e-4);
}
