// The version table of one file and the version restore it asks for.

#include "restore/VersionViewController.h"

#include "restore/RemoteViewController.h"

#include "daemonlink/CoreOperation.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCLogger.h"
#include "storage/utility/UtilityRunEnd.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Restore kinds of one file version: of the account, and of the trash of
// an account without deduplication.
constexpr int kVersionRestoreKind = 6;
constexpr int kVersionTrashRestoreKind = 7;
// These two values go into operationType, the two above into operationDetailedType;
// fileVersionDescription picks one of each pair.
constexpr int kOnlineRestore = 2;
constexpr int kLocalRestore = 3;

} // namespace

// ------------------------------------------------------------------ model

const QStringList &VersionTableModel::columnIdentifiers()
{
    // The order here is the column order: data() turns a column number into an identifier through
    // this list. The titles in headerData() follow the same order in an array of their own, so a
    // new column has to be added in both places and given a branch in cellText().
    static const QStringList ids = {QStringLiteral("versions"), QStringLiteral("size"), QStringLiteral("mod")};
    return ids;
}

QString VersionTableModel::cellText(const QList<FileSystemNode> &rows, int row, const QString &identifier)
{
    if (row < 0 || row >= rows.size())
        return QString();
    const FileSystemNode &node = rows.at(row);
    if (identifier == QLatin1String("versions"))
        return node.fileVersion();
    if (identifier == QLatin1String("size"))
        return node.fileSize();
    if (identifier == QLatin1String("mod"))
        return node.modificationDate().toString();
    return QString();
}

void VersionTableModel::setRows(const QList<FileSystemNode> &rows)
{
    // The reset makes an attached view drop its selection and read everything anew, so a row
    // selected in the former list does not carry over to a different version at the same position.
    beginResetModel();
    mRows = rows;
    endResetModel();
}

int VersionTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and a cell has no child rows.
    return parent.isValid() ? 0 : int(mRows.size());
}

int VersionTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columnIdentifiers().size());
}

QVariant VersionTableModel::data(const QModelIndex &index, int role) const
{
    // The column is checked here because at() below needs a number within the list; the row is
    // left to cellText(), which checks it itself.
    if (role != Qt::DisplayRole || !index.isValid() || index.column() >= columnIdentifiers().size())
        return QVariant();
    return cellText(mRows, index.row(), columnIdentifiers().at(index.column()));
}

QVariant VersionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    static const char *titles[] = {"Version", "Size", "Modified Date"};
    // With three titles, sections 0 to 2 have a header and section 3 gives an empty value.
    if (section < 0 || section >= int(std::size(titles)))
        return QVariant();
    return HCLocalizedString(QString::fromLatin1(titles[section]));
}

Qt::ItemFlags VersionTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ------------------------------------------------------------- controller

struct VersionViewController::Widgets {
    // These pointers stay null until loadView() fills them, which is why the setters below test
    // them before use.
    QTableView *table = nullptr;
    QLabel *label = nullptr;
    QPushButton *close = nullptr;
    QProgressBar *spinner = nullptr;
};

VersionViewController::VersionViewController(QObject *parent)
    : OVViewController(QStringLiteral("VersionView"), parent)
{
}

VersionViewController::~VersionViewController()
{
    // Only the struct of pointers is deleted here. The widgets it points to have parents inside
    // the tree of the root widget and go with that tree.
    delete mWidgets;
}

void VersionViewController::setRestoreView(RemoteViewController *view, bool hostIsRestoreView)
{
    // Held in a QPointer, so it turns null when the restore view is destroyed first; both restore
    // methods test it for that reason.
    mRestoreView = view;
    mHostIsRestoreView = hostIsRestoreView;
}

RemoteViewController *VersionViewController::restoreView() const
{
    return mRestoreView;
}

