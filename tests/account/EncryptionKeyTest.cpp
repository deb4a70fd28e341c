/*
 * Checks how an encryption key is chosen or typed after sign-in and where the sign-in goes next.
 * The rule tests call the checks directly; the others feed a sign-in reply to the login controller
 * and then work the view it opens. A reply marked "NOT SET" leads to the configuration view, which
 * posts to a local web server, while a "PRIVATE" one leads to the key entry view. The outcome is
 * read from the recording main object: a plain account is handed over, a deduplicated one asks for
 * a device check instead.
 */
#include "SignInSurfaceSupport.h"
#include "TestAccount.h"
#include "WebServiceStandIn.h"
#include "ZarnStandIn.h"

#include "account/EncryptionKeyRules.h"
#include "account/OVDeviceController.h"
#include "account/SignInControls.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "platform/PropertyList.h"
#include "restore/RemoteViewController.h"

#include <QFile>

// The encryption key after a sign-in: the rules of both views, the
// configuration against the service and the typed key's hand-over.

namespace {

using Reply = WebServiceStandIn::Reply;
const QString kConfigure = QStringLiteral("/sc/zarn/configureAccount");

// Adds a local web service to the sign-in fixture, so that configuration requests can be answered
// and inspected.
class EncryptionKey : public SignInSurfaceTest {
protected:
    void SetUp() override
    {
        // The server has to run before its address can be written into the service keys, and both
        // come before the base set-up so that it already finds them. If the start fails, the
        // function returns here and googletest skips the test body.
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        SignInSurfaceTest::SetUp();
    }

    QVariantMap reply(const QVariantMap &extra) const
    {
        QVariantMap r{{"acctype", "RIDUZA"}, {"accstat", "A"}, {"Username", "ann"}, {"Password", "pw1"},
                      {"zarnsrvr", "s.example"}, {"zarnsrvrip", "10.1.1.1"}, {"zarnwebsrvr", server.hostAndPort()},
                      {"zarnwebsrvrip", server.hostAndPort()}, {"plan", "Basic"}, {"plan_type", "1"},
                      {"jspsrvr", "j.example"}, {"cnfgstat", "SET"}, {"enctype", "DEFAULT"}};
        // Inserting replaces a key that is already there: passing "NOT SET" for cnfgstat overrides
        // "SET" and leaves enctype at "DEFAULT", while dedup is simply added.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            r.insert(it.key(), it.value());
        return r;
    }

    WebServiceStandIn server;
};

} // namespace

// Some keys break two rules at once to pin the order: "abc" against "abd" is too short and also
// different, and the difference is what gets reported. An empty confirmation has its own message,
// ahead of the mismatch.
TEST(EncryptionKeyRules, NewKeyChecksEmptinessAndMatchBeforeLength)
{
    const QString tooShort = QStringLiteral("Encryption key must contain 6 or more characters");
    // An empty error means the key is accepted. The lengths sit on both sides of each limit: 5 is
    // refused and 6 passes, 250 passes and 251 is refused. Tabs count as spaces, while punctuation
    // is allowed.
    struct Case {
        QString key;
        QString confirmation;
        QString error;
    } cases[] = {
        {"", "", "Enter private encryption key"},
        {"abcdef", "", "Confirm the Encryption Key"},
        {"abc", "abd", "Encryption key and Confirm encryption key must be the same"},
        {"abcde", "abcde", tooShort},
        {"abcdef", "abcdef", ""},
        {QString(250, 'k'), QString(250, 'k'), ""},
        {QString(251, 'k'), QString(251, 'k'), "Encryption key can contain upto 250 characters"},
        {"abc\tdef", "abc\tdef", "Spaces are not allowed for private encryption key"},
        {"abc def", "abc def", "Spaces are not allowed for private encryption key"},
        {"a!#%&+;b", "a!#%&+;b", ""},
    };
    // A failure prints the key's length, which tells the long cases apart without printing 250
    // characters.
    for (const Case &c : cases)
        EXPECT_EQ(EncryptionKeyRules::newKeyError(c.key, c.confirmation), c.error) << c.key.size();
}

