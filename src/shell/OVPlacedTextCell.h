#pragma once

#include <QStyledItemDelegate>

// A text cell that puts its text at a height of its own rule instead of the
// standard one; the members of the family differ only in that rule (and in
// how they show the text).
class OVPlacedTextCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit OVPlacedTextCell(QObject *parent = nullptr);

    // Where the text goes in a cell of these bounds.
    QRectF titleRectForBounds(const QRectF &bounds, double textHeight) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    // The title's y; the rules measure from the cell's own top, and a table
    // adds the row's.
    virtual double titleY(const QRectF &bounds, double textHeight) const = 0;
    virtual double titleIndent() const { return 0; }
    // Whether editing uses the placed rectangle (else the whole cell).
    virtual bool placesEditor() const { return true; }
    virtual QString shownText(const QString &text) const { return text; }
    // The text colour of this drawing; none for the row's own.
    virtual QColor textColour() const { return QColor(); }
};
