#pragma once

#include <memory>
#include <string>
#include <vector>

// Held by a test while it uses the legacy accounts' fixed loopback ports
// (the client tunnel's 43720, the tunnel server's 10900, the daemon's
// 65368). The CTest lock keeps the tests of one ctest run apart; this one
// also keeps apart test runs of other build trees on the same machine. It
// is an abstract local socket name, so it writes no file and the kernel
// frees it when the process ends, however it ends.
//
// While it is held, each of those ports is also bound here, without
// listening and with SO_REUSEADDR. The kernel then gives none of them to an
// outgoing connection as its own port (43720 lies in Linux's ephemeral
// range), and the server a test starts can still bind and listen there. An
// outgoing connection that had the port before the lock was taken keeps it
// for as long as its TIME_WAIT lasts, so the lock waits that out first.
//
// One process holds it once: take it through shared(), which the daemon and
// tunnel fixtures do too (a second instance in the same process would wait
// for the first).
//
//   const auto lock = FixedPortsLock::shared();
//   ASSERT_TRUE(lock->held());
class FixedPortsLock {
public:
    // The process's holder, taken when nobody in the process holds it yet
    // and let go when the last user drops it.
    static std::shared_ptr<FixedPortsLock> shared();

    // Waits, in the event loop, until the lock is free (or timeoutMs).
    explicit FixedPortsLock(int timeoutMs = 180000);
    ~FixedPortsLock();

    FixedPortsLock(const FixedPortsLock &) = delete;
    FixedPortsLock &operator=(const FixedPortsLock &) = delete;

    // The lock is taken and every fixed port is kept from outgoing
    // connections.
    bool held() const { return mSocket >= 0 && mPortsHeld; }
    // When not held, what keeps it: another holder, or the sockets (state,
    // owner and process) that still have a fixed port.
    std::string whyNotHeld() const;

private:
    int mSocket = -1;
    bool mPortsHeld = false;
    std::vector<int> mPortHolds;
};
