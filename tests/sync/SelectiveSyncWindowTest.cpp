/*
 * Opens the selective-sync window through the pane, feeds it scripted XML folder listings and
 * checks the resulting tree, the Save button, the map file on disk and what reaches the sync
 * daemon. A test sets the reply for kBrowse, calls open(), which shows the window and waits for
 * its listings to end, then sets another reply before it expands or refreshes a folder. Replies
 * are chosen by request path and not by folder, so the order of setReply and the action decides
 * which names a folder receives. Prompts are answered from session.clicks.script, which has to be
 * filled before the action that asks, and pages the window opens are collected in
 * session.openedPages.
 */
#include "SyncTestSupport.h"
#include "TinyProxy.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/core/TextExtensions.h"
#include "sync/SelectiveSyncTreeModel.h"
#include "sync/SelectiveSyncViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

// The selective-sync window opened from the Cloud Drive view, listing
// against the web service stand-in: listings, clicks and Save with the map
// and the sync daemon's notification, refreshes, failures, the web token
// and the window's end at sign-out.

namespace {

using Reply = WebServiceStandIn::Reply;
// The same path is used to script the reply and to look up the recorded requests, so both must go
// through this constant.
const QString kBrowse = QStringLiteral("/sc/zarn/browseFolder");
const QString kToken = QStringLiteral("/orvane/desktop/getToken");

// Builds a SUCCESS tree with one item per name, in the order given. Names are HTML-escaped because
// they sit inside a quoted attribute, where a bare quote or ampersand would break the XML. The
// items differ in nothing but their name, so differences in the shown tree come from names alone.
QByteArray listingOf(std::initializer_list<const char *> folders)
{
    QByteArray body = R"(<?xml version="1.0"?><tree message="SUCCESS">)";
    for (const char *name : folders)
        body += R"(<item resname=")" + QString::fromUtf8(name).toHtmlEscaped().toUtf8()
                + R"(" ver="1" size="0" restype="0" lmd="2024/01/15 10:00:00" thumb="0"/>)";
    return body + "</tree>";
}

// Fixture that gives the sync account a details file aimed at the local server, and helpers that
// address tree nodes by their server path.
class SelectiveSyncWindow : public SyncFixture {
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        write(SyncStateFiles::Details, {{"OrvaneSync username", "su1"},
                                        {"OrvaneSync password", TextExtensions::encryptedString("sp")},
                                        {"zarnwebserver", server.hostAndPort()},
                                        {"zarnwebsrvrip", server.hostAndPort()}});
    }

    // Opens (or shows again) the window and waits for its listings.
    SelectiveSyncViewController *open()
    {
        // Goes through the pane's own command, so a second call shows the same controller again
        // until sign-out drops it. The returned pointer is not the caller's to delete.
        pane.selectiveSync();
        SelectiveSyncViewController *window = pane.getSelectiveSyncController();
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(settled(window));
        return window;
    }
    // Polls the count of running listings, so the listing must already have been started when this
    // is called, or it returns true at once. On a timeout it records a failure with the trace and
    // returns false, which lets an ASSERT in the caller stop the test.
    bool settled(SelectiveSyncViewController *window)
    {
        const bool done = waitForCondition([&] { return window->runningListings() == 0; });
        if (!done)
            ADD_FAILURE() << "listings still running; trace:\n" << ServiceTestFiles::appInterfaceTrace().toStdString();
        return done;
    }
    // Keeps the order of the tree, so comparing the result also checks sorting. A null node, or
    // one without a child list, gives an empty list.
    static QStringList childNames(SyncTreeViewNode *node)
    {
        QStringList names;
        if (const SyncTreeViewNode::Children *children = node ? node->getChildren() : nullptr) {
            for (const auto &child : *children)
                names << child->relativePath();
        }
        return names;
    }
    // Looks the node up afresh on each call and gives null for a path not in the tree. Tests
    // should not hold on to the result across a refresh, which replaces nodes.
    static SyncTreeViewNode *node(SelectiveSyncViewController *window, const char *path)
    {
        return window->mController()->getNodeForPath(QString::fromUtf8(path));
    }
    // A click on a row's box, as the outline sends it.
    static void click(SelectiveSyncViewController *window, const char *path)
    {
        // The index has to be in the check column. A failed ASSERT here leaves only this helper,
        // so the calling test still runs its next lines.
        const QModelIndex index = window->model()->indexOf(node(window, path), SelectiveSyncTreeModel::CheckColumn);
        ASSERT_TRUE(index.isValid()) << path;
        window->model()->setData(index, Qt::Unchecked, Qt::CheckStateRole);
    }
    QString mapPath() const { return pathOf(int(ApplicationFile::SelectiveSyncFilePath)); }
    // Counts every listing request recorded so far, so tests take the number before an action and
    // compare afterwards.
    int listingRequests() const { return int(server.requestsFor(kBrowse).size()); }
};

