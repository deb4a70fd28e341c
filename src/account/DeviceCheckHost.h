#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// What the device code asks of the views around it: the restore view (its
// device menu, empty state and refresh), the main controller and the
// sign-in controller. The restore view implements it; tests record it.
class DeviceCheckHost {
public:
    virtual ~DeviceCheckHost() = default;

    // --- The restore view ---
    virtual void setDedupSnapshotEnabled(bool enabled) = 0;
    virtual void setDevicePopupsEnabled(bool enabled) = 0;
    virtual void setRefreshButtonEnabled(bool enabled) = 0;
    virtual void noData() = 0;
    virtual void setNickNameMenu() = 0;
    virtual void setOnlineSelectedIndex(int index) = 0;
    virtual void refresh() = 0;
    virtual bool getResponse() const = 0;
    virtual void setGetResponse(bool value) = 0;
    virtual void fetchRoot() = 0;
    virtual void getNickName() = 0;
    virtual QString restoreDeviceId() const = 0;
    virtual QString restoreNickName() const = 0;
    virtual void setRestoreDevice(const QString &wrappedId, const QString &nickname) = 0;
    virtual bool refreshButtonStarted() const = 0;
    virtual bool shouldCallSuccessfulLogin() const = 0;
    virtual void setShouldCallSuccessfulLogin(bool value) = 0;
    // The adopt window: opened modally, returns when it closes.
    virtual void showAdoptComputerView(bool isLoginTime, const QString &errorText) = 0;
    virtual void showLinkErrorWindowWithMessage(const QString &text) = 0;
    virtual void showAdoptErrorWindowWithMessage(const QString &text) = 0;
    virtual void showSuccessFailureBucketCreated(bool success, const QString &nickname) = 0;
    virtual void showSuccessForAdoptingDevice(bool success) = 0;

    // --- The main controller ---
    virtual bool isPvtKeyValidatedcalledOnce() const = 0;
    virtual bool isEncyptionVerificationFailed() const = 0;
    virtual void setIsEncyptionVerificationFailed(bool value) = 0;
    virtual void setEnableViews(bool enable) = 0;
    virtual void onSuccessfulLogin() = 0;
    virtual bool isFirstLogin() const = 0;
    virtual void sendToDaemon(const QVariantMap &message) = 0;
    virtual void stopOperationsAndChannels(const QString &userName) = 0;
    // This computer's folder name, "/" and the name.
    virtual QString mpcName() const = 0;
    virtual void updateMPCNameInTextField(const QString &name) = 0;
    virtual void startEnumerationForFiles(const QStringList &reasons) = 0;
    // Rewrites the stored sign-in details after a key change.
    virtual void updateAllPlistWithNewEncryptionKey() = 0;
    virtual void afterDelay(int milliseconds, std::function<void()> step) = 0;

    // --- The sign-in controller ---
    // The sign-in failure display of a failed listing at sign-in.
    virtual void showSignInFailure(const QString &text) = 0;
    virtual void showEncryptionKeyEntry(const QString &errorText) = 0;
    virtual void disconnectAccount() = 0;
    virtual void resetLoginWindowIfComputerIsAdopted(const QString &notice) = 0;
    virtual void performLoginOnAdoptSuccessful() = 0;
    virtual bool isAutoLogin() const = 0;
    virtual void keepLoginWindow() = 0;
    // "EncType" of the signed-in account's details.
    virtual QString encryptionType() const = 0;
};
