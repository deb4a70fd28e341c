/*
 * Shows the log records of a chosen period in a table, with the selected record's texts below, and
 * lets the user sort, delete and archive them. A period choice travels as a notification, is saved
 * in the settings and starts the store's reading; the store answers through `xmlParsed()`, whose
 * pieces gather in `mArrived` until a timer merges them into `mLogContainer`. The table model
 * reads that container directly, so a change to it must be followed by `reloadTableView()`.
 * Selecting a row loads its texts through LogTextLoader. Much of the code also runs before
 * `loadView()`, which is why widgets are checked for null.
 */
#include "logs/LogViewController.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/core/TextFormat.h"
#include "foundation/rules/AlertPanelRules.h"
#include "platform/DistributedNotificationCenter.h"
#include "session/Session.h"
#include "session/SessionValues.h"
#include "ui/CustomTableHeaderView.h"
#include "ui/ImageAndTextCell.h"
#include "ui/OVSplitView.h"
#include "ui/TransientMenu.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <minizip/zip.h>

#include <utility>

namespace {

// Dynamic property on a text view holding its links as [start, length, target] lists; an anchor's
// number is an index into it.
const char *const kLinksProperty = "logLinks";

// The period notifications by tag, in the pop-up's order of tags.
const QList<QPair<int, QString>> kPeriodKeys{{0, QStringLiteral("ShowLastWeekLogs")},
                                             {3, QStringLiteral("ShowLastTwoWeeksLogs")},
                                             {1, QStringLiteral("ShowLastOneMonthLogs")},
                                             {2, QStringLiteral("ShowLogsFromTheBeginning")}};

// Our own 12-pixel icons: a coloured disc with the operation's initial.
QIcon operationIcon(const QString &code)
{
    // Drawn once per key and kept for the life of the program; codes without an image name share
    // "default12px".
    static QHash<QString, QIcon> icons;
    const QString name = LogViewRows::imageName(code);
    const QString key = name.isEmpty() ? QStringLiteral("default12px") : name;
    if (icons.contains(key))
        return icons.value(key);
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The remainder keeps the hue within 0 to 359, the range QColor accepts, and gives one key the
    // same colour on each drawing.
    const uint hue = qHash(key) % 360;
    painter.setBrush(QColor::fromHsv(int(hue), 160, 200));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(0, 0, 12, 12);
    QFont font = painter.font();
    font.setPixelSize(8);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 12, 12), Qt::AlignCenter, key.left(1).toUpper());
    painter.end();
    icons.insert(key, QIcon(pixmap));
    return icons.value(key);
}

// Packs the plain files directly inside the folder, in name order; subfolders are left out. A file
// that can't be opened makes the result false, but the others are still packed and the archive is
// still closed.
bool zipFolder(const QString &archive, const QString &folder)
{
    zipFile zip = zipOpen64(QFile::encodeName(archive).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            ok = false;
            continue;
        }
        const QByteArray content = file.readAll();
        zip_fileinfo info{};
        // The call stands before `&& ok` here and below, so that it runs even after an earlier
        // failure; the other way round, short-circuiting would skip it and leave entries unwritten
        // or unclosed.
        ok = zipOpenNewFileInZip64(zip, entry.fileName().toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   Z_DEFLATED, Z_DEFAULT_COMPRESSION, content.size() > 0xffffffffLL ? 1 : 0)
                 == ZIP_OK
             && ok;
        ok = zipWriteInFileInZip(zip, content.constData(), unsigned(content.size())) == ZIP_OK && ok;
        ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace

// The table's rows: the viewer's records in its order.
class LogTableModel : public QAbstractTableModel {
public:
    // The model keeps a pointer to the viewer's own list and copies nothing. The list must stay at
    // that address for as long as the model is used.
    explicit LogTableModel(const LogNodes *rows, QObject *parent) : QAbstractTableModel(parent), mRows(rows) {}
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(mRows->size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The list can shrink before the view is told, for example between `clearRows()` and
        // `reloadTableView()`, so a row past the end has to be answered with nothing.
        if (!index.isValid() || index.row() >= mRows->size())
            return {};
        const LogNode &node = mRows->at(index.row());
        const QString column = QLatin1String(LogViewRows::kColumns[index.column()]);
        if (role == Qt::DecorationRole && column == QLatin1String("Operation"))
            return operationIcon(node.optype);
        if (role != Qt::DisplayRole)
            return {};
        if (column == QLatin1String("Operation"))
            return LogViewRows::operationName(node.optype);
        if (column == QLatin1String("DateTime"))
            return node.datetime;
        if (column == QLatin1String("Duration"))
            return node.duration;
        if (column == QLatin1String("Status"))
            return HCLocalizedString(node.status);
        return node.files;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 5)
            return {};
        static const char *const titles[] = {"Operation", "Date & Time", "Duration", "Status", "Files"};
        return HCLocalizedString(QLatin1String(titles[section]));
    }
    // Announces a full reset instead of single row changes. The view loses its selection by this,
    // so a caller that wants to keep it must select the row again.
    void reload()
    {
        beginResetModel();
        endResetModel();
    }

private:
    const LogNodes *mRows;
};