TEST_F(SelectiveSyncWindow, FirstOpeningListsCheckedFoldersAndSaveWritesTheMapAndTellsTheDaemon)
{
    // "Out of Box" and ".." must vanish while "Out of Boxes" stays, which rules out a filter by
    // prefix. The expected order docs, Out of Boxes, Photos ignores case; by character code the
    // lower-case docs would come last.
    server.setReply(kBrowse, Reply::ok(listingOf({"Photos", "Out of Box", "Out of Boxes", "..", "docs"})));
    SelectiveSyncViewController *window = open();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_EQ(SelectiveSyncStateList::readMap(mapPath()), QVariantMap());
    // With the line above this shows that after opening the map file is there but holds no entries
    // yet; the folder states are written only by Save.
    EXPECT_TRUE(QFileInfo::exists(mapPath()));
    EXPECT_EQ(server.requestsFor(kBrowse).first().formFields().value("p"), "/");
    // Checks the raw bytes as well as the parsed form: the slash is sent as it is, not as %2F, and
    // p is the last field.
    EXPECT_TRUE(server.requestsFor(kBrowse).first().body.endsWith("&p=/"));
    EXPECT_EQ(childNames(window->mController()->mRootItem()), QStringList({"docs", "Out of Boxes", "Photos"}));
    EXPECT_EQ(window->model()->rowCount(), 3);
    // Nothing has been changed yet, so there is nothing to save.
    EXPECT_FALSE(window->pOKButton()->isEnabled());
    EXPECT_TRUE(window->mMessageAtEmpty()->isHidden());

    // Opening a folder lists it under a "Loading..." row.
    server.setReply(kBrowse, Reply::ok(listingOf({"Work", "Old"})));
    window->outlineViewItemDidExpand(node(window, "/docs"));
    // Checked before waiting, because the placeholder is replaced as soon as the listing arrives.
    ASSERT_TRUE(window->isPlaceholder(node(window, "/docs")->childAtIndex(0)));
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(server.requestsFor(kBrowse).last().formFields().value("p"), "/docs");
    EXPECT_TRUE(server.requestsFor(kBrowse).last().body.endsWith("&p=/docs"));
    EXPECT_EQ(childNames(node(window, "/docs")), QStringList({"Old", "Work"}));

    click(window, "/docs/Old");
    EXPECT_TRUE(window->pOKButton()->isEnabled());
    // States are strings: "1" is ticked, "0" is not, "-1" is mixed. Unticking Old while Work stays
    // ticked turns /docs from "1" to "-1".
    EXPECT_EQ(window->SelectiveSyncArray().stateOf("/docs"), "-1");
    EXPECT_EQ(window->model()->data(window->model()->indexOf(node(window, "/docs")), Qt::CheckStateRole),
              QVariant(Qt::PartiallyChecked));

    // The answer must be queued first, since okBtnAction asks its question and acts on the answer
    // before it returns.
    session.clicks.script = {QStringLiteral("Yes")};
    window->okBtnAction();
    EXPECT_TRUE(session.clicks.messages().contains(SelectiveSyncViewController::kSavePrompt));
    // Save writes every listed folder, not just the one clicked: /docs is mixed, Old is off, and
    // Work, which was never clicked, is on like its parent was.
    const QVariantMap expected = {{"/docs", "-1"}, {"/docs/Old", "0"}, {"/docs/Work", "1"},
                                  {"/Out of Boxes", "1"}, {"/Photos", "1"}};
    EXPECT_EQ(SelectiveSyncStateList::readMap(mapPath()), expected);
    EXPECT_EQ(modeOf(mapPath()), 0644);
    // The notification travels over the bus, so it has to be waited for, unlike the map file,
    // which is complete when okBtnAction returns.
    ASSERT_TRUE(waitForCondition([&] { return daemon.selectiveSyncChanges() == 1; }));
    EXPECT_FALSE(window->window()->isVisible());
    // The saved states are now the ones to compare with, so the button goes back to disabled.
    EXPECT_FALSE(window->pOKButton()->isEnabled());

    // Nothing changed since: Save only closes.
    pane.selectiveSync();
    EXPECT_EQ(pane.getSelectiveSyncController(), window);
    // The list of messages still holds the earlier prompt, so the test compares counts instead of
    // expecting an empty list.
    const int asked = int(session.clicks.messages().size());
    window->okBtnAction();
    EXPECT_EQ(int(session.clicks.messages().size()), asked);
    EXPECT_FALSE(window->window()->isVisible());
    // Lets messages still under way arrive first; otherwise a second notification could come after
    // the check and go unnoticed.
    drainBus();
    EXPECT_EQ(daemon.selectiveSyncChanges(), 1);
}

