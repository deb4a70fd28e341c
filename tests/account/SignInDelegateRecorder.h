/*
 * Stands in for the application around the sign-in: a delegate that writes down what it is asked
 * to do, and a tab area made of real but plain widgets. Calls append to lists in the order they
 * arrive, which lets a test compare whole sequences. Steps that take a continuation run it before
 * returning, so a sign-in advances through them without an event loop. Tests steer the outcome
 * through replaceable functions and the scripted answers to questions.
 */
#pragma once

#include "QuestionClicks.h"

#include "account/LoginViewControllerDelegate.h"
#include "account/SignInTabs.h"

#include <QHBoxLayout>
#include <QList>
#include <QPair>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWidget>

#include <functional>

// The tab area's sign-in parts as plain widgets of one window: the login box
// and the header buttons, named as in the application, and the flags the
// sign-in sets.
class SignInTabsStandIn : public SignInTabs {
public:
    SignInTabsStandIn()
    {
        // The layouts and widgets are created as children of the area or its container, so the
        // window deletes them and the raw pointers kept here own nothing.
        auto *column = new QVBoxLayout(&mArea);
        auto *header = new QHBoxLayout;
        column->addLayout(header);
        for (auto [button, name] : {std::pair{&mLogin, "mLoginButton"}, {&mUpgrade, "mUpgradeButton"},
                                    {&mViewLogs, "mViewLogsButton"}, {&mHelp, "onlineHelp"},
                                    {&mShowLoginPanel, "mShowLoginPanelBtn"},
                                    {&mLoginOffer, "mLoginToYourAccountBtn"}}) {
            *button = new QPushButton(&mArea);
            (*button)->setObjectName(QLatin1String(name));
            header->addWidget(*button);
        }
        mContainer = new QWidget(&mArea);
        mContainer->setObjectName(QStringLiteral("mLoginContainerView"));
        mBox = new QVBoxLayout(mContainer);
        column->addWidget(mContainer);
    }

    // The window holding every part.
    QWidget *area() { return &mArea; }

    QWidget *mLoginContainerView() override { return mContainer; }
    // As in the tab area: the box holds one content; the one it replaces is
    // hidden and given back.
    void setLoginContainerContent(QWidget *content) override
    {
        // Setting the content that is already shown changes nothing; going on would hide it and
        // take it out of the window only to put it back. A null content empties the box.
        if (mContent == content)
            return;
        if (mContent) {
            mBox->removeWidget(mContent);
            mContent->hide();
            // Taking the widget out of the layout leaves it a child of the container, which would
            // delete it along with the window. Clearing the parent hands it back to whoever
            // created it.
            mContent->setParent(nullptr);
        }
        mContent = content;
        if (content) {
            // Adding to the layout also makes the widget a child of the container. It must be
            // shown explicitly, because it was hidden if it had been replaced here earlier.
            mBox->addWidget(content);
            content->show();
        }
    }
    QWidget *loginContainerContent() const override { return mContent; }
    QPushButton *mLoginButton() override { return mLogin; }
    QPushButton *mUpgradeButton() override { return mUpgrade; }
    QPushButton *mViewLogsButton() override { return mViewLogs; }
    QPushButton *onlineHelp() override { return mHelp; }
    QPushButton *mShowLoginPanelBtn() override { return mShowLoginPanel; }
    QPushButton *mLoginToYourAccountBtn() override { return mLoginOffer; }
    void setIsLoggedIn(bool value) override { isLoggedIn = value; }
    void setIsExitFromViewLog(bool value) override { isExitFromViewLog = value; }
    void setNextScheduleString(const QString &text) override { nextSchedule = text; }
    // Signing out leaves the schedule text empty, so a test that set a text first can see that
    // this was called.
    void onDisconnectDisableNextSch() override { nextSchedule.clear(); }
    void setMIsViewLog(bool value) override { isViewLog = value; }
    void setIsViewLogFileInRozudaRxist(bool value) override { viewLogFileExists = value; }
    void updateSelectedItemFont() override {}
    void enableCalQuota() override { quotaDisabled = false; }
    void disableCalQuota() override { quotaDisabled = true; }

    // Plain public copies of what the sign-in last set. They hold the latest value and no history,
    // so repeated calls with the same value cannot be told apart.
    bool isLoggedIn = false;
    bool isExitFromViewLog = false;
    bool isViewLog = false;
    bool viewLogFileExists = false;
    bool quotaDisabled = false;
    QString nextSchedule;

private:
    QWidget mArea;
    QWidget *mContainer = nullptr;
    QVBoxLayout *mBox = nullptr;
    QWidget *mContent = nullptr;
    QPushButton *mLogin = nullptr;
    QPushButton *mUpgrade = nullptr;
    QPushButton *mViewLogs = nullptr;
    QPushButton *mHelp = nullptr;
    QPushButton *mShowLoginPanel = nullptr;
    QPushButton *mLoginOffer = nullptr;
};

