#pragma once

#include <QString>

namespace platform {

// Who this computer is: its serial number (the machine id the system keeps
// in /etc/machine-id), its computer name (the pretty host name, else the
// static host name) and its local host name. setRoot() reads the same
// files below another folder: etc/machine-id, etc/machine-info,
// etc/hostname and proc/sys/kernel/hostname.
class MachineIdentity {
public:
    // Null texts when the system has none.
    static QString serialNumber();
    static QString computerName();
    static QString localHostName();

    static void setRoot(const QString &root);
};

} // namespace platform
