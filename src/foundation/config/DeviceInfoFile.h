#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// This computer's device record of the account: "device_id" (wrapped, as
// the service gave it) and "server_root". The account's own file, else the
// one kept at the application root; nothing when neither can be read.
class DeviceInfoFile {
public:
    static std::optional<QVariantMap> record();
    // Whether the account's own file exists.
    static bool exists();
};
