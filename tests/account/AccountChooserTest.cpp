#include "SignInSurfaceSupport.h"
#include "WebServiceStandIn.h"

#include "account/CredentialFieldEncoder.h"
#include "account/TokenPoll.h"

#include <QJsonDocument>
#include <QJsonObject>

// An e-mail address with several accounts, against the service stand-in,
// and the switch of this computer to another account.

namespace {

using Reply = WebServiceStandIn::Reply;
// Its reply is plain text of name:status pairs split by blanks, such as "ann:Active bob:Cancel".
const QString kList = QStringLiteral("/cgi-bin/v1/user-list.cgi");
const QString kDetails = QStringLiteral("/cgi-bin/v1/user-details.cgi");

class AccountChooser : public SignInSurfaceTest {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // listening server.
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        SignInSurfaceTest::SetUp();
        // This reply names no user, so it is the same for whichever account signs in. Tests must
        // therefore tell accounts apart by the request and not by the answer.
        server.setReply(kDetails, Reply::ok("<r><l acctype=\"RIDUZA\" accstat=\"A\" zarnsrvr=\"s.example\" cnfgstat=\"SET\"/></r>"));
    }

    // Types the name and password and starts a sign-in with an empty request map, so the name has
    // to come from the window. The field is unlocked first because an earlier pick from the
    // chooser leaves it read-only. The replies come in later, so callers wait for a condition
    // before they check anything.
    void signInWith(const QString &name)
    {
        controller->mUserNameTextField()->setEnabled(true);
        controller->mUserNameTextField()->setReadOnly(false);
        controller->mUserNameTextField()->setText(name);
        controller->mSecureTextField()->setText(QStringLiteral("pw"));
        controller->performLogin({}, true);
    }

    // The index counts details requests only, from 0, and not the list requests before them. The
    // request must have arrived already, so wait for it first.
    QString detailsUser(int index)
    {
        return server.requestsFor(kDetails).at(index).formFields().value(QStringLiteral("username"));
    }

    // Result map for loginValidationSuccessful. Both name entries hold the same user, so the
    // outcome does not hang on which of them is compared.
    static QVariantMap success(const QString &user)
    {
        return {{"acctype", "ORVANE"}, {"accstat", "A"}, {"Username", user}, {"mappedusername", user}};
    }

    // Belongs to the derived fixture, so it is still alive while the base TearDown runs.
    WebServiceStandIn server;
};

} // namespace

TEST_F(AccountChooser, OneAccountSignsInAtOnce)
{
    // Bob's canceled account does not count, which leaves one choice. The two requests awaited
    // below are the list and then the details for ann, with no pick in between.
    server.setReply(kList, Reply::ok("ann:Active bob:Cancel"));
    signInWith(QStringLiteral("ann@example.com"));
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_EQ(detailsUser(0), "ann");
    // isHidden is asked instead of isVisible, because a child widget of a window that is not on
    // screen is never visible, even when nothing has hidden it.
    EXPECT_TRUE(controller->mEmailListBox()->isHidden());
    EXPECT_FALSE(controller->isDropDownShown());
}

TEST_F(AccountChooser, SeveralAccountsAreOfferedInOrderAndThePickSignsIn)
{
    // The names are deliberately out of alphabetical order: a chooser that sorted them would show
    // ann first and fail the checks below.
    server.setReply(kList, Reply::ok("cy:Active ann:Active"));
    signInWith(QStringLiteral("ann@example.com"));
    ASSERT_TRUE(waitForCondition([&] { return controller->isDropDownShown(); }));
    QComboBox *chooser = controller->mEmailListBox();
    EXPECT_FALSE(chooser->isHidden());
    ASSERT_EQ(chooser->count(), 2);
    EXPECT_EQ(chooser->itemText(0), "cy");
    EXPECT_EQ(chooser->itemText(1), "ann");
    EXPECT_EQ(chooser->currentText(), "cy");
    EXPECT_EQ(controller->tempUsernamaFieldString(), "cy");
    EXPECT_EQ(controller->mErrorLabel()->text(),
              "There are multiple accounts associated with this email address. To login, select the specific username "
              "associated with this email address.");
    // Nothing may be signed in before the pick, although "cy" is already preselected.
    EXPECT_TRUE(server.requestsFor(kDetails).isEmpty());

    chooser->setCurrentIndex(1);
    // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex, so
    // the test sends it itself.
    emit chooser->activated(1);
    EXPECT_EQ(controller->mUserNameTextField()->text(), "ann");
    EXPECT_TRUE(controller->mUserNameTextField()->isReadOnly());
    // The pick only filled in the name; this second sign-in is what sends it. No details request
    // came before, so ann's is at index 0.
    controller->performLogin({}, true);
    ASSERT_TRUE(waitForCondition([&] { return !server.requestsFor(kDetails).isEmpty(); }));
    EXPECT_EQ(detailsUser(0), "ann");
}

