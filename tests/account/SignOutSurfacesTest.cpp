#include "DaemonStandIn.h"
#include "SignInSurfaceSupport.h"

#include "backup/BackupViewController.h"
#include "backup/DedupBackupContainerViewController.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/DistributedNotificationCenter.h"
#include "ui/OVSplitView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <map>

#include <sys/stat.h>

// The sign-out from the account panel, the profile block and the sign-out
// of a cancelled account, against the daemon stand-in and the session bus.

namespace {

// A file that is missing or can't be opened gives the same empty array as an empty one, so
// comparing the result with "1" fails in all three cases.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SignOutSurfaces : public SignInSurfaceMainTest {
protected:
    void SetUp() override
    {
        // The helpers below use the same name as the key of the jobs file and in the path
        // templates, so a change here has to be made there too.
        User::sharedUser()->setUserName(QStringLiteral("ann"));
        main.shell.setDelayScale(0);
        main.shell.setReconnectBackoff(20, 80);
        ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
        main.shell.connectToDaemon();
        // Some tests assert that the daemon received nothing. That proves something only when a
        // client is really connected, so setup stops here if none appears.
        ASSERT_TRUE(daemon.waitForClient());
        SignInSurfaceMainTest::SetUp();
        // The main controller puts the sign-in view back itself.
        main.shell.setMLoginViewController(controller.get());
        // What the sign-outs ask of the views around them (the restore view
        // among them), as the shell hears it.
        QObject::connect(controller.get(), &LoginViewController::resetViewsForSignedOutRequested, &receiver,
                         [this](bool leaveSnapshot, bool) {
                             // Entries pile up for the whole test, since nothing clears this list.
                             // A check after a loop therefore speaks for all its cases together,
                             // not for each one.
                             viewResets << (leaveSnapshot ? QStringLiteral("leaveSnapshot") : QStringLiteral("reset"));
                         });
        QObject::connect(platform::DistributedNotificationCenter::defaultCenter(),
                         &platform::DistributedNotificationCenter::notificationPostedWithObject, &receiver,
                         [this](const QString &name, const QString &object, const QVariantMap &) {
                             // A notification without an object is stored as its name and a bare
                             // bar, for example "DisablePreferencesNotification|". The tests look
                             // for that whole entry, so one posted with an object would not match.
                             notices << name + QLatin1Char('|') + object;
                         });
        QObject::connect(platform::DistributedNotificationCenter::defaultCenter(),
                         &platform::DistributedNotificationCenter::notificationPosted, &receiver,
                         [](const QString &, const QVariantMap &) {});
    }
    // The shared user outlives the fixture, so its name is cleared last to keep "ann" from leaking
    // into the next test.
    void TearDown() override
    {
        SignInSurfaceMainTest::TearDown();
        User::sharedUser()->setUserName(QString());
    }

    // The password is stored encrypted, while the tests expect plain "s3cret" in the form, so a
    // filled password field also shows that the controller decrypted it.
    void writeRemembered(const QVariantMap &extra)
    {
        QVariantMap remembered{{"OrvaneUsername", "ann"}, {"Username", "ann"},
                               {"OrvanePassword", TextExtensions::encryptedString("s3cret")}};
        // Inserting replaces an existing key, so a caller can override the defaults as well as add
        // entries such as RememberDetails.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            remembered.insert(it.key(), it.value());
        writeFile(52, remembered);
    }

    // Replaces the whole file with one list under "ann", so jobs of an earlier case don't linger.
    // A failed assertion here leaves only this helper; the calling test runs on.
    void writeJobs(const QVariantList &jobs)
    {
        const QString path = env.keys().value(QStringLiteral("CurrentJobs")).toString();
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(platform::PropertyList::write(path, QVariantMap{{"ann", jobs}}));
    }

    // The start type is 0 for an interactive job, 1 for a scheduled and 2 for a continuous one, as
    // the first test's table labels them.
    static QVariantMap job(const QString &profile, int startType)
    {
        return {{"profileName", profile}, {"operationType", 0}, {"operationStartType", startType}};
    }

