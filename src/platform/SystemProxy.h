#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace platform {

// The proxies of the system's network settings, as the desktop session
// announces them to programs (https_proxy, http_proxy and their upper-case
// forms).
struct SystemProxyEntry {
    bool enabled = false;
    QString host;
    QString port; // empty when the setting names none
};

struct SystemProxies {
    SystemProxyEntry https;
    SystemProxyEntry http;
};

class SystemProxy {
public:
    // Nothing when the system gives no proxy configuration at all.
    static std::optional<SystemProxies> current();
    static SystemProxies fromEnvironment(const QProcessEnvironment &environment);
    // "host:port", "http://user@host:port/" and the like; disabled when empty
    // or unreadable.
    static SystemProxyEntry parse(const QString &setting);
};

} // namespace platform
