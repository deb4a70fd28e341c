#include "RemoteFileCommandsFixture.h"

#include "platform/MainBundle.h"
#include "session/AccountFiles.h"
#include "restore/SearchRows.h"
#include "restore/SearchViewController.h"
#include "restore/ShareRequest.h"
#include "storage/operations/ZarnSearchController.h"
#include "TinyProxy.h"
#include "foundation/net/ProxyGate.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTimer>

namespace {

const QString kGetToken = QStringLiteral("/orvane/desktop/getToken");
const QString kQuestion = QStringLiteral("Would you like to delete the selected item(s)?");
const SearchLineStyle kFiles{.size = "10", .fileVersion = "1"};

QStringList names(int count, const char *prefix)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("/Mac/%1%2.txt").arg(QLatin1String(prefix)).arg(i);
    return out;
}

QVariantMap row(const QString &name, qint64 size = 10)
{
    const bool folder = name.endsWith('/');
    return {{"FileName", name}, {"FileSize", folder ? QStringLiteral("-") : QString::number(size)},
            {"FileType", folder ? "D" : "F"}, {"FileModificationDate", "2024/01/15 10:00:00"}, {"VersionInfo", "1"}};
}

FileSystemNode node(const QString &path, bool file = true)
{
    return FileSystemNode(path, QString(), QString(), file, QStringLiteral("1"));
}

} // namespace