    // Everything the daemon received before a marker sent now.
    QStringList daemonTypes()
    {
        // Callers in loops expect exactly one Logout per case, so they depend on a read not
        // returning the messages of the read before.
        bool arrived = false;
        QStringList types;
        // The marker goes out through the shell, the same sender as the messages under test, so
        // whatever the shell sent earlier is in the list once it arrives.
        for (const QVariantMap &message :
             daemon.settledMessages([this](const QVariantMap &marker) { main.shell.sendDataTag(marker, 0); },
                                    &arrived)) {
            // Pings are left out because they aren't a result of the action under test and would
            // upset the exact list comparisons.
            if (message.value("type") != QLatin1String("PingMessage"))
                types << message.value("type").toString();
        }
        // Without the marker the list may be cut short, and an empty one would wrongly read as
        // "nothing sent", so this has to fail the test.
        EXPECT_TRUE(arrived);
        return types;
    }

    // A notification posted now arrives after every one this test posted
    // before it. Other tests share the session bus: theirs may be mixed in.
    QStringList noticesSoFar()
    {
        // The process id keeps this marker apart from one posted by another test process on the
        // same bus.
        const QString marker = QStringLiteral("Marker-%1").arg(QCoreApplication::applicationPid());
        platform::DistributedNotificationCenter::post(marker);
        // The marker is posted without an object, so it shows up in the list with the trailing
        // bar.
        EXPECT_TRUE(waitForCondition([&] { return notices.contains(marker + QLatin1Char('|')); }));
        QStringList seen = notices;
        seen.removeAll(marker + QLatin1Char('|'));
        // Clearing makes the next call start afresh, so a notice from one case can't satisfy the
        // next. Callers should test with contains rather than equality, as foreign notices may be
        // in the result.
        notices.clear();
        return seen;
    }

    // Callers delete this file before acting, so that finding "1" in it, or not finding it at all,
    // is the result of the current case.
    QString disconnectFile() const
    {
        return TextFormat::standardizedPath(TextFormat::fill(HCLocalizedString(QStringLiteral("DisconnectFilePath")), {"ann"}));
    }

    // These values differ from the remembered "ann" and "s3cret", which lets a test tell a form
    // the controller filled from one it left alone.
    void typeInForm()
    {
        controller->mUserNameTextField()->setText(QStringLiteral("typed"));
        controller->mSecureTextField()->setText(QStringLiteral("typedpw"));
    }

    DaemonStandIn daemon;
    // One entry per request to put the views back to their signed-out state:
    // "leaveSnapshot" when the restore view is to leave a snapshot too.
    QStringList viewResets;
    // Context object of the connections above. The notification center is shared and outlives the
    // test; destroying this object cuts the connections, so no lambda runs with a dangling fixture
    // pointer.
    QObject receiver;
    QStringList notices;
};

} // namespace

