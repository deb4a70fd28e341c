#pragma once

#include "foundation/net/ProxyController.h"

#include <QString>

// Checks the proxy panels make before the settings file is written, beyond
// the required fields: the values end up in the transfer utility's
// "--proxy=user:password@address:port" argument and in request proxies, so a
// value must not change the shape of either.
class ProxyPanelRules {
public:
    ProxyPanelRules() = delete;

    // Digits only, 1 to 65535.
    static bool isValidPort(const QString &port);
    // A host name or address: no blanks, control characters, "@", "/" or "\".
    static bool isValidAddress(const QString &address);
    // User names and passwords: no control characters (CR, LF, NUL...).
    static bool isSafeCredential(const QString &text);

    // For a chosen proxy (mode 1 or 2): every filled field is well formed.
    // Empty fields are left to the save itself, which refuses them.
    static bool fieldsAreWellFormed(int mode, const ProxyFields &fields);

    // The help page under the bundle's resource folder.
    static QString helpPagePath(bool orvaneApplication, const QString &resourcePath);
};
