#include "backupset/BackupSetOutlineView.h"

#include "backupset/BackupSetFileController.h"
#include "backupset/BackupSetOutlineMenu.h"
#include "backupset/BackupSetTreeModel.h"
#include "ui/ImageAndTextCell.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

BackupSetOutlineView::BackupSetOutlineView(BackupSetFileController *controller, QWidget *parent)
    : QTreeView(parent)
    , mController(controller)
    , mModel(new BackupSetTreeModel(controller, this))
    , mMenu(new BackupSetOutlineMenu(controller, this))
    // Beside the tree, not in it: a tree's accessible children are its rows
    // only, so a notice inside it would be drawn but never read.
    , mNotice(new QLabel(parent ? parent : this))
{
    // No name of its own: a screen reader reads the notice's text.
    mNotice->setWordWrap(true);
    mNotice->setAutoFillBackground(true);
    mNotice->setMargin(6);
    mNotice->hide();
    setModel(mModel);
    setItemDelegateForColumn(BackupSetTreeModel::NameColumn, new ImageAndTextCell(this));
    setUniformRowHeights(true);
    setSortingEnabled(true);
    sortByColumn(BackupSetTreeModel::NameColumn, Qt::AscendingOrder);
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTreePosition(BackupSetTreeModel::NameColumn);
    header()->setSectionResizeMode(BackupSetTreeModel::CheckColumn, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(BackupSetTreeModel::NameColumn, QHeaderView::Stretch);
    header()->setStretchLastSection(false);
    header()->setResizeContentsPrecision(0);
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex &index) { mController->outlineViewItemDidExpand(mModel->nodeForIndex(index)); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex &index) { mController->outlineViewItemDidCollapse(mModel->nodeForIndex(index)); });
    connect(this, &QTreeView::doubleClicked, this,
            [this](const QModelIndex &index) { mController->expandeNode(mModel->nodeForIndex(index)); });
    controller->setOutline(this);
    setAccessibleName(tr("Files and folders"));
    // A screen reader selects a row without making it current; the menu
    // opened from the keyboard is the current row's, so the row chosen is.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList selected = selectionModel()->selectedIndexes();
        if (selected.isEmpty())
            return;
        const QModelIndex row = selected.first().siblingAtColumn(0);
        const bool oneRow = std::all_of(selected.cbegin(), selected.cend(),
                                        [&row](const QModelIndex &index) { return index.siblingAtColumn(0) == row; });
        if (oneRow && row != currentIndex().siblingAtColumn(0))
            selectionModel()->setCurrentIndex(selected.first(), QItemSelectionModel::NoUpdate);
    });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fetchRowsInView(); });
    // A folder's last row shown may be in view as soon as it is inserted.
    connect(mModel, &QAbstractItemModel::rowsInserted, this, [this] {
        if (mFetchQueued)
            return;
        mFetchQueued = true;
        QTimer::singleShot(0, this, [this] {
            mFetchQueued = false;
            fetchRowsInView();
        });
    });
}

void BackupSetOutlineView::fetchRowsInView()
{
    if (!isVisible())
        return;
    const QRect area = viewport()->rect();
    for (QModelIndex index = indexAt(area.topLeft()); index.isValid(); index = indexBelow(index)) {
        if (visualRect(index).top() > area.bottom())
            break;
        const QModelIndex parent = index.parent();
        if (index.row() == mModel->rowCount(parent) - 1 && mModel->hasRowsToFetch(parent)) {
            mModel->fetchMoreRows(parent);
            return;
        }
    }
}

BackupSetOutlineView::~BackupSetOutlineView()
{
    if (mNotice && mNotice->parent() != this)
        delete mNotice;
    if (mController->outlineView() == this)
        mController->setOutline(nullptr);
}

void BackupSetOutlineView::reloadData()
{
    mModel->reloadData();
}

void BackupSetOutlineView::resetData()
{
    mModel->resetData();
}

