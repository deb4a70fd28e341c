/*
 * Runs a MessageSendingModule against a second process over a D-Bus session bus and checks what
 * arrives, what is reported lost and which bus names are registered. The peer process takes JSON
 * commands on its standard input and answers with JSON events on its standard output, which
 * MessagePeer collects for the tests to query. RecordingDelegate gathers what the module itself
 * receives or fails to deliver. Much of this happens on other threads or in the other process, so
 * tests wait for a condition before they compare, and wait for the peer's "ready" event before
 * they rely on it.
 */
#include "EventLoopWait.h"
#include "TestBuildPaths.h"
#include "shell/MessageSendingDelegate.h"
#include "shell/MessageSendingModule.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <memory>

namespace {

// Messages come back from the peer as JSON, so an expected QVariant has to go through the same
// conversion before the two can be compared.
QJsonValue json(const QVariant &value)
{
    return QJsonValue::fromVariant(value);
}

// The other process: orvane-message-peer on this test's own session bus.
class MessagePeer {
public:
    MessagePeer(const QString &ownName, const QString &peerName)
    {
        mProcess.setProgram(testStandInsDir() + QStringLiteral("/orvane-message-peer"));
        mProcess.setArguments({ownName, peerName});
        // Standard output carries nothing but events for readLines(); the peer's error output goes
        // straight to the test's own, where it can be read beside a failure.
        mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&mProcess, &QProcess::readyReadStandardOutput, [this] { readLines(); });
        mProcess.start();
    }

    ~MessagePeer() { quit(); }

    // Events are collected by readLines(), which runs on a QProcess signal. The wait must
    // therefore let this thread handle events; a plain blocking wait would never see the line come
    // in.
    bool waitUntilReady()
    {
        return waitForCondition([this] { return !events("ready").isEmpty(); });
    }

    void command(const QJsonObject &line)
    {
        // The peer's input is split by lines. Compact JSON has no line breaks of its own, since
        // those inside texts are escaped, so the added newline ends exactly one command.
        mProcess.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }

    // Ends the peer by closing its standard input rather than killing it, then waits for the
    // process to be gone. Tests rely on this wait: after a MessagePeer's scope ends, its bus name
    // must be free. A second call finds the process not running and returns.
    void quit()
    {
        if (mProcess.state() == QProcess::NotRunning)
            return;
        mProcess.closeWriteChannel();
        waitForCondition([this] { return mProcess.state() == QProcess::NotRunning; });
    }

    // Returns the events of one kind in the order they came in. Events stay in mEvents for the
    // life of the peer, so counts and indexes run over the whole test and not from the last query.
    QList<QJsonObject> events(const QString &kind) const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &event : mEvents) {
            if (event.value("event").toString() == kind)
                found.append(event);
        }
        return found;
    }

    // An index past the end gives an empty array, because QList::value() falls back to an empty
    // object, so a missing message fails a comparison instead of crashing the test. Entry 0 is the
    // message, 1 its type as text, 2 the sender's name and 3 the receiver's.
    QJsonArray receivedMessage(int index) const
    {
        return events("received").value(index).value("message").toArray();
    }

    // Holds each arriving message before it is taken, so that its sender
    // waits for the answer.
    bool hold()
    {
        // The peer confirms with a "hold" event. Without waiting for it, a message sent right
        // afterwards could still be taken normally.
        command({{"hold", true}});
        return waitForCondition([this] { return !events("hold").isEmpty(); });
    }

    bool waitForReceived(qsizetype count)
    {
        return waitForCondition([this, count] { return events("received").size() >= count; });
    }

private:
    void readLines()
    {
        // One signal can bring several lines or a part of one. Whole lines are taken and an
        // unfinished one stays in the process buffer until the rest arrives.
        while (mProcess.canReadLine())
            mEvents.append(QJsonDocument::fromJson(mProcess.readLine()).object());
    }

    QProcess mProcess;
    QList<QJsonObject> mEvents;
};

