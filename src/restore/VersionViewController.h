#pragma once

#include "ui/OVViewController.h"

#include "storage/operations/FileSystemNode.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QVariantMap>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class RemoteViewController;

// The rows of a version table: version, size and modification date, read
// only. Columns by identifier: "versions", "size", "mod".
class VersionTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit VersionTableModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    static const QStringList &columnIdentifiers();
    // The text of a row under a column identifier; an unknown identifier or
    // a row outside the list gives the empty text.
    static QString cellText(const QList<FileSystemNode> &rows, int row, const QString &identifier);

    void setRows(const QList<FileSystemNode> &rows);
    const QList<FileSystemNode> &rows() const { return mRows; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<FileSystemNode> mRows;
};

// The version table of one file, shown by a host view in the lower pane of
// its split view. The selected row becomes a version restore sent through
// the restore view.
class VersionViewController : public OVViewController {
    Q_OBJECT
public:
    explicit VersionViewController(QObject *parent = nullptr);
    ~VersionViewController() override;

    // The restore view every version restore goes through; hostIsRestoreView:
    // the table is the restore view's own (restore type 2, else 1).
    void setRestoreView(RemoteViewController *view, bool hostIsRestoreView);
    RemoteViewController *restoreView() const;

    void setVersionsArray(const QList<FileSystemNode> &rows);
    const QList<FileSystemNode> &versionsArray() const { return mModel.rows(); }
    void removeAllVersionsArray();
    void reloadVersionView();
    void setFileLabel(const QString &text);
    QString fileLabel() const { return mFileLabelText; }
    void setVersionFilepath(const QString &path) { mVersionFilePath = path; }
    QString versionFilePath() const { return mVersionFilePath; }
    // YES stops and hides the spinner, NO shows and starts it.
    void setHiddenVersionHistoryProgress(bool hidden);
    bool isVersionHistoryProgressHidden() const { return mSpinnerHidden; }

    // A host lists a file's versions: the rows go, the label names the file
    // ("Versions of file: %@" with shownPath), the request's path is kept
    // and the spinner turns until the answer.
    void startListing(const QString &shownPath, const QString &filePath);
    // The listing's answer: its rows, or the failure's label and no rows;
    // either way the spinner stops.
    void showListedVersions(const QList<FileSystemNode> &rows);
    // The failure in the file's label, with the first line of its cause.
    void showListingFailed(const QString &cause = QString());

    bool isVersionTableRowSelected() const { return selectedVersionRow() >= 0; }
    bool hasSelectedVersion() const { return isVersionTableRowSelected(); }
    // The selected row; none: -1.
    int selectedVersionRow() const;
    void setSelectedVersionRow(int row);

    void setIsLocalDiskOperation(bool value) { mIsLocalDiskOperation = value; }
    bool isLocalDiskOperation() const { return mIsLocalDiskOperation; }
    void setIsZarnTrash(bool value) { mIsZarnTrash = value; }
    bool isZarnTrash() const { return mIsZarnTrash; }
    void setIsDedupTrash(bool value) { mIsDedupTrash = value; }
    bool isDedupTrash() const { return mIsDedupTrash; }

    // The host takes the table out, then the restore view starts the
    // version restore (after its trusted-device check).
    virtual void performVersionRestore();
    // Builds the request from the selected row and sends it through the
    // restore view; without a selected row the waiting restore is undone.
    virtual void startFileVersionRestore();

    // The description of one file version's restore (before the restore
    // view completes it).
    struct RequestInputs {
        bool localDisk = false;
        bool zarnTrash = false;
        QString filePath;
        QString label;
    };
    static QVariantMap fileVersionDescription(const FileSystemNode &row, const RequestInputs &in);

    // Close button.
    void toggle();

    QTableView *mVersionTableView();
    QLabel *mFileLabel();
    QPushButton *mCloseButton();
    QProgressBar *mProgressIndicator();

signals:
    // The host removes the table from its pane.
    void removeVersionViewRequested();

protected:
    QWidget *loadView() override;

private:
    struct Widgets;
    Widgets *widgets();

    VersionTableModel mModel;
    Widgets *mWidgets = nullptr;
    QPointer<RemoteViewController> mRestoreView;
    bool mHostIsRestoreView = false;
    int mPendingSelection = -1;
    QString mFileLabelText;
    QString mVersionFilePath;
    bool mSpinnerHidden = true;
    bool mIsLocalDiskOperation = false;
    bool mIsZarnTrash = false;
    bool mIsDedupTrash = false;
};
