/*
 * Runs the sync sign-in against scripted web replies and checks which requests it sends, which
 * state files it writes and what the user, the pane and the daemon are told. A sign-in first asks
 * for credentials, then uses the sync user and password from that reply to ask for the details,
 * and writes the details file only when both are usable. Tests script the replies, start the
 * sign-in and wait for the expected number of replies before they read files. The flag
 * isPerformSyncLogingCalledOnce lets one sign-in through, so a test that calls performSyncLogin
 * again has to clear it first.
 */
#include "SyncTestSupport.h"

#include "foundation/core/TextExtensions.h"
#include "session/SessionValues.h"

// The sync sign-in against the web service: the sync details file and the
// state files it writes, the replies that stop it, the creation of the sync
// account.

namespace {

using Reply = WebServiceStandIn::Reply;

using SyncSignIn = SyncFixture;

} // namespace

TEST_F(SyncSignIn, WritesANewDetailsFileTheSyncDaemonCanUse)
{
    scriptSignIn();
    signInFromLogin();
    ASSERT_TRUE(waitForReplies(2));

    const auto credentials = server.requestsFor(kCredentials);
    ASSERT_EQ(credentials.size(), 1);
    // The name goes to the server as "Alice", while the state files use "alice" as their key.
    EXPECT_EQ(credentials.first().formFields().value(QStringLiteral("username")), QStringLiteral("Alice"));
    // The & and = in the password and the + in the key have a meaning in form data, so they come
    // back intact only if they were escaped.
    EXPECT_EQ(credentials.first().formFields().value(QStringLiteral("password")), QStringLiteral("pass&word=1"));
    EXPECT_EQ(credentials.first().formFields().value(QStringLiteral("pvtkey")), QStringLiteral("key+1"));
    const auto details = server.requestsFor(kDetails);
    ASSERT_EQ(details.size(), 1);
    // These are the sync user and password taken from the credentials reply, not the account's
    // own.
    EXPECT_EQ(details.first().formFields().value(QStringLiteral("username")), QStringLiteral("su1"));
    EXPECT_EQ(details.first().formFields().value(QStringLiteral("password")), QStringLiteral("sp1"));

    const QVariantMap file = read(SyncStateFiles::Details);
    // The whole map is compared, so an extra key fails the test just like a missing one.
    // UserAtServer is put together from the sync user and zarnserver: su1 and sync7 give
    // "su1@sync7::halcove".
    const QVariantMap expected{
        {"Orvane username", "alice"},
        {"Orvane password", TextExtensions::encryptedString(QStringLiteral("pass&word=1"))},
        {"isDefaultKey", false},
        {"Orvane privateKey", TextExtensions::encryptedString(QStringLiteral("key+1"))},
        {"OrvaneSync username", "su1"},
        {"OrvaneSync password", TextExtensions::encryptedString(QStringLiteral("sp1"))},
        {"Account plan", "Pro"},
        {"Pnsserver", "pns.example"},
        {"IP", "10.0.0.7"},
        {"zarnwebsrvrip", "10.0.0.8"},
        {"zarnwebserver", "web7"},
        {"UserAtServer", "su1@sync7::halcove"},
        {"Sync container path", homeFolder()},
        {"Unlink status", "0"},
        {"zarnserver", "sync7"},
        {"Pause", "0"},
        {"Re-initialize", "0"},
        {"Move in progress", "0"},
    };
    EXPECT_EQ(file, expected);
    // The details hold passwords, so only the owner may read them; the folder map and enable state
    // below are readable by others.
    EXPECT_EQ(modeOf(pathOf(SyncStateFiles::Details)), 0600);
    EXPECT_TRUE(QFileInfo(homeFolder()).isDir());
    EXPECT_EQ(read(SyncStateFiles::FolderMap), (QVariantMap{{"alice", homeFolder()}}));
    EXPECT_EQ(modeOf(pathOf(SyncStateFiles::FolderMap)), 0644);
    EXPECT_EQ(read(SyncStateFiles::EnableState), (QVariantMap{{"alice", false}}));
    EXPECT_EQ(modeOf(pathOf(SyncStateFiles::EnableState)), 0644);
    EXPECT_TRUE(QFileInfo::exists(pathOf(SyncStateFiles::FirstUse)));
    // Sync stays off: no copy, no sidebar entry; the quota is asked for.
    EXPECT_FALSE(QFileInfo::exists(pathOf(SyncStateFiles::GeneralCopy)));
    EXPECT_TRUE(daemon.waitForQuotaRequests(1));
    EXPECT_TRUE(platform::SidebarBookmarks::lines().isEmpty());
    // Started by the account sign-in: the pane is not told.
    EXPECT_EQ(pane.locateSyncFolderTag(), 0);
    EXPECT_FALSE(account.isFromLogin());
}