// The drive's sets of a deletion of rows: a run of files with one parent in
// table order is one group; names and folders the drive cannot take are
// refused, never handed on.
TEST(SearchDriveDeleteSets, GroupsAndRefusals)
{
    struct Case {
        const char *name;
        QList<FileSystemNode> rows;
        QStringList folders;
        QVariantList groups;
        QStringList content;
        QStringList refused;
    };
    const QList<Case> cases = {
        {"A, A, B, A",
         {node("/A/1.txt"), node("/A/2.txt"), node("/B/3.txt"), node("/A/4.txt")},
         {},
         {QVariantMap{{"A", QVariantList{"1.txt", "2.txt"}}}, QVariantMap{{"B", QVariantList{"3.txt"}}},
          QVariantMap{{"A", QVariantList{"4.txt"}}}},
         {"A/1.txt", "A/2.txt", "B/3.txt", "A/4.txt"},
         {}},
        {"folders lose their outer slashes, files between them keep their run",
         {node("/Mac/a.txt"), node("/Mac/Docs/", false), node("/Mac/b.txt"), node("/top.txt")},
         {"Mac/Docs"},
         {QVariantMap{{"Mac", QVariantList{"a.txt", "b.txt"}}}, QVariantMap{{"", QVariantList{"top.txt"}}}},
         {"Mac/a.txt", "Mac/Docs", "Mac/b.txt", "top.txt"},
         {}},
        {"what the drive cannot take",
         {node("/", false), node("/Mac/../etc/", false), node("/Mac/./x/", false), node("/Mac/a\nb"),
          node("/Mac/../x.txt"), node("/Mac/ok.txt")},
         {},
         {QVariantMap{{"Mac", QVariantList{"ok.txt"}}}},
         {"/", "Mac/../etc", "Mac/./x", "Mac/a\nb", "Mac/../x.txt", "Mac/ok.txt"},
         {"/", "/Mac/../etc/", "/Mac/./x/", "/Mac/a\nb", "/Mac/../x.txt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SearchRows::DriveDelete sets = SearchRows::driveDeleteSets(c.rows);
        EXPECT_EQ(sets.folders, c.folders);
        EXPECT_EQ(sets.fileGroups, c.groups);
        EXPECT_EQ(sets.content, c.content);
        EXPECT_EQ(sets.refused, c.refused);
    }
}

// The search view over the account's delete controller, the utility
// stand-in, the web service stand-in and the daemon stand-in.
class SearchDeleteShare : public RemoteFileCommandsTest {
protected:
    void SetUp() override
    {
        RemoteFileCommandsTest::SetUp();
        search.setSession(&session);
        search.initializers();
        QObject::connect(&search, &SearchViewController::searchEnded, &context, [this] { ++searches; });
    }
    ZarnSearchController *engine() { return search.zarnSearchController(); }
    void deliverRows(const QVariantList &rows)
    {
        search.searchDidReceiveDataWithObject(rows, engine());
        search.searchDidFinishSuccessfully(engine());
    }
    template <typename Step>
    void runSearch(Step step)
    {
        const int before = searches;
        step();
        ASSERT_TRUE(waitForCondition([&] { return searches > before; }));
    }
    // The checked rows deleted with the button, the question answered.
    void deleteChecked(const char *click = "Yes")
    {
        session.clicks.script = {click};
        search.mSearchDeleteButton()->click();
        ASSERT_TRUE(waitForCondition([this] { return !search.isDeleteRunning(); }));
    }
    QStringList shown() const
    {
        QStringList paths;
        for (const FileSystemNode &n : search.mSearchResult())
            paths << n.fullPath();
        return paths;
    }
    // The restore source as its file keeps it, the volume made or not.
    void useSourceVolume(const QString &volume, bool present)
    {
        if (present)
            QDir().mkpath(platform::MountRoot::volumePath(volume));
        AccountFiles &files = AccountFiles::of(&session);
        ASSERT_TRUE(files.writeText(files.pathOf(ApplicationFile::LocalRestoreDestinationDrivePath),
                                    platform::MountRoot::volumePath(volume)));
    }
    QString deleteLog() { return readText(search.mDeleteSessionFilePath()); }
    // The arguments of the utility's search runs, in order.
    QList<QStringList> searchRuns()
    {
        QList<QStringList> runs;
        for (const ZarnStandIn::Received &run : zarn.received())
            if (run.effectiveArguments().contains("--search"))
                runs << run.effectiveArguments();
        return runs;
    }

    int searches = 0;
};

// Four checked drive files whose table order is A, A, B, A: three groups
// in that order, the folder apart, the drive named by the restore source's
// file.
TEST_F(SearchDeleteShare, DriveDeletionHandsTheGroupsInTableOrder)
{
    useSourceVolume("Drive", true);
    search.setIsLocalSearch(true);
    deliverRows({row("/Mac/A/1.txt", 1), row("/Mac/A/2.txt", 2), row("/Mac/B/3.txt", 3), row("/Mac/A/4.txt", 4),
                 row("/Mac/../x.txt", 5), row("/Mac/Docs/")});
    // Sorted by size the table reads A, A, B, A, the folder last.
    search.tableViewSortDescriptorsDidChange("Size", true);
    ASSERT_EQ(shown(), (QStringList{"/Mac/A/1.txt", "/Mac/A/2.txt", "/Mac/B/3.txt", "/Mac/A/4.txt", "/Mac/../x.txt",
                                    "/Mac/Docs/"}));
    for (int i = 0; i < 6; ++i)
        search.toggleCheckBoxState(i);
    deleteChecked();

    EXPECT_EQ(session.clicks.messages(), QStringList{kQuestion});
    EXPECT_EQ(deleter.mFileSetForDelete(),
              (QVariantList{QVariantMap{{"Mac/A", QVariantList{"1.txt", "2.txt"}}},
                            QVariantMap{{"Mac/B", QVariantList{"3.txt"}}},
                            QVariantMap{{"Mac/A", QVariantList{"4.txt"}}}}));
    EXPECT_EQ(deleter.mFolderSetFordelete(), QStringList{"Mac/Docs"});
    EXPECT_TRUE(deleter.mIsLocalDelete());
    EXPECT_EQ(deleter.DestinationPath(), platform::MountRoot::volumePath("Drive") + "/OrvaneLocal/Alice");
    const QString log = deleteLog();
    EXPECT_TRUE(log.startsWith(QStringLiteral("Orvane Version: %1 \nLocal Delete Operation \nUsername: Alice \n"
                                              "Delete From: /Volumes/Drive \n")
                                   .arg(platform::MainBundle::bundleVersion())))
        << log.toStdString();
    EXPECT_TRUE(log.contains("\nDelete Content:\n(\n    \"Mac/A/1.txt\",\n    \"Mac/A/2.txt\",\n    \"Mac/B/3.txt\",\n"
                             "    \"Mac/A/4.txt\",\n    \"Mac/../x.txt\",\n    \"Mac/Docs\"\n)\n"))
        << log.toStdString();
    // A path the drive cannot take is an item error, never handed on.
    EXPECT_TRUE(log.contains("Unable to perform delete operation.\nReason: Invalid path /Mac/../x.txt \n")) << log.toStdString();
    const QVariantList reports = daemonData("LogReports");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].toMap().value("operationStatus"), "Failure");
    EXPECT_EQ(reports[0].toMap().value("operationType"), "Delete");
    EXPECT_TRUE(search.mSearchDeleteButton()->isEnabled());
    EXPECT_TRUE(search.mContinuousProgress()->isHidden());
}

