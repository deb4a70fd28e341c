#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUdpSocket>
#include <QVariantMap>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;


// The search for Wi-Fi drives on the local network: one search request
// multicast, the replies collected for ten seconds, and the description of
// every location not seen before fetched (plain HTTP, no proxy) and read.
// Each new drive is handed over with driveFound; the owner decides whether
// its name is new. Everything runs on the owner's thread.
class WifiDriveSearch : public QObject {
    Q_OBJECT
public:
    // Runs step once after milliseconds, unless context is gone by then.
    using Scheduler = std::function<void(int milliseconds, QObject *context, std::function<void()> step)>;

    explicit WifiDriveSearch(QObject *parent = nullptr);
    ~WifiDriveSearch() override;

    static constexpr int kSearchDurationMs = 10000;

    // Starts a search, closing the current one.
    void routerConnectedWifiDevices();
    // Closes the current search's socket, as OK, Cancel and closing the
    // location window do.
    void closeconnection();

    QUdpSocket *udpSocket() const { return mSocket; }
    bool isSearching() const { return mSocket != nullptr; }
    // Every location seen whose description was fetched or is being fetched.
    QSet<QString> mediaServerDetails() const { return mMediaServerDetails; }
    int fetchesRunning() const { return mFetches.size(); }

    // Tests aim the search elsewhere, run the search's end themselves and
    // shorten the description's time limit.
    void setSearchTarget(const QHostAddress &address, quint16 port);
    void setScheduler(Scheduler scheduler) { mScheduler = std::move(scheduler); }
    void setDescriptionTimeLimit(int milliseconds) { mDescriptionTimeLimitMs = milliseconds; }

signals:
    // A search started (true) or its time ran out or it was closed (false).
    void searchingChanged(bool searching);
    // A row for the destination list: "path", "IpAddress", "deviceType"
    // and the Wi-Fi drive picture.
    void driveFound(const QVariantMap &row);

private:
    void readReplies(QUdpSocket *socket);
    void invokeMediaServices(const QString &location);
    void descriptionArrived(QNetworkReply *reply, const QString &location);
    void closeSocket(QUdpSocket *socket);
    void trace(const QString &text) const;

    QPointer<QUdpSocket> mSocket;
    int mLocationsThisSearch = 0;
    QSet<QString> mMediaServerDetails;
    QSet<QNetworkReply *> mFetches;
    QNetworkAccessManager *mNetwork = nullptr;
    QHostAddress mTargetAddress;
    quint16 mTargetPort = 0;
    Scheduler mScheduler;
    int mDescriptionTimeLimitMs = 0;
};
