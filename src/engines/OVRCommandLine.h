#pragma once

#include <QString>
#include <QStringList>

// Everything one command line of the rsync-flavoured utility depends on,
// and the vector it gives: a pure function of these values, so whole
// vectors can be compared. The password never travels in a vector: the
// runner's environment carries it.
struct OVRCommandLine {
    static constexpr const char *kTunnelPort = "43720";
    static constexpr const char *kDirectPort = "65368";

    bool restore = false;
    bool restart = false;
    bool tunnel = true;

    QString executable;
    QString sourceFile;      // SourceA or SourceB
    QString errorLog;        // ErrorA or ErrorB
    QString cancelFile;
    QString throttleText;    // the throttle file's text
    QString userName;        // as the account has it, not lower-cased
    QString server;
    QString destinationPath; // D: the computer's folder of a backup
    QString parentFolder;    // PF: the remote folder of a restore list
    QString target;          // the local folder a restore writes to

    // "--bwlimit=" of the throttle percentage: its value as a float times
    // 327.65, rounded up to a whole number.
    static QString bandwidthArgument(const QString &throttleText);
    QString portArgument() const;
    QStringList arguments() const;
    // The dry run that measures a backup list before it is sent; engine 1
    // or 2 chooses the files it writes ("-j" or "-J").
    QStringList dryRunArguments(int engine) const;
};
