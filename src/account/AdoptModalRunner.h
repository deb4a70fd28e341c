#pragma once

#include <QMetaType>

// The seven windows of the adopt window.
enum class AdoptWindow { Choice, DeviceList, Confirmation, Nickname, CreateSuccess, AdoptSuccess, Failure };

// Runs the adopt window's modal sessions: one nested session per window
// run. The application's runner shows dialogs; tests record the calls.
class AdoptModalRunner {
public:
    virtual ~AdoptModalRunner() = default;
    // Shows the window and runs its session (the application's runner
    // returns when the window closes).
    virtual void runModal(AdoptWindow window) = 0;
    // Closes the window, which ends its session.
    virtual void close(AdoptWindow window) = 0;
};