// The drive deleted from is the restore source kept in its file, not the
// backup destination nor whatever the restore view's menu shows.
TEST_F(SearchDeleteShare, EjectedDriveIsTheRestoreSourceOfItsFile)
{
    QDir().mkpath(platform::MountRoot::volumePath("Backup"));
    bool changed = false;
    OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(platform::MountRoot::volumePath("Backup"),
                                                                        &changed);
    view.selectLocalRestoreDevicePopup()->addItem("Backup");
    search.setIsLocalSearch(true);
    deliverRows({row("/Mac/a.txt")});
    search.toggleCheckBoxState(0);

    useSourceVolume("Gone", false);
    session.clicks.script = {"OK"};
    search.deleteButton();
    session.clicks.script = {"OK"};
    search.DeleteFileMenu(0);
    EXPECT_EQ(session.clicks.messages(), (QStringList{"Unable to proceed as destination volume ejected.",
                                                      "Unable to proceed as destination volume ejected."}));
    EXPECT_FALSE(search.isDeleteRunning());
    EXPECT_TRUE(zarn.received().isEmpty());

    // Its drive present, the deletion goes ahead whatever the menu shows.
    useSourceVolume("Source", true);
    session.clicks.asked.clear();
    session.clicks.script = {"No"};
    search.DeleteFileMenu(0);
    EXPECT_EQ(session.clicks.messages(), QStringList{kQuestion});
}

// A deduplicated account reports the device in front of each path: the
// session log and the restore tree take the path without it; the listing
// database queue takes the report as it came. The page is then asked again.
TEST_F(SearchDeleteShare, DeduplicatedPathsLoseTheirDevice)
{
    listTree();
    HCUtility::setUserTypeWithDedupState(true);
    search.setMRestoreDeviceId("ABCDdev1WXYZ");
    zarn.script({ZarnStandIn::Run::printing({searchLines({"/Studio/b.txt", "/Studio/c.txt"}, 0, kFiles)}),
                 ZarnStandIn::Run::printing({deleted("/ABCDdev1WXYZ/Studio/b.txt")}),
                 ZarnStandIn::Run::printing({searchLines({"/Studio/c.txt"}, 0, kFiles)}),
                 ZarnStandIn::Run::printing({searchLines({"/Studio/c.txt"}, 0, kFiles)})});
    runSearch([&] { search.searchforPathWithRoot("*", "/"); });
    search.toggleCheckBoxState(0);
    const int before = searches;
    deleteChecked();
    ASSERT_TRUE(waitForCondition([&] { return searches > before; }));

    const QString log = deleteLog();
    EXPECT_TRUE(log.contains("Deleted [12-14-2026 10:01:02] File: Studio/b.txt \n")) << log.toStdString();
    EXPECT_FALSE(log.contains("ABCDdev1WXYZ")) << log.toStdString();
    EXPECT_FALSE(node("Studio/b.txt"));
    EXPECT_TRUE(node("Studio/c.txt"));
    EXPECT_EQ(listingQueue.queuedDeletes(), QStringList{"/ABCDdev1WXYZ/Studio/b.txt"});
    EXPECT_EQ(shown(), QStringList{"/Studio/c.txt"});
}

