#pragma once

#include "sync/SyncAccount.h"
#include "sync/SyncFolderMove.h"
#include "sync/SyncFolderPanel.h"
#include "sync/SyncPaneRules.h"
#include "sync/SyncStateFiles.h"
#include "ui/OVViewController.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class OVLevelIndicator;
class QCheckBox;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class SelectiveSyncViewController;

// The Cloud Drive view: sync on, off or not yet activated, the switch, the
// main button, the sync quota, the sync daemon's desktop notifications, the
// password window of an unlinked computer, the folder's location and its
// move, and the sidebar entry. The sync daemon is told to start or stop
// through distributed notifications and reads the state files this view
// writes; what the view shows is decided by SyncPaneRules.
class SyncViewController : public OVViewController {
    Q_OBJECT
public:
    explicit SyncViewController(QObject *parent = nullptr);
    ~SyncViewController() override;

    // The session, kept to hand on to the selective-sync window it makes.
    template <class SessionObject>
    void setSession(SessionObject *session)
    {
        OVViewController::setSession(session);
        const QPointer<QObject> alive(session);
        mShareSession = [alive, session](OVViewController *controller) {
            if (alive)
                controller->setSession(session);
        };
    }

    // The main controller's Cloud Drive account side; not owned.
    void setSyncAccount(SyncAccount *account) { mAccount = account; }
    SyncAccount *syncAccount() const { return mAccount; }
    // Tests answer the location panel themselves.
    void setFolderPanel(std::unique_ptr<SyncFolderPanel> panel) { mFolderPanel = std::move(panel); }
    // How long a move waits for the sync daemon to finish its work.
    void setBusyWaitMs(int ms) { mBusyWaitMs = ms; }

    // --- What the shell and the account side call ---
    // A QObject sender (the switch) toggles sync; anything else forces it off.
    virtual void setSyncStatus(const QVariant &sender);
    virtual void syncClicked(QObject *sender);
    // Takes the selective-sync window down and releases its controller.
    virtual void removeSSChildWindowOnDisconnect();
    virtual void updateSyncViewWithState(const QString &state);
    virtual void onlineHelp();
    virtual void hideStatusButton();
    void themeChanged() override;

    void handleSyncEnable();
    void enableSync();
    void disableSyncInCaseOfLoginFail(bool fromLogin);
    void stopSyncActivateAnimationWithError(const QString &message);
    void showSyncEnableError();
    void loadSyncWindowWithButtonOption(const QString &state);
    bool isSyncUserCreationInProcess() const { return mIsSyncUserCreationInProcess; }
    void setIsSyncUserCreationInProcess(bool value) { mIsSyncUserCreationInProcess = value; }

    // --- Actions of the controls ---
    void locateSyncHomeFolder();
    void enableDisableActivateSync(const QString &title);
    // Tag 0 is OK, any other Cancel.
    void validateSyncUser(int tag);
    void selectiveSync();
    // The selective-sync window's controller, when one is made.
    SelectiveSyncViewController *getSelectiveSyncController();
    void calculateSyncQuota();
    void ChangeNotificationStatus();
    void onlineTourAction();
    // Tag 200 moves the folder to the chosen place; activatesSync: the
    // sender is the activate-sync chooser.
    void browseSyncHomeLocation(int tag, bool activatesSync = false);

    // --- Steps ---
    void showEnabledUI();
    void showDisabledUI();
    void showActivateUI();
    void enableDisableBottomBoxComponent(bool enable);
    void setButtonStates(bool enable);
    void startSyncActivateAnimation();
    void activateSync();
    void disableSync();
    void updateSyncQuota();
    bool panelShouldEnableURL(const QString &path) const;
    // Shows the move sheet and moves the recorded folder to the path shown;
    // the answer comes with moveEnded.
    bool setMoveProgressUI();
    void closeMoveSheet();
    void displayFolderOnSidebar();
    void removeFolderFromSideBar();
    QStringList mLocalDrive() const { return mLocalDrives; }
    void setMLocalDrive(const QStringList &drives) { mLocalDrives = drives; }

    // The state shown, as the main button's tag records it.
    int locateSyncFolderTag() const { return mLocateTag; }
    bool isMoveRunning() const { return mMoveRunning; }

