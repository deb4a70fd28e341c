#pragma once

#include <QStyledItemDelegate>

class QLineEdit;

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
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    // Where an editor opened by a click (editing) or by the keyboard or the
    // program (selection) goes.
    QRectF editorRect(const QRectF &bounds, double textHeight, bool byClick) const;

    // Puts a text field's own text where this cell's rule says, for fields
    // that show and edit their text in place.
    void placeFieldText(QLineEdit *field) const;

protected:
    // The title's y; the rules measure from the cell's own top, and a table
    // adds the row's.
    virtual double titleY(const QRectF &bounds, double textHeight) const = 0;
    virtual double titleIndent() const { return 0; }
    // Whether editing (a click) and selection (keyboard or program) use the
    // placed rectangle, else the whole cell.
    virtual bool placesEditor(bool byClick) const
    {
        Q_UNUSED(byClick);
        return true;
    }
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    virtual QString shownText(const QString &text) const { return text; }
    // The text colour of this drawing; none for the row's own.
    virtual QColor textColour() const { return QColor(); }

private:
    // The event that may open the next editor: the view hands it to the
    // cell just before it opens one, in the same dispatch.
    bool mPendingClick = false;
    mutable bool mEditorByClick = false;
};