// After an online delete the page shown is asked again from the identifier
// it was asked after, and the pages archived after it are gone: the next
// page comes from the account again.
TEST_F(SearchDeleteShare, OnlineDeleteAsksThePageAgainByItsIdentifier)
{
    zarn.script({ZarnStandIn::Run::printing({searchLines(names(1000, "p"), 0, kFiles)}),
                 ZarnStandIn::Run::printing({searchLines(names(1000, "q"), 1000, kFiles)}),
                 ZarnStandIn::Run::printing({searchLines(names(3, "r"), 2000, kFiles)}),
                 ZarnStandIn::Run::printing({deleted("/Mac/q0.txt") + deleted("/Mac/q1.txt")}),
                 // The page again and the session upload, in either order.
                 ZarnStandIn::Run::printing({searchLines(names(1000, "s"), 5000, kFiles)}),
                 ZarnStandIn::Run::printing({searchLines(names(1000, "s"), 5000, kFiles)}),
                 ZarnStandIn::Run::printing({searchLines(names(3, "t"), 6000, kFiles)})});
    runSearch([&] { search.searchforPathWithRoot("*", "/"); });
    runSearch([&] { search.NavigateContent(1); });
    runSearch([&] { search.NavigateContent(1); });
    search.NavigateContent(0);
    ASSERT_EQ(engine()->mCurrentPageIndex(), 1);
    ASSERT_EQ(zarn.received().size(), 3);
    search.toggleCheckBoxState(0);
    search.toggleCheckBoxState(1);
    const int before = searches;
    deleteChecked();
    ASSERT_TRUE(waitForCondition([&] { return searches > before; }));

    ASSERT_EQ(searchRuns().size(), 4);
    EXPECT_TRUE(searchRuns().at(3).contains("--rowid=999")) << searchRuns().at(3).join(' ').toStdString();
    EXPECT_EQ(engine()->mCurrentPageIndex(), 1);
    EXPECT_EQ(search.mSearchResult().size(), 1000);
    EXPECT_TRUE(search.checkedItems().isEmpty());
    EXPECT_EQ(search.mOutputLabel()->text(), "Showing 1001 - 2000 items");
    EXPECT_TRUE(deleteLog().endsWith("Deleted successfully \n--------------------------------------------------\n \n"));

    // The next page is asked once the session upload has had its run too.
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 6; }));
    runSearch([&] { search.NavigateContent(1); });
    ASSERT_EQ(searchRuns().size(), 5);
    EXPECT_TRUE(searchRuns().at(4).contains("--rowid=5999")) << searchRuns().at(4).join(' ').toStdString();
    EXPECT_EQ(shown().first(), "/Mac/t0.txt");
}

// A delete the controller reports no entry for searches nothing again, ends
// successfully and keeps the rows.
TEST_F(SearchDeleteShare, NoEntryReportedEndsWithoutSearchingAgain)
{
    zarn.script({ZarnStandIn::Run::printing({searchLines({"/Mac/a.txt", "/Mac/b.txt"}, 0, kFiles)}),
                 ZarnStandIn::Run::printing({})});
    runSearch([&] { search.searchforPathWithRoot("*", "/"); });
    session.clicks.script = {"Yes"};
    search.DeleteFileMenu(1);
    ASSERT_TRUE(waitForCondition([this] { return !search.isDeleteRunning(); }));
    EXPECT_EQ(searchRuns().size(), 1);
    EXPECT_EQ(shown(), (QStringList{"/Mac/a.txt", "/Mac/b.txt"}));
    const QString log = deleteLog();
    EXPECT_TRUE(log.contains("Delete Operation \n")) << log.toStdString();
    EXPECT_TRUE(log.contains("\nDelete Content:\n(\n    \"/Mac/b.txt\"\n)\n")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("\nEnd Time: 12-14-2026 10:01:02\n \nDeleted successfully \n"
                             "--------------------------------------------------\n \n"))
        << log.toStdString();
    const QVariantList reports = daemonData("LogReports");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].toMap().value("operationType"), "Delete");
    EXPECT_EQ(reports[0].toMap().value("operationStatus"), "Success");
    EXPECT_EQ(stagedUpload().value("opType"), "Delete");
    EXPECT_TRUE(dayRecords().contains("<status>Success</status>"));
    EXPECT_TRUE(search.mContinuousProgress()->isHidden());
}

