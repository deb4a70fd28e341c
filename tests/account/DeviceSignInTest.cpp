#include "DaemonStandIn.h"
#include "DeviceTestSupport.h"
#include "FakeSession.h"
#include "SignInDelegateRecorder.h"

#include "account/AdoptAnotherComputerViewController.h"
#include "session/DeviceDBPathsWriter.h"
#include "account/DeviceFiles.h"
#include "account/KeyEntryView.h"
#include "account/LoginViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextExtensions.h"
#include "platform/AtomicFile.h"
#include "restore/RemoteViewController.h"
#include "shell/OVMainController.h"
#include "shell/OVTabViewController.h"
#include "storage/operations/ZarnStringEncodeJob.h"

#include <QFileInfo>

namespace {

using ZRun = ZarnStandIn::Run;

// The real restore view and sign-in controller, joined as the shell joins
// them: the sign-in's device check goes to the restore view, whose requests
// come back to the sign-in; the restore view's session is the fake one over
// the daemon stand-in, and the finished sign-in is counted.
struct SignInMain {
    FakeSession session;
    RecordingSignInDelegate signInDelegate;
    std::unique_ptr<RemoteViewController> restoreView = std::make_unique<RemoteViewController>();
    RemoteViewController *remote = restoreView.get();
    LoginViewController login;

    SignInMain()
    {
        remote->setSession(&session);
        login.setDelegate(&signInDelegate);
        signInDelegate.encode = [](const QString &text) { return QStringLiteral("enc:") + text; };
        signInDelegate.deviceCheck = [this](bool isLoginTime) {
            remote->checkForDevicesAndSHowAdoptWindowIsLoginTime(isLoginTime);
        };
        session.state().setAutoLoginQuery([this] { return login.isAutoLogin(); });
        session.state().setEncryptionTypeQuery(
            [this] { return login.loggedInUserDetails().value(QStringLiteral("EncType")).toString(); });
        QObject::connect(remote, &RemoteViewController::showSignInFailureRequested, &login,
                         &LoginViewController::showSignInFailure);
        QObject::connect(remote, &RemoteViewController::showEncryptionKeyEntryRequested, &login,
                         &LoginViewController::showEncryptionKeyEntry);
        QObject::connect(remote, &RemoteViewController::disconnectAccountRequested, &login,
                         &LoginViewController::DisconnectAccount);
        QObject::connect(remote, &RemoteViewController::resetLoginWindowIfComputerIsAdoptedRequested, &login,
                         &LoginViewController::resetLoginWindowIfComputerIsAdopted);
        QObject::connect(remote, &RemoteViewController::performLoginOnAdoptSuccessfulRequested, &login,
                         &LoginViewController::performLoginOnAdoptSuccessful);
        QObject::connect(remote, &RemoteViewController::keepLoginWindowRequested, &login,
                         &LoginViewController::keepLoginWindow);
    }
    LoginViewController *mLoginViewController() { return &login; }
    void connectToDaemon() { session.daemon().connectToDaemon(); }
    int finished() const { return int(signInDelegate.handedOver.size()); }
};

// The real main controller with its real restore view and sign-in
// controller, for the step the main controller itself takes: storing the key
// again after a device step. Its encodings run on the utility stand-in, its
// questions are declined and the monitor is not started; the finished
// sign-in is counted by the post-login sequence's sign-in message to the
// daemon.
struct ShellSignInMain {
    OVMainController shell;
    RemoteViewController *remote = new RemoteViewController;
    QuestionClicks clicks{QuestionClicks::declining()};
    const DaemonStandIn *daemon = nullptr;
    ShellSignInMain()
    {
        shell.setMRemoteViewController(remote);
        shell.setMLoginViewController(new LoginViewController);
        mLoginViewController()->setDelegate(&shell);
        shell.neighbours.question = [this](const QString &message, const QString &, const QStringList &buttons) {
            return clicks.answer(message, buttons);
        };
        shell.neighbours.startMonitor = [] { return true; };
    }
    LoginViewController *mLoginViewController() { return shell.mLoginViewController(); }
    void connectToDaemon() { shell.connectToDaemon(); }
    int finished() const
    {
        return int(daemon->receivedOfType("NormalLogin").size() + daemon->receivedOfType("AutoLogin").size());
    }
};

struct Runner : AdoptModalRunner {
    QList<AdoptWindow> runs;
    void runModal(AdoptWindow window) override { runs << window; }
    void close(AdoptWindow) override {}
};

QString read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The utility encodes each text the sign-in hands it as "enc:" and the text.
QMap<QString, QByteArray> encodings()
{
    QMap<QString, QByteArray> answers;
    for (const QString &text : {QStringLiteral("my key"), QStringLiteral("pw1"), QStringLiteral("pvtkey")}) {
        for (bool clu : {false, true})
            answers.insert(ZarnStringEncodeJob::encodeInput(text, clu), "enc:" + text.toUtf8());
    }
    return answers;
}

QVariantMap dedupReply()
{
    return {{"acctype", "RIDUZA"}, {"accstat", "A"},        {"Username", "Alice"},    {"Password", "pw1"},
            {"zarnsrvr", "srv.example.com"}, {"zarnsrvrip", "10.1.2.3"}, {"zarnwebsrvr", "w.example"},
            {"zarnwebsrvrip", "10.2.2.2"}, {"plan", "Basic"}, {"plan_type", "1"},  {"jspsrvr", "j.example"},
            {"cnfgstat", "SET"}, {"enctype", "DEFAULT"}, {"dedup", "on"}};
}

template <class Main>
class DeviceSignInFixture : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        ASSERT_TRUE(daemon.start(env.keys().value("TCPPortFile").toString()));
        main.remote->deviceController()->setNoticeSender([this] { ++notices; });
        main.remote->setAdoptModalRunner(&runner);
        main.connectToDaemon();
        ASSERT_TRUE(daemon.waitForClient());
        bool changed = false;
        OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(env.mountRoot() + "/Drive", &changed);
    }
    OVDeviceController *deviceController() { return main.remote->deviceController(); }

    DaemonStandIn daemon;
    Main main;
    Runner runner;
};

