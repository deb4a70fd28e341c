#pragma once

#include <chrono>
#include <functional>
#include <memory>

class QObject;

// The one-shot timer of the self-clearing message fields. The fields take
// it through a factory so that tests can drive time themselves.
class OVDisplayTimer {
public:
    using Factory = std::function<std::unique_ptr<OVDisplayTimer>()>;

    virtual ~OVDisplayTimer() = default;
    // Calls fire once after the interval; a second start replaces the first.
    virtual void start(std::chrono::milliseconds interval, std::function<void()> fire) = 0;
    virtual void stop() = 0;

    // A timer on the event loop of the calling thread. It also fires inside
    // the nested loops of menus, modal dialogs and drags.
    static std::unique_ptr<OVDisplayTimer> create();
};
