#include "EventLoopWait.h"
#include "ServiceTestFiles.h"
#include "SignInDelegateRecorder.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"

#include "account/LoginValidator.h"
#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityCrypto.h"
#include "platform/PropertyList.h"
#include "ui/OVSplitView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Reply = WebServiceStandIn::Reply;
// The request that carries the name and password. With an e-mail address it follows the user-list
// lookup, so a test can tell from its form fields which account the address was resolved to.
const QString kDetails = QStringLiteral("/cgi-bin/v1/user-details.cgi");

// The main controller as the sign-in sees it, recording the hand-over.
// What the sign-in put in the login box and asked of the device check, in
// the words of the key-state table: "configure:1" for the configuration
// view that only takes a private key.
QStringList shownSteps(RecordingSignInDelegate &main, LoginViewController &controller)
{
    // The box's content comes first, then one entry for each device check. The number after
    // "configure:" is the negated enabled state of the default-key choice, so a disabled choice
    // gives "configure:1" and an enabled one "configure:0". An empty list means that neither view
    // is shown and no check was asked for.
    QStringList steps;
    QWidget *shown = main.tabs.loginContainerContent();
    if (shown == controller.mNewConfigurationView())
        steps << QStringLiteral("configure:%1").arg(!controller.mNewConfigurationView()->defaultKeyChoice->isEnabled());
    else if (shown == controller.mNewEncryptionKeyView())
        steps << QStringLiteral("keyEntry");
    for (int check = 0; check < main.deviceChecks.size(); ++check)
        steps << QStringLiteral("devices");
    return steps;
}

// Gives the permission bits alone: the mask drops the file type, so a regular file with mode
// 0100600 yields 0600. A file that cannot be examined yields 0, which makes a comparison with 0600
// fail for a missing file too.
mode_t modeOf(const QString &path)
{
    // The braces zero the structure; its mode is read only when stat succeeds.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

// Each test gets its own server, delegate and controller, already joined together, with "ann" as
// the file manager's user. Tests move time by assigning `clock` and read `opened` for the pages
// the controller asked to open.
class SignInForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion here ends the set-up, and the test body is then skipped, so no test
        // runs against a server that did not start.
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        ServiceTestFiles::prepareTraceFolder();
        OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("ann"));
        // This state is reached through a static call and is not part of the controller, so a
        // value left by an earlier test would otherwise carry over into this one.
        HCUtility::setUserTypeWithDedupState(false);
        controller.setDelegate(&main);
        // Whether the sign-in was still marked automatic when it was handed over.
        main.atHandOver = [this] { automaticAtHandOver.append(controller.isAutoLogin()); };
        // The prefix makes encoded text recognisable: "pw1" becomes "enc:pw1", so a test can tell
        // a value that went through the utility's encoding from one that was merely scrambled.
        main.encode = [](const QString &secret) { return QStringLiteral("enc:") + secret; };
        // The lambda reads the fixture's member at each call instead of keeping a copy, so
        // assigning `clock` in a test changes the controller's time at once.
        controller.setClock([this] { return clock; });
        controller.setPageOpener([this](const QUrl &page) { opened << page; });
        controller.mNewLoginView();
    }

    // Fills the form as a user would, without starting the sign-in. The name field is enabled
    // first, whatever state an earlier attempt left it in.
    void type(const QString &user, const QString &password)
    {
        controller.mUserNameTextField()->setEnabled(true);
        controller.mUserNameTextField()->setText(user);
        controller.mSecureTextField()->setText(password);
    }

    // The application-interface trace's length, all written.
    static qsizetype traceSize()
    {
        HCBackupProgressLogger::progressLogger()->flushAll();
        return ServiceTestFiles::appInterfaceTrace().size();
    }
    // The sign-out and the floating window, as the trace tells of them since
    // it had `from` characters.
    static QStringList steps(qsizetype from)
    {
        HCBackupProgressLogger::progressLogger()->flushAll();
        QStringList seen;
        for (const QString &line : ServiceTestFiles::appInterfaceTrace().mid(from).split(QLatin1Char('\n'))) {
            if (line.contains(QLatin1String(" --  DisconnectAccount method called --")))
                seen << QStringLiteral("disconnect");
            else if (line.contains(QLatin1String("Login:displayFloatingWindow")))
                seen << QStringLiteral("floating");
        }
        return seen;
    }

    // The property list in which the controller keeps locked names, each with the time of its
    // lockout. The file is absent while no lockout has been written.
    QString lockoutFile() const
    {
        return TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("LoginTimeFilePath")));
    }

    // Builds the reply of an ordinary configured account with a default key. Entries of `extra`
    // are inserted last and replace those with the same key, so passing {"cnfgstat", "NOT SET"}
    // overrides "SET" and leaves the rest as it was.
    static QVariantMap storageReply(const QString &user, const QVariantMap &extra = {})
    {
        QVariantMap reply{{"acctype", "RIDUZA"}, {"accstat", "A"}, {"Username", user}, {"Password", "pw1"},
                          {"zarnsrvr", "s.example"}, {"zarnsrvrip", "10.1.1.1"}, {"zarnwebsrvr", "w.example"},
                          {"zarnwebsrvrip", "10.2.2.2"}, {"plan", "Basic"}, {"plan_type", "1"}, {"jspsrvr", "j.example"},
                          {"cnfgstat", "SET"}, {"enctype", "DEFAULT"}, {"quota", "100"}, {"quota_used", "5"}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            reply.insert(it.key(), it.value());
        return reply;
    }

    // Members are destroyed in reverse order of declaration, so the controller goes before the
    // delegate it points to, and the server and environment outlast both.
    TestEnvironment env;
    WebServiceStandIn server;
    RecordingSignInDelegate main;
    LoginViewController controller;
    // Gets one entry for each hand-over by the fixture's own controller, taken at that moment
    // because the flag has been cleared by the time a test can look at it.
    QList<bool> automaticAtHandOver;
    QDateTime clock = QDateTime(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
    QList<QUrl> opened;
};

} // namespace