// A question needs a job of start type 0, under the console user's profile, on a computer not
// marked as adopted. Each later row changes one of these and must sign out at once; in the asking
// row, "No" must leave the daemon, the disconnect file and the session untouched.
TEST_F(SignOutSurfaces, OnlyThisUsersInteractiveJobAsksFirstAndNoChangesNothing)
{
    const QString me = HCUtility::currentConsoleUserName();
    const QString adopted = TextFormat::fill(HCLocalizedString(QStringLiteral("MachineAdoptStatus")), {"ann"});
    struct Case {
        const char *name;
        QVariantList jobs;
        bool adoptedComputer;
        bool asks;
    } cases[] = {
        {"interactive", {job(me, 0)}, false, true},
        {"scheduled", {job(me, 1)}, false, false},
        {"continuous", {job(me, 2)}, false, false},
        {"another user's", {job("someone-else", 0)}, false, false},
        {"adopted computer", {job(me, 0)}, true, false},
    };
    // The asking row needs this file: the next test shows that without a remembered sign-in there
    // is no question, even with an interactive job running.
    writeRemembered({{"RememberDetails", 1}});
    for (const Case &c : cases) {
        writeJobs(c.jobs);
        // Removed for each row so that only the adopted row, which writes it again, sees the flag.
        QFile::remove(adopted);
        if (c.adoptedComputer) {
            ASSERT_TRUE(platform::PropertyList::write(adopted, QVariantMap{{"IsMachineAdopted", "YES"}}));
        }
        QFile::remove(disconnectFile());
        main.questions.clear();
        main.clicks.script = {"No"};
        controller->DisconnectAccount();
        EXPECT_EQ(main.questions.size(), c.asks ? 1 : 0) << c.name;
        if (c.asks) {
            EXPECT_EQ(main.questions.first().first,
                      "This action will stop the backup / restore operation which is currently in progress. Would you "
                      "like to proceed?");
            EXPECT_TRUE(daemonTypes().isEmpty()) << c.name;
            EXPECT_FALSE(QFileInfo::exists(disconnectFile())) << c.name;
            EXPECT_FALSE(controller->isDisconnected()) << c.name;
        } else {
            // The comparison is exact: one Logout and, pings aside, nothing else.
            EXPECT_EQ(daemonTypes(), QStringList{"Logout"}) << c.name;
        }
    }
}

// With RememberDetails 1 the form gets name and password. With 0 it gets "ann" and an empty
// password, although the file still holds one. With no file the typed text stays and no question
// comes up, but the Logout, the disconnect file and the notice are the same.
TEST_F(SignOutSurfaces, YesSignsOutAndFillsTheFormByTheRememberedDetails)
{
    writeJobs({job(HCUtility::currentConsoleUserName(), 0)});
    struct Case {
        const char *name;
        QVariantMap remembered; // empty: no remembered sign-in file
        QString user;
        QString password;
    } cases[] = {
        {"remembered", {{"RememberDetails", 1}}, "ann", "s3cret"},
        {"name only", {{"RememberDetails", 0}}, "ann", ""},
        {"no file", {}, "typed", "typedpw"},
    };
    for (const Case &c : cases) {
        // The file of the previous case has to go, or the "no file" case would run with remembered
        // details.
        QFile::remove(OVSupportFileManager::ovFileManager()->pathForApplicationFile(52));
        if (!c.remembered.isEmpty())
            writeRemembered(c.remembered);
        QFile::remove(disconnectFile());
        // Typed again for each case, because the previous sign-out may have replaced the text.
        typeInForm();
        main.questions.clear();
        main.clicks.script = {"Yes"};
        controller->DisconnectAccount();
        EXPECT_EQ(main.questions.size(), c.remembered.isEmpty() ? 0 : 1) << c.name;
        EXPECT_EQ(daemonTypes(), QStringList{"Logout"}) << c.name;
        EXPECT_EQ(contents(disconnectFile()), "1") << c.name;
        EXPECT_TRUE(noticesSoFar().contains("DisablePreferencesNotification|")) << c.name;
        EXPECT_EQ(controller->mUserNameTextField()->text(), c.user) << c.name;
        EXPECT_EQ(controller->mSecureTextField()->text(), c.password) << c.name;
        EXPECT_TRUE(controller->isDisconnected());
        EXPECT_EQ(loginBoxContent(), controller->mNewLoginView()) << c.name;
        EXPECT_EQ(main.shell.tabViewController()->mLoginButton()->text(), "Sign in to your account ");
    }
    // Proves at least one reset over the three cases, not one for each.
    EXPECT_FALSE(viewResets.isEmpty());
}

