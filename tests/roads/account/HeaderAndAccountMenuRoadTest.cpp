// The window's header and its account menu, every control reached by its
// name, each with what must follow outside the application.

#include "ControlTableRoad.h"

#include "NotificationListener.h"
#include "ServiceTestFiles.h"
#include "TinyProxy.h"
#include "foundation/net/ProxyGate.h"

#include <QTimer>
#include <QUrlQuery>

class HeaderAndAccountMenuRoad : public ControlTableRoad {
protected:
    QUrl page(const QString &path) const { return QUrl(web.url().toString() + path); }
    int timesOpened(const QUrl &wanted) const { return int(openedPages().count(wanted)); }
    // The menu closes after each of its items: a user opens it again.
    std::function<void()> fromTheMenu(const QString &item)
    {
        return [this, item] {
            press(QStringLiteral("Account menu"));
            press(item);
        };
    }
    bool tokenPageOpened(const QString &token) const
    {
        for (const QUrl &opened : openedPages()) {
            if (opened.path().endsWith(QLatin1String("/desktop/Auto"))
                && QUrlQuery(opened).queryItemValue(QStringLiteral("token")) == token)
                return true;
        }
        return false;
    }
    bool tokenAskedFor(const QString &operation) const
    {
        for (const WebServiceStandIn::Request &request : web.requestsFor(QStringLiteral("/orvane/desktop/getToken"))) {
            if (request.formFields().value(QStringLiteral("op_type")) == operation)
                return true;
        }
        return false;
    }
    void serveUpgradeToken();
};

TEST_F(HeaderAndAccountMenuRoad, EveryControlOfTheHeaderAndTheMenuDoesWhatItSays)
{
    NotificationListener notices;
    web.setReply(QStringLiteral("/orvane/desktop/getToken"), WebServiceStandIn::Reply::ok("SUCCESS:tok-1"));
    signIn();
    showTab(QStringLiteral("Backup"));
    const auto noticed = [&notices](const QString &object) {
        return !notices.seenNamed(QStringLiteral("OpenPreferencesNotification"), object).isEmpty();
    };
    reachEach({
        {QStringLiteral("Help"), QStringLiteral("the shown tab's help page opens"),
         [&] { return timesOpened(page(QStringLiteral("/help/Mac/backup"))) == 1; }},
        {QStringLiteral("Account menu"), QStringLiteral("the account menu shows"),
         [&] { return isShown(QStringLiteral("Disconnect")); }},
        {QStringLiteral("Account Settings"), QStringLiteral("the service hands a token and the account page opens"),
         [&] { return tokenAskedFor(QStringLiteral("account")) && tokenPageOpened(QStringLiteral("tok-1")); },
         [&] { press(QStringLiteral("Account Settings")); }},
        {QStringLiteral("Online Help"), QStringLiteral("the help pages open"),
         [&] { return timesOpened(page(QStringLiteral("/help/Mac/default.htm"))) == 1; },
         fromTheMenu(QStringLiteral("Online Help"))},
        {QStringLiteral("Video Tutorial"), QStringLiteral("the videos open"),
         [&] { return timesOpened(page(QStringLiteral("/videos"))) == 1; }, fromTheMenu(QStringLiteral("Video Tutorial"))},
        {QStringLiteral("Proxy Settings"), QStringLiteral("the monitor is asked for its preferences"),
         [&] { return noticed(QString()); }, fromTheMenu(QStringLiteral("Proxy Settings"))},
        {QStringLiteral("Send Error Report"), QStringLiteral("the monitor is asked for its report form"),
         [&] { return noticed(QStringLiteral("sendErrorReport")); }, fromTheMenu(QStringLiteral("Send Error Report"))},
        {QStringLiteral("Bandwidth Test"), QStringLiteral("the upload and download tests show"),
         [&] { return isShown(QStringLiteral("Upload")) && isShown(QStringLiteral("Download")); },
         fromTheMenu(QStringLiteral("Bandwidth Test"))},
    });
}

// Upgrade asks the account's web server for a token and opens the upgrade
// page with it.
TEST_F(HeaderAndAccountMenuRoad, UpgradeOpensTheUpgradePage)
{
    start();
    serveUpgradeToken();
    signIn();
    reachEach({
        {QStringLiteral("Upgrade"), QStringLiteral("the service hands a token and the upgrade page opens"),
         [&] { return tokenAskedFor(QStringLiteral("upgrade")) && tokenPageOpened(QStringLiteral("tok-2")); }},
    });
}

// Behind a proxy that answers its check a byte at a time, Upgrade waits with
// the window taking input: pressed again meanwhile, it asks nothing more. The
// limit on the check's whole time ends the wait and says so; no token is
// asked for through a proxy that was never shown sound.
TEST_F(HeaderAndAccountMenuRoad, UpgradeBehindASlowProxyWaitsTakingInputAndSaysWhenItGivesUp)
{
    start();
    serveUpgradeToken();
    signIn();
    TinyProxy proxy;
    ASSERT_TRUE(proxy.start()) << proxy.error().toStdString();
    ASSERT_TRUE(ServiceTestFiles::writeProxySettings(ServiceTestFiles::manualProxy(proxy.port())));
    web.setReply(QStringLiteral("/"), WebServiceStandIn::Reply::dripping(100, QByteArray(80, ' ')));
    env.setKey(QStringLiteral("ServiceRequestTimeLimit"), QStringLiteral("0.5"));
    answer(ProxyGate::timeLimitText(), QStringLiteral("OK"));

    bool pressedAgain = false;
    QTimer whileWaiting;
    whileWaiting.callOnTimeout([&] {
        if (pressedAgain || web.requestsFor(QStringLiteral("/")).isEmpty())
            return;
        pressedAgain = true;
        press(QStringLiteral("Upgrade"));
    });
    whileWaiting.start(10);
    press(QStringLiteral("Upgrade"));
    ASSERT_TRUE(waitForCondition([&] { return armedStepsRan(); })) << "nothing told of the check's end";
    whileWaiting.stop();

    EXPECT_TRUE(pressedAgain) << "the window took nothing while the check waited";
    // The second press started no check of its own: one end, told once.
    EXPECT_EQ(applicationTrace().count(QStringLiteral("Asking the user: ") + ProxyGate::timeLimitText()), 1);
    EXPECT_EQ(web.dripsSentWhole(), 0);
    EXPECT_FALSE(tokenAskedFor(QStringLiteral("upgrade")));
}

void HeaderAndAccountMenuRoad::serveUpgradeToken()
{
    // The account's web server is the stand-in.
    web.setReply(QStringLiteral("/cgi-bin/v1/user-details.cgi"),
                 WebServiceStandIn::Reply::ok(
                     "<root><login acctype=\"RIDUZA\" accstat=\"A\" Username=\"alice\" Password=\"pw1\" "
                     "zarnsrvr=\"srv.example.com\" zarnsrvrip=\"127.0.0.1\" zarnwebsrvr=\"w.example\" zarnwebsrvrip=\""
                     + web.hostAndPort().toUtf8()
                     + "\" plan=\"Basic\" plan_type=\"1\" cnfgstat=\"SET\" enctype=\"DEFAULT\" "
                       "OrvaneQuota=\"10737418240\" OrvaneQuotaUsed=\"1073741824\" dedup=\"on\"/></root>"));
    web.setReply(QStringLiteral("/orvane/desktop/getToken"), WebServiceStandIn::Reply::ok("SUCCESS:tok-2"));
}