TEST_F(SignInForm, EleventhFailureLocksTheNameUntilTenMinutesHavePassed)
{
    // The spaces matter: the failures below are counted for the name in the field, and the lockout
    // file must hold "ann", not the text as typed.
    type(QStringLiteral("  ann  "), QStringLiteral("pw"));
    controller.performLogin({}, true); // trims the name into the field
    // Ten failures are still ordinary ones, each reported to the delegate. The fifth passes an
    // empty message and must show the same default text as the others.
    for (int failure = 1; failure <= 10; ++failure) {
        controller.loginValidationFailedWithError(failure == 5 ? QString() : QStringLiteral("Invalid username or password"));
        EXPECT_EQ(controller.mErrorLabel()->text(), QStringLiteral("Invalid username or password")) << failure;
    }
    EXPECT_EQ(main.calls.count("loginFailed"), 10);
    // The eleventh failure locks the name: the text changes, the delegate is not told of another
    // failure, so its count stays at 10, and the mismatch counter starts again from 0. The file
    // records the moment of the lockout, not the time of release.
    controller.loginValidationFailedWithError(QStringLiteral("Invalid username or password"));
    EXPECT_EQ(controller.mErrorLabel()->text(), QStringLiteral("Too many sign in attempts. Please try later."));
    EXPECT_EQ(main.calls.count("loginFailed"), 10);
    EXPECT_EQ(controller.mPasswordMismatchCount(), 0u);
    EXPECT_EQ(platform::PropertyList::readDictionary(lockoutFile()).value("ann").toDateTime(), clock);

    // A good reply stands ready, so an attempt that got past the lockout would end in a success
    // and not in the lockout text.
    server.setReply(kDetails, Reply::ok("<r><l acctype=\"RIDUZA\" accstat=\"A\" zarnsrvr=\"s.example\" cnfgstat=\"SET\"/></r>"));
    // The lockout began at 12:00:00 and lasts 600 seconds. At 12:09:59 the name is still refused
    // and its release is one second away, at 12:10:00.
    clock = clock.addSecs(599);
    EXPECT_FALSE(controller.shouldAllowLoginForUser(QStringLiteral("ann")));
    EXPECT_EQ(controller.releaseTimeFor(QStringLiteral("ann")), clock.addSecs(1));
    type(QStringLiteral("ann"), QStringLiteral("pw"));
    controller.performLogin({}, true);
    EXPECT_EQ(controller.mErrorLabel()->text(), QStringLiteral("Too many sign in attempts. Please try later."));

    // Exactly 600 seconds after the lockout the name is allowed again, so the limit itself already
    // counts as released. Its entry is gone from the file and no release is pending.
    clock = clock.addSecs(1);
    EXPECT_TRUE(controller.shouldAllowLoginForUser(QStringLiteral("ann")));
    EXPECT_FALSE(controller.isReleaseScheduledFor(QStringLiteral("ann")));
    EXPECT_FALSE(platform::PropertyList::readDictionary(lockoutFile()).contains("ann"));
    EXPECT_TRUE(server.requests().isEmpty());
}

