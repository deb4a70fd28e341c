/*
 * Renders the adoption windows to image files and runs their nested modal sessions over a fixed
 * list of two devices. The fixture gives the window controller a stubbed main controller and the
 * list, then reloads its data, so the table is filled before a test body starts. Two tests install
 * a runner that never blocks and can move through the flow with plain calls. The other keeps the
 * controller's default runner and has to act from timers, because its opening call returns only
 * when the flow has ended.
 */
#include "../foundation_widgets/ScreenshotFolder.h"
#include "TestAccount.h"
#include "TestEnvironment.h"

#include "account/AdoptAnotherComputerViewController.h"
#include "account/AdoptWindowMainController.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using W = AdoptWindow;

// Both bucket calls report success, so a failure window appears only when a test asks the flow for
// one. Creations alone are logged, as "create:" plus the nickname, and the nested-session test
// counts that list.
struct Main : AdoptWindowMainController {
    QStringList calls;
    bool createBucketWithNickname(const QString &nickname) override
    {
        calls << QStringLiteral("create:") + nickname;
        return true;
    }
    bool linkBucketForUser(const QVariantMap &, bool) override { return true; }
    void setIsPropogationSkip(bool) override {}
    void postActionOnAdoptOrLinkCreateFailure(const QString &) override {}
    bool isDeviceOperationRunning() const override { return false; }
};

// Returns at once from both calls, so opening a window neither shows it nor waits in an event
// loop.
struct Runner : AdoptModalRunner {
    void runModal(W) override {}
    void close(W) override {}
};

QVariantList devices()
{
    return {QVariantMap{{"device_id", "7f3a"}, {"nick_name", "Office iMac"}, {"os", "Mac OS X 12.6"}, {"loc", "bob"},
                        {"ip", "10.0.0.7"}, {"bucket_ctime", "1700000000"}, {"server_root", "r7"}},
            QVariantMap{{"device_id", "8b21"}, {"nick_name", "Home Laptop"}, {"os", "Windows 11"}, {"loc", "NA"},
                        {"ip", "10.0.0.8"}, {"bucket_ctime", "1690000000"}, {"server_root", "r8"}}};
}

class AdoptWindowRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount(TestAccount::Dedup);
        User::sharedUser()->setZarnUser(true);
        window.setMainController(&main);
        window.setListOfDevices(devices());
        window.reloadData();
    }
    void TearDown() override
    {
        // Both settings live outside the fixture, one behind a static call and one on the shared
        // user, so without this reset they would carry over into later tests of the same process.
        HCUtility::setUserTypeWithDedupState(false);
        User::sharedUser()->setZarnUser(false);
    }

    TestEnvironment env;
    Main main;
    Runner runner;
    // Declared after main and runner, so it is destroyed before them and the pointers it was given
    // stay valid for its whole life.
    AdoptAnotherComputerViewController window;
};

} // namespace

TEST_F(AdoptWindowRender, Screenshot_SevenWindows)
{
    window.setModalRunner(&runner);
    ScreenshotFolder folder;
    AdoptWindowFlow &flow = window.flow();
    // Row 0 is the "Office iMac" entry, the name the confirmation text is checked for below.
    flow.selectRow(0);
    flow.showCreateLinkAlertPanel();
    flow.linkCreateFailureWindowWithErrorMessage("bucket exists with same nick name");
    flow.updateSuccessWindow("Studio Mac");
    flow.updateSuccessAdoptionWindow();
    flow.adoptFailureWindowWithErrorMessage("account has been blocked");
    window.render();

    const QList<std::pair<W, const char *>> windows = {
        {W::Choice, "adopt-1-choice.png"},          {W::DeviceList, "adopt-2-device-list.png"},
        {W::Confirmation, "adopt-3-confirmation.png"}, {W::Nickname, "adopt-4-nickname.png"},
        {W::CreateSuccess, "adopt-5-device-added.png"}, {W::AdoptSuccess, "adopt-6-replaced.png"},
        {W::Failure, "adopt-7-failure.png"}};
    for (const auto &[which, name] : windows) {
        SCOPED_TRACE(name);
        QDialog *dialog = window.window(which);
        ASSERT_NE(dialog, nullptr);
        // The runner never showed these dialogs, so each is given its preferred size by hand;
        // grab() can paint a widget that is not on screen.
        dialog->resize(dialog->sizeHint());
        const QImage image = dialog->grab().toImage();
        EXPECT_GE(image.width(), 400);
        EXPECT_TRUE(image.save(folder.filePath(QLatin1String(name))));
    }
    EXPECT_EQ(window.tableView()->model()->rowCount(), 2);
    EXPECT_TRUE(window.adoptLinkButton()->isEnabled());
    EXPECT_TRUE(window.proceedWindowTextLbl()->text().contains("'Office iMac'"));
    EXPECT_EQ(window.adoptFailureStatusLabel()->text(),
              "Your computer '" + flow.nickNameValue() + "' could not be replaced as account has been blocked. Try again.");
    EXPECT_EQ(window.createBucketSuccessTextLbl()->toolTip(), window.createBucketSuccessTextLbl()->text());
}

TEST_F(AdoptWindowRender, TheWindowsRunInNestedSessionsAndEndWhenFinished)
{
    QStringList shown;
    // Each step runs inside the session of the window it acts on.
    QTimer::singleShot(0, &window, [&] {
        shown << "choice:" + QString::number(window.adoptCreateChoiceWindow()->isVisible());
        window.proceedForNewBucketConfirmation()->click();
        // Both timers are queued before either fires. The first opens the success window, whose
        // session then runs the second, and that one presses the button that ends it.
        QTimer::singleShot(0, &window, [&] {
            window.updateSuccessWindow("Studio Mac");
        });
        QTimer::singleShot(0, &window, [&] {
            shown << "added:" + QString::number(window.window(W::CreateSuccess)->isVisible());
            window.finishBtnInSuccessWindow()->click();
        });
    });
    bool finished = false;
    QObject::connect(&window, &AdoptAnotherComputerViewController::finished, [&] { finished = true; });
    // Blocks until the nested sessions are over, so the recorded steps are complete on return.
    window.openChoiceWindow();
    EXPECT_EQ(shown, (QStringList{"choice:1", "added:1"}));
    EXPECT_EQ(main.calls.size(), 1);
    EXPECT_TRUE(window.flow().isFinished());
    // Gives a finished signal that arrives through the event queue the chance to be delivered
    // before the flag is read.
    QApplication::processEvents();
    EXPECT_TRUE(finished);
}

TEST_F(AdoptWindowRender, EscapeOnTheChoiceWindowKeepsItOpen)
{
    window.setModalRunner(&runner);
    window.openChoiceWindow();
    QDialog *choice = window.adoptCreateChoiceWindow();
    choice->show();
    // reject() is what QDialog calls for the Escape key, so it stands in for the key press.
    choice->reject();
    EXPECT_TRUE(choice->isVisible());
    EXPECT_TRUE(window.flow().isOpen(W::Choice));
}
