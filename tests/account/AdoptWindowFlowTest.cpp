/*
 * Walks through the windows that add this computer as a new device or let it replace an existing
 * one, with recorders in place of the real windows and the real work. The flow asks the runner to
 * show windows and the main controller to create or link, and the tests read what was recorded. As
 * nothing blocks, a test plays the user by calling the button methods in order: open the list,
 * select a row, confirm. It then plays the server by calling the success or failure method, which
 * picks the next window and its text.
 */
#include "TestAccount.h"
#include "TestEnvironment.h"

#include "account/AdoptWindowFlow.h"
#include "account/AdoptWindowMainController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/system/HCUtilityMachine.h"
#include "platform/PropertyList.h"

#include <gtest/gtest.h>

namespace {

using W = AdoptWindow;

// Returns from runModal at once, where a modal window would wait for the user. The last entry of
// runs is the window shown most recently.
struct RecordingRunner : AdoptModalRunner {
    QList<W> runs;
    QList<W> closes;
    void runModal(W window) override { runs << window; }
    void close(W window) override { closes << window; }
};

// Create and link report true, meaning only that the work was started; the test supplies the
// outcome later through the flow. Calls are kept as text in order, with flags written as 0 or 1,
// so one list comparison checks both values and sequence. Setting running imitates work still
// under way.
struct RecordingMain : AdoptWindowMainController {
    QStringList calls;
    QList<QVariantMap> linked;
    bool running = false;
    bool createBucketWithNickname(const QString &nickname) override
    {
        calls << QStringLiteral("create:") + nickname;
        return true;
    }
    bool linkBucketForUser(const QVariantMap &chosen, bool login) override
    {
        linked << chosen;
        calls << QStringLiteral("link:%1").arg(login);
        return true;
    }
    void setIsPropogationSkip(bool skip) override { calls << QStringLiteral("skip:%1").arg(skip); }
    void postActionOnAdoptOrLinkCreateFailure(const QString &text) override { calls << QStringLiteral("end:") + text; }
    bool isDeviceOperationRunning() const override { return running; }
};

// The id goes into the other values: "1" gives server root "r-1", uid "u-1" and creation time
// "170000001". The ip is the same for every device, which the sorting test relies on. The defaults
// describe a Mac that names a user.
QVariantMap device(const QString &id, const QString &nick, const QString &loc = QStringLiteral("bob"),
                   const QString &os = QStringLiteral("Mac OS X 12.6"))
{
    return {{"device_id", id}, {"nick_name", nick}, {"loc", loc}, {"os", os}, {"server_root", "r-" + id},
            {"uid", "u-" + id}, {"bucket_ctime", "17000000" + id}, {"ip", "10.0.0.1"}};
}

class AdoptWindowFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount(TestAccount::Dedup);
        User::sharedUser()->setZarnUser(true);
        // Holds the current nickname, "StudioMac", which the tests expect in created and linked
        // devices. Writing another name here later changes the nickname the flow uses.
        platform::PropertyList::write(
            OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::MultiplePCStateFilePath),
            QVariantMap{{"Alice", QVariantMap{{"MultipleMacFolderName", "StudioMac"}}}});
        // Row 0 is a Mac with a user, row 1 has "NA" in place of a user, and row 2 runs Windows.
        // Only row 0 leads to the question about settings.
        flow.setListOfDevices({device("1", "Office"), device("2", "Attic", "NA"), device("3", "Laptop", "bob", "Windows")});
        flow.setIsLoginTime(true);
        flow.openChoiceWindow();
    }
    void TearDown() override
    {
        // The account type and the shared user outlive the fixture, so they are set back for the
        // tests that follow.
        HCUtility::setUserTypeWithDedupState(false);
        User::sharedUser()->setZarnUser(false);
    }

    TestEnvironment env;
    RecordingRunner runner;
    RecordingMain main;
    // Declared last, so it is built after the recorders it points to and destroyed before them.
    AdoptWindowFlow flow{&main, &runner};
};

} // namespace

