#pragma once

#include "FakeSession.h"
#include "ServiceTestFiles.h"
#include "SyncDaemonStandIn.h"
#include "TestAccount.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/PropertyList.h"
#include "platform/SidebarBookmarks.h"
#include "session/SessionValues.h"
#include "sync/SyncAccount.h"
#include "sync/SyncFolderPanel.h"
#include "sync/SyncStateFiles.h"
#include "sync/SyncViewController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

// The Cloud Drive's neighbours for a test: its own root, the account
// "Alice", the web service, the sync daemon and the session fake; the
// account side and the pane wired as the shell wires them. Every
// notification name is the test's own.
class SyncFixture : public ::testing::Test {
protected:
    static inline const QString kCreate = QStringLiteral("/rozudar/appjsp/OVELiteSyncAccountConfigure.jsp");
    static inline const QString kCredentials = QStringLiteral("/cgi-bin/v1/user-details.cgi");
    static inline const QString kDetails = QStringLiteral("/sc/cgi-bin/get_ovsync_zarn_details_xml_ip.cgi");

    void SetUp() override
    {
        static int sCount = 0;
        const QString suffix = QStringLiteral("-%1-%2").arg(QCoreApplication::applicationPid()).arg(++sCount);
        QVariantMap keys;
        for (const char *key : {"EnableDisableSync", "RecalQuotaForSync", "RecalQuotaForSyncDone",
                                "disablingSyncFromMonitor", "EnableModifyButtonToChooseThePath", "syncFolderDeleted",
                                "selectiveSyncPlistDidChange", "updateSelectiveSyncUI"})
            keys.insert(QString::fromLatin1(key), QString::fromLatin1(key) + suffix);
        keys.insert(QStringLiteral("KeepSDAlive"), env.home() + QStringLiteral("/.orvane/KeepSDAlive"));
        keys.insert(QStringLiteral("OVSyncPassowordChangeFilePath"),
                    env.home() + QStringLiteral("/.orvane/SyncPasswordChange.plist"));
        keys.insert(QStringLiteral("pluginInstal"), env.home() + QStringLiteral("/.orvane/pluginInstal"));
        keys.insert(QStringLiteral("FinderRestartRefFilePath"), env.home() + QStringLiteral("/.orvane/FinderRestart"));
        env.setKeys(keys);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(env.root() + QStringLiteral("/config")));
        ServiceTestFiles::prepareTraceFolder();
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        setUpTestAccount();
        User *user = User::sharedUser();
        user->setPassword(QStringLiteral("pass&word=1"));
        user->setPrivateKey(QStringLiteral("key+1"));
        user->setMIsSubAccount(false);
        HCUtility::setTabViewPlanType(0);
        session.clicks.otherwise = {QStringLiteral("OK")};

        QObject::connect(&account, &SyncAccount::replyHandled, [this] { ++handled; });
        account.setPane(&pane);
        account.displaySyncView = [this] { ++syncViewShown; };
        account.injectFinderPluginAfterDelay = [this] { ++pluginInjections; };
        account.lastLoggedInUser = [this] { return lastUser; };
        pane.setSession(&session);
        pane.setSyncAccount(&account);
        // The sync daemon's stand-in hears this process's own notifications
        // over the bus: a test starts once one has gone round, so its first
        // notification is never posted before the stand-in can hear it.
        drainBus();
        daemon.clearOperations();
    }

    void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }

    QString pathOf(int number) const { return account.files().pathOf(number); }
    QVariantMap read(int number) const { return platform::PropertyList::readDictionary(pathOf(number)); }
    void write(int number, const QVariantMap &content) const
    {
        QDir().mkpath(QFileInfo(pathOf(number)).path());
        ASSERT_TRUE(platform::PropertyList::write(pathOf(number), content));
    }
    void writeRaw(const QString &path, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static int modeOf(const QString &path)
    {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    }
    QString homeFolder() const { return env.home() + QStringLiteral("/Doved-Ezura"); }

    // Replies of a whole sync sign-in.
    void scriptSignIn(const QByteArray &syncUser = "su1", const QByteArray &details = kGoodDetails)
    {
        server.setReply(kCredentials, credentialsReply("plan=\"Pro\" pns_sync=\"pns.example\" password_sync=\"sp1\" "
                                                       "username_sync=\""
                                                       + syncUser + "\""));
        server.setReply(kDetails, WebServiceStandIn::Reply::ok(details));
    }
    // The service's user-details form: words of a "login" element.
    static WebServiceStandIn::Reply credentialsReply(const QByteArray &attributes)
    {
        return WebServiceStandIn::Reply::ok("<root><login " + attributes + "></login></root>");
    }
    static WebServiceStandIn::Reply creationReply(const QByteArray &attributes)
    {
        return WebServiceStandIn::Reply::ok("<accountconfigure " + attributes + "/>");
    }
    static inline const QByteArray kGoodDetails =
        R"({"zarnsrvr":"sync7","zarnsrvrip":"10.0.0.7","zarnwebsrvr":"web7><x","zarnwebsrvrip":"10.0.0.8"})";

    // Starts a sync sign-in as the account sign-in does, and waits until
    // its last request has been answered and handled.
    void signInFromLogin()
    {
        session.state().flags.isPerformSyncLogingCalledOnce = false;
        account.setIsFromLogin(true);
        account.performSyncLogin();
    }
    bool waitForRequests(const QString &path, int count)
    {
        return waitForCondition([&] { return server.requestsFor(path).size() >= count; });
    }
    // Notifications of one sender arrive in order: once this probe is seen,
    // everything posted before it has been seen too.
    void drainBus()
    {
        const int before = daemon.operations().count(QStringLiteral("probe"));
        SessionValues::postNotification(HCLocalizedString(QStringLiteral("EnableDisableSync")),
                                        {{QStringLiteral("Operation"), QStringLiteral("probe")}});
        ASSERT_TRUE(waitForCondition([&] { return daemon.operations().count(QStringLiteral("probe")) > before; }));
    }
    // "EnableDisableSync" operations the sync daemon received so far.
    QStringList operations()
    {
        drainBus();
        QStringList operations = daemon.operations();
        operations.removeAll(QStringLiteral("probe"));
        return operations;
    }

    // Runs the event loop until the account side has handled count more
    // replies than before.
    bool waitForReplies(int count)
    {
        const int target = handled + count;
        const bool came = waitForCondition([&] { return handled >= target; });
        if (!came)
            ADD_FAILURE() << "replies handled: " << handled << " of " << target << "; requests "
                          << server.requests().size() << "; trace:\n"
                          << ServiceTestFiles::appInterfaceTrace().toStdString();
        return came;
    }

    TestEnvironment env;
    WebServiceStandIn server;
    FakeSession session;
    SyncDaemonStandIn daemon;
    SyncAccount account{&session};
    SyncViewController pane;
    QString lastUser;
    int syncViewShown = 0;
    int pluginInjections = 0;
    int handled = 0;
};

// A location panel that answers with the folder it is given and records
// what it was asked.
class ScriptedFolderPanel : public SyncFolderPanel {
public:
    explicit ScriptedFolderPanel(std::optional<QString> answer, QStringList *asked = nullptr)
        : mAnswer(std::move(answer))
        , mAsked(asked)
    {
    }
    std::optional<QString> chooseFolder(QWidget *, const Choice &choice) override
    {
        if (mAsked)
            mAsked->append(choice.directory);
        return mAnswer;
    }

private:
    std::optional<QString> mAnswer;
    QStringList *mAsked;
};