TEST_F(SyncSignIn, AnExistingDetailsFileKeepsWhatOnlyANewFileGets)
{
    // Some keys are set only in a new file. The old values here differ from what the server sends
    // or a new file would get, so an overwrite would show.
    write(SyncStateFiles::Details, {{"Unlink status", "1"}, {"zarnserver", "old"}, {"Pause", "1"},
                                    {"Re-initialize", "1"}, {"Move in progress", "1"}, {"USEDQUOTASIZE", 5},
                                    {"Daemon's own", "kept"}, {"IP", "old"}});
    scriptSignIn();
    signInFromLogin();
    ASSERT_TRUE(waitForReplies(2));

    const QVariantMap file = read(SyncStateFiles::Details);
    for (const char *key : {"Unlink status", "Pause", "Re-initialize", "Move in progress"})
        EXPECT_EQ(file.value(QString::fromLatin1(key)).toString(), QStringLiteral("1")) << key;
    // zarnserver keeps "old" although the reply brings a server name, whereas IP is brought up to
    // date by the same sign-in. A key the sign-in does not know is kept as well.
    EXPECT_EQ(file.value("zarnserver").toString(), QStringLiteral("old"));
    EXPECT_EQ(file.value("Daemon's own").toString(), QStringLiteral("kept"));
    EXPECT_EQ(file.value("IP").toString(), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(file.value("OrvaneSync username").toString(), QStringLiteral("su1"));
    // The first-use mark goes with a newly made details file only.
    EXPECT_FALSE(QFileInfo::exists(pathOf(SyncStateFiles::FirstUse)));
    // Quota requests arrive over the bus, so a count of zero means something only once it has been
    // drained.
    drainBus();
    EXPECT_EQ(daemon.quotaRequests(), 0);
}

TEST_F(SyncSignIn, APasswordChangeTurnsSyncBackOnAndAddsTheSidebarEntry)
{
    const QString changes = env.home() + QStringLiteral("/.orvane/SyncPasswordChange.plist");
    QDir().mkpath(QFileInfo(changes).path());
    // The entry for alice makes her sign-in turn sync on and is then removed; bob's entry belongs
    // to another account and must stay.
    ASSERT_TRUE(platform::PropertyList::write(changes, QVariantMap{{"alice", true}, {"bob", true}}));
    // A bookmark already there shows that the new entry is put first and that the old one is kept
    // below it.
    platform::SidebarBookmarks::insertFirst(QStringLiteral("/srv/Other place"));
    scriptSignIn();
    signInFromLogin();
    ASSERT_TRUE(waitForReplies(2));

    EXPECT_EQ(read(SyncStateFiles::EnableState), (QVariantMap{{"alice", true}}));
    EXPECT_EQ(platform::PropertyList::readDictionary(changes), (QVariantMap{{"bob", true}}));
    // Unlike a sign-in that leaves sync off, this one tells the daemon to enable it, injects the
    // plugin once and writes the general copy, which must match the details exactly.
    ASSERT_TRUE(daemon.waitForOperations(1));
    EXPECT_EQ(daemon.operations(), QStringList{QStringLiteral("EnableSync")});
    EXPECT_TRUE(waitForCondition([&] { return pluginInjections == 1; }));
    EXPECT_EQ(read(SyncStateFiles::GeneralCopy), read(SyncStateFiles::Details));
    EXPECT_EQ(modeOf(pathOf(SyncStateFiles::GeneralCopy)), 0600);
    EXPECT_EQ(platform::SidebarBookmarks::lines(),
              (QStringList{QUrl::fromLocalFile(homeFolder()).toString(), QStringLiteral("file:///srv/Other%20place")}));
}

TEST_F(SyncSignIn, ASecondSignInDoesNothingUntilTheFlagIsCleared)
{
    // A refused credentials reply ends the sign-in after one request, so counting those requests
    // counts the sign-ins that really ran.
    server.setReply(kCredentials, credentialsReply("message=\"FAILURE\" desc=\"no\""));
    signInFromLogin();
    account.performSyncLogin();
    ASSERT_TRUE(waitForReplies(1));
    // The flag still blocks after the first sign-in has ended, not only while it is running.
    account.performSyncLogin();
    session.state().flags.isPerformSyncLogingCalledOnce = false;
    account.performSyncLogin();
    ASSERT_TRUE(waitForReplies(1));
    // Four attempts, two requests: the first, and the one after the flag was cleared.
    EXPECT_EQ(server.requestsFor(kCredentials).size(), 2);
}

TEST_F(SyncSignIn, CredentialRepliesThatEndTheSignIn)
{
    // The second case succeeds but names no sync user, so there is nothing to ask the details with
    // and the sign-in stops just as it does on a refusal.
    struct Case {
        const char *name;
        QByteArray reply;
    } cases[] = {
        {"failure", "message=\"FAILURE\" desc=\"blocked\""},
        {"no sync account yet", "message=\"SUCCESS\" plan=\"Pro\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, requests from the case before would still be counted.
        server.clearRequests();
        server.setReply(kCredentials, credentialsReply(c.reply));
        signInFromLogin();
        ASSERT_TRUE(waitForReplies(1));
        EXPECT_TRUE(server.requestsFor(kDetails).isEmpty());
        EXPECT_FALSE(account.isFromLogin());
        EXPECT_FALSE(QFileInfo::exists(pathOf(SyncStateFiles::Details)));
    }
}

TEST_F(SyncSignIn, DetailRepliesThatFailUnderEachStarter)
{
    // In turn: a refusal, a success with no data, a reply with a server name but nothing else, and
    // valid JSON that is not an object. None may leave a details file.
    const QByteArray failing[] = {R"({"message":"FAILURE","desc":"x"})", R"({"message":"SUCCESS"})",
                                  R"({"zarnsrvr":"s1"})", R"([1, 2])"};
    for (const QByteArray &reply : failing) {
        // Each reply runs under all four mixes of the two flags, which makes 16 sign-ins.
        for (const bool fromLogin : {true, false}) {
            for (const bool handle : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1 fromLogin %2 handle %3")
                                 .arg(QString::fromUtf8(reply))
                                 .arg(fromLogin)
                                 .arg(handle)
                                 .toStdString());
                session.clicks.asked.clear();
                scriptSignIn("su1", reply);
                // performSyncLogin is called directly here, so the flag left set by the round
                // before must be cleared or nothing would be sent.
                session.state().flags.isPerformSyncLogingCalledOnce = false;
                session.state().flags.handleSyncEnable = handle;
                account.setIsFromLogin(fromLogin);
                account.performSyncLogin();
                ASSERT_TRUE(waitForReplies(2));
                EXPECT_FALSE(QFileInfo::exists(pathOf(SyncStateFiles::Details)));
                EXPECT_EQ(pane.locateSyncFolderTag(), SyncPaneRules::kDisabledTag);
                // Only the switch's sign-in tells the user.
                EXPECT_EQ(session.clicks.messages().contains(SyncAccount::failedToEnableText()), !fromLogin && handle);
                // Both marks are cleared on failure whatever they were, so the next sign-in does
                // not inherit who started this one.
                EXPECT_FALSE(account.isFromLogin());
                EXPECT_FALSE(session.state().flags.handleSyncEnable);
            }
        }
    }
}

TEST_F(SyncSignIn, AWrappedSyncUserIsSentAndStoredWithoutItsMarkup)
{
    // The reply's last word carries the element's end.
    server.setReply(kCredentials, credentialsReply("password_sync=\"sp1\" username_sync=\"su9\""));
    // In the credentials reply username_sync comes last, so a parser that splits at blanks would
    // pick up the closing markup with su9. The clean name must reach both the details request and
    // the file.
    server.setReply(kDetails, Reply::ok(kGoodDetails));
    signInFromLogin();
    ASSERT_TRUE(waitForReplies(2));
    EXPECT_EQ(server.requestsFor(kDetails).first().formFields().value(QStringLiteral("username")),
              QStringLiteral("su9"));
    EXPECT_EQ(read(SyncStateFiles::Details).value("OrvaneSync username").toString(), QStringLiteral("su9"));
    EXPECT_EQ(read(SyncStateFiles::Details).value("zarnwebserver").toString(), QStringLiteral("web7"));
}

TEST_F(SyncSignIn, TheUnlinkMarkStopsTheSignInOnlyUnderTheAccountModelsName)
{
    // A refusal keeps each sign-in that gets through to one credentials request, so the counts
    // below show which one was stopped.
    server.setReply(kCredentials, credentialsReply("message=\"FAILURE\""));
    const QString unlink = pathOf(SyncStateFiles::Unlink);
    QDir().mkpath(QFileInfo(unlink).path());

    // A mark under "alice" does not stop the sign-in of "Alice": the request is sent and the mark
    // is set to false.
    SyncDaemonStandIn::setUnlinkMark(unlink, QStringLiteral("alice"), true);
    signInFromLogin();
    ASSERT_TRUE(waitForReplies(1));
    EXPECT_EQ(server.requestsFor(kCredentials).size(), 1);
    EXPECT_EQ(platform::PropertyList::readDictionary(unlink), (QVariantMap{{"alice", false}}));

    SyncDaemonStandIn::setUnlinkMark(unlink, QStringLiteral("Alice"), true);
    signInFromLogin();
    // The stopped sign-in has still used up the flag, although it sent no request; the count stays
    // at 1 and the mark under "Alice" stays true.
    EXPECT_TRUE(session.state().flags.isPerformSyncLogingCalledOnce);
    EXPECT_EQ(server.requestsFor(kCredentials).size(), 1);
    EXPECT_EQ(platform::PropertyList::readDictionary(unlink), (QVariantMap{{"alice", false}, {"Alice", true}}));
}

TEST_F(SyncSignIn, UnreadableSharedFilesAreLeftAsTheyAre)
{
    // These files hold entries for several accounts. Writing a fresh map over one that cannot be
    // read would lose the others' entries, so the bytes must stay the same.
    const QByteArray garbage("not a property list");
    writeRaw(pathOf(SyncStateFiles::FolderMap), garbage);
    writeRaw(pathOf(SyncStateFiles::EnableState), garbage);
    const QString changes = env.home() + QStringLiteral("/.orvane/SyncPasswordChange.plist");
    writeRaw(changes, garbage);
    // A folder already there may be another account's: with an unreadable
    // map it is not taken over.
    QDir().mkpath(homeFolder());
    scriptSignIn();
    signInFromLogin();
    ASSERT_TRUE(waitForReplies(2));

    EXPECT_EQ(bytesOf(pathOf(SyncStateFiles::FolderMap)), garbage);
    EXPECT_EQ(bytesOf(pathOf(SyncStateFiles::EnableState)), garbage);
    EXPECT_EQ(bytesOf(changes), garbage);
    // The usual folder exists and nothing shows whose it is, so the account name is appended and a
    // separate folder is used.
    EXPECT_EQ(read(SyncStateFiles::Details).value("Sync container path").toString(),
              homeFolder() + QStringLiteral("_alice"));
}

TEST_F(SyncSignIn, CreationRepliesStartASignInOrReportTheFailure)
{
    // signsIn expects a sign-in to follow the creation reply; reportsFailure expects the message
    // to the user. The reply with "queued" does neither, which leaves the creation in process.
    struct Case {
        const char *name;
        Reply reply;
        bool signsIn;
        bool reportsFailure;
    } cases[] = {
        {"success in lower case", creationReply("res=\"success\" desc=\"Account CONFIGURED SUCCESSFULLY\""), true,
         false},
        {"success without configuration", creationReply("res=\"SUCCESS\" desc=\"queued\""), false, false},
        {"already configured", creationReply("message=\"ERROR\" desc=\"User ALREADY CONFIGURED\""), true,
         false},
        {"invalid user", creationReply("message=\"ERROR\" desc=\"INVALID USER\""), false, true},
        {"invalid password", creationReply("message=\"ERROR\" desc=\"INVALID PASSWORD\""), false, true},
        {"invalid parameters", creationReply("message=\"ERROR\" desc=\"INVALID PARAMETERS\""), false, true},
        {"other error", creationReply("message=\"ERROR\" desc=\"busy\""), false, true},
        {"connection error", Reply::withStatus(500), false, true},
    };
    // The sign-in that may follow only has to be seen to start, so its credentials are refused and
    // it ends there.
    server.setReply(kCredentials, credentialsReply("message=\"FAILURE\""));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        session.clicks.asked.clear();
        server.setReply(kCreate, c.reply);
        pane.setIsSyncUserCreationInProcess(false);
        pane.startSyncActivateAnimation();
        // Set as if a sign-in had already run: the one that follows a creation must go ahead all
        // the same.
        session.state().flags.isPerformSyncLogingCalledOnce = true;
        account.createSyncUser();
        // One reply for the creation, and a second for the credentials when a sign-in follows.
        ASSERT_TRUE(waitForReplies(c.signsIn ? 2 : 1));
        EXPECT_EQ(server.requestsFor(kCredentials).size(), c.signsIn ? 1 : 0);
        EXPECT_EQ(session.clicks.messages(),
                  c.reportsFailure ? QStringList{SyncAccount::failedToEnableText()} : QStringList());
        // An acknowledged failure ends the activation.
        EXPECT_EQ(pane.isSyncUserCreationInProcess(), !c.reportsFailure);
    }
}

TEST_F(SyncSignIn, AFailedCredentialsRequestTellsOnlyTheSwitch)
{
    // The request itself fails here, so there is no reply text to judge, unlike the refusals
    // above.
    server.setReply(kCredentials, Reply::withStatus(500));
    for (const bool handle : {false, true}) {
        SCOPED_TRACE(handle);
        session.clicks.asked.clear();
        session.state().flags.isPerformSyncLogingCalledOnce = false;
        session.state().flags.handleSyncEnable = handle;
        // Marked as started by the login in both rounds, so handleSyncEnable is the only
        // difference between them.
        account.setIsFromLogin(true);
        account.performSyncLogin();
        ASSERT_TRUE(waitForReplies(1));
        EXPECT_FALSE(account.isFromLogin());
        // The message depends on handleSyncEnable alone at this stage. When the details fail
        // instead, a sign-in marked as coming from the login stays silent even with that flag set.
        EXPECT_EQ(session.clicks.messages().contains(SyncAccount::failedToEnableText()), handle);
    }
}
