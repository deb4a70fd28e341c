#pragma once

#include <QString>
#include <QVariantMap>

class User;

// The TLS tunnel of legacy accounts (HCUtilityTunnel.cpp).
namespace HCUtility {

// Stops the previous tunnel, writes its configuration (mode 0600) and
// starts stunnel detached. Refuses, with a trace line, proxy values that
// would change the configuration's shape and a missing pinned root.
void launchStunnel(User *user);
// The configuration text; null with a reason when a value is refused.
QString stunnelConfigurationText(const QString &storageServer, const QVariantMap &proxySettings,
                                 QString *error = nullptr);
// Signals only the pid of the tunnel's pid file, and only when that
// process runs the configured stunnel: SIGTERM, then SIGKILL.
bool terminateStunnel();

} // namespace HCUtility
