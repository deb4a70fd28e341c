#pragma once

#include "ui/OVViewController.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include "backup/BackupViewController.h"
#include "ui/OutletHostView.h"

#include <functional>

class QBoxLayout;
class QComboBox;
class QHBoxLayout;
class QVBoxLayout;

// The view that fills the Backup tab: the choice between backing up to the
// account and to a local, Wi-Fi or Trovel drive, and the matching pane. When
// the online set holds network or external drives, the online pane is split
// into the set and a network-drive part that can be collapsed; the choice is
// kept in the expand flags file (application file 121).
class DedupBackupContainerViewController : public OVViewController {
    Q_OBJECT
public:
    explicit DedupBackupContainerViewController(QObject *parent = nullptr);
    ~DedupBackupContainerViewController() override;

    void setDelegate(QObject *delegate) { mDelegate = delegate; }
    QObject *delegate() const { return mDelegate; }
    // Stores the backup view and links this container to it.
    void setBackupViewController(BackupViewController *controller);
    BackupViewController *mBackupViewController() const { return mBackupView; }
    // The local backup pane belongs to another view folder: the shell hands
    // over its controller, its file-type header and two questions about it.
    struct LocalBackupPane {
        QPointer<OVViewController> controller;
        std::function<QWidget *()> fileTypeBox;
        std::function<bool()> backupRunning;
        // Its path row is hidden (its progress shows in the tab list).
        std::function<bool()> pathHidden;
    };
    void setLocalBackupPane(LocalBackupPane pane);
    // The scheduler's backup-type menu, whose network-drive row follows the
    // server kind; handed over by the shell like the local pane.
    void setBackupTypeMenuSource(std::function<QComboBox *()> source) { mBackupTypeMenu = std::move(source); }
    // The tab list's countdown line, which the type choice shows or hides;
    // the shell that made the tab list answers, and only for the container
    // whose delegate it is.
    void setTabTimerDisplaySource(std::function<QLabel *()> source) { mTabTimerDisplay = std::move(source); }

signals:
    // The tab list's mini progress follows the type choice; the shell wires it.
    void setBackupMiniProgressHiddenRequested(bool hidden);

public:

    // --- The type choice ---

    // The type matrices' action: tag 0 online, 1 local, anything else redraws.
    virtual void changeBackupType(int tag);
    // Sets the type from outside (true: online).
    virtual void isOnlineTab(bool online);
    // Fonts and radio marks only; true for local.
    virtual void updateRadioButtonSelection(int local);
    virtual void loadBackupType();
    virtual void resetBackupViewFrame();
    // The type choice is offered to storage-service accounts only.
    void setTypeChoiceHidden(bool hidden);
    // The selected tag of the choice: 0 online, 1 local.
    int selectedTag() const { return mSelectedTag; }
    bool onlineTabShown() const { return mSelectedTag == 0; }
    // The image names of the radio marks ("radio_btn_slctd" when chosen,
    // "folder_icon" when not).
    virtual QString onlineBackupRadioButtonImageName() const;
    QString localBackupRadioButtonImageName() const;
    virtual bool isOnlineRadioSelected() const;
    virtual bool isLocalRadioSelected() const;
    bool isPaneExtended() const { return mPaneExtended; }

    // --- The network-drive layout ---

    virtual void setMainUI();
    virtual void refreshView() { setMainUI(); }
    // true: the online part large and the network-drive part collapsed.
    virtual void isNetworkDriveBanckupSetExpanded(bool expanded);
    virtual void customizeBackupSetInterface(bool collapsed);
    virtual void expendCollapseBtnAction();
    void expandOnlineBox();
    virtual void reAdjustViews();
    virtual void resetMainUI();
    // Expands the network-drive part while its backup runs.
    virtual void showNetworkDriveBackupSet();
    bool mMappedDriveAdded() const { return mMappedDriveAddedFlag; }
    // The network-drive part (expanded or collapsed) is on screen.
    bool isMappedPartShown() const;
    bool isNetworkDriveCollapsed() const { return mCollapsed; }
    // The expand flags file; a write that fails is traced.
    QVariantMap expandFlags();
    // Sets the given flags, keeping the others; false (traced) when the
    // file could not be read or written.
    bool writeExpandFlags(const QVariantMap &changes);
    void resetFrameForBackupTypeWithStatus(const QString &, int) {}

    // --- Appearance ---

    virtual void awakeFromNib();
    virtual void viewWillAppear();
    void themeChanged() override;
    static QString changeStringFonts(const QString &text);
    static QString changeStringBigFonts(const QString &text);

