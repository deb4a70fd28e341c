#pragma once

#include <functional>

namespace platform {

// Runs work on the main thread. From the main thread itself, run() posts the
// call to the event loop and runAndWait() calls it at once.
class MainThread {
public:
    static bool isCurrent();
    static void run(std::function<void()> work);
    static void runAndWait(const std::function<void()> &work);
};

} // namespace platform
