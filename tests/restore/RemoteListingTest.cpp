/*
 * Checks how the restore view lists remote folders: through the scripted command-line utility
 * (zarn), through the scripted REST server, or from the database of a mounted drive. The listing
 * tests script the replies, start a listing through initializers, refresh or
 * fetchFilesFromServerAtPath, and wait for its end before they read the tree, the recorded
 * requests or the session flags. The recorders count listingEnded cumulatively, so the number
 * given to waitForListings is a total since the recorder was made or cleared. A controller stays
 * in mZarnlistingControllerObjects while its listing runs; an empty list means that nothing is
 * under way.
 */
#include "RestoreTestSupport.h"

#include "DriveFixture.h"

#include "account/OVDeviceController.h"
#include "storage/operations/ZarnListingController.h"
#include "storage/rest/ZarnRESTListingController.h"

#include <QComboBox>
#include <QPushButton>

namespace {

const QString kBrowse = QStringLiteral("/sc/zarn/browseFolder");
// The two ways of listing send this id differently: the utility is expected to get it whole in
// --device-id, while the REST form is expected to carry device_id=DEV1, without the leading abcd.
const QString kDevice = QStringLiteral("abcdDEV1wxyz");

} // namespace

class RemoteListing : public RestoreViewTest {};

// Which controller lists a folder, and what it is given.
TEST_F(RemoteListing, RoutesByAccountFlagAndType)
{
    struct Case {
        const char *name;
        TestAccount account;
        bool utilityFlag;
        bool firstAfterSignIn;
        int type;
        bool snapshot;
        bool viaUtility;
        QStringList arguments; // the utility's, when it lists
        QString restBody;      // a part of the REST form, when it lists
        // In these cases the first number is 1 with utilityFlag and the second is 1 with
        // firstAfterSignIn. A snapshot listing leaves both at 0 although it goes to the utility
        // too, so the numbers alone do not explain the route.
        QString trace;
    };
    // In these rows the utility lists as soon as one of utilityFlag, firstAfterSignIn or snapshot
    // is set, and REST lists otherwise. A deduplicated account does not by itself change the
    // route; it adds the device id to what is sent.
    const QList<Case> cases = {
        {"storage account", TestAccount::Standard, false, false, 0, false, false, {}, "p=/", "Calling Rest API: 0: 0:0 "},
        {"first listing after sign-in", TestAccount::Standard, false, true, 0, false, true, {"--auth-list2"}, {},
         "Calling CLU Command: 0: 1:0 "},
        {"utility flag on", TestAccount::Standard, true, false, 0, false, true, {"--auth-list2"}, {},
         "Calling CLU Command: 1: 0:0 "},
        {"deduplicated device", TestAccount::Dedup, false, false, 0, false, false, {}, "device_id=DEV1",
         "Calling Rest API: 0: 0:0 "},
        {"deduplicated, utility", TestAccount::Dedup, true, false, 0, false, true, {"--device-id=" + kDevice}, {},
         "Calling CLU Command: 1: 0:0 "},
        {"deduplicated snapshot", TestAccount::Dedup, false, false, 0, true, true,
         {"--snap-shot2", "--device-id=" + kDevice}, {}, "Calling CLU Command: 0: 0:0 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        signIn(c.account, true);
        setUtilityFlag(c.utilityFlag);
        zarn.clearReceived();
        server.clearRequests();
        zarn.script({ZarnStandIn::Run::printing({utilityRows({"a.txt"})})});
        server.setReply(kBrowse, WebServiceStandIn::Reply::ok(restRows({"a.txt"})));
        view.initializers();
        // The listings the set-up forgot (the previous case's refresh) go
        // now: one still alive could end during this case's wait below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The set-up's own listing of the root comes first.
        ASSERT_TRUE(waitForCondition([&] { return view.mZarnlistingControllerObjects().isEmpty(); }));
        // The root listing of the set-up has left its own requests behind. They are forgotten here
        // so that the exact counts of one below cover just the listing under test.
        zarn.clearReceived();
        server.clearRequests();
        view.setMRestoreDeviceId(kDevice);
        view.setIsSnapShotForDedup(c.snapshot);
        view.setEndDate(QStringLiteral("01-02-2024 10:00:00"));
        // Set only after the set-up listing has ended: the listing that finds this flag finishes
        // the sign-in and turns it off, so the set-up would use it up.
        view.setShouldCallSuccessfulLogin(c.firstAfterSignIn);
        Emissions ended(&view, &RemoteViewController::listingEnded);
        view.fetchFilesFromServerAtPath(QString(), c.type);
        ASSERT_TRUE(waitForListings(ended, 1));
        if (c.viaUtility) {
            ASSERT_EQ(zarn.received().size(), 1);
            const QStringList arguments = zarn.received().at(0).effectiveArguments();
            for (const QString &argument : c.arguments)
                EXPECT_TRUE(arguments.contains(argument)) << argument.toStdString();
            EXPECT_TRUE(server.requestsFor(kBrowse).isEmpty());
        } else {
            ASSERT_EQ(server.requestsFor(kBrowse).size(), 1);
            EXPECT_TRUE(QString::fromUtf8(server.requestsFor(kBrowse).at(0).body).contains(c.restBody));
            EXPECT_TRUE(zarn.received().isEmpty());
        }
        EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains(c.trace));
        // The view serves all the cases, so a snapshot flag left on would send the next case's
        // set-up listing to the utility. The deduplicated state is set by a static call and is not
        // tied to this view either.
        view.setIsSnapShotForDedup(false);
        HCUtility::setUserTypeWithDedupState(false);
    }
}