TEST_F(SelectiveSyncWindow, NoInThePromptKeepsTheStatesAndCancelPutsThemBack)
{
    // A saved map with both folders on gives Cancel a known state to return to.
    write(int(ApplicationFile::SelectiveSyncFilePath), {{"/a", "1"}, {"/b", "1"}});
    server.setReply(kBrowse, Reply::ok(listingOf({"a", "b"})));
    SelectiveSyncViewController *window = open();
    ASSERT_TRUE(window);
    click(window, "/a");
    ASSERT_EQ(window->SelectiveSyncArray().stateOf("/a"), "0");

    // Answering No closes the window without touching the map or telling the daemon, but the
    // unticked /a stays in memory.
    session.clicks.script = {QStringLiteral("No")};
    window->okBtnAction();
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_EQ(SelectiveSyncStateList::readMap(mapPath()), QVariantMap({{"/a", "1"}, {"/b", "1"}}));
    drainBus();
    EXPECT_EQ(daemon.selectiveSyncChanges(), 0);

    pane.selectiveSync();
    EXPECT_EQ(pane.getSelectiveSyncController(), window);
    // The edit outlives hiding and showing the window, because the controller and its tree are
    // kept.
    EXPECT_EQ(node(window, "/a")->checkState(), 0);

    // Cancel is what discards the edit: both the node and the state list go from 0 back to the
    // saved 1.
    window->cancelBtnAction();
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_EQ(node(window, "/a")->checkState(), 1);
    EXPECT_EQ(window->SelectiveSyncArray().stateOf("/a"), "1");
}

TEST_F(SelectiveSyncWindow, RefreshingAFolderDropsOnlyItsOwnSubtree)
{
    // The names are a trap for path matching: "/x*" read as a wildcard would also cover "/xy", and
    // the subtree of "/xy" would be lost with it.
    server.setReply(kBrowse, Reply::ok(listingOf({"x*", "xy"})));
    SelectiveSyncViewController *window = open();
    ASSERT_TRUE(window);
    // One reply serves both expansions, so each folder gets a child called "in".
    server.setReply(kBrowse, Reply::ok(listingOf({"in"})));
    window->outlineViewItemDidExpand(node(window, "/x*"));
    window->outlineViewItemDidExpand(node(window, "/xy"));
    ASSERT_TRUE(settled(window));
    ASSERT_NE(node(window, "/x*/in"), nullptr);
    ASSERT_NE(node(window, "/xy/in"), nullptr);

    server.setReply(kBrowse, Reply::ok(listingOf({"new"})));
    window->refreshSelectedNode(node(window, "/x*"));
    // The old children go at once, before the new listing arrives, and a placeholder stands in for
    // them.
    EXPECT_EQ(node(window, "/x*/in"), nullptr);
    EXPECT_NE(node(window, "/xy/in"), nullptr);
    EXPECT_TRUE(window->isPlaceholder(node(window, "/x*")->childAtIndex(0)));
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(childNames(node(window, "/x*")), QStringList({"new"}));
    EXPECT_EQ(childNames(node(window, "/xy")), QStringList({"in"}));
}

