// Legacy accounts: the recalculation request against the web-service
// stand-in, the 30 s reload that follows the daemon's recalculation flags,
// the used size from the listing database, and the upgrade-token reply.

#include "QuotaTestSupport.h"

#include "ServiceTestFiles.h"
#include "WebServiceStandIn.h"
#include "foundation/config/HCLocalizedString.h"
#include "storage/sqlcipher/OVDatabaseWrapper.h"

#include <QFile>
#include <QThread>

namespace {

using Reply = WebServiceStandIn::Reply;
const QString kRecalculate = QStringLiteral("/cgi-bin/recalculate_mac.cgi");
// These three flags are written together by setFlags; a quota reload chooses its label and spinner
// by them.
const QString kShouldPerform = QStringLiteral("Should perform listing for recalculate");
const QString kListingDone = QStringLiteral("Is listing done for recalculate");
const QString kInProgress = QStringLiteral("isLDBOperationInProgress");

} // namespace

class LegacyQuotaTest : public QuotaTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and the server is started before its address is
        // written into the service keys and given to the user as web server.
        QuotaTest::SetUp();
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        ServiceTestFiles::prepareTraceFolder();
        User *user = User::sharedUser();
        user->setZarnUser(false);
        // Name and password hold "&", "=" and a space, characters that would split or alter a form
        // body if they were sent unescaped.
        user->setUserName(QStringLiteral("ann&co"));
        user->setPassword(QStringLiteral("p=ss word"));
        user->setWebServerIP(server.hostAndPort());
        // Long enough never to fire by itself; the retry is shortened.
        main.setQuotaIntervals(10 * kEventWaitMs, 20);
        setFlags(true, false, false);
    }
    void TearDown() override
    {
        // The shared user outlives this fixture, so the name with "&" is replaced before the base
        // class finishes.
        User::sharedUser()->setUserName(QStringLiteral("Alice"));
        QuotaTest::TearDown();
    }
    // Writes the whole file each time, so no flag survives from an earlier call. The folder is
    // made first because a fresh environment may lack it.
    void setFlags(bool shouldPerform, bool listingDone, bool inProgress)
    {
        const QString path = applicationFile(ApplicationFile::LDBDetailsFilePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(platform::PropertyList::write(
            path, QVariantMap{{kShouldPerform, shouldPerform}, {kListingDone, listingDone}, {kInProgress, inProgress}}));
    }
    void recalculate()
    {
        // The job counts as in progress as soon as this call returns, so the wait below cannot end
        // before the job has begun. When the request is refused at once, there is simply nothing
        // to wait for.
        main.recalculateQuota();
        ASSERT_TRUE(waitForCondition([this] { return !main.isJobInProgress(); }));
    }
    bool quotaFileExists() { return QFileInfo::exists(applicationFile(ApplicationFile::UserDetailsPath)); }

    WebServiceStandIn server;
};

TEST_F(LegacyQuotaTest, RecalculationReplyInKilobytesIsStoredAndShown)
{
    // The reply gives total and used size in kilobytes, with blanks and a line end to be trimmed.
    // 5242880 KB / 1024 = 5120 MB and 1048576 KB / 1024 = 1024 MB are stored, and 1024 of 5120
    // gives the level 20.
    server.setReply(kRecalculate, Reply::ok(" 5242880 : 1048576\n"));
    main.recalculateQuota();
    // Checked before the event loop runs again, so the reply cannot have been handled yet and the
    // waiting state is what shows.
    EXPECT_TRUE(main.isJobInProgress());
    EXPECT_EQ(label(), QStringLiteral("Calculating Quota..."));
    EXPECT_TRUE(spinnerShown());
    ASSERT_TRUE(waitForCondition([this] { return !main.isJobInProgress(); }));

    EXPECT_EQ(storedQuotaTexts(), (QStringList{QStringLiteral("5120.000000"), QStringLiteral("1024.000000")}));
    EXPECT_EQ(levels, QList<long>{20});
    EXPECT_EQ(label(), QStringLiteral("%1 of %2 used").arg(sizeText(1073741824.0), sizeText(5368709120.0)));
    EXPECT_EQ(tooltip(), label());
    EXPECT_FALSE(spinnerShown());

    const QList<WebServiceStandIn::Request> sent = server.requestsFor(kRecalculate);
    ASSERT_EQ(sent.size(), 1);
    // Both values escaped: neither can change the form's shape.
    EXPECT_EQ(sent.first().formFields(),
              (QMap<QString, QString>{{QStringLiteral("USER"), QStringLiteral("ann&co")},
                                      {QStringLiteral("PASSWD"), QStringLiteral("p=ss word")}}));
    // The raw body is checked as well as the decoded fields: "&" travels as %26 and "=" as %3D.
    // The comparison stops before the space, whose encoding is left open.
    EXPECT_TRUE(sent.first().body.startsWith("USER=ann%26co&PASSWD=p%3Dss"));
    EXPECT_TRUE(sent.first().header("User-Agent").startsWith("Orvane"));
    // The daemon is asked to recalculate the listing too.
    EXPECT_EQ(platform::PropertyList::readDictionary(applicationFile(ApplicationFile::BGFilePath)),
              (QVariantMap{{QStringLiteral("Users"), QVariantList{QStringLiteral("ann&co")}}}));
}