LogViewController::LogViewController(QObject *parent)
    : OVViewController(QStringLiteral("LogView"), parent)
{
    // The timer must exist before `initializers()` runs, because that calls `clearRows()`, which
    // stops it.
    mMergeTimer = new QTimer(this);
    mMergeTimer->setSingleShot(true);
    connect(mMergeTimer, &QTimer::timeout, this, &LogViewController::mergeArrivedRows);
    initializers();
    // The period choices and the running operations reach the viewer from
    // any program of the session, its own pop-up included.
    if (auto *center = platform::DistributedNotificationCenter::defaultCenter()) {
        // Notification names are localized strings, so the comparison goes through the same lookup
        // that `sortLogs()` uses to post them. With `this` as context the connection ends with the
        // viewer.
        connect(center, &platform::DistributedNotificationCenter::notificationPosted, this,
                [this](const QString &name, const QVariantMap &userInfo) {
                    if (name == HCLocalizedString(QStringLiteral("logNotification")))
                        receivelogNotification(userInfo);
                    for (const auto &period : kPeriodKeys)
                        if (HCLocalizedString(period.second) == name)
                            periodNotification(name);
                });
    }
}

LogViewController::~LogViewController() = default;

// Drops the shown rows, the pieces not yet merged and the merge that was due, so that rows of the
// previous period can't turn up in the next one. The table isn't told here; callers reload it
// themselves.
void LogViewController::clearRows()
{
    mLogContainer.clear();
    mArrived.clear();
    mMergeTimer->stop();
}

void LogViewController::initializers()
{
    clearRows();
    mUnreadDays.clear();
    showReadFailure();
    // Assigning the new store destroys the previous one, whose destructor waits for a running
    // parse and the old-logs builder. The call can therefore block for a while.
    mLogMgrInst = std::make_unique<LogManager>(this);
    if (mLogMgrInst->shouldCreateOldLogs())
        mLogMgrInst->createOldLogs();
    reloadTableView();
}

// The same reset as `initializers()`, but on the archive folder and without starting the old-logs
// builder. Nothing is read until the caller asks the new store for its days.
void LogViewController::initializeOldSessionLogs()
{
    clearRows();
    mUnreadDays.clear();
    showReadFailure();
    mLogMgrInst = std::make_unique<LogManager>(this, LogManager::Folder::Old);
    reloadTableView();
}

bool LogViewController::isOldSessionLogsFolderExist()
{
    return !QDir(SessionValues::keyPath(QStringLiteral("LogsDumpOldPath")))
                .entryList({QStringLiteral("*.xml")}, QDir::Files)
                .isEmpty();
}

// Starts reading the period and returns before its records are there; they come in later through
// `xmlParsed()`. When the period calls for no load, the rows and the unread days stay as they are.
// The pop-up is brought in line with the period even when the request came from a notification.
void LogViewController::DisplayLogsFrom(int period)
{
    mPeriod = period;
    const LogViewRows::PeriodLoad load = LogViewRows::periodLoad(period, QDate::currentDate());
    if (load.kind != LogViewRows::PeriodLoad::Nothing) {
        clearRows();
        mUnreadDays.clear();
        showReadFailure();
        reloadTableView();
        if (load.kind == LogViewRows::PeriodLoad::Range)
            mLogMgrInst->fetchLogsFrom(load.start, QDateTime::currentDateTime());
        else
            mLogMgrInst->fetchAllLogs();
    }
    if (mPopupButton) {
        // The archived logs are offered while some exist.
        if (isOldSessionLogsFolderExist())
            showArchiveLogButton();
        else if (period != LogViewRows::Archived)
            hideArchiveLogButton();
        const int index = mPopupButton->findData(period);
        if (index >= 0)
            mPopupButton->setCurrentIndex(index);
    }
    mLogContainer.sortNewestFirst(isShowingArchived());
    // The session's delayed call isn't tied to this object, so the viewer may be gone when it
    // fires; the guarded pointer turns the call into nothing then.
    const QPointer<LogViewController> self(this);
    const auto show = [self] {
        if (self)
            self->displayLogsView();
    };
    if (session())
        session()->afterDelay(300, show);
    else
        QTimer::singleShot(300, this, show);
}

// Announces the choice and leaves the loading to `periodNotification()`, so that it happens once
// whether the bus is there or not. A tag outside `kPeriodKeys` announces nothing.
void LogViewController::sortLogs(int tag)
{
    resetToCurrentlogs();
    for (const auto &[periodTag, key] : kPeriodKeys) {
        if (periodTag == tag) {
            const QString name = HCLocalizedString(key);
            // The viewer hears its own notification; without a bus it
            // follows its choice at once.
            if (!platform::DistributedNotificationCenter::post(name)) {
                SessionValues::trace(QStringLiteral("Log period not announced: %1").arg(name));
                periodNotification(name);
            }
            return;
        }
    }
}

