/*
 * Builds the widgets around a table of search results and holds the rules for its check boxes and
 * its paging. The add functions fill a ResultTableWidgets that the other functions then work on,
 * so addPageControl must run before any paging call, and addTableBox before backToLastPage. Rows
 * belong to the caller and the page numbers to the search engine. movePage only changes the
 * numbers and buttons, while backToLastPage also fetches.
 */
#include "restore/ResultTable.h"

#include "restore/CheckAllBox.h"
#include "restore/RestoreSideView.h"
#include "foundation/config/HCLocalizedString.h"
#include "storage/operations/ZarnSearchController.h"
#include "ui/ImageAndTextAndCheckBox.h"
#include "ui/OVAnimatedTextField.h"
#include "ui/OVSplitView.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace ResultTable {

// navigate receives 0 for back and 1 for forward, the same values as the tag properties and as
// movePage's direction. The connections end when context is destroyed.
void addPageControl(ResultTableWidgets &w, QWidget *view, QObject *context, std::function<void(int)> navigate)
{
    w.msegCtrl = new QWidget(view);
    auto *segments = new QHBoxLayout(w.msegCtrl);
    segments->setContentsMargins(0, 0, 0, 0);
    w.previous = new QPushButton(QStringLiteral("<"), w.msegCtrl);
    w.previous->setProperty("tag", 0);
    w.previous->setAccessibleName(HCLocalizedString(QStringLiteral("Previous page")));
    w.next = new QPushButton(QStringLiteral(">"), w.msegCtrl);
    w.next->setProperty("tag", 1);
    w.next->setAccessibleName(HCLocalizedString(QStringLiteral("Next page")));
    segments->addWidget(w.previous);
    segments->addWidget(w.next);
    QObject::connect(w.previous, &QPushButton::clicked, context, [navigate] { navigate(0); });
    QObject::connect(w.next, &QPushButton::clicked, context, [navigate] { navigate(1); });
}

// The returned layout has no parent yet, so the caller must add it to one. extra may be null.
QHBoxLayout *addBusyLine(ResultTableWidgets &w, QWidget *view, QObject *context,
                         std::function<SearchRows::CheckAll()> rowsState, std::function<void()> checkAll,
                         QWidget *extra)
{
    auto *line = new QHBoxLayout;
    QCheckBox *box = w.checkAllButton = new QCheckBox(view);
    box->setAccessibleName(HCLocalizedString(QStringLiteral("Check all")));
    CheckAllBox::onUserChange(box, context, [box, rowsState = std::move(rowsState), checkAll = std::move(checkAll)] {
        // The box follows the rows: all checked turns all off, anything else all on.
        const bool allOn = rowsState() == SearchRows::CheckAll::On;
        // The box is set before checkAll runs, so that a checkAllRows call made there reads the
        // new state.
        CheckAllBox::set(box, allOn ? Qt::Unchecked : Qt::Checked, false);
        checkAll();
    });
    w.mContinuousProgress = RestoreSideView::makeSpinner(view);
    w.mOpLabel = new OVAnimatedTextField(view);
    w.mOutputLabel = new OVAnimatedTextField(view);
    line->addWidget(box);
    line->addWidget(w.mContinuousProgress);
    line->addWidget(w.mOpLabel);
    if (extra)
        line->addWidget(extra);
    line->addWidget(w.mOutputLabel, 1);
    return line;
}

void addTableBox(ResultTableWidgets &w, QWidget *view, QAbstractItemModel *model, const QString &accessibleName,
                 const QString &placeholder)
{
    w.tableBox = new QWidget(view);
    auto *box = new QVBoxLayout(w.tableBox);
    box->setContentsMargins(0, 0, 0, 0);
    w.mSplitView = new OVSplitView(Qt::Vertical, w.tableBox);
    auto *tableArea = new QWidget(w.mSplitView);
    auto *tableLayout = new QVBoxLayout(tableArea);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    QTableView *table = w.mTableView = new QTableView(tableArea);
    table->setAccessibleName(HCLocalizedString(accessibleName));
    table->setModel(model);
    // A view does not take ownership of its delegates; the table as parent is what deletes this
    // one.
    table->setItemDelegateForColumn(0, new ImageAndTextAndCheckBox(table));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 420);
    table->verticalHeader()->hide();
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    w.itemsPlaceHolder = new QLabel(HCLocalizedString(placeholder), tableArea);
    w.itemsPlaceHolder->setAlignment(Qt::AlignCenter);
    // Shares the area with the table and stays hidden until there is no page to show, as in
    // backToLastPage.
    w.itemsPlaceHolder->hide();
    tableLayout->addWidget(table);
    tableLayout->addWidget(w.itemsPlaceHolder);
    w.mSplitView->addWidget(tableArea);
    w.mSplitView->setShouldDrag(false);
    box->addWidget(w.mSplitView, 1);
}