// The limits here are wider than for a new key, 4 to 255 instead of 6 to 250, so the two rules
// cannot share their bounds. "abcd" is accepted here though a new key of that length would be
// refused.
TEST(EncryptionKeyRules, TypedKeyLengthsAndBlanks)
{
    struct Case {
        QString key;
        QString error;
    } cases[] = {
        {"abc", "Encryption key must contain 4 or more characters"},
        {"abcd", ""},
        {QString(255, 'k'), ""},
        {QString(256, 'k'), "Encryption key can contain upto 255 characters"},
        {"ab\tcd", "Encryption key should not contain any spaces"},
        {"a&b+c", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EncryptionKeyRules::enteredKeyError(c.key), c.error) << c.key.size();
}

TEST_F(EncryptionKey, DefaultKeyIsConfiguredAndTheSignInHandedOver)
{
    server.setReply(kConfigure, Reply::ok("OK: YOUR ACCOUNT IS CONFIGURED SUCCESSFULLY"));
    // "NOT SET" holds the sign-in back: the configuration view fills the login box and nothing is
    // handed over yet.
    controller->loginValidationSuccessful(reply({{"cnfgstat", "NOT SET"}}));
    ConfigurationKeyView *view = controller->mNewConfigurationView();
    ASSERT_EQ(loginBoxContent(), view);
    EXPECT_TRUE(main.handedOver.isEmpty());
    EXPECT_EQ(view->selectedKeyTag(), ConfigurationKeyView::kDefaultKey);
    EXPECT_FALSE(view->privateKey->isEnabled());

    view->continueButton->click();
    // Checked straight after the click, before the wait lets the answer in. The button stays off
    // meanwhile, so a second click cannot send a second request.
    EXPECT_FALSE(view->continueButton->isEnabled());
    EXPECT_EQ(SignInControls::alphaValue(view->cancelButton), 0.5);
    ASSERT_TRUE(waitForCondition([&] { return !main.handedOver.isEmpty(); }));
    ASSERT_EQ(server.requestsFor(kConfigure).size(), 1);
    // The service gets the kind in lower case, while the dictionaries handed over carry it in
    // upper case.
    EXPECT_EQ(server.requestsFor(kConfigure).first().formFields().value("enctype"), "default");
    EXPECT_FALSE(server.requestsFor(kConfigure).first().formFields().contains("pvtkey"));
    EXPECT_EQ(main.handedOver.first().second.value("EncType"), "DEFAULT");
    // No key was typed, yet the entry is not left out: it holds the word "pvtkey" itself,
    // encrypted like a typed key would be.
    EXPECT_EQ(main.handedOver.first().first.value("pvtkey"), TextExtensions::encryptedString("pvtkey"));
    // The view is usable again after success too, not just after a refusal.
    EXPECT_TRUE(view->continueButton->isEnabled());
    EXPECT_EQ(SignInControls::alphaValue(view->cancelButton), 1.0);
}

TEST_F(EncryptionKey, PrivateKeyIsCheckedThenSentAndARefusalRearmsTheView)
{
    // This refusal is built with the same ok reply as a success, so the controller has to judge by
    // the text of the body.
    server.setReply(kConfigure, Reply::ok("YOUR ACCOUNT IS ALREADY CONFIGURED"));
    controller->loginValidationSuccessful(reply({{"cnfgstat", "NOT SET"}}));
    ConfigurationKeyView *view = controller->mNewConfigurationView();
    view->privateKeyChoice->click();
    EXPECT_TRUE(view->privateKey->isEnabled());
    view->privateKey->setText("abc");
    view->confirmationPrivateKey->setText("abd");
    view->continueButton->click();
    EXPECT_EQ(view->errorText->text(), "Encryption key and Confirm encryption key must be the same");
    // A mismatch is caught locally, before anything goes to the service.
    EXPECT_TRUE(server.requests().isEmpty());

    // The ampersand and plus are there to test form encoding. Sent raw, pvtkey would arrive as
    // "my", followed by a second field named "key 1".
    view->privateKey->setText("my&key+1");
    view->confirmationPrivateKey->setText("my&key+1");
    view->continueButton->click();
    // Relies on the click having cleared the mismatch message. Were it still shown, the wait would
    // end at once on the old text.
    ASSERT_TRUE(waitForCondition([&] { return !view->errorText->text().isEmpty(); }));
    EXPECT_EQ(view->errorText->text(), "Your account is already configured.");
    // The thin client has a view of its own, and errors must show in both.
    EXPECT_EQ(controller->thinClientConfigurationView()->errorText->text(), "Your account is already configured.");
    const QMap<QString, QString> fields = server.requestsFor(kConfigure).first().formFields();
    EXPECT_EQ(fields.value("enctype"), "private");
    EXPECT_EQ(fields.value("pvtkey"), "my&key+1");
    // After a refusal the buttons and the key field must work again, or the user could not retry.
    EXPECT_TRUE(view->continueButton->isEnabled());
    EXPECT_TRUE(view->privateKey->isEnabled());
    EXPECT_TRUE(view->cancelButton->isEnabled());
    EXPECT_TRUE(main.handedOver.isEmpty());

    // Choosing the default key again empties and locks the key fields.
    view->defaultKeyChoice->click();
    EXPECT_TRUE(view->privateKey->text().isEmpty());
    EXPECT_FALSE(view->confirmationPrivateKey->isEnabled());
}

// The reply that asked for the configuration still says "DEFAULT": the key
// chosen is what the account holds from then on, in both dictionaries and in
// the record of the account's key kind.
TEST_F(EncryptionKey, ConfiguredKeyKindIsHandedOverAndRecorded)
{
    // The private case is the telling one, since its kind differs from the "DEFAULT" in the reply.
    // The default case shows that the kind is not simply fixed to private.
    struct Case {
        bool privateKey;
        QString kind;
    } cases[] = {{true, "PRIVATE"}, {false, "DEFAULT"}};
    server.setReply(kConfigure, Reply::ok("OK: YOUR ACCOUNT IS CONFIGURED SUCCESSFULLY"));
    // The path is filled in with the user name, so it must match the Username in the reply.
    const QString kinds =
        TextFormat::standardizedPath(TextFormat::fill(HCLocalizedString(QStringLiteral("DefaultKeyPath")), {"ann"}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        // Both leftovers of the previous pass have to go. An old hand-over would end the wait
        // below at once, and an old record could pass for a new one.
        main.handedOver.clear();
        QFile::remove(kinds);
        controller->loginValidationSuccessful(reply({{"cnfgstat", "NOT SET"}}));
        ConfigurationKeyView *view = controller->mNewConfigurationView();
        if (c.privateKey) {
            view->privateKeyChoice->click();
            view->privateKey->setText("my&key+1");
            view->confirmationPrivateKey->setText("my&key+1");
        }
        view->continueButton->click();
        ASSERT_TRUE(waitForCondition([&] { return !main.handedOver.isEmpty(); }));
        // The server keeps the requests of both passes, so the newest one is the one to look at.
        EXPECT_EQ(server.requestsFor(kConfigure).last().formFields().value("enctype"), c.kind.toLower());
        EXPECT_EQ(main.handedOver.first().first.value("EncType"), c.kind);
        EXPECT_EQ(main.handedOver.first().second.value("EncType"), c.kind);
        // The record is a dictionary with the user name as key and the kind as value.
        EXPECT_EQ(platform::PropertyList::readDictionary(kinds).value("ann"), c.kind);
    }
}

TEST_F(EncryptionKey, SubAccountThatMustUseAPrivateKeyCannotPickTheDefault)
{
    // The "Y" flag is what takes the default choice away and preselects the private key.
    controller->loginValidationSuccessful(reply({{"cnfgstat", "NOT SET"}, {"subacc_enckey_flag", "Y"}}));
    ConfigurationKeyView *view = controller->mNewConfigurationView();
    EXPECT_FALSE(view->defaultKeyChoice->isEnabled());
    EXPECT_EQ(view->selectedKeyTag(), ConfigurationKeyView::kPrivateKey);
    // Calls the controller directly, past the disabled button: the restriction has to hold there
    // as well, not just in the view.
    controller->setAccountType(ConfigurationKeyView::kDefaultKey);
    EXPECT_EQ(view->selectedKeyTag(), ConfigurationKeyView::kPrivateKey);
    // With the private key preselected and nothing typed, the click ends in the local check and no
    // request is sent.
    view->continueButton->click();
    EXPECT_EQ(view->errorText->text(), "Enter private encryption key");
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(EncryptionKey, TypedKeyIsCheckedThenStoredAndTheSignInHandedOver)
{
    // cnfgstat stays "SET", so the account is asked for its existing key instead of being
    // configured.
    controller->loginValidationSuccessful(reply({{"enctype", "PRIVATE"}}));
    KeyEntryView *view = controller->mNewEncryptionKeyView();
    ASSERT_EQ(loginBoxContent(), view);
    EXPECT_TRUE(main.handedOver.isEmpty());

    // Three characters, one below the limit for a typed key; the four typed further down are just
    // enough.
    view->privateKeyAcceptanceText->setText("abc");
    view->continueButton->click();
    EXPECT_EQ(view->errorText->text(), "Encryption key must contain 4 or more characters");
    EXPECT_EQ(controller->thinClientEncryptionKeyView()->errorText->text(), view->errorText->text());
    EXPECT_TRUE(view->continueButton->isEnabled());
    EXPECT_TRUE(main.handedOver.isEmpty());

    view->privateKeyAcceptanceText->setText("abcd");
    view->continueButton->click();
    // No wait is needed, unlike after a configuration: the hand-over happens within the click.
    ASSERT_EQ(main.handedOver.size(), 1);
    EXPECT_EQ(main.handedOver.first().first.value("pvtkey"), TextExtensions::encryptedString("abcd"));
    EXPECT_EQ(main.handedOver.first().second.value("EncType"), "PRIVATE");
    // An accepted key locks the field and dims Cancel while the sign-in goes on.
    EXPECT_FALSE(view->privateKeyAcceptanceText->isEnabled());
    EXPECT_EQ(SignInControls::alphaValue(view->cancelButton), 0.5);

    // Once signed in, a key typed again after a refused one only renews the key.
    main.calls.clear();
    main.setIsLoginCompleted(true);
    // Sets the view up again for another key, since the accepted one left it locked.
    controller->setEncryptionAcceptanceView();
    view->privateKeyAcceptanceText->setText("wxyz");
    view->continueButton->click();
    // The whole list is compared, so a further call of any kind would fail the test as well.
    EXPECT_EQ(main.calls, (QStringList{"authList:ann", "reload"}));
}

TEST_F(EncryptionKey, DeduplicatedAccountGoesThroughTheDeviceCheck)
{
    // Without the flag the device check is asked for as part of signing in, "devices:1"; after a
    // key that failed in the utility it is asked for with 0.
    struct Case {
        bool failedInUtility;
        QString devices;
    } cases[] = {{false, "devices:1"}, {true, "devices:0"}};
    for (const Case &c : cases) {
        main.deviceChecks.clear();
        controller->loginValidationSuccessful(reply({{"enctype", "PRIVATE"}, {"dedup", "on"}}));
        // Cleared a second time so that the list holds only what the key validation asks for, not
        // what handling the reply may have added.
        main.deviceChecks.clear();
        controller->setEncryptionFailedFromCLU(c.failedInUtility);
        controller->mNewEncryptionKeyView()->privateKeyAcceptanceText->setText("abcd");
        controller->privatekeyAcceptanceValidation();
        EXPECT_EQ(main.deviceChecks, QStringList{c.devices});
        // The flag is used up by one validation. Left set, it would make the next key count as one
        // typed after a failure.
        EXPECT_FALSE(controller->encryptionFailedFromCLU());
    }
    // In neither case does the typed key finish the sign-in directly.
    EXPECT_TRUE(main.handedOver.isEmpty());
}

TEST_F(EncryptionKey, CancelGoesBackToTheFormAndKeepsTheSingleSignOnName)
{
    User::sharedUser()->setUserName(QStringLiteral("ann"));
    // The single sign-on name survives when it is "ann", whichever form was used. The plain name
    // survives only for a single sign-on user whose name matches, so "bob" empties both fields.
    struct Case {
        bool sso;
        QString ssoName;
        QString keptSSOName;
        QString keptName;
    } cases[] = {
        {true, "ann", "ann", "ann"},
        {true, "bob", "", ""},
        {false, "ann", "ann", ""},
    };
    for (const Case &c : cases) {
        controller->loginValidationSuccessful(reply({{"enctype", "PRIVATE"}}));
        controller->setIsSSOUser(c.sso);
        controller->mUserNameTextField()->setText("ann");
        controller->mSecureTextField()->setText("pw");
        controller->ssoUserNameTextField()->setText(c.ssoName);
        controller->closeEncryptionView();
        EXPECT_EQ(controller->ssoUserNameTextField()->text(), c.keptSSOName) << c.ssoName.toStdString();
        EXPECT_EQ(controller->mUserNameTextField()->text(), c.keptName) << c.ssoName.toStdString();
        // Cancel returns to the form the user came from, which the single sign-on flag decides.
        EXPECT_EQ(loginBoxContent(), c.sso ? controller->mNewSSOLoginView() : controller->mNewLoginView());
    }
    EXPECT_TRUE(main.handedOver.isEmpty());
}

TEST_F(EncryptionKey, ConfiguredDeduplicatedAccountListsItsDevices)
{
    ZarnStandIn zarn(env);
    setUpTestAccount(TestAccount::Dedup);
    // The listing may fail here: the test is about the utility being started with the right
    // arguments, not about its output.
    zarn.script({ZarnStandIn::Run::failing("segmentation fault\n")});
    // The shell hands the sign-in's device check to the restore view.
    auto remoteView = std::make_unique<RemoteViewController>();
    RemoteViewController *remote = remoteView.get();
    // The hook keeps a bare pointer, so it may be called only while remoteView exists, that is
    // until the test body ends.
    main.deviceCheck = [remote](bool isLoginTime) { remote->checkForDevicesAndSHowAdoptWindowIsLoginTime(isLoginTime); };
    server.setReply(kConfigure, Reply::ok("OK: YOUR ACCOUNT IS CONFIGURED SUCCESSFULLY"));
    LoginViewController signIn;
    // This controller is not the fixture's, so its delegate must be set here for its calls to
    // reach main.
    signIn.setDelegate(&main);
    signIn.view();
    signIn.loginValidationSuccessful(reply({{"cnfgstat", "NOT SET"}, {"dedup", "on"}}));
    signIn.mNewConfigurationView()->continueButton->click();
    ASSERT_TRUE(waitForCondition([&] { return !zarn.received().isEmpty(); }));
    // The first run must already be the device listing, which shows that the check passed from the
    // login controller through main to the restore view.
    EXPECT_TRUE(zarn.received().first().effectiveArguments().contains(QStringLiteral("--list-device")));
    EXPECT_TRUE(main.calls.contains(QStringLiteral("userData")));
    EXPECT_TRUE(main.handedOver.isEmpty()) << "the device step finishes the sign-in, not the configuration";
    ASSERT_TRUE(waitForCondition([&] { return !remote->deviceController()->isCheckRunning(); }));
}