// The service takes a name in any letter case, so the lockout holds for all
// of them; and a lockout forgets the address the locked name came from, as
// any other failure does.
TEST_F(SignInForm, LockoutHoldsInEveryCaseAndTheNextAddressIsLookedUpAgain)
{
    const QString list = QStringLiteral("/cgi-bin/v1/user-list.cgi");
    const QString locked = QStringLiteral("Too many sign in attempts. Please try later.");
    server.setReply(list, Reply::ok("ann:Active"));
    server.setReply(kDetails, Reply::ok("<r><l message=\"FAILURE\" desc=\"passwords do not match\"/></r>"));
    // Stops one short of the limit, so the refused sign-in that follows is the failure that causes
    // the lockout.
    for (int failure = 1; failure < LoginViewController::kFailuresBeforeLockout; ++failure)
        controller.loginValidationFailedWithError(QStringLiteral("Invalid username or password"));
    // Signs in by address: the lookup resolves it to "ann", the details request is refused, and
    // the lockout is stored under the resolved name and not under the address.
    type(QStringLiteral("ann@example.com"), QStringLiteral("pw"));
    controller.mLoginButton()->click();
    ASSERT_TRUE(waitForCondition([&] { return controller.mErrorLabel()->text() == locked; }));
    EXPECT_EQ(server.requestsFor(kDetails).size(), 1);
    EXPECT_TRUE(platform::PropertyList::readDictionary(lockoutFile()).contains("ann"));

    // Dropping the recorded requests lets the counts below cover the second address alone.
    server.clearRequests();
    server.setReply(list, Reply::ok("bob:Active"));
    type(QStringLiteral("bob@example.com"), QStringLiteral("pw"));
    // A click on a disabled button does nothing in Qt, so the button is enabled again whatever the
    // previous attempt left behind.
    controller.mLoginButton()->setEnabled(true);
    controller.mLoginButton()->click();
    ASSERT_TRUE(waitForCondition([&] { return !server.requestsFor(kDetails).isEmpty(); }));
    // The new address needs a lookup of its own. If the controller still held the name found for
    // the first address, no list request would be sent and the details request would carry "ann".
    EXPECT_EQ(server.requestsFor(list).size(), 1);
    EXPECT_EQ(server.requestsFor(kDetails).first().formFields().value("username"), "bob");
    ASSERT_TRUE(waitForCondition([&] { return controller.mErrorLabel()->text() == "Invalid username or password"; }));

    for (const QString &spelling : {QStringLiteral("Ann"), QStringLiteral("ANN")}) {
        server.clearRequests();
        // Cleared so that the text checked below must come from this attempt and not from the one
        // before.
        controller.mErrorLabel()->clear();
        type(spelling, QStringLiteral("pw"));
        controller.mLoginButton()->setEnabled(true);
        controller.mLoginButton()->click();
        // Checked straight after the click, without waiting: the refusal is made inside the click
        // itself, before any reply could matter.
        EXPECT_EQ(controller.mErrorLabel()->text(), locked) << spelling.toStdString();
        EXPECT_TRUE(controller.isReleaseScheduledFor(spelling));
        // Refused before any request was queued: the form is not busy.
        EXPECT_TRUE(controller.mLoginButton()->isEnabled()) << spelling.toStdString();
    }
}

TEST_F(SignInForm, SuccessResetsTheFailureCount)
{
    type(QStringLiteral("ann"), QStringLiteral("pw"));
    // Ten failures are the most that can pass without a lockout. If the success did not reset the
    // count, the next failure would be the eleventh and would lock the name; instead it counts as
    // the first and no lockout file appears.
    for (int failure = 0; failure < 10; ++failure)
        controller.loginValidationFailedWithError(QStringLiteral("x"));
    controller.loginValidationSuccessful(storageReply(QStringLiteral("ann")));
    controller.loginValidationFailedWithError(QStringLiteral("x"));
    EXPECT_EQ(controller.mPasswordMismatchCount(), 1u);
    EXPECT_FALSE(QFileInfo::exists(lockoutFile()));
}

TEST_F(SignInForm, SuccessLetsTheBackupSetTableTakeDropsAgain)
{
    BackupViewController backupView;
    BackupViewController *backup = &backupView;
    // The shell passes the sign-in's request on to the backup view.
    QObject::connect(&controller, &LoginViewController::setSplitViewShouldDragRequested, backup,
                     &BackupViewController::setSplitViewShouldDrag);
    // Turns drops off first, so the final check can pass only if the successful sign-in turned
    // them on again through the connected signal.
    backup->setSplitViewShouldDrag(false);
    type(QStringLiteral("ann"), QStringLiteral("pw"));
    controller.loginValidationSuccessful(storageReply(QStringLiteral("ann")));
    ASSERT_NE(backup->splitView(), nullptr);
    EXPECT_TRUE(backup->splitView()->mShouldDrag());
}