// The LoginTypeSSO entry in the remembered file is enough to pick the view: unlike the profile
// block test, this one never calls setIsSSOUser. The name is shown but locked, and the ordinary
// name field stays empty.
TEST_F(SignOutSurfaces, SingleSignOnAccountsGetTheSingleSignOnView)
{
    writeRemembered({{"RememberDetails", 1}, {"LoginTypeSSO", 1}});
    controller->DisconnectAccount();
    EXPECT_EQ(loginBoxContent(), controller->mNewSSOLoginView());
    EXPECT_EQ(controller->ssoUserNameTextField()->text(), "ann");
    EXPECT_FALSE(controller->ssoUserNameTextField()->isEnabled());
    EXPECT_TRUE(controller->mUserNameTextField()->text().isEmpty());
}

// The job is the kind that makes a sign-out ask, so the missing question is a real difference. The
// block is local: it writes the disconnect file and posts the notice, but sends the daemon
// nothing.
TEST_F(SignOutSurfaces, ProfileBlockSignsOutWithoutQuestionOrLogout)
{
    writeJobs({job(HCUtility::currentConsoleUserName(), 0)});
    struct Case {
        const char *name;
        bool sso;
        QVariantMap remembered;
        QString password;
    } cases[] = {
        {"remembered", false, {{"RememberDetails", 1}}, "s3cret"},
        {"name only", false, {{"RememberDetails", 0}}, ""},
        {"single sign-on", true, {{"RememberDetails", 1}, {"LoginTypeSSO", 1}}, ""},
    };
    for (const Case &c : cases) {
        writeRemembered(c.remembered);
        QFile::remove(disconnectFile());
        // One controller serves all cases, so the flag is set every time rather than only for the
        // single sign-on case.
        controller->setIsSSOUser(c.sso);
        // A single sign-on session shows its account in the single sign-on field.
        controller->ssoUserNameTextField()->setText(c.sso ? "ann" : "");
        controller->blockProfile();
        EXPECT_TRUE(main.questions.isEmpty()) << c.name;
        EXPECT_TRUE(daemonTypes().isEmpty()) << c.name;
        EXPECT_EQ(contents(disconnectFile()), "1") << c.name;
        EXPECT_TRUE(noticesSoFar().contains("DisablePreferencesNotification|")) << c.name;
        EXPECT_TRUE(controller->isDisconnected());
        // The two states part here: a blocked profile counts as disconnected, but not as
        // app-disconnected.
        EXPECT_FALSE(controller->isAppDisconnected()) << c.name;
        if (c.sso) {
            EXPECT_EQ(controller->ssoUserNameTextField()->text(), "ann");
            EXPECT_FALSE(controller->ssoUserNameTextField()->isEnabled());
        } else {
            EXPECT_EQ(loginBoxContent(), controller->mNewLoginView()) << c.name;
            EXPECT_EQ(controller->mUserNameTextField()->text(), "ann") << c.name;
            EXPECT_EQ(controller->mSecureTextField()->text(), c.password) << c.name;
            EXPECT_TRUE(controller->mSecureTextField()->isEnabled()) << c.name;
        }
    }
    // Unlike the sign-out, a blocked profile stays in the snapshot view.
    EXPECT_FALSE(viewResets.contains("leaveSnapshot"));
    // The check above would also pass if no reset had been requested at all; this one rules that
    // out.
    EXPECT_FALSE(viewResets.isEmpty());
}

