// The window's header and its account menu, every control reached by its
// name, each with what must follow outside the application.

#include "ControlTableRoad.h"

#include "NotificationListener.h"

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
    // The account's web server is the stand-in.
    web.setReply(QStringLiteral("/cgi-bin/v1/user-details.cgi"),
                 WebServiceStandIn::Reply::ok(
                     "<root><login acctype=\"RIDUZA\" accstat=\"A\" Username=\"alice\" Password=\"pw1\" "
                     "zarnsrvr=\"srv.example.com\" zarnsrvrip=\"127.0.0.1\" zarnwebsrvr=\"w.example\" zarnwebsrvrip=\""
                     + web.hostAndPort().toUtf8()
                     + "\" plan=\"Basic\" plan_type=\"1\" cnfgstat=\"SET\" enctype=\"DEFAULT\" "
                       "OrvaneQuota=\"10737418240\" OrvaneQuotaUsed=\"1073741824\" dedup=\"on\"/></root>"));
    web.setReply(QStringLiteral("/orvane/desktop/getToken"), WebServiceStandIn::Reply::ok("SUCCESS:tok-2"));
    signIn();
    reachEach({
        {QStringLiteral("Upgrade"), QStringLiteral("the service hands a token and the upgrade page opens"),
         [&] { return tokenAskedFor(QStringLiteral("upgrade")) && tokenPageOpened(QStringLiteral("tok-2")); }},
    });
}
