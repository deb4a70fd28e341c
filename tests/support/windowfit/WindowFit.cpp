/*
 * Measures a widget window and answers one sentence for each thing a person would see go wrong in
 * it, such as widgets over one another, cut texts or labels that show nothing; an empty list means
 * nothing was found. Most checks compare rectangles in window coordinates. Item views are judged
 * by painting their visible cells into a paint engine that records text and pictures, and label
 * backgrounds by comparing grabbed pixels. Only apartAndWhole and blanks settle the layouts first;
 * the other checks take the geometry as it stands, so their caller calls settleLayouts before
 * them.
 */
#include "WindowFit.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsOpacityEffect>
#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTextDocument>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace WindowFit {

namespace {

bool isRichText(const QLabel *label)
{
    // AutoText leaves the choice to the same Qt test the label applies, so a text is measured the
    // way it is rendered.
    return label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

QRect inWindow(QWidget *widget, QWidget *window)
{
    // mapTo needs window to be an ancestor of widget, which holds for what findChildren returns.
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Shown in the window as it is now: itself and every parent up to the window.
bool isShown(QWidget *widget, QWidget *window)
{
    // isVisibleTo also holds while the window itself has not been shown yet. A child dialog is a
    // window of its own with its own coordinates, so it is left out.
    return widget->isVisibleTo(window) && !widget->size().isEmpty() && !widget->isWindow();
}

QString describe(QWidget *widget)
{
    QString text;
    if (const auto *label = qobject_cast<QLabel *>(widget))
        text = shownText(label);
    else if (const auto *button = qobject_cast<QAbstractButton *>(widget))
        text = button->text();
    else if (!widget->accessibleName().isEmpty())
        text = widget->accessibleName();
    // Line breaks and runs of spaces collapse here, so that a finding stays on one line.
    text = text.simplified().left(40);
    // The values go in with a single arg call, so a "%1" inside a label's text is not taken for a
    // place marker.
    return QStringLiteral("%1 %2%3")
        .arg(QLatin1String(widget->metaObject()->className()), widget->objectName(),
             text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text));
}

QString box(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The parts a compound control is made of lie over one another by design.
bool isPartOfCompound(QWidget *widget)
{
    // Only the direct parent counts: a scroll area's viewport is a part of it, but a widget placed
    // inside that viewport is not and is checked like any other.
    QWidget *parent = widget->parentWidget();
    return parent && (qobject_cast<QAbstractSpinBox *>(parent) || parent->inherits("QComboBox")
                      || parent->inherits("QAbstractScrollArea") || parent->inherits("QTabBar")
                      || parent->inherits("QCalendarWidget"));
}

// cleanText leaves out prefix and suffix, so a spin box showing "5 GB" equals a line edit showing
// "5". Other spin boxes, such as date edits, give an empty string and so drop out of the
// comparison.
QString fieldValue(QWidget *field)
{
    if (const auto *number = qobject_cast<QSpinBox *>(field))
        return number->cleanText().trimmed();
    if (const auto *number = qobject_cast<QDoubleSpinBox *>(field))
        return number->cleanText().trimmed();
    if (const auto *line = qobject_cast<QLineEdit *>(field))
        return line->text().trimmed();
    return {};
}

} // namespace

void settleLayouts(QWidget *window)
{
    const auto geometries = [window] {
        QList<QRect> all;
        for (QWidget *widget : window->findChildren<QWidget *>())
            all << widget->geometry();
        return all;
    };
    QList<QRect> before;
    // Laying out one widget can post a request for another, so the requests are delivered again
    // until a pass leaves the geometries unchanged. The empty first list makes sure that a window
    // with children gets at least one pass, and the limit of 32 ends the loop for a layout that
    // never comes to rest.
    for (int pass = 0; pass < 32 && before != geometries(); ++pass) {
        before = geometries();
        // Only layout requests are sent, for any receiver; other posted events stay in the queue.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

QString shownText(const QLabel *label)
{
    if (!isRichText(label))
        return label->text();
    // The document drops tags and resolves entities: "<b>Total</b>" is reported as "Total".
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

int textWidth(const QLabel *label)
{
    // One pixel less than the hint still counts as enough room.
    int width = label->sizeHint().width() - 1;
    if (isRichText(label)) {
        // Rich text is measured a second time in a document, and the wider result counts. The
        // document's own margin is set to 0 because the label's margins are added by hand: an
        // ideal width of 80.3 with margins of 2 on both sides gives 81 + 4 - 1 = 84.
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        const QMargins margins = label->contentsMargins();
        width = std::max(width, int(std::ceil(document.idealWidth())) + margins.left() + margins.right() - 1);
    }
    return width;
}

int buttonTextWidth(const QAbstractButton *button)
{
    QString text = button->text();
    // A doubled ampersand is shown as one, a single one only marks the shortcut key. The \x01
    // keeps the place of the doubled one while the single ones are removed: "&Save && quit"
    // becomes "Save & quit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    // A flat link keeps no room around its title.
    const auto *push = qobject_cast<const QPushButton *>(button);
    const int slack = push && push->isFlat() ? 0 : 6;
    // The icon takes its width and 4 pixels beside the text: a title of 50 pixels with a 16 pixel
    // icon needs 50 + 20 + 6 = 76 on a button that is not flat.
    return button->fontMetrics().horizontalAdvance(text) + (button->icon().isNull() ? 0 : button->iconSize().width() + 4)
         + slack;
}

int roomInWindow(QWidget *widget, QWidget *window)
{
    // The rectangle is cut by each parent in turn, so a widget that runs out of a scroll area's
    // viewport has only the part in view. One that lies wholly outside gets 0.
    QRect shown = inWindow(widget, window);
    for (QWidget *parent = widget->parentWidget(); parent && parent != window; parent = parent->parentWidget())
        shown &= inWindow(parent, window);
    return (shown & window->rect()).width();
}

// Compares siblings only. They share their parent's coordinates, so their geometries can be
// intersected directly and are mapped to the window just for the message. Widgets of different
// parents are covered by the comparison of those parents.
QStringList overlaps(QWidget *window)
{
    QStringList found;
    QList<QWidget *> parents{window};
    parents += window->findChildren<QWidget *>();
    for (QWidget *parent : std::as_const(parents)) {
        // isShown refuses top-level widgets, so the window itself has to be let through by name,
        // or its direct children would never be compared.
        if (parent != window && !isShown(parent, window))
            continue;
        QList<QWidget *> shown;
        for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (isShown(child, window) && !isPartOfCompound(child))
                shown << child;
        }
        for (qsizetype i = 0; i < shown.size(); ++i) {
            // Starting past i reports a pair once and never compares a widget with itself.
            for (qsizetype j = i + 1; j < shown.size(); ++j) {
                // A shared edge is no overlap.
                const QRect both = shown[i]->geometry() & shown[j]->geometry();
                if (both.width() > 1 && both.height() > 1)
                    found << QStringLiteral("%1 at %2 overlaps %3 at %4")
                                 .arg(describe(shown[i]), box(inWindow(shown[i], window)), describe(shown[j]),
                                      box(inWindow(shown[j], window)));
            }
        }
    }
    return found;
}

QStringList cutTexts(QWidget *window)
{
    QStringList found;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!isShown(label, window) || label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        // Frame and margins are taken off, since a line of text has only the height that is left
        // inside them.
        const QRect text = label->contentsRect();
        if (label->wordWrap()) {
            // A wrapped label breaks only between words: its widest word
            // still has to fit.
            const int widest = label->minimumSizeHint().width();
            const int room = std::min(label->width(), roomInWindow(label, window));
            // The height the wrapped text takes at the label's present width. A last line pushed
            // below the label's edge shows up here, with one pixel allowed.
            const int needed = label->heightForWidth(label->width());
            if (widest > room)
                found << QStringLiteral("%1 cut: %2 wide of %3").arg(describe(label)).arg(room).arg(widest);
            else if (needed > label->height() + 1)
                found << QStringLiteral("%1 cut: %2 high of %3").arg(describe(label)).arg(label->height()).arg(needed);
            continue;
        }
        const int needed = textWidth(label);
        // The visible width, not the label's own: a label wide enough for its text is still cut
        // when a parent clips it.
        const int room = roomInWindow(label, window);
        if (needed > room)
            found << QStringLiteral("%1 cut: %2 wide of %3").arg(describe(label)).arg(room).arg(needed);
        else if (text.height() < label->fontMetrics().height() - 1)
            found << QStringLiteral("%1 cut: %2 high of %3")
                         .arg(describe(label))
                         .arg(text.height())
                         .arg(label->fontMetrics().height());
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!isShown(button, window) || button->text().isEmpty() || isPartOfCompound(button))
            continue;
        // A check box or radio button also needs room for its indicator, which the size hint
        // includes. For other buttons the hint adds the style's padding as well, so their title is
        // measured instead. Within this loop the name hides the box function.
        const bool box = qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button);
        const int needed = box ? button->sizeHint().width() : buttonTextWidth(button);
        const int room = std::min(button->width(), roomInWindow(button, window));
        if (needed > room)
            found << QStringLiteral("%1 cut: %2 wide of %3").arg(describe(button)).arg(room).arg(needed);
        else if (button->height() < button->fontMetrics().height())
            found << QStringLiteral("%1 cut: %2 high of %3")
                         .arg(describe(button))
                         .arg(button->height())
                         .arg(button->fontMetrics().height());
    }
    return found;
}

QStringList valuesShownTwice(QWidget *window)
{
    QList<QWidget *> fields;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        // A spin box holds a line edit of its own. Without the compound test each spin box would
        // be reported as repeating its own editor.
        const bool field = qobject_cast<QAbstractSpinBox *>(widget)
                        || (qobject_cast<QLineEdit *>(widget) && !isPartOfCompound(widget));
        if (field && isShown(widget, window) && !fieldValue(widget).isEmpty())
            fields << widget;
    }
    QStringList found;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        for (qsizetype j = i + 1; j < fields.size(); ++j) {
            const QRect a = inWindow(fields[i], window);
            const QRect b = inWindow(fields[j], window);
            // Two fields count as side by side when they share at least half of the lower one's
            // height and lie at most 24 pixels apart. Fields of 80x24 at 10,10 and 100,12 share 33
            // - 12 = 21, and 42 >= 24; the gap is 100 - 89 = 11. Both numbers turn negative in the
            // opposite case: no shared height, or overlapping widths.
            const int sharedHeight = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
            const int gap = std::max(a.left(), b.left()) - std::min(a.right(), b.right());
            if (sharedHeight * 2 >= std::min(a.height(), b.height()) && gap <= 24
                && fieldValue(fields[i]) == fieldValue(fields[j]))
                found << QStringLiteral("%1 and %2 side by side both show \"%3\"")
                             .arg(describe(fields[i]), describe(fields[j]), fieldValue(fields[i]));
        }
    }
    return found;
}

