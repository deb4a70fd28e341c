/*
 * Builds the argument vectors for a transfer and for its dry run from the struct's fields alone.
 * The tunnel flag picks host and port together, localhost with kTunnelPort or the server with
 * kDirectPort. The executable comes first and source and target last: a backup goes from "/" to
 * the remote module, a restore from the module to the local target.
 */
#include "engines/OVRCommandLine.h"

#include <cmath>

QString OVRCommandLine::bandwidthArgument(const QString &throttleText)
{
    // Text that is no number reads as 0 and gives --bwlimit=0; "50" gives 16382.5, rounded up to
    // 16383.
    const float value = throttleText.trimmed().toFloat();
    const float scaled = float(double(value) * 327.65);
    return QStringLiteral("--bwlimit=%1").arg(std::ceil(double(scaled)), 0, 'f', 0);
}

QString OVRCommandLine::portArgument() const
{
    return QStringLiteral("--port=%1").arg(QLatin1String(tunnel ? kTunnelPort : kDirectPort));
}

QStringList OVRCommandLine::arguments() const
{
    const QString host = tunnel ? QStringLiteral("localhost") : server;
    const QString module = QStringLiteral("%1@%2::halcove").arg(userName, host);
    const QString F = QStringLiteral("--files-from=") + sourceFile;
    const QString R = QStringLiteral("--errlog-from=") + errorLog;
    const QString C = QStringLiteral("--chk-cancel=") + cancelFile;
    const QString P = portArgument();
    if (!restore) {
        QString remote;
        // A first start appends destinationPath unchanged, so its leading slash must come from the
        // path itself. A restart puts one in front, and through the tunnel one behind as well.
        if (!restart)
            remote = module + destinationPath;
        else if (tunnel)
            remote = module + QLatin1Char('/') + (destinationPath.isEmpty() ? QString() : destinationPath + QLatin1Char('/'));
        else
            remote = module + QLatin1Char('/') + destinationPath;
        return {executable, "--compress", "-v", "-t", "--inplace", bandwidthArgument(throttleText), "--relative",
                "--timeout=900", P, R, "--progress", "--block-size=30720", F, C, "/", remote};
    }
    QString remote;
    if (!restart || tunnel)
        remote = module + parentFolder + QLatin1Char('/');
    else
        remote = module + parentFolder;
    return {executable, "--compress", "-v", "-t", "--timeout=900", P, R, "--progress", "--block-size=30720", F, C,
            remote, target};
}

QStringList OVRCommandLine::dryRunArguments(int engine) const
{
    const QString remote = tunnel ? QStringLiteral("%1@localhost::halcove/%2").arg(userName, destinationPath)
                                  : QStringLiteral("%1@%2::halcove/%3").arg(userName, server, destinationPath);
    // No throttle, error log or cancel file is passed here.
    return {executable, "-v", "-t", engine == 1 ? "-j" : "-J", "--compress", "--inplace", portArgument(),
            "--timeout=90", "--block-size=30720", "--progress", "--relative", "--files-from=" + sourceFile, "/", remote};
}