using DeviceSignInTest = DeviceSignInFixture<SignInMain>;
using DeviceSignInMainTest = DeviceSignInFixture<ShellSignInMain>;

} // namespace

// From the sign-in controller's success to the daemon and the drive index.
TEST_F(DeviceSignInTest, ASignInWithoutDevicesCreatesOneAndFinishes)
{
    zarn.script({ZRun::printing({"connection established\n", "No devices found\n"}),
                 ZRun::printing({"<bucket device_id=\"n1\" server_root=\"srvroot\" />\n"})});

    main.mLoginViewController()->loginValidationSuccessful(dedupReply());

    ASSERT_TRUE(waitForCondition([&] {
        return !daemon.receivedOfType("SaveRootDeviceInfo").isEmpty() && !deviceController()->isCheckRunning();
    }));
    const QVariantMap device{{"device_id", "ovd{n1}dvo"}, {"server_root", "srvroot"}};
    EXPECT_EQ(readPlist(DeviceFiles::deviceInfoPath()), device);
    EXPECT_EQ(daemon.receivedOfType("SaveRootDeviceInfo").at(0).value("data").toMap(),
              (QVariantMap{{"DeviceInfo", QVariantMap{{"alice", device}}}}));
    EXPECT_TRUE(read(DeviceDBPathsWriter::indexPath()).contains("serverroot=\"srvroot\" deviceid=\"n1\""));
    EXPECT_EQ(main.finished(), 1);
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(main.remote->isNewlyBucketCreated());
    EXPECT_TRUE(runner.runs.isEmpty());
    ASSERT_EQ(zarn.received().size(), 2);
    EXPECT_TRUE(zarn.received().at(1).effectiveArguments().contains("--create-bucket"));
}

// A computer whose device went to another one replaces it through the window.
// A deduplicated account with no drive chosen: the drive index's folder would
// be "/OrvaneLocal/<account>" at the root of the file system. Nothing is
// written until a drive is chosen; the sign-in goes on as before.
TEST_F(DeviceSignInTest, WithoutAChosenDriveNoDriveIndexIsWritten)
{
    bool changed = false;
    OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(QString(), &changed);
    // Checked before anything could be written at the root.
    ASSERT_EQ(DeviceDBPathsWriter::indexPath(), QString());
    zarn.script({ZRun::printing({"connection established\n", "No devices found\n"}),
                 ZRun::printing({"<bucket device_id=\"n1\" server_root=\"srvroot\" />\n"})});

    main.mLoginViewController()->loginValidationSuccessful(dedupReply());

    ASSERT_TRUE(waitForCondition([&] {
        return !daemon.receivedOfType("SaveRootDeviceInfo").isEmpty() && !deviceController()->isCheckRunning();
    }));
    EXPECT_EQ(main.finished(), 1);
    EXPECT_FALSE(QFileInfo::exists("/OrvaneLocal/alice"));
    EXPECT_FALSE(DeviceDBPathsWriter::write(DeviceDBPathsWriter::indexPath(),
                                            DeviceDBPathsWriter::entryFor("ovd{n1}dvo", "srvroot", "alice", "/Mac")));

    // Once a drive is chosen, the index goes onto it.
    OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(env.mountRoot() + "/Drive", &changed);
    EXPECT_TRUE(DeviceDBPathsWriter::indexPath().startsWith(env.mountRoot() + "/Drive/"));
}

