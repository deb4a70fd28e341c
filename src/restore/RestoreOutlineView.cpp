/*
 * Shows the restore tree and turns the user's gestures into calls on the owning controller.
 * Callers speak in nodes; the methods look up the matching index in the model at each call, and
 * expandItem and editName reload the model once when a node has no index yet. While a row is
 * painted, its index sits in mDrawing, which the name column's delegate call reads back to pick
 * the loading cell or the column's own. Changes of the view's width, of other columns and of the
 * column set all end in fitNameColumn.
 */
#include "restore/RestoreOutlineView.h"

#include "restore/RemoteViewController.h"
#include "restore/RestoreOutlineModel.h"

#include "foundation/config/HCLocalizedString.h"
#include "ui/CustomNSTableColumn.h"
#include "ui/CustomOutlineHeaderView.h"
#include "ui/ImageAndTextCell.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

// A plain cell in the system font of 11 points that draws "Loading...".
class PlaceholderCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class fills the option from the model first, so the assignments below replace
        // what it put there.
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = HCLocalizedString(QStringLiteral("Loading..."));
        option->icon = QIcon();
        // Without this flag the style reserves no room for an icon and the text starts at the
        // left.
        option->features &= ~QStyleOptionViewItem::HasDecoration;
        option->font.setPointSize(11);
        // The style places the text by these metrics: they are the font's.
        option->fontMetrics = QFontMetrics(option->font);
        option->palette.setColor(QPalette::Text, Qt::darkGray);
    }
};

} // namespace

// Members are initialised in the order the header declares them, so mNameCell must stay declared
// before mNameColumn, which takes it as an argument.
RestoreOutlineView::RestoreOutlineView(RemoteViewController *owner, QWidget *parent)
    : QTreeView(parent)
    , mOwner(owner)
    , mModel(new RestoreOutlineModel(owner, this))
    , mCell(new PlaceholderCell(this))
    , mNameCell(new ImageAndTextCell(this))
    , mNameColumn(new CustomNSTableColumn(this, mNameCell, this))
{
    mNameColumn->setTableDelegate(this);
    // Installed before the header settings and the sectionResized connection below, which would
    // otherwise go to the default header that this call replaces.
    setHeader(new CustomOutlineHeaderView(Qt::Horizontal, this));
    setModel(mModel);
    // Qt measures one row and uses its height for all of them, which keeps large trees quick; a
    // cell that needs a taller row would be cut off.
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The double click is the view's own expand-or-collapse.
    setExpandsOnDoubleClick(false);
    // Rows leave as a copy; nothing is dropped here.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setAcceptDrops(false);
    setSortingEnabled(true);
    header()->setSortIndicatorShown(true);
    header()->setStretchLastSection(false);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        const TreeViewNodePtr node = mModel->nodeForIndex(index);
        if (!node)
            return;
        // Under a path being renamed nothing opens.
        if (!mOwner->shouldExpandItem(node)) {
            // The expanded signal comes after the row has opened, so a refusal has to close it
            // again.
            collapse(index);
            return;
        }
        mOwner->outlineViewItemDidExpand(node);
    });
    // Another column's width changed (the check box's fits its contents).
    connect(header(), &QHeaderView::sectionResized, this, [this](int column) {
        // Name is left out because fitNameColumn resizes that section itself and would be called
        // again through this signal.
        if (column != mModel->columnOf(QStringLiteral("Name")))
            fitNameColumn();
    });
    connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        if (const TreeViewNodePtr node = mModel->nodeForIndex(index); node && index.isValid())
            mOwner->expandeNode(node);
    });
}

RestoreOutlineView::~RestoreOutlineView() = default;

