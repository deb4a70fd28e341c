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
#include <utility>

// The real main controller as the sign-in surfaces reach it, for the tests
// that run the main controller's own part of them (the sign-out's daemon
// messages and notifications, the monitor start, the remember-me file, the
// thin-client windows): a real tab area, and its questions and monitor starts
// recorded through its neighbours.
// What the main controller does itself with a recording neighbour set aside.
template <class Neighbour, class Call> auto unrecorded(Neighbour &neighbour, Call call)
{
    const Neighbour recorder = std::exchange(neighbour, {});
    const auto result = call();
    neighbour = recorder;
    return result;
}

struct SurfaceMain {
    OVMainController shell;
    QList<QPair<QString, QStringList>> questions;
    // Titles clicked; unscripted questions take the first button.
    QuestionClicks clicks;
    // The monitor is really started (detached) only where a test asks for it.
    bool startsMonitor = false;
    int monitorLaunches = 0;

    SurfaceMain()
    {
        shell.setMTabViewController(new OVTabViewController);
        shell.neighbours.question = [this](const QString &message, const QString &, const QStringList &buttons) {
            questions.append({message, buttons});
            return clicks.answer(message, buttons);
        };
        shell.neighbours.startMonitor = [this] {
            ++monitorLaunches;
            return startsMonitor ? unrecorded(shell.neighbours.startMonitor, [this] { return shell.startMonitor(); })
                                 : true;
        };
    }
    // Questions go to the real alert panel and are clicked there.
    void answerOnThePanel()
    {
        clicks.panel = [this](const QString &message, const QStringList &buttons, const QString &title) {
            clickAlertButtonWhenShown(title);
            return unrecorded(shell.neighbours.question, [&] {
                return shell.askUserWithTitle(message, QStringLiteral("Orvane"), buttons);
            });
        };
    }
};

// The delegate the sign-in controller is given, and its tab area.
inline LoginViewControllerDelegate *signInDelegateOf(RecordingSignInDelegate &main) { return &main; }
inline LoginViewControllerDelegate *signInDelegateOf(SurfaceMain &main) { return &main.shell; }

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
        controller->setDelegate(signInDelegateOf(main));
        controller->setPageOpener([this](const QUrl &page) { opened << page; });
        controller->view();
    }
    void TearDown() override { HCUtility::setUserTypeWithDedupState(false); }

    void writeFile(int number, const QVariantMap &contents)
    {
        ASSERT_TRUE(platform::PropertyList::write(OVSupportFileManager::ovFileManager()->pathForApplicationFile(number),
                                                  contents));
    }

    QWidget *loginBoxContent() { return signInDelegateOf(main)->signInTabs()->loginContainerContent(); }

    TestEnvironment env;
    Main main;
    std::unique_ptr<LoginViewController> controller;
    QList<QUrl> opened;
};

using SignInSurfaceTest = SignInSurfaceFixture<RecordingSignInDelegate>;
using SignInSurfaceMainTest = SignInSurfaceFixture<SurfaceMain>;