void BackupSetOutlineView::expandItem(const TreeViewNodePtr &node)
{
    QModelIndex index = mModel->indexForNode(node);
    // The row may not have reached the view yet: the folder's children
    // still to be reconciled, or a large folder's rows waiting for their turn.
    if (!index.isValid()) {
        mModel->reloadData();
        mModel->insertAllPendingRows();
        index = mModel->indexForNode(node);
    }
    if (index.isValid())
        expand(index);
}

void BackupSetOutlineView::collapseItem(const TreeViewNodePtr &node)
{
    const QModelIndex index = mModel->indexForNode(node);
    if (!index.isValid())
        return;
    collapse(index);
    for (int row = 0; row < mModel->rowCount(index); ++row)
        collapseItem(mModel->nodeForIndex(mModel->index(row, 0, index)));
}

bool BackupSetOutlineView::isItemExpanded(const TreeViewNodePtr &node) const
{
    const QModelIndex index = mModel->indexForNode(node);
    return index.isValid() && isExpanded(index);
}

void BackupSetOutlineView::reloadItem(const TreeViewNodePtr &node)
{
    const QModelIndex index = mModel->indexForNode(node);
    if (index.isValid())
        update(index);
    else
        mModel->reloadData();
}

void BackupSetOutlineView::mousePressEvent(QMouseEvent *event)
{
    // A click on no row deselects every row.
    if (!indexAt(event->position().toPoint()).isValid())
        clearSelection();
    QTreeView::mousePressEvent(event);
}

void BackupSetOutlineView::showEvent(QShowEvent *event)
{
    // The header's picture reads the icon theme: an outline in a window
    // not shown yet (built at start-up) sizes its header without it.
    mModel->showHeaderIcon();
    QTreeView::showEvent(event);
}

void BackupSetOutlineView::showSetNotice(const QString &text)
{
    // Also what a screen reader says of the tree as it takes the focus:
    // the notice is about what the tree shows.
    setAccessibleDescription(text);
    mNotice->setText(text);
    mNotice->setVisible(!text.isEmpty());
    placeNotice();
}

QString BackupSetOutlineView::setNotice() const
{
    return mNotice->isHidden() ? QString() : mNotice->text();
}

void BackupSetOutlineView::placeNotice()
{
    if (mNotice->isHidden())
        return;
    const QRect area(viewport()->mapTo(mNotice->parentWidget(), QPoint(0, 0)), viewport()->size());
    const int height = mNotice->heightForWidth(area.width());
    mNotice->setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
    mNotice->raise();
}

void BackupSetOutlineView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    placeNotice();
}

bool BackupSetOutlineView::event(QEvent *event)
{
    const bool handled = QTreeView::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
        if (QWidget *parent = parentWidget(); parent && mNotice->parentWidget() != parent) {
            const bool shown = !mNotice->isHidden();
            mNotice->setParent(parent);
            mNotice->setVisible(shown);
            placeNotice();
        }
        break;
    case QEvent::Move:
        placeNotice();
        break;
    case QEvent::Show:
    case QEvent::Hide:
        // Beside the outline, the notice goes with it.
        if (!mNotice->text().isEmpty())
            mNotice->setVisible(event->type() == QEvent::Show);
        placeNotice();
        break;
    default:
        break;
    }
    return handled;
}

void BackupSetOutlineView::contextMenuEvent(QContextMenuEvent *event)
{
    // From the keyboard, the menu is the current row's.
    const QModelIndex index = event->reason() == QContextMenuEvent::Keyboard ? currentIndex() : indexAt(event->pos());
    mMenu->prepare(index.isValid() ? mModel->nodeForIndex(index) : nullptr, isEnabled());
    mMenu->popup(event->reason() == QContextMenuEvent::Keyboard && index.isValid()
                     ? viewport()->mapToGlobal(visualRect(index).center())
                     : event->globalPos());
}
