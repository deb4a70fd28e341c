#include "shell/MessageSendingModule.h"

#include "platform/BusValue.h"
#include "shell/MessageSendingDelegate.h"
#include "shell/MessageSendingListener.h"

#include <QAtomicInteger>
#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QThread>

#include <csignal>

namespace {

constexpr auto kNamePrefix = "com.orvane.MessageSending.";
constexpr qsizetype kMaximumBusNameLength = 255;

constexpr auto kLocalPath = "/org/freedesktop/DBus/Local";
constexpr auto kLocalInterface = "org.freedesktop.DBus.Local";
constexpr auto kDisconnected = "Disconnected";

QString newConnectionName()
{
    static QAtomicInteger<quint64> next;
    return QStringLiteral("orvane-message-sending-%1").arg(next.fetchAndAddRelaxed(1));
}

QDBusConnection connectToSessionBus(const QString &connectionName)
{
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
}

// The bus tells a connection it has been dropped by a local signal; the
// listener hears it and has the connection made again.
void watchForLoss(QDBusConnection &connection, MessageSendingListener *listener, bool watch)
{
    const QString path = QString::fromLatin1(kLocalPath);
    const QString interface = QString::fromLatin1(kLocalInterface);
    const QString name = QString::fromLatin1(kDisconnected);
    if (watch)
        connection.connect(QString(), path, interface, name, listener, SLOT(connectionLost()));
    else
        connection.disconnect(QString(), path, interface, name, listener, SLOT(connectionLost()));
}

} // namespace

MessageSendingModule::MessageSendingModule()
    : mConnectionName(newConnectionName())
    , mConnection(connectToSessionBus(mConnectionName))
{
}

MessageSendingModule::~MessageSendingModule()
{
    stopSending();
    {
        QMutexLocker lock(&mConnectionLock);
        withdrawListeningLocked();
        if (mListener)
            watchForLoss(mConnection, mListener, false);
    }
    if (mListenerThread) {
        mListenerThread->quit();
        mListenerThread->wait();
    }
    delete mListener;
    delete mListenerThread;
    QDBusConnection::disconnectFromBus(mConnectionName);
}

