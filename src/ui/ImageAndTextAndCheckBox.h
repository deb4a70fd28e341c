#pragma once

#include <QPixmap>
#include <QStyledItemDelegate>

// The rows of the search-result and trash lists: a check box, a 16 by 16
// icon and the text. A click on the check box (within the first 21 points
// of the row, past a 5-point margin) or Space on the current row toggles
// it; a click on the icon or the text leaves it alone.
class ImageAndTextAndCheckBox : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ImageAndTextAndCheckBox(QObject *parent = nullptr);

    QPixmap image() const { return mImage; }
    // A different image is kept at 16 by 16; the same one again changes
    // nothing.
    void setImage(const QPixmap &image);
    QPixmap imageForIndex(const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    static bool toggle(QAbstractItemModel *model, const QModelIndex &index);

    QPixmap mImage;
};