TEST_F(RemoteListing, DriveFoldersListTheDatabase)
{
    buildDriveFixture(env.mountRoot() + QStringLiteral("/Drive"));
    bool changed = false;
    OVSupportFileManager::ovFileManager()->setLocalRestoreDestinationDriveIsChanged(env.mountRoot() + "/Drive",
                                                                                    &changed);
    view.initializers();
    ASSERT_TRUE(waitForCondition([&] { return view.mZarnlistingControllerObjects().isEmpty(); }));
    view.setMIsLocalDiskRestore(true);
    view.mDestination()->addItem(QStringLiteral("Drive"));
    view.mDestination()->setCurrentIndex(1);
    Emissions ended(&view, &RemoteViewController::listingEnded);
    view.refresh(QVariant());
    ASSERT_TRUE(waitForListings(ended, 1));
    // The drive holds only /Mac/Docs: its folders stand in the tree as an
    // expanded outline would have listed them.
    TreeViewController *tree = view.treeViewController();
    // Both nodes are entered in the tree's map table, where nodes are looked up by a path such as
    // Mac/Docs. The parent has to exist first because Docs is created under it.
    const TreeViewNodePtr mac = TreeViewNode::create("Mac", tree->mRootItem(), 0, true, "-", {}, {}, &tree->mMapTable());
    TreeViewNode::create("Docs", mac, 0, true, "-", {}, {}, &tree->mMapTable());
    view.fetchFilesFromServerAtPath(QStringLiteral("Mac/Docs"), 1);
    ASSERT_TRUE(waitForListings(ended, 2));
    EXPECT_EQ(childNames("Mac/Docs"), (QStringList{"a.txt", "b.txt"}));
    EXPECT_TRUE(zarn.received().isEmpty()) << "a drive folder is read from its database";
}

// The first listing after sign-in finishes the sign-in and lists again by
// REST; a refresh meanwhile does not lose that.
TEST_F(RemoteListing, FirstListingAfterSignInFinishesTheSignInOnce)
{
    for (bool refreshDuring : {false, true}) {
        SCOPED_TRACE(refreshDuring ? "refresh during the first listing" : "plain");
        zarn.clearReceived();
        server.clearRequests();
        // The 200 ms pause keeps the utility listing running long enough for the second refresh to
        // fall in the middle of it.
        ZarnStandIn::Run slow = ZarnStandIn::Run::printing({utilityRows({"Docs"})});
        slow.pauseMs = 200;
        zarn.script({slow});
        server.setReply(kBrowse, WebServiceStandIn::Reply::ok(restRows({"Docs"})));
        view.initializers();
        Emissions ended(&view, &RemoteViewController::listingEnded);
        Emissions signedIn(&view, &RemoteViewController::onSuccessfulLoginRequested);
        ASSERT_TRUE(waitForListings(ended, 1));
        ended.clear();
        zarn.clearReceived();
        server.clearRequests();
        view.refresh(QStringLiteral("authList"));
        if (refreshDuring)
            view.refresh(QVariant());
        // The signal alone would be too early to stop at, since the REST listing is expected as
        // well. The next wait, for the controller list to empty, lets a repeated sign-in or a
        // second REST listing show before the exact counts are compared.
        ASSERT_TRUE(waitForCondition([&] { return signedIn.count() >= 1 && !server.requestsFor(kBrowse).isEmpty(); }));
        ASSERT_TRUE(waitForCondition([&] { return view.mZarnlistingControllerObjects().isEmpty(); }));
        EXPECT_EQ(signedIn.count(), 1);
        EXPECT_FALSE(view.shouldCallSuccessfulLogin());
        // This is a lower bound because the refresh in the middle may start a utility run of its
        // own. The sign-in signal and the REST request must still come exactly once.
        EXPECT_GE(zarn.received().size(), 1);
        EXPECT_EQ(server.requestsFor(kBrowse).size(), 1) << "then one listing by REST";
        ASSERT_TRUE(waitForCondition([&] { return childNames() == QStringList{"Docs"}; }));
    }
}