// Calls the same method twice. Without a remembered sign-in the message appears and the mismatch
// count rises, but the stored status stays "A". With one, the status becomes "C" and the form is
// filled from the remembered details.
TEST_F(SignOutSurfaces, CancelledAccountRecordsTheStatusOnlyWithARememberedSignIn)
{
    const QString info = OVSupportFileManager::ovFileManager()->pathForApplicationFile(35);
    // The Password entry is there to show later that writing the status changes one key and keeps
    // the rest of the dictionary.
    ASSERT_TRUE(platform::PropertyList::write(info, QVariantMap{{"accstat", "A"}, {"Password", "scrambled"}}));
    const QString cancelled = "Unable to connect to Orvane. Reason: Account has been canceled. ";

    controller->performLogOutOnAccountCancel();
    EXPECT_EQ(platform::PropertyList::readDictionary(info).value("accstat"), "A");
    EXPECT_TRUE(controller->mErrorLabel()->text().startsWith(cancelled.trimmed()));
    // Checked before the second call, so the count belongs to the first one alone.
    EXPECT_EQ(controller->mPasswordMismatchCount(), 1u);

    writeRemembered({{"RememberDetails", 0}});
    controller->performLogOutOnAccountCancel();
    const QVariantMap status = platform::PropertyList::readDictionary(info);
    EXPECT_EQ(status.value("accstat"), "C");
    EXPECT_EQ(status.value("Password"), "scrambled");
    struct stat mode {};
    ASSERT_EQ(::stat(QFile::encodeName(info).constData(), &mode), 0);
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600, which is read and
    // write for the owner and nothing for anyone else.
    EXPECT_EQ(mode.st_mode & 0777, 0600u);
    EXPECT_EQ(controller->mUserNameTextField()->text(), "ann");
    // RememberDetails is 0 here, so the name comes back without the password.
    EXPECT_TRUE(controller->mSecureTextField()->text().isEmpty());
    EXPECT_TRUE(controller->isDisconnected());
    EXPECT_TRUE(daemonTypes().isEmpty());
    EXPECT_TRUE(noticesSoFar().contains("DisablePreferencesNotification|"));
}

// With no file to update, neither writer may create one; otherwise a dictionary holding nothing
// but a status would appear.
TEST_F(SignOutSurfaces, StatusWritersLeaveAMissingReplyMissing)
{
    const QString info = OVSupportFileManager::ovFileManager()->pathForApplicationFile(35);
    QFile::remove(info);
    controller->updateUserInfoWthAccountStatus(QStringLiteral("C"));
    controller->updateUserInfoWthConfigStatus(QStringLiteral("M"));
    EXPECT_FALSE(QFileInfo::exists(info));
}

// The key stays with an empty list and other entries survive, which the comparison of the whole
// dictionary checks. The sample entry is a single name with a line break inside it, not two names.
TEST_F(SignOutSurfaces, SignOutEmptiesTheNewLineFilesListOfTheRememberedAccount)
{
    const QString list = TextFormat::standardizedPath(
        TextFormat::fill(HCLocalizedString(QStringLiteral("FilePathForNewineFilesList")), {"ann"}));
    QDir().mkpath(QFileInfo(list).absolutePath());
    ASSERT_TRUE(platform::PropertyList::write(
        list, QVariantMap{{"OnlineNewlineFilesList", QVariantList{"a\nb"}}, {"Other", "kept"}}));
    writeRemembered({{"RememberDetails", 1}});
    controller->DisconnectAccount();
    EXPECT_EQ(platform::PropertyList::readDictionary(list),
              (QVariantMap{{"OnlineNewlineFilesList", QVariantList{}}, {"Other", "kept"}}));
}

TEST_F(SignOutSurfaces, SignOutLeavesViewLogsMode)
{
    OVTabViewController *tabs = main.shell.tabViewController();
    const QString marker = OVTabViewController::viewLogMarkerPath();
    QDir().mkpath(QFileInfo(marker).absolutePath());
    QFile file(marker);
    // Opening for writing creates the marker, and it is closed again empty: its presence is what
    // counts here.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    main.shell.setIsLoginCompleted(true);
    tabs->loadViewLog(true);
    // Both states must be true before the sign-out, or the checks after it would pass without
    // anything having changed.
    ASSERT_TRUE(tabs->mIsViewLog());
    ASSERT_TRUE(tabs->isViewLogFileInRozudaRxist());

    controller->DisconnectAccount();
    EXPECT_FALSE(tabs->mIsViewLog());
    EXPECT_FALSE(tabs->isViewLogFileInRozudaRxist());
    EXPECT_FALSE(main.shell.isLoginCompleted());
}