// Keeps every message handed to it, with the thread that delivered it. The module calls it on
// threads other than the test's, so each access takes the lock, and the getters return copies that
// later messages cannot change under the caller.
class RecordingDelegate : public MessageSendingDelegate {
public:
    void didReceiveIPCMessage(const QVariantList &message) override
    {
        QMutexLocker lock(&mLock);
        mMessages.append(message);
        mThreads.append(QThread::currentThread());
    }

    QList<QVariantList> messages() const
    {
        QMutexLocker lock(&mLock);
        return mMessages;
    }

    void didNotDeliverIPCMessage(const QVariantList &message) override
    {
        QMutexLocker lock(&mLock);
        mLost.append(message);
    }

    QList<QThread *> threads() const
    {
        QMutexLocker lock(&mLock);
        return mThreads;
    }

    QList<QVariantList> lost() const
    {
        QMutexLocker lock(&mLock);
        return mLost;
    }

private:
    mutable QMutex mLock;
    QList<QVariantList> mMessages;
    QList<QThread *> mThreads;
    QList<QVariantList> mLost;
};

// Wraps a text in the given number of maps: a depth of 2 gives {"inner": {"inner": "leaf"}}, and 0
// gives the bare text. The tests use it to stand just below and just above the deepest nesting
// that is delivered.
QVariant nestedMaps(int depth)
{
    QVariant value = QStringLiteral("leaf");
    for (int level = 0; level < depth; ++level)
        value = QVariantMap{{"inner", value}};
    return value;
}

QVariant nestedLists(int depth)
{
    QVariant value = QStringLiteral("leaf");
    for (int level = 0; level < depth; ++level)
        value = QVariantList{value};
    return value;
}

// How long a call that must not wait for the peer may take at most: far
// below the time-outs it would otherwise wait out.
constexpr qint64 kAtOnceMs = MessageSendingModule::kReplyTimeoutMs / 3;

// A module of this process listening as ownName, with a recording
// delegate, and the peer process listening as peerName.
struct Channel {
    // The peer's arguments are swapped because it sees the channel from the other end: its own
    // name is this side's peerName. The process is only started here, so tests still call
    // waitUntilReady().
    Channel(const QString &ownName, const QString &peerName)
        : peer(peerName, ownName)
    {
        module.setDelegate(&delegate);
        module.setupConnection(ownName, peerName);
    }

    // The order of the members matters. They are destroyed from the last to the first, so the peer
    // ends first, then the module, and the delegate outlives the module that calls it. The
    // structured bindings in the tests also follow this order.
    RecordingDelegate delegate;
    MessageSendingModule module;
    MessagePeer peer;
};

bool isRegistered(const QString &name)
{
    // Takes the plain name and translates it with busName(). The question goes to the bus itself,
    // so names held by the peer process are seen as well as those of this one.
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(MessageSendingModule::busName(name)).value();
}

} // namespace

TEST(MessageSendingModuleTest, AMessageCrossesBothWaysWithItsTypeAsTextAndBothNames)
{
    // The names hold a space, a slash and an umlaut, none of which D-Bus allows in a bus name.
    // They must still reach the other side unchanged, as the message's third and fourth entries.
    Channel channel(QStringLiteral("Orvane client"), QStringLiteral("web.peer/ü"));
    auto &[delegate, module, peer] = channel;
    ASSERT_TRUE(peer.waitUntilReady());

    const QVariantMap message{{"text", "Backup Now"},
                              {"count", 42},
                              {"size", qlonglong(5000000000)},
                              {"ratio", 0.25},
                              {"done", true},
                              {"paths", QStringList{"/a", "/b"}},
                              {"nested", QVariantMap{{"list", QVariantList{1, "two", QVariantMap{{"k", "v"}}}}}}};
    module.sendIPCMessage(message, 7, false);
    module.sendIPCMessage(QStringLiteral("on a thread of its own"), -3, true);
    ASSERT_TRUE(peer.waitForReceived(2));
    const QJsonArray expected{json(message), "7", "Orvane client", "web.peer/ü"};
    const QJsonArray threaded{"on a thread of its own", "-3", "Orvane client", "web.peer/ü"};
    // The second send runs on a thread of its own and may overtake the first, so the two are
    // looked up in either order.
    const QList<QJsonArray> received{peer.receivedMessage(0), peer.receivedMessage(1)};
    EXPECT_TRUE(received.contains(expected)) << QJsonDocument(received.value(0)).toJson().toStdString();
    EXPECT_TRUE(received.contains(threaded));
    for (const QJsonObject &event : peer.events("received"))
        EXPECT_TRUE(event.value("onListeningThread").toBool());

    peer.command({{"send", QJsonObject{{"answer", QJsonArray{1, "x"}}}}, {"type", 3}});
    ASSERT_TRUE(waitForCondition([&] { return !delegate.messages().isEmpty(); }));
    // In this direction the names change places, since the sender's own name comes first. The type
    // 3 arrives as the text "3".
    EXPECT_EQ(delegate.messages().constFirst(),
              (QVariantList{QVariantMap{{"answer", QVariantList{1.0, "x"}}}, "3", "web.peer/ü", "Orvane client"}));
    // Receiving happens off the main thread, so a delegate that touches widgets or shared data has
    // to hand over or lock.
    EXPECT_NE(delegate.threads().constFirst(), QCoreApplication::instance()->thread());
}

