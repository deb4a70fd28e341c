/*
 * Works out positions and sizes for cells from plain numbers, with no drawing and no state. The
 * icon-and-text functions build on each other: imageRect gives the icon, textTop centres the line
 * on it, and textOrigin combines textFrame and titleRectRegular. A change to imageRect therefore
 * moves the text too.
 */
#include "ui/CellGeometry.h"

#include <algorithm>
#include <cmath>

namespace CellGeometry {

namespace {

constexpr double kImageInset = 3.0;
constexpr double kCheckBoxInset = 5.0;
constexpr double kTextGap = 2.0;
constexpr double kIconGap = 1.0;

} // namespace

double rowHeight(double textHeight)
{
    // A text 15.2 high gives 16 + 4 = 20. The icon's 16 + 2 = 18 is the larger of the fixed terms,
    // so no row is lower than that.
    return std::max({kLeastRowHeight, std::ceil(textHeight) + 2.0 * kTextGap, kIconSide + 2.0 * kIconGap});
}

QRectF imageRect(const QRectF &frame, bool hasImage)
{
    if (!hasImage)
        return QRectF();
    // In a frame 20 high the icon starts 2 - 1 = 1 below the top; in one 16 high the result would
    // be -1, which the maximum below brings back to the top.
    const double y = frame.y() + std::ceil((frame.height() - kIconSide) / 2.0) - 1.0;
    return QRectF(frame.x() + kImageInset, std::max(y, frame.y()), kIconSide, kIconSide);
}

double textTop(const QRectF &frame, double textHeight)
{
    // Must be handled first: with a text higher than the frame, the upper bound of the clamp below
    // would lie under the lower one, which std::clamp does not allow.
    if (textHeight > frame.height())
        return std::round(frame.y() - (textHeight - frame.height()) / 2.0);
    // For a frame at 0, 20 high, and a text 15 high, the icon's middle is 9, and 9 - 7.5 = 1.5
    // rounds to 2, within 0 to 5.
    const double middle = imageRect(frame, true).center().y();
    const double top = std::round(middle - textHeight / 2.0);
    return std::clamp(top, frame.y(), frame.y() + frame.height() - textHeight);
}

QRectF titleRect(const QRectF &frame, double textHeight, bool hasImage)
{
    if (!hasImage)
        return frame;
    // The right edge ends 2 points before the frame's, as 17 - 19 = -2. The height stays the
    // frame's, so the bottom moves down with the top.
    return QRectF(frame.x() + 17.0, textTop(frame, textHeight), frame.width() - 19.0, frame.height());
}

QRectF titleRectRegular(const QRectF &frame, double textHeight)
{
    QRectF rect = frame;
    rect.moveTop(textTop(frame, textHeight));
    return rect;
}

QRectF textFrame(const QRectF &frame, bool hasImage)
{
    if (!hasImage)
        return frame;
    // The icon ends at 3 + 16 = 19, so the text frame starts 22 points in; from x = 10.5 that is
    // 32.5, cut to 32.
    const double left = std::trunc(imageRect(frame, true).right() + kImageInset);
    return QRectF(QPointF(left, frame.top()), QPointF(frame.right(), frame.bottom()));
}

QPointF textOrigin(const QRectF &frame, double textHeight, bool hasImage)
{
    const QRectF title = titleRectRegular(textFrame(frame, hasImage), textHeight);
    return QPointF(title.x() + kImageInset, title.y());
}

QSizeF cellSize(const QSizeF &standard, double textHeight, bool hasImage)
{
    return QSizeF(standard.width() + (hasImage ? kIconSide : 0.0) + 3.0,
                  std::max(standard.height(), rowHeight(textHeight)));
}

bool hitsContent(const QRectF &frame, const QPointF &point, bool hasImage)
{
    return hasImage && QRectF(frame.x() + kImageInset, frame.y(), kIconSide, kIconSide).contains(point);
}

QRectF checkBoxFrame(const QRectF &frame)
{
    return frame.translated(kCheckBoxInset, 0.0);
}

QPointF checkBoxImageOrigin(const QRectF &frame, bool hasImage)
{
    if (!hasImage)
        return QPointF();
    // 5 + (5 + 16) = 26 points from the frame's left edge.
    const double x = frame.x() + kCheckBoxInset + (kCheckBoxInset + kIconSide);
    // The icon's bottom edge sits at the rounded-up middle plus half the
    // icon, so the icon is centred.
    const double bottom = frame.y() + std::ceil((frame.height() + kIconSide) / 2.0);
    return QPointF(x, bottom - kIconSide);
}

QRectF checkBoxTitleRect(const QRectF &checkBoxFrame, bool hasImage)
{
    if (!hasImage)
        return checkBoxFrame;
    const double shift = kIconSide + kCheckBoxInset;
    // Only the left edge moves, by 21 points; the right edge stays, so the title gets narrower.
    return checkBoxFrame.adjusted(shift, 0.0, 0.0, 0.0);
}

bool clickTogglesCheckBox(const QRectF &frame, double x)
{
    // The limit itself still counts, and there is no lower bound on x.
    return x <= frame.x() + kCheckBoxInset + kIconSide;
}

double secureFieldTitleY(const QRectF &bounds, double textHeight)
{
    return bounds.height() / 2.0 - textHeight / 2.0 - 5.0;
}

double centeredFieldTitleY(const QRectF &bounds, double textHeight)
{
    // For a height of 30 and a text of 15, 15 - 7.5 - 5 = 2.5 becomes 3.
    return std::ceil(secureFieldTitleY(bounds, textHeight));
}

double plainFieldTitleY(const QRectF &bounds, double textHeight)
{
    // With 20 high bounds at 0 and a text of 15, the result is -0.5 + 5 / 5 = 0.5.
    return bounds.y() - 0.5 + (bounds.height() - textHeight) / 5.0;
}

double centerButtonTitleY(const QRectF &bounds, const QRectF &standardTitle)
{
    // For bounds from 0 to 24 and a standard title at 2, 16 high, this gives 24 - 2 - 16 - 2 = 4.
    return std::ceil(bounds.bottom() - (standardTitle.top() - bounds.top()) - standardTitle.height() - 2.0);
}

} // namespace CellGeometry