// Builds the widgets and brings them up to the state the setters stored before: label text,
// spinner visibility and a selection asked for early. A setter may therefore be called before the
// view exists.
QWidget *VersionViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(nibName());
    // A plain child widget does not paint its own background unless this is set, so the palette
    // colour below would not show.
    root->setAutoFillBackground(true);
    QPalette palette = root->palette();
    palette.setColor(QPalette::Window, QColor(234, 240, 244));
    root->setPalette(palette);
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(8, 6, 8, 8);
    auto *top = new QHBoxLayout;
    Widgets *w = widgets();
    w->label = new QLabel(mFileLabelText, root);
    w->label->setObjectName(QStringLiteral("mFileLabel"));
    w->label->setStyleSheet(QStringLiteral("color: black;"));
    w->label->setTextInteractionFlags(Qt::NoTextInteraction);
    // A failure's reason may be long: it wraps rather than widen the pane.
    w->label->setWordWrap(true);
    w->close = new QPushButton(HCLocalizedString(QStringLiteral("Close")), root);
    w->close->setObjectName(QStringLiteral("mCloseButton"));
    w->close->setAccessibleName(HCLocalizedString(QStringLiteral("Close versions")));
    connect(w->close, &QPushButton::clicked, this, &VersionViewController::toggle);
    top->addWidget(w->label, 1);
    top->addWidget(w->close);
    column->addLayout(top);
    auto *line = new QFrame(root);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgb(130, 154, 179);"));
    column->addWidget(line);
    w->table = new QTableView(root);
    w->table->setObjectName(QStringLiteral("mVersionTableView"));
    w->table->setAccessibleName(HCLocalizedString(QStringLiteral("Versions")));
    // The model is a member of the controller and the table does not take ownership of it. Setting
    // it also creates the selection model that selectRow() below works on.
    w->table->setModel(&mModel);
    // selectedRows() reports a row only when its whole width is selected, so selectedVersionRow()
    // depends on this setting.
    w->table->setSelectionBehavior(QAbstractItemView::SelectRows);
    w->table->setSelectionMode(QAbstractItemView::SingleSelection);
    w->table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w->table->verticalHeader()->hide();
    w->table->horizontalHeader()->setStretchLastSection(true);
    w->table->setStyleSheet(QStringLiteral("QTableView { background: white; }"));
    column->addWidget(w->table, 1);
    // The spinner sits inside the table, hidden until a listing runs.
    w->spinner = new QProgressBar(w->table);
    w->spinner->setObjectName(QStringLiteral("mProgressIndicator"));
    // An equal minimum and maximum turns the bar into a busy indicator without a percentage.
    w->spinner->setRange(0, 0);
    w->spinner->setTextVisible(false);
    w->spinner->setFixedSize(32, 12);
    w->spinner->setVisible(!mSpinnerHidden);
    // The row was checked when it was stored, and setVersionsArray() clears it whenever the rows
    // change, so it still fits the model. It is used once and then forgotten.
    if (mPendingSelection >= 0) {
        const int row = mPendingSelection;
        mPendingSelection = -1;
        w->table->selectRow(row);
    }
    return root;
}

VersionViewController::Widgets *VersionViewController::widgets()
{
    if (!mWidgets)
        mWidgets = new Widgets;
    return mWidgets;
}

QTableView *VersionViewController::mVersionTableView()
{
    // Asking for the view comes first, because the pointer read next is null until loadView() has
    // run. The three accessors below do the same.
    view();
    return widgets()->table;
}

QLabel *VersionViewController::mFileLabel()
{
    view();
    return widgets()->label;
}

QPushButton *VersionViewController::mCloseButton()
{
    view();
    return widgets()->close;
}

QProgressBar *VersionViewController::mProgressIndicator()
{
    view();
    return widgets()->spinner;
}

void VersionViewController::setVersionsArray(const QList<FileSystemNode> &rows)
{
    // A waiting selection is a position in the old rows: row 4 would mean another version in a new
    // list, or none in a list of two.
    mPendingSelection = -1;
    mModel.setRows(rows);
}

void VersionViewController::removeAllVersionsArray()
{
    setVersionsArray({});
}

void VersionViewController::startListing(const QString &shownPath, const QString &filePath)
{
    // The old rows have to go together with the old path: a restore request pairs the selected row
    // with the stored path, so a leftover row would be sent under the wrong file.
    removeAllVersionsArray();
    setFileLabel(TextFormat::fill(HCLocalizedString(QStringLiteral("Versions of file: %@")), {shownPath}));
    setVersionFilepath(filePath);
    setHiddenVersionHistoryProgress(false);
}

void VersionViewController::showListedVersions(const QList<FileSystemNode> &rows)
{
    setVersionsArray(rows);
    setHiddenVersionHistoryProgress(true);
}

void VersionViewController::showListingFailed(const QString &cause)
{
    // The label text also travels in a restore request, but the rows are removed right below, so
    // no row can be selected and this message is not sent as a file's label.
    setFileLabel(UtilityRunEnd::withReason(HCLocalizedString(QStringLiteral("Unable to fetch versions. Try again.")),
                                           cause, QLatin1Char('\n')));
    removeAllVersionsArray();
    setHiddenVersionHistoryProgress(true);
}

void VersionViewController::reloadVersionView()
{
    // This only repaints the visible cells; a change of rows reaches the table through the model's
    // reset.
    if (isViewLoaded() && mWidgets && mWidgets->table)
        mWidgets->table->viewport()->update();
}

