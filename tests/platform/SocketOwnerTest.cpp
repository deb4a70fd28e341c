// Who holds the far end of a loopback connection, from the kernel's socket
// tables: the real ones for listeners of this process, a fake /proc for the
// rows a test cannot make (other users, shared ports, odd lines).

#include "EventLoopWait.h"

#include "platform/ProcessTable.h"
#include "platform/SocketOwner.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Keeps both ends open while the owner is looked up, as the connection's rows in the kernel tables
// last only as long as its sockets.
struct Connected {
    QTcpServer server;
    QTcpSocket client;
};

// A listener of this process on the address, and a client connected to it
// over IPv4 loopback.
bool connectTo(Connected &link, const QHostAddress &listenOn)
{
    // No port is given, so the system picks a free one, and serverPort must be read after listen.
    // The server need not accept for the client to connect: the kernel completes the handshake for
    // a listening socket.
    if (!link.server.listen(listenOn))
        return false;
    link.client.connectToHost(QHostAddress(QHostAddress::LocalHost), link.server.serverPort());
    return link.client.waitForConnected(kEventWaitMs);
}

std::optional<uid_t> ownerOfPeer(const QTcpSocket &client, QString *why = nullptr)
{
    // The order matters: the client's own end first, then the far end, whose owner is wanted. On
    // failure the reason goes to why.
    return platform::SocketOwner::ofPeer(client.localAddress(), client.localPort(), client.peerAddress(),
                                         client.peerPort(), why);
}

} // namespace

TEST(SocketOwner, AListenerOfThisProcessBelongsToThisUser)
{
    // IPv4 only, and both families (the connection is then listed in tcp6
    // with an IPv4-mapped address).
    for (const QHostAddress &listenOn : {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::Any)}) {
        SCOPED_TRACE(listenOn.toString().toStdString());
        Connected link;
        ASSERT_TRUE(connectTo(link, listenOn));
        QString why;
        const std::optional<uid_t> owner = ownerOfPeer(link.client, &why);
        ASSERT_TRUE(owner.has_value()) << why.toStdString();
        EXPECT_EQ(*owner, ::geteuid());
    }
}

TEST(SocketOwner, APortNobodyListensOnHasNoOwner)
{
    // The probe takes a port the system chose and gives it up at the end of its scope, leaving a
    // number that was free a moment ago.
    quint16 freePort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress(QHostAddress::LocalHost)));
        freePort = probe.serverPort();
    }
    QString why;
    EXPECT_FALSE(platform::SocketOwner::ofPeer(QHostAddress(QHostAddress::LocalHost), 40000,
                                               QHostAddress(QHostAddress::LocalHost), freePort, &why)
                     .has_value());
    EXPECT_FALSE(why.isEmpty());
}

namespace {

// A /proc of the test's own holding the two socket tables.
class FakeSocketTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary folder stands in for /proc, so the tables must lie in its net subfolder.
        // The root is static, hence the reset in TearDown.
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/net")));
        platform::ProcessTable::setRoot(dir.path());
    }
    void TearDown() override { platform::ProcessTable::setRoot(QString()); }

    void write(const QByteArray &tcp, const QByteArray &tcp6)
    {
        // The tables open with a heading line, so the rows under test start on the second line, as
        // in the real ones.
        const QByteArray header = "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
                                  "timeout inode\n";
        for (const auto &[name, rows] : {std::pair{"tcp", tcp}, std::pair{"tcp6", tcp6}}) {
            QFile file(dir.path() + QStringLiteral("/net/") + QLatin1String(name));
            // Opening for writing truncates, so each call replaces both tables and no row of an
            // earlier case survives. Empty rows leave a table with its heading only.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(header + rows);
        }
    }

    // The far end of 127.0.0.1:40000 -> 127.0.0.1:8080.
    static std::optional<uid_t> daemonOwner(QString *why = nullptr)
    {
        const QHostAddress loopback(QHostAddress::LocalHost);
        return platform::SocketOwner::ofPeer(loopback, 40000, loopback, 8080, why);
    }

    QTemporaryDir dir;
};

// Rows as the kernel of this (little-endian) computer writes them:
// 127.0.0.1 is 0100007F, port 8080 is 1F90, port 40000 is 9C40.
QByteArray listenerOf(int uid, const char *address = "0100007F")
{
    // State 0A is a listening socket, which has no far end yet, so the remote address and port are
    // zero.
    return QByteArray("   0: ") + address + ":1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000 "
           + QByteArray::number(uid) + "        0 1041 1 0000000000000000 100 0 0 10 0\n";
}

QByteArray serverSideOf(int uid, const char *state = "01")
{
    // Seen from the server, so local is port 8080 (1F90) and remote is the client's 40000 (9C40),
    // the reverse of what daemonOwner passes. State 01 is an established connection.
    return QByteArray("   1: 0100007F:1F90 0100007F:9C40 ") + state + " 00000000:00000000 00:00000000 00000000 "
           + QByteArray::number(uid) + "        0 2041 1 0000000000000000 20 4 30 10 -1\n";
}

} // namespace

TEST_F(FakeSocketTables, TheServerSideOfTheConnectionOrElseTheListenerNamesTheOwner)
{
    const QByteArray mappedListener =
        "   0: 00000000000000000000000000000000:1F90 00000000000000000000000000000000:0000 0A "
        "00000000:00000000 00:00000000 00000000   998        0 3041 1 0000000000000000 100 0 0 10 0\n";
    const QByteArray mappedServerSide =
        "   1: 0000000000000000FFFF00000100007F:1F90 0000000000000000FFFF00000100007F:9C40 01 "
        "00000000:00000000 00:00000000 00000000   997        0 3042 1 0000000000000000 20 4 30 10 -1\n";
    struct Case {
        const char *name;
        QByteArray tcp;
        QByteArray tcp6;
        std::optional<uid_t> owner;
    };
    const QList<Case> cases{
        {"listener on loopback", listenerOf(0), {}, 0},
        {"listener on every address", listenerOf(1000, "00000000"), {}, 1000},
        {"listener on another address only", listenerOf(1000, "0100000A"), {}, std::nullopt},
        {"the connection's own row wins over a listener", listenerOf(1000) + serverSideOf(0), {}, 0},
        {"a closed connection's row names no owner", listenerOf(1000) + serverSideOf(0, "06"), {}, 1000},
        {"listener of both families", {}, mappedListener, 998},
        {"connection listed in tcp6 with a mapped address", {}, mappedListener + mappedServerSide, 997},
        {"listeners of two users on one port", listenerOf(0) + listenerOf(1000, "00000000"), {}, std::nullopt},
        {"nothing listening", {}, {}, std::nullopt},
        {"odd lines are skipped", "garbage\n   7: 0100007F 0A\n" + listenerOf(5), "\n\n", 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write(c.tcp, c.tcp6);
        QString why;
        EXPECT_EQ(daemonOwner(&why), c.owner);
        // A reason is given exactly when no owner is found, so callers can tell an unknown owner
        // from user 0.
        EXPECT_EQ(why.isEmpty(), c.owner.has_value()) << why.toStdString();
    }
}

TEST_F(FakeSocketTables, UnreadableTablesNameNoOwner)
{
    // Neither table exists under this root. The reason must say so, as distinct from tables that
    // were read and held no match.
    platform::ProcessTable::setRoot(dir.path() + QStringLiteral("/missing"));
    QString why;
    EXPECT_FALSE(daemonOwner(&why).has_value());
    EXPECT_TRUE(why.contains(QStringLiteral("cannot be read")));
}
