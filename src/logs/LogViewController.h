#pragma once

#include "logs/LogManager.h"
#include "logs/LogTextLoader.h"
#include "logs/LogViewRows.h"

#include "ui/OVViewController.h"

#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class LogTableModel;
class OVSplitView;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTextBrowser;
class QTimer;

// The log viewer: the records of a period in a table, the selected record's
// log files in tabs, deletion with the log files, copies of logs into a
// chosen folder, and links in the summaries. Its owner (the tab list) answers
// the requests it signals.
class LogViewController : public OVViewController, public LogStoreMaster {
    Q_OBJECT
public:
    explicit LogViewController(QObject *parent = nullptr);
    ~LogViewController() override;

    // Shows the records of a period (LogViewRows::Period).
    virtual void DisplayLogsFrom(int period);
    int displayedPeriod() const { return mPeriod; }

    // A new store over the current day files (or the archived ones), no rows.
    void initializers();
    void resetToCurrentlogs() { initializers(); }
    void initializeOldSessionLogs();

    // The period pop-up's choice: posts the period's notification.
    void sortLogs(int tag);
    // A period notification: saves, selects and loads the period.
    void periodNotification(const QString &name);
    // A "logNotification": the running rows.
    void receivelogNotification(const QVariantMap &userInfo);
    void removeInprogressLog();

    void xmlParsed(LogNodes nodes) override;
    void dayFileNotRead(const QString &key) override;
    void postLogRecordDeleted() override {}
    void displayLogsView();
    void sortByColumn(const QString &column, bool descending);

    void selectRow(int row);
    void manageTabView(const QString &logFile, bool isSync);
    void loadTextView(QTextBrowser *view, const QString &path);
    // A click on a link of a text view.
    void linkClicked(const QString &target);

    void deleteSelectedItems();
    void deleteAllItems();
    void deleteRow(int row);
    void archiveSelectedLog();
    void showArchiveLogs();
    void onlineHelp();
    void closeViewLogWindow() {}
    void showArchiveLogButton();
    void hideArchiveLogButton();

    // Whether the archived-logs folder holds a day file.
    static bool isOldSessionLogsFolderExist();

    // The folder the archive goes to; the shell gives the exclusion panel's
    // folder choice (start folder in, choice out).
    std::function<std::optional<QString>(QWidget *parent, const QString &startFolder)> folderChooser;

    const LogNodes &rows() const { return mLogContainer.nodes(); }
    // The message that names the day files that could not be read; empty
    // while every file was read.
    QString readFailureMessage() const;
    LogManager *store() const { return mLogMgrInst.get(); }
    QTableView *tableView() const { return mTableView; }
    QComboBox *periodPopup() const { return mPopupButton; }
    QTabWidget *standardTabs() const { return mTabView; }
    QTabWidget *syncTabs() const { return mSyncTabView; }
    QStackedWidget *detailsView() const { return mLogDetailsView; }
    QTextBrowser *summaryView() const { return mSummaryView; }
    QTextBrowser *detailView() const { return mDetailView; }
    QTextBrowser *uploadView() const { return mUploadView; }
    QTextBrowser *downloadView() const { return mDownloadView; }
    QTextBrowser *renameView() const { return mRenameView; }
    QTextBrowser *deleteView() const { return mDeleteView; }
    const LogViewRows::RunningRows &runningRows() const { return mRunning; }
    // The links a text view shows.
    QList<LoadedLogText::Link> linksOf(QTextBrowser *view) const;
    std::optional<LogNode> selectedNode() const { return mSelectedNode; }

signals:
    void showLogsWindow();
    void presentFullDiskAccessWindow();
    void manageSchedules();
    // displayLogsView has shown the rows.
    void logsDisplayed();

protected:
    QWidget *loadView() override;

private:
    void reloadTableView();
    // Arrived records wait a little so that many pieces are merged at once.
    void scheduleMerge();
    void mergeArrivedRows();
    void clearRows();
    void showReadFailure();
    void tableViewSelectionChanged();
    void clearTextViews();
    bool isShowingArchived() const;
    void deleteRows(QList<int> rows);
    bool confirmDeletion(const QString &message);
    bool copyToArchive(const LogNode &node, const QString &folder) const;

    int mPeriod = -1;
    std::unique_ptr<LogManager> mLogMgrInst;
    LogViewRows::DatedRows mLogContainer;
    // Delivered records not yet merged into the rows, each piece reversed.
    LogNodes mArrived;
    QTimer *mMergeTimer = nullptr;
    QStringList mUnreadDays;
    LogViewRows::RunningRows mRunning;
    std::optional<LogNode> mSelectedNode;
    bool mSyncShowing = false;

    QPointer<QWidget> mView;
    LogTableModel *mModel = nullptr;
    QLabel *mHeaderLabel = nullptr;
    QLabel *mReadFailureLabel = nullptr;
    QComboBox *mPopupButton = nullptr;
    QTableView *mTableView = nullptr;
    OVSplitView *mLogSplitView = nullptr;
    QStackedWidget *mLogDetailsView = nullptr;
    QTabWidget *mTabView = nullptr;
    QTabWidget *mSyncTabView = nullptr;
    QWidget *mSummaryTab = nullptr;
    QWidget *mDetailsTab = nullptr;
    QTextBrowser *mSummaryView = nullptr;
    QTextBrowser *mDetailView = nullptr;
    QTextBrowser *mUploadView = nullptr;
    QTextBrowser *mDownloadView = nullptr;
    QTextBrowser *mRenameView = nullptr;
    QTextBrowser *mDeleteView = nullptr;
    QPushButton *mDeleteButton = nullptr;
    QPushButton *archiveLogsButton = nullptr;
    QPushButton *mCloseViewLogBtn = nullptr;
    QPushButton *helpButton = nullptr;
};
