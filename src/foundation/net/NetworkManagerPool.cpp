#include "foundation/net/NetworkManagerPool.h"

#include "foundation/log/HCBackupProgressLogger.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QThread>
#include <QThreadStorage>

#include <atomic>

namespace {

std::atomic<int> generation{0};

// Set while a thread's managers go with the thread: no event loop will run
// there again to delete them later.
thread_local bool threadEnding = false;

void release(QNetworkAccessManager *manager)
{
    if (threadEnding)
        delete manager;
    else
        manager->deleteLater();
}

class NoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
};

// Answers the proxy's challenge with the credentials the manager was made
// with, a few times in a row at most; a reply from the server through the
// proxy starts the count again.
class ProxyAnswer : public QObject {
public:
    ProxyAnswer(QNetworkAccessManager *manager, const QNetworkProxy &proxy)
        : QObject(manager)
        , mUser(proxy.user())
        , mPassword(proxy.password())
    {
        connect(manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
                [this](const QNetworkProxy &, QAuthenticator *authenticator) { answer(authenticator); });
        connect(manager, &QNetworkAccessManager::finished, this, [this](QNetworkReply *reply) {
            if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                mAnswers = 0;
        });
    }

private:
    void answer(QAuthenticator *authenticator)
    {
        const bool haveCredentials = !mUser.isEmpty() && !mPassword.isEmpty();
        if (haveCredentials && mAnswers < NetworkManagerPool::kMaxProxyAuthAttempts) {
            ++mAnswers;
            authenticator->setUser(mUser);
            authenticator->setPassword(mPassword);
            return;
        }
        if (haveCredentials)
            HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
                QStringLiteral("Proxy credentials could not create solve this protection space"), true);
        // Left unanswered, the request fails with a proxy authentication error.
    }

    QString mUser;
    QString mPassword;
    int mAnswers = 0;
};

struct ThreadManagers {
    int generation = 0;
    QList<QPair<QByteArray, NetworkManagerPool::Manager>> recent; // most recent first

    ~ThreadManagers()
    {
        threadEnding = true;
        recent.clear();
        threadEnding = false;
    }
};

QThreadStorage<ThreadManagers *> perThread;

// The main thread's managers go with the application object, while their
// connections can still close: left to the thread's own end, they would
// close TLS connections after the application is gone.
void releaseMainThreadManagers()
{
    if (!perThread.hasLocalData())
        return;
    threadEnding = true;
    perThread.localData()->recent.clear();
    threadEnding = false;
}

// What tells two proxies apart; the password only as a digest.
QByteArray proxyKey(const QNetworkProxy &proxy)
{
    QCryptographicHash password(QCryptographicHash::Sha256);
    password.addData(proxy.password().toUtf8());
    return QByteArray::number(int(proxy.type())) + '\n' + proxy.hostName().toUtf8() + '\n'
        + QByteArray::number(proxy.port()) + '\n' + proxy.user().toUtf8() + '\n' + password.result();
}

} // namespace

NetworkManagerPool::Manager NetworkManagerPool::fresh(const QNetworkProxy &proxy)
{
    Manager manager(new QNetworkAccessManager, release);
    manager->setProxy(proxy);
    manager->setCookieJar(new NoCookies);
    new ProxyAnswer(manager.get(), proxy);
    return manager;
}

NetworkManagerPool::Manager NetworkManagerPool::shared(const QByteArray &tlsKey, const QNetworkProxy &proxy)
{
    if (!perThread.hasLocalData()) {
        perThread.setLocalData(new ThreadManagers{generation.load(), {}});
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            qAddPostRoutine(releaseMainThreadManagers);
    }
    ThreadManagers *managers = perThread.localData();
    if (managers->generation != generation.load()) {
        managers->recent.clear();
        managers->generation = generation.load();
    }

    const QByteArray key = tlsKey + '\n' + proxyKey(proxy);
    for (qsizetype i = 0; i < managers->recent.size(); ++i) {
        if (managers->recent.at(i).first == key) {
            if (i > 0)
                managers->recent.move(i, 0);
            return managers->recent.first().second;
        }
    }
    Manager manager = fresh(proxy);
    managers->recent.prepend({key, manager});
    while (managers->recent.size() > kManagersPerThread)
        managers->recent.removeLast();
    return manager;
}

void NetworkManagerPool::renew()
{
    ++generation;
}
