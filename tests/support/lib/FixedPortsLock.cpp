#include "FixedPortsLock.h"

#include "EventLoopWait.h"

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

int tryToTake()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, kName, sizeof kName - 1);
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + sizeof kName - 1);
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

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

FixedPortsLock::FixedPortsLock(int timeoutMs)
{
    if (!waitForCondition([this] { return (mSocket = tryToTake()) >= 0; }, timeoutMs))
        return;
    // TIME_WAIT lasts 60 s on Linux.
    constexpr int kTimeWaitMs = 60000;
    mPortsHeld = waitForCondition(
        [this] {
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
    for (const int fd : mPortHolds)
        ::close(fd);
    if (mSocket >= 0)
        ::close(mSocket);
}