    // --- Outlets ---
    QPushButton *locateSyncFolder = nullptr;
    QPushButton *modifyButton = nullptr;
    QPushButton *browseButton = nullptr;
    QPushButton *enableSyncButton = nullptr;
    QPushButton *mSyncStatusButton = nullptr;
    QProgressBar *enableSyncProgressInd = nullptr;
    QLabel *statusLabel = nullptr;
    QLabel *statusTextLabel = nullptr;
    QCheckBox *mShowNotificationButton = nullptr;
    QPushButton *mSelectiveSyncButton = nullptr;
    QPushButton *mOnlineTourButton = nullptr;
    QLineEdit *syncHomePathField = nullptr;
    QLabel *headingLabelTextField = nullptr;
    QPushButton *helpBtn = nullptr;
    QLabel *usedSpaceLabel = nullptr;
    QLabel *syncQuotaDisplayField = nullptr;
    QLabel *syncUsedQuotaDisplayField = nullptr;
    QLabel *syncQuotaPercentageField = nullptr;
    OVLevelIndicator *syncQuotaLevelIndicator = nullptr;
    QPushButton *syncQuotaHelpButton = nullptr;
    QPushButton *syncQuotaCalculateBtn = nullptr;
    QProgressBar *mSyncQuotaProgressIndicator = nullptr;
    QLabel *enableSyncTitle = nullptr;
    QLabel *enableSyncMessage = nullptr;
    QLabel *syncImage = nullptr;
    QFrame *syncBottomBorderBox = nullptr;
    QFrame *statusAndNotificationBox = nullptr;
    QFrame *bottomContainerBox = nullptr;
    QProgressBar *mActivatingSyncProgressIndicator = nullptr;
    QLabel *mActivatingUserLabelField = nullptr;
    // The password window of an unlinked computer.
    QDialog *syncLoginWindow = nullptr;
    QLineEdit *syncUserName = nullptr;
    QLineEdit *syncPassword = nullptr;
    QLabel *errorMessage = nullptr;
    // The move sheet.
    QDialog *moveFolderModalWindow = nullptr;
    QProgressBar *moveFolderProgressIndicator = nullptr;

signals:
    // The account's plan allows no computer: the upgrade page is asked for.
    void upgradeRequested();
    // A folder move ended (moved or not).
    void moveEnded(bool moved);

protected:
    QWidget *loadView() override;

private:
    SyncStateFiles files() const;
    QString userName() const;
    QString currentSyncFolder() const;
    bool detailsCompleteOrFolderExists() const;
    bool isUnlinked() const;
    void applyLook(SyncPaneRules::State state);
    void switchOn();
    void forceOff();
    void showPasswordWindow();
    void post(const QString &key, const QString &operation = QString());
    // A page of the service's public web site.
    void openWebPage(const QString &path);
    void trace(const QString &text) const;
    qint64 ask(const QString &message, const QStringList &buttons, const QString &title = QString());
    void setSwitchWaiting(bool waiting);
    void onNotification(const QString &name, const QVariantMap &userInfo);
    void loadNotificationSetting();
    // The location request of a move once the checks have passed.
    void startMoveWhenIdle(const QString &source, const QString &newPath, const QString &oldPath, bool enabled,
                           bool activatesSync, int waitedMs);
    void moveFinished(const SyncFolderMove::Result &result);
    // Names the special files a move across volumes left out.
    void tellSkipped(const QStringList &skipped);
    void recordLocation(const QString &newPath, bool enabled);
    void restorePath(const QString &oldPath);

    QPointer<SyncAccount> mAccount;
    QPointer<QObject> selectionViewController;
    std::function<void(OVViewController *)> mShareSession;
    QPointer<QWidget> showDisableSyncWindow;
    std::unique_ptr<SyncFolderPanel> mFolderPanel;
    std::unique_ptr<SyncFolderMove> mMover;
    QStringList mLocalDrives;
    bool isSyncButtonClicked = false;
    bool mIsSyncUserCreationInProcess = false;
    // The switch asked to turn sync on while the computer was unlinked: it
    // is recorded once the password is given.
    bool mSwitchOnAfterPassword = false;
    int mLocateTag = 0;
    int mBusyWaitMs = 30000;
    bool mMoveRunning = false;
    struct PendingMove {
        QString oldPath;
        QString newPath;
        bool enabled = false;
        bool activatesSync = false;
    } mPendingMove;
};