// Saves the period before loading it: `receivelogNotification()` and `removeInprogressLog()` read
// "logsFrom" back to repeat the current choice.
void LogViewController::periodNotification(const QString &name)
{
    for (const auto &[tag, key] : kPeriodKeys) {
        if (HCLocalizedString(key) == name) {
            QSettings settings;
            settings.setValue(QStringLiteral("logsFrom"), tag);
            settings.sync();
            DisplayLogsFrom(tag);
            break;
        }
    }
    // The first row is selected after 500 ms, later than the 300 ms at which `DisplayLogsFrom()`
    // shows the rows. A shorter delay would select before the rows are in place.
    const QPointer<LogViewController> self(this);
    const auto selectFirst = [self] {
        if (self)
            self->selectRow(0);
    };
    if (session())
        session()->afterDelay(500, selectFirst);
    else
        QTimer::singleShot(500, this, selectFirst);
}

// A file a, b, c, d that comes as [c, d] and then [a, b] is gathered as d, c, b, a. The nodes are
// moved out, as this method owns its list.
void LogViewController::xmlParsed(LogNodes nodes)
{
    // Each delivery's records go in reverse order; the rows stay newest first.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        mArrived.append(std::move(*it));
    scheduleMerge();
}

void LogViewController::scheduleMerge()
{
    // While day files are still being read, pieces gather for a while, so
    // that the rows are merged a few times rather than once per piece; the
    // last piece is merged at the next turn of the event loop.
    constexpr int kMergeIntervalMs = 50;
    if (mArrived.isEmpty())
        return;
    // With no parse left the timer is restarted at 0, which also cuts short a 50 ms wait in
    // progress. While parses are pending a running timer is left alone; restarting it for each
    // piece would let a steady stream put the merge off again and again.
    if (!mLogMgrInst || mLogMgrInst->pendingParses() == 0)
        mMergeTimer->start(0);
    else if (!mMergeTimer->isActive())
        mMergeTimer->start(kMergeIntervalMs);
}

// Reached from the timer and also directly from `displayLogsView()`, so a timer still due is
// stopped first. The exchange leaves `mArrived` empty and ready for the next pieces.
void LogViewController::mergeArrivedRows()
{
    mMergeTimer->stop();
    if (mArrived.isEmpty())
        return;
    mLogContainer.merge(std::exchange(mArrived, {}), isShowingArchived());
    reloadTableView();
}

// A day may have several files, but its key is listed once. The merge is scheduled here too,
// because the failed file may have been the last parse, and rows gathered before it then needn't
// wait out the interval.
void LogViewController::dayFileNotRead(const QString &key)
{
    if (!mUnreadDays.contains(key))
        mUnreadDays.append(key);
    showReadFailure();
    scheduleMerge();
}

// Before `loadView()` there is no label; the keys are kept in `mUnreadDays`, and `loadView()`
// calls this again to show them.
void LogViewController::showReadFailure()
{
    if (!mReadFailureLabel)
        return;
    mReadFailureLabel->setText(readFailureMessage());
    mReadFailureLabel->setVisible(!mUnreadDays.isEmpty());
}

// Two failed days fill the placeholder as "03-05-2024, 03-06-2024"; with none the message is
// empty.
QString LogViewController::readFailureMessage() const
{
    if (mUnreadDays.isEmpty())
        return {};
    return TextFormat::fill(HCLocalizedString(QStringLiteral("The log records of %@ could not be read.")),
                            {mUnreadDays.join(QStringLiteral(", "))});
}

// The pop-up's current entry decides, not `mPeriod`. Without a view the answer is false, so the
// rows are then sorted and merged as current ones.
bool LogViewController::isShowingArchived() const
{
    return mPopupButton && mPopupButton->currentData().toInt() == LogViewRows::Archived;
}

// Brings the table up to date in a fixed order: pieces still waiting are merged, the rows sorted,
// the running operations added and the table reloaded. The two signals come last, so a listener
// finds the finished rows.
void LogViewController::displayLogsView()
{
    mergeArrivedRows();
    mLogContainer.sortNewestFirst(isShowingArchived());
    const LogNodes shown = LogViewRows::withRunningRows(mLogContainer.nodes(), mRunning.nodes());
    // The rows are replaced just when adding the running operations changed their number.
    if (shown.size() != mLogContainer.nodes().size())
        mLogContainer.replace(shown);
    reloadTableView();
    emit showLogsWindow();
    emit logsDisplayed();
}

