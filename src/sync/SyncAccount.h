#pragma once

#include "foundation/net/ScriptControllerDelegate.h"
#include "sync/SyncStateFiles.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class ScriptController;
class Session;
class SyncViewController;

// The main controller's side of the Cloud Drive: the sync sign-in (the sync
// account's credentials and details from the service, written to the sync
// details file the sync daemon reads), the creation of the sync account,
// the rule that places the Cloud Drive folder and the help file copied into
// it. The shell owns one for the program's life and hands it to each Cloud
// Drive pane it makes; the pane is told about progress and results.
//
// The flags "sign-in started" and "enable handling" are the session's; the
// "started by the account sign-in" flag lives here.
class SyncAccount : public QObject, public ScriptControllerDelegate {
    Q_OBJECT
public:
    explicit SyncAccount(Session *session, QObject *parent = nullptr);
    ~SyncAccount() override;

    void setPane(SyncViewController *pane) { mSyncViewController = pane; }
    SyncViewController *pane() const { return mSyncViewController; }

    // What the shell answers: open the Cloud Drive tab, restart the file
    // manager extension, the user signed in before this one.
    std::function<void()> displaySyncView;
    std::function<void()> injectFinderPluginAfterDelay;
    std::function<QString()> lastLoggedInUser;

    bool isPerformSyncLogingCalledOnce() const;
    void setIsPerformSyncLogingCalledOnce(bool value);
    bool handleSyncEnable() const;
    void setHandleSyncEnable(bool value);
    bool isFromLogin() const { return mIsFromLogin; }
    void setIsFromLogin(bool value) { mIsFromLogin = value; }

    void performSyncLogin();
    void createSyncUser();
    void resetUnlinkStatus();
    void setplistEntries(const QVariantMap &reply);
    void setOrvaneSyncAccountDetails(const QVariantMap &reply);
    void writeSyncPlist();
    void handleSyncContainerPath();
    // The Cloud Drive folder of the signed-in account in location (none:
    // where it is now). The user name is not consulted: the rule is the
    // signed-in account's.
    QString syncContainerPathForUser(const QString &userName, const QString &location) const;
    void copySyncHelpFile();

    QVariantMap syncUserDetails() const { return mSyncUserDetails; }
    SyncStateFiles files() const;

    // ScriptControllerDelegate
    void connectionErrorForObject(const QString &message, ScriptController *controller) override;
    void parsingFailedWithErrorForObject(const QString &errorDescription, ScriptController *controller) override;
    void didScriptControllerFinishedSuccessfullyWithObject(const QVariant &object,
                                                          ScriptController *controller) override;

    // The text the pane shows when activation or enabling failed.
    static QString failedToEnableText();

signals:
    // A reply (or failure) of one of the three requests has been handled.
    void replyHandled();

private:
    void handleCreationReply(const QVariantMap &reply);
    void handleCredentialsReply(const QVariantMap &reply);
    void handleDetailsReply(const QVariant &object);
    void requestFailed(ScriptController *controller, const QString &traceLine);
    ScriptController *newClient(std::unique_ptr<ScriptController> &slot);
    QString userName() const;
    QString keyForRequests() const;
    void trace(const QString &text) const;
    void afterInstallation(bool enabled);

    Session *mSession = nullptr;
    QPointer<SyncViewController> mSyncViewController;
    std::unique_ptr<ScriptController> createSyncAccount;
    std::unique_ptr<ScriptController> syncUserPassword;
    std::unique_ptr<ScriptController> syncDetails;
    QVariantMap mSyncUserDetails;
    bool mIsFromLogin = false;
};