// A bus name is made of elements of letters, digits, "_" and "-", at most
// 255 characters in all; any other byte of the name is written as "_" and
// two hex digits, so that two names never share a bus name. A name too long
// for that is known by its digest instead.
QString MessageSendingModule::busName(const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    QString encoded = QString::fromLatin1(kNamePrefix) + QLatin1Char('N');
    for (const char byte : bytes) {
        const uchar c = static_cast<uchar>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            encoded.append(QLatin1Char(static_cast<char>(c)));
        else
            encoded.append(QStringLiteral("_%1").arg(uint(c), 2, 16, QLatin1Char('0')));
    }
    if (encoded.size() <= kMaximumBusNameLength)
        return encoded;
    return QString::fromLatin1(kNamePrefix) + QLatin1Char('H')
           + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

void MessageSendingModule::setupConnection(const QString &localHost, const QString &remoteHost)
{
    // A write to a peer that closed its socket returns an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    setLocalHost(localHost);
    setRemoteHost(remoteHost);
    listenForRequests();
}

void MessageSendingModule::listenForRequests()
{
    QMutexLocker lock(&mConnectionLock);
    closeConnectionLocked(mLocalHost);
    withdrawListeningLocked();
    if (mLocalHost.isEmpty() || !mShouldKeepRunning)
        return;
    if (!mConnection.isConnected())
        reconnectLocked();
    if (!mConnection.isConnected())
        return;
    if (!mListenerThread) {
        mListenerThread = new QThread;
        mListener = new MessageSendingListener(this);
        mListener->moveToThread(mListenerThread);
        mListenerThread->start();
        watchForLoss(mConnection, mListener, true);
    }
    listenLocked(busName(mLocalHost));
}

// The object first, so that nothing reaches the name before it is served.
void MessageSendingModule::listenLocked(const QString &name)
{
    const QString path = QString::fromLatin1(kPath);
    if (!mConnection.registerObject(path, mListener, QDBusConnection::ExportScriptableSlots))
        return;
    if (!mConnection.registerService(name)) {
        mConnection.unregisterObject(path);
        return;
    }
    mRegisteredName = name;
}

void MessageSendingModule::sendIPCMessage(const QVariant &message, int type, bool runInThread)
{
    const QVariantList array{message, QString::number(type), mLocalHost, getRemoteHost()};
    QMutexLocker lock(&mSendLock);
    if (!mShouldKeepRunning) {
        lock.unlock();
        reportNotDelivered(array);
        return;
    }
    if (runInThread) {
        joinFinishedOneOffThreadsLocked();
        QThread *thread = QThread::create([this, array] { sendMessageInternal(array); });
        mOneOffThreads.push_back(thread);
        thread->start();
        return;
    }
    startSenderIfNeededLocked();
    mSendQueue.append(array);
    mSendQueued.wakeOne();
}

void MessageSendingModule::reportNotDelivered(const QVariantList &message)
{
    if (MessageSendingDelegate *delegate = mDelegate.load())
        delegate->didNotDeliverIPCMessage(message);
}

bool MessageSendingModule::sendMessageInternal(const QVariantList &message)
{
    if (mShouldKeepRunning && deliver(message))
        return true;
    reportNotDelivered(message);
    return false;
}

// Every send passes here, so here is where a message the bus cannot carry
// is refused, before anything is marshalled: the bus library would abort the
// process on an oversized array and cut or alter a text, and the bus would
// drop the connection of a message nested too deep. It is lost, as one the
// peer did not take, and the connection to the peer is kept.
bool MessageSendingModule::deliver(const QVariantList &message)
{
    const QVariant wire = platform::busValue(message);
    if (!wire.isValid())
        return false;
    const QString remoteHost = getRemoteHost();
    QDBusConnection connection = currentConnection();
    if (!connection.isConnected())
        return false;
    bool connected = false;
    {
        QMutexLocker lock(&mRemoteLock);
        connected = mRemoteConnected;
    }
    if (!connected && !lookUpPeer(connection, remoteHost))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(busName(remoteHost), QString::fromLatin1(kPath),
                                                      QString::fromLatin1(kInterface),
                                                      QStringLiteral("didReceiveDataFromOtherProcess"));
    call.setAutoStartService(false);
    call << wire;
    if (callAndWait(connection, call, kReplyTimeoutMs).type() == QDBusMessage::ReplyMessage)
        return true;
    dropRemoteConnection();
    return false;
}

// Waits for the answer on the calling thread, holding no lock, until it
// comes, the time-out passes or the module ends; an invalid message when
// no answer came.
QDBusMessage MessageSendingModule::callAndWait(QDBusConnection &connection, const QDBusMessage &call, int timeoutMs)
{
    QDBusPendingCallWatcher watcher(connection.asyncCall(call, timeoutMs));
    QEventLoop wait;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &wait, &QEventLoop::quit);
    {
        QMutexLocker lock(&mWaitsLock);
        if (!mShouldKeepRunning)
            return QDBusMessage();
        mWaits.insert(&wait);
    }
    if (!watcher.isFinished())
        wait.exec();
    {
        QMutexLocker lock(&mWaitsLock);
        mWaits.remove(&wait);
    }
    return watcher.isFinished() ? watcher.reply() : QDBusMessage();
}

// The module's bus connection, made again first if the bus has dropped it.
QDBusConnection MessageSendingModule::currentConnection()
{
    QMutexLocker lock(&mConnectionLock);
    if (!mConnection.isConnected())
        reconnectLocked();
    return mConnection;
}

// Looks the peer's name up on the bus; false when nobody holds it.
bool MessageSendingModule::lookUpPeer(QDBusConnection &connection, const QString &remoteHost)
{
    QDBusMessage lookUp = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    lookUp << busName(remoteHost);
    const QDBusMessage owner = callAndWait(connection, lookUp, kRequestTimeoutMs);
    if (owner.type() != QDBusMessage::ReplyMessage || owner.arguments().isEmpty()
        || owner.arguments().constFirst().toString().isEmpty())
        return false;
    QMutexLocker lock(&mRemoteLock);
    if (mRemoteHost == remoteHost)
        mRemoteConnected = true;
    return true;
}

void MessageSendingModule::dropRemoteConnection()
{
    QMutexLocker lock(&mRemoteLock);
    mRemoteConnected = false;
}

void MessageSendingModule::connectionLost()
{
    QMutexLocker lock(&mConnectionLock);
    if (!mConnection.isConnected())
        reconnectLocked();
}

