#pragma once

#include <QString>

// How an entry of the application-file table turns its key's value into a path.
enum class ApplicationFileRule {
    Value,                         // as it stands
    ValueStandardised,             // cleaned up as a path
    User,                          // the path user name filled in
    UserStandardised,              // the path user name filled in, then cleaned up
    AccountUserStandardised,       // the account user name filled in, then cleaned up
    DestinationDriveAndUser,       // the backup destination drive, then the path user name
    RestoreDriveAndUser,           // the local-restore drive, then the path user name
    UserAndCounter,                // the path user name and "%d", then cleaned up
    Empty,                         // always the empty text
};

struct ApplicationFileEntry {
    const char *key;
    ApplicationFileRule rule;
};

// The numbered application files shared with the daemon and the monitor,
// which compute the same paths from the same keys: numbers and rules must not
// change.
class ApplicationFileTable {
public:
    static constexpr int kCount = 129;
    // The entry of a number; nullptr outside 0 to 128.
    static const ApplicationFileEntry *entry(int number);
    // How many "%@" a value of the rule takes.
    static int argumentCount(ApplicationFileRule rule);
};
