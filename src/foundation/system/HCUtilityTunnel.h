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
// Stops the tunnel this process started last, even before it wrote its pid
// file, and the one its pid file names: SIGTERM, then SIGKILL, and only to
// a process that runs the configured stunnel. Launches and stops may come
// from any thread; they take turns.
bool terminateStunnel();

} // namespace HCUtility
