#include "FixedPortsLock.h"

#include "EventLoopWait.h"

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Leading NUL: a name in the abstract namespace, not a path.
constexpr char kName[] = "\0orvane-tests-fixed-loopback-ports";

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
    waitForCondition([this] { return (mSocket = tryToTake()) >= 0; }, timeoutMs);
}

FixedPortsLock::~FixedPortsLock()
{
    if (mSocket >= 0)
        ::close(mSocket);
}