// How a delete ends when something fails: item errors, a failure text, an
// empty failure text.
TEST_F(SearchDeleteShare, FailuresEndAsFailure)
{
    zarn.script({ZarnStandIn::Run::printing({searchLines({"/Mac/a.txt", "/Mac/b.txt"}, 0, kFiles)})});
    runSearch([&] { search.searchforPathWithRoot("*", "/"); });

    // An item the utility could not delete: no success lines, "Failure" everywhere.
    zarn.script({ZarnStandIn::Run::printing({"IOERROR [/Mac/b.txt] Reason: Permission denied\n"})});
    search.checkAllButton()->click();
    deleteChecked();
    QString log = deleteLog();
    EXPECT_TRUE(log.contains("/Mac/b.txt \n")) << log.toStdString();
    EXPECT_FALSE(log.contains("Deleted successfully")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("\nEnd Time: 12-14-2026 10:01:02\n \n")) << log.toStdString();
    QVariantList reports = daemonData("LogReports");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].toMap().value("operationStatus"), "Failure");
    EXPECT_TRUE(dayRecords().contains("<status>Failure</status>"));
    EXPECT_EQ(search.mOutputLabel()->text(), "Unable to delete. Try later.");
    EXPECT_TRUE(search.mSearchDeleteButton()->isEnabled());

    struct Case {
        const char *name;
        QString error;
        QString line; // empty: nothing about the failure in the session log
    };
    const QList<Case> cases = {
        {"unauthorized", "unauthorized user", "Unable to perform delete operation.\nReason: Unexpected error \n"
                                              "\nEnd Time: 12-14-2026 10:01:02\n \n"},
        {"other", "disk busy", "\nDelete operation failed with error: disk busy \n\nEnd Time: 12-14-2026 10:01:02\n \n"},
        {"empty", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        forgetDaemonMessages();
        QFile::remove(search.mDeleteSessionFilePath());
        // The delete hangs; the session upload ends at once.
        ASSERT_TRUE(SessionUpload::shared()->waitForDone(kEventWaitMs));
        zarn.clearReceived();
        zarn.script({ZarnStandIn::Run::hanging(), ZarnStandIn::Run::printing({})});
        session.clicks.script = {"Yes"};
        search.DeleteFileMenu(0);
        ASSERT_TRUE(waitForCondition([this] { return !zarn.received().isEmpty(); }));
        // The controller's failure as it reports it.
        search.deleteDidFailWithError(c.error, &deleter);
        deleter.setDelegate(nullptr);
        deleter.cancelDelete();
        ASSERT_TRUE(waitForCondition([this] { return !deleter.isRunning(); }));
        log = deleteLog();
        if (c.line.isEmpty()) {
            EXPECT_FALSE(log.contains("End Time")) << log.toStdString();
            EXPECT_FALSE(log.contains("failed")) << log.toStdString();
        } else {
            EXPECT_TRUE(log.endsWith(c.line)) << log.toStdString();
        }
        EXPECT_EQ(search.mOutputLabel()->text(), c.error);
        reports = daemonData("LogReports");
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports[0].toMap().value("operationStatus"), "Failure");
        EXPECT_FALSE(search.isDeleteRunning());
        EXPECT_TRUE(search.mContinuousProgress()->isHidden());
        EXPECT_EQ(shown(), (QStringList{"/Mac/a.txt", "/Mac/b.txt"}));
    }
}