void RestoreOutlineView::setColumns(const QStringList &columns)
{
    // The same list again changes nothing, so widths the user has dragged survive a repeated call.
    if (columns == mModel->columns())
        return;
    // Delegates follow the column, not its number.
    for (int i = 0; i < mModel->columns().size(); ++i)
        setItemDelegateForColumn(i, nullptr);
    // The old delegates are cleared by the old column count above; from here on columnOf answers
    // for the new list, with a negative number for a column it lacks.
    mModel->setColumns(columns);
    const int name = mModel->columnOf(QStringLiteral("Name"));
    if (name >= 0) {
        setItemDelegateForColumn(name, mNameColumn);
        // Branch arrows and indentation go with the name, which need not be column 0, for instance
        // when a check box column precedes it.
        setTreePosition(name);
        header()->setSectionResizeMode(name, QHeaderView::Interactive);
        // New listings come sorted by name; the indicator says so without
        // sorting again.
        const QSignalBlocker quiet(header());
        header()->setSortIndicator(name, Qt::AscendingOrder);
    }
    const int check = mModel->columnOf(QStringLiteral("checkBox"));
    if (check >= 0)
        header()->setSectionResizeMode(check, QHeaderView::ResizeToContents);
    const int version = mModel->columnOf(QStringLiteral("Version"));
    if (version >= 0) {
        header()->setSectionResizeMode(version, QHeaderView::Interactive);
        // QHeaderView has one minimum for all its sections, so this limit holds for the other
        // columns as well as for Version.
        header()->setMinimumSectionSize(mOwner->versionColumnMinimumWidth());
        header()->resizeSection(version, mOwner->versionColumnWidth());
    }
    for (const QString &other : {QStringLiteral("Size"), QStringLiteral("Date Modified")}) {
        const int column = mModel->columnOf(other);
        if (column >= 0)
            header()->resizeSection(column, other == QLatin1String("Size") ? 90 : 150);
    }
    // Comes last, because the name's width is what the widths set above leave over.
    fitNameColumn();
}

void RestoreOutlineView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    fitNameColumn();
}

void RestoreOutlineView::fitNameColumn()
{
    constexpr int kLeastNameWidth = 160;
    const int name = mModel->columnOf(QStringLiteral("Name"));
    if (name < 0)
        return;
    int others = 0;
    for (int column = 0; column < header()->count(); ++column) {
        // A hidden section takes no room on screen, so its width must not be taken from the
        // name's.
        if (column != name && !header()->isSectionHidden(column))
            others += header()->sectionSize(column);
    }
    // With a viewport of 600 and 360 taken by the others, the name gets 240; with a viewport of
    // 400 only 40 would remain, so it gets 160.
    header()->resizeSection(name, qMax(kLeastNameWidth, viewport()->width() - others));
}

TreeViewNodePtr RestoreOutlineView::clickedNode() const
{
    return mClicked;
}

void RestoreOutlineView::setClickedNode(const TreeViewNodePtr &node)
{
    mClicked = node;
}

TreeViewNodePtr RestoreOutlineView::selectedNode() const
{
    const QModelIndex current = selectionModel() ? selectionModel()->currentIndex() : QModelIndex();
    // The current index can stay on a row that was just deselected, for example by a Ctrl-click,
    // so it counts only while its row is selected. Otherwise the first of the selected nodes is
    // returned, or null when there is none.
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), current.parent()))
        return mModel->nodeForIndex(current);
    const QList<TreeViewNodePtr> nodes = selectedNodes();
    return nodes.isEmpty() ? nullptr : nodes.first();
}

QList<TreeViewNodePtr> RestoreOutlineView::selectedNodes() const
{
    // selectedRows gives one index per selected row, so a row with five columns does not appear
    // five times.
    return selectionModel() ? mModel->nodesForIndexes(selectionModel()->selectedRows()) : QList<TreeViewNodePtr>();
}

