/*
 * Takes a machine-wide lock by binding an abstract socket name, then binds each fixed port so that
 * no outgoing connection is given it. Both steps retry through waitForCondition, and the ports are
 * tried only once the name is ours. The descriptors are the lock: they stay open until the
 * destructor closes them. whyNotHeld works out from how far the constructor got which step failed,
 * and looks in /proc for whoever has the port.
 */
#include "FixedPortsLock.h"

#include "EventLoopWait.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Leading NUL: a name in the abstract namespace, not a path.
constexpr char kName[] = "\0orvane-tests-fixed-loopback-ports";

// The order counts: the descriptor at index i of mPortHolds belongs to the port at index i here,
// and whyNotHeld finds the missing port by that rule.
constexpr std::uint16_t kFixedPorts[] = {43720, 10900, 65368};

// A socket bound to 127.0.0.1:port the way a server binds it, left not
// listening; -1 while another socket that did not ask for reuse (an outgoing
// connection, or one in TIME_WAIT) or a listener has the port.
int tryToHold(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Binding the name is the whole lock, so the socket neither listens nor connects. While another
// socket has the name, bind fails and the result is -1; otherwise the caller owns the descriptor.
int tryToTake()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, kName, sizeof kName - 1);
    // In an abstract name every byte within the length counts. The length therefore stops after
    // the last letter; passing the size of the whole structure would bind a different name, padded
    // with NULs.
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + sizeof kName - 1);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The process that has the socket with this inode, as "pid command line".
QString processWithSocket(const QByteArray &inode)
{
    const QByteArray target = "socket:[" + inode + "]";
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        const QString fds = QStringLiteral("/proc/%1/fd/").arg(pid);
        // QDir lists sockets only when System is asked for. Folders of processes we may not read
        // give an empty list and are passed over.
        for (const QString &fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
            QByteArray link(64, '\0');
            const ssize_t length = ::readlink(QFile::encodeName(fds + fd).constData(), link.data(), link.size());
            // readlink adds no terminator and returns the length, so only that many bytes are
            // compared.
            if (length <= 0 || link.left(length) != target)
                continue;
            QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
            const QByteArray words = commandLine.open(QIODevice::ReadOnly) ? commandLine.readAll() : QByteArray();
            return pid + QLatin1Char(' ') + QString::fromLocal8Bit(words).replace(QChar(u'\0'), QChar(u' '));
        }
    }
    return QStringLiteral("held by no process (closing)");
}

// The lines of /proc/net/tcp whose local port is port, said in words.
QString socketsOn(std::uint16_t port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return QStringLiteral("/proc/net/tcp cannot be read");
    // The table shows ports as four upper-case hex digits: 10900 is looked for as ":2A94" at the
    // end of the local address.
    const QByteArray local = QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    QString found;
    // The first line holds the column titles.
    table.readLine();
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        // sl local remote state ... uid timeout inode
        if (fields.size() < 10 || !fields.at(1).endsWith(':' + local))
            continue;
        static const QHash<QByteArray, QString> states{{"01", QStringLiteral("established")},
                                                      {"06", QStringLiteral("time-wait")},
                                                      {"0A", QStringLiteral("listening")}};
        found += QStringLiteral("\n  %1 -> %2 %3, uid %4, inode %5: %6")
                     .arg(QString::fromLatin1(fields.at(1)), QString::fromLatin1(fields.at(2)),
                          states.value(fields.at(3), QStringLiteral("state ") + QString::fromLatin1(fields.at(3))),
                          QString::fromLatin1(fields.at(7)),
                          QString::fromLatin1(fields.at(9)), processWithSocket(fields.at(9)));
    }
    return found.isEmpty() ? QStringLiteral(" (no socket listed)") : found;
}

} // namespace

std::string FixedPortsLock::whyNotHeld() const
{
    if (held())
        return {};
    // Without the name the constructor never tried a port, so the ports have nothing to tell here.
    if (mSocket < 0)
        return "another holder kept the lock";
    // The ports are held in order: the first one missing kept the rest.
    const std::uint16_t port = kFixedPorts[mPortHolds.size()];
    return (QStringLiteral("127.0.0.1:%1 stayed taken:").arg(port) + socketsOn(port)).toStdString();
}

// The weak pointer lets the lock go with its last user, and a later call then makes a new one. An
// instance whose waits failed is handed out as well while somebody keeps it, so check held() each
// time.
std::shared_ptr<FixedPortsLock> FixedPortsLock::shared()
{
    static std::weak_ptr<FixedPortsLock> current;
    std::shared_ptr<FixedPortsLock> lock = current.lock();
    if (!lock) {
        lock = std::make_shared<FixedPortsLock>();
        current = lock;
    }
    return lock;
}

// timeoutMs bounds only the wait for the name. The ports have a limit of their own, 60000 + 15000
// = 75000 ms when the wait factor is 1.
FixedPortsLock::FixedPortsLock(int timeoutMs)
{
    if (!waitForCondition([this] { return (mSocket = tryToTake()) >= 0; }, timeoutMs))
        return;
    // TIME_WAIT lasts 60 s on Linux.
    constexpr int kTimeWaitMs = 60000;
    mPortsHeld = waitForCondition(
        [this] {
            // Each look goes on where the last one stopped: with the first port bound and the
            // second taken, the first stays bound and only the second is tried again.
            while (mPortHolds.size() < std::size(kFixedPorts)) {
                const int fd = tryToHold(kFixedPorts[mPortHolds.size()]);
                if (fd < 0)
                    return false;
                mPortHolds.push_back(fd);
            }
            return true;
        },
        kTimeWaitMs + kEventWaitMs);
}

FixedPortsLock::~FixedPortsLock()
{
    // The ports are closed before the name, so that the next holder of the name does not meet them
    // still bound here.
    for (const int fd : mPortHolds)
        ::close(fd);
    if (mSocket >= 0)
        ::close(mSocket);
}