// A cancelled delete (a sign-out) goes back to idle: busy state off,
// Delete on, the end time written, the rows as they were.
TEST_F(SearchDeleteShare, CancelReturnsToIdle)
{
    zarn.script({ZarnStandIn::Run::printing({searchLines({"/Mac/a.txt"}, 0, kFiles)}), ZarnStandIn::Run::hanging()});
    runSearch([&] { search.searchforPathWithRoot("*", "/"); });
    search.toggleCheckBoxState(0);
    session.clicks.script = {"Yes"};
    search.deleteButton();
    ASSERT_TRUE(waitForCondition([this] { return zarn.received().size() == 2; }));
    EXPECT_FALSE(search.mSearchDeleteButton()->isEnabled());
    EXPECT_FALSE(search.mContinuousProgress()->isHidden());
    EXPECT_EQ(search.mOpLabel()->text(), "Deleting...");
    deleter.cancelDelete();
    ASSERT_TRUE(waitForCondition([this] { return !search.isDeleteRunning(); }));
    EXPECT_TRUE(search.mSearchDeleteButton()->isEnabled());
    EXPECT_TRUE(search.mContinuousProgress()->isHidden());
    EXPECT_EQ(search.mOpLabel()->text(), "");
    EXPECT_TRUE(deleteLog().endsWith("\nEnd Time: 12-14-2026 10:01:02\n \n")) << deleteLog().toStdString();
    EXPECT_EQ(shown(), QStringList{"/Mac/a.txt"});
}

// Refusals change nothing: nothing checked, "No", the shared controller
// busy for another view, a legacy snapshot row.
TEST_F(SearchDeleteShare, Refusals)
{
    deliverRows({row("/Mac/a.txt")});
    search.deleteButton();
    EXPECT_EQ(search.mOutputLabel()->text(), "Select file(s) to delete");
    EXPECT_TRUE(session.clicks.asked.isEmpty());

    session.clicks.script = {"No"};
    search.DeleteFileMenu(0);
    EXPECT_EQ(session.clicks.messages(), QStringList{kQuestion});
    EXPECT_FALSE(search.isDeleteRunning());

    zarn.script({ZarnStandIn::Run::hanging()});
    deleter.startDelete({"/Other/x.txt"});
    ASSERT_TRUE(waitForCondition([this] { return !zarn.received().isEmpty(); }));
    session.clicks.asked.clear();
    search.DeleteFileMenu(0);
    EXPECT_EQ(search.mOutputLabel()->text(), "Unable to delete. Try later.");
    EXPECT_TRUE(session.clicks.asked.isEmpty());
    deleter.cancelDelete();
    ASSERT_TRUE(waitForCondition([this] { return !deleter.isRunning(); }));
    EXPECT_EQ(zarn.received().size(), 1);
}