// A listing that ends after the tree was replaced puts nothing on the new tree.
TEST_F(RemoteListing, LateRowsOfAnEarlierTreeAreDropped)
{
    setUtilityFlag(true);
    ZarnStandIn::Run slow = ZarnStandIn::Run::printing({utilityRows({"Old"})});
    slow.pauseMs = 300;
    zarn.script({slow, ZarnStandIn::Run::printing({utilityRows({"New"})})});
    view.initializers(); // lists "Old", slowly
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1; }));
    ASSERT_EQ(view.mZarnlistingControllerObjects().size(), 1);
    Emissions ended(&view, &RemoteViewController::listingEnded);
    view.refresh(QVariant());
    // The running utility listing is left to finish.
    EXPECT_EQ(view.mZarnlistingControllerObjects().size(), 2);
    // Two endings mean that the old listing has delivered too. Checking the names after one could
    // pass before the late rows arrive.
    ASSERT_TRUE(waitForListings(ended, 2));
    EXPECT_EQ(childNames(), QStringList{"New"});
    EXPECT_TRUE(view.mZarnlistingControllerObjects().isEmpty());
}

TEST_F(RemoteListing, WrongKeysCountTenThenWaitForTheReset)
{
    zarn.script({ZarnStandIn::Run::printing({"encryption verification failed\n"})});
    setUtilityFlag(true);
    // The scale must stay large enough for the count to be read as 11 below before the reset puts
    // it to 0, and small enough for the final wait to see that reset.
    session.delayScale = 0.0001; // 600 s become 60 ms
    QStringList shown;
    QObject::connect(&view, &RemoteViewController::showEncryptionKeyEntryRequested, &view,
            [&](const QString &text) { shown << text; });
    view.initializers();
    Emissions ended(&view, &RemoteViewController::listingEnded);
    ASSERT_TRUE(waitForListings(ended, 1));
    // Starts at 2 because initializers made the first attempt. After the round with n = 11 there
    // are eleven messages: ten ask for the key again, and the eleventh, which is still counted,
    // refuses.
    for (int n = 2; n <= 11; ++n) {
        view.fetchFilesFromServerAtPath(QString(), 0);
        ASSERT_TRUE(waitForListings(ended, n));
    }
    ASSERT_EQ(shown.size(), 11);
    EXPECT_EQ(shown.mid(0, 10), QStringList(10, "Enter a valid encryption key"));
    EXPECT_EQ(shown.at(10), "Too many attempts. Please try later");
    EXPECT_EQ(view.attemptsForprivateKey(), 11u);
    // The device listing's wrong keys count on the same number.
    EXPECT_EQ(view.deviceController()->attemptsForprivateKey, 11u);
    EXPECT_TRUE(session.state().flags.isEncyptionVerificationFailed);
    EXPECT_TRUE(waitForCondition([&] { return view.attemptsForprivateKey() == 0; }));
}