TEST(MessageSendingModuleTest, UnthreadedSendsArriveInTheirOrder)
{
    MessageSendingModule module;
    module.setupConnection(QStringLiteral("client"), QStringLiteral("peer"));
    MessagePeer peer(QStringLiteral("peer"), QStringLiteral("client"));
    ASSERT_TRUE(peer.waitUntilReady());

    for (int type = 0; type < 20; ++type)
        module.sendIPCMessage(QStringLiteral("message %1").arg(type), type, false);
    ASSERT_TRUE(peer.waitForReceived(20));
    // With the last argument false, the position of a message equals its type: index 0 has "0" and
    // index 19 has "19". Threaded sends carry no such promise.
    for (int type = 0; type < 20; ++type)
        EXPECT_EQ(peer.receivedMessage(type).at(1).toString(), QString::number(type));
}

TEST(MessageSendingModuleTest, ASendWithoutThePeerIsLostAndALaterOneArrivesOnceThePeerIsBack)
{
    RecordingDelegate delegate;
    MessageSendingModule module;
    module.setDelegate(&delegate);
    module.setupConnection(QStringLiteral("client"), QStringLiteral("late"));
    // No process owns the peer's name yet, so the send returns false and the delegate is told.
    EXPECT_FALSE(module.sendMessageInternal({"lost", "1", "client", "late"}));

    {
        MessagePeer peer(QStringLiteral("late"), QStringLiteral("client"));
        ASSERT_TRUE(peer.waitUntilReady());
        module.sendIPCMessage(QStringLiteral("found"), 2, false);
        ASSERT_TRUE(peer.waitForReceived(1));
        EXPECT_EQ(peer.receivedMessage(0), (QJsonArray{"found", "2", "client", "late"}));
        // Exactly one message came, so the earlier lost one was not kept and sent once the peer
        // appeared.
        EXPECT_EQ(peer.events("received").size(), 1);
    }

    // The peer has gone: the send fails and drops the connection; the next
    // one finds the peer started anew.
    EXPECT_FALSE(module.sendMessageInternal({"lost again", "3", "client", "late"}));
    MessagePeer again(QStringLiteral("late"), QStringLiteral("client"));
    ASSERT_TRUE(again.waitUntilReady());
    module.sendIPCMessage(QStringLiteral("found again"), 4, false);
    ASSERT_TRUE(again.waitForReceived(1));
    EXPECT_EQ(again.receivedMessage(0), (QJsonArray{"found again", "4", "client", "late"}));
    EXPECT_EQ(delegate.lost(), (QList<QVariantList>{{"lost", "1", "client", "late"},
                                                    {"lost again", "3", "client", "late"}}));
}