namespace {

// What a cell draws, kept instead of drawn: each run of text as the line
// its font gives it (the ascent above the baseline, the descent below),
// each picture as the rectangle it covers, both in the view's coordinates.
class DrawingRecorder : public QPaintEngine {
public:
    // The line's box is already mapped by the painter's transform, so boxes of several runs can be
    // joined and compared.
    struct Text {
        QRectF line;
        QString text;
    };

    // With every feature claimed, QPainter passes text and pictures on as they are instead of
    // emulating what an engine lacks.
    DrawingRecorder()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }

    QList<Text> texts;
    QList<QRectF> pictures;

    // QPainter refuses to paint on an engine whose begin answers false.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        // Drawing calls arrive in the painter's untransformed coordinates, so the latest transform
        // is kept and applied to each recorded box.
        if (state.state() & QPaintEngine::DirtyTransform)
            mTransform = state.transform();
    }
    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        // A run of blanks has no ink, but would stretch the cell's text box.
        if (item.text().trimmed().isEmpty())
            return;
        // The point given is on the baseline: at y 20, with an ascent of 11 and a descent of 3,
        // the box runs from 9 to 23.
        const QRectF line(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        texts << Text{mTransform.mapRect(line), item.text()};
    }
    void drawPixmap(const QRectF &rect, const QPixmap &, const QRectF &) override
    {
        pictures << mTransform.mapRect(rect);
    }
    void drawImage(const QRectF &rect, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
    {
        pictures << mTransform.mapRect(rect);
    }
    // Shapes, lines and tiled backgrounds are no text and no icon.
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawRects(const QRect *, int) override {}
    void drawRects(const QRectF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawEllipse(const QRect &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPoints(const QPointF *, int) override {}
    void drawPoints(const QPoint *, int) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }

    void clear()
    {
        texts.clear();
        pictures.clear();
    }

private:
    QTransform mTransform;
};

// A surface with a view's size and resolution, so that fonts and icons come
// out as they do on screen, that records instead of drawing.
class RecordingSurface : public QPaintDevice {
public:
    // The widget is asked again at each metric call, so it has to outlive the surface.
    explicit RecordingSurface(const QWidget *like)
        : mLike(like)
    {
    }
    QPaintEngine *paintEngine() const override { return &mRecorder; }
    DrawingRecorder &recorder() { return mRecorder; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // Logical resolution turns point sizes into pixels, and the pixel ratio affects which icon
        // size is chosen. If either differed from the view's, the recorded boxes would not match
        // the rows they are compared with.
        switch (metric) {
        case PdmWidth:
            return mLike->width();
        case PdmHeight:
            return mLike->height();
        case PdmWidthMM:
            return mLike->widthMM();
        case PdmHeightMM:
            return mLike->heightMM();
        case PdmNumColors:
            return mLike->colorCount();
        case PdmDepth:
            return mLike->depth();
        case PdmDpiX:
            return mLike->logicalDpiX();
        case PdmDpiY:
            return mLike->logicalDpiY();
        case PdmPhysicalDpiX:
            return mLike->physicalDpiX();
        case PdmPhysicalDpiY:
            return mLike->physicalDpiY();
        case PdmDevicePixelRatio:
            return int(mLike->devicePixelRatio());
        case PdmDevicePixelRatioScaled:
            // The plain ratio above cuts 1.5 down to 1; this metric carries the fraction,
            // multiplied by Qt's fixed factor.
            return int(mLike->devicePixelRatio() * QPaintDevice::devicePixelRatioFScale());
        }
        return QPaintDevice::metric(metric);
    }

private:
    const QWidget *mLike;
    // Mutable because paintEngine is const in Qt, yet has to hand out an engine that the painter
    // changes.
    mutable DrawingRecorder mRecorder;
};

// The options a view gives its cells, read through the view's own member.
struct ViewOptions : QAbstractItemView {
    // initViewItemOption is protected. Naming it through this derived class gives access, while
    // the pointer keeps the base class's type and so works on any view. The call is virtual and
    // reaches the view's own override. No ViewOptions object is needed.
    static QStyleOptionViewItem of(const QAbstractItemView *view)
    {
        QStyleOptionViewItem option;
        (view->*(&ViewOptions::initViewItemOption))(&option);
        return option;
    }
};

// A row's box in the view's viewport: its cells' boxes together.
QRect rowBox(const QAbstractItemView *view, const QModelIndex &row)
{
    // A hidden column has an empty rectangle and adds nothing to the union.
    QRect box;
    for (int column = 0; column < view->model()->columnCount(row.parent()); ++column)
        box |= view->visualRect(row.siblingAtColumn(column));
    return box;
}

// The rows a view shows now, each by its first column's index, top first.
QList<QModelIndex> rowsInView(QAbstractItemView *view)
{
    QList<QModelIndex> rows;
    const QRect area = view->viewport()->rect();
    const QAbstractItemModel *model = view->model();
    if (auto *tree = qobject_cast<QTreeView *>(view)) {
        QModelIndex row = model->index(0, 0, tree->rootIndex());
        // indexBelow steps into expanded branches and past collapsed ones, so the rows come in the
        // order they are shown. The count bounds the walk on very large trees.
        for (int passed = 0; row.isValid() && passed < 100000; row = tree->indexBelow(row), ++passed) {
            const QRect box = rowBox(view, row);
            // Tree rows only go downward, so none after this one can be in view.
            if (box.top() > area.bottom())
                break;
            if (box.intersects(area))
                rows << row;
        }
        return rows;
    }
    const auto *table = qobject_cast<QTableView *>(view);
    const auto *list = qobject_cast<QListView *>(view);
    const QModelIndex root = view->rootIndex();
    // Unlike the tree's walk, this one does not stop below the viewport: moved table rows or a
    // wrapped list can put a later row higher up.
    for (int at = 0; at < std::min(model->rowCount(root), 100000); ++at) {
        if ((table && table->isRowHidden(at)) || (list && list->isRowHidden(at)))
            continue;
        const QModelIndex row = model->index(at, 0, root);
        if (rowBox(view, row).intersects(area))
            rows << row;
    }
    return rows;
}

// Null stands for a view without a column header, such as a list; CellJudge then skips its header
// checks.
QHeaderView *columnHeader(QAbstractItemView *view)
{
    if (auto *tree = qobject_cast<QTreeView *>(view))
        return tree->header();
    if (auto *table = qobject_cast<QTableView *>(view))
        return table->horizontalHeader();
    return nullptr;
}

// Texts of one line, whatever runs of fonts they are made of.
bool oneLine(const QList<DrawingRecorder::Text> &texts)
{
    // Runs in different fonts can differ a little in descent, so their bottoms may lie up to 1.5
    // pixels from the first one's. An empty list passes without first() being reached.
    return std::all_of(texts.cbegin(), texts.cend(), [&texts](const DrawingRecorder::Text &text) {
        return std::abs(text.line.bottom() - texts.first().line.bottom()) < 1.5;
    });
}

// The icon a text follows: the nearest picture of an icon's size that ends
// before the text starts.
QRectF iconBefore(const QList<QRectF> &pictures, const QRectF &text)
{
    QRectF icon;
    for (const QRectF &picture : pictures) {
        const bool iconSized = picture.width() >= 8 && picture.height() >= 8;
        // The text may start up to 2 pixels inside the picture. With pictures ending at 20 and 40
        // and a text starting at 44, the one ending at 40 is taken. A null result means there is
        // none.
        if (iconSized && picture.right() <= text.left() + 2 && (icon.isNull() || picture.right() > icon.right()))
            icon = picture;
    }
    return icon;
}

// A line's box holds the font's whole ascent and descent, above and below
// the ink: a pixel of it may pass a row's edge unseen.
constexpr double kRowSlack = 1.0;
// A name within a few pixels of its icon's middle reads as level with it.
constexpr double kLevelSlack = 3.0;

bool outside(const QRectF &drawn, const QRectF &row)
{
    // For a row starting at y 10, a line from 9.5 still passes and one from 8.5 does not. Only the
    // vertical extent is judged.
    return drawn.top() < row.top() - kRowSlack || drawn.bottom() > row.bottom() + kRowSlack;
}

QString span(const QRectF &drawn)
{
    return QStringLiteral("y %1 to %2").arg(drawn.top(), 0, 'f', 1).arg(drawn.bottom(), 0, 'f', 1);
}

// What a view's cells draw, judged cell by cell as the view paints them.
class CellJudge {
public:
    // The surface copies the viewport, not the whole view, because cells are painted in viewport
    // coordinates.
    CellJudge(QAbstractItemView *view, QWidget *window)
        : mView(view)
        , mWindow(window)
        , mSurface(view->viewport())
        , mName(describe(view))
    {
        QHeaderView *header = columnHeader(view);
        const QScrollBar *scroll = view->verticalScrollBar();
        // Only a view scrolled to its top shows its first row under the header.
        if (header && isShown(header, window) && scroll->value() == scroll->minimum())
            mHeader = header;
    }

    // The first row's box in the window: under a header shown over it, a
    // person sees none of it.
    QStringList firstRowUnderHeader(const QModelIndex &first) const
    {
        if (!mHeader)
            return {};
        const QRect row = rowBox(mView, first);
        // The row's box is relative to the viewport and the header's to the window, so the row is
        // mapped before the two are intersected.
        const QRect rowInWindow(mView->viewport()->mapTo(mWindow, row.topLeft()), row.size());
        const QRect under = rowInWindow & inWindow(mHeader, mWindow);
        if (under.height() <= 1 || under.width() <= 1)
            return {};
        return {QStringLiteral("%1: the first row at %2 lies under its header at %3")
                    .arg(mName, box(rowInWindow), box(inWindow(mHeader, mWindow)))};
    }

    // Paints one cell through its own delegate and judges the recorded boxes: icons against the
    // row, text against the header or the row, then text against its icon. Cells that are out of
    // view or covered by a widget of their own give no findings.
    QStringList cell(const QModelIndex &index, bool firstRow)
    {
        QStyleOptionViewItem option = ViewOptions::of(mView);
        option.rect = mView->visualRect(index);
        QAbstractItemDelegate *cell = mView->itemDelegateForIndex(index);
        if (!cell || option.rect.isEmpty() || !option.rect.intersects(mView->viewport()->rect())
            || mView->indexWidget(index))
            return {};
        // The view's general options say nothing of a single cell, so its selection is added here,
        // as it can change what the delegate draws.
        if (mView->selectionModel() && mView->selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        DrawingRecorder &drawn = mSurface.recorder();
        // One recorder serves all cells of the view; what the previous cell drew has to go first.
        drawn.clear();
        {
            // The block ends the painter before the records are read, and before the next cell
            // opens another one on the same surface.
            QPainter painter(&mSurface);
            cell->paint(&painter, option, index);
        }
        QRectF line;
        QString shown;
        for (const DrawingRecorder::Text &text : std::as_const(drawn.texts)) {
            // The runs are joined into one box, so a cell with several lines is judged as a whole.
            line |= text.line;
            shown += text.text;
        }
        // As a QRectF the bottom is top plus height: a row at y 20 and 18 high ends at 38, where
        // QRect answers 37.
        const QRectF row(option.rect);
        const QString where = QStringLiteral("%1: row %2 \"%3\"")
                                  .arg(mName, QString::number(index.row()), shown.simplified().left(40));
        QStringList found;
        for (const QRectF &icon : std::as_const(drawn.pictures)) {
            if (outside(icon, row))
                found << QStringLiteral("%1 has its icon drawn at %2, outside its row at %3")
                             .arg(where, span(icon), span(row));
        }
        if (drawn.texts.isEmpty())
            return found;
        // The viewport starts at the header's bottom edge.
        if (firstRow && mHeader && line.top() < -kRowSlack)
            found << QStringLiteral("%1 is drawn from y %2, under the header above the first row at y %3")
                         .arg(where)
                         .arg(line.top(), 0, 'f', 1)
                         .arg(row.top());
        else if (outside(line, row))
            found << QStringLiteral("%1 is drawn at %2, outside its row at %3").arg(where, span(line), span(row));
        // Text on several lines has no single middle to compare, so it skips the icon check. A
        // line centred at y 30 beside an icon centred at 25.5 is 4.5 pixels below it, past the 3
        // allowed.
        const QRectF icon = oneLine(drawn.texts) ? iconBefore(drawn.pictures, line) : QRectF();
        const double off = icon.isNull() ? 0.0 : line.center().y() - icon.center().y();
        if (std::abs(off) > kLevelSlack)
            found << QStringLiteral("%1 is drawn %2 px %3 the middle of its icon")
                         .arg(where)
                         .arg(std::abs(off), 0, 'f', 1)
                         .arg(off < 0 ? QStringLiteral("above") : QStringLiteral("below"));
        return found;
    }

private:
    QAbstractItemView *mView;
    QWidget *mWindow;
    // Set only for a shown header over a view scrolled to its top; both header checks rest on it.
    QHeaderView *mHeader = nullptr;
    RecordingSurface mSurface;
    QString mName;
};

QStringList misdrawnCells(QAbstractItemView *view, QWidget *window)
{
    const QList<QModelIndex> rows = rowsInView(view);
    // Also guards the calls of rows.first() below.
    if (rows.isEmpty())
        return {};
    CellJudge judge(view, window);
    QStringList found = judge.firstRowUnderHeader(rows.first());
    for (const QModelIndex &row : rows) {
        // The rows are known by their first column; the siblings bring in the other cells.
        for (int column = 0; column < view->model()->columnCount(row.parent()); ++column)
            found += judge.cell(row.siblingAtColumn(column), row == rows.first());
    }
    return found;
}

} // namespace

QStringList misdrawnRows(QWidget *window)
{
    QList<QAbstractItemView *> views = window->findChildren<QAbstractItemView *>();
    // findChildren leaves out the window itself, so a view that is the window is added by hand.
    if (auto *itself = qobject_cast<QAbstractItemView *>(window))
        views.prepend(itself);
    QStringList found;
    for (QAbstractItemView *view : std::as_const(views)) {
        const bool shown = view == window || (isShown(view, window) && !isPartOfCompound(view));
        // A header is an item view in Qt too, but has no rows of its own to judge.
        if (shown && !qobject_cast<QHeaderView *>(view) && view->model())
            found += misdrawnCells(view, window);
    }
    return found;
}

QStringList apartAndWhole(QWidget *window)
{
    settleLayouts(window);
    return overlaps(window) + cutTexts(window) + misdrawnRows(window);
}

// Adds the search for repeated values to the checks of apartAndWhole, but does not touch the
// layouts.
QStringList problems(QWidget *window)
{
    return overlaps(window) + cutTexts(window) + misdrawnRows(window) + valuesShownTwice(window);
}

namespace {

bool pixelsDiffer(QRgb a, QRgb b)
{
    // Small differences in shade count as equal: grey 240 matches 247 but not 249.
    return std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8 || std::abs(qBlue(a) - qBlue(b)) > 8;
}

// The top and bottom rows of a label lie above and below its text's ink:
// there, a label that paints nothing shows what is behind it.
bool paintsOwnBackground(QLabel *label, QWidget *window)
{
    const QRect rect = inWindow(label, window) & window->rect();
    if (rect.width() < 4 || rect.height() < 4)
        return false;
    const QImage shown = window->grab(rect).toImage();
    // Full transparency takes the label out of the picture while it keeps its place. Hiding it
    // would let the layout move its neighbours, and the two grabs would no longer match.
    auto *hidden = new QGraphicsOpacityEffect;
    hidden->setOpacity(0);
    label->setGraphicsEffect(hidden);
    const QImage behind = window->grab(rect).toImage();
    // The label owns the effect, and taking it off deletes it, so there is nothing left to free.
    label->setGraphicsEffect(nullptr);
    if (shown.size() != behind.size())
        return false;
    int differing = 0;
    int compared = 0;
    for (const int y : {0, shown.height() - 1}) {
        for (int x = 0; x < shown.width(); ++x, ++compared)
            differing += pixelsDiffer(shown.pixel(x, y), behind.pixel(x, y)) ? 1 : 0;
    }
    // Nine tenths of the compared pixels have to differ: with rows of 100 pixels, 180 of 200. A
    // few strokes of text that reach the edge rows are not enough.
    return differing * 10 >= compared * 9;
}

// Only line edits and combo boxes can count as empty; any other field is taken to show something.
bool showsNothing(QWidget *field)
{
    if (const auto *line = qobject_cast<QLineEdit *>(field))
        return line->text().trimmed().isEmpty();
    if (const auto *combo = qobject_cast<QComboBox *>(field))
        return combo->currentText().trimmed().isEmpty();
    return false;
}

} // namespace

QStringList boxedLabels(QWidget *window)
{
    QStringList found;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // A label filled with the colour that lies behind it is not reported, since both grabs
        // look alike.
        if (isShown(label, window) && !isPartOfCompound(label) && paintsOwnBackground(label, window))
            found << QStringLiteral("%1 at %2 is drawn as a box").arg(describe(label), box(inWindow(label, window)));
    }
    return found;
}