// A listing failure is judged by its text, and the case of the letters matters: the
// cancelled-account words sign out in capitals but not in small letters. A failure that has
// nothing to do with the key ends a series of wrong keys, so 3 becomes 0. The deleted device
// leaves the count at 3, and a key failure makes it 4.
TEST_F(RemoteListing, FailureTextsDecideWhatFollows)
{
    struct Case {
        const char *name;
        QString error;
        int cancelledSignOuts;
        int deletedSignOuts;
        bool deviceCheck;
        quint64 attemptsAfter; // starting from 3
    };
    const QList<Case> cases = {
        {"cancelled account", "ERROR: ACCESS A CANCELED ACCOUNT", 1, 0, false, 0},
        {"other case", "error: access a canceled account", 0, 0, false, 0},
        {"unknown device", "failed to get the device information", 0, 0, true, 0},
        {"invalid device", "Invalid device id", 0, 0, true, 0},
        {"deleted device keeps the count", "device is deleted/removed.", 0, 1, false, 3},
        {"key failure keeps counting", "Private encryption key should have minimum 4 characters", 0, 0, false, 4},
    };
    // The device check that some failures start meets a network failure.
    signIn(TestAccount::Dedup, true);
    zarn.script({ZarnStandIn::Run::failing("ovzarn: getaddrinfo failed\n")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RemoteViewController remote;
        remote.setSession(&session);
        remote.initializers();
        remote.deviceController()->attemptsForprivateKey = 3;
        Emissions cancelled(&remote, &RemoteViewController::performLogOutOnAccountCancelRequested);
        Emissions deleted(&remote, &RemoteViewController::performLogoutOnComputerDeleteRequested);
        // Told through the listing's delegate calls, as the REST listing tells them.
        auto *controller = new ZarnRESTListingController(&remote);
        remote.fileListingDidFailWithError(c.error, controller);
        EXPECT_EQ(cancelled.count(), c.cancelledSignOuts);
        EXPECT_EQ(deleted.count(), c.deletedSignOuts);
        EXPECT_EQ(remote.deviceController()->isCheckRunning(), c.deviceCheck);
        EXPECT_EQ(remote.attemptsForprivateKey(), c.attemptsAfter);
        if (!c.deviceCheck) {
            EXPECT_TRUE(remote.mDestination()->isEnabled());
        }
        // The view is destroyed at the end of the round, so a check that it started must have
        // ended by then.
        EXPECT_TRUE(waitForCondition([&] { return !remote.deviceController()->isCheckRunning(); }));
    }
}

TEST_F(RemoteListing, RefreshRefusals)
{
    view.initializers();
    Emissions ended(&view, &RemoteViewController::listingEnded);
    ASSERT_TRUE(waitForListings(ended, 1));
    // No drive chosen (or an empty name) counts as ejected.
    view.setMIsLocalDiskRestore(true);
    view.refresh(QVariant::fromValue<QObject *>(view.mRefreshButton()));
    ASSERT_EQ(session.clicks.messages(), QStringList{"Unable to proceed as destination volume ejected."});
    EXPECT_EQ(view.refreshBtnTag(), 1);
    EXPECT_TRUE(view.mRefreshButton()->isEnabled());
    EXPECT_TRUE(view.mZarnlistingControllerObjects().isEmpty()) << "nothing listed";
    view.setMIsLocalDiskRestore(false);
    session.state().flags.mIsReIndexInProgress = true;
    view.setMIsLocalDiskRestore(true);
    // The re-index refusal is reached only when the drive does not count as ejected, so the popup
    // gets an entry and a folder of the same name is made under the mount root.
    view.selectLocalRestoreDevicePopup()->addItem(QStringLiteral("Drive"));
    QDir().mkpath(env.mountRoot() + QStringLiteral("/Drive"));
    view.refresh(QVariant());
    EXPECT_EQ(session.clicks.messages().value(1), "Unable to proceed as database re-indexing is underway.");
    EXPECT_TRUE(view.mZarnlistingControllerObjects().isEmpty());
}

// The saved set is loaded while refresh runs, not when the rows arrive: it is compared right after
// the call, and only then does the test wait for the listing. Once Docs is listed, the saved
// Docs/a.txt gives it the state -1 although Docs itself is not saved.
TEST_F(RemoteListing, RefreshTakesSavedPathsFromTheModesFile)
{
    ASSERT_TRUE(platform::PropertyList::write(appFile(ApplicationFile::RestoresetPath),
                                              QVariantMap{{QStringLiteral("Docs/a.txt"), true}},
                                              platform::PlistFormat::Xml));
    server.setReply(kBrowse, WebServiceStandIn::Reply::ok(restRows({"Docs"})));
    view.initializers();
    Emissions ended(&view, &RemoteViewController::listingEnded);
    ASSERT_TRUE(waitForListings(ended, 1));
    view.refresh(QVariant());
    const SavedPathSet saved = view.treeViewController()->mBackupSet();
    EXPECT_EQ(QStringList(saved.cbegin(), saved.cend()), QStringList{"Docs/a.txt"});
    ASSERT_TRUE(waitForListings(ended, 2));
    ASSERT_EQ(childNames(), QStringList{"Docs"});
    // The folder holding a saved path shows mixed.
    EXPECT_EQ(view.treeViewController()->mMapTable().value("Docs")->checkState(), -1);
}

// Refreshing with changeUser sends its request only after a delay. At a scale of 0.001 the second
// becomes 1 ms, so the empty controller list has to be checked directly after the call, before
// events are handled again.
TEST_F(RemoteListing, ChangeUserRefreshesOneSecondLater)
{
    signIn(TestAccount::Dedup, true);
    view.initializers();
    view.setMRestoreDeviceId(kDevice);
    server.setReply(kBrowse, WebServiceStandIn::Reply::ok(restRows({"Docs"})));
    session.delayScale = 0.001;
    QElapsedTimer clock;
    clock.start();
    view.refresh(QStringLiteral("changeUser"));
    EXPECT_TRUE(view.mZarnlistingControllerObjects().isEmpty()) << "not at once";
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requestsFor(kBrowse).size(), 1);
}