// The backup views are the shell's: the sign-out reaches them through the
// connections the main controller makes when it takes the sign-in view.
TEST_F(SignOutSurfaces, SignOutPutsTheBackupViewsBackThroughTheShell)
{
    auto *backup = new BackupViewController;
    main.shell.setMBackupViewController(backup);
    auto *container = new DedupBackupContainerViewController;
    main.shell.setMDedupBackupContainerViewController(container);
    // Both views start in the opposite of the expected state, so the checks below can't pass on
    // default values.
    backup->setSplitViewShouldDrag(true);
    container->setIsViewLoaded(true);

    controller->DisconnectAccount();
    // Stops the test here instead of dereferencing a null split view on the next line.
    ASSERT_NE(backup->splitView(), nullptr);
    EXPECT_FALSE(backup->splitView()->mShouldDrag());
    EXPECT_FALSE(container->isViewLoadedOnce());
}

// The button is disabled first so that its coming back is visible. No jobs are written, so the
// Logout goes out without a question to answer.
TEST_F(SignOutSurfaces, ClosingTheWifiNetworksWindowSignsOut)
{
    controller->wifiNewDriveUserButton()->setEnabled(false);
    controller->wifiCancelButton()->click();
    EXPECT_TRUE(controller->wifiNewDriveUserButton()->isEnabled());
    EXPECT_TRUE(controller->isDisconnected());
    EXPECT_EQ(daemonTypes(), QStringList{"Logout"});
    EXPECT_EQ(main.shell.tabViewController()->mLoginButton()->text(), "Sign in to your account ");
}

// The sign-in view's questions shown on the real alert panel and answered by
// clicking a button there: what each title does.
TEST_F(SignOutSurfaces, EachQuestionOfTheSignInViewDoesWhatTheClickedButtonSays)
{
    main.answerOnThePanel();
    // Each question asked once from a fresh state; what happened, in words.
    const std::map<QString, std::function<QString()>> ask{
        {"sign-out while a backup runs",
         [&] {
             // The remembered sign-in and the interactive job are both needed for the question to
             // appear.
             writeRemembered({{"RememberDetails", 1}});
             writeJobs({job(HCUtility::currentConsoleUserName(), 0)});
             QFile::remove(disconnectFile());
             controller->DisconnectAccount();
             QStringList happened = daemonTypes();
             // Puts words to an empty list, so "No" gives "nothing sent, signed in" instead of a
             // text that starts with the session state.
             if (happened.isEmpty())
                 happened << QStringLiteral("nothing sent");
             happened << (controller->isDisconnected() ? QStringLiteral("signed out") : QStringLiteral("signed in"));
             if (loginBoxContent() == controller->mNewLoginView())
                 happened << QStringLiteral("sign-in form");
             return happened.join(QStringLiteral(", "));
         }},
        {"switch to another account",
         [&] {
             // Starts from a known name, so that emptied and kept can be told apart after either
             // answer.
             controller->mUserNameTextField()->setText(QStringLiteral("ann"));
             controller->loginAsDifferentUser();
             return controller->mIsDiffUserLogin() && controller->mUserNameTextField()->text().isEmpty()
                        ? QStringLiteral("switching, name emptied")
                        : QStringLiteral("kept ") + controller->mUserNameTextField()->text();
         }},
        {"trust this device",
         [&] {
             controller->trustThisDeviceAction(true);
             return controller->isTrustThisDeivceEnabled() ? QStringLiteral("trusted") : QStringLiteral("not trusted");
         }},
    };
    // The first column has to match a key of the map above, the second is the title of the button
    // to click, and the third is the exact text the function returns.
    checkQuestionTable(main.clicks, ask,
                       {
                           {"sign-out while a backup runs", "No", "nothing sent, signed in"},
                           {"sign-out while a backup runs", "Yes", "Logout, signed out, sign-in form"},
                           {"switch to another account", "No", "kept ann"},
                           {"switch to another account", "Yes", "switching, name emptied"},
                           {"trust this device", "Cancel", "not trusted"},
                           {"trust this device", "Continue", "trusted"},
                       });
}