QStringList emptyLabels(QWidget *window)
{
    QStringList found;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // An empty label counts only from twice its font's height in width: with a height of 16,
        // from 32 pixels on.
        if (isShown(label, window) && !isPartOfCompound(label) && label->text().trimmed().isEmpty()
            && label->pixmap().isNull() && !label->movie() && label->width() >= 2 * label->fontMetrics().height())
            found << QStringLiteral("%1 at %2 shows nothing").arg(describe(label), box(inWindow(label, window)));
    }
    return found;
}

QStringList silentBars(QWidget *window)
{
    QStringList found;
    for (QProgressBar *bar : window->findChildren<QProgressBar *>()) {
        if (!isShown(bar, window))
            continue;
        // A busy bar draws no text of its own.
        const bool busy = bar->minimum() == bar->maximum();
        // A bar that draws its own text needs no label.
        if (bar->isTextVisible() && !busy && !bar->text().isEmpty())
            continue;
        const QRect at = inWindow(bar, window);
        bool worded = false;
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (!isShown(label, window) || shownText(label).trimmed().isEmpty())
                continue;
            const QRect beside = inWindow(label, window);
            const int sharedHeight = std::min(at.bottom(), beside.bottom()) - std::max(at.top(), beside.top());
            const int gap = std::max(at.left(), beside.left()) - std::min(at.right(), beside.right());
            // Uses the same measure of side by side as valuesShownTwice, so a label above or below
            // the bar does not count: it shares no height with it.
            worded = worded || (sharedHeight * 2 >= std::min(at.height(), beside.height()) && gap <= 24);
        }
        if (!worded)
            found << QStringLiteral("%1 at %2 has no word for what it shows")
                         .arg(describe(bar), box(at));
    }
    return found;
}

QStringList labelsWithoutTheirField(QWidget *window)
{
    QStringList found;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // The buddy is the field a label was tied to with setBuddy; labels without one are passed
        // over.
        QWidget *field = label->buddy();
        if (!field || !isShown(label, window) || label->text().isEmpty())
            continue;
        // A hidden field is reported as hidden whatever it holds; its content matters only when it
        // is shown.
        if (!isShown(field, window))
            found << QStringLiteral("%1 names a hidden %2").arg(describe(label), describe(field));
        else if (showsNothing(field))
            found << QStringLiteral("%1 names %2 that shows nothing").arg(describe(label), describe(field));
    }
    return found;
}

QStringList blanks(QWidget *window)
{
    // The checks read widths and grab pixels, so pending layout changes have to be applied first.
    settleLayouts(window);
    return boxedLabels(window) + emptyLabels(window) + silentBars(window) + labelsWithoutTheirField(window);
}

} // namespace WindowFit
