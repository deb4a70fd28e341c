#pragma once

#include <QString>

#include <sys/types.h>

namespace platform {

// The user this program runs as: the owner of its process. It is the
// profile the daemon, the scheduler and the monitor know this program by.
// Who sits at the screen is another question (ConsoleUser): with fast user
// switching or a remote desktop session the seat may hold someone else.
class ProcessUser {
public:
    static uid_t uid();
    // The short (login) name; a null text when the account has no entry.
    static QString name();
};

} // namespace platform