TEST_F(AccountChooser, AutomaticSignInWithSeveralAccountsAsksForTheAddressItself)
{
    server.setReply(kList, Reply::ok("cy:Active ann:Active"));
    // This flag is what sets the case apart from the one above: the same two-account list now
    // opens no chooser, as nobody may be there to answer it, and the address goes out as the user
    // name.
    controller->setIsAutoLogin(true);
    controller->setUserNameAndPass(QStringLiteral("ann@example.com"), QStringLiteral("pw"));
    controller->performLogin({{"username", "ann@example.com"}, {"password", "pw"}});
    ASSERT_TRUE(waitForCondition([&] { return !server.requestsFor(kDetails).isEmpty(); }))
        << server.requests().size() << " " << controller->mErrorLabel()->text().toStdString();
    EXPECT_EQ(detailsUser(0), "ann@example.com");
    EXPECT_EQ(controller->mUserNameTextField()->text(), "ann@example.com");
    EXPECT_FALSE(controller->isDropDownShown());
}

TEST_F(AccountChooser, SwitchingAccountDeletesTheEarlierAccountsJobsOnlyForAnotherName)
{
    // The earlier account is ann in both rounds. Signing in as ann again deletes nothing, while
    // bob gives one call, "deleteJobs:ann", which names the account left behind and not the new
    // one.
    struct Case {
        QString next;
        QStringList deleted;
    } cases[] = {{"ann", {}}, {"bob", {"deleteJobs:ann"}}};
    for (const Case &c : cases) {
        main.calls.clear();
        main.clicks.script = {"Yes"};
        controller->mUserNameTextField()->setText(QStringLiteral("ann"));
        controller->loginAsDifferentUser();
        ASSERT_EQ(main.questions.size(), 1);
        EXPECT_TRUE(main.questions.first().first.startsWith("If you switch to another"));
        EXPECT_EQ(main.questions.first().second, (QStringList{"Yes", "No"}));
        // Emptied so that the check for exactly one question also holds in the second round.
        main.questions.clear();
        EXPECT_TRUE(controller->mIsDiffUserLogin());
        EXPECT_TRUE(controller->mUserNameTextField()->text().isEmpty());
        EXPECT_TRUE(controller->mUserNameTextField()->isEnabled());
        EXPECT_FALSE(controller->mUserNameTextField()->isReadOnly());
        EXPECT_TRUE(controller->mLoginAsDiffUserButton()->isHidden());

        // The name field is empty by now, so the earlier account's name cannot be taken from it at
        // this point.
        controller->loginValidationSuccessful(success(c.next));
        EXPECT_EQ(main.calls.filter("deleteJobs"), c.deleted) << c.next.toStdString();
    }
}

TEST_F(AccountChooser, AnsweringNoKeepsTheAccount)
{
    main.clicks.script = {"No"};
    controller->mUserNameTextField()->setText(QStringLiteral("ann"));
    controller->mSecureTextField()->setText(QStringLiteral("pw"));
    controller->loginAsDifferentUser();
    EXPECT_FALSE(controller->mIsDiffUserLogin());
    EXPECT_EQ(controller->mUserNameTextField()->text(), "ann");
    EXPECT_EQ(controller->mSecureTextField()->text(), "pw");
    EXPECT_TRUE(controller->mUserNameTextField()->isReadOnly());
    // The result names another user than ann, yet no jobs are deleted: a different name alone is
    // not enough without a confirmed switch.
    controller->loginValidationSuccessful(success(QStringLiteral("bob")));
    EXPECT_TRUE(main.calls.filter("deleteJobs").isEmpty());
}