TEST_F(SignInForm, LengthLimitsComeBeforeAnyRequest)
{
    // Each row exceeds one limit by a single character and keeps the other field short, so the
    // text shown tells which field was refused.
    struct Case {
        int user;
        int password;
        QString shown;
    } cases[] = {
        {256, 1, "Username field can contain upto 255 characters"},
        {1, 256, "Password field can contain upto 255 characters"},
    };
    for (const Case &c : cases) {
        type(QString(c.user, QLatin1Char('a')), QString(c.password, QLatin1Char('p')));
        controller.performLogin({}, true);
        EXPECT_EQ(controller.mErrorLabel()->text(), c.shown);
    }
    // A password of exactly 255 characters is still accepted: the request must reach the server.
    type(QStringLiteral("ann"), QString(255, QLatin1Char('p')));
    server.setReply(kDetails, Reply::ok("<r><l acctype=\"RIDUZA\" accstat=\"A\" zarnsrvr=\"s.example\" cnfgstat=\"SET\"/></r>"));
    controller.performLogin({}, true);
    EXPECT_TRUE(server.waitForRequests(1));
}

TEST_F(SignInForm, StorageSuccessBuildsBothDictionariesAndTheKeyFiles)
{
    OVSupportFileManager *files = OVSupportFileManager::ovFileManager();
    const QString scrambledKey = TextExtensions::encryptedString(QStringLiteral("my key"));
    // A private key already saved for "ann", scrambled and filed under the name. With it the
    // sign-in can finish without showing the key entry, unlike the "private key to type" row of
    // the key-state test, whose account has no saved key.
    ASSERT_TRUE(platform::PropertyList::write(files->pathForApplicationFile(110), QVariantMap{{"ann", scrambledKey}}));

    controller.loginValidationSuccessful(storageReply(
        QStringLiteral("ann"), {{"enctype", "PRIVATE"}, {"dedup", "off"}, {"addtl_account", ""}, {"EmailId", "a@x.com"}}));
    ASSERT_EQ(main.handedOver.size(), 1);
    const QVariantMap user = main.handedOver.first().first;
    const QVariantMap account = main.handedOver.first().second;
    EXPECT_EQ(user.value("Username"), "ann");
    // The same password is kept in two forms: scrambled as it is, and encoded by the utility and
    // then scrambled. The private key below follows the same pattern, "pvtkey" holding the plain
    // form and "encpvtkey" the encoded one.
    EXPECT_EQ(user.value("OrvanePassword"), TextExtensions::encryptedString("pw1"));
    EXPECT_EQ(user.value("EPassword"), TextExtensions::encryptedString("enc:pw1"));
    // Servers are stored under values, not fixed names: the user name leads to the storage server,
    // and the web server's address leads to its host name. A reader of this map has to look up the
    // user name first.
    EXPECT_EQ(user.value("ann"), "s.example");
    EXPECT_EQ(user.value("10.2.2.2"), "w.example");
    EXPECT_EQ(user.value("UserAtServer"), "ann@s.example::halcove");
    EXPECT_EQ(user.value("isEmailID"), "YES");
    EXPECT_EQ(user.value("pvtkey"), scrambledKey);
    EXPECT_EQ(user.value("encpvtkey"), TextExtensions::encryptedString("enc:my key"));
    EXPECT_EQ(user.value("EncType"), "PRIVATE");
    EXPECT_EQ(user.value("dedup"), "off");
    // The whole map is compared, so an added or missing entry fails as well. "addtl_account"
    // arrives empty, yet "SubAccount" is "true".
    EXPECT_EQ(account, (QVariantMap{{"dedup", "off"}, {"IsZarn", true}, {"AccountStatus", "A"}, {"EncType", "PRIVATE"},
                                    {"AccountPlan", "Basic"}, {"AccountPlanType", "1"}, {"SubAccount", "true"}}));
    EXPECT_FALSE(HCUtility::isDedupServer());

    const QString keyFile = files->pathForApplicationFile(111);
    // Both key files must be readable and writable by their owner alone. The second has the same
    // path with "ENCL" appended.
    EXPECT_EQ(modeOf(keyFile), 0600u);
    EXPECT_EQ(modeOf(keyFile + "ENCL"), 0600u);
    QFile key(keyFile);
    ASSERT_TRUE(key.open(QIODevice::ReadOnly));
    // The key is written in its scrambled form, exactly as it was saved, and not as clear text.
    EXPECT_EQ(QString::fromUtf8(key.readAll()), scrambledKey);
    const QString encTypes = TextFormat::standardizedPath(TextFormat::fill(HCLocalizedString("DefaultKeyPath"), {"ann"}));
    EXPECT_EQ(platform::PropertyList::readDictionary(encTypes).value("ann"), "PRIVATE");
    QFile jsp(files->pathForApplicationFile(58) + "/jspserver");
    ASSERT_TRUE(jsp.open(QIODevice::ReadOnly));
    // The comparison is on raw bytes, so a trailing line break after the host name would fail.
    EXPECT_EQ(jsp.readAll(), QByteArray("j.example"));

    // A second account in the same run starts from nothing.
    OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("bob"));
    controller.loginValidationSuccessful(storageReply(QStringLiteral("bob")));
    ASSERT_EQ(main.handedOver.size(), 2);
    // The same controller is used again, so entries that "bob" has no reason to have would show
    // that the first account's map was kept. Checking for the key "ann" covers the entries named
    // after the user.
    const QVariantMap second = main.handedOver.last().first;
    EXPECT_FALSE(second.contains("pvtkey"));
    EXPECT_FALSE(second.contains("dedup"));
    EXPECT_FALSE(second.contains("ann"));
    EXPECT_FALSE(main.handedOver.last().second.contains("dedup"));
}