// Three checked rows make three item parts in table order, no "&" at the
// end; a deduplicated account names its device; "SUCCESS:" opens the page.
TEST_F(SearchDeleteShare, ShareSendsTheRowsInTableOrder)
{
    User::sharedUser()->setISDefaultKey(true);
    deliverRows({row("/Mac/b.txt"), row("/Mac/Docs/"), row("/Mac/a.txt")});
    for (int i = 0; i < 3; ++i)
        search.toggleCheckBoxState(i);
    server.setReplies(kGetToken, {WebServiceStandIn::Reply::ok("SUCCESS:tok\r\n")});
    search.mSearchShareButton()->click();
    ASSERT_TRUE(waitForCondition([this] { return !session.openedPages.isEmpty(); }));
    EXPECT_EQ(session.openedPages, QList<QUrl>{HCUtility::desktopAutoSignInPage("tok", true)});
    QList<WebServiceStandIn::Request> requests = server.requestsFor(kGetToken);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].body, "uid=Alice&pwd=pw&op_type=share&filePaths=/Mac%2Fb%2Etxt&folderPaths=/Mac%2FDocs%2F"
                                "&filePaths=/Mac%2Fa%2Etxt");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(ServiceTestFiles::appInterfaceTrace().contains("pwd=")) << "the password is sent, never traced";

    HCUtility::setUserTypeWithDedupState(true);
    search.setMRestoreDeviceId("ABCDdev1WXYZ");
    search.setMRestoreNickName("Laptop");
    server.setReplies(kGetToken, {WebServiceStandIn::Reply::ok("ERROR:no")});
    search.ShareFileMenu(2);
    ASSERT_TRUE(waitForCondition([this] { return server.requestsFor(kGetToken).size() == 2; }));
    ASSERT_TRUE(waitForCondition([this] { return !search.getAccessTokenConnection(); }));
    EXPECT_EQ(server.requestsFor(kGetToken).at(1).body,
              "uid=Alice&pwd=pw&device_id=Laptop%5Fdev1&op_type=share&filePaths=/Mac%2Fa%2Etxt");
    EXPECT_EQ(session.openedPages.size(), 1) << "a reply other than success opens nothing";
}

// Nothing reaches the token service without a row, on a private-key
// account, or while the proxy trust gate is closed.
TEST_F(SearchDeleteShare, ShareRefusals)
{
    deliverRows({row("/Mac/a.txt")});
    User::sharedUser()->setISDefaultKey(true);
    search.shareButton();
    search.ShareFileMenu(-1);
    User::sharedUser()->setISDefaultKey(false);
    search.ShareFileMenu(0);
    EXPECT_EQ(session.clicks.messages(),
              (QStringList{"Select file(s)/folder(s) to share", "Select file(s)/folder(s) to share",
                           "Your account has been configured with a private encryption key.\n"
                           "File/folder sharing is allowed only for a default key account."}));

    User::sharedUser()->setISDefaultKey(true);
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(port)));
    search.ShareFileMenu(0);
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains("Proxy Failure:Failed to get token while searching"));
    EXPECT_FALSE(search.getAccessTokenConnection());
    EXPECT_TRUE(server.requestsFor(kGetToken).isEmpty());
}

// Behind a proxy whose check drips its reply, the window takes input while
// the check waits: a second share meanwhile asks nothing more. The limit on
// the check's whole time ends it, the user is told so, and no token is
// asked for.
TEST_F(SearchDeleteShare, ShareBehindASlowProxyAsksOnceAndSaysWhenTheCheckGivesUp)
{
    deliverRows({row("/Mac/a.txt")});
    User::sharedUser()->setISDefaultKey(true);
    TinyProxy proxy;
    ASSERT_TRUE(proxy.start()) << proxy.error().toStdString();
    ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(proxy.port())));
    server.setReply(QStringLiteral("/"), WebServiceStandIn::Reply::dripping(100, QByteArray(80, ' ')));
    env.setKey(QStringLiteral("ServiceRequestTimeLimit"), QStringLiteral("0.3"));

    bool sharedAgain = false;
    QTimer whileWaiting;
    whileWaiting.callOnTimeout([&] {
        if (sharedAgain || server.requestsFor(QStringLiteral("/")).isEmpty())
            return;
        sharedAgain = true;
        search.ShareFileMenu(0);
    });
    whileWaiting.start(10);
    search.ShareFileMenu(0);
    whileWaiting.stop();

    EXPECT_TRUE(sharedAgain) << "the window took nothing while the check waited";
    EXPECT_EQ(server.requestsFor(QStringLiteral("/")).size(), 1);
    EXPECT_EQ(server.dripsSentWhole(), 0);
    EXPECT_EQ(session.clicks.messages(), QStringList{ProxyGate::timeLimitText()});
    EXPECT_TRUE(server.requestsFor(kGetToken).isEmpty());
    EXPECT_FALSE(search.getAccessTokenConnection());
}
