#pragma once

#include <QDBusConnection>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWaitCondition>

#include <atomic>
#include <vector>

class MessageSendingDelegate;
class MessageSendingListener;
class QDBusMessage;
class QEventLoop;
class QThread;

// A two-way message channel between two local processes of the same user,
// which find each other by the names they register on the session bus (the
// bus admits only the user's own processes). Each side registers its own name
// and sends to the peer's; a message is a bus value (text, number, boolean,
// bytes, or lists and maps of them) with an integer type.
//
// Sends never block the caller: they go out one after the other on a sender
// thread, or each on a thread of its own, and no lock the caller needs is
// held while a delivery waits for the peer. A message is lost when the bus
// cannot carry it unchanged (a text holding a NUL or half a surrogate pair,
// more bytes than a message holds, containers nested too deep: whichever
// entry it came by, it is refused before it is marshalled, so that neither
// the process nor its bus connection suffers), when the peer is not there
// or does not answer within the time-outs, or when the module ends first
// (sends still queued are dropped, a delivery in flight is not waited out);
// the delegate is told of each lost message. A failed delivery drops the
// connection to the peer, so that the next send looks the peer up anew; a
// bus connection the bus has dropped is made again and the own name
// registered again. What arrives is handed to the delegate on the listening
// thread.
//
// Nothing creates one yet: it stands ready for a second channel.
class MessageSendingModule {
public:
    // What applicationShouldTerminate answers.
    enum class TerminateReply { TerminateCancel, TerminateNow };

    static constexpr int kRequestTimeoutMs = 3000;
    static constexpr int kReplyTimeoutMs = 3000;
    static constexpr const char *kPath = "/com/orvane/MessageSending";
    static constexpr const char *kInterface = "com.orvane.MessageSending";

    MessageSendingModule();
    ~MessageSendingModule();

    MessageSendingModule(const MessageSendingModule &) = delete;
    MessageSendingModule &operator=(const MessageSendingModule &) = delete;

    // The bus name under which a module listening as `name` is found: a
    // valid bus name for any name, and never the same for two names.
    static QString busName(const QString &name);

    // Registers the own name and listens; an empty own name sends but never
    // receives, and a name already taken leaves the module not listening.
    void setupConnection(const QString &localHost, const QString &remoteHost);
    void listenForRequests();

    // Returns at once; the message goes out on the sender thread in the
    // order of the calls, or on a thread of its own when runInThread is set.
    void sendIPCMessage(const QVariant &message, int type, bool runInThread);

    // Delivers one message array, connecting first if needed, and answers
    // whether the peer took it; a message not taken, or one the bus cannot
    // carry, is reported to the delegate. Blocks for up to the two
    // time-outs, or until the module ends.
    bool sendMessageInternal(const QVariantList &message);

    // Called by the peer: hands the array, unchanged, to the delegate.
    void didReceiveDataFromOtherProcess(const QVariantList &message);

    // Withdraws the name if this module holds it.
    void closeConnection(const QString &name);
    TerminateReply applicationShouldTerminate();
    void closeIPCConnection();

    void setCurrentlyReceivingData() { mCurrentlyReceivingData = true; }
    void resetCurrentlyReceivingData() { mCurrentlyReceivingData = false; }
    bool currentlyReceivingData() const { return mCurrentlyReceivingData; }

    QString getLocalHost() const { return mLocalHost; }
    void setLocalHost(const QString &localHost) { mLocalHost = localHost; }
    QString getRemoteHost() const;
    void setRemoteHost(const QString &remoteHost);

    MessageSendingDelegate *delegate() const { return mDelegate; }
    void setDelegate(MessageSendingDelegate *delegate) { mDelegate = delegate; }

    // The name of the module's present bus connection in this process.
    QString busConnectionName() const;

    // Called when the bus has dropped the module's connection.
    void connectionLost();

private:
    void reportNotDelivered(const QVariantList &message);
    bool deliver(const QVariantList &message);
    QDBusMessage callAndWait(QDBusConnection &connection, const QDBusMessage &call, int timeoutMs);
    QDBusConnection currentConnection();
    bool lookUpPeer(QDBusConnection &connection, const QString &remoteHost);
    void dropRemoteConnection();
    void reconnectLocked();
    void listenLocked(const QString &name);
    void closeConnectionLocked(const QString &name);
    void withdrawListeningLocked();
    void withdrawListening();
    void runSender();
    void startSenderIfNeededLocked();
    void joinFinishedOneOffThreadsLocked();
    void stopSending();

    QString mLocalHost;
    QString mRemoteHost;
    std::atomic<MessageSendingDelegate *> mDelegate{nullptr};
    std::atomic<bool> mCurrentlyReceivingData{false};
    std::atomic<bool> mShouldKeepRunning{true};

    // The module's own bus connection: it sends and, once its name is
    // registered, receives. Remade when the bus drops it.
    mutable QMutex mConnectionLock{};
    QString mConnectionName;
    QDBusConnection mConnection;
    QThread *mListenerThread = nullptr;
    MessageSendingListener *mListener = nullptr;
    QString mRegisteredName;

    // Unthreaded sends wait here for the sender thread, in order.
    QMutex mSendLock;
    QWaitCondition mSendQueued;
    QList<QVariantList> mSendQueue;
    QThread *mSenderThread = nullptr;
    std::vector<QThread *> mOneOffThreads;

    // The deliveries waiting for an answer, so that ending the module can
    // stop their waits.
    QMutex mWaitsLock;
    QSet<QEventLoop *> mWaits;

    // The peer's name, and whether it was found on the bus since the last
    // failed delivery. Never held across a call on the bus.
    mutable QMutex mRemoteLock;
    bool mRemoteConnected = false;
};