// Mirrors the rows in the box. Mixed needs a tristate box whatever keepTristate says; the other
// states keep that mode only if asked and already on, which is read before the box is changed.
void showCheckAllState(QCheckBox *box, SearchRows::CheckAll state, bool keepTristate)
{
    const bool tristate = keepTristate && box->isTristate();
    switch (state) {
    case SearchRows::CheckAll::Mixed:
        CheckAllBox::set(box, Qt::PartiallyChecked, true);
        break;
    case SearchRows::CheckAll::On:
        CheckAllBox::set(box, Qt::Checked, tristate);
        break;
    case SearchRows::CheckAll::Off:
        CheckAllBox::set(box, Qt::Unchecked, tristate);
        break;
    }
}

// Returns the changed node, or null for a row out of range or a fixed root row. State 0 becomes 1
// and any other state becomes 0. The pointer leads into rows, so it holds only until the list is
// changed.
FileSystemNode *toggleRow(QList<FileSystemNode> &rows, int row, bool rootRowsFixed)
{
    if (row < 0 || row >= rows.size() || (rootRowsFixed && SearchRows::isRootRow(rows.at(row))))
        return nullptr;
    FileSystemNode &node = rows[row];
    node.setCheckBoxState(node.checkBoxState() == 0 ? 1 : 0);
    return &node;
}

int checkAllRows(QCheckBox *box, QList<FileSystemNode> &rows, bool keepTristate, bool rootRowsFixed)
{
    // A half-checked box counts as a wish to check everything, so it becomes Checked first and the
    // rows get 1. Fixed root rows keep their state.
    if (box->checkState() == Qt::PartiallyChecked)
        CheckAllBox::set(box, Qt::Checked, keepTristate && box->isTristate());
    const int state = box->checkState() == Qt::Checked ? 1 : 0;
    for (FileSystemNode &node : rows) {
        if (!(rootRowsFixed && SearchRows::isRootRow(node)))
            node.setCheckBoxState(state);
    }
    return state;
}

void setPageButtons(const ResultTableWidgets &w, bool previous, bool next)
{
    w.previous->setEnabled(previous);
    w.next->setEnabled(next);
}

// Direction 1 goes forward and any other value back. Forward from the highest page needs the
// engine to expect more results: at page 2 of 2 it moves to 3 and raises the highest to 3,
// otherwise it disables next and returns None. From page 1 of 3 it moves to 2 either way. Back
// from page 0 returns StayOnFirst.
PageMove movePage(ZarnSearchController *engine, int direction, const ResultTableWidgets &w)
{
    const int current = engine->mCurrentPageIndex();
    const int highest = engine->mMaxPageIndex();
    if (direction == 1) {
        if (!engine->mSearchShouldContinue() && current >= highest) {
            w.next->setEnabled(false);
            return PageMove::None;
        }
        w.previous->setEnabled(true);
        engine->setMCurrentPageIndex(current + 1);
        if (current >= highest)
            engine->setMMaxPageIndex(current + 1);
        return PageMove::Moved;
    }
    if (current < 1) {
        w.previous->setEnabled(false);
        return PageMove::StayOnFirst;
    }
    if (current <= highest)
        w.next->setEnabled(true);
    engine->setMCurrentPageIndex(current - 1);
    return PageMove::Moved;
}

// Steps back from a page that cannot be shown and makes the one before it the last. From page 3,
// current and highest become 2 and page 2 is fetched. From page 0 nothing is left, so the
// placeholder appears and the result is false.
bool backToLastPage(ZarnSearchController *engine, const ResultTableWidgets &w, const std::function<void(int)> &fetch)
{
    const int page = engine->mCurrentPageIndex();
    engine->setMSearchShouldContinue(false);
    if (page < 1) {
        setPageButtons(w, false, false);
        w.itemsPlaceHolder->show();
        return false;
    }
    engine->setMCurrentPageIndex(page - 1);
    engine->setMMaxPageIndex(page - 1);
    fetch(page - 1);
    // Comes after fetch, so that next ends up disabled even if fetch changes the buttons.
    w.next->setEnabled(false);
    return true;
}

} // namespace ResultTable