void RestoreOutlineView::selectNode(const TreeViewNodePtr &node)
{
    const QModelIndex index = mModel->indexForNode(node);
    if (!index.isValid() || !selectionModel())
        return;
    // Replaces the whole selection and makes the row current, so selectedNode then answers with
    // this node. A node without an index leaves the selection as it was.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

bool RestoreOutlineView::editName(const TreeViewNodePtr &node)
{
    const int name = mModel->columnOf(QStringLiteral("Name"));
    QModelIndex index = mModel->indexForNode(node, name);
    if (!index.isValid()) {
        // The model may not have a row for this node yet, so one reload gives it a second chance
        // before the edit is refused.
        mModel->reloadData();
        index = mModel->indexForNode(node, name);
    }
    if (!index.isValid() || mModel->isPlaceholder(node))
        return false;
    scrollTo(index);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoEditTriggers stops clicks and keys from starting an edit, but not this direct call.
    edit(index);
    // Looks for the editor by index, then as the focused widget. If neither is a line edit, the
    // text is not preselected, yet the method still returns true.
    if (auto *editor = qobject_cast<QLineEdit *>(indexWidget(index) ? indexWidget(index) : focusWidget()))
        editor->selectAll();
    return true;
}

QAbstractItemDelegate *RestoreOutlineView::cellForIndex(const QModelIndex &index) const
{
    return mModel->isPlaceholder(mModel->nodeForIndex(index)) && index.isValid() ? mCell : nullptr;
}

QAbstractItemDelegate *RestoreOutlineView::tableColumnInTableViewDataCellForRow(CustomNSTableColumn *,
                                                                                QAbstractItemView *, int row)
{
    // A row number alone does not identify a tree row, since each open folder has its own row 0.
    // The index saved by drawRow does; outside painting it is invalid and the column keeps its own
    // cell.
    if (!mDrawing.isValid() || mDrawing.row() != row)
        return nullptr;
    return cellForIndex(mDrawing);
}

void RestoreOutlineView::drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Set only for the length of the base call, during which the name column asks for its cell.
    // The member is mutable because drawRow is const.
    mDrawing = index;
    QTreeView::drawRow(painter, option, index);
    mDrawing = QPersistentModelIndex();
}

// --- TreeOutline

void RestoreOutlineView::reloadData()
{
    mModel->reloadData();
}

void RestoreOutlineView::resetData()
{
    mModel->resetData();
}

// Opening a closed row emits the expanded signal, so the handler from the constructor runs here
// too, and the owner can still refuse and have the row closed again.
void RestoreOutlineView::expandItem(const TreeViewNodePtr &node)
{
    QModelIndex index = mModel->indexForNode(node);
    if (!index.isValid()) {
        mModel->reloadData();
        index = mModel->indexForNode(node);
    }
    if (index.isValid())
        expand(index);
}

void RestoreOutlineView::collapseItem(const TreeViewNodePtr &node)
{
    const QModelIndex index = mModel->indexForNode(node);
    if (!index.isValid())
        return;
    // QTreeView remembers which descendants are open, even below a closed row. Closing the
    // children first means the node shows only its direct children when it is opened again.
    for (int row = 0; row < mModel->rowCount(index); ++row)
        collapseItem(mModel->nodeForIndex(mModel->index(row, 0, index)));
    collapse(index);
}

bool RestoreOutlineView::isItemExpanded(const TreeViewNodePtr &node) const
{
    const QModelIndex index = mModel->indexForNode(node);
    return index.isValid() && isExpanded(index);
}

// --- Clicks

void RestoreOutlineView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The owner hears of a press on empty space before the base class handles it and changes the
    // selection; this holds for every mouse button.
    if (!index.isValid())
        mOwner->deselectRow(nullptr);
    QTreeView::mousePressEvent(event);
}

void RestoreOutlineView::contextMenuEvent(QContextMenuEvent *event)
{
    // The keyboard's menu key opens the menu of the current row.
    const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
    const QModelIndex index = keyboard ? currentIndex() : indexAt(event->pos());
    // Set before the menu opens and cleared on a miss, so that a command does not act on the row
    // of an earlier context click.
    mClicked = index.isValid() ? mModel->nodeForIndex(index) : nullptr;
    // A menu opened from the keyboard has no meaningful mouse position, so it appears at the
    // centre of the current cell; with no current row the event's own position is used.
    const QPoint at = keyboard && index.isValid() ? viewport()->mapToGlobal(visualRect(index).center())
                                                  : event->globalPos();
    // mMenu is a QPointer and turns null when the menu is deleted, in which case nothing opens.
    if (mMenu)
        mMenu->popup(at);
}