TEST_F(AdoptWindowFlowTest, AddNewDeviceCreatesAtOnceUnderTheCurrentNickname)
{
    EXPECT_TRUE(flow.replaceExistingEnabled());
    flow.initialWindowcreateNewBucketAction();
    EXPECT_EQ(main.calls, QStringList{"create:StudioMac"});
    // The number tells where the work started: 0 for the choice window, 1 for a new device from
    // the list, 2 for a replacement. After a failed connection it decides which window comes back.
    EXPECT_EQ(flow.currentWindow(), 0);
    EXPECT_FALSE(flow.isOpen(W::Choice));
    // The window is closed but its progress still runs, because the create has only been started;
    // the outcome arrives with the call below.
    EXPECT_TRUE(flow.isProgressRunning(W::Choice));

    flow.updateSuccessWindow("StudioMac");
    // The leading blank is part of the text, and the comparison is exact.
    EXPECT_EQ(flow.createSuccessText().text, " Your computer 'StudioMac' is successfully added for backup.");
    EXPECT_EQ(flow.createSuccessText().toolTip, flow.createSuccessText().text);
    EXPECT_EQ(runner.runs.last(), W::CreateSuccess);
    flow.hideCreateBucketSuccessWindow();
    EXPECT_TRUE(flow.isFinished());
}

TEST_F(AdoptWindowFlowTest, AnEmptyListOffersOnlyANewDevice)
{
    flow.setListOfDevices({});
    // SetUp opened this window with three devices, so it is opened again for the empty list.
    flow.openChoiceWindow();
    EXPECT_FALSE(flow.replaceExistingEnabled());
    flow.showAdoptLinkWindow();
    // No row exists to be chosen, and the call must get by without one: nothing may be linked.
    flow.showCreateLinkAlertPanel();
    EXPECT_TRUE(main.linked.isEmpty());
}

TEST_F(AdoptWindowFlowTest, ReplacingAsksAboutSettingsOnlyForAMacThatNamesAUser)
{
    struct Case {
        int row;
        bool asks;
    };
    // Row 0 comes last so that the confirmation text checked after the loop is the one for
    // "Office".
    for (const Case &c : {Case{1, false}, Case{2, false}, Case{0, true}}) {
        SCOPED_TRACE(c.row);
        main.linked.clear();
        flow.showAdoptLinkWindow();
        EXPECT_TRUE(flow.isOpen(W::DeviceList));
        flow.selectRow(c.row);
        flow.showCreateLinkAlertPanel();
        EXPECT_EQ(flow.currentWindow(), 2);
        EXPECT_EQ(flow.isOpen(W::Confirmation), c.asks);
        // Without the question the link starts at once; with it, nothing is linked until Skip or
        // Continue is pressed.
        EXPECT_EQ(main.linked.isEmpty(), c.asks);
        if (!c.asks) {
            // The chosen device is handed over under this computer's nickname, not under its own,
            // "Attic" or "Laptop".
            EXPECT_EQ(main.linked.at(0).value("nick_name").toString(), "StudioMac");
        }
    }
    EXPECT_EQ(flow.confirmationText().text,
              "Backup sets, scheduled jobs, Orvane Backup application settings, etc., will be transferred to the new "
              "computer, on replacing the existing computer 'Office'.");
}

TEST_F(AdoptWindowFlowTest, SkipAndContinueSetTheChoiceAndAdoptTheChosenDeviceUnderThisName)
{
    flow.showAdoptLinkWindow();
    flow.selectRow(0);
    flow.showCreateLinkAlertPanel();
    flow.skipBtnPressed();
    // The order counts: the choice about the settings has to be in place before the link starts.
    // Skip passes 1 and Continue, below, passes 0.
    EXPECT_EQ(main.calls, (QStringList{"skip:1", "link:1"}));
    // The id still points to the old device while the nickname is already the new one; together
    // they say what is replaced and by whom.
    EXPECT_EQ(main.linked.at(0).value("device_id").toString(), "1");
    EXPECT_EQ(main.linked.at(0).value("nick_name").toString(), "StudioMac");
    EXPECT_FALSE(flow.isOpen(W::Confirmation));

    main.calls.clear();
    flow.showAdoptLinkWindow();
    flow.selectRow(0);
    flow.showCreateLinkAlertPanel();
    flow.continueBtnPressed();
    EXPECT_EQ(main.calls, (QStringList{"skip:0", "link:1"}));
    EXPECT_TRUE(flow.isProgressRunning(W::Confirmation));

    flow.updateSuccessAdoptionWindow();
    // Two names are in play: this computer's, which is ready, and the replaced one's, whose
    // backups stop.
    EXPECT_EQ(flow.adoptUserNameText().text, "Your computer 'StudioMac' is ready for backup.");
    EXPECT_EQ(flow.adoptNoteText().text, "Backups for 'Office' will stop henceforth.");
    EXPECT_EQ(flow.adoptStatusText().text, "Successfully adopted the computer");
    EXPECT_EQ(runner.runs.last(), W::AdoptSuccess);
}