TEST_F(SignInForm, KeyStateDecidesWhereTheSuccessGoes)
{
    // `calls` is what shownSteps() must report, `handedOver` counts finished sign-ins and
    // `userData` the calls that set the user data before the device check. Of these rows only the
    // default key leads straight to a hand-over.
    struct Case {
        const char *name;
        QVariantMap extra;
        QStringList calls;
        int handedOver;
        int userData;
    } cases[] = {
        {"not configured", {{"cnfgstat", "NOT SET"}}, {"configure:0"}, 0, 0},
        {"sub-account must use a key", {{"cnfgstat", "NOT SET"}, {"subacc_enckey_flag", "Y"}}, {"configure:1"}, 0, 0},
        {"private key to type", {{"enctype", "PRIVATE"}}, {"keyEntry"}, 0, 0},
        {"deduplicated", {{"dedup", "on"}}, {"devices"}, 0, 1},
        {"default key", {}, {}, 1, 0},
    };
    for (const Case &c : cases) {
        // One controller and one delegate serve all rows, so the box, the recorded lists and the
        // deduplication state are reset each time. A view left in the box would otherwise be
        // reported as this row's step.
        main.tabs.setLoginContainerContent(nullptr);
        main.deviceChecks.clear();
        main.handedOver.clear();
        main.calls.clear();
        HCUtility::setUserTypeWithDedupState(false);
        // The name "cy" has no saved private key, which is why the "PRIVATE" row must stop at the
        // key entry.
        controller.loginValidationSuccessful(storageReply(QStringLiteral("cy"), c.extra));
        EXPECT_EQ(shownSteps(main, controller), c.calls) << c.name;
        EXPECT_EQ(main.handedOver.size(), c.handedOver) << c.name;
        EXPECT_EQ(main.calls.count("userData"), c.userData) << c.name;
    }
    // The deduplicated row changes state that outlives this controller, so it is put back once
    // more after the loop.
    HCUtility::setUserTypeWithDedupState(false);
}

TEST_F(SignInForm, LegacySuccessChainsItsServers)
{
    // The older kind of account brings numbered servers and a mapped name and password in place of
    // the storage fields.
    controller.loginValidationSuccessful({{"acctype", "ORVANE"}, {"accstat", "A"}, {"Username", "old"},
                                          {"Password", "pw"}, {"mappedusername", "m"}, {"mappedpassword", "mp"},
                                          {"server1", "one"}, {"server2", "two"},
                                          {"server5", HCLocalizedString("SisterServiceWebDAVHost")}});
    ASSERT_EQ(main.handedOver.size(), 1);
    const QVariantMap user = main.handedOver.first().first;
    // The servers form a chain through the map: "old" leads to "one" and "one" leads to "two". The
    // last link is also stored as "serverName".
    EXPECT_EQ(user.value("old"), "one");
    EXPECT_EQ(user.value("one"), "two");
    EXPECT_EQ(user.value("serverName"), "two");
    // The WebDAV host given as "server5" comes out as the matching web host.
    EXPECT_EQ(user.value("quotaServername"), HCLocalizedString("SisterServiceWebHost"));
    // The mapped password "mp" is the one stored, not the "pw" that was typed.
    EXPECT_EQ(user.value("OrvanePassword"), TextExtensions::encryptedString("mp"));
    EXPECT_EQ(user.value("isZarn"), false);
    EXPECT_EQ(main.handedOver.first().second,
              (QVariantMap{{"IsZarn", false}, {"AccountStatus", "A"}, {"AccountPlan", ""}}));
}

TEST_F(SignInForm, EarlierAccountOfTheLastNameFileIsStoppedAndCleaned)
{
    // The file names "zed", while the controller is told of a different last user. That "zed" has
    // its scheduled jobs deleted shows that the name in the file is used.
    const QString last = TextFormat::standardizedPath(HCLocalizedString("LastAccountName"));
    QDir().mkpath(QFileInfo(last).absolutePath());
    QFile file(last);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("zed");
    file.close();
    controller.setMLastLoggedInUser(QStringLiteral("someone-else"));
    controller.loginValidationSuccessful(storageReply(QStringLiteral("ann")));
    EXPECT_TRUE(main.calls.contains(QStringLiteral("deleteJobs:zed")));
    // The file is removed once the earlier account is dealt with, so the next sign-in does not
    // find the same name again.
    EXPECT_FALSE(QFileInfo::exists(last));
}

