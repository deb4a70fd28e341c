#pragma once

namespace platform {

// The system's own backups kept in a "Backups.backupdb" folder on a drive,
// which a user may add to the online backup. This system makes none, so it
// offers no such folder to choose and no word about them.
class TimeMachine {
public:
    static bool isAvailable();
};

} // namespace platform
