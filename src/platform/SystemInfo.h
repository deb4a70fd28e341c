#pragma once

#include <QString>

namespace platform {

// The hardware and kernel as uname reports them.
class SystemInfo {
public:
    // The machine field, for example "x86_64" or "aarch64".
    static QString machine();
    // For tests: a machine name to report instead; the empty text returns
    // to uname.
    static void setMachineOverride(const QString &machine);
};

} // namespace platform
