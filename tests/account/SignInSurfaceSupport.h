#pragma once

#include "EventLoopWait.h"
#include "AlertPanelClicker.h"
#include "QuestionClicks.h"
#include "ServiceTestFiles.h"
#include "SignInDelegateRecorder.h"
#include "TestEnvironment.h"

#include "account/LoginValidator.h"
#include "account/LoginViewController.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "platform/PropertyList.h"
#include "shell/OVMainController.h"
#include "shell/OVTabViewController.h"

#include <gtest/gtest.h>

#include <memory>

// The main controller as the sign-in surfaces reach it, for the tests that
// run the main controller's own part of them (the sign-out's daemon messages
// and notifications, the monitor start, the remember-me file, the thin-client
// windows): a real tab area, and the calls into the session recorded in order.
struct SurfaceMain : OVMainController {
    QStringList calls;
    QList<QPair<QVariantMap, QVariantMap>> handedOver;
    QList<QPair<QString, QStringList>> questions;
    // Titles clicked; unscripted questions take the first button.
    QuestionClicks clicks;

    SurfaceMain() { setMTabViewController(new OVTabViewController); }
    void loginSuccessfulWithDetails(const QVariantMap &user, const QVariantMap &account) override
    {
        handedOver.append({user, account});
        calls << QStringLiteral("handOver:") + user.value("Username").toString();
    }
    void setUserDataWithAccountDetails(const QVariantMap &, const QVariantMap &, std::function<void()> done) override
    {
        calls << "userData";
        if (done)
            done();
    }
    void authList(const QVariantMap &user, std::function<void()> done) override
    {
        calls << QStringLiteral("authList:") + user.value("Username").toString();
        if (done)
            done();
    }
    void reloadPreferences() override { calls << "reload"; }
    void loginFailed() override { calls << "loginFailed"; }
    // The real start of the monitor only where a test asks for it.
    bool startsMonitor = false;
    int monitorLaunches = 0;
    void launchMonitor() override
    {
        ++monitorLaunches;
        if (startsMonitor)
            OVMainController::launchMonitor();
    }
    void executeEncodeCmd(const QString &secret, std::function<void(const QString &)> done) override { done(secret); }
    void deleteScheduledJobsForUser(const QString &userName) override { calls << QStringLiteral("deleteJobs:") + userName; }
    qint64 askUser(const QString &message, const QStringList &buttons) override
    {
        questions.append({message, buttons});
        return clicks.answer(message, buttons);
    }
    qint64 askUserWithTitle(const QString &message, const QString &, const QStringList &buttons) override
    {
        return askUser(message, buttons);
    }
    // Questions go to the real alert panel and are clicked there.
    void answerOnThePanel()
    {
        clicks.panel = [this](const QString &message, const QStringList &buttons, const QString &title) {
            clickAlertButtonWhenShown(title);
            return OVMainController::askUserWithTitle(message, QStringLiteral("Orvane"), buttons);
        };
    }
};

// The sign-in controller with the program around it: Main is the recording
// delegate, or SurfaceMain where the main controller's part is tested too.
template <class Main>
class SignInSurfaceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ServiceTestFiles::prepareTraceFolder();
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("ann"));
        HCUtility::setUserTypeWithDedupState(false);
        controller = std::make_unique<LoginViewController>();
        controller->setDelegate(&main);
        controller->setPageOpener([this](const QUrl &page) { opened << page; });
        controller->view();
    }
    void TearDown() override { HCUtility::setUserTypeWithDedupState(false); }

    void writeFile(int number, const QVariantMap &contents)
    {
        ASSERT_TRUE(platform::PropertyList::write(OVSupportFileManager::ovFileManager()->pathForApplicationFile(number),
                                                  contents));
    }

    QWidget *loginBoxContent() { return main.signInTabs()->loginContainerContent(); }

    TestEnvironment env;
    Main main;
    std::unique_ptr<LoginViewController> controller;
    QList<QUrl> opened;
};

using SignInSurfaceTest = SignInSurfaceFixture<RecordingSignInDelegate>;
using SignInSurfaceMainTest = SignInSurfaceFixture<SurfaceMain>;