TEST_F(SelectiveSyncWindow, ListingOfAFolderRefreshedMeanwhileChangesNothingWhenItEnds)
{
    server.setReply(kBrowse, Reply::ok(listingOf({"p"})));
    SelectiveSyncViewController *window = open();
    ASSERT_TRUE(window);
    server.setReply(kBrowse, Reply::ok(listingOf({"c"})));
    window->outlineViewItemDidExpand(node(window, "/p"));
    ASSERT_TRUE(settled(window));

    // "/p/c" is being listed (slowly) when "/p" is refreshed.
    server.setReplies(kBrowse, {Reply::delayed(800, listingOf({"d"})), Reply::ok(listingOf({"c2"}))});
    // The two replies are handed out in order of arrival: the first request gets the one delayed
    // by 800, the second gets c2 immediately.
    const int before = listingRequests();
    window->outlineViewItemDidExpand(node(window, "/p/c"));
    // The request for /p/c must have reached the server before /p is refreshed. Without this wait
    // the refresh could take the slow reply and the test would no longer exercise a late listing.
    ASSERT_TRUE(server.waitForRequests(int(server.requests().size()) + 1));
    ASSERT_EQ(listingRequests(), before + 1);
    window->refreshSelectedNode(node(window, "/p"));
    // A refresh does not stop the older listing, so both are counted and settled() waits for the
    // late reply too.
    EXPECT_EQ(window->runningListings(), 2);
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(childNames(node(window, "/p")), QStringList({"c2"}));
    // The late reply with "d" finds its folder gone and must not bring back /p/c or add a child
    // below it.
    EXPECT_EQ(node(window, "/p/c"), nullptr);
    EXPECT_EQ(node(window, "/p/c/d"), nullptr);
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains("no longer shown"));
}

TEST_F(SelectiveSyncWindow, FailedListingClosesTheWindowAlertsOnceAndTheNextShowingRefreshes)
{
    // An HTTP error ends the listing like a success does, so open() still settles, but with the
    // window hidden.
    server.setReply(kBrowse, Reply::withStatus(500));
    SelectiveSyncViewController *window = open();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->listingFailed());
    EXPECT_FALSE(window->window()->isVisible());
    EXPECT_EQ(session.clicks.messages(), QStringList({SelectiveSyncViewController::kListingFailed}));
    EXPECT_EQ(window->model()->rowCount(), 0);
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains("Failed to fetch the details becoz of"));

    server.setReply(kBrowse, Reply::ok(listingOf({"a"})));
    // The failure is remembered, so the next showing has to ask the server again instead of
    // showing the empty tree.
    const int before = listingRequests();
    window = open();
    EXPECT_GT(listingRequests(), before);
    EXPECT_FALSE(window->listingFailed());
    EXPECT_EQ(childNames(window->mController()->mRootItem()), QStringList({"a"}));
    // Still the one alert from the first attempt; the successful showing adds none.
    EXPECT_EQ(session.clicks.messages().size(), 1);
}

TEST_F(SelectiveSyncWindow, DaemonsUpdateNoticeRelistsAtTheNextShowing)
{
    server.setReply(kBrowse, Reply::ok(listingOf({"a"})));
    SelectiveSyncViewController *window = open();
    ASSERT_TRUE(window);
    server.setReply(kBrowse, Reply::ok(listingOf({"a", "b"})));
    daemon.postUpdateSelectiveSyncUI();
    // The notice only raises a flag. The tree is listed again when the window is next shown, which
    // also clears the flag.
    ASSERT_TRUE(waitForCondition([&] { return window->shouldRefreshSWindow(); }));
    window = open();
    EXPECT_FALSE(window->shouldRefreshSWindow());
    EXPECT_EQ(childNames(window->mController()->mRootItem()), QStringList({"a", "b"}));

    // "Refresh" on no row lists the whole tree again from a new root.
    server.setReply(kBrowse, Reply::ok(listingOf({"c"})));
    window->refreshSelectedNode(nullptr);
    EXPECT_EQ(node(window, "/a"), nullptr);
    // The root is fetched again from the controller because a full refresh replaces it; a root
    // pointer kept from before would be out of date.
    EXPECT_TRUE(window->isPlaceholder(window->mController()->mRootItem()->childAtIndex(0)));
    ASSERT_TRUE(settled(window));
    EXPECT_EQ(childNames(window->mController()->mRootItem()), QStringList({"c"}));
}