TEST(MessageSendingModuleTest, AnEmptyOwnNameSendsButRegistersNothing)
{
    MessagePeer peer(QStringLiteral("peer"), QString());
    ASSERT_TRUE(peer.waitUntilReady());
    MessageSendingModule module;
    module.setupConnection(QString(), QStringLiteral("peer"));
    module.sendIPCMessage(QStringLiteral("anonymous"), 1, false);
    ASSERT_TRUE(peer.waitForReceived(1));
    EXPECT_EQ(peer.receivedMessage(0), (QJsonArray{"anonymous", "1", "", "peer"}));

    // busName() of an empty name serves as the prefix shared by the module's bus names. Filtering
    // by it leaves the peer's name alone; a name registered for the empty own name, or left behind
    // by an earlier test, would show up here.
    const QStringList names = QDBusConnection::sessionBus().interface()->registeredServiceNames().value();
    const QString prefix = MessageSendingModule::busName(QString());
    const QStringList ours = names.filter(prefix);
    EXPECT_EQ(ours, QStringList{MessageSendingModule::busName(QStringLiteral("peer"))});
}

TEST(MessageSendingModuleTest, ASecondModuleAskingForATakenNameDoesNotListen)
{
    // Both delegates are declared before the modules and so outlive them, even though the holder
    // is destroyed early by reset().
    RecordingDelegate first;
    RecordingDelegate second;
    auto holder = std::make_unique<MessageSendingModule>();
    holder->setDelegate(&first);
    holder->setupConnection(QStringLiteral("taken"), QStringLiteral("peer"));
    MessageSendingModule latecomer;
    latecomer.setDelegate(&second);
    latecomer.setupConnection(QStringLiteral("taken"), QStringLiteral("peer"));

    MessagePeer peer(QStringLiteral("peer"), QStringLiteral("taken"));
    ASSERT_TRUE(peer.waitUntilReady());
    peer.command({{"send", "hello"}, {"type", 5}});
    // Once the first module has the message, the peer's single send has been delivered, and the
    // second must have got nothing.
    ASSERT_TRUE(waitForCondition([&] { return !first.messages().isEmpty(); }));
    EXPECT_TRUE(second.messages().isEmpty());

    // Destruction withdraws the name; the latecomer never waited for it.
    holder.reset();
    EXPECT_FALSE(isRegistered(QStringLiteral("taken")));
}

