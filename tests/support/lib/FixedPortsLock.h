#pragma once

#include <memory>

// Held by a test while it uses the legacy accounts' fixed loopback ports
// (the client tunnel's 43720, the tunnel server's 10900, the daemon's
// 65368). The CTest lock keeps the tests of one ctest run apart; this one
// also keeps apart test runs of other build trees on the same machine. It
// is an abstract local socket name, so it writes no file and the kernel
// frees it when the process ends, however it ends.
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

    bool held() const { return mSocket >= 0; }

private:
    int mSocket = -1;
};