TEST_F(AccountChooser, ComputerReplacedNoticeCountsAsAFailureAndLocksTheName)
{
    controller->mUserNameTextField()->setText(QStringLiteral("ann"));
    controller->mSecureTextField()->setText(QStringLiteral("pw"));
    const QString notice = QStringLiteral("You have been logged out as this computer has been replaced by another computer.");
    controller->resetLoginWindowIfComputerIsAdopted(notice);
    // The notice is no wrong password, but it raises the same counter, here from 0 to 1.
    EXPECT_EQ(controller->mPasswordMismatchCount(), 1u);
    EXPECT_EQ(controller->mErrorLabel()->text(), notice);
    EXPECT_TRUE(controller->mSecureTextField()->text().isEmpty());
    // With the name locked, the button to sign in as a different user has to stay available, or
    // there would be no way to another account.
    EXPECT_FALSE(controller->mUserNameTextField()->isEnabled());
    EXPECT_FALSE(controller->mLoginAsDiffUserButton()->isHidden());
    EXPECT_TRUE(controller->ssoLoginBtn()->isHidden());
    EXPECT_FALSE(controller->isDisconnected());
}

TEST_F(AccountChooser, ChooserPicksGoToTheFieldOfTheSignInKind)
{
    server.setReply(kList, Reply::ok("cy:Active ann:Active"));
    signInWith(QStringLiteral("ann@example.com"));
    ASSERT_TRUE(waitForCondition([&] { return controller->isDropDownShown(); }));
    QComboBox *chooser = controller->mEmailListBox();

    // The selection follows into the name field of the kind of sign-in.
    for (const bool sso : {false, true}) {
        SCOPED_TRACE(sso ? "single sign-on" : "normal");
        controller->setIsSSOUser(sso);
        // Both fields are emptied so that text left by the previous round can neither satisfy the
        // check on one nor spoil the check on the other.
        controller->mUserNameTextField()->clear();
        controller->ssoUserNameTextField()->clear();
        chooser->setCurrentIndex(1);
        // Called directly because in the second round the index is already 1, and QComboBox
        // reports no change when the same index is set again.
        controller->comboBoxSelectionDidChange();
        QLineEdit *filled = sso ? controller->ssoUserNameTextField() : controller->mUserNameTextField();
        QLineEdit *other = sso ? controller->mUserNameTextField() : controller->ssoUserNameTextField();
        EXPECT_EQ(filled->text(), "ann");
        EXPECT_TRUE(other->text().isEmpty());
    }
    // The checks on the normal chooser below read the normal name field, so the kind of sign-in is
    // set back.
    controller->setIsSSOUser(false);

    // The single sign-on chooser fills its own field, read-only.
    QComboBox *ssoChooser = controller->ssoEmailListBox();
    ssoChooser->addItems({"cy", "ann"});
    ssoChooser->setCurrentIndex(1);
    emit ssoChooser->activated(1);
    EXPECT_EQ(controller->ssoUserNameTextField()->text(), "ann");
    EXPECT_TRUE(controller->ssoUserNameTextField()->isReadOnly());

    // A click on the chooser signs in with its name at once.
    chooser->setCurrentIndex(0);
    controller->mSecureTextField()->setText(QStringLiteral("pw"));
    controller->onEmailBoxClick();
    EXPECT_EQ(controller->mUserNameTextField()->text(), "cy");
    // The earlier picks in this test only filled fields, so this is the first details request.
    ASSERT_TRUE(waitForCondition([&] { return !server.requestsFor(kDetails).isEmpty(); }));
    EXPECT_EQ(detailsUser(0), "cy");

    // An empty chooser leaves the field alone.
    chooser->clear();
    // Typed after the clear, so that a change signal sent by it cannot touch the text. An empty
    // QComboBox has an empty current text; copying that would wipe out the typed name.
    controller->mUserNameTextField()->setText(QStringLiteral("typed"));
    controller->comboBoxSelectionDidChange();
    EXPECT_EQ(controller->mUserNameTextField()->text(), "typed");
}