TEST_F(SignInForm, FailureRowsShowTheirLinksWithNamesEscaped)
{
    // `contains` is a part of the label's text and `rich` tells whether the label must treat that
    // text as markup. The first row has a name full of markup characters: it must appear
    // percent-encoded in the link, "a<b>&c" as "a%3Cb%3E%26c".
    struct Case {
        const char *name;
        QString user;
        QString message;
        QString contains;
        bool rich;
    } cases[] = {
        {"cancelled", "a<b>&c", "Unable to connect to Orvane. Reason: Account has been canceled. ",
         "reactivationRequest?user=a%3Cb%3E%26c", true},
        {"cancelled, other spelling", "ann", "Reason: Account has been cancelled", "reactivationRequest?user=ann", true},
        {"expired", "ann", "Unable to connect to Orvane.\nReason: Account has expired.", "has expired.", true},
        {"old account", "ann", "oldAccountErrorMsg", "/downloads/DuzizodudIri.dmg", true},
        {"proxy", "ann", LoginValidator::genericFailureText(), "href=\"orvane:proxy-settings\">click here</a>", true},
        {"plain text with markup", "ann", "Reason: <b>x</b>", "Reason: <b>x</b>", false},
    };
    for (const Case &c : cases) {
        type(c.user, QStringLiteral("pw"));
        controller.loginValidationFailedWithError(c.message);
        QLabel *label = controller.mErrorLabel();
        EXPECT_TRUE(label->text().contains(c.contains)) << c.name << ": " << label->text().toStdString();
        EXPECT_EQ(label->textFormat(), c.rich ? Qt::RichText : Qt::PlainText) << c.name;
        if (c.rich) {
            // Rich text would render a raw tag from the name as formatting. The last row may hold
            // "<b>" because its label is plain text and shows the characters as they are.
            EXPECT_FALSE(label->text().contains(QStringLiteral("<b>"))) << c.name;
        }
    }
    // The last row is a plain message, so no link from an earlier row may remain in the label.
    EXPECT_FALSE(controller.mErrorLabel()->text().contains("reactivation"));

    type(QStringLiteral("ann"), QStringLiteral("pw"));
    controller.loginValidationFailedWithError("Unable to connect to Orvane.\nReason: Account has expired.");
    EXPECT_FALSE(controller.mErrorLabel()->text().contains("reactivation"));
    // Raises the label's signal directly, as a click on a link would. The page opener set by the
    // fixture records the address, so no browser is started, and the list must hold this one
    // entry.
    emit controller.mErrorLabel()->linkActivated(QStringLiteral("https://localhost/x"));
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://localhost/x")});
}

