#pragma once

#include "storage/operations/ZarnStringEncodeJob.h"

#include <functional>

#include <QString>
#include <QStringList>
#include <QVariantMap>

class OVWifi;
class SignInTabs;

// What the sign-in controller asks of the program around it: questions, the
// hand-over of a finished sign-in, the window's signed-in and signed-out
// looks and the stops of a sign-out. The main controller implements it.
class LoginViewControllerDelegate {
public:
    virtual ~LoginViewControllerDelegate() = default;

    // Questions; the answer is one of AlertAnswer's constants.
    virtual qint64 askUser(const QString &message, const QStringList &buttons) = 0;
    virtual qint64 askUserWithTitle(const QString &message, const QString &title, const QStringList &buttons) = 0;

    // The tab area's sign-in parts; null while there is no tab area.
    virtual SignInTabs *signInTabs() = 0;
    virtual OVWifi *wifiController() const = 0;

    // --- The hand-over of a sign-in ---
    virtual void loginSuccessfulWithDetails(const QVariantMap &userDetails, const QVariantMap &accountDetails) = 0;
    // done follows once the utility's encodings have answered.
    virtual void setUserDataWithAccountDetails(const QVariantMap &userDetails, const QVariantMap &accountDetails,
                                               std::function<void()> done = {}) = 0;
    virtual void setUserData(const QString &userName) = 0;
    // done follows once User is filled (after the utility's encodings).
    virtual void authList(const QVariantMap &userDetails, std::function<void()> done = {}) = 0;
    virtual void loginFailed() = 0;
    virtual void willLoginForFirstTime(bool first) = 0;
    virtual void willNeedToConfigureAccountForUser(const QString &userName) = 0;
    // The text in the transfer utility's own encoding, answered on the main
    // thread: null with the reason when the run failed or timed out, or when
    // the text was refused as one the encoding cannot carry. accountDetails
    // are those of the account the text belongs to ("IsZarn", "dedup"): they
    // choose the escaping.
    virtual void executeEncodeCmd(const QString &text, const QVariantMap &accountDetails,
                                  std::function<void(const ZarnStringEncodeJob::Result &)> done) = 0;
    // Runs the step now, or once a waiting hand-over has run.
    virtual void afterSignInHandOver(std::function<void()> step) = 0;
    virtual void reloadPreferences() = 0;
    virtual void launchMonitor() = 0;
    virtual void checkForDevicesAndSHowAdoptWindowIsLoginTime(bool isLoginTime) = 0;
    virtual void rememberMe(int state) = 0;
    virtual QVariantMap loggedInAccountDetails() const = 0;
    virtual bool isLoginCompleted() const = 0;
    virtual void setIsLoginCompleted(bool value) = 0;
    virtual void setPvtKeyValidatedcalledOnce(bool value) = 0;
    virtual void setshouldDisplayQuotaMessageOnce(bool value) = 0;

    // --- The window ---
    virtual void setLoginWindow() = 0;
    virtual void setTabViewControllerItems(bool hide) = 0;
    virtual void setEnableViews(bool enable) = 0;
    virtual void displayGuide(bool show) = 0;
    virtual void resetBackupFrame() = 0;

    // --- Signing out ---
    virtual void postDistributedNotification(const QString &nameKey) = 0;
    virtual void onDisconnect() = 0;
    virtual void stopSchduleTimer() = 0;
    virtual void stopIntractiveProcess() = 0;
    virtual void stopOngoingOperationsforUser(const QString &userName) = 0;
    virtual void blockProfileFromWeb() = 0;
    virtual void deleteScheduledJobsForUser(const QString &userName) = 0;
    virtual void stopSyncOnMachineAdopt() = 0;
};
