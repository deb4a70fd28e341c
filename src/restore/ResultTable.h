#pragma once

#include "restore/SearchRows.h"
#include "storage/operations/FileSystemNode.h"

#include <QList>

#include <functional>

class OVAnimatedTextField;
class OVSplitView;
class QAbstractItemModel;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QObject;
class QProgressBar;
class QPushButton;
class QTableView;
class QWidget;
class ZarnSearchController;

// The controls of a table of found rows, shared by the search view and the
// trash of standard accounts: the page control, the check-all box with the
// busy line, and the table with its placeholder in a split view. A view's
// own controls extend it.
struct ResultTableWidgets {
    QWidget *msegCtrl = nullptr;
    QPushButton *previous = nullptr;
    QPushButton *next = nullptr;
    QCheckBox *checkAllButton = nullptr;
    QProgressBar *mContinuousProgress = nullptr;
    OVAnimatedTextField *mOpLabel = nullptr;
    OVAnimatedTextField *mOutputLabel = nullptr;
    // The box below the lines: the split view (rows above, versions below)
    // and the progress panel under it.
    QWidget *tableBox = nullptr;
    OVSplitView *mSplitView = nullptr;
    QTableView *mTableView = nullptr;
    QLabel *itemsPlaceHolder = nullptr;
};

// How the table is built and how its check boxes and pages move. The views
// keep their rows, their listing and what a page move starts.
namespace ResultTable {

// "<" and ">" in the page control; navigate gets 0 for previous, 1 for next.
void addPageControl(ResultTableWidgets &w, QWidget *view, QObject *context, std::function<void(int)> navigate);
// The check-all box, the spinner, the operation line, then extra (when
// given) and the message line. The user's change of the box turns every
// row off when all are checked and on otherwise, then calls checkAll.
QHBoxLayout *addBusyLine(ResultTableWidgets &w, QWidget *view, QObject *context,
                         std::function<SearchRows::CheckAll()> rowsState, std::function<void()> checkAll,
                         QWidget *extra = nullptr);
// The table of the model under an accessible name, with its placeholder,
// in the split view of the table box.
void addTableBox(ResultTableWidgets &w, QWidget *view, QAbstractItemModel *model, const QString &accessibleName,
                 const QString &placeholder);

// The check-all box shows the rows' state; a box allowed the mixed state
// keeps it for the other two when keepTristate.
void showCheckAllState(QCheckBox *box, SearchRows::CheckAll state, bool keepTristate);
// Flips the row's check box; null when there is no such row, or it is a
// root row and those are fixed.
FileSystemNode *toggleRow(QList<FileSystemNode> &rows, int row, bool rootRowsFixed);
// Every row takes the box's state (a mixed box becomes checked first);
// root rows are passed over when fixed. Returns the state given.
int checkAllRows(QCheckBox *box, QList<FileSystemNode> &rows, bool keepTristate, bool rootRowsFixed);

void setPageButtons(const ResultTableWidgets &w, bool previous, bool next);
// A move of direction (1 next, 0 previous) through a storage-service
// search's pages. The engine's page index and the buttons follow; the view
// then shows the page or, on the first page, stays.
enum class PageMove { None, StayOnFirst, Moved };
PageMove movePage(ZarnSearchController *engine, int direction, const ResultTableWidgets &w);
// An empty page ends the search. After a full one the previous page is the
// last one, fetched again; on the first page nothing is found (false): both
// buttons go off and the placeholder shows.
bool backToLastPage(ZarnSearchController *engine, const ResultTableWidgets &w,
                    const std::function<void(int)> &fetch);

} // namespace ResultTable