TEST(MessageSendingModuleTest, TerminationIsPutOffOnlyWhileReceiving)
{
    struct Case {
        const char *name;
        bool receiving;
        MessageSendingModule::TerminateReply answer;
        bool stillListening;
    };
    const Case cases[] = {
        {"idle", false, MessageSendingModule::TerminateReply::TerminateNow, true},
        {"receiving", true, MessageSendingModule::TerminateReply::TerminateCancel, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessageSendingModule module;
        module.setupConnection(QStringLiteral("closing"), QStringLiteral("peer"));
        ASSERT_TRUE(isRegistered(QStringLiteral("closing")));
        if (c.receiving)
            module.setCurrentlyReceivingData();
        // While idle the answer is TerminateNow and the name stays registered. After
        // setCurrentlyReceivingData() the answer is TerminateCancel, and the same call has
        // withdrawn the name by the time it returns.
        EXPECT_EQ(module.applicationShouldTerminate(), c.answer);
        EXPECT_EQ(isRegistered(QStringLiteral("closing")), c.stillListening);

        // These two calls leave the registration as the answer left it: an idle module stays
        // registered after closeIPCConnection(), and one that has cancelled does not come back
        // through listenForRequests().
        module.listenForRequests();
        module.closeIPCConnection();
        EXPECT_EQ(isRegistered(QStringLiteral("closing")), c.stillListening);
    }

    MessagePeer peer(QStringLiteral("peer process"), QStringLiteral("nobody"));
    ASSERT_TRUE(peer.waitUntilReady());
    // The same rule seen from another process. Commands are handled in their order, so the first
    // "terminate" is answered while idle and the second after "receiving" was set.
    peer.command({{"terminate", true}});
    peer.command({{"receiving", true}});
    peer.command({{"terminate", true}});
    ASSERT_TRUE(waitForCondition([&] { return peer.events("terminate").size() == 2; }));
    EXPECT_EQ(peer.events("terminate").at(0).value("answer").toString(), QStringLiteral("now"));
    EXPECT_EQ(peer.events("terminate").at(1).value("answer").toString(), QStringLiteral("cancel"));
    // The name is withdrawn in the other process, possibly a moment after its answer was read, so
    // this waits instead of checking once.
    EXPECT_TRUE(waitForCondition([] { return !isRegistered(QStringLiteral("peer process")); }));
}

TEST(MessageSendingModuleTest, WhatTheBusCannotCarryIsLostAndReportedAndTheChannelLivesOn)
{
    struct Case {
        const char *name;
        QVariant message;
        bool arrives;
    };
    const QString nul = QStringLiteral("before") + QChar(0) + QStringLiteral("after");
    // The cases sit on both sides of each nesting limit: 20 maps arrive and 21 do not, 31 lists
    // arrive and 32 do not. The byte array is one byte over 64 MiB, as 1 << 26 is 67108864. The
    // list of 65 texts of 1 MiB shows that the total counts, not just the size of a single text.
    const Case cases[] = {
        {"a text holding a NUL", nul, false},
        {"map keys that differ only after a NUL",
         QVariantMap{{QStringLiteral("key") + QChar(0) + "a", 1}, {QStringLiteral("key") + QChar(0) + "b", 2}}, false},
        {"bytes over 64 MiB", QByteArray((1 << 26) + 1, 'x'), false},
        {"a text of 65 MiB", QString(65 << 20, QLatin1Char('x')), false},
        {"a list of texts of 65 MiB in all", QStringList(65, QString(1 << 20, QLatin1Char('x'))), false},
        {"21 nested maps", nestedMaps(21), false},
        {"32 nested lists", nestedLists(32), false},
        {"20 nested maps", nestedMaps(20), true},
        {"31 nested lists", nestedLists(31), true},
        {"a text of 256 KiB", QString(1 << 18, QLatin1Char('y')), true},
    };
    Channel channel(QStringLiteral("client"), QStringLiteral("peer"));
    auto &[delegate, module, peer] = channel;
    ASSERT_TRUE(peer.waitUntilReady());

    int type = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses two types, so the first has 1 and 2 and the second 3 and 4. No type
        // repeats, which lets a type alone identify a message in the event list.
        const int caseType = ++type;
        const int afterType = ++type;
        const qsizetype lostBefore = delegate.lost().size();
        module.sendIPCMessage(c.message, caseType, false);
        module.sendIPCMessage(QStringLiteral("after"), afterType, false);
        // Unthreaded sends keep their order, so once "after" is the last message received, the
        // case's own message has either arrived just before it or been given up. This gives a
        // definite end to wait for even when nothing should arrive.
        ASSERT_TRUE(waitForCondition([&] {
            const QList<QJsonObject> received = peer.events("received");
            return !received.isEmpty()
                   && received.constLast().value("message").toArray().at(1).toString() == QString::number(afterType);
        }));
        const QList<QJsonObject> received = peer.events("received");
        // If the case was lost, the entry before the last is the previous case's "after", whose
        // type differs. For the very first case there is no such entry, hence the size check.
        const bool arrived = received.size() >= 2
                             && received.at(received.size() - 2).value("message").toArray().at(1).toString()
                                    == QString::number(caseType);
        EXPECT_EQ(arrived, c.arrives);
        if (c.arrives) {
            EXPECT_EQ(received.at(received.size() - 2).value("message").toArray().at(0), json(c.message));
        } else {
            // Only losses added since this case began are searched, so an earlier report cannot
            // satisfy the check.
            EXPECT_TRUE(delegate.lost().mid(lostBefore).contains(
                QVariantList{c.message, QString::number(caseType), "client", "peer"}));
        }
        EXPECT_TRUE(isRegistered(QStringLiteral("client")));
    }

    // The connection was never dropped: the peer still reaches the module;
    // and the peer's module refuses as this one does.
    peer.command({{"send", nul}, {"type", 99}});
    peer.command({{"send", "still there"}, {"type", 1}});
    ASSERT_TRUE(waitForCondition(
        [&] { return !delegate.messages().isEmpty() && !peer.events("notDelivered").isEmpty(); }));
    // The comparison is with the whole list: the text holding a NUL must not have reached this
    // side in any form, not even cut short.
    EXPECT_EQ(delegate.messages(), (QList<QVariantList>{{"still there", "1", "peer", "client"}}));
    EXPECT_EQ(peer.events("notDelivered").constFirst().value("message").toArray(),
              (QJsonArray{nul, "99", "peer", "client"}));
}