// The rows arrive with the sizes 5, 2500, 50 and -1 and must come out in falling order, as the
// descriptor's second member is false. The size that is no count sorts as the smallest and ends up
// last.
TEST_F(RemoteListing, SortedByTheOutlinesDescriptor)
{
    server.setReply(kBrowse, WebServiceStandIn::Reply::ok(
                                 R"(<?xml version="1.0"?><tree message="SUCCESS">)"
                                 R"(<item resname="small" ver="1" size="5" restype="1" lmd="2024/01/15 10:00:00"/>)"
                                 R"(<item resname="big" ver="1" size="2500" restype="1" lmd="2024/01/15 10:00:00"/>)"
                                 R"(<item resname="mid" ver="1" size="50" restype="1" lmd="2024/01/15 10:00:00"/>)"
                                 R"(<item resname="unknown" ver="1" size="-1" restype="1" lmd="2024/01/15 10:00:00"/>)"
                                 R"(</tree>)"));
    view.setOutlineSortDescriptor(TreeSortDescriptor{QStringLiteral("fileSize"), false});
    view.initializers();
    Emissions ended(&view, &RemoteViewController::listingEnded);
    ASSERT_TRUE(waitForListings(ended, 1));
    EXPECT_EQ(childNames(), (QStringList{"big", "mid", "small", "unknown"}));
    // The size column shows each file's size as the outline writes sizes; a
    // size that is no count shows nothing.
    QStringList sizes;
    for (const TreeViewNodePtr &child : view.treeViewController()->mRootItem()->childList())
        sizes << view.objectValueForColumn(QStringLiteral("Size"), child).toString();
    EXPECT_EQ(sizes, (QStringList{"2.50 KB", "50 bytes", "5 bytes", ""}));
}

// The port comes from a file and falls back to 443 when the file is absent or holds no usable
// number. Blanks and a line end around the number are ignored. The whole text has to be a number,
// so 84x3 does not become 84, and 0 and 65536 lie just outside the range 1 to 65535.
TEST_F(RemoteListing, PortArgument)
{
    struct Case {
        const char *name;
        const char *file; // nullptr: no port file
        QString expected;
    };
    const QList<Case> cases = {
        {"no file", nullptr, "--port=443"},
        {"a line end", "8443\n", "--port=8443"},
        {"blanks", "  8443 ", "--port=8443"},
        {"zero", "0", "--port=443"},
        {"too large", "65536", "--port=443"},
        {"not a number", "84x3", "--port=443"},
    };
    const QString path = HCLocalizedString(QStringLiteral("PortFilePath"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        if (c.file) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.file);
        }
        // The QFile has gone out of scope, and so been flushed and closed, before the port is
        // read. Each case expects its own value within one process, so portParam cannot keep an
        // earlier result.
        EXPECT_EQ(RemoteViewController::portParam(), c.expected);
    }
}
