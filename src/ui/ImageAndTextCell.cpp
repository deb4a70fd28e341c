/*
 * Lays out a row as an icon and one line of text, and takes the geometry for painting, size,
 * editor placement and hit testing from CellGeometry. Each of these asks imageForIndex whether
 * there is an icon, so they agree on whether room for one is needed. The index's decoration wins
 * over the image kept in the cell.
 */
#include "ui/ImageAndTextCell.h"

#include "ui/CellGeometry.h"
#include "ui/CellPainting.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

ImageAndTextCell::ImageAndTextCell(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QIcon ImageAndTextCell::imageForIndex(const QModelIndex &index) const
{
    const QVariant decoration = index.data(Qt::DecorationRole);
    if (decoration.canConvert<QIcon>() && !decoration.value<QIcon>().isNull())
        return decoration.value<QIcon>();
    if (decoration.canConvert<QPixmap>() && !decoration.value<QPixmap>().isNull())
        return QIcon(decoration.value<QPixmap>());
    return mImage;
}

void ImageAndTextCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    CellPainting::drawBackground(painter, opt);

    const QIcon icon = imageForIndex(index);
    const QRectF frame = opt.rect;
    if (!icon.isNull())
        icon.paint(painter, CellGeometry::imageRect(frame, true).toRect());
    const double textHeight = opt.fontMetrics.height();
    const QPointF origin = CellGeometry::textOrigin(frame, textHeight, !icon.isNull());
    // The text runs to the frame's right edge and is cut there by drawText if it is too long.
    const QRectF textRect(origin, QPointF(frame.right(), origin.y() + textHeight));
    CellPainting::drawText(painter, opt, textRect, text);
}

QSize ImageAndTextCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool hasImage = !imageForIndex(index).isNull();
    // The icon is taken out so that the style measures the item without it; cellSize is told about
    // the image through hasImage.
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    const QSize standard = style->sizeFromContents(QStyle::CT_ItemViewItem, &opt, QSize(), opt.widget);
    return CellGeometry::cellSize(standard, opt.fontMetrics.height(), hasImage).toSize();
}

void ImageAndTextCell::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    const bool hasImage = !imageForIndex(index).isNull();
    // QRect::bottom() is the last row inside, hence the 1 added below: a cell at 100, 20 high, has
    // bottom 119, and a title starting at 103 gets at most 17.
    QRectF title = CellGeometry::titleRect(option.rect, option.fontMetrics.height(), hasImage);
    // The editor needs the text's height, not the row's, below the title.
    title.setHeight(std::min<double>(title.height(), option.rect.bottom() - title.top() + 1));
    editor->setGeometry(title.toRect());
}

bool ImageAndTextCell::hitsContent(const QStyleOptionViewItem &option, const QModelIndex &index,
                                   const QPointF &point) const
{
    return CellGeometry::hitsContent(option.rect, point, !imageForIndex(index).isNull());
}
