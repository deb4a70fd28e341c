#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

// The rows of the file trees and lists: a 16 by 16 icon followed by the
// text, level with the icon's middle. The icon is the item's decoration,
// else the cell's own image; its own size never changes the layout. A row
// is at least as high as the font's line and the icon with their gaps.
class ImageAndTextCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ImageAndTextCell(QObject *parent = nullptr);

    QIcon image() const { return mImage; }
    void setImage(const QIcon &image) { mImage = image; }
    QIcon imageForIndex(const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    // A click on the icon counts as a click on the row's content.
    bool hitsContent(const QStyleOptionViewItem &option, const QModelIndex &index, const QPointF &point) const;

private:
    QIcon mImage;
};