TEST_F(AdoptWindowFlowTest, ATakenNameReopensTheNicknameWindowShortened)
{
    flow.setNickNameField("Conference Room Mac");
    flow.createNewBucketAction();
    EXPECT_EQ(flow.currentWindow(), 1);
    // This failure does not end in the failure window, since the user can cure it by typing
    // another name.
    flow.linkCreateFailureWindowWithErrorMessage("Bucket exists with same nick name");
    EXPECT_TRUE(flow.isOpen(W::Nickname));
    EXPECT_FALSE(flow.isOpen(W::Failure));
    // The field was reset to the current nickname, which is the one taken.
    EXPECT_EQ(flow.nameTakenText().text,
              "A computer with the name 'StudioMac' already exists. Provide a different name to continue.");
    EXPECT_EQ(flow.nameTakenText().toolTip, flow.nameTakenText().text);
    // The first three and the last three characters stay, joined by three dots, so these 16
    // characters become 9.
    EXPECT_EQ(AdoptWindowFlow::truncateString("Sixteen chars!!!"), "Six...!!!");

    // A name of 16 characters is shortened, one of 15 is not.
    for (const auto &[name, shortened] : {std::pair<QString, bool>{"ABCDEFGHIJKLMNOP", true}, {"ABCDEFGHIJKLMNO", false}}) {
        platform::PropertyList::write(
            OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::MultiplePCStateFilePath),
            QVariantMap{{"Alice", QVariantMap{{"MultipleMacFolderName", name}}}});
        // Starting a create again makes the flow take up the name just written. The error text
        // below begins with a small letter, unlike the one above, so case must not matter in
        // recognizing it.
        flow.initialWindowcreateNewBucketAction();
        flow.linkCreateFailureWindowWithErrorMessage("bucket exists with same nick name");
        EXPECT_EQ(flow.nameTakenText().text.contains("ABC...NOP"), shortened) << name.toStdString();
    }

    flow.setNickNameField("Den");
    flow.proceedForCreateBucket();
    // The typed name is not sent as it stands but in the form getRemoteFolderName gives it, the
    // same form the field shows while typing.
    EXPECT_EQ(main.calls.last(), "create:" + HCUtility::getRemoteFolderName("Den"));
    EXPECT_FALSE(flow.isOpen(W::Nickname));
}

TEST_F(AdoptWindowFlowTest, SymbolsOnlyPutTheCurrentNicknameBack)
{
    // Nothing usable is left of such a text, and an empty nickname must not remain in the field.
    flow.controlTextDidChange("/// ???");
    EXPECT_EQ(flow.nickNameField(), "StudioMac");
    flow.controlTextDidChange("Den");
    EXPECT_EQ(flow.nickNameField(), HCUtility::getRemoteFolderName("Den"));
}

TEST_F(AdoptWindowFlowTest, SortingKeepsTheSelectedDevice)
{
    flow.selectRow(1); // "Attic"
    flow.sortBy("nickName", false);
    QStringList order;
    for (const QVariant &d : flow.listOfDevices())
        order << d.toMap().value("nick_name").toString();
    // Descending by name, "Attic" moves from row 1 to row 2. The selection has to follow the
    // device, or a replacement would hit whichever one had moved into row 1.
    EXPECT_EQ(order, (QStringList{"Office", "Laptop", "Attic"}));
    EXPECT_EQ(flow.selectedRow(), 2);
    flow.sortBy("unknown column", true); // by "ip": all equal, order kept
    EXPECT_EQ(flow.selectedRow(), 2);
    // With no row selected there is no device to follow, and the sort ends on the first row.
    flow.selectRow(-1);
    flow.sortBy("time", true);
    EXPECT_EQ(flow.selectedRow(), 0);
}

