#pragma once

#include <functional>

namespace platform {

// Threads started for one piece of work and left to end by themselves. A
// thread still running when the process ends meets its statics, and the
// libraries' own, being torn down under it: the application waits for them
// at its end, before anything they reach goes. Whatever program starts them,
// the application object waits for them too as it goes (kAtApplicationEndMs
// at most), as the last of what it tears down.
class WorkerThreads {
public:
    // Runs work on a thread of its own, which goes when the work ends.
    static void start(std::function<void()> work);
    // Blocks until every work started here has ended, or the time is up
    // (a read of a dead network disk may never return). Returns whether
    // all of them ended.
    static bool waitForAll(int timeoutMs);
    // The wait of a program's end: waitForAll, and when it gives up, the
    // hooks free what work they can (a child process it waits for is
    // stopped) and the wait goes on for kAfterGivingUpMs more.
    static bool waitAtProgramEnd(int timeoutMs);
    // A hook answers whether it stopped anything; it stays for the rest of
    // the process and may be called from any thread.
    static void addGiveUpHook(std::function<bool()> hook);

    static constexpr int kAtApplicationEndMs = 10000;
    static constexpr int kAfterGivingUpMs = 3000;
};

} // namespace platform