// Every entry refuses what the bus cannot carry unchanged, before it is
// marshalled: bytes over what a message holds (the bus library would abort
// the process), a text holding a NUL (cut) or half a surrogate pair (sent
// with "?" in its place). Each refusal reaches the delegate, nothing of it
// reaches the peer, and the channel goes on.
TEST(MessageSendingModuleTest, EveryEntryRefusesWhatTheBusCannotCarryUnchanged)
{
    enum class Entry { Queued, OwnThread, Internal };
    const struct {
        const char *name;
        Entry entry;
    } entries[] = {{"sendIPCMessage", Entry::Queued},
                   {"sendIPCMessage on a thread of its own", Entry::OwnThread},
                   {"sendMessageInternal", Entry::Internal}};
    const struct {
        const char *name;
        QVariant message;
    } cases[] = {
        {"140 MiB of bytes", QByteArray(140 << 20, 'b')},
        {"a text holding a NUL", QStringLiteral("x") + QChar(0) + QStringLiteral("y")},
        {"a text with a high surrogate alone", QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y")},
        {"a text ending in a low surrogate alone", QStringLiteral("x") + QChar(0xDC00)},
        {"a map key with a high surrogate alone", QVariantMap{{QString(QChar(0xD83D)), 1}}},
        {"a list holding such a text", QStringList{QStringLiteral("fine"), QString(QChar(0xDFFF))}},
    };
    Channel channel(QStringLiteral("client"), QStringLiteral("peer"));
    auto &[delegate, module, peer] = channel;
    ASSERT_TRUE(peer.waitUntilReady());

    int type = 0;
    QSet<QString> refusedTypes;
    for (const auto &entry : entries) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(entry.name) + ": " + c.name);
            const QString caseType = QString::number(++type);
            const QString afterType = QString::number(++type);
            refusedTypes.insert(caseType);
            const QVariantList refused{c.message, caseType, "client", "peer"};
            const qsizetype lostBefore = delegate.lost().size();
            switch (entry.entry) {
            case Entry::Queued:
            case Entry::OwnThread:
                module.sendIPCMessage(c.message, caseType.toInt(), entry.entry == Entry::OwnThread);
                break;
            case Entry::Internal:
                EXPECT_FALSE(module.sendMessageInternal(refused));
                break;
            }
            // A refusal may be reported from another thread after the send has returned, so the
            // report is awaited. The exact comparison that follows also rules out a second report
            // for the same message.
            ASSERT_TRUE(waitForCondition([&] { return delegate.lost().size() > lostBefore; }));
            EXPECT_EQ(delegate.lost().mid(lostBefore), QList<QVariantList>{refused});

            // A sound message by the same entry still arrives.
            if (entry.entry == Entry::Internal) {
                EXPECT_TRUE(module.sendMessageInternal({"after", afterType, "client", "peer"}));
            } else {
                module.sendIPCMessage(QStringLiteral("after"), afterType.toInt(), entry.entry == Entry::OwnThread);
            }
            // The sound message is sent only after the refusal was seen, so even on a thread of
            // its own it is the latest one and can be expected at the end of the list.
            ASSERT_TRUE(waitForCondition([&] {
                const QList<QJsonObject> received = peer.events("received");
                return !received.isEmpty()
                       && received.constLast().value("message").toArray().at(1).toString() == afterType;
            }));
            EXPECT_TRUE(isRegistered(QStringLiteral("client")));
        }
    }
    for (const QJsonObject &event : peer.events("received")) {
        const QJsonArray message = event.value("message").toArray();
        EXPECT_FALSE(refusedTypes.contains(message.at(1).toString()))
            << QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString();
        EXPECT_EQ(message.at(0), QJsonValue("after"));
    }
    // Three entries times six cases makes 18 sound messages. A higher count would mean a
    // duplicate, a lower one a loss.
    EXPECT_EQ(peer.events("received").size(), qsizetype(std::size(entries) * std::size(cases)));
}