// Running operations stay above the finished ones whatever the column or direction: the two groups
// are sorted apart and then joined.
void LogViewController::sortByColumn(const QString &column, bool descending)
{
    // The reload drops the view's selection and sorting moves the row, so the record is kept by
    // value and found again by comparing its fields.
    const std::optional<LogNode> selected = mSelectedNode;
    LogNodes running;
    LogNodes rest;
    for (const LogNode &node : mLogContainer.nodes())
        (mRunning.isRunning(node) ? running : rest).append(node);
    LogViewRows::sortRows(rest, column, descending, isShowingArchived());
    LogViewRows::sortRows(running, column, descending, isShowingArchived());
    mLogContainer.replace(running + rest);
    reloadTableView();
    if (selected) {
        const qsizetype row = mLogContainer.nodes().indexOf(*selected);
        if (row >= 0)
            selectRow(int(row));
    }
}

void LogViewController::reloadTableView()
{
    if (mModel)
        mModel->reload();
}

// A row outside the list, such as row 0 of an empty table, clears the selection and the text
// views.
void LogViewController::selectRow(int row)
{
    if (!mTableView)
        return;
    if (row < 0 || row >= mLogContainer.nodes().size()) {
        mTableView->clearSelection();
        // Clearing a selection that is already empty sends no signal, so the handler is called
        // directly; otherwise the texts of a removed record would stay on screen.
        tableViewSelectionChanged();
        return;
    }
    mTableView->selectRow(row);
    mTableView->scrollTo(mModel->index(row, 0));
}

// With several rows selected, the texts are those of the first one in the selection model's list.
// The record is copied into `mSelectedNode`, so it outlives changes to the rows.
void LogViewController::tableViewSelectionChanged()
{
    const QModelIndexList rows = mTableView ? mTableView->selectionModel()->selectedRows() : QModelIndexList();
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    if (row < 0 || row >= mLogContainer.nodes().size()) {
        mSelectedNode.reset();
        clearTextViews();
        return;
    }
    mSelectedNode = mLogContainer.nodes().at(row);
    manageTabView(mSelectedNode->logfile, mSelectedNode->isSyncNode());
}

void LogViewController::clearTextViews()
{
    for (QTextBrowser *view : {mSummaryView, mDetailView, mUploadView, mDownloadView, mRenameView, mDeleteView}) {
        if (view) {
            view->clear();
            // The links go together with the text they refer to; an empty value removes the
            // property, and `linksOf()` then returns an empty list.
            view->setProperty(kLinksProperty, {});
        }
    }
}

// Switches the lower pane between page 0, summary and detail, and page 1, the four sync texts. A
// sync log "x_sync" has its parts in "x_sync.sync-up", "x_sync.sync-down" and so on, while an
// ordinary log is one file plus an optional ".summary". The mode is remembered in `mSyncShowing`,
// which `copyToArchive()` reads.
void LogViewController::manageTabView(const QString &logFile, bool isSync)
{
    if (!mView)
        return;
    mSyncShowing = isSync;
    if (isSync) {
        const QList<QPair<const char *, QTextBrowser *>> sections{
            {".sync-up", mUploadView}, {".sync-down", mDownloadView}, {".rename", mRenameView}, {".delete", mDeleteView}};
        for (const auto &[suffix, view] : sections) {
            const QString path = logFile + QLatin1String(suffix);
            // A section without its file shows nothing rather than the last record's.
            if (QFileInfo::exists(path))
                loadTextView(view, path);
            else
                view->clear();
        }
        mLogDetailsView->setCurrentIndex(1);
        mSyncTabView->setCurrentIndex(0);
        return;
    }
    mLogDetailsView->setCurrentIndex(0);
    loadTextView(mDetailView, logFile);
    const QString summary = logFile + QStringLiteral(".summary");
    if (QFileInfo::exists(summary)) {
        // A count of 1 means the summary tab was taken out for an earlier record. Removing a tab
        // doesn't delete its page, so the same widget can be put back at the front.
        if (mTabView->count() == 1)
            mTabView->insertTab(0, mSummaryTab, HCLocalizedString(QStringLiteral("Summary")));
        loadTextView(mSummaryView, summary);
    } else if (mTabView->indexOf(mSummaryTab) == 0) {
        mTabView->removeTab(0);
    }
    // Shows the summary when there is one and the detail text otherwise, since either is then at
    // index 0.
    mTabView->setCurrentIndex(0);
}

void LogViewController::loadTextView(QTextBrowser *view, const QString &path)
{
    // The summary's phrases are looked for in the summary view alone, recognised by its pointer.
    const LoadedLogText loaded = LogTextLoader::load(path, view == mSummaryView);
    view->setPlainText(loaded.text);
    QTextCharFormat link;
    link.setForeground(QColor(Qt::blue));
    link.setFontUnderline(true);
    link.setAnchor(true);
    QVariantList targets;
    for (qsizetype i = 0; i < loaded.links.size(); ++i) {
        const LoadedLogText::Link &l = loaded.links.at(i);
        QTextCursor cursor(view->document());
        // Moving the cursor with the anchor kept selects the link's characters: start 120 and
        // length 10 select positions 120 to 130.
        cursor.setPosition(int(l.start));
        cursor.setPosition(int(l.start + l.length), QTextCursor::KeepAnchor);
        // The address carries just the link's index. The target is looked up in the property on a
        // click, so a path with characters that are special in a URL comes through unchanged.
        link.setAnchorHref(QStringLiteral("link:%1").arg(i));
        cursor.mergeCharFormat(link);
        targets.append(QVariant(QVariantList{l.start, l.length, l.target}));
    }
    view->setProperty(kLinksProperty, targets);
    // Puts the cursor at the start, so a long log opens at its top.
    view->moveCursor(QTextCursor::Start);
}

