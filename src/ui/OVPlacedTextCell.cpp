/*
 * Places a cell's text by a height rule that subclasses supply, and uses the same rectangle for
 * painting, for editors and for standalone line edits. Mouse events leave a short-lived mark,
 * creating an editor copies it, and the geometry step reads the copy to choose between the placed
 * rectangle and the whole cell. For a line edit the rule becomes a top text margin, which has to
 * be set again when the field's size, font or style changes.
 */
#include "ui/OVPlacedTextCell.h"

#include "ui/CellPainting.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <algorithm>
#include <cmath>

OVPlacedTextCell::OVPlacedTextCell(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QRectF OVPlacedTextCell::titleRectForBounds(const QRectF &bounds, double textHeight) const
{
    // The indent is added to x and taken off the width, so the right edge stays put: x 10 and
    // width 100 with an indent of 4 give x 14 and width 96.
    return QRectF(bounds.x() + titleIndent(), titleY(bounds, textHeight), bounds.width() - titleIndent(),
                  textHeight);
}

QRectF OVPlacedTextCell::editorRect(const QRectF &bounds, double textHeight, bool byClick) const
{
    return placesEditor(byClick) ? titleRectForBounds(bounds, textHeight) : bounds;
}

void OVPlacedTextCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    CellPainting::drawBackground(painter, opt);
    const QColor colour = textColour();
    CellPainting::drawText(painter, opt, titleRectForBounds(opt.rect, opt.fontMetrics.height()), shownText(text),
                           colour);
}

bool OVPlacedTextCell::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                   const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    // An event of another kind clears the mark at once, so a key press right after a click does
    // not count as one.
    mPendingClick = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
                    || type == QEvent::MouseButtonDblClick;
    // An editor opens in the same dispatch as its event or not at all; a
    // later one opened by the program is a selection.
    if (mPendingClick)
        QTimer::singleShot(0, this, [this] { mPendingClick = false; });
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget *OVPlacedTextCell::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    // The editor keeps its own copy, because the mark is gone by the time a later resize or scroll
    // lays the editor out again.
    mEditorByClick = mPendingClick;
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void OVPlacedTextCell::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    editor->setGeometry(editorRect(option.rect, option.fontMetrics.height(), mEditorByClick).toRect());
}

void OVPlacedTextCell::placeFieldText(QLineEdit *field) const
{
    QStyleOptionFrame frame;
    frame.initFrom(field);
    frame.rect = field->rect();
    // The style works the contents rectangle out from this width, so a field without a frame has
    // to report 0.
    frame.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, field) : 0;
    frame.midLineWidth = 0;
    frame.state |= QStyle::State_Sunken;
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &frame, field);
    // The rule gives y in the field's coordinates, while the margin counts from the contents
    // rectangle: y 6 with contents at 2 gives 6 - 2 - 1 = 3. A text wanted higher than the
    // contents' top gets 0.
    const double y = titleRectForBounds(QRectF(field->rect()), field->fontMetrics().height()).y();
    // A top-aligned field draws its text one point below its contents' top.
    const int top = std::max(0, int(std::lround(y - contents.y() - 1)));
    QMargins margins = field->textMargins();
    margins.setTop(top);
    margins.setBottom(0);
    field->setTextMargins(margins);
    // The horizontal alignment stays; the vertical one becomes top, since the margin is measured
    // from there.
    field->setAlignment((field->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
}