TEST_F(AdoptWindowFlowTest, WhatOkOnAFailureLeadsTo)
{
    // One failure and what follows from it. A failed connection keeps its text and returns to the
    // window the user came from. Other known errors become a full sentence, worded for creating or
    // for replacing, and some of them also end the sign-in. An unknown text is shown unchanged.
    struct Case {
        const char *name;
        bool adopt; // adoption failure, else creation failure
        qint64 cameFrom;
        QString error;
        QString shown;
        W back; // the window run again; Failure: none
        bool signsOut;
    };
    const QList<Case> cases = {
        {"create, could not connect, from the choice", false, 0, "Could not connect to the server",
         "Could not connect to the server", W::Choice, false},
        {"create, could not connect, from the list", false, 1, "Could not connect to the server",
         "Could not connect to the server", W::DeviceList, false},
        {"create, unreachable", false, 0, "Network is unreachable",
         "New device could not be added due to network issues. Try again.", W::Failure, true},
        {"create, quota", false, 0, "quota exceeded", "New device could not be added as the quota has exceeded. Try again.",
         W::Failure, true},
        {"create, key", false, 0, "Encryption verification failed",
         "New device could not be added as encryption verification has failed. Try again.", W::Failure, false},
        {"adopt, blocked", true, 2, "account has been blocked",
         "Your computer 'StudioMac' could not be replaced as account has been blocked. Try again.", W::Failure, true},
        {"adopt, unknown text", true, 2, "strange", "strange", W::Failure, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        main.calls.clear();
        runner.runs.clear();
        // Starting a create sets the window number that the failure later goes back to. The
        // replacement cases, marked 2, start nothing here and report their failure directly.
        if (c.cameFrom == 0)
            flow.initialWindowcreateNewBucketAction();
        else if (c.cameFrom == 1)
            flow.createNewBucketAction();
        if (c.adopt)
            flow.adoptFailureWindowWithErrorMessage(c.error);
        else
            flow.linkCreateFailureWindowWithErrorMessage(c.error);
        EXPECT_EQ(flow.failureText().text, c.shown);
        ASSERT_EQ(runner.runs.last(), W::Failure);
        // Forgets the failure window itself, so that what remains afterwards is only what OK
        // opened.
        runner.runs.clear();
        flow.closeAdoptFailureWindow();
        EXPECT_FALSE(flow.isOpen(W::Failure));
        // The text passed on is this fixed one, whatever error was shown to the user.
        EXPECT_EQ(main.calls.contains("end:failed to get the device information"), c.signsOut);
        if (c.back == W::Failure) {
            EXPECT_TRUE(runner.runs.isEmpty());
        } else {
            EXPECT_EQ(runner.runs, QList<W>{c.back});
        }
    }
}

TEST_F(AdoptWindowFlowTest, CloseButtonsLeadBack)
{
    // The choice and nickname windows refuse to close, while the device list may, as there is a
    // window to go back to.
    EXPECT_FALSE(flow.windowShouldClose(W::Choice));
    EXPECT_FALSE(flow.windowShouldClose(W::Nickname));
    EXPECT_TRUE(flow.windowShouldClose(W::DeviceList));
    EXPECT_FALSE(flow.needsCloseAction(W::CreateSuccess));

    flow.showAdoptLinkWindow();
    // Closing has two steps, the notice that the window is going and then the action that brings
    // back the one before it: from the list to the choice, and from the confirmation to the list.
    flow.windowWillClose(W::DeviceList);
    flow.performWindowCloseAction(W::DeviceList);
    EXPECT_TRUE(flow.isOpen(W::Choice));
    EXPECT_TRUE(flow.replaceExistingEnabled());

    flow.showAdoptLinkWindow();
    flow.selectRow(0);
    flow.showCreateLinkAlertPanel();
    flow.windowWillClose(W::Confirmation);
    flow.performWindowCloseAction(W::Confirmation);
    EXPECT_TRUE(flow.isOpen(W::DeviceList));
}

TEST_F(AdoptWindowFlowTest, ButtonsDoNothingWhileACreateOrAdoptRuns)
{
    // Set after SetUp has opened the choice window, so that window must simply stay as it is while
    // the buttons are ignored.
    main.running = true;
    flow.initialWindowcreateNewBucketAction();
    flow.showAdoptLinkWindow();
    flow.closeAdoptFailureWindow();
    EXPECT_TRUE(main.calls.isEmpty());
    EXPECT_TRUE(flow.isOpen(W::Choice));
    // The device list, which may otherwise be closed, has to stay open too while the work runs.
    EXPECT_FALSE(flow.windowShouldClose(W::DeviceList));
}