// Reads back the triples that `loadTextView()` stored, in the same order, so that "link:2" is the
// third entry.
QList<LoadedLogText::Link> LogViewController::linksOf(QTextBrowser *view) const
{
    QList<LoadedLogText::Link> links;
    for (const QVariant &entry : view->property(kLinksProperty).toList()) {
        const QVariantList l = entry.toList();
        links.append({l.value(0).toLongLong(), l.value(1).toLongLong(), l.value(2).toString()});
    }
    return links;
}

// Routes a link by its target. The words lead to other windows, by notification or signal, and a
// path is opened through the session; without a session a path link does nothing.
void LogViewController::linkClicked(const QString &target)
{
    // The special links are these words themselves; any other target is a
    // log's path, which may hold one of them (a user's or folder's name).
    if (target == QLatin1String("Preferences")) {
        platform::DistributedNotificationCenter::post(HCLocalizedString(QStringLiteral("OpenPreferencesNotification")),
                                                      QStringLiteral("ViewExclude"));
    } else if (target == QLatin1String("Scheduler")) {
        // When this program is itself the monitor, a signal within the process is enough; any
        // other program has to ask over the notification bus.
        if (QCoreApplication::applicationFilePath() == SessionValues::keyPath(QStringLiteral("MonitorExecPath")))
            emit manageSchedules();
        else
            platform::DistributedNotificationCenter::post(HCLocalizedString(QStringLiteral("ManageScheduledJobsNotification")));
    } else if (target == QLatin1String("FDA")) {
        emit presentFullDiskAccessWindow();
    } else if (session()) {
        session()->openPage(QUrl::fromLocalFile(target));
    }
}

// Deletes without asking; the callers confirm first. Row numbers may come unsorted and repeated:
// {4, 2, 4} becomes {2, 4}, and the records are then taken as 4, 2. Numbers outside the list are
// skipped when the records are collected.
void LogViewController::deleteRows(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // One pass over each day file, whatever the number of its rows deleted;
    // each day's records go last to first, as they were selected.
    QStringList days;
    QHash<QString, LogNodes> byDay;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (*it < 0 || *it >= mLogContainer.nodes().size())
            continue;
        const LogNode &node = mLogContainer.nodes().at(*it);
        if (!byDay.contains(node.logname))
            days.append(node.logname);
        // The records are copied here, while the row numbers still fit the container.
        byDay[node.logname].append(node);
    }
    // The store works from the copies, so the rows can be removed in one go afterwards, when their
    // numbers are no longer needed to find records.
    for (const QString &day : std::as_const(days))
        mLogMgrInst->deleteNodes(byDay.value(day), day);
    mLogContainer.removeRows(rows);
    if (mTableView)
        mTableView->clearSelection();
    reloadTableView();
}

// Uses the session without a check, so callers must make sure there is one. Just the first button,
// "Yes", counts as consent.
bool LogViewController::confirmDeletion(const QString &message)
{
    return session()->askUserWithTitle(HCLocalizedString(message), HCLocalizedString(QStringLiteral("ApplicationFullName")),
                                       {QStringLiteral("Yes"), QStringLiteral("No")})
           == AlertAnswer::kFirstButton;
}

void LogViewController::deleteSelectedItems()
{
    if (!mTableView || !session())
        return;
    QList<int> rows;
    for (const QModelIndex &index : mTableView->selectionModel()->selectedRows())
        rows.append(index.row());
    if (rows.isEmpty())
        return;
    if (!confirmDeletion(QStringLiteral("Would you like to delete selected item(s)?")))
        return;
    deleteRows(rows);
    // Moves on to the first remaining row; when none is left, `selectRow()` empties the text views
    // instead.
    selectRow(0);
}

// Covers the rows now in the table, which are those of the chosen period, and not the whole store.
void LogViewController::deleteAllItems()
{
    if (!session() || mLogContainer.nodes().isEmpty())
        return;
    if (!confirmDeletion(QStringLiteral("Would you like to delete all item(s)?")))
        return;
    QList<int> rows;
    for (int row = 0; row < mLogContainer.nodes().size(); ++row)
        rows.append(row);
    deleteRows(rows);
}

