#pragma once

#include <QString>
#include <QVariantMap>

class User;

// The TLS tunnel of legacy accounts (HCUtilityTunnel.cpp).
namespace HCUtility {

// Stops the previous tunnel, writes its configuration (mode 0600) and the
// pinned root as checked to the user's own copy ("STunnelCAFileName", mode
// 0600 in a folder nobody else may change), and starts stunnel detached.
// Refuses, with a trace line, proxy values that would change the
// configuration's shape, a missing pinned root and a copy that would not be
// private.
void launchStunnel(User *user);
// The configuration text, which names the copy of the pinned root; null
// with a reason when a value is refused. checkedRoot receives the root's
// bytes as checked, which the copy is to hold.
QString stunnelConfigurationText(const QString &storageServer, const QVariantMap &proxySettings,
                                 QString *error = nullptr, QByteArray *checkedRoot = nullptr);
// Stops the tunnel this process started last, even before it wrote its pid
// file, and the one its pid file names: SIGTERM, then SIGKILL, and only to
// a process that runs the configured stunnel; the copy of the root goes
// too. Launches and stops may come from any thread; they take turns.
bool terminateStunnel();

} // namespace HCUtility