// The program around the sign-in as its delegate interface sees it: the
// hand-over recorded in order in `calls`, the sign-out's steps in
// `signOutSteps`, questions answered by button title (unscripted: the first
// button), the tab area's parts as plain widgets, the utility's encoding
// answered by `encode`.
struct RecordingSignInDelegate : LoginViewControllerDelegate {
    // Entries are a word, with the user name after a colon where one matters, such as
    // "handOver:ann". Tests count or search for the exact text, so changing the wording here
    // changes what they find.
    QStringList calls;
    QList<QPair<QVariantMap, QVariantMap>> handedOver;
    // The device checks asked for, "devices:1" at sign-in time.
    QStringList deviceChecks;
    // The sign-out's steps and notifications, in order.
    QStringList signOutSteps;
    QList<QPair<QString, QStringList>> questions;
    // Supplies the answers for askUser(). The question is recorded separately in `questions`,
    // whatever the answer.
    QuestionClicks clicks;
    SignInTabsStandIn tabs;
    // The utility's encoding; the text itself unless a test says otherwise.
    std::function<QString(const QString &text)> encode = [](const QString &text) { return text; };
    // The device check itself, where a test runs the restore view's.
    std::function<void(bool isLoginTime)> deviceCheck;
    // Runs at each hand-over, to see the sign-in's state at that moment.
    std::function<void()> atHandOver;
    // Launches are counted and not added to `calls`, so they do not disturb comparisons of that
    // list.
    int monitorLaunches = 0;
    // Set by a test to choose what the sign-in is told about the current account; nothing in this
    // class fills it.
    QVariantMap accountDetails;
    bool loginCompleted = false;

    qint64 askUser(const QString &message, const QStringList &buttons) override
    {
        questions.append({message, buttons});
        return clicks.answer(message, buttons);
    }
    // The title is dropped, so a question with a title and one without are recorded and answered
    // alike.
    qint64 askUserWithTitle(const QString &message, const QString &, const QStringList &buttons) override
    {
        return askUser(message, buttons);
    }
    SignInTabs *signInTabs() override { return &tabs; }
    // There is no network controller in this setting, so callers get null.
    OVWifi *wifiController() const override { return nullptr; }

    void loginSuccessfulWithDetails(const QVariantMap &user, const QVariantMap &account) override
    {
        // The record is complete before `atHandOver` runs, so the callback can already find this
        // hand-over in both lists.
        handedOver.append({user, account});
        calls << QStringLiteral("handOver:") + user.value("Username").toString();
        if (atHandOver)
            atHandOver();
    }
    void setUserDataWithAccountDetails(const QVariantMap &, const QVariantMap &, std::function<void()> done) override
    {
        calls << QStringLiteral("userData");
        // The continuation runs inside this call. Whatever the caller does after the call
        // therefore happens after the continuation, and an empty function is simply skipped.
        if (done)
            done();
    }
    void setUserData(const QString &userName) override { calls << QStringLiteral("setUserData:") + userName; }
    void authList(const QVariantMap &user, std::function<void()> done) override
    {
        calls << QStringLiteral("authList:") + user.value("Username").toString();
        if (done)
            done();
    }
    void loginFailed() override { calls << QStringLiteral("loginFailed"); }
    void willLoginForFirstTime(bool) override {}
    void willNeedToConfigureAccountForUser(const QString &) override {}
    void executeEncodeCmd(const QString &text, const QVariantMap &,
                          std::function<void(const ZarnStringEncodeJob::Result &)> done) override
    {
        // Answers at once with the text from `encode` and leaves the second part of the result
        // empty. Unlike the two continuations above, `done` is called without a check, so it must
        // not be empty.
        done({encode(text), QString()});
    }
    // Runs the step immediately instead of waiting for the hand-over to settle, so its effects are
    // visible as soon as the sign-in call returns.
    void afterSignInHandOver(std::function<void()> step) override { step(); }
    void reloadPreferences() override { calls << QStringLiteral("reload"); }
    void launchMonitor() override { ++monitorLaunches; }
    void checkForDevicesAndSHowAdoptWindowIsLoginTime(bool isLoginTime) override
    {
        // Recorded before the optional check runs, so the request shows up even if no
        // `deviceCheck` is set. A true argument is written as 1.
        deviceChecks << QStringLiteral("devices:%1").arg(isLoginTime);
        if (deviceCheck)
            deviceCheck(isLoginTime);
    }
    void rememberMe(int) override {}
    QVariantMap loggedInAccountDetails() const override { return accountDetails; }
    bool isLoginCompleted() const override { return loginCompleted; }
    void setIsLoginCompleted(bool value) override { loginCompleted = value; }
    void setPvtKeyValidatedcalledOnce(bool) override {}
    void setshouldDisplayQuotaMessageOnce(bool) override {}

    void setLoginWindow() override {}
    void setTabViewControllerItems(bool) override {}
    void setEnableViews(bool) override {}
    void displayGuide(bool) override {}
    void resetBackupFrame() override {}

    // From here on the sign-out's steps go to their own list, so their order can be checked
    // without the sign-in's entries in between.
    void postDistributedNotification(const QString &nameKey) override { signOutSteps << QStringLiteral("post:") + nameKey; }
    void onDisconnect() override { signOutSteps << QStringLiteral("onDisconnect"); }
    void stopSchduleTimer() override { signOutSteps << QStringLiteral("stopSchedule"); }
    void stopIntractiveProcess() override { signOutSteps << QStringLiteral("stopInteractive"); }
    void stopOngoingOperationsforUser(const QString &userName) override
    {
        signOutSteps << QStringLiteral("stopOperations:") + userName;
    }
    void blockProfileFromWeb() override { signOutSteps << QStringLiteral("blockProfile"); }
    void deleteScheduledJobsForUser(const QString &userName) override
    {
        // Goes to `calls` and not to `signOutSteps`, because the sign-in also asks for this when
        // it cleans up after an earlier account.
        calls << QStringLiteral("deleteJobs:") + userName;
    }
    void stopSyncOnMachineAdopt() override { signOutSteps << QStringLiteral("stopSyncOnAdopt"); }
};
