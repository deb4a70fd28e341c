/*
 * Builds the utility's argument vector from the fields of the struct. Each option is first made as
 * a short named string, then kind and restart choose one of seven fixed layouts, local restore
 * having a single one for both cases. A last pass takes out the options that do not apply. Nothing
 * in the struct is changed, so equal fields give equal vectors.
 */
#include "engines/ZarnCommandLine.h"

QStringList ZarnCommandLine::arguments() const
{
    const QString E = executable;
    const QString O = QStringLiteral("--o=") + outFile;
    const QString R = QStringLiteral("--e=") + errorFile;
    const QString BW = QStringLiteral("--bw-file=") + throttleFile;
    const QString P = proxyArgument;
    const QString PK = QStringLiteral("--pvt-key=") + privateKey;
    const QString PW = QStringLiteral("--password-file=") + password;
    const QString DL = QStringLiteral("--def-local=%1").arg(defaultKey ? 1 : 0);
    const QString T = QStringLiteral("--temp=") + workingFolder;
    const QString PORT = port;
    const QString C = QStringLiteral("--chk-cancel=") + cancelFile;
    const QString F = QStringLiteral("--files-from=") + sourceFile;
    const QString PD = QStringLiteral("--portable-dest=%1/").arg(destinationPath);
    const QString U = userName.toLower();
    const QString S = server;
    const QString REL = relativeBackup ? QStringLiteral("--no-relative") : QStringLiteral("--relative");
    const QString SRC = performRelative ? backupSourceFolder : QStringLiteral("/");
    QString RREL = QStringLiteral("--relative"), RR = QStringLiteral("/");
    // Without a root the restore stays relative to "/". The marker line switches to
    // "--no-relative" and keeps "/", while any other line becomes the root itself.
    if (restoreRoot) {
        if (*restoreRoot == QLatin1String(kNoRootMarker)) {
            RREL = QStringLiteral("--no-relative");
        } else {
            RR = *restoreRoot;
        }
    }
    // RB and RL put nothing between "home" and destinationPath, so that path has to bring its own
    // leading slash; RO adds one. User "Ann" on server "s1" with the default root gives
    // "ann@s1::home//" for RO.
    const QString RB = QStringLiteral("%1@%2::home%3").arg(U, S, destinationPath);
    const QString RO = QStringLiteral("%1@%2::home/%3").arg(U, S, RR);
    const QString RL = QStringLiteral("%1@%2::home%3%4").arg(U, S, destinationPath, RR);
    const QString TGT = backupSourceFolder;
    // An empty string holds the place of a flag that is not wanted, and is removed after the
    // switch. Options built with a prefix, such as "--temp=", stay even when their value is empty.
    const QString wifiVersions = wifiDevice ? QStringLiteral("--no-versions") : QString();
    const QString maskName = wifiDevice ? QString() : QStringLiteral("--mask-name");

    QStringList v;
    switch (kind) {
    case Kind::OnlineBackup:
        if (!restart)
            v = {E, O, R, BW, P, REL, "--add-progress", "--xml-output", "--encode", "--timeout=900", T, PORT, PK, PW, C,
                 F, SRC, RB};
        else
            v = {E, O, R, "--relative", "--add-progress", "--xml-output", "--encode", "--timeout=900", PORT, BW, P, REL,
                 PK, PW, C, T, F, SRC, RB};
        break;
    case Kind::LocalBackup:
        if (!restart)
            v = {E, O, R, BW, P, DL, "--relative", wifiVersions, "--encode", "--enc-opt", "--add-progress",
                 "--xml-output", "--portable", PD, T, PORT, PK, PW, C, F, "/", RB};
        else
            v = {E, O, R, DL, "--encode", "--relative", wifiVersions, "--portable", "--enc-opt", PD, "--add-progress",
                 "--xml-output", "--timeout=900", PORT, BW, P, PK, PW, C, T, F, SRC, RB};
        break;
    case Kind::OnlineRestore:
        if (!restart)
            v = {E, O, R, RREL, "--type", "--add-progress", "--xml-output", "--encode", T, PORT, "--timeout=900", P, PK,
                 PW, C, F, RO, TGT};
        else
            v = {E, O, R, RREL, "--add-progress", "--type", "--xml-output", "--encode", T, PORT, "--timeout=900", P, PK,
                 PW, C, F, RO, TGT};
        break;
    case Kind::LocalRestore:
        v = {E, O, R, RREL, DL, "--encode", "--enc-opt", maskName, "--portable", PD, "--add-progress", "--xml-output", T,
             PORT, "--timeout=900", P, PK, PW, C, F, RL, TGT};
        break;
    }
    // The optional flags left as empty places.
    v.removeAll(QString());
    const bool local = kind == Kind::LocalBackup || kind == Kind::LocalRestore;
    // DL is matched by its whole text, so the string built above has to be the one placed in the
    // vector.
    if (local && !checksumsValid)
        v.removeAll(DL);
    // Drops a proxy option that has no value; one with a value is a different string and stays.
    v.removeAll(QStringLiteral("--proxy="));
    return v;
}
