/*
 * Finds Wi-Fi drives by sending a multicast search and fetching the descriptions that the replies
 * point to. routerConnectedWifiDevices opens a socket and sends the request, readReplies picks out
 * new locations, invokeMediaServices fetches each one, and descriptionArrived emits driveFound
 * with a finished row. mMediaServerDetails carries the known locations from one search to the
 * next, so a drive that answers repeatedly is fetched once unless its fetch fails. Closing the
 * socket ends the search but not the fetches already running.
 */
#include "localbackup/WifiDriveSearch.h"

#include "foundation/config/HCLocalizedString.h"
#include "localbackup/LocalDestinationModel.h"
#include "localbackup/WifiDriveReplies.h"
#include "session/SessionValues.h"

#include <QNetworkAccessManager>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUdpSocket>

namespace {

const QHostAddress kMulticastGroup(QStringLiteral("239.255.255.250"));
constexpr quint16 kSearchPort = 1900;
const char *const kOversized = "oversized";
const char *const kTimedOut = "timedOut";

} // namespace

WifiDriveSearch::WifiDriveSearch(QObject *parent)
    : QObject(parent)
    , mNetwork(new QNetworkAccessManager(this))
    , mTargetAddress(kMulticastGroup)
    , mTargetPort(kSearchPort)
    , mDescriptionTimeLimitMs(WifiDriveReplies::kDescriptionTimeLimitMs)
{
    // The drives speak plain HTTP on this network only: no proxy, neither
    // the program's nor the environment's.
    mNetwork->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    // The context object ties the step to its owner: Qt drops the timer call if the context is
    // destroyed first.
    mScheduler = [](int milliseconds, QObject *context, std::function<void()> step) {
        QTimer::singleShot(milliseconds, context, std::move(step));
    };
    // "host:port"; a key that does not read as one leaves the standard target.
    const QString target = HCLocalizedString(QStringLiteral("WifiDriveSearchAddress"));
    const QHostAddress address(target.section(QLatin1Char(':'), 0, 0));
    bool portOk = false;
    const uint port = target.section(QLatin1Char(':'), 1).toUInt(&portOk);
    if (!address.isNull() && portOk && port > 0 && port <= 65535)
        setSearchTarget(address, quint16(port));
}

WifiDriveSearch::~WifiDriveSearch()
{
    // A fetch ending while this object goes away must not call back into it.
    const QSet<QNetworkReply *> fetches = mFetches;
    for (QNetworkReply *reply : fetches) {
        // The disconnect has to come first: abort() makes the reply emit finished, which would run
        // descriptionArrived during destruction.
        reply->disconnect(this);
        reply->abort();
    }
}

void WifiDriveSearch::setSearchTarget(const QHostAddress &address, quint16 port)
{
    mTargetAddress = address;
    mTargetPort = port;
}

void WifiDriveSearch::routerConnectedWifiDevices()
{
    // An earlier search is closed without searchingChanged(false), so listeners see the searching
    // state continue into the new one. The location count starts again, but the known locations
    // are kept.
    closeSocket(mSocket);
    mLocationsThisSearch = 0;
    emit searchingChanged(true);

    auto *socket = new QUdpSocket(this);
    mSocket = socket;
    connect(socket, &QUdpSocket::readyRead, this, [this, socket] { readReplies(socket); });
    // Port 0 lets the system choose a free port, and drives answer to that port. A failure here or
    // below is only traced; the search still runs to its time limit, so searchingChanged(false)
    // follows as usual.
    if (!socket->bind(QHostAddress::AnyIPv4, 0))
        trace(QStringLiteral("Wi-Fi drive search: could not open the socket: %1").arg(socket->errorString()));
    // A multicast TTL of 2 lets the request cross at most one router.
    socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 2);
    if (!socket->joinMulticastGroup(kMulticastGroup))
        trace(QStringLiteral("Wi-Fi drive search: could not join the multicast group: %1").arg(socket->errorString()));
    const QByteArray request = WifiDriveReplies::searchRequest();
    if (socket->writeDatagram(request, mTargetAddress, mTargetPort) != request.size())
        trace(QStringLiteral("Wi-Fi drive search: could not send the search: %1").arg(socket->errorString()));

    // Each search's end closes its own socket only: a later search keeps its own.
    QPointer<QUdpSocket> own(socket);
    // The pointer turns null once the socket is deleted. If a second search starts while the first
    // is waiting, the first timer finds its own socket gone and leaves the second one open.
    mScheduler(kSearchDurationMs, this, [this, own] {
        if (own && own == mSocket)
            closeconnection();
        else if (own)
            closeSocket(own);
    });
}

void WifiDriveSearch::closeconnection()
{
    // Ending a search twice, by call and then by timer, emits searchingChanged(false) just once.
    if (!mSocket)
        return;
    closeSocket(mSocket);
    emit searchingChanged(false);
}