TEST_F(LegacyQuotaTest, RepliesWithoutTwoFieldsStoreNothing)
{
    struct Case {
        const char *name;
        QByteArray body;
        bool spinnerAfter;
    };
    // A usable reply splits at the colon into exactly two parts. "1:2:3" splits into three and is
    // stored no more than a reply without a colon.
    const QList<Case> cases = {
        {"no colon", "5242880\n", false},
        {"empty", "", false},
        {"three fields", "1:2:3", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply(kRecalculate, Reply::ok(c.body));
        recalculate();
        EXPECT_FALSE(quotaFileExists());
        EXPECT_TRUE(levels.isEmpty());
        EXPECT_EQ(spinnerShown(), c.spinnerAfter);
    }
}

TEST_F(LegacyQuotaTest, FailedRecalculationFreesTheDisplayAndRetriesLater)
{
    server.setReply(kRecalculate, Reply::withStatus(500));
    // Both intervals are far longer than a wait lasts, so the retry stays pending while it is
    // looked at and does not fire during the checks.
    main.setQuotaIntervals(10 * kEventWaitMs, 10 * kEventWaitMs);
    recalculate();
    EXPECT_TRUE(main.isRsyncQuotaRetryPending());
    EXPECT_FALSE(spinnerShown());
    // The number of requests is measured and not assumed, since one failed recalculation may try
    // more than once. The wait further down uses it to ask for another full round.
    const qsizetype firstTries = server.requestsFor(kRecalculate).size();
    EXPECT_GE(firstTries, 1);
    // The display shows the flags' state again at once.
    main.reloadQuotaDetails();
    EXPECT_EQ(levels, QList<long>{0});

    // Sign-out drops the retry.
    main.stopRsyncQuotaReload();
    EXPECT_FALSE(main.isRsyncQuotaRetryPending());

    // A short retry sends the same request again.
    main.setQuotaIntervals(10 * kEventWaitMs, 20);
    recalculate();
    const qsizetype secondTries = server.requestsFor(kRecalculate).size();
    // Requests so far plus one round: reaching this count takes the retry, because the test itself
    // starts no further recalculation before it.
    ASSERT_TRUE(server.waitForRequests(int(secondTries + firstTries)));
    EXPECT_EQ(server.requestsFor(kRecalculate).last().body, server.requestsFor(kRecalculate).first().body);
    // A new recalculation replaces a pending retry.
    server.setReply(kRecalculate, Reply::ok("10240:1024"));
    main.recalculateQuota();
    // Read straight after the call, so the old retry is gone when the new recalculation starts and
    // not just when its reply arrives.
    EXPECT_FALSE(main.isRsyncQuotaRetryPending());
    ASSERT_TRUE(waitForCondition([this] { return !main.isJobInProgress(); }));
}

TEST_F(LegacyQuotaTest, RefusedTrustGateSendsNothing)
{
    const std::unique_ptr<WebServiceStandIn> intercepting = WebServiceStandIn::startForgedProxy();
    ASSERT_TRUE(intercepting);
    // With the proxy settings pointing at the forged proxy, the check ahead of the request
    // refuses.
    ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(intercepting->serverPort())));
    main.recalculateQuota();
    // No wait is needed: the refusal is known when the call returns. Unlike a failed reply, it
    // leaves no retry behind.
    EXPECT_FALSE(main.isJobInProgress());
    EXPECT_FALSE(main.isRsyncQuotaRetryPending());
    EXPECT_FALSE(spinnerShown());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(ServiceTestFiles::appInterfaceTrace().contains(QStringLiteral("Proxy Failure:")));
    // The daemon's share of the recalculation is still asked for.
    EXPECT_EQ(platform::PropertyList::readDictionary(applicationFile(ApplicationFile::BGFilePath))
                  .value(QStringLiteral("Users")),
              QVariantList{QStringLiteral("ann&co")});
}

