#include "../foundation_widgets/ScreenshotFolder.h"
#include "LocalBackupTestSupport.h"
#include "PlainHttpStandIn.h"
#include "SsdpDeviceStandIn.h"
#include "WindowFit.h"

#include "localbackup/LocalBackupLocationWindow.h"
#include "localbackup/LocalDestinationModel.h"
#include "localbackup/WifiDriveReplies.h"
#include "localbackup/WifiDriveSearch.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QNetworkProxy>
#include <QProgressBar>
#include <QPushButton>

#include <functional>

namespace {

// The name and type go in unescaped, so a caller can pass a character reference such as "&#x1;"
// and have the XML reader meet it.
QByteArray description(const QByteArray &name, const QByteArray &type = "urn:schemas-upnp-org:device:MediaServer:1")
{
    // The root has a default namespace here, while the bare bodies in DescriptionReader have none;
    // the reader has to find the device in both.
    return "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><URLBase>x</URLBase>"
           "<device><deviceType>"
        + type + "</deviceType><friendlyName>" + name + "</friendlyName></device></root>\n";
}

} // namespace

// --- The reply filter and the description reader, without a network ---

TEST(WifiDriveRepliesTest, OnlySendersOnThisNetworkCount)
{
    const struct {
        const char *address;
        bool accepted;
    } cases[] = {
        {"127.0.0.1", true},        {"127.255.0.9", true},     {"10.1.2.3", true},      {"172.16.0.1", true},
        {"172.31.255.254", true},   {"172.32.0.1", false},     {"172.15.255.255", false}, {"192.168.1.20", true},
        {"192.169.0.1", false},     {"169.254.7.7", true},     {"8.8.8.8", false},      {"11.0.0.1", false},
        {"::1", false},             {"fe80::1", false},        {"2001:db8::5", false},  {"::ffff:192.168.1.5", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WifiDriveReplies::isAcceptableSender(QHostAddress(QString::fromLatin1(c.address))), c.accepted)
            << c.address;
}

// A location is accepted only as plain http, on the sender's own IP address, with a valid port or
// none, and with a path ending in /rootDesc.xml.
TEST(WifiDriveRepliesTest, LocationsMustBeTheSendersOwnPlainAddress)
{
    const QHostAddress sender(QStringLiteral("192.168.1.20"));
    // An accepted location is the text after "LOCATION:" untrimmed, which is why most expected
    // values begin with a blank and the "no blank" row does not. The header name is matched with
    // its letter case, so "Location: " yields nothing. Port 99999 fails because ports end at
    // 65535.
    const struct {
        const char *what;
        QByteArray reply;
        QStringList accepted;
    } cases[] = {
        {"with a port", SsdpDeviceStandIn::replyNaming({"http://192.168.1.20:8200/rootDesc.xml"}),
         {" http://192.168.1.20:8200/rootDesc.xml"}},
        {"without a port", SsdpDeviceStandIn::replyNaming({"http://192.168.1.20/rootDesc.xml"}),
         {" http://192.168.1.20/rootDesc.xml"}},
        {"another host", SsdpDeviceStandIn::replyNaming({"http://192.168.1.21:8200/rootDesc.xml"}), {}},
        {"a host name", SsdpDeviceStandIn::replyNaming({"http://evil.example/rootDesc.xml"}), {}},
        {"https", SsdpDeviceStandIn::replyNaming({"https://192.168.1.20/rootDesc.xml"}), {}},
        {"ftp", SsdpDeviceStandIn::replyNaming({"ftp://192.168.1.20/rootDesc.xml"}), {}},
        {"a bad port", SsdpDeviceStandIn::replyNaming({"http://192.168.1.20:99999/rootDesc.xml"}), {}},
        {"user info", SsdpDeviceStandIn::replyNaming({"http://x@192.168.1.20/rootDesc.xml"}), {}},
        {"no path", SsdpDeviceStandIn::replyNaming({"http://192.168.1.20:8200"}), {}},
        {"another description", SsdpDeviceStandIn::replyNaming({"http://192.168.1.20/desc.xml"}), {}},
        {"other letter case", SsdpDeviceStandIn::replyNaming({"http://192.168.1.20/rootDesc.xml"}, "Location: "), {}},
        {"no blank", SsdpDeviceStandIn::replyNaming({"http://192.168.1.20/rootDesc.xml"}, "LOCATION:"),
         {"http://192.168.1.20/rootDesc.xml"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WifiDriveReplies::locationsIn(c.reply, sender).accepted, c.accepted) << c.what;

    // A public sender is dropped whatever it names; so is a datagram over the bound.
    const QByteArray good = SsdpDeviceStandIn::replyNaming({"http://8.8.8.8/rootDesc.xml"});
    // Sender and location name the same host here, so the host comparison would pass; the refusal
    // has to come from the sender's address.
    EXPECT_TRUE(WifiDriveReplies::locationsIn(good, QHostAddress(QStringLiteral("8.8.8.8"))).accepted.isEmpty());
    QByteArray huge = SsdpDeviceStandIn::replyNaming({"http://192.168.1.20/rootDesc.xml"});
    // The padding alone is as long as the bound, so the reply in front of it pushes the datagram
    // over. The valid location at its start must not save it.
    huge += QByteArray(WifiDriveReplies::kMaxDatagramBytes, 'x');
    const WifiDriveReplies::Locations dropped = WifiDriveReplies::locationsIn(huge, sender);
    EXPECT_TRUE(dropped.accepted.isEmpty());
    // A refused datagram leaves an entry in the dropped list, so the caller can tell it from a
    // reply that named nothing.
    EXPECT_FALSE(dropped.dropped.isEmpty());

    // At most eight locations of one reply are taken.
    QList<QByteArray> many;
    // Twelve different paths, so that the limit and not a check for duplicates cuts the list down.
    for (int i = 0; i < 12; ++i)
        many << "http://192.168.1.20/" + QByteArray::number(i) + "/rootDesc.xml";
    EXPECT_EQ(WifiDriveReplies::locationsIn(SsdpDeviceStandIn::replyNaming(many), sender).accepted.size(),
              WifiDriveReplies::kMaxLocationsPerReply);

    // The leading blank that locationsIn keeps must not end up in the host. The port is kept when
    // the location has one, and none is added when it has not.
    EXPECT_EQ(WifiDriveReplies::hostPartOf(QStringLiteral(" http://192.168.1.20:8200/rootDesc.xml")),
              QStringLiteral("192.168.1.20:8200"));
    EXPECT_EQ(WifiDriveReplies::hostPartOf(QStringLiteral(" http://192.168.1.20/rootDesc.xml")), QStringLiteral("192.168.1.20"));
}

TEST(WifiDriveRepliesTest, DescriptionReader)
{
    // One character over the limit of 255; the last row of the table, with exactly 255, must still
    // be read.
    const QByteArray longName(256, 'n');
    // Each refused body fails for one reason: the XML is broken, the device or its name is absent
    // or in the wrong place, or a text breaks a rule. A missing type is no reason for refusal, as
    // the "no type" row shows.
    const struct {
        const char *what;
        QByteArray body;
        const char *name; // null: no description
    } cases[] = {
        {"a drive", description("Living Room"), "Living Room"},
        {"no type", "<root><device><friendlyName>Den</friendlyName></device></root>", "Den"},
        {"no device", "<root><friendlyName>Den</friendlyName></root>", nullptr},
        {"device not under the root", "<root><x><device><friendlyName>Den</friendlyName></device></x></root>", nullptr},
        {"no name", "<root><device><deviceType>t</deviceType></device></root>", nullptr},
        {"unparsable", "<root><device><friendlyName>Den</friendlyName></device>", nullptr},
        {"not xml", "Den", nullptr},
        {"a slash", description("a/b"), nullptr},
        {"dot dot", description(".."), nullptr},
        {"a control character", description("Den&#x1;"), nullptr},
        {"a name over 255 characters", description(longName), nullptr},
        {"a type over 255 characters", description("Den", longName), nullptr},
        {"255 characters", description(QByteArray(255, 'n')), "nnn"},
    };
    for (const auto &c : cases) {
        QString error;
        const std::optional<WifiDriveReplies::Description> read = WifiDriveReplies::readDescription(c.body, &error);
        EXPECT_EQ(read.has_value(), c.name != nullptr) << c.what;
        // The name is compared by its start, because the 255-character row gives just the first
        // three letters.
        if (read && c.name) {
            EXPECT_TRUE(read->friendlyName.startsWith(QString::fromUtf8(c.name))) << c.what;
        }
        // Each refusal has to fill in the error text, since the empty result itself does not say
        // why.
        if (!read) {
            EXPECT_FALSE(error.isEmpty()) << c.what;
        }
    }
}

// --- The search against a drive stand-in and its description server ---

// The local backup view whose search is aimed at the drive stand-in; the
// searches' ends are held back so that the test runs them.
class WifiDriveSearchTest : public LocalBackupTest {
protected:
    void SetUp() override
    {
        LocalBackupTest::SetUp();
        ASSERT_TRUE(drives.start());
        ASSERT_TRUE(http.start());
        search = view->wifiDriveSearch();
        search->setSearchTarget(drives.address(), drives.port());
        // Stores the step instead of starting a timer, so no search times out by itself during a
        // test. The QObject argument is ignored, so a stored step is not tied to any object's
        // life; it must not be run after the view is deleted.
        search->setScheduler([this](int milliseconds, QObject *, std::function<void()> step) {
            delays << milliseconds;
            ends << std::move(step);
        });
        // Generous: a loaded machine must not turn a fetch into a time-out.
        search->setDescriptionTimeLimit(kEventWaitMs);
    }

    QByteArray location(const QString &path = QStringLiteral("/rootDesc.xml")) const { return http.url(path).toEncoded(); }
    // Names in the order of the view's rows; RepliesAndDescriptions relies on new rows being added
    // at the end.
    QStringList rowNames() const
    {
        QStringList out;
        for (const QVariantMap &row : view->volumesDetails())
            out << LocalDestinationModel::nameOf(row);
        return out;
    }
    // Everything sent before this marker reply has been handled, and every
    // fetch it started has ended.
    // Each marker has a location of its own: a location seen once is not
    // fetched again.
    void settle()
    {
        const QString marker = QStringLiteral("/marker%1/rootDesc.xml").arg(++markers);
        http.setReply(marker, PlainHttpStandIn::Reply::ok(description("Marker")));
        // The reply goes to the socket of the latest search, so at least one search must have been
        // received before settle is called. A failed ASSERT here leaves only settle, not the test
        // that called it.
        ASSERT_TRUE(drives.sendToLastSearcher({SsdpDeviceStandIn::replyNaming({location(marker)}), {}}));
        // Both conditions are needed: the marker's row can appear while a slower fetch, started
        // earlier, is still running.
        ASSERT_TRUE(waitForCondition([this] { return rowNames().contains("Marker") && search->fetchesRunning() == 0; }));
        // Without the removal the next settle would find this old row and stop waiting too early,
        // and the row would also show up in the tests' comparisons.
        view->volumesController()->removeAll(QStringLiteral("Marker"));
    }
    // Gives an empty map for an unknown name, so the checks on its values fail instead of
    // crashing.
    QVariantMap rowNamed(const QString &name) const
    {
        for (const QVariantMap &row : view->volumesDetails())
            if (LocalDestinationModel::nameOf(row) == name)
                return row;
        return {};
    }

    SsdpDeviceStandIn drives;
    PlainHttpStandIn http;
    // Taken from the view in SetUp and not deleted by the fixture; it must not be used once a test
    // has deleted the view.
    WifiDriveSearch *search = nullptr;
    // Filled together with ends: entry i of both lists belongs to the i-th step the search
    // scheduled.
    QList<int> delays;
    QList<std::function<void()>> ends;
    int markers = 0;
};

TEST_F(WifiDriveSearchTest, TheSearchDatagram)
{
    view->routerConnectedWifiDevices();
    ASSERT_TRUE(drives.waitForSearches(1));
    const QByteArray expected = "M-SEARCH * HTTP/1.1\r\nHOST:239.255.255.250:1900\r\nMAN:\"ssdp:discover\"\r\n"
                                "ST:urn:schemas-upnp-org:device:MediaServer:1\r\nMX:5\r\n\r\n";
    EXPECT_EQ(drives.searches().first(), expected);
    // The lines with their breaks are 21, 27, 21, 46 and 6 bytes long, and the closing empty line
    // adds 2, which makes 123.
    EXPECT_EQ(drives.searches().first().size(), 123);
    // The search schedules one step, its end after 10 seconds. MX lets devices take up to 5
    // seconds to answer, so the socket is still open for the last of them.
    EXPECT_EQ(delays, QList<int>{10000});
}

TEST_F(WifiDriveSearchTest, RepliesAndDescriptions)
{
    // The slow description below takes three times this limit.
    search->setDescriptionTimeLimit(1000);
    const QByteArray valid = description("Living Room", "urn:schemas-upnp-org:device:MediaServer:1");
    // Well formed and with a valid name, so the 307200 blanks are the only reason to refuse it.
    const QByteArray oversized = "<root><device><friendlyName>Big</friendlyName>"
        + QByteArray(300 * 1024, ' ') + "</device></root>";
    // A loopback address too, so it passes the sender check, and the reply fails just because its
    // location names a different host.
    const QHostAddress other(QStringLiteral("127.0.0.2"));
    // Each case's description has a path of its own, so that what the view
    // remembers of earlier cases does not matter.
    QString path;
    // Captures path by reference and reads it when called. The table therefore holds functions and
    // not finished replies: the path of a case is set in the loop, after the table is built.
    const auto naming = [&](const QByteArray &header = "LOCATION: ", const QHostAddress &from = {}) {
        return SsdpDeviceStandIn::Reply{SsdpDeviceStandIn::replyNaming({location(path)}, header), from};
    };
    const auto namingUrl = [&](const QByteArray &url) {
        return SsdpDeviceStandIn::Reply{SsdpDeviceStandIn::replyNaming({url}), {}};
    };
    struct Case {
        const char *what;
        std::function<QList<SsdpDeviceStandIn::Reply>()> replies;
        PlainHttpStandIn::Reply served;
        // The number of requests the case's path receives: 0 means the filter stopped the reply
        // before any fetch, 1 with no new row means the fetched description was refused or its
        // name was already listed.
        int fetches;
        QStringList newRows;
        // Set for the cases whose fetch or description fails; these must not stop the same
        // location from being tried again.
        bool fetchedAgainLater;
    };
    using R = PlainHttpStandIn::Reply;
    const QList<Case> cases = {
        {"a valid reply", [&] { return QList{naming()}; }, R::ok(valid), 1, {"Living Room"}, false},
        {"the same location twice", [&] { return QList{naming(), naming()}; }, R::ok(valid), 1, {"Living Room"}, false},
        {"another description name", [&] { return QList{namingUrl(location(path).replace("rootDesc", "desc"))}; },
         R::ok(valid), 0, {}, false},
        {"Location: in other letter case", [&] { return QList{naming("Location: ")}; }, R::ok(valid), 0, {}, false},
        {"a location host other than the sender", [&] { return QList{naming("LOCATION: ", other)}; }, R::ok(valid), 0, {}, false},
        {"https", [&] { return QList{namingUrl(location(path).replace("http:", "https:"))}; }, R::ok(valid), 0, {}, false},
        {"ftp", [&] { return QList{namingUrl(location(path).replace("http:", "ftp:"))}; }, R::ok(valid), 0, {}, false},
        {"an oversized description", [&] { return QList{naming()}; }, R::ok(oversized), 1, {}, true},
        {"a slow description", [&] { return QList{naming()}; }, R::delayed(3000, valid), 1, {}, true},
        {"an unparsable description", [&] { return QList{naming()}; }, R::ok("<root><device><friendlyName>X"), 1, {}, true},
        {"no device element", [&] { return QList{naming()}; }, R::ok("<root><friendlyName>X</friendlyName></root>"), 1, {}, true},
        {"a name with a slash", [&] { return QList{naming()}; }, R::ok(description("a/b")), 1, {}, true},
        {"a name of two dots", [&] { return QList{naming()}; }, R::ok(description("..")), 1, {}, true},
        {"a name already listed", [&] { return QList{naming()}; }, R::ok(description("Backup Drive")), 1, {}, false},
    };
    // Serves as the number in the case's path and as the total of searches so far, since each case
    // starts exactly one.
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        path = QStringLiteral("/case%1/rootDesc.xml").arg(++number);
        const QStringList before = rowNames();
        // The row "a name already listed" needs this drive to be there beforehand.
        ASSERT_TRUE(before.contains("Backup Drive"));
        http.setReply(path, c.served);
        drives.setReplies(c.replies());
        view->routerConnectedWifiDevices();
        ASSERT_TRUE(drives.waitForSearches(number));
        drives.setReplies({});
        settle();
        EXPECT_EQ(http.requestsFor(path).size(), c.fetches);
        // Compares the whole list, so a row that was lost, doubled or moved fails as well as one
        // that is missing.
        EXPECT_EQ(rowNames(), before + c.newRows);
        for (const QString &name : c.newRows) {
            const QVariantMap row = rowNamed(name);
            // The row's address keeps the port, as hostPartOf leaves it in.
            EXPECT_EQ(row.value("IpAddress").toString(), http.hostAndPort());
            EXPECT_EQ(row.value("deviceType").toString(), "urn:schemas-upnp-org:device:MediaServer:1");
            EXPECT_EQ(row.value("imageName").toString(), "ove_wifi_drive");
        }
        // A failed location is not remembered as seen. The same reply, sent again within the same
        // search, must cause a second request and, now that the description is good, a row.
        if (c.fetchedAgainLater) {
            http.setReply(path, R::ok(description("Recovered")));
            ASSERT_TRUE(drives.sendToLastSearcher(c.replies().first()));
            ASSERT_TRUE(waitForCondition([this] { return rowNames().contains("Recovered"); }));
            EXPECT_EQ(http.requestsFor(path).size(), c.fetches + 1);
        }
        // The loop runs over a list of its own, so removing rows from the view does not disturb
        // it. The rows must go because a name still listed would not be added again: the second
        // case serves "Living Room" just like the first.
        for (const QString &name : rowNames())
            if (!before.contains(name))
                view->volumesController()->removeAll(name);
    }
    // Written for the case whose reply comes from 127.0.0.2.
    EXPECT_TRUE(traceText().contains("Wi-Fi drive search: a location with a host other than the sender dropped"));
}

TEST_F(WifiDriveSearchTest, EachSearchsEndClosesOnlyItsOwnSocket)
{
    LocalBackupLocationWindow *window = view->localBackupLocation();
    view->routerConnectedWifiDevices();
    ASSERT_TRUE(drives.waitForSearches(1));
    EXPECT_FALSE(window->locationRefresh()->isEnabled());
    EXPECT_FALSE(window->refreshIndicator()->isHidden());
    EXPECT_FALSE(window->refreshStatus()->isHidden());
    EXPECT_EQ(window->refreshStatus()->text(), QStringLiteral("Looking for Wi-Fi drives..."));
    // The button is disabled while a search runs, so it is enabled by hand to start a second
    // search before the first has ended.
    window->locationRefresh()->setEnabled(true);
    window->locationRefresh()->click();
    ASSERT_TRUE(drives.waitForSearches(2));
    ASSERT_EQ(ends.size(), 2);
    // A QPointer turns null when its socket is destroyed, so the check after the first end shows
    // whether the wrong socket was closed.
    QPointer<QUdpSocket> second = search->udpSocket();
    ASSERT_TRUE(second);

    // The first search's end comes late, while the second is open. It must leave the second socket
    // bound and the window still shown as searching.
    ends.at(0)();
    ASSERT_TRUE(second);
    EXPECT_EQ(search->udpSocket(), second.data());
    EXPECT_EQ(second->state(), QAbstractSocket::BoundState);
    EXPECT_FALSE(window->locationRefresh()->isEnabled());
    // The second search still takes replies.
    settle();

    // Only the end of the latest search clears the socket and returns the window to rest.
    ends.at(1)();
    EXPECT_EQ(search->udpSocket(), nullptr);
    EXPECT_TRUE(window->locationRefresh()->isEnabled());
    EXPECT_TRUE(window->refreshIndicator()->isHidden());
    EXPECT_TRUE(window->refreshStatus()->isHidden());
}

TEST_F(WifiDriveSearchTest, ClosingTheWindowMidFetchLosesNothing)
{
    // The delay keeps the fetch running long enough for the window to be closed in the middle of
    // it.
    http.setReply("/rootDesc.xml", PlainHttpStandIn::Reply::delayed(150, description("Study")));
    drives.setReplies({{SsdpDeviceStandIn::replyNaming({location()}), {}}});
    view->routerConnectedWifiDevices();
    view->showLocalBackupLocation();
    ASSERT_TRUE(http.waitForRequests(1));
    EXPECT_EQ(search->fetchesRunning(), 1);
    // Closing the window drops the socket at once, so no new replies come in, but a fetch already
    // started runs on and still adds its row.
    view->localBackupLocation()->reject();
    EXPECT_EQ(search->udpSocket(), nullptr);
    ASSERT_TRUE(waitForCondition([this] { return search->fetchesRunning() == 0; }));
    EXPECT_TRUE(rowNames().contains("Study"));

    // The view going away mid-fetch aborts the fetch quietly.
    http.setReply("/late/rootDesc.xml", PlainHttpStandIn::Reply::delayed(150, description("Late")));
    view->routerConnectedWifiDevices();
    ASSERT_TRUE(drives.waitForSearches(2));
    ASSERT_TRUE(drives.sendToLastSearcher({SsdpDeviceStandIn::replyNaming({location("/late/rootDesc.xml")}), {}}));
    ASSERT_TRUE(http.waitForRequests(2));
    EXPECT_EQ(search->fetchesRunning(), 1);
    delete view;
    // Cleared so that no later code uses or deletes the freed view.
    view = nullptr;
}

TEST_F(WifiDriveSearchTest, NoProxyIsUsed)
{
    // Neither the program's proxy nor the environment's may see a drive's description.
    const QNetworkProxy saved = QNetworkProxy::applicationProxy();
    // Points at port 1 of this machine, where no proxy is expected to answer: a fetch sent through
    // it would fail, and the Kitchen row would not appear.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1));
    qputenv("http_proxy", "http://127.0.0.1:1");
    // Makes Qt ask the system for its proxy, which on Linux can come from the http_proxy variable
    // set above.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    http.setReply("/rootDesc.xml", PlainHttpStandIn::Reply::ok(description("Kitchen")));
    drives.setReplies({{SsdpDeviceStandIn::replyNaming({location()}), {}}});
    view->routerConnectedWifiDevices();
    ASSERT_TRUE(drives.waitForSearches(1));
    settle();
    // The proxy settings and the variable belong to the whole process, so they are put back before
    // the result is checked.
    QNetworkProxy::setApplicationProxy(saved);
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    qunsetenv("http_proxy");
    EXPECT_TRUE(rowNames().contains("Kitchen"));
}

// The location window with a drive the search found, still searching.
TEST_F(WifiDriveSearchTest, ScreenshotOfTheLocationWindowWithAFoundDrive)
{
    const ScreenshotFolder folder;
    http.setReply("/rootDesc.xml", PlainHttpStandIn::Reply::ok(description("Living Room Drive")));
    drives.setReplies({{SsdpDeviceStandIn::replyNaming({location()}), {}}});
    view->routerConnectedWifiDevices();
    view->showLocalBackupLocation();
    ASSERT_TRUE(waitForCondition([this] { return rowNames().contains("Living Room Drive"); }));
    LocalBackupLocationWindow *window = view->localBackupLocation();
    // The found drive must be a row that can be selected like the others while the search is still
    // open.
    window->selectRow(view->volumesController()->indexOf("Living Room Drive"));
    QApplication::processEvents();
    // The end of the search is held back by the fixture, so the window is certain to be in its
    // searching state for the picture.
    EXPECT_FALSE(window->locationRefresh()->isEnabled());
    // The busy bar says what it is busy with, readably, beside it.
    EXPECT_EQ(WindowFit::apartAndWhole(window).join(QLatin1Char('\n')).toStdString(), "");
    QProgressBar *bar = window->refreshIndicator();
    ASSERT_TRUE(bar->isVisible() && window->refreshStatus()->isVisible());
    EXPECT_EQ(window->refreshStatus()->text(), QStringLiteral("Looking for Wi-Fi drives..."));
    // The bar must not be squeezed: at 20 pixels high it has to be at least 40 wide, and its
    // middle may differ by at most one pixel from that of the text beside it.
    EXPECT_GE(bar->height(), bar->minimumSizeHint().height());
    EXPECT_GE(bar->width(), 2 * bar->height());
    EXPECT_NEAR(bar->geometry().center().y(), window->refreshStatus()->geometry().center().y(), 1);
    const QString path = folder.filePath(QStringLiteral("local-backup-location-wifi-drive.png"));
    ASSERT_TRUE(window->grab().save(path, "PNG")) << path.toStdString();
    // Reads the saved file back, which proves it is a whole image. The sizes agree at a device
    // pixel ratio of 1, since grab works in device pixels.
    EXPECT_EQ(QImage(path).size(), window->size());
}
