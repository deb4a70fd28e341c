#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Session;

// The checks Backup Now runs before a local backup starts, in their order.
// Each refusal shows its alert through the session and ends the request;
// nothing is sent to the daemon unless every check passes.
class LocalBackupNowChecks {
public:
    // What the view knows when the button is pressed.
    struct Facts {
        // An online or network-drive backup of the backup tab runs.
        bool onlineBackupRunning = false;
        bool reIndexInProgress = false;
        bool setEmpty = false;
        bool setLocked = false;
        // The destination volume's name (the view's, else the drive the
        // program remembers) and the destination pop-up's selected title.
        QString destinationName;
        QString popUpTitle;
        // The record of the chosen destination (application file 6) exists.
        bool destinationRecordExists = false;
        // The saved local set (application file 22).
        QStringList savedSet;
    };
    enum class Outcome {
        Start,
        // Another backup runs and the user chose to schedule this one.
        ScheduleInstead,
        Refused,
    };
    struct Result {
        Outcome outcome = Outcome::Refused;
        // Set once the destination passed the path checks: the name the
        // confirmation names.
        QString acceptedDestination;
    };

    // Runs after the busy checks and before the set check (the view
    // enables its pop-up and makes the session log folder there).
    std::function<void()> beforeSetCheck;
    // Whether a path may be read and written.
    std::function<bool(const QString &path)> isWritable;

    Result run(const Facts &facts, Session &session) const;

    // The destination lies inside what the saved set backs up: the startup
    // volume with "/" in the set, or a drive whose own path is in the set
    // or lies below a set path other than "/" (whole components).
    static bool destinationIsInSet(const QString &destinationName, const QStringList &savedSet);
};