TEST_F(LegacyQuotaTest, ReloadFollowsTheRecalculationFlags)
{
    // 6144 MB used of 5120 MB is 120 percent, so the stored figures exceed the quota on purpose:
    // the reload's bar and the reply's level below treat that differently.
    writeQuotaFile({{QuotaFile::kTotal, 5120.0}, {QuotaFile::kUsed, 6144.0}});
    struct Case {
        const char *name;
        bool shouldPerform, listingDone, inProgress;
        QString label;
        bool downloading;
    };
    const QString shown = QStringLiteral("%1 of %2 used").arg(sizeText(6 * kGB), sizeText(5 * kGB));
    // The first two rows show a waiting label and set no level, which is why the list holds the
    // single value 100 after the loop.
    const QList<Case> cases = {
        {"daemon not started", false, false, false, QStringLiteral("Recalculating Quota..."), true},
        {"daemon listing", true, false, true, QStringLiteral("Calculating Quota..."), true},
        {"listing done", false, true, false, shown, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setFlags(c.shouldPerform, c.listingDone, c.inProgress);
        main.reloadQuotaDetails();
        EXPECT_EQ(label(), c.label);
        EXPECT_EQ(tabs->mIsLDBDownloadingFromServer(), c.downloading);
        EXPECT_EQ(spinnerShown(), c.downloading);
    }
    // 6 GB of 5 GB: a full bar on the reload...
    EXPECT_EQ(levels, QList<long>{100});
    // ...and the whole figure from a recalculation reply.
    server.setReply(kRecalculate, Reply::ok("5242880:6291456"));
    // 6291456 of 5242880 KB is 120 percent, and here the level is passed on without the cap of the
    // reload.
    recalculate();
    EXPECT_EQ(levels.last(), 120);

    // While a job runs the reload shows nothing new.
    main.setIsJobInProgress(true);
    setFlags(false, false, false);
    main.reloadQuotaDetails();
    EXPECT_EQ(label(), shown);
}

TEST_F(LegacyQuotaTest, ReloadTimerRunsUntilSignOut)
{
    setFlags(false, false, false);
    // Both intervals are cut to 20 ms so that the timer ticks within the waits; the fixture's
    // value is too long to fire.
    main.setQuotaIntervals(20, 20);
    main.startRsyncQuotaReload();
    ASSERT_TRUE(waitForCondition([this] { return label() == QLatin1String("Recalculating Quota..."); }));
    // No event loop runs between this write and the next, so a tick cannot see the new flags
    // without the quota file. Otherwise the first level could be 0, as for a missing file, and not
    // 20.
    setFlags(true, false, false);
    writeQuotaFile({{QuotaFile::kTotal, 5120.0}, {QuotaFile::kUsed, 1024.0}});
    ASSERT_TRUE(waitForCondition([this] { return !levels.isEmpty(); }));
    EXPECT_EQ(levels.first(), 20);
    main.stopRsyncQuotaReload();
    EXPECT_FALSE(main.isRsyncQuotaReloadRunning());
}

TEST_F(LegacyQuotaTest, StoredQuotaOrRecalculationAtSignIn)
{
    server.setReply(kRecalculate, Reply::ok("5242880:1048576"));
    struct Case {
        const char *name;
        QVariantMap stored; // empty: no file
        bool recalculates;
    };
    // A stored used size above zero is enough to skip the request. A used size of zero is treated
    // like a missing file and asks the server again.
    const QList<Case> cases = {
        {"no quota file", {}, true},
        {"used size stored", {{QuotaFile::kTotal, 5120.0}, {QuotaFile::kUsed, 10.0}}, false},
        {"nothing used", {{QuotaFile::kTotal, 5120.0}, {QuotaFile::kUsed, 0.0}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A row that recalculates stores its reply, so the files are removed before each row;
        // otherwise the next one would find a quota it did not write.
        QFile::remove(applicationFile(ApplicationFile::UserDetailsPath));
        QFile::remove(applicationFile(ApplicationFile::BGFilePath));
        if (!c.stored.isEmpty())
            writeQuotaFile(c.stored);
        server.clearRequests();
        main.loadQuotaDetails();
        // The decision is made within the call, so it can be read before the reply is waited for.
        EXPECT_EQ(main.isJobInProgress(), c.recalculates);
        ASSERT_TRUE(waitForCondition([this] { return !main.isJobInProgress(); }));
        EXPECT_EQ(server.requestsFor(kRecalculate).size(), c.recalculates ? 1 : 0);
    }
}

TEST_F(LegacyQuotaTest, UsedSizeFromTheListingDatabaseOnAWorkerThread)
{
    QString folder = applicationFile(ApplicationFile::LDBFolder);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    {
        // The block ends with the database closed, so the worker later opens a finished file and
        // not one still held here.
        OVDatabaseWrapper wrapper;
        ASSERT_TRUE(wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QStringLiteral("ann&co"), true, nullptr));
        const QString na = QStringLiteral("NA");
        // Two records of half a gigabyte add up to 1 GB, that is 1024 MB. The quota file written
        // below says 1 MB used, so a stored 1024 can only come from the listing.
        for (const char *path : {"\\\\Mac\\a", "\\\\Mac\\b"})
            wrapper.insertRecordShouldEncryptListingCGIError({QString::fromLatin1(path), QStringLiteral("d"), qint64(kGB / 2), na,
                                                              na, false, na, na},
                                                             false, true, nullptr);
        wrapper.closeDatabase();
    }
    writeQuotaFile({{QuotaFile::kTotal, 5120.0}, {QuotaFile::kUsed, 1.0}});
    QThread *worker = QThread::create([this] { main.updateQuotaAfterBackupUsingLDB(); });
    worker->start();
    // This thread keeps running its event loop while the worker computes, so display updates
    // posted to it can be delivered. Joining the worker first would block that loop.
    ASSERT_TRUE(waitForCondition([this] { return !levels.isEmpty(); }));
    // The thread must have ended before it is deleted; Qt aborts when a running QThread is
    // destroyed.
    worker->wait();
    delete worker;
    EXPECT_EQ(levels, QList<long>{20});
    EXPECT_EQ(storedQuotaTexts(), (QStringList{QStringLiteral("5120.000000"), QStringLiteral("1024.000000")}));
    EXPECT_EQ(label(), QStringLiteral("%1 of %2 used").arg(sizeText(kGB), sizeText(5 * kGB)));
}

TEST_F(LegacyQuotaTest, UpgradeTokenOpensTheEscapedPageOnTheConfiguredSite)
{
    QList<QUrl> opened;
    // Pages are recorded instead of opened. The list is declared before the opener is set because
    // the opener holds a reference to it.
    main.setPageOpener([&opened](const QUrl &page) { opened.append(page); });
    const QString tokenPath = QStringLiteral("/orvane/desktop/getToken");
    struct Case {
        const char *name;
        QByteArray reply;
        bool storageAccount;
        QString page; // empty: nothing opens
    };
    const QString site = HCLocalizedString(QStringLiteral("WebApplicationHostURL"));
    const QString sister = QStringLiteral("https://") + HCLocalizedString(QStringLiteral("SisterServiceWebHost"));
    // The part after "SUCCESS:" is trimmed and escaped, so "to+k/en&x=1" becomes
    // to%2Bk%2Fen%26x%3D1 and stays one parameter. The kind of account chooses the site and path,
    // and a reply that reports failure opens nothing.
    const QList<Case> cases = {
        {"storage account", "SUCCESS:to+k/en&x=1\n", true, site + QStringLiteral("/orvane/desktop/Auto?token=to%2Bk%2Fen%26x%3D1")},
        {"legacy account", "SUCCESS:abc", false, sister + QStringLiteral("/qmanager/desktop/Auto?token=abc")},
        {"failure", "FAILURE:no", true, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        User::sharedUser()->setZarnUser(c.storageAccount);
        server.setReply(tokenPath, Reply::ok(c.reply));
        ScriptURLConnection *connection = main.setupConnectionForURLAndRetryURLWithHTTPBodyWithOutPutFormat(
            server.url(tokenPath), server.url(tokenPath), "op_type=upgrade", QString());
        // Registered before the event loop runs again, so the controller already knows this
        // connection as the token request when its reply comes in.
        main.setGetAccessTokenConnection(connection);
        // The guarded pointer turns null when the connection is destroyed. That marks the end of
        // the exchange in the failure row too, where no page would signal it.
        const QPointer<ScriptURLConnection> gone(connection);
        ASSERT_TRUE(waitForCondition([&gone] { return gone.isNull(); }));
        if (c.page.isEmpty()) {
            EXPECT_TRUE(opened.isEmpty());
        } else {
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened.first().toString(QUrl::FullyEncoded), c.page);
        }
    }
}