// A shown chooser names the account, whoever asked for the sign-in; with no
// name typed, the reactivation link takes the chooser's pick too.
TEST_F(AccountChooser, ShownChooserNamesTheAccountForEveryRequestAndLink)
{
    server.setReply(kList, Reply::ok("cy:Active ann:Active"));
    signInWith(QStringLiteral("ann@example.com"));
    ASSERT_TRUE(waitForCondition([&] { return controller->isDropDownShown(); }));
    // The second entry is chosen because the first is preselected; "ann" then proves that the
    // current pick is used and not simply the top of the list.
    controller->mEmailListBox()->setCurrentIndex(1);

    // The request asks for zed while the chooser stands on ann, and ann wins.
    controller->performLogin({{"username", "zed"}, {"password", "pw"}});
    ASSERT_TRUE(waitForCondition([&] { return !server.requestsFor(kDetails).isEmpty(); }));
    EXPECT_EQ(detailsUser(0), "ann");

    // With both name fields empty, the chooser is the only place left from which the link can take
    // a name.
    controller->mUserNameTextField()->clear();
    controller->ssoUserNameTextField()->clear();
    controller->loginValidationFailedWithError(
        QStringLiteral("Unable to connect to Orvane. Reason: Account has been canceled. "));
    EXPECT_TRUE(controller->mErrorLabel()->text().contains(QStringLiteral("reactivationRequest?user=ann")))
        << controller->mErrorLabel()->text().toStdString();
}

// A browser sign-in started while the chooser of a typed address is shown
// signs in the account the browser names.
TEST_F(AccountChooser, BrowserSignInStartedFromTheChooserSignsInItsOwnAccount)
{
    const auto json = [](const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); };
    const QString socialPoll = QStringLiteral("/social/poll");
    const QString ssoPoll = QStringLiteral("/sso/poll");
    // The first reply's token is itself the address to poll, and the poll then returns the name
    // and the encoded password of the account chosen in the browser.
    server.setReply(QStringLiteral("/orvane/login/social/client_token"),
                    Reply::ok(json({{"error", false}, {"result", QJsonObject{{"token", server.url(socialPoll).toString()}}}})));
    server.setReply(socialPoll,
                    Reply::ok(json({{"error", false},
                                    {"result", QJsonObject{{"username", "bob"},
                                                           {"password", CredentialFieldEncoder().encode("pw-bob")}}}})));
    // The single sign-on replies carry a poll address and a secret but no user name, so the
    // account must come from the single sign-on name field, "dora" below.
    server.setReply(QStringLiteral("/sso/token"),
                    Reply::ok(json({{"code", 200}, {"result", QJsonObject{{"token_url", server.url(ssoPoll).toString()}}}})));
    server.setReply(ssoPoll, Reply::ok(json({{"message", "SUCCESS"}, {"code", 200}, {"result", QJsonObject{{"secret", "s3"}}}})));
    // One browser sign-in: start opens it, poll ticks its timer by hand so that the test need not
    // wait for real time, and account is the name expected in the details request.
    struct Case {
        const char *name;
        std::function<void()> start;
        std::function<void()> poll;
        QString account;
    };
    const QList<Case> cases{
        {"social", [&] { controller->performGoogleLogin(); }, [&] { controller->gmailLoginTimer()->tick(); }, "bob"},
        {"single sign-on",
         [&] {
             controller->ssoUserNameTextField()->setEnabled(true);
             controller->ssoUserNameTextField()->setText("dora");
             controller->ssoLogin()->setEnabled(true);
             controller->ssoLogin()->click();
         },
         [&] { controller->ssoLoginTimer()->tick(); }, "dora"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the requests of the previous round, so that index 0 below is this round's details
        // request.
        server.clearRequests();
        server.setReply(kList, Reply::ok("cy:Active ann:Active"));
        signInWith(QStringLiteral("ann@example.com"));
        ASSERT_TRUE(waitForCondition([&] { return controller->isDropDownShown(); }));

        c.start();
        // The chooser has to go at once: while it is shown it names the account, and the details
        // request would ask for "cy" instead of the browser's account.
        EXPECT_FALSE(controller->isDropDownShown());
        c.poll();
        ASSERT_TRUE(waitForCondition([&] { return !server.requestsFor(kDetails).isEmpty(); }));
        EXPECT_EQ(detailsUser(0), c.account);
        // Ends this sign-in as failed before the next round types the address again.
        controller->loginValidationFailedWithError(QStringLiteral("Invalid username or password"));
    }
}
