#pragma once

#include "account/DeviceFiles.h"
#include "account/DeviceUtilityRun.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class DeviceCheckHost;

// The devices of a deduplicated account: the check at sign-in and later
// (list, decide, sign out a replaced computer), creating a device, adopting
// one, and this computer's device files. Runs on the main thread; the
// utility runs on a worker and the steps go on here in order. One check at
// a time: it lasts until its outcome ends, and requests meanwhile collapse
// into one check after it.
class OVDeviceController : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxKeyAttempts = 11;
    static constexpr int kKeyAttemptsResetMs = 600 * 1000;
    static constexpr int kEnumerationDelayMs = 2000;

    using NoticeSender = std::function<void()>;

    explicit OVDeviceController(DeviceCheckHost *host, QObject *parent = nullptr);

    // --- The check ---
    void checkForDevicesAndSHowAdoptWindowIsLoginTime(bool isLoginTime);
    bool isCheckRunning() const { return mCheckRunning; }
    void getMultipleMachineIDsIsLogin(bool isLogin);
    void parseDiskIdResponse(const QString &output, bool isLogin);
    bool isAdoptToComputerPromptNeeded();
    bool checkForDeviceInfoInRootAndWriteToFile();
    bool writeDeviceInfoToUserFile(const QVariantMap &info);
    bool writeInRootDeviceInfoForUser(const QString &userName, const QVariantMap &info);
    void logoutOnMachineAdopt(bool replaced);
    void stopAllOpertaionOnMachineAdopt(bool replaced);
    bool createDBPathsXML(const QString &wrappedId, const QString &serverRoot);
    void resetPrivateKeyAttemptsCount() { attemptsForprivateKey = 0; }
    // A folder listing refused for the key: counted with the device
    // listing's refusals, under the same limit and reset.
    void listingKeyRefusal(const QString &error);

    // --- Creating ---
    // Starts the create; false when another create or adopt runs. done
    // hears whether it succeeded, after every step of the create.
    bool createBucketWithNickname(const QString &nickname, bool performEnum,
                                  std::function<void(bool)> done = {});
    void CreateBucketWhenNoDevicesFound(bool isLoginTime);
    void showSuccessFailureAlertForSuccess(bool success, const QString &nickname, bool isNetworkConnected);
    // The nickname a new device gets for the caller's text.
    static QString nicknameFor(const QString &typed);
    static QString operatingSystemText();

    // --- Adopting ---
    // Starts the adoption of the chosen device; false when a create or adopt runs.
    bool linkBucketForUser(const QVariantMap &chosen, bool isLoginTime);
    void showAdoptComputerViewIsLogin(bool isLoginTime, const QString &errorText);
    void deleteOldAndAddNewDeviceID(const QString &bareId);
    // The adoption details for the daemon; false when they could not be written.
    bool writeAdoptionDetails(const QVariantMap &chosen, qint64 nowSeconds);
    bool propagationSkipFor(const QVariantMap &chosen) const;

    // A create or adopt runs: the adopt window's buttons do nothing meanwhile.
    bool isDeviceOperationRunning() const { return mDeviceOperationRunning; }
    // The adopt window that a check opened has closed: the check has ended.
    void adoptWindowDidClose();

    // The new-device notice; tests give their own.
    void setNoticeSender(NoticeSender sender) { mNoticeSender = std::move(sender); }
    static void sendEmailOnNewDeviceInstallation();

    // Device state (see the restore view's device menu).
    QVariantList onlineDeviceArray;
    QVariantList mDeviceDetailsForPCAdoption;
    bool isFromLogin = false;
    bool isListDeviceEmpty = false;
    bool mShouldUpdateDeviceInfoInRoot = false;
    quint64 attemptsForprivateKey = 0;
    bool isNewlyBucketCreated = false;
    bool isPropogationSkip = false;

    // The general failure texts of the adopt window.
    static QString createFailureText();
    static QString adoptFailureText();

signals:
    // A create or adopt has ended and shown its outcome.
    void deviceOperationEnded();
    // A check has ended; found: the account lists this computer's device,
    // so nothing waits for an adoption.
    void checkEnded(bool found);

private:
    static void trace(const QString &text);
    void finishCheck();
    void listingFinished(const DeviceUtilityRun::Result &result, bool isLogin);
    void handleListingError(const QString &error, bool isLogin);
    void keyRefusal(const QString &error);
    void resetDeviceChoice();
    void emptyListing(bool isLogin);
    void signInFailureDisplay();
    void tail();
    DeviceFiles files() const;

    void createFinished(const DeviceUtilityRun::Result &result, const QString &typed, const QString &nickname,
                        bool performEnum, const std::function<void(bool)> &done);
    bool storeCreatedDevice(const QString &output, const QString &nickname, bool performEnum);
    void createFailed(const QString &error, const QString &typed, const QString &nickname);
    void askForKeyAfterRefusal();

    void linkFinished(const DeviceUtilityRun::Result &result, const QVariantMap &chosen, bool isLoginTime);
    void linkFailed(const QString &error);
    bool parseLinkBucketResponse(const QString &output, const QVariantMap &chosen, bool isLoginTime);
    void endAdoptAttempt();

    DeviceCheckHost *mHost;
    NoticeSender mNoticeSender;
    bool mCheckRunning = false;
    bool mFoundThisComputer = false;
    bool mPendingCheck = false;
    bool mPendingLogin = false;
    bool mDeviceOperationRunning = false;
    bool mWaitingForAdoptWindow = false;
    bool mKeyResetScheduled = false;
};