void VersionViewController::setFileLabel(const QString &text)
{
    // Kept even when there is no label yet, since loadView() and the restore request read it from
    // here.
    mFileLabelText = text;
    if (isViewLoaded() && mWidgets && mWidgets->label)
        mWidgets->label->setText(text);
}

void VersionViewController::setHiddenVersionHistoryProgress(bool hidden)
{
    mSpinnerHidden = hidden;
    if (!isViewLoaded() || !mWidgets || !mWidgets->spinner)
        return;
    QProgressBar *spinner = mWidgets->spinner;
    if (!hidden) {
        // Half way across the table.
        const QWidget *table = mWidgets->table;
        // In a table 400 wide and 212 high, the 32 by 12 spinner lands at 184, 100. The place is
        // worked out at each showing because the table's size may have changed since the last one.
        spinner->move((table->width() - spinner->width()) / 2, (table->height() - spinner->height()) / 2);
    }
    spinner->setVisible(!hidden);
    view()->update();
}

int VersionViewController::selectedVersionRow() const
{
    // Before the view exists, the stored row stands in for the table's selection, so callers get
    // the same answer either way.
    if (!isViewLoaded() || !mWidgets || !mWidgets->table)
        return mPendingSelection;
    const QModelIndexList rows = mWidgets->table->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return -1;
    const int row = rows.first().row();
    return row < mModel.rows().size() ? row : -1;
}

void VersionViewController::setSelectedVersionRow(int row)
{
    // With three rows, 0 to 2 are valid; -1 or 3 clears the selection instead of being ignored.
    const bool valid = row >= 0 && row < mModel.rows().size();
    if (!isViewLoaded() || !mWidgets || !mWidgets->table) {
        mPendingSelection = valid ? row : -1;
        return;
    }
    if (valid)
        mWidgets->table->selectRow(row);
    else
        mWidgets->table->clearSelection();
}

void VersionViewController::toggle()
{
    emit removeVersionViewRequested();
}

void VersionViewController::performVersionRestore()
{
    // No row is read at this point: the selection is looked up in startFileVersionRestore(), when
    // the request is built. The signal goes out even without a restore view, in which case only
    // the trace below follows.
    emit removeVersionViewRequested();
    if (!mRestoreView) {
        HCLogger::logAppInterfaceTrace(QStringLiteral("Version restore asked of a table without a restore view"));
        return;
    }
    mRestoreView->startVersionRestoreFromTable(this, mHostIsRestoreView ? 2 : 1);
}

QVariantMap VersionViewController::fileVersionDescription(const FileSystemNode &row, const RequestInputs &in)
{
    // The version goes out as a number, so "12" becomes 12, and text that is not a number becomes
    // 0.
    const QVariantMap data{
        {QStringLiteral("versionRestoreType"), 1},
        {QStringLiteral("versionForRestore"), row.fileVersion().toInt()},
        {QStringLiteral("OVersionRestoreFileModificationDate"), row.modificationDate().toString()},
        {QStringLiteral("OVersionRestoreFileSize"), row.fileSize()},
        {QStringLiteral("OVersionRestoreFileSizeInBytes"), row.sizeInBytes().toDouble()},
        {QStringLiteral("versionRestoreFileName"), in.filePath},
        {QStringLiteral("OVersionRestoreFileDispalyName"), in.label},
    };
    // The two choices are independent of each other: a local restore outside the trash is 3 with
    // 6, an online one from the trash 2 with 7.
    return {{QStringLiteral("operationType"), in.localDisk ? kLocalRestore : kOnlineRestore},
            {QStringLiteral("operationDetailedType"), in.zarnTrash ? kVersionTrashRestoreKind : kVersionRestoreKind},
            {QStringLiteral("operationData"), data}};
}

void VersionViewController::startFileVersionRestore()
{
    if (!mRestoreView)
        return;
    const int row = selectedVersionRow();
    if (row < 0) {
        // The trusted-device check can take minutes; another listing may
        // have replaced the rows meanwhile.
        HCLogger::logAppInterfaceTrace(QStringLiteral("Version restore without a selected version: nothing sent"));
        mRestoreView->versionRestoreHadNoRow();
        return;
    }
    // The fields are filled by position, and the first two are both bool, so swapping them would
    // compile and send the wrong pair of kinds.
    const RequestInputs in{mIsLocalDiskOperation, mIsZarnTrash, mVersionFilePath, mFileLabelText};
    mRestoreView->sendOperationToDaemonWithDetails(fileVersionDescription(mModel.rows().at(row), in),
                                                   CoreOperation::StartAction);
}
