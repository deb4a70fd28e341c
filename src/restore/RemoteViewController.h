#pragma once

#include "ui/OVViewController.h"

#include <QPointer>
#include <QVariantMap>

#include "restore/RestoresetViewController.h"
#include "restore/VersionViewController.h"

class TrustedDeviceCheck;

class AdoptAnotherComputerViewController;
class AdoptModalRunner;
class OVDeviceController;
class RemoteViewControllerAdopt;

// The restore view: browses the account and drives and runs restores.
class RemoteViewController : public OVViewController {
    Q_OBJECT
public:
    explicit RemoteViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("RestoreView"), parent) {}
    ~RemoteViewController() override;

    // Sign-in and account set-up.
    virtual void initializers() {}
    virtual void restoreInitialise() {}
    virtual void setMenuForRemoteView() {}
    virtual void resetOnlieRestoreUI() {}
    virtual void setRestoreDestinationUI() {}
    virtual void setTableColumnHeader() {}
    virtual void setRemoteGuideCalledOnce(bool shown) { Q_UNUSED(shown); }
    // Tells the daemon the account's root device; none: the device listed last.
    virtual void writeInRootDeviceInfoForUser(const QString &user, const QVariant &info)
    {
        Q_UNUSED(user);
        Q_UNUSED(info);
    }

    void setProgressViewController(OVViewController *controller) { mProgressViewController = controller; }
    void setRestoresetViewController(::RestoresetViewController *controller) { mRestoresetViewController = controller; }
    ::RestoresetViewController *RestoresetViewController() const { return mRestoresetViewController; }
    void setVersionViewController(VersionViewController *controller) { mVersionViewController = controller; }

    // Asked by the daemon's typed messages.
    virtual void didreceiveProgressMessage(const QVariantList &) {}
    virtual void willStartVersionRestore(const QVariant &) {}
    virtual void didFinishVersionRestore(const QVariant &, const QVariant &) {}
    virtual void didDownloadLatestVersionForFile() {}
    virtual void versionRestoreDidCancel() {}
    virtual void checkForDevicesAndSHowAdoptWindowIsLoginTime(bool isLoginTime);
    virtual void addDestinationsToPopupButton() {}
    // Lists the restore tree again from the account's listing.
    virtual void authList() {}
    virtual void setRestoreDestination(const QString &) {}
    // The online device list: per device an array whose element 0 is its id.
    virtual QVariantList onlineDeviceList() const;
    virtual void setOnlineSelectedIndex(int) {}
    virtual void refresh(const QVariant &) {}

    // --- Devices of a deduplicated account (RemoteViewControllerAdopt.cpp) ---
    OVDeviceController *deviceController();
    // The adopt window while it is open.
    AdoptAnotherComputerViewController *mAdoptCompViewController();
    void setAdoptModalRunner(AdoptModalRunner *runner);
    // Closes the device-added window (before the quota-exceeded alert).
    void createBucketShowSuccessAccepted();
    void showAdoptComputerViewIsLogin(bool isLoginTime, const QString &errorText);
    void showLinkErrorWindowWithMessage(const QString &text);
    void showAdoptErrorWindowWithMessage(const QString &text);
    void showSuccessFailureBucketCreated(bool success, const QString &nickname);
    void showSuccessForAdoptingDevice(bool success, const QString &nickname = QString());
    void postActionOnAdoptOrLinkCreateFailure(const QString &text);
    void resetPrivateKeyAttemptsCount();
    bool isNewlyBucketCreated() const;
    void setIsNewlyBucketCreated(bool value);
    bool shouldCallSuccessfulLogin() const { return mShouldCallSuccessfulLogin; }
    void setShouldCallSuccessfulLogin(bool value) { mShouldCallSuccessfulLogin = value; }
    qint64 refreshBtnTag() const { return mRefreshBtnTag; }
    void setRefreshBtnTag(qint64 tag) { mRefreshBtnTag = tag; }
    bool getResponse() const { return mGetResponse; }
    void setGetResponse(bool value) { mGetResponse = value; }
    // The restore view's parts the device check touches; the view fills them.
    virtual void setNickNameMenu() {}
    virtual void noData() {}
    virtual void getNickName() {}
    virtual void fetchFilesFromServerAtPath(const QString &, int) {}
    virtual void setSnapShotForDedupEnabled(bool) {}
    virtual void setDevicePopUpsEnabled(bool) {}
    virtual void setRefreshButtonEnabled(bool) {}

    // The whole "operationProgress" object of a restore.
    virtual void didReceiveOperationProgress(const QVariantMap &) {}
    virtual void didReceiveOperationProgressForVersion(const QVariantMap &) {}
    // The daemon could not be asked to run the operation: back to idle, saying why.
    virtual void didFailToSendCoreOperation(const QVariantMap &, const QString &message)
    {
        resetView();
        setStatusMessage(message);
    }

    virtual void setIsTrashTreeViewRestoreRunning(bool value) { mIsTrashTreeViewRestoreRunning = value; }
    bool isTrashTreeViewRestoreRunning() const { return mIsTrashTreeViewRestoreRunning; }
    virtual void setMOtherClient(bool value) { mOtherClientFlag = value; }
    bool mOtherClient() const { return mOtherClientFlag; }
    virtual void setMIsLocalDiskRestore(bool value) { mIsLocalDiskRestoreFlag = value; }
    bool mIsLocalDiskRestore() const { return mIsLocalDiskRestoreFlag; }
    virtual void setIsOnlineRestoreRunning(bool value) { mIsOnlineRestoreRunning = value; }
    bool isOnlineRestoreRunning() const { return mIsOnlineRestoreRunning; }
    virtual void setIsInteractive(bool value) { mIsInteractive = value; }
    bool isInteractive() const { return mIsInteractive; }
    virtual void setIsRestoreRunning(bool value) { mIsRestoreRunning = value; }
    bool isRestoreRunning() const { return mIsRestoreRunning; }
    virtual void resetView()
    {
        mIsRestoreRunning = false;
        mIsOnlineRestoreRunning = false;
        mOtherClientFlag = false;
    }

    // The device (and its nickname) chosen for restore on deduplicated accounts.
    QString mRestoreDeviceId() const { return mRestoreDeviceIdValue; }
    void setMRestoreDeviceId(const QString &value);
    QString mRestoreNickName() const { return mRestoreNickNameValue; }
    void setMRestoreNickName(const QString &value);

    bool isSnapShotForDedup() const { return mIsSnapShotForDedup; }
    void setIsSnapShotForDedup(bool value) { mIsSnapShotForDedup = value; }
    bool isSnapShotRestoreRunning() const { return mIsSnapShotRestoreRunning; }
    void setIsSnapShotRestoreRunning(bool value) { mIsSnapShotRestoreRunning = value; }
    virtual void backButtonAction(const QString &) { mIsSnapShotForDedup = false; }
    virtual void reloadData() {}
    // Stops the running restore.
    virtual void stopProcess() {}
    // Selects the cell of the restore-kind radio group with the tag.
    virtual void selectRadioBtnCellWithTag(int) {}
    // The local database re-indexing.
    virtual void stopReIndexing() {}
    // What a sign-out resets here; the restore view fills them.
    virtual void removeVersionView() {}
    virtual void cancelAllListings() {}
    virtual void setSelectedMenuTitle(const QString &) {}
    virtual void setRestoreSetLocalRemote(bool) {}
    virtual void shouldHideButtons(bool) {}
    // The trusted-device window of a restore is open.
    virtual bool isTrustedDeviceWindowVisible() const { return false; }

    // An online restore asks the account to trust this computer first.
    void startRestoreOperationWithType(int kind);
    TrustedDeviceCheck *trustedDeviceCheck();
    virtual void sendDaemonOperationDataFortype(int kind) { Q_UNUSED(kind); }
    virtual void resetRestoreControls() {}

    // Asked by the tab list.
    virtual void displayRefreshGuide(bool) {}
    virtual void displayGuide(bool) {}
    // The help page of the view; the main window's help button while it is in front.
    virtual void onlineHelp() {}
    // The title of the destination chosen in mDestination.
    virtual QString mDestinationTitle() const { return QStringLiteral("Online Account"); }
    virtual void showProgressView() {}
    // The tag of the source chosen in radioBtn (0 the online account).
    virtual int radioBtnTag() const { return 0; }
    virtual void toggleProgressView(bool hidden) { Q_UNUSED(hidden); }
