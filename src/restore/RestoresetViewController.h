#pragma once

#include "ui/OVViewController.h"

#include "storage/operations/ZarnGetInfoController.h"
#include "storage/operations/ZarnGetInfoControllerDelegateProtocol.h"

#include <QModelIndexList>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QAction;
class QDialog;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class RestoreSetOwner;
class RestoreSetTableModel;

// The restore set: what the user has checked for a restore, shown beside the
// tree from the owner's set file. The model is only a copy of the file:
// removals go through the owner's tree, whose writer rewrites the file and
// reloads this panel.
class RestoresetViewController : public OVViewController, public ZarnGetInfoControllerDelegateProtocol {
    Q_OBJECT
public:
    explicit RestoresetViewController(QObject *parent = nullptr);
    ~RestoresetViewController() override;

    void setRestoreViewController(RestoreSetOwner *owner) { mRemoteViewController = owner; }
    RestoreSetOwner *restoreViewController() const { return mRemoteViewController; }

    // The paths shown, in the panel's order, and the path -> is-file model.
    QStringList restoreFiles() const;
    QVariantMap restoreMapTable() const { return mRestoreSetMapDictionary; }

    // Reloads the model from the owner's set file and refreshes the panel.
    virtual void updateRestoreSet();
    void reloadRestoresetView();
    void addRemoveDefaultMessage();
    bool mIsLocalRemoteView() const { return mIsLocalRemoteViewValue; }
    void setMIsLocalRemoteView(bool local) { mIsLocalRemoteViewValue = local; }

    // Actions of the table's context menu. The clicked row is the row the
    // menu was opened on (-1 for none); the selection is the table's.
    void setClickedRow(int row) { mClickedRow = row; }
    int clickedRow() const { return mClickedRow; }
    void getInfo();
    void deleteSeletedItems();
    void deleteIndexes(const QList<int> &rows);
    void deleteAllItems();
    void deleteChosenItems();
    void doNotDeleteSelectedItems();
    void removeContentsFromRestoreSetWithDetails(const QStringList &paths);
    // The context menu's items as validateMenuItem leaves them.
    enum class MenuItem { GetInfo, RemoveSelected, RemoveAll };
    struct MenuState {
        bool enabled = false;
        bool hidden = false;
    };
    MenuState validateMenuItem(MenuItem item) const;
    QString mFilesPathsToBeDeleted() const { return mFilesToDelete; }
    // The removal confirmation runs modally; tests answer it.
    using ConfirmationRunner = std::function<void(RestoresetViewController &)>;
    void setConfirmationRunner(ConfirmationRunner runner) { mConfirmationRunner = std::move(runner); }

    QTableView *mRestoresetTableView();
    QLabel *mDefaultLabel();
    QMenu *mContextualMenuItem();

    // ZarnGetInfoControllerDelegateProtocol
    void didFetchPropertiesForPath(const QVariantMap &properties, const QString &path) override;
    void unableToFetchPropertiesforFileWithError(const QString &path, const QString &error) override;
    void FolderSizeCalculationDidFinishSuccessfullyWithOutput(ZarnGetInfoController *controller,
                                                              const QVariantMap &output) override;
    void FolderSizeCalculationDidFailWithError(const QString &error, ZarnGetInfoController *controller) override;
    void getInfoDidCancel(ZarnGetInfoController *controller) override;

    // The Get Info texts, shown in a date's locale (the first interface
    // language); a date that does not read is left out.
    static QString onlineInfoText(const QString &path, const QVariantMap &properties, const QLocale &locale);
    static QString driveInfoText(const QString &path, const QVariantMap &output, const QLocale &locale);

signals:
    // Get Info has answered (tests wait on it).
    void infoShown(const QString &text);

protected:
    QWidget *loadView() override;

private:
    void alert(const QString &text);
    QStringList selectedPaths() const;
    bool driveModeEjected() const;

    RestoreSetOwner *mRemoteViewController = nullptr;
    QVariantMap mRestoreSetMapDictionary;
    QString mFilesToDelete;
    bool mIsLocalRemoteViewValue = false;
    int mClickedRow = -1;
    ConfirmationRunner mConfirmationRunner;
    RestoreSetTableModel *mModel = nullptr;
    QPointer<QTableView> mTable;
    QPointer<QLabel> mPlaceholder;
    QPointer<QLabel> mTitle;
    QPointer<QMenu> mMenu;
    QPointer<QDialog> mFileListingPanel;
    QPointer<QPlainTextEdit> theTextView;
    QPointer<QPushButton> mDeleteSelectedFiles;
    QPointer<ZarnGetInfoController> mInfoController;
};