TEST_F(SignInForm, AutomaticSignInFollowsTheRememberedFile)
{
    // Both spellings of the keys are used in this test: "OrvaneUsername" with "OrvanePassword"
    // here, "Username" with "Password" further down. The password is stored scrambled, and the
    // request must carry it in clear as "pw".
    const QString remembered = OVSupportFileManager::ovFileManager()->pathForApplicationFile(52);
    const QString scrambled = TextExtensions::encryptedString(QStringLiteral("pw"));
    server.setReply(kDetails, Reply::ok("<r><l acctype=\"RIDUZA\" accstat=\"A\" Username=\"x\" zarnsrvr=\"s.example\" cnfgstat=\"SET\"/></r>"));

    // Remembered: signs in with the stored password.
    ASSERT_TRUE(platform::PropertyList::write(remembered, QVariantMap{{"RememberDetails", 1}, {"OrvaneUsername", "ann"},
                                                                       {"OrvanePassword", scrambled}}));
    controller.autoLogin();
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests().first().formFields().value("password"), QStringLiteral("pw"));
    ASSERT_TRUE(waitForCondition([&] { return main.handedOver.size() == 1; }));
    // The post-login sequence announces the sign-in as automatic by the flag.
    EXPECT_EQ(automaticAtHandOver, QList<bool>{true});
    // The flag is still set during the hand-over and cleared afterwards, which is why the fixture
    // samples it from inside the delegate.
    EXPECT_FALSE(controller.isAutoLogin());
    // From here to the end nothing may be sent. The single check after the last loop covers every
    // later attempt.
    server.clearRequests();

    // Not remembered: the marker says signed out, and nothing is sent.
    LoginViewController other;
    other.setDelegate(&main);
    ASSERT_TRUE(platform::PropertyList::write(remembered, QVariantMap{{"RememberDetails", 0}, {"Username", "bob"},
                                                                       {"Password", scrambled}}));
    other.autoLogin();
    QFile marker(TextFormat::standardizedPath(TextFormat::fill(HCLocalizedString("DisconnectFilePath"), {"bob"})));
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    EXPECT_EQ(marker.readAll(), QByteArray("1"));
    EXPECT_FALSE(other.isAutoLogin());

    // Empty details: the first-sign-in form.
    LoginViewController empty;
    // Remembering is on, but there is no name and no password to sign in with, so the controller
    // takes this for a first sign-in.
    ASSERT_TRUE(platform::PropertyList::write(remembered, QVariantMap{{"RememberDetails", 1}}));
    qsizetype traced = traceSize();
    empty.autoLogin();
    EXPECT_TRUE(empty.isFirstTimeLogin());
    EXPECT_EQ(steps(traced), QStringList{"floating"});

    // This computer was replaced or deleted: signed out with the notice the
    // marker's flag chooses ("NO" is text, not a true value).
    const QString replacedText = "You have been logged out as this computer has been replaced by another computer.";
    const QString deletedText =
        "You have been logged out as this computer has been deleted or replaced by another computer.";
    // A marker left empty by a write cut short still stops the sign-in.
    const QVariant cutShort;
    // Covers a real boolean, the texts "YES" and "NO", and an invalid value that stands for a
    // marker file without content. A true value or "YES" gives the replaced notice and the others
    // give the wider one.
    const QList<std::pair<QVariant, QString>> markers{{true, replacedText},
                                                      {"YES", replacedText},
                                                      {"NO", deletedText},
                                                      {false, deletedText},
                                                      {cutShort, deletedText}};
    for (const auto &[flag, notice] : markers) {
        SCOPED_TRACE(flag.isValid() ? flag.toString().toStdString() : "empty marker");
        // A new controller for each marker, so neither the notice nor the state of the previous
        // pass can satisfy the checks.
        LoginViewController replaced;
        ASSERT_TRUE(platform::PropertyList::write(remembered, QVariantMap{{"RememberDetails", 1}, {"Username", "cy"},
                                                                           {"Password", scrambled}}));
        const QString marker = TextFormat::fill(HCLocalizedString("MachineAdoptStatus"), {"cy"});
        if (flag.isValid()) {
            ASSERT_TRUE(platform::PropertyList::write(marker, QVariantMap{{"IsMachineAdopted", flag}}));
        } else {
            // All passes use the same path, so truncating is needed to remove the property list
            // written by the pass before. The result is a file that exists but holds nothing.
            QFile empty(marker);
            ASSERT_TRUE(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        traced = traceSize();
        replaced.autoLogin();
        // The sign-out first, then the notice in the form.
        EXPECT_EQ(steps(traced), QStringList{"disconnect"});
        EXPECT_EQ(replaced.mErrorLabel()->text(), notice);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SignInForm, EmailTypedIntoTheFormSignsInEndToEnd)
{
    server.setReply(QStringLiteral("/cgi-bin/v1/user-list.cgi"), Reply::ok("ann:Active"));
    server.setReply(kDetails, Reply::ok("<r><l acctype=\"RIDUZA\" accstat=\"Y\" cnfgstat=\"SET\" enctype=\"DEFAULT\" "
                                        "zarnsrvr=\"s.example\" plan=\"P\"/></r>"));
    // With the one-time code disabled for this account the sign-in goes on by itself; the request
    // must still be made once.
    server.setReply(QStringLiteral("/orvane/twofa/v1/sendOTP"), Reply::ok(R"({"enabled":false})"));
    type(QStringLiteral("ann@example.com"), QStringLiteral("p&w"));
    controller.mLoginButton()->click();
    ASSERT_TRUE(waitForCondition([&] { return main.handedOver.size() == 1; }));

    // The bodies are compared byte for byte. The lookup encodes the full stop as well as the at
    // sign, and in the password "&" becomes "%26", since a bare one would end the field and start
    // another.
    EXPECT_EQ(server.requestsFor("/cgi-bin/v1/user-list.cgi").first().body, QByteArray("email=ann%40example%2Ecom"));
    EXPECT_EQ(server.requestsFor(kDetails).first().body, QByteArray("username=ann&password=p%26w"));
    EXPECT_EQ(server.requestsFor("/orvane/twofa/v1/sendOTP").size(), 1);
    const QVariantMap user = main.handedOver.first().first;
    EXPECT_EQ(user.value("Username"), "ann");
    // An address was typed, yet the flag is "NO": this reply has no "EmailId", while the storage
    // test's reply has one and gets "YES".
    EXPECT_EQ(user.value("isEmailID"), "NO");
    EXPECT_EQ(main.handedOver.first().second.value("AccountPlan"), "P");
    EXPECT_EQ(modeOf(OVSupportFileManager::ovFileManager()->pathForApplicationFile(35)), 0600u);
    EXPECT_TRUE(controller.mErrorLabel()->text().isEmpty());
}

// An address the lookup finds no account for falls back on the saved reply
// of the account that signed in last here, not on a folder named after the
// address.
TEST_F(SignInForm, EmailLookupFallsBackOnTheLastAccountsSavedReply)
{
    OVSupportFileManager *files = OVSupportFileManager::ovFileManager();
    ASSERT_TRUE(platform::PropertyList::write(files->pathForApplicationFile(52),
                                              QVariantMap{{"OrvaneUsername", "ann"}, {"Username", "ann"}}));
    // The checksums that vouch for the saved account, in its own folders.
    files->setOrvaneUserName(QStringLiteral("ann"));
    // Two base paths with three suffixes make six files, all with the same content. They are set
    // up before the loop because the saved reply is rewritten on each pass and they are not.
    for (const QString &base : {files->pathForApplicationFile(ApplicationFile::EncKeyPath) + QStringLiteral("ENCL"),
                                files->pathForApplicationFile(ApplicationFile::RootUserFolder) + QStringLiteral("/ann")}) {
        QDir().mkpath(QFileInfo(base).absolutePath());
        for (const QString &suffix : {QStringLiteral(".chk"), QStringLiteral("temp.chk"), QStringLiteral("TEMP.chk")}) {
            QFile file(base + suffix);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("42");
        }
    }
    const QString saved = TextFormat::fill(HCLocalizedString(QStringLiteral("UserInfoPath")), {"ann"});
    // The lookup answers with an empty line, so it yields no account. The details request fails
    // with status 500, so even the row that gets that far ends in an error text the test can wait
    // for.
    server.setReply(QStringLiteral("/cgi-bin/v1/user-list.cgi"), Reply::ok("\n"));
    server.setReply(kDetails, Reply::withStatus(500));

    // An expired account or one under maintenance is refused from the saved reply alone, without a
    // details request. Status "Y" lets the sign-in go on, and the details request must then name
    // "ann" and not the address.
    struct Case {
        QString status;
        QString shown;
        bool detailsOfAnn;
    } cases[] = {
        {"E", "Reason: Account has expired.", false},
        {"M", "Reason: Your account is under maintenance.", false},
        {"Y", QString(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        server.clearRequests();
        // The wait below ends as soon as the label has text, so an old message would end it before
        // this attempt had finished.
        controller.mErrorLabel()->clear();
        ASSERT_TRUE(platform::PropertyList::write(saved, QVariantMap{{"Username", "ann"}, {"accstat", c.status}}));
        type(QStringLiteral("ann@example.com"), QStringLiteral("pw"));
        controller.mLoginButton()->setEnabled(true);
        controller.mLoginButton()->click();
        ASSERT_TRUE(waitForCondition([&] { return !controller.mErrorLabel()->text().isEmpty(); }));
        // Every text contains the empty string, so for the "Y" row this line checks nothing. What
        // counts there is the name in the details request.
        EXPECT_TRUE(controller.mErrorLabel()->text().contains(c.shown)) << controller.mErrorLabel()->text().toStdString();
        const QList<WebServiceStandIn::Request> asked = server.requestsFor(kDetails);
        EXPECT_EQ(asked.isEmpty() ? QString() : asked.first().formFields().value("username"),
                  c.detailsOfAnn ? QStringLiteral("ann") : QString());
    }
}

// "dedup_enabled" is a flag of the reply: "no" or a host name is not true.
TEST_F(SignInForm, DeduplicationFlagFollowsTheOneRuleForReplyBooleans)
{
    // The values arrive as text or as a real boolean. "1", "Y" and "true" count as set; "0", "no",
    // "N", "false", an empty text and any other word such as a host name do not.
    const std::pair<QVariant, bool> cases[] = {
        {"1", true}, {"Y", true}, {"true", true}, {true, true},
        {"0", false}, {"no", false}, {"N", false}, {"false", false}, {"", false}, {"dedup.example.com", false},
    };
    for (const auto &[value, enabled] : cases) {
        main.handedOver.clear();
        // With "dedup" off the reply leads to a hand-over at once, where "on" would lead to the
        // device check, so the map can be read directly after the call.
        controller.loginValidationSuccessful(storageReply(QStringLiteral("ann"), {{"dedup", "off"}, {"dedup_enabled", value}}));
        ASSERT_EQ(main.handedOver.size(), 1) << value.toString().toStdString();
        const QVariantMap user = main.handedOver.first().first;
        // A flag that is not set leaves the key out altogether, so a reader can test for its
        // presence and need not interpret a stored "no".
        EXPECT_EQ(user.contains("dedup_enabled"), enabled) << value.toString().toStdString();
    }
}