// A new connection in place of the dropped one, listening again under the
// name the module held.
void MessageSendingModule::reconnectLocked()
{
    if (!mShouldKeepRunning)
        return;
    const QString registered = mRegisteredName;
    mRegisteredName.clear();
    if (mListener)
        watchForLoss(mConnection, mListener, false);
    QDBusConnection::disconnectFromBus(mConnectionName);
    mConnectionName = newConnectionName();
    mConnection = connectToSessionBus(mConnectionName);
    dropRemoteConnection();
    if (!mConnection.isConnected())
        return;
    if (mListener)
        watchForLoss(mConnection, mListener, true);
    if (!registered.isEmpty())
        listenLocked(registered);
}

QString MessageSendingModule::busConnectionName() const
{
    QMutexLocker lock(&mConnectionLock);
    return mConnectionName;
}

void MessageSendingModule::didReceiveDataFromOtherProcess(const QVariantList &message)
{
    if (MessageSendingDelegate *delegate = mDelegate.load())
        delegate->didReceiveIPCMessage(message);
}

void MessageSendingModule::closeConnection(const QString &name)
{
    QMutexLocker lock(&mConnectionLock);
    closeConnectionLocked(name);
}

void MessageSendingModule::closeConnectionLocked(const QString &name)
{
    if (name.isEmpty() || !mConnection.isConnected())
        return;
    const QString registered = busName(name);
    if (mConnection.interface()->serviceOwner(registered).value() != mConnection.baseService())
        return;
    if (registered == mRegisteredName)
        withdrawListeningLocked();
    else
        mConnection.unregisterService(registered);
}

MessageSendingModule::TerminateReply MessageSendingModule::applicationShouldTerminate()
{
    if (!mCurrentlyReceivingData)
        return TerminateReply::TerminateNow;
    withdrawListening();
    return TerminateReply::TerminateCancel;
}

void MessageSendingModule::closeIPCConnection()
{
    if (mCurrentlyReceivingData)
        withdrawListening();
}

QString MessageSendingModule::getRemoteHost() const
{
    QMutexLocker lock(&mRemoteLock);
    return mRemoteHost;
}

void MessageSendingModule::setRemoteHost(const QString &remoteHost)
{
    QMutexLocker lock(&mRemoteLock);
    if (remoteHost != mRemoteHost)
        mRemoteConnected = false;
    mRemoteHost = remoteHost;
}

void MessageSendingModule::withdrawListening()
{
    QMutexLocker lock(&mConnectionLock);
    withdrawListeningLocked();
}

// The name withdrawn and the listener no longer served.
void MessageSendingModule::withdrawListeningLocked()
{
    if (mRegisteredName.isEmpty())
        return;
    mConnection.unregisterService(mRegisteredName);
    mConnection.unregisterObject(QString::fromLatin1(kPath));
    mRegisteredName.clear();
}

void MessageSendingModule::runSender()
{
    for (;;) {
        QVariantList next;
        {
            QMutexLocker lock(&mSendLock);
            while (mSendQueue.isEmpty() && mShouldKeepRunning)
                mSendQueued.wait(&mSendLock);
            if (!mShouldKeepRunning)
                return;
            next = mSendQueue.takeFirst();
        }
        sendMessageInternal(next);
    }
}

void MessageSendingModule::startSenderIfNeededLocked()
{
    if (mSenderThread)
        return;
    mSenderThread = QThread::create([this] { runSender(); });
    mSenderThread->start();
}

void MessageSendingModule::joinFinishedOneOffThreadsLocked()
{
    for (auto it = mOneOffThreads.begin(); it != mOneOffThreads.end();) {
        if ((*it)->isFinished()) {
            delete *it;
            it = mOneOffThreads.erase(it);
        } else {
            ++it;
        }
    }
}

// Sends still queued are dropped and deliveries in flight stop waiting: an
// ending module waits out no time-out.
void MessageSendingModule::stopSending()
{
    QList<QVariantList> dropped;
    std::vector<QThread *> threads;
    {
        QMutexLocker lock(&mSendLock);
        mShouldKeepRunning = false;
        dropped.swap(mSendQueue);
        threads.swap(mOneOffThreads);
        if (mSenderThread)
            threads.push_back(mSenderThread);
        mSenderThread = nullptr;
        mSendQueued.wakeAll();
    }
    {
        QMutexLocker lock(&mWaitsLock);
        for (QEventLoop *wait : std::as_const(mWaits))
            QMetaObject::invokeMethod(wait, &QEventLoop::quit, Qt::QueuedConnection);
    }
    for (const QVariantList &message : std::as_const(dropped))
        reportNotDelivered(message);
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
}
