#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Everything one command line of the transfer utility depends on, and the
// vector it gives: a pure function of these values, so whole vectors can be
// compared.
struct ZarnCommandLine {
    enum class Kind { OnlineBackup, LocalBackup, OnlineRestore, LocalRestore };

    // First line of a restore list that means "no relative root".
    static constexpr const char *kNoRootMarker = "$$$$$$$$$$$$$$###############";

    Kind kind = Kind::OnlineBackup;
    bool restart = false;

    QString executable;
    QString outFile;
    QString errorFile;
    QString throttleFile;
    QString proxyArgument;
    QString privateKey;      // travels only in the runner's argument file
    QString password;        // likewise
    bool defaultKey = true;
    QString workingFolder;   // W, ending in "/"
    QString port;            // the whole port option
    QString cancelFile;
    QString sourceFile;      // SourceA or SourceB
    QString destinationPath;
    QString userName;
    QString server;
    bool relativeBackup = false;     // "--no-relative" for a backup
    bool performRelative = false;    // the backup starts from the source folder
    QString backupSourceFolder;      // also the local target of a restore
    std::optional<QString> restoreRoot; // the first line a restore list held
    bool wifiDevice = false;
    // For the local kinds: whether the key checksums held; the default-key
    // option is dropped when they did not.
    bool checksumsValid = true;

    // Traced only as UtilityArgumentFile::redacted shows it.
    QStringList arguments() const;
};
