#pragma once

#include <QString>

#include <optional>
#include <sys/types.h>

namespace platform {

// The user at the console: the owner of the active graphical session of
// seat0 as logind records it, else the owner of this process. It answers
// only who is at the screen; the profile this program acts for is its own
// user's (ProcessUser).
class ConsoleUser {
public:
    static std::optional<uid_t> uid();
    // The short (login) name; a null text when nobody is logged in.
    static QString name();
    // The home folder of a local account; a null text for an unknown one.
    static QString homeFolder(const QString &userName);
    // The short name of an account id; a null text when it has no entry.
    static QString nameForUid(uid_t uid);
    static std::optional<uid_t> uidForName(const QString &userName);

    // Tests: an override of the console user; the empty text means nobody
    // is logged in. clearOverride() returns to the real sources.
    static void setOverride(const QString &userName);
    static void clearOverride();
    // Where logind keeps its seat state (normally /run/systemd/seats).
    static void setSeatFolder(const QString &folder);
};

} // namespace platform