void WifiDriveSearch::closeSocket(QUdpSocket *socket)
{
    if (!socket)
        return;
    if (socket == mSocket)
        mSocket = nullptr;
    socket->disconnect(this);
    socket->close();
    // Deletion waits for the event loop, so a handler of this socket that is still running can
    // return first.
    socket->deleteLater();
}

void WifiDriveSearch::readReplies(QUdpSocket *socket)
{
    while (socket->hasPendingDatagrams()) {
        if (socket->pendingDatagramSize() > WifiDriveReplies::kMaxDatagramBytes) {
            // A read of zero bytes discards the waiting datagram. Without it the same datagram
            // would stay pending and the loop would not end.
            socket->readDatagram(nullptr, 0);
            trace(QStringLiteral("Wi-Fi drive search: a reply over %1 bytes dropped").arg(WifiDriveReplies::kMaxDatagramBytes));
            continue;
        }
        const QNetworkDatagram datagram = socket->receiveDatagram(WifiDriveReplies::kMaxDatagramBytes);
        const WifiDriveReplies::Locations found = WifiDriveReplies::locationsIn(datagram.data(), datagram.senderAddress());
        for (const QString &line : found.dropped)
            trace(line);
        for (const QString &location : found.accepted) {
            // Known locations are skipped before the limit is tested, so repeated answers do not
            // count towards it. The count covers all replies of one search: the 65th new location
            // is dropped and ends this reading.
            if (mMediaServerDetails.contains(location))
                continue;
            if (mLocationsThisSearch == WifiDriveReplies::kMaxLocationsPerSearch) {
                trace(QStringLiteral("Wi-Fi drive search: locations over %1 in one search dropped")
                          .arg(WifiDriveReplies::kMaxLocationsPerSearch));
                return;
            }
            ++mLocationsThisSearch;
            // Entered before the fetch starts, so a second reply that arrives while it is running
            // does not start another.
            mMediaServerDetails.insert(location);
            invokeMediaServices(location);
        }
    }
}

void WifiDriveSearch::invokeMediaServices(const QString &location)
{
    QString compact = location;
    // The same blanks are removed as when the location was checked, so the address fetched is the
    // one that passed. The location itself stays as found, because it is the key in
    // mMediaServerDetails.
    compact.remove(QLatin1Char(' '));
    QNetworkRequest request{QUrl(compact)};
    // A redirect could lead anywhere: the description is where the drive said.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = mNetwork->get(request);
    mFetches.insert(reply);
    // Runs when headers arrive and again as data comes in. A missing Content-Length reads as 0, so
    // the second test catches a body of unannounced size; nothing is read before the end, which
    // makes bytesAvailable the total so far. Exactly 262144 bytes still pass.
    const auto overLimit = [reply] {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > WifiDriveReplies::kMaxDescriptionBytes
            || reply->bytesAvailable() > WifiDriveReplies::kMaxDescriptionBytes) {
            reply->setProperty(kOversized, true);
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, overLimit);
    connect(reply, &QNetworkReply::readyRead, this, overLimit);
    // The limit covers the whole fetch, not a pause in it. With the reply as context, the timer
    // dies with the reply and cannot touch a deleted one.
    QTimer::singleShot(mDescriptionTimeLimitMs, reply, [reply] {
        reply->setProperty(kTimedOut, true);
        reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, location] { descriptionArrived(reply, location); });
}

void WifiDriveSearch::descriptionArrived(QNetworkReply *reply, const QString &location)
{
    mFetches.remove(reply);
    // The reply is still emitting finished at this point, so it must not be deleted directly.
    reply->deleteLater();
    QString fault;
    // The two marks are tested before the error, since abort() also sets one and its text would
    // hide the real cause. A redirect is not followed, so it ends up here as a status other than
    // 200.
    if (reply->property(kOversized).toBool())
        fault = QStringLiteral("over %1 bytes").arg(WifiDriveReplies::kMaxDescriptionBytes);
    else if (reply->property(kTimedOut).toBool())
        fault = QStringLiteral("not within %1 ms").arg(mDescriptionTimeLimitMs);
    else if (reply->error() != QNetworkReply::NoError)
        fault = reply->errorString();
    else if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        fault = QStringLiteral("status %1").arg(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
    std::optional<WifiDriveReplies::Description> description;
    if (fault.isEmpty()) {
        description = WifiDriveReplies::readDescription(reply->readAll(), &fault);
        if (!description && fault.isEmpty())
            fault = QStringLiteral("unusable");
    }
    if (!description) {
        // Forgotten, so that a later reply naming it fetches it again.
        mMediaServerDetails.remove(location);
        trace(QStringLiteral("Wi-Fi drive search: the description at %1 not used: %2")
                  .arg(WifiDriveReplies::hostPartOf(location), fault));
        return;
    }
    QVariantMap row = LocalDestinationModel::wifiRow(description->friendlyName);
    row.insert(QStringLiteral("IpAddress"), WifiDriveReplies::hostPartOf(location));
    row.insert(QStringLiteral("deviceType"), description->deviceType);
    emit driveFound(row);
}

void WifiDriveSearch::trace(const QString &text) const
{
    SessionValues::trace(text);
}