TEST_F(SelectiveSyncWindow, OpenFolderOnlyForAnExistingFolderInsideTheCloudDriveFolder)
{
    // Maps the account to its local folder, which the window needs to turn a server path such as
    // /docs into a place on disk.
    write(SyncStateFiles::FolderMap, {{"alice", homeFolder()}});
    ASSERT_TRUE(QDir().mkpath(homeFolder() + "/docs"));
    ASSERT_TRUE(QDir().mkpath(env.root() + "/outside"));
    // The link lies inside the Cloud Drive folder but leads outside it, so a check of the path
    // text alone would accept it.
    ASSERT_TRUE(QFile::link(env.root() + "/outside", homeFolder() + "/escape"));
    server.setReply(kBrowse, Reply::ok(listingOf({"docs", "escape", "missing"})));
    SelectiveSyncViewController *window = open();
    ASSERT_TRUE(window);

    EXPECT_TRUE(window->validateMenuItem("Open folder", node(window, "/docs")));
    EXPECT_FALSE(window->validateMenuItem("Open folder", node(window, "/escape")));
    // Listed by the server but without a local folder: it cannot be opened on disk, yet it can
    // still be viewed on the web.
    EXPECT_FALSE(window->validateMenuItem("Open folder", node(window, "/missing")));
    EXPECT_TRUE(window->validateMenuItem("View on web", node(window, "/missing")));
    EXPECT_TRUE(window->validateMenuItem("Refresh", nullptr));
    EXPECT_FALSE(window->validateMenuItem("View on web", nullptr));

    // openFolder makes the check itself and does not rely on the menu item having been disabled.
    window->openFolder(node(window, "/escape"));
    EXPECT_TRUE(session.openedPages.isEmpty());
    window->openFolder(node(window, "/docs"));
    ASSERT_EQ(session.openedPages.size(), 1);
    EXPECT_EQ(session.openedPages.first(), QUrl::fromLocalFile(QFileInfo(homeFolder() + "/docs").canonicalFilePath()));
}

TEST_F(SelectiveSyncWindow, WebAccessSendsTheEscapedFormAndOpensOnlyASuccessfulTokensPage)
{
    server.setReply(kBrowse, Reply::ok(listingOf({"a"})));
    SelectiveSyncViewController *window = open();
    ASSERT_TRUE(window);

    // The line break after the token must not end up in the address, which is expected to finish
    // with token=tok.
    server.setReply(kToken, Reply::ok("SUCCESS:tok\n"));
    window->webAcess("ann@x.com", "p&ss=1", "/Docs & more");
    ASSERT_TRUE(waitForCondition([&] { return !session.openedPages.isEmpty(); }));
    const WebServiceStandIn::Request request = server.requestsFor(kToken).first();
    // An unescaped password "p&ss=1" would be read as two fields, pwd=p and ss=1. The raw body may
    // therefore not contain it, while the decoded field must give it back whole.
    EXPECT_FALSE(request.body.contains("p&ss")) << request.body.toStdString();
    EXPECT_FALSE(request.body.contains(" ")) << request.body.toStdString();
    const QMap<QString, QString> fields = request.formFields();
    EXPECT_EQ(fields.value("uid"), "ann@x.com");
    EXPECT_EQ(fields.value("pwd"), "p&ss=1");
    EXPECT_EQ(fields.value("op_type"), "browseFolder");
    EXPECT_EQ(fields.value("folderPaths"), "/Docs & more");
    EXPECT_EQ(fields.value("from"), "sync");
    EXPECT_EQ(session.openedPages.first().toString(QUrl::FullyEncoded),
              env.keys().value("WebApplicationHostURL").toString() + "/orvane/desktop/Auto?token=tok");

    // A refusal, a SUCCESS without a token and an empty reply must all open nothing, so the count
    // stays at the one page opened above.
    for (const QByteArray &reply : {QByteArray("FAILURE:bad"), QByteArray("SUCCESS"), QByteArray("")}) {
        server.setReply(kToken, Reply::ok(reply));
        window->webAcess("ann", "pw", "/a");
        ASSERT_NE(window->tokenConnection(), nullptr);
        // The connection is dropped once its reply has been handled. Waiting for that matters, as
        // a check made earlier would pass before the reply was even read.
        ASSERT_TRUE(waitForCondition([&] { return window->tokenConnection() == nullptr; }));
        EXPECT_EQ(session.openedPages.size(), 1) << reply.toStdString();
    }
    // The account password must not appear in the trace file.
    EXPECT_FALSE(ServiceTestFiles::appInterfaceTrace().contains("p&ss=1"));
}