    virtual void setControlsStatus(bool enabled);
    bool controlsStatus() const { return mDisableUI; }
    bool disableUI() const { return mDisableUI; }
    virtual void archiveCleanupStart();
    virtual void setArchiveCleanupButtonHidden(bool hidden);
    virtual void setMBackupTimerDisplayButtonHidden(bool hidden);
    bool mBackupTimerDisplayButtonHidden() const { return mTimerDisplayHidden; }
    // The status field shown here in place of the tab list's while a
    // network drive is part of the online backup; the backup view writes it.
    QLabel *mBackupTimerDisplayButton() const;
    bool isViewLoadedOnce() const { return mIsViewLoaded; }
    // NO: the view is set up again the next time it is shown.
    virtual void setIsViewLoaded(bool loaded) { mIsViewLoaded = loaded; }

    // Outlets.
    QPushButton *archiveCleanupButton() { return &mArchiveCleanupButton; }
    QPushButton *onlineHelp() { return &mOnlineHelp; }
    QPushButton *changeBackupTypeBtn() { return &mChangeBackupTypeBtn; }
    QPushButton *localBackupTypeChangeBtn() { return &mLocalBackupTypeChangeBtn; }
    static QIcon foldArrow(bool up);
    QPushButton *expendCollapseBtn() { return &mExpendCollapseBtn; }
    QPushButton *dropUpButton() { return &mDropUpButton; }
    QLabel *networkCollapseHeaher() { return &mNetworkCollapseHeader; }
    QScrollArea *scrollView() { return &mScrollView; }
    QFrame *onlineBackupContainerBox() { return &mOnlineBox; }
    QFrame *onlineExpendBackupContainerBox() { return &mOnlineExpandedBox; }
    QFrame *onlineBackupContainerFileTypeHeaderBox() { return &mHeaderBox; }
    QFrame *mappedBackupContainerBox() { return &mMappedBox; }
    QFrame *mappedCollapseBackupContainerBox() { return &mMappedCollapsedBox; }
    QFrame *networkDriveHeaderBox() { return &mNetworkDriveHeaderBox; }
    QWidget *mMappedDriveContentBox() { return &mMappedContentBox; }
    // The radio titles as shown.
    QString onlineChoiceTitle() const { return mChangeBackupTypeBtn.text(); }
    QString localChoiceTitle() const { return mLocalBackupTypeChangeBtn.text(); }

protected:
    QWidget *loadView() override;

private:
    // Builds the view unless it is being built.
    void ensureView();
    // Puts the content alone into the host box.
    void host(QWidget *content, QFrame *box);
    void setRadioMarks(bool local);
    void setFonts(bool local);
    void showPlainOnlineLayout(bool keyPresent);
    void showLocalPane();
    void hideSplitBoxes();
    void setMiniProgressAfterTypeChange(bool local);
    void hostTimerDisplay();
    void applyBackground();
    static void trace(const QString &text);

    QPointer<QObject> mDelegate;
    std::function<QLabel *()> mTabTimerDisplay;
    QPointer<BackupViewController> mBackupView;
    LocalBackupPane mLocalPane;
    std::function<QComboBox *()> mBackupTypeMenu;
    QPointer<OutletHostView> mHostView;
    QScrollArea mScrollView;
    QWidget mContent;
    QPushButton mChangeBackupTypeBtn;
    QPushButton mLocalBackupTypeChangeBtn;
    QPushButton mArchiveCleanupButton;
    QPushButton mOnlineHelp;
    QFrame mHeaderBox;
    QFrame mOnlineBox;
    QFrame mOnlineExpandedBox;
    QFrame mNetworkDriveHeaderBox;
    QWidget mMappedContentBox;
    QFrame mMappedBox;
    QFrame mMappedCollapsedBox;
    QLabel mNetworkCollapseHeader;
    QPushButton mExpendCollapseBtn;
    QPushButton mDropUpButton;
    QVBoxLayout *mColumn = nullptr;
    QHBoxLayout *mChoiceRow = nullptr;
    int mSelectedTag = 0;
    bool mDisableUI = true;
    bool mMappedDriveAddedFlag = false;
    bool mIsViewLoaded = false;
    bool mAwake = false;
    bool mBuilding = false;
    bool mCollapsed = true;
    bool mPaneExtended = false;
    bool mTypeChoiceHidden = false;
    bool mTimerDisplayHidden = true;
};
