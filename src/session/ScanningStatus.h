#pragma once

#include <QString>
#include <QVariantMap>

// A "scanningStatus" message's data read by key: the kind of backup scanned
// ("backuptype", "Online" for the online set) and the scan's state ("start",
// "stop", "dbCleaning"). A missing or non-text value is empty, with a trace
// line.
struct ScanningStatus {
    QString backupType;
    QString state;

    bool isOnline() const { return backupType == QLatin1String("Online"); }

    static ScanningStatus read(const QVariantMap &data);
};