// Serves the table's context menu, where the row under the pointer needn't be the selected one.
void LogViewController::deleteRow(int row)
{
    if (!session() || row < 0 || row >= mLogContainer.nodes().size())
        return;
    if (!confirmDeletion(QStringLiteral("Would you like to delete selected item(s)?")))
        return;
    deleteRows({row});
    // The reload in `deleteRows()` resets the selection without a signal, so the remembered record
    // and the text views are refreshed by hand.
    tableViewSelectionChanged();
}

// Copies one record's log into the folder. In sync mode the side files are collected in a
// temporary folder, zipped, and the folder is removed. The result is false just for a refused file
// name; a zip that fails is traced and the method goes on.
bool LogViewController::copyToArchive(const LogNode &node, const QString &folder) const
{
    const QString name = QFileInfo(node.logfile).fileName();
    // The name comes from a day file: it may only name a file in the folder.
    if (!TextFormat::isPlainPathComponent(name)) {
        SessionValues::trace(QStringLiteral("Log not archived: its file name is not one plain name"));
        return false;
    }
    const QString copy = folder + QLatin1Char('/') + name;
    if (mSyncShowing) {
        QDir().mkpath(copy);
        for (const char *suffix : {".sync-up", ".sync-down", ".rename", ".delete"}) {
            const QString side = node.logfile + QLatin1String(suffix);
            if (QFileInfo::exists(side))
                QFile::copy(side, copy + QLatin1Char('/') + QFileInfo(side).fileName());
        }
        if (!zipFolder(LogViewRows::syncArchivePath(copy), copy))
            SessionValues::trace(QStringLiteral("Sync log archive not written: %1").arg(copy));
        // The temporary folder has the same path as the copy of the log file below, so it must be
        // gone before that copy is made.
        QDir(copy).removeRecursively();
    }
    // The side files may exist without the log itself, so the main file is copied just when it is
    // a readable plain file.
    if (QFileInfo(node.logfile).isReadable() && QFileInfo(node.logfile).isFile())
        QFile::copy(node.logfile, copy);
    return true;
}

