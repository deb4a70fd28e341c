#include "shell/MessageSendingModule.h"

#include "platform/BusValue.h"
#include "shell/MessageSendingDelegate.h"
#include "shell/MessageSendingListener.h"

#include <QAtomicInteger>
#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QThread>

#include <csignal>

namespace {

constexpr auto kNamePrefix = "com.orvane.MessageSending.";
constexpr qsizetype kMaximumBusNameLength = 255;

QString newConnectionName()
{
    static QAtomicInteger<quint64> next;
    return QStringLiteral("orvane-message-sending-%1").arg(next.fetchAndAddRelaxed(1));
}

} // namespace

MessageSendingModule::MessageSendingModule()
    : mConnectionName(newConnectionName())
    , mConnection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, mConnectionName))
    , mSenderThread(new QThread)
    , mSenderContext(new QObject)
{
    mSenderContext->moveToThread(mSenderThread);
}

MessageSendingModule::~MessageSendingModule()
{
    mShouldKeepRunning = false;
    withdrawListening();
    if (mListenerThread) {
        mListenerThread->quit();
        mListenerThread->wait();
    }
    delete mListener;
    delete mListenerThread;
    // Sends still waiting on the sender thread are dropped with it.
    mSenderThread->quit();
    mSenderThread->wait();
    delete mSenderContext;
    delete mSenderThread;
    joinOneOffThreads();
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
    closeConnection(mLocalHost);
    withdrawListening();
    if (mLocalHost.isEmpty() || !mConnection.isConnected())
        return;
    if (!mListenerThread) {
        mListenerThread = new QThread;
        mListener = new MessageSendingListener(this);
        mListener->moveToThread(mListenerThread);
        mListenerThread->start();
    }
    // The object first, so that nothing reaches the name before it is served.
    if (!mConnection.registerObject(QString::fromLatin1(kPath), mListener, QDBusConnection::ExportAllSlots))
        return;
    const QString name = busName(mLocalHost);
    if (!mConnection.registerService(name)) {
        mConnection.unregisterObject(QString::fromLatin1(kPath));
        return;
    }
    mRegisteredName = name;
}

void MessageSendingModule::sendIPCMessage(const QVariant &message, int type, bool runInThread)
{
    const QVariantList array = messageArray(message, type);
    if (array.isEmpty()) {
        reportNotDelivered({message, QString::number(type), mLocalHost, getRemoteHost()});
        return;
    }
    if (!mShouldKeepRunning) {
        reportNotDelivered(array);
        return;
    }
    if (runInThread) {
        QMutexLocker lock(&mThreadsLock);
        joinFinishedOneOffThreadsLocked();
        QThread *thread = QThread::create([this, array] { sendMessageInternal(array); });
        mOneOffThreads.push_back(thread);
        thread->start();
        return;
    }
    startSenderIfNeeded();
    QMetaObject::invokeMethod(mSenderContext, [this, array] { sendMessageInternal(array); }, Qt::QueuedConnection);
}

// Empty when the message, or a name, has no form the bus carries: it is
// then lost, as one that cannot be delivered.
QVariantList MessageSendingModule::messageArray(const QVariant &message, int type) const
{
    const QVariant wire = platform::busValue(QVariantList{message, QString::number(type), mLocalHost, getRemoteHost()});
    return wire.toList();
}

void MessageSendingModule::reportNotDelivered(const QVariantList &message)
{
    if (MessageSendingDelegate *delegate = mDelegate.load())
        delegate->didNotDeliverIPCMessage(message);
}

bool MessageSendingModule::sendMessageInternal(const QVariantList &message)
{
    if (deliver(message))
        return true;
    reportNotDelivered(message);
    return false;
}

bool MessageSendingModule::deliver(const QVariantList &message)
{
    QMutexLocker lock(&mRemoteLock);
    if (mRemoteConnection.isEmpty() && !connectToPeer())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(busName(mRemoteHost), QString::fromLatin1(kPath),
                                                      QString::fromLatin1(kInterface),
                                                      QStringLiteral("didReceiveDataFromOtherProcess"));
    call.setAutoStartService(false);
    call << message;
    const QDBusMessage reply = mConnection.call(call, QDBus::Block, kReplyTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    dropRemoteConnection();
    return false;
}

// Looks the peer's name up on the bus; false when nobody holds it.
bool MessageSendingModule::connectToPeer()
{
    if (!mConnection.isConnected())
        return false;
    QDBusMessage lookUp = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    lookUp << busName(mRemoteHost);
    const QDBusMessage owner = mConnection.call(lookUp, QDBus::Block, kRequestTimeoutMs);
    if (owner.type() != QDBusMessage::ReplyMessage || owner.arguments().isEmpty())
        return false;
    mRemoteConnection = owner.arguments().constFirst().toString();
    return !mRemoteConnection.isEmpty();
}

void MessageSendingModule::dropRemoteConnection()
{
    mRemoteConnection.clear();
}

void MessageSendingModule::didReceiveDataFromOtherProcess(const QVariantList &message)
{
    if (MessageSendingDelegate *delegate = mDelegate.load())
        delegate->didReceiveIPCMessage(message);
}

void MessageSendingModule::closeConnection(const QString &name)
{
    if (name.isEmpty() || !mConnection.isConnected())
        return;
    const QString registered = busName(name);
    if (mConnection.interface()->serviceOwner(registered).value() != mConnection.baseService())
        return;
    if (registered == mRegisteredName)
        withdrawListening();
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
        dropRemoteConnection();
    mRemoteHost = remoteHost;
}

// The name withdrawn and the listener no longer served.
void MessageSendingModule::withdrawListening()
{
    if (mRegisteredName.isEmpty())
        return;
    mConnection.unregisterService(mRegisteredName);
    mConnection.unregisterObject(QString::fromLatin1(kPath));
    mRegisteredName.clear();
}

void MessageSendingModule::startSenderIfNeeded()
{
    QMutexLocker lock(&mThreadsLock);
    if (!mSenderThread->isRunning())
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

void MessageSendingModule::joinOneOffThreads()
{
    QMutexLocker lock(&mThreadsLock);
    for (QThread *thread : mOneOffThreads) {
        thread->wait();
        delete thread;
    }
    mOneOffThreads.clear();
}
