#pragma once

#include <QString>
#include <QVariant>

// What the owner of a storage-service engine hears.
class ZarnBackupRestoreHandlerProtocol {
public:
    virtual ~ZarnBackupRestoreHandlerProtocol() = default;
    // The throttle value the utility was given, and the setting it came from.
    virtual void bandwidthThrottleValueDidChanged(const QVariant &value, const QString &key) = 0;
};