// Asks for a folder until a writable one is chosen or the user gives up, then copies the selected
// logs, the lowest row in the table first. A set `folderChooser` takes the place of the system
// dialog, and an empty optional from either means cancelled.
void LogViewController::archiveSelectedLog()
{
    if (!mTableView)
        return;
    QList<int> rows;
    for (const QModelIndex &index : mTableView->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    std::optional<QString> folder;
    for (;;) {
        folder = folderChooser ? folderChooser(mView, desktop)
                               : [&]() -> std::optional<QString> {
                                     const QString chosen = QFileDialog::getExistingDirectory(mView, QString(), desktop);
                                     return chosen.isEmpty() ? std::nullopt : std::optional<QString>(chosen);
                                 }();
        if (!folder)
            return;
        if (QFileInfo(*folder).isWritable())
            break;
        // Without a session nobody can be asked, so the second button is assumed and the loop ends
        // instead of repeating.
        const qint64 answer = session() ? session()->askUserWithTitle(
                                              HCLocalizedString(QStringLiteral("Selected folder doesn't have write permission. ")),
                                              HCLocalizedString(QStringLiteral("Unable to write the file(s)")),
                                              {QStringLiteral("Select another"), QStringLiteral("OK")})
                                        : AlertAnswer::kSecondButton;
        if (answer != AlertAnswer::kFirstButton)
            return;
    }
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        if (*it < mLogContainer.nodes().size())
            copyToArchive(mLogContainer.nodes().at(*it), *folder);
}

// Moves the viewer to the archived store. The pop-up is set first, because `isShowingArchived()`
// reads it and the sorting in `displayLogsView()` depends on that answer. The window is shown at
// once, and the records follow as their files are parsed.
void LogViewController::showArchiveLogs()
{
    if (mPopupButton) {
        const int index = mPopupButton->findData(int(LogViewRows::Archived));
        if (index >= 0) {
            // The entry changes without the pop-up's signals, so nothing connected to it reacts to
            // a change made by code.
            const QSignalBlocker blocker(mPopupButton);
            mPopupButton->setCurrentIndex(index);
        }
    }
    mPeriod = LogViewRows::Archived;
    // The owner's answer: the archived store and all its days.
    initializeOldSessionLogs();
    mLogMgrInst->fetchAllLogs();
    displayLogsView();
}

void LogViewController::onlineHelp()
{
    if (!session())
        return;
    const QString path = HCUtility::isThinClient() ? QStringLiteral("/help/mac-thin/view_logs") : QStringLiteral("/help/Mac/log.htm");
    session()->openPage(QUrl(HCLocalizedString(QStringLiteral("HelpPagesHostURL")) + path));
}

// Adds the entry once, with a separator before it; an entry already there is found by its data and
// left alone.
void LogViewController::showArchiveLogButton()
{
    if (!mPopupButton || mPopupButton->findData(int(LogViewRows::Archived)) >= 0)
        return;
    mPopupButton->insertSeparator(mPopupButton->count());
    mPopupButton->addItem(HCLocalizedString(QStringLiteral("Archived logs")), int(LogViewRows::Archived));
}

void LogViewController::hideArchiveLogButton()
{
    if (!mPopupButton)
        return;
    const int index = mPopupButton->findData(int(LogViewRows::Archived));
    if (index >= 0) {
        // The entry goes first and then the separator just above it. With the four periods at 0 to
        // 3, the separator is at 4 and the entry at 5; removing 5 first leaves index 4 valid.
        mPopupButton->removeItem(index);
        mPopupButton->removeItem(index - 1);
    }
}

// The running operations are updated first, so the delayed `displayLogsView()` works with the new
// list. The saved period is then loaded afresh, with tag 0, the last week, when none was saved.
void LogViewController::receivelogNotification(const QVariantMap &userInfo)
{
    mRunning.receive(userInfo);
    clearRows();
    reloadTableView();
    DisplayLogsFrom(QSettings().value(QStringLiteral("logsFrom"), 0).toInt());
}

// Forgets the running operations and reloads the saved period.
void LogViewController::removeInprogressLog()
{
    mRunning.removeAll();
    DisplayLogsFrom(QSettings().value(QStringLiteral("logsFrom"), 0).toInt());
}

QWidget *LogViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(nibName());
    auto *layout = new QVBoxLayout(root);

    auto *header = new QHBoxLayout;
    mHeaderLabel = new QLabel(HCLocalizedString(QStringLiteral("View Logs")), root);
    QFont font = mHeaderLabel->font();
    font.setPointSize(font.pointSize() + 3);
    font.setBold(true);
    mHeaderLabel->setFont(font);
    header->addWidget(mHeaderLabel);
    header->addStretch();
    auto *periodLabel = new QLabel(HCLocalizedString(QStringLiteral("Show logs from:")), root);
    header->addWidget(periodLabel);
    mPopupButton = new QComboBox(root);
    periodLabel->setBuddy(mPopupButton);
    mPopupButton->addItem(HCLocalizedString(QStringLiteral("Last 7 days")), 0);
    mPopupButton->addItem(HCLocalizedString(QStringLiteral("Last 14 days")), 3);
    mPopupButton->addItem(HCLocalizedString(QStringLiteral("Last month")), 1);
    mPopupButton->addItem(HCLocalizedString(QStringLiteral("From the beginning")), 2);
    header->addWidget(mPopupButton);
    layout->addLayout(header);
    mReadFailureLabel = new QLabel(root);
    mReadFailureLabel->setWordWrap(true);
    layout->addWidget(mReadFailureLabel);

    mLogSplitView = new OVSplitView(Qt::Vertical, root);
    mTableView = new QTableView(mLogSplitView);
    mTableView->setHorizontalHeader(new CustomTableHeaderView(Qt::Horizontal, mTableView));
    // The model is given the container's own list, so rows gathered before the view existed appear
    // without being copied over.
    mModel = new LogTableModel(&mLogContainer.nodes(), this);
    mTableView->setModel(mModel);
    mTableView->setItemDelegateForColumn(0, new ImageAndTextCell(mTableView));
    mTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    mTableView->verticalHeader()->hide();
    mTableView->horizontalHeader()->setStretchLastSection(true);
    mTableView->horizontalHeader()->setSectionsClickable(true);
    mTableView->horizontalHeader()->setSortIndicatorShown(true);
    // Set before `sortIndicatorChanged` is connected further down, so this first indicator doesn't
    // start a sort.
    mTableView->horizontalHeader()->setSortIndicator(1, Qt::AscendingOrder);
    mTableView->setColumnWidth(0, 200);
    mTableView->setColumnWidth(1, 170);
    mTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    mTableView->setAccessibleName(HCLocalizedString(QStringLiteral("Logs")));
    mLogSplitView->addWidget(mTableView);

    const auto textView = [this](QWidget *parent) {
        auto *view = new QTextBrowser(parent);
        // The browser must not follow the "link:" addresses itself; clicks are handled in the
        // connection below.
        view->setOpenLinks(false);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QTextBrowser::anchorClicked, this, [this, view](const QUrl &url) {
            // Skips the five characters of "link:", so "link:12" gives 12. The index is checked
            // against the view's present links before it is used.
            const int index = url.toString().mid(5).toInt();
            const QList<LoadedLogText::Link> links = linksOf(view);
            if (index >= 0 && index < links.size())
                linkClicked(links.at(index).target);
        });
        connect(view, &QWidget::customContextMenuRequested, view, [view](const QPoint &at) {
            auto *menu = new TransientMenu(view);
            menu->addAction(HCLocalizedString(QStringLiteral("Copy")), view, &QTextBrowser::copy);
            menu->addAction(HCLocalizedString(QStringLiteral("Select All")), view, &QTextBrowser::selectAll);
            menu->popup(view->mapToGlobal(at));
        });
        return view;
    };
    mLogDetailsView = new QStackedWidget(mLogSplitView);
    mTabView = new QTabWidget(mLogDetailsView);
    mSummaryView = textView(mTabView);
    mDetailView = textView(mTabView);
    // The tab pages are the text views themselves, so `manageTabView()` can take the summary page
    // out and put it back without touching its text.
    mSummaryTab = mSummaryView;
    mDetailsTab = mDetailView;
    mTabView->addTab(mSummaryTab, HCLocalizedString(QStringLiteral("Summary")));
    mTabView->addTab(mDetailsTab, HCLocalizedString(QStringLiteral("Detail")));
    mSyncTabView = new QTabWidget(mLogDetailsView);
    mUploadView = textView(mSyncTabView);
    mDownloadView = textView(mSyncTabView);
    mRenameView = textView(mSyncTabView);
    mDeleteView = textView(mSyncTabView);
    mSyncTabView->addTab(mUploadView, HCLocalizedString(QStringLiteral("Upload")));
    mSyncTabView->addTab(mDownloadView, HCLocalizedString(QStringLiteral("Download")));
    mSyncTabView->addTab(mRenameView, HCLocalizedString(QStringLiteral("Rename")));
    mSyncTabView->addTab(mDeleteView, HCLocalizedString(QStringLiteral("Delete")));
    // Each text is read by the title of its tab.
    for (QTabWidget *tabs : {mTabView, mSyncTabView})
        for (int index = 0; index < tabs->count(); ++index)
            tabs->widget(index)->setAccessibleName(tabs->tabText(index));
    mLogDetailsView->addWidget(mTabView);
    mLogDetailsView->addWidget(mSyncTabView);
    mLogSplitView->addWidget(mLogDetailsView);
    mLogSplitView->setSizes({180, 260});
    layout->addWidget(mLogSplitView, 1);

    auto *buttons = new QHBoxLayout;
    helpButton = new QPushButton(QStringLiteral("?"), root);
    helpButton->setToolTip(HCLocalizedString(QStringLiteral("Online Help")));
    helpButton->setAccessibleName(HCLocalizedString(QStringLiteral("Help")));
    helpButton->setFixedWidth(28);
    buttons->addWidget(helpButton);
    buttons->addStretch();
    mDeleteButton = new QPushButton(HCLocalizedString(QStringLiteral("Delete")), root);
    archiveLogsButton = new QPushButton(HCLocalizedString(QStringLiteral("Archive")), root);
    mCloseViewLogBtn = new QPushButton(HCLocalizedString(QStringLiteral("Close")), root);
    buttons->addWidget(mDeleteButton);
    buttons->addWidget(archiveLogsButton);
    buttons->addWidget(mCloseViewLogBtn);
    layout->addLayout(buttons);

    // `activated` is sent for a choice by the user and not for `setCurrentIndex()`, so the code
    // can set the entry without loading the period again.
    connect(mPopupButton, &QComboBox::activated, this, [this](int index) {
        const int tag = mPopupButton->itemData(index).toInt();
        if (tag == LogViewRows::Archived)
            showArchiveLogs();
        else
            sortLogs(tag);
    });
    // `setModel()` gives the table a new selection model, so this connection has to come after it.
    connect(mTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &LogViewController::tableViewSelectionChanged);
    connect(mTableView->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder order) {
                // The five sections match `kColumns` by index; a section outside them is ignored.
                if (section >= 0 && section < 5)
                    sortByColumn(QLatin1String(LogViewRows::kColumns[section]), order == Qt::DescendingOrder);
            });
    connect(mTableView, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The position is relative to the viewport, as `rowAt()` expects; a click below the last
        // row gives -1 and opens no menu.
        const int row = mTableView->rowAt(at.y());
        if (row < 0)
            return;
        auto *menu = new TransientMenu(mTableView);
        menu->addAction(HCLocalizedString(QStringLiteral("Delete")), this, [this, row] { deleteRow(row); });
        menu->popup(mTableView->viewport()->mapToGlobal(at));
    });
    connect(mDeleteButton, &QPushButton::clicked, this, &LogViewController::deleteSelectedItems);
    connect(archiveLogsButton, &QPushButton::clicked, this, &LogViewController::archiveSelectedLog);
    connect(mCloseViewLogBtn, &QPushButton::clicked, this, &LogViewController::closeViewLogWindow);
    connect(helpButton, &QPushButton::clicked, this, &LogViewController::onlineHelp);

    // The archive entry has to be in place before the period is looked up below, or an archived
    // period could not be selected.
    if (isOldSessionLogsFolderExist())
        showArchiveLogButton();
    // Shows failures that were reported while there was no label yet.
    showReadFailure();
    // The period may have been chosen before the view was built; the pop-up takes it over here.
    const int index = mPopupButton->findData(mPeriod);
    if (index >= 0)
        mPopupButton->setCurrentIndex(index);
    mView = root;
    return root;
}
