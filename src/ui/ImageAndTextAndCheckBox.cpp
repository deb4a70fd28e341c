/*
 * Draws a row in layers, background, check box, icon and title, and turns left clicks on the box
 * and the Space key into a write of the check state to the model. The cell keeps no check state;
 * painting and toggling both read Qt::CheckStateRole from the index. Positions and the click zone
 * come from CellGeometry, and the icon that imageForIndex picks decides whether the title and the
 * size hint leave room for one.
 */
#include "ui/ImageAndTextAndCheckBox.h"

#include "ui/CellGeometry.h"
#include "ui/CellPainting.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace {

constexpr int kIndicatorSide = 16;
// The check box's own width before its title.
constexpr int kIndicatorWidth = kIndicatorSide + 2;

// The proportions are kept, so 32 by 64 becomes 8 by 16, and a null image stays null.
QPixmap iconSized(const QPixmap &image)
{
    if (image.isNull() || image.size() == QSize(kIndicatorSide, kIndicatorSide))
        return image;
    return image.scaled(kIndicatorSide, kIndicatorSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

ImageAndTextAndCheckBox::ImageAndTextAndCheckBox(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void ImageAndTextAndCheckBox::setImage(const QPixmap &image)
{
    if (image.cacheKey() == mImage.cacheKey())
        return;
    mImage = iconSized(image);
}

// The index's own icon comes first, then its pixmap, then the image set for the whole cell; null
// ones are passed over.
QPixmap ImageAndTextAndCheckBox::imageForIndex(const QModelIndex &index) const
{
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.canConvert<QIcon>() && !decoration.value<QIcon>().isNull())
        return decoration.value<QIcon>().pixmap(kIndicatorSide, kIndicatorSide);
    if (decoration.canConvert<QPixmap>() && !decoration.value<QPixmap>().isNull())
        return iconSized(decoration.value<QPixmap>());
    return mImage;
}

void ImageAndTextAndCheckBox::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    CellPainting::drawBackground(painter, opt);

    const QRectF frame = opt.rect;
    const QRectF box = CellGeometry::checkBoxFrame(frame);
    QStyleOptionViewItem check = opt;
    check.rect = QRect(int(box.x()), int(box.y() + (box.height() - kIndicatorSide) / 2), kIndicatorSide,
                       kIndicatorSide);
    const auto state = static_cast<Qt::CheckState>(index.data(Qt::CheckStateRole).toInt());
    // The three flags are cleared first so that exactly one is set; an index without a check state
    // reads as 0, which is unchecked.
    check.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
    check.state |= state == Qt::Checked ? QStyle::State_On
                   : state == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                   : QStyle::State_Off;
    const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, opt.widget);

    const QPixmap image = imageForIndex(index);
    if (!image.isNull())
        painter->drawPixmap(CellGeometry::checkBoxImageOrigin(frame, true), image);
    // The title's left edge moves 18 further right to clear the indicator.
    QRectF title = CellGeometry::checkBoxTitleRect(box, !image.isNull()).adjusted(kIndicatorWidth, 0, 0, 0);
    const double textHeight = opt.fontMetrics.height();
    title.setTop(frame.top() + (frame.height() - textHeight) / 2);
    // setTop keeps the bottom edge, so the height is set after it; a 24-high row with 16-high text
    // puts the title 4 below the top.
    title.setHeight(textHeight);
    CellPainting::drawText(painter, opt, title, text);
}

QSize ImageAndTextAndCheckBox::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Without an image the extra is 23 and with one 44; a text 100 wide thus asks for 127 or 148.
    const int extra = 5 + kIndicatorWidth + (imageForIndex(index).isNull() ? 0 : kIndicatorSide + 5);
    return QSize(opt.fontMetrics.horizontalAdvance(opt.text) + extra + 4,
                 int(std::ceil(CellGeometry::rowHeight(opt.fontMetrics.height()))));
}

bool ImageAndTextAndCheckBox::editorEvent(QEvent *event, QAbstractItemModel *model,
                                          const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        // Space on the current row ticks it, as a click on its box does.
        const int key = static_cast<QKeyEvent *>(event)->key();
        return (key == Qt::Key_Space || key == Qt::Key_Select) && toggle(model, index);
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton
        || !CellGeometry::clickTogglesCheckBox(option.rect, mouse->position().x()))
        return false;
    // Press and double click are claimed without a change, so that the release alone toggles and
    // one click counts once.
    if (type != QEvent::MouseButtonRelease)
        return true;
    return toggle(model, index);
}

bool ImageAndTextAndCheckBox::toggle(QAbstractItemModel *model, const QModelIndex &index)
{
    // A partly checked item becomes checked, and the result is false if the model refuses the
    // value.
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}
