#pragma once

#include <QByteArray>
#include <QNetworkProxy>

#include <memory>

class QNetworkAccessManager;

// The network managers requests go through. A manager keeps its TLS
// connections open for the next request, and a reused connection keeps the
// TLS settings it was opened with, so each thread keeps one manager per TLS
// configuration (told apart by its key) and proxy. A manager is made with
// its proxy and the answer to the proxy's challenge, and keeps no cookies;
// nothing of it changes per request, so a change of the proxy settings
// makes a new one.
class NetworkManagerPool {
public:
    using Manager = std::shared_ptr<QNetworkAccessManager>;

    NetworkManagerPool() = delete;

    // The calling thread's manager for these settings; made on first use.
    static Manager shared(const QByteArray &tlsKey, const QNetworkProxy &proxy);
    // A manager of its own that no other request shares.
    static Manager fresh(const QNetworkProxy &proxy);
    // Every thread's next request makes a new manager (at sign-out: nothing
    // of one account's connections serves the next). Requests under way end
    // on the manager they started on.
    static void renew();

    // A proxy that keeps refusing the credentials is answered this many
    // times in a row at most.
    static constexpr int kMaxProxyAuthAttempts = 3;
    // Managers a thread keeps; the least recently used goes first.
    static constexpr int kManagersPerThread = 4;
};
