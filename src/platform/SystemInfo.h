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
    // The system's name and version ("NAME" and "VERSION" of os-release);
    // empty texts when the file cannot be read.
    struct OsRelease {
        QString name;
        QString version;
    };
    static OsRelease osRelease(const QString &path = QStringLiteral("/etc/os-release"));
};

} // namespace platform
