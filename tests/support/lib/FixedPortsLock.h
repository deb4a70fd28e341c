#pragma once

// Held by a test while it uses the legacy accounts' fixed loopback ports
// (the client tunnel's 43720, the tunnel server's 10900, the daemon's
// 65368). The CTest lock keeps the tests of one ctest run apart; this one
// also keeps apart test runs of other build trees on the same machine. It
// is an abstract local socket name, so it writes no file and the kernel
// frees it when the process ends, however it ends.
//
//   FixedPortsLock lock;
//   ASSERT_TRUE(lock.held());
class FixedPortsLock {
public:
    // Waits, in the event loop, until the lock is free (or timeoutMs).
    explicit FixedPortsLock(int timeoutMs = 180000);
    ~FixedPortsLock();

    FixedPortsLock(const FixedPortsLock &) = delete;
    FixedPortsLock &operator=(const FixedPortsLock &) = delete;

    bool held() const { return mSocket >= 0; }

private:
    int mSocket = -1;
};