TEST_F(DeviceSignInTest, ReplacingAComputerThroughTheWindowFinishesTheSignIn)
{
    zarn.script({ZRun::printing({deviceLine("d7", "Office", "MID-5", "D", "loc=\"NA\"")}),
                 ZRun::printing({"<bucket device_id=\"d7\" />\n"})});

    main.mLoginViewController()->loginValidationSuccessful(dedupReply());
    ASSERT_TRUE(waitForCondition([&] { return main.remote->mAdoptCompViewController() != nullptr; }));
    AdoptWindowFlow &flow = main.remote->mAdoptCompViewController()->flow();
    EXPECT_EQ(runner.runs, QList<AdoptWindow>{AdoptWindow::Choice});
    EXPECT_TRUE(flow.replaceExistingEnabled());
    EXPECT_TRUE(deviceController()->isCheckRunning());

    flow.showAdoptLinkWindow();
    flow.selectRow(0);
    flow.showCreateLinkAlertPanel(); // "NA": no question
    ASSERT_TRUE(waitForCondition([&] { return runner.runs.last() == AdoptWindow::AdoptSuccess; }));
    EXPECT_EQ(main.finished(), 1);
    EXPECT_EQ(readPlist(DeviceFiles::deviceInfoPath()).value("device_id").toString(), "ovd{d7}dvo");
    EXPECT_TRUE(waitForCondition([&] { return !daemon.receivedOfType("SaveRootDeviceInfo").isEmpty(); }));
    EXPECT_TRUE(deviceController()->isCheckRunning());

    flow.hideCreateBucketSuccessWindow();
    ASSERT_TRUE(waitForCondition([&] { return !deviceController()->isCheckRunning(); }));
    EXPECT_EQ(main.remote->mAdoptCompViewController(), nullptr);
}

// Through the real restore-view host: the refusal's text reaches the
// sign-in controller's key view.
TEST_F(DeviceSignInTest, KeyRefusalsShowTheirTextInTheKeyView)
{
    zarn.script({ZRun::failing("encryption verification failed\n")});
    KeyEntryView *keyView = main.mLoginViewController()->mNewEncryptionKeyView();
    for (int attempt = 1; attempt <= OVDeviceController::kMaxKeyAttempts; ++attempt) {
        deviceController()->checkForDevicesAndSHowAdoptWindowIsLoginTime(false);
        ASSERT_TRUE(waitForCondition([&] { return !deviceController()->isCheckRunning(); }));
        EXPECT_EQ(keyView->errorText->text(), attempt < OVDeviceController::kMaxKeyAttempts
                                                  ? QStringLiteral("Enter a valid encryption key")
                                                  : QStringLiteral("Too many attempts. Please try later"))
            << attempt;
        EXPECT_FALSE(keyView->errorText->isHidden()) << attempt;
    }
}

TEST_F(DeviceSignInTest, OpeningTheAdoptWindowKeepsTheSignInBoxOnScreen)
{
    QWidget *container = main.signInDelegate.tabs.mLoginContainerView();
    container->hide();
    main.remote->showAdoptComputerViewIsLogin(true, QString());
    EXPECT_EQ(runner.runs, QList<AdoptWindow>{AdoptWindow::Choice});
    EXPECT_FALSE(container->isHidden());
}

