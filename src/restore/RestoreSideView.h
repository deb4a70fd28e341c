#pragma once

#include "ui/OVViewController.h"

#include "restore/RestorePaneHost.h"
#include "restore/VersionViewController.h"
#include "storage/operations/FileSystemNode.h"
#include "storage/operations/ZarnVersionHistoryControllerDelegateProtocol.h"
#include "ui/ProgressViewDelegateProtocol.h"

#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

class ExclusionFilePanel;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class RemoteViewController;
class ZarnVersionHistoryController;
class searchViewDelegateProtocol;

// What the search view and both trash views share: they are shown in place
// of the restore view and restore through it, borrow its progress panel,
// show the versions of one file below their rows, choose the restore
// destination the same way and ask the same of the main window. Each view
// keeps its own listing, rows and commands, and the names its callers know;
// those call the steps here.
class RestoreSideView : public OVViewController,
                        public ZarnVersionHistoryControllerDelegateProtocol,
                        public ProgressViewDelegateProtocol {
    Q_OBJECT
public:
    using OVViewController::OVViewController;

    void setDelegate(searchViewDelegateProtocol *delegate) { mDelegate = delegate; }
    VersionViewController *versionView() const { return mVersionView; }
    // The restore view restores what the view chose and lends its progress panel.
    void setRemoteView(RemoteViewController *remote);
    void setFolderPanel(std::shared_ptr<ExclusionFilePanel> panel) { mFolderPanel = std::move(panel); }
    void setWritabilityTest(std::function<bool(const QString &)> test) { mWritabilityTest = std::move(test); }

    // The lower panes: the version table of one file and the progress panel.
    virtual void showVersionView() = 0;
    virtual void removeVersionView() = 0;
    bool isVersionViewShown() const { return mVersionViewShown; }
    virtual void showProgressView() = 0;
    virtual void removeProgressView() = 0;
    bool isProgressViewShown() const { return mProgressViewShown; }

    // The busy spinner beside the operation line.
    static QProgressBar *makeSpinner(QWidget *view);

    // ProgressViewDelegateProtocol: these restores are not paused.
    void pauseProcess(ProgressViewController *) override {}
    void resumeProcess(ProgressViewController *) override {}

signals:
    void restoreEnded(const QString &how, const QVariant &detail);
    // What the view asks of the main window; the shell connects them.
    void clearSearchFieldRequested();
    void setSearchInProgressRequested(bool value);
    void setTrashSearchInProgressRequested(bool value);
    void setMIsTrashTreeViewRestoreProgressRequested(bool value);
    void setRestoreMiniProgressHiddenRequested(bool hidden);
    void ShowAlertForEncryptionVerificationRequested();
    void performLogoutOnComputerDeleteRequested();
    // Asked by the views that search (the search view and the standard trash).
    void displaySearchViewWithRootRequested(const QString &path, const QString &root);
    void setHelpButtonHiddenRequested(bool hidden);
    void performLogOutOnAccountCancelRequested();
    void checkForDevicesRequested(bool isLoginTime);

protected:
    // The view's widget, named after the nib; the trash views' are white.
    QWidget *newView(bool white);
    // A modal alert with "OK"; an empty title is the application's full name.
    void alert(const QString &message, const QString &title = QString());
    // "[My Orvane: %@ ]" with the user's machine folder name, else the computer's.
    QString machineLabel() const;
    // The help page of the view ("search.htm", "trash.htm").
    void openHelpPage(const QString &page);
    // Back to the restore view through the delegate; the search field empties.
    void hideRestoreViewGuide();
    void backToRestoreView();
    // The main window's answers to a failed search or listing.
    void followSearchError(const QString &error, bool deviceRemovalLogsOut);

    // The restore destination: "Restore to:", its field and the Change
    // button, added to the foot of the view.
    void addDestinationControls(QWidget *view, QHBoxLayout *footer, std::function<void()> change);
    QLineEdit *destinationField();
    QPushButton *destinationChangeButton();
    void setDestinationControlsHidden(bool hidden);
    void showDestination(const QString &path);
    QString shownDestination() const;
    // The destination chooser, opened on the field's folder. A usable folder
    // goes to the field, the restore view and the "RestorePath" file; an
    // unwritable one is refused. A cancel writes the field's folder to the
    // file again, or first shows the restore view's when asked to.
    enum class OnCancel { KeepField, ShowRestoreViewDestination };
    void chooseDestination(OnCancel onCancel);

    // The version table below the rows: its removal request hides it.
    void linkVersionView(VersionViewController *controller);
    // A version request of the view, with the executable and the proxy.
    ZarnVersionHistoryController *newVersionRequest();
    // Starts the request (the one before it is forgotten) and shows its
    // versions of listedPath in the version pane under the label's path.
    void startVersionListing(ZarnVersionHistoryController *request, const QString &listedPath, const QString &labelPath);
    void showListedVersions(ZarnVersionHistoryController *controller, const QList<FileSystemNode> &versions);
    void showVersionListingFailed(ZarnVersionHistoryController *controller, const QString &cause);
    // The selected row of the version table is restored rather than the rows.
    bool versionRowChosen() const;

    // Restore Now: refused while another restore runs; the restore view's
    // panel is borrowed and made ready for a restore that does not pause.
    bool refusedWhileRestoring();
    bool borrowProgressPanel();
    void readyProgressPanel();
    static void setRestoreButtonBusy(QPushButton *button, bool busy);
    // The Stop button of the panel: the restore view stops the restore.
    void stopRestore(ProgressViewController *panel);

    searchViewDelegateProtocol *mDelegate = nullptr;
    QPointer<VersionViewController> mVersionView;
    QPointer<RemoteViewController> mRemoteView;
    QPointer<ProgressViewController> mProgressViewController;
    QPointer<ZarnVersionHistoryController> mVersionRequest;
    std::shared_ptr<ExclusionFilePanel> mFolderPanel;
    std::function<bool(const QString &)> mWritabilityTest;
    bool mVersionViewShown = false;
    bool mProgressViewShown = false;

    // Where the lower panes go, set as the view is built; the panes of the
    // built view.
    void placePanes(OVSplitView *splitView, QWidget *progressBox) { mPanes.setPlaces(splitView, progressBox); }
    RestorePaneHost &panes();

private:
    RestorePaneHost mPanes;
    QPointer<QLabel> mDestinationTitle;
    QPointer<QLineEdit> mDestinationField;
    QPointer<QPushButton> mDestinationButton;
};