TEST(MessageSendingModuleTest, AnOwnNameOfAnyLengthListensUnderABusNameOfItsOwn)
{
    // The first two names differ only in their 101st character, so a bus name made by cutting them
    // earlier would be the same for both. The last two differ only in length, 228 against 229.
    const QString umlauts(100, QChar(0xfc));
    const QStringList names{umlauts + "a",           umlauts + "b",
                            QString(255, QLatin1Char('-')), QString(84, QChar(0xfc)),
                            QString(228, QLatin1Char('a')), QString(229, QLatin1Char('a'))};
    QSet<QString> busNames;
    for (const QString &name : names) {
        // D-Bus limits a bus name to 255 characters.
        EXPECT_LE(MessageSendingModule::busName(name).size(), 255);
        busNames.insert(MessageSendingModule::busName(name));
    }
    EXPECT_EQ(busNames.size(), names.size());

    // The delegates come before the modules, so the modules are destroyed first. Both are held by
    // pointer, because the address given to setDelegate() must stay valid while the vectors grow.
    std::vector<std::unique_ptr<RecordingDelegate>> delegates;
    std::vector<std::unique_ptr<MessageSendingModule>> modules;
    for (const QString &name : names) {
        delegates.push_back(std::make_unique<RecordingDelegate>());
        modules.push_back(std::make_unique<MessageSendingModule>());
        modules.back()->setDelegate(delegates.back().get());
        modules.back()->setupConnection(name, QStringLiteral("peer"));
        EXPECT_TRUE(isRegistered(name)) << name.size();
    }
    MessagePeer peer(QStringLiteral("peer"), names.constFirst());
    ASSERT_TRUE(peer.waitUntilReady());
    peer.command({{"send", "to the first"}, {"type", 2}});
    ASSERT_TRUE(waitForCondition([&] { return !delegates.front()->messages().isEmpty(); }));
    EXPECT_EQ(delegates.front()->messages().constFirst(), (QVariantList{"to the first", "2", "peer", names.constFirst()}));
    // Only the first module may get the message; a hit elsewhere would mean that two long names
    // led to the same listener.
    for (size_t index = 1; index < delegates.size(); ++index)
        EXPECT_TRUE(delegates.at(index)->messages().isEmpty());
}

// The peer lets the first delivery go only once the later sends have
// returned. Had a send waited for that delivery, it would have waited until
// the delivery's time-out, and the first message would have been lost.
TEST(MessageSendingModuleTest, ASendReturnsAtOnceWhileADeliveryWaitsForASlowPeer)
{
    RecordingDelegate delegate;
    MessageSendingModule module;
    module.setDelegate(&delegate);
    module.setupConnection(QStringLiteral("client"), QStringLiteral("slow"));
    MessagePeer peer(QStringLiteral("slow"), QStringLiteral("client"));
    ASSERT_TRUE(peer.waitUntilReady());
    ASSERT_TRUE(peer.hold());
    module.sendIPCMessage(QStringLiteral("first"), 1, false);
    // Sending more before the peer has hold of the first message would not show that a send
    // returns during an unfinished delivery.
    ASSERT_TRUE(waitForCondition([&] { return !peer.events("holding").isEmpty(); }));

    module.sendIPCMessage(QStringLiteral("second"), 2, false);
    module.sendIPCMessage(QStringLiteral("third"), 3, true);
    // Reading the remote host must not wait for the pending delivery either.
    EXPECT_EQ(module.getRemoteHost(), QStringLiteral("slow"));

    peer.command({{"hold", false}});
    ASSERT_TRUE(peer.waitForReceived(3));
    // Only the first place is certain: the third message goes out on a thread of its own and may
    // pass the second.
    EXPECT_EQ(peer.receivedMessage(0).at(0), QJsonValue("first"));
    // The first's loss, had it come, is told before the second goes out.
    EXPECT_TRUE(delegate.lost().isEmpty()) << delegate.lost().size();
}