TEST_F(SelectiveSyncWindow, RefusedTrustGateSendsNoTokenRequest)
{
    server.setReply(kBrowse, Reply::ok(listingOf({"a"})));
    SelectiveSyncViewController *window = open();
    ASSERT_TRUE(window);
    TinyProxy proxy;
    ASSERT_TRUE(proxy.start(QStringLiteral("pxuser"), QStringLiteral("pxpass"))) << proxy.error().toStdString();
    // The proxy expects "pxpass" and the settings say "wrong", so the proxy check fails before a
    // token is asked for.
    ASSERT_TRUE(ServiceTestFiles::writeProxySettings(
        ServiceTestFiles::manualProxy(proxy.port(), QStringLiteral("pxuser"), QStringLiteral("wrong"))));
    window->BrowseWebsite(node(window, "/a"));
    EXPECT_EQ(window->tokenConnection(), nullptr);
    EXPECT_TRUE(server.requestsFor(kToken).isEmpty());
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains("Proxy Failure:Failed to get token while accessing web"));
    EXPECT_TRUE(session.openedPages.isEmpty());
}

// Behind a proxy whose check drips its reply, the window takes input while
// the check waits: a second click meanwhile asks nothing, and closing the
// window ends the wait with no token asked for and no page opened.
TEST_F(SelectiveSyncWindow, TheWebPagesProxyCheckTakesInputAndEndsWithTheWindow)
{
    server.setReply(kBrowse, Reply::ok(listingOf({"a"})));
    SelectiveSyncViewController *window = open();
    ASSERT_TRUE(window);
    TinyProxy proxy;
    ASSERT_TRUE(proxy.start()) << proxy.error().toStdString();
    ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(proxy.port())));
    server.setReply(QStringLiteral("/"), Reply::dripping(100, QByteArray(80, ' ')));
    QWidget *own = window->view()->window();
    ASSERT_TRUE(own->isVisible());

    // The timer callback runs inside the outer BrowseWebsite call, as that call handles events
    // while it waits. It does nothing until the check's request for "/" has arrived, then acts
    // once.
    bool closed = false;
    QTimer whileWaiting;
    whileWaiting.callOnTimeout([&] {
        if (closed || server.requestsFor(QStringLiteral("/")).isEmpty())
            return;
        // Set before the second BrowseWebsite, so a timer tick during that call returns at once
        // instead of clicking again.
        closed = true;
        window->BrowseWebsite(node(window, "/a"));
        own->close();
    });
    whileWaiting.start(10);
    // Returns only when the proxy check is over, which is why the click and the close have to come
    // from the timer.
    window->BrowseWebsite(node(window, "/a"));
    whileWaiting.stop();

    EXPECT_TRUE(closed);
    // One request for "/" means the second click started no check of its own.
    EXPECT_EQ(server.requestsFor(QStringLiteral("/")).size(), 1);
    // No dripping reply was sent to its end, so it was the closing of the window that ended the
    // wait.
    EXPECT_EQ(server.dripsSentWhole(), 0);
    EXPECT_TRUE(server.requestsFor(kToken).isEmpty());
    EXPECT_TRUE(session.openedPages.isEmpty());
    EXPECT_TRUE(session.clicks.messages().isEmpty());
}

TEST_F(SelectiveSyncWindow, SignOutTakesTheWindowDownAndTheNextOpeningStartsAgain)
{
    server.setReply(kBrowse, Reply::ok(listingOf({"a"})));
    // A QPointer turns null when its object is destroyed, so the test can look at it after
    // sign-out without touching freed memory.
    QPointer<SelectiveSyncViewController> window = open();
    ASSERT_TRUE(window);
    QPointer<QWidget> shown = window->window();
    ASSERT_TRUE(shown->isVisible());
    // Leaves an unsaved edit behind, to show below that it does not carry over to the next window.
    click(window, "/a");

    pane.removeSSChildWindowOnDisconnect();
    EXPECT_EQ(pane.getSelectiveSyncController(), nullptr);
    EXPECT_FALSE(shown->isVisible());
    // It goes when the main loop comes back round.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Sign-out hides the window at once but deletes it later, so these checks hold only after the
    // deferred deletions have been run.
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(shown.isNull());

    SelectiveSyncViewController *again = open();
    ASSERT_TRUE(again);
    // The new controller shows /a ticked and has nothing to save: the edit went away with the old
    // one.
    EXPECT_EQ(node(again, "/a")->checkState(), 1);
    EXPECT_FALSE(again->pOKButton()->isEnabled());
}

} // namespace
