/*
 * Puts the restore view behind two abstract interfaces, so that the device check and the adopt
 * window can question and steer it without knowing its class. A call arrives through one of the
 * bases and is answered from the view pointer or from the session state that state() hands out.
 * The one object serves both callers, so a flag set through one interface can be seen through the
 * other. The adopt window is held in a guarded pointer, while the view and the modal runner are
 * plain pointers whose lifetime is settled elsewhere.
 */
#pragma once

#include "account/AdoptWindowMainController.h"
#include "account/DeviceCheckHost.h"

#include <QPointer>

class AdoptAnotherComputerViewController;
class AdoptModalRunner;
class RemoteViewController;
class SessionState;

// The restore view's side of the device operations: what the device check
// and the adopt window ask, answered from the restore view and the session;
// requests for the views around it leave as the restore view's signals.
class RemoteViewControllerAdopt : public DeviceCheckHost, public AdoptWindowMainController {
public:
    // Stores the pointer as given, without a check. Nothing here follows the view's lifetime, so
    // the view has to stay alive for as long as either interface can be called.
    explicit RemoteViewControllerAdopt(RemoteViewController *view) : mView(view) {}
    ~RemoteViewControllerAdopt() override;

    AdoptAnotherComputerViewController *adoptWindow(bool create);
    // Tests run the adopt window's sessions themselves.
    void setModalRunner(AdoptModalRunner *runner) { mRunner = runner; }
    void releaseAdoptWindowIfDone();

    // DeviceCheckHost
    void setDedupSnapshotEnabled(bool enabled) override;
    void setDevicePopupsEnabled(bool enabled) override;
    void setRefreshButtonEnabled(bool enabled) override;
    void noData() override;
    void setNickNameMenu() override;
    void setOnlineSelectedIndex(int index) override;
    void refresh() override;
    bool getResponse() const override;
    void setGetResponse(bool value) override;
    void fetchRoot() override;
    void getNickName() override;
    QString restoreDeviceId() const override;
    QString restoreNickName() const override;
    void setRestoreDevice(const QString &wrappedId, const QString &nickname) override;
    bool refreshButtonStarted() const override;
    bool shouldCallSuccessfulLogin() const override;
    void setShouldCallSuccessfulLogin(bool value) override;
    void showAdoptComputerView(bool isLoginTime, const QString &errorText) override;
    void showLinkErrorWindowWithMessage(const QString &text) override;
    void showAdoptErrorWindowWithMessage(const QString &text) override;
    void showSuccessFailureBucketCreated(bool success, const QString &nickname) override;
    void showSuccessForAdoptingDevice(bool success) override;
    bool isPvtKeyValidatedcalledOnce() const override;
    bool isEncyptionVerificationFailed() const override;
    void setIsEncyptionVerificationFailed(bool value) override;
    void setEnableViews(bool enable) override;
    void onSuccessfulLogin() override;
    bool isFirstLogin() const override;
    void sendToDaemon(const QVariantMap &message) override;
    void stopOperationsAndChannels(const QString &userName) override;
    QString mpcName() const override;
    void updateMPCNameInTextField(const QString &name) override;
    void startEnumerationForFiles(const QStringList &reasons) override;
    void updateAllPlistWithNewEncryptionKey() override;
    // The step is taken by value, so it can outlive the caller's stack frame. Whatever it captures
    // by reference or raw pointer must still exist when the delay ends.
    void afterDelay(int milliseconds, std::function<void()> step) override;
    void showSignInFailure(const QString &text) override;
    void showEncryptionKeyEntry(const QString &errorText) override;
    void disconnectAccount() override;
    void resetLoginWindowIfComputerIsAdopted(const QString &notice) override;
    void performLoginOnAdoptSuccessful() override;
    bool isAutoLogin() const override;
    void keepLoginWindow() override;
    QString encryptionType() const override;

    // AdoptWindowMainController
    bool createBucketWithNickname(const QString &nickname) override;
    bool linkBucketForUser(const QVariantMap &chosen, bool isLoginTime) override;
    void setIsPropogationSkip(bool skip) override;
    void postActionOnAdoptOrLinkCreateFailure(const QString &text) override;
    bool isDeviceOperationRunning() const override;

private:
    // Const, yet it returns a mutable state, so the const queries and the setters can share it.
    SessionState *state() const;

    RemoteViewController *mView;
    // QPointer turns null when the window is destroyed, so test it before each use instead of
    // keeping a raw copy.
    QPointer<AdoptAnotherComputerViewController> mAdoptWindow;
    // Stays null until setModalRunner is called. It is a plain pointer, so a runner that is set
    // must outlive its use here.
    AdoptModalRunner *mRunner = nullptr;
};