TEST(MessageSendingModuleTest, EndingDropsQueuedSendsAndWaitsOutNoTimeOut)
{
    RecordingDelegate delegate;
    MessagePeer peer(QStringLiteral("hung"), QStringLiteral("client"));
    ASSERT_TRUE(peer.waitUntilReady());
    ASSERT_TRUE(peer.hold());
    auto module = std::make_unique<MessageSendingModule>();
    module->setDelegate(&delegate);
    module->setupConnection(QStringLiteral("client"), QStringLiteral("hung"));
    // Types 1 to 3 are queued and 4 and 5 go out on threads of their own, so destruction meets
    // both kinds of unfinished send.
    for (int type = 1; type <= 5; ++type)
        module->sendIPCMessage(QStringLiteral("message %1").arg(type), type, type > 3);
    ASSERT_TRUE(waitForCondition([&] { return !peer.events("holding").isEmpty(); }));

    QElapsedTimer clock;
    clock.start();
    // The module is destroyed while the peer still holds a delivery. Everything not confirmed by
    // then must be reported before the destructor returns, since the list of losses is read right
    // afterwards without waiting.
    module.reset();
    EXPECT_LT(clock.elapsed(), kAtOnceMs);
    QStringList lostTypes;
    for (const QVariantList &lost : delegate.lost())
        lostTypes.append(lost.value(1).toString());
    // Queued and threaded sends are given up in no fixed order, so the types are sorted before the
    // comparison. The held message counts as lost too, as its answer never came.
    lostTypes.sort();
    EXPECT_EQ(lostTypes, (QStringList{"1", "2", "3", "4", "5"}));
    peer.command({{"hold", false}});
}

TEST(MessageSendingModuleTest, AConnectionTheBusDroppedIsMadeAgainAndTheNameRegisteredAgain)
{
    struct Case {
        const char *name;
        QString ownName;
    };
    const Case cases[] = {{"listening", QStringLiteral("client")}, {"sending only", QString()}};
    MessagePeer peer(QStringLiteral("peer"), QStringLiteral("client"));
    ASSERT_TRUE(peer.waitUntilReady());
    // One peer serves both cases and keeps all its events, so the count runs on. The first case
    // uses indexes 0 and 1, the second 2 and 3.
    qsizetype received = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingDelegate delegate;
        MessageSendingModule module;
        module.setDelegate(&delegate);
        module.setupConnection(c.ownName, QStringLiteral("peer"));
        ASSERT_TRUE(module.sendMessageInternal({"before", "1", c.ownName, "peer"}));
        ASSERT_TRUE(peer.waitForReceived(++received));

        // Whatever makes the bus drop the connection (here a message nested
        // deeper than it allows, sent past the module).
        const QString dropped = module.busConnectionName();
        QDBusMessage tooDeep = QDBusMessage::createSignal(QStringLiteral("/drop"), QStringLiteral("com.orvane.Drop"),
                                                          QStringLiteral("Drop"));
        // That is 41 lists in all, each an array holding a variant, so 82 levels against the 64
        // D-Bus allows in a message. The bus answers such a message by closing the connection.
        tooDeep << QVariantList{nestedLists(40)};
        // QDBusConnection(dropped) looks up the module's existing connection by its name and opens
        // no new one, so the message travels on the module's own connection.
        ASSERT_TRUE(QDBusConnection(dropped).send(tooDeep));
        ASSERT_TRUE(waitForCondition([&] { return !QDBusConnection(dropped).isConnected(); }));

        // A listening module must come back by itself, or the peer could no longer reach it.
        // Without an own name there is no registration to wait for, and the next send has to get
        // through whatever state the connection is in.
        if (!c.ownName.isEmpty()) {
            ASSERT_TRUE(waitForCondition(
                [&] { return module.busConnectionName() != dropped && isRegistered(c.ownName); }));
            peer.command({{"send", "to the module"}, {"type", 2}});
            ASSERT_TRUE(waitForCondition([&] { return !delegate.messages().isEmpty(); }));
            EXPECT_EQ(delegate.messages().constFirst().constFirst(), QVariant("to the module"));
        }
        module.sendIPCMessage(QStringLiteral("after"), 3, false);
        ASSERT_TRUE(peer.waitForReceived(++received));
        EXPECT_EQ(peer.receivedMessage(received - 1).at(0), QJsonValue("after"));
        EXPECT_TRUE(delegate.lost().isEmpty());
    }
}