signals:
    void mRestoreDeviceIdChanged(const QString &value);
    void mRestoreNickNameChanged(const QString &value);

    // What the device check and the adopt window ask of the program around
    // the restore view; the shell connects them.
    void setEnableViewsRequested(bool enable);
    void onSuccessfulLoginRequested();
    void stopOperationsAndChannelsRequested(const QString &userName);
    void updateMPCNameInTextFieldRequested(const QString &name);
    void startEnumerationForFilesRequested(const QStringList &reasons);
    void updateAllPlistWithNewEncryptionKeyRequested();
    // ... and of the sign-in controller.
    void showSignInFailureRequested(const QString &text);
    void showEncryptionKeyEntryRequested(const QString &errorText);
    void disconnectAccountRequested();
    void resetLoginWindowIfComputerIsAdoptedRequested(const QString &notice);
    void performLoginOnAdoptSuccessfulRequested();
    void keepLoginWindowRequested();

private:
    RemoteViewControllerAdopt *adoptHost();

    RemoteViewControllerAdopt *mAdoptHost = nullptr;
    OVDeviceController *mDeviceController = nullptr;
    qint64 mRefreshBtnTag = 0;
    bool mShouldCallSuccessfulLogin = false;
    bool mGetResponse = false;
    QPointer<OVViewController> mProgressViewController;
    QPointer<::RestoresetViewController> mRestoresetViewController;
    QPointer<VersionViewController> mVersionViewController;
    QString mRestoreDeviceIdValue;
    QString mRestoreNickNameValue;
    QPointer<TrustedDeviceCheck> mTrustedDeviceCheck;
    int mRestoreOperationType = 0;
    bool mIsTrashTreeViewRestoreRunning = false;
    bool mOtherClientFlag = false;
    bool mIsLocalDiskRestoreFlag = false;
    bool mIsOnlineRestoreRunning = false;
    bool mIsInteractive = true;
    bool mIsRestoreRunning = false;
    bool mIsSnapShotForDedup = false;
    bool mIsSnapShotRestoreRunning = false;
};