// A device made after a refused key stores the key again: the key file,
// the key preferences and the encoded key the utility reads.
TEST_F(DeviceSignInMainTest, DeviceCreatedAfterAKeyRefusalStoresTheKeyAgain)
{
    const QString scrambled = TextExtensions::encryptedString(QStringLiteral("my key"));
    const QString keyFile = OVSupportFileManager::ovFileManager()->pathForApplicationFile(111);
    ASSERT_TRUE(platform::AtomicFile::write(keyFile, scrambled.toUtf8()));
    zarn.script({ZRun::printing({"connection established\n", "No devices found\n"}),
                 ZRun::printing({"<bucket device_id=\"n1\" server_root=\"srvroot\" />\n"})});
    zarn.answerEncodings(encodings());
    main.daemon = &daemon;
    main.shell.setIsEncyptionVerificationFailed(true);
    QVariantMap reply = dedupReply();
    reply.insert("enctype", "PRIVATE");

    main.mLoginViewController()->loginValidationSuccessful(reply);
    ASSERT_TRUE(waitForCondition([&] { return main.finished() == 1 && !deviceController()->isCheckRunning(); }));
    EXPECT_FALSE(main.shell.isEncyptionVerificationFailed());
    EXPECT_EQ(read(keyFile), scrambled);
    EXPECT_EQ(read(keyFile + "ENCL"), TextExtensions::encryptedString(QStringLiteral("enc:my key")));
    const QVariantMap preferences =
        readPlist(OVSupportFileManager::ovFileManager()->pathForApplicationFile(110));
    EXPECT_EQ(preferences.value(User::sharedUser()->UserName()).toString(), scrambled);
}

// The service refuses the key after a device step: an account on the default
// key is signed out with its form ready for new credentials; a private key is
// asked for again while the views wait.
class KeyRefusedAfterADeviceStepTest : public DeviceSignInMainTest {
protected:
    void signInWith(const QString &encType)
    {
        const QString keyFile = OVSupportFileManager::ovFileManager()->pathForApplicationFile(111);
        ASSERT_TRUE(
            platform::AtomicFile::write(keyFile, TextExtensions::encryptedString(QStringLiteral("my key")).toUtf8()));
        zarn.answerEncodings(encodings());
        main.daemon = &daemon;
        zarn.script({ZRun::printing({"connection established\n", "No devices found\n"}),
                     ZRun::printing({"<bucket device_id=\"n1\" server_root=\"srvroot\" />\n"})});
        QVariantMap reply = dedupReply();
        reply.insert("enctype", encType);
        main.mLoginViewController()->loginValidationSuccessful(reply);
        ASSERT_TRUE(waitForCondition([&] { return main.finished() == 1 && !deviceController()->isCheckRunning(); }));
        ASSERT_FALSE(main.shell.isEncyptionVerificationFailed());
    }

    const QString refusal = QStringLiteral("Your computer could not be replaced as Encryption verification failed.");
};

TEST_F(KeyRefusedAfterADeviceStepTest, APrivateKeyIsAskedForAgain)
{
    // The sign-in box the key view is shown in.
    auto *tabs = new OVTabViewController;
    main.shell.setMTabViewController(tabs);
    ASSERT_NO_FATAL_FAILURE(signInWith(QStringLiteral("PRIVATE")));
    tabs->mLoginContainerView()->hide();
    main.remote->postActionOnAdoptOrLinkCreateFailure(refusal);
    EXPECT_TRUE(main.shell.isEncyptionVerificationFailed());
    EXPECT_FALSE(tabs->mLoginContainerView()->isHidden());
    EXPECT_TRUE(main.mLoginViewController()->mNewEncryptionKeyView()->isVisibleTo(tabs->mLoginContainerView()));
    EXPECT_TRUE(daemon.receivedOfType("Logout").isEmpty());
}

TEST_F(KeyRefusedAfterADeviceStepTest, TheDefaultKeySignsOutWithTheFormReady)
{
    ASSERT_NO_FATAL_FAILURE(signInWith(QStringLiteral("DEFAULT")));
    QFile::remove(OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LastUserLoginDetailsFilePath));
    main.remote->postActionOnAdoptOrLinkCreateFailure(refusal);
    ASSERT_TRUE(waitForCondition([&] { return !daemon.receivedOfType("Logout").isEmpty(); }));
    // Nothing remembered the last name: the form takes one again.
    EXPECT_TRUE(main.mLoginViewController()->mUserNameTextField()->isEnabled());
    EXPECT_TRUE(main.mLoginViewController()->mSecureTextField()->isEnabled());
    EXPECT_FALSE(main.shell.isEncyptionVerificationFailed());
}
